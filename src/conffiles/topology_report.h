// The command-line topology report over the fabric scan: the element print
// list, the switch-only list, the switch address lookup and the local
// element list.
#pragma once

#include <stdint.h>

#include "../core/topology.h"

struct InterConnectLocalEntry {
    uint8_t ElementName[8];
    uint8_t DeviceName[8];
    char Serial[64];
    uint8_t Domain;
    uint8_t Extra; // kept as given
    InterConnectLocalEntry *Next;
};

extern "C" {

extern InterConnectElement *g_ptrIEList;
extern InterConnectElement *g_ptrIESwitchList;
extern InterConnectLocalEntry *g_interConnectElementList;
extern void *g_ptrTopologyList;

uint32_t ShowHostTopology(void);
void CopyHostTopology(void);
void BuildHostTopology(void *cell);
InterConnectElement *AddElementToInterConnectElementList(const InterConnectElement *element);
InterConnectElement *FindElementInInterConnectElementList(const InterConnectElement *element,
                                                          InterConnectElement *head);
void PrintInterConnectElementList(uint32_t mode);
void PrintElement(const InterConnectElement *element);
void XML_PrintElement(const InterConnectElement *element, uint32_t own_document);
InterConnectElement *AddSwitchElementToInterConnectSwitchList(const InterConnectElement *element);
void BuildSwitchOnlyTopology(void);
uint32_t GetNumberOfConnectSwitch(void);
uint32_t GetSwitchIP(const InterConnectElement *element, char *ip);
uint32_t InsertInterConnectElementToLocalList(const uint8_t *element_name, const uint8_t *device_name, uint8_t extra);
uint32_t DeleteEntryFromInterConnectElementLocalList(const uint8_t *element_name, const uint8_t *device_name);
InterConnectLocalEntry *FindEntryFromInterConnectElementLocalList(const uint8_t *device_name);
void FreeInterConnectElementLocalList(void);
void GetConnectedSwitch(void *cell);
void CleanupTopology(void);
void CleanupTopologyList(void *cell);

} // extern "C"
