// The lists the command line's QoS options fill: the vPort QoS requests
// and the vSAN priorities. The QoS code reads and releases them.
#include "../core/core.h"
#include "cli.h"

UservPortQoSParameters *g_ParsingQoSvPortList = nullptr;
ParsedVSANNode *g_ParsingVSANList = nullptr;

ZC_EXPORT UservPortQoSParameters *CreateNewUservPortQoSParameters(void)
{
    auto *e = static_cast<UservPortQoSParameters *>(CoreZMalloc(sizeof(UservPortQoSParameters)));
    if (e == nullptr)
        return nullptr;
    e->Lock = e->Enable = e->QoSType = e->QoSBwType = 0xFFFF;
    return e;
}

ZC_EXPORT void BuildUservPortQoSParameters(UservPortQoSParameters *entry)
{
    if (entry == nullptr)
        return;
    entry->pNext = nullptr;
    UservPortQoSParameters **at = &g_ParsingQoSvPortList;
    while (*at != nullptr)
        at = &(*at)->pNext;
    *at = entry;
}

ZC_EXPORT UservPortQoSParameters *GetUserQoSvPortList(void) { return g_ParsingQoSvPortList; }

ZC_EXPORT void FreeParsingvPortList(void)
{
    while (g_ParsingQoSvPortList != nullptr) {
        UservPortQoSParameters *next = g_ParsingQoSvPortList->pNext;
        CoreFree(g_ParsingQoSvPortList);
        g_ParsingQoSvPortList = next;
    }
}
