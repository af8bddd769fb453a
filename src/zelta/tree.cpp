// The adapter tree's records: create, zero and free. The library owns the
// whole tree; every free walks to a null link and releases bottom up.
#include <stdlib.h>
#include <string.h>

#include "zelta.h"

namespace {

template <typename T>
T *create(const char *name)
{
    ZeltaProfile p(name);
    return static_cast<T *>(CoreZMalloc(sizeof(T)));
}

template <typename T>
uint32_t zero(const char *name, T *rec)
{
    ZeltaProfile p(name);
    if (rec != nullptr)
        memset(rec, 0, sizeof(T));
    return 0;
}

// Frees a chain of pNext-linked records, each after release(record) frees
// what it owns.
template <typename T, typename F>
void free_chain(T *e, F release)
{
    while (e != nullptr) {
        T *next = e->pNext;
        release(e);
        CoreFree(e);
        e = next;
    }
}

} // namespace

ZC_EXPORT AdapterEntryList *core_CreateAdapterEntryList(void) { return create<AdapterEntryList>("core_CreateAdapterEntryList"); }
ZC_EXPORT PhyPortList *core_CreatePhyPortList(void) { return create<PhyPortList>("core_CreatePhyPortList"); }
ZC_EXPORT ProtocolList *core_CreateProtocolList(void) { return create<ProtocolList>("core_CreateProtocolList"); }
ZC_EXPORT AdapterEntry *core_CreateAdapterEntry(void) { return create<AdapterEntry>("core_CreateAdapterEntry"); }
ZC_EXPORT PhyPortEntry *core_CreatePhyPortEntry(void) { return create<PhyPortEntry>("core_CreatePhyPortEntry"); }
ZC_EXPORT ProtocolEntry *core_CreateProtocol(void) { return create<ProtocolEntry>("core_CreateProtocol"); }
ZC_EXPORT ProtocolEntry *core_CreateProtocolEntry(void) { return create<ProtocolEntry>("core_CreateProtocolEntry"); }

ZC_EXPORT uint32_t core_ZeroAdapterEntryListMem(AdapterEntryList *l) { return zero("core_ZeroAdapterEntryListMem", l); }
ZC_EXPORT uint32_t core_ZeroPhyPortListMem(PhyPortList *l) { return zero("core_ZeroPhyPortListMem", l); }
ZC_EXPORT uint32_t core_ZeroProtocolListMem(ProtocolList *l) { return zero("core_ZeroProtocolListMem", l); }
ZC_EXPORT uint32_t core_ZeroPhyPortMem(PhyPortEntry *e) { return zero("core_ZeroPhyPortMem", e); }
ZC_EXPORT uint32_t core_ZeroAdapterEntryMem(AdapterEntry *e) { return zero("core_ZeroAdapterEntryMem", e); }
ZC_EXPORT uint32_t core_ZeroProtocolMem(ProtocolEntry *e) { return zero("core_ZeroProtocolMem", e); }

ZC_EXPORT void FreeLunList(ZeltaLunList *list)
{
    if (list != nullptr)
        free_chain(list->pFirst, [](ZeltaLun *) {});
}

ZC_EXPORT void FreeTargetList(ZeltaTargetList *list)
{
    if (list != nullptr)
        free_chain(list->pFirst, [](ZeltaTarget *t) { FreeLunList(&t->LunList); });
}

ZC_EXPORT uint32_t core_FreeProtocolList(ProtocolList *list)
{
    ZeltaProfile p("core_FreeProtocolList");
    if (list == nullptr)
        return 0;
    free_chain(list->pFirst, [](ProtocolEntry *e) {
        if (e->ProtocolType < ZELTA_PROTOCOL_NIC)
            FreeTargetList(&e->ZeltaDevice.TargetList);
    });
    CoreFree(list);
    return 0;
}

ZC_EXPORT uint32_t core_FreePhyPortList(PhyPortList *list)
{
    ZeltaProfile p("core_FreePhyPortList");
    if (list == nullptr)
        return 0;
    free_chain(list->pFirst, [](PhyPortEntry *e) { core_FreeProtocolList(e->pProtocolList); });
    CoreFree(list);
    return 0;
}

ZC_EXPORT uint32_t core_FreeAdapterList(AdapterEntryList *root)
{
    ZeltaProfile p("core_FreeAdapterList");
    if (root == nullptr)
        return 0;
    free_chain(root->pFirst, [](AdapterEntry *a) { core_FreePhyPortList(a->pPhyPortList); });
    CoreFree(root);
    return 0;
}
