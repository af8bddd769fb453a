// What the EDIF commands share: the file read into a list of their own,
// the one result message, the write-back with the service reload, and
// the printed member lines.
#pragma once

#include <string>

#include "edif_config.h"

namespace edif {

// The configuration file read into a list; the list is freed with it.
struct ConfigFile {
    char path[EDIF_PATH_SIZE] = {};
    EDifConfigEntry *head = nullptr;
    bool has_path = false;
    ConfigFile();
    ~ConfigFile() { CoreEDifConfigDestroyList(&head); }
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;
    // The reader's result (EDIF_READ_OK on success); an empty directory
    // reads nothing and answers EDIF_NOT_OPENED.
    uint32_t read();
};

// Formats and hands one line to the console print.
void print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A failure's one message: console text, or the XML status block.
uint32_t fail(uint32_t status, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the list back and has the service reload its settings: 0, 201,
// or 226 with the message when the file cannot be written.
uint32_t apply(ConfigFile &f, const char *write_failure);

// "%s: %d" / "%s: %s" with " (RO)" or " (*)" by the disabled mode; the
// secret's value shown as the mask.
std::string member_line(const EDifConfigEntry *e);
void print_member(const EDifConfigEntry *e);
void banner(const char *title, size_t width);

// The decimal reading of an entry's value, or the default for an entry
// that holds neither an integer nor a text.
int32_t current_value(const EDifConfigEntry *e, int32_t fallback);

// The parameter list as a command runs over it: logged, 225 when empty,
// one call per record, freed after the last.
uint32_t for_each_record(uint32_t (*run)(EConfigParamEntry *));

} // namespace edif
