// Texts the CNA command handlers share: the adapter label, the padded
// label lines of the displays, the host name and the adapter description.
#pragma once

#include <stdint.h>

#include <string>

#include "../core/core.h"

// The model text without trailing blanks, "-S" added for the OEM boards
// that carry it.
std::string cna_label(const CoreDevice *dev);
// "<label padded to 31>: <value>"; the longer form pads to 33.
std::string cna_field(const char *label, const std::string &value, int width = 31);
void cna_print(const std::string &text);
void cna_dashes(int n);
// The host name from a host-information record: the record's status, 0
// when no record could be had (the name is then empty).
uint32_t cna_host_name(std::string *name);
// The adapter's description, at most 128 characters.
std::string cna_description(const CoreDevice *dev);
