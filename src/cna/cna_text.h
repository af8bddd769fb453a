// What the CNA command handlers share: the adapter label, the padded
// label lines of the displays, the host name, the adapter description,
// and the engine's information queries.
#pragma once

#include <stdint.h>

#include <string>

#include "cna.h"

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

// Asks the engine for one kind of information through dev; a copy of the
// answer (at most 32,768 bytes) that the caller frees, or the failure:
// 1112 without a status record, the given code for a failed query, 115.
uint32_t cna_info_query(CoreDevice *dev, uint32_t kind, uint32_t context, uint32_t failure, uint8_t **answer,
                        uint32_t *size);

// A statistics block asked through target and printed with its table.
typedef void (*CnaTablePrinter)(const uint8_t *, uint16_t, const FieldTableEntry *);
struct CnaStatsQuery {
    uint32_t kind, context;
    const FieldTableEntry *table;
    CnaTablePrinter printer;
    std::string title;
    uint32_t failure;
    const char *message;  // "... (HBA %u - %s)!" without a status record, or none
    bool failure_message; // the message also for a failed query
    bool xml_status;      // the XML output ends with a status element
};
uint32_t cna_stats_query(CoreDevice *dev, CoreDevice *target, const CnaStatsQuery &q);

// The engine's singly linked lists (logs, enabled logs, panic logs).
template <typename T>
void cna_list_append(T *&head, T *e)
{
    e->Next = nullptr;
    T **at = &head;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = e;
}

template <typename T>
uint32_t cna_list_count(const T *head)
{
    uint32_t n = 0;
    for (; head != nullptr; head = head->Next)
        n++;
    return n;
}

template <typename T>
void cna_list_free(T *&head)
{
    while (head != nullptr) {
        T *next = head->Next;
        CoreFree(head);
        head = next;
    }
}

// A statistics query of engine port 0 or 1 (the adapter's other port; 8
// without one) or another value (through dev); 8 with its message without
// a device.
uint32_t cna_stats_per_port(CoreDevice *dev, uint32_t port, const CnaStatsQuery &q);
