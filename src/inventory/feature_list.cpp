// The driver's target-presentation and binding features of a port: read
// into a result list, changes written from a set list.
#include <stdio.h>
#include <string.h>

#include "inventory.h"
#include "../conffiles/conffiles.h"

FeatureResultEntry *g_ptrGetFeatureList = nullptr;
FeatureSetEntry *g_ptrSetFeatureList = nullptr;
FeatureSetStatus *g_ptrSetFeatureStatus = nullptr;

namespace {

// Counted array of driver feature entries, as the driver fills it.
struct FeatureArray {
    uint32_t Count;
    DriverFeatureEntry Entries[1];
};

// The {feature id, value, operation code} entries of a write, laid out as
// the driver's set list.
struct FeatureWrite {
    uint32_t Feature;
    uint32_t Value;
    uint32_t Operation;
    uint32_t Reserved;
};
static_assert(sizeof(FeatureWrite) == sizeof(HbaFeatureSetting), "FeatureWrite");

void set_head(FeatureResultEntry *head, uint32_t status, const char *message)
{
    head->Status = status;
    core_copy(head->Message, sizeof(head->Message), message);
}

void take_entry(FeatureResultEntry *node, const DriverFeatureEntry &e)
{
    memcpy(node->Words, e.Words, sizeof(node->Words));
    memcpy(node->Name, e.Name, sizeof(node->Name));
}

void free_behind_head(FeatureResultEntry *head)
{
    FeatureResultEntry *n = head->Next;
    head->Next = nullptr;
    while (n != nullptr) {
        FeatureResultEntry *next = n->Next;
        CoreFree(n);
        n = next;
    }
}

void driver_failed(FeatureResultEntry *head, uint32_t st)
{
    char msg[256];
    snprintf(msg, sizeof(msg), "Unable to read driver paramters (Error 0x%x)", st);
    set_head(head, 101, msg);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: SDGetHbaSupportedFeatureList failed with error:  0x%lx (%s).\n",
                   (unsigned long)st, SDGetErrorString(st));
}

} // namespace

ZC_EXPORT FeatureResultEntry **GetFeatures(const uint32_t *port)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: Retrieving driver feature information...");
    if (g_ptrGetFeatureList == nullptr) {
        g_ptrGetFeatureList = static_cast<FeatureResultEntry *>(CoreZMalloc(sizeof(FeatureResultEntry)));
        if (g_ptrGetFeatureList == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: Unable to allocate memory for return status!");
            return &g_ptrGetFeatureList;
        }
    }
    FeatureResultEntry *head = g_ptrGetFeatureList;
    free_behind_head(head);
    CoreDevice *dev = port != nullptr ? FindDeviceInDeviceListByDeviceNumber(*port) : nullptr;
    if (dev == nullptr) {
        set_head(head, 8, "GetFeatures: Adapter not found.");
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: Adapter not found.\n");
        return &g_ptrGetFeatureList;
    }
    FeatureArray one;
    memset(&one, 0, sizeof(one));
    one.Count = 1;
    uint32_t st = SDGetHbaSupportedFeatureList(dev->DeviceHandle, &one);
    if (st == 0) {
        take_entry(head, one.Entries[0]);
        set_head(head, 0, "GetFeatures: OK");
        return &g_ptrGetFeatureList;
    }
    if (st != SD_ERR_BUFFER_TOO_SMALL) {
        driver_failed(head, st);
        return &g_ptrGetFeatureList;
    }
    uint32_t count = one.Count;
    size_t bytes = sizeof(uint32_t) + (size_t)(count == 0 ? 1 : count) * sizeof(DriverFeatureEntry);
    FeatureArray *all = static_cast<FeatureArray *>(CoreZMalloc(bytes));
    if (all == nullptr) {
        set_head(head, 115, "Unable to allocate memory for reading driver parameters!");
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: Unable to allocate memory for SDGetHbaSupportedFeatureList call.\n");
        return &g_ptrGetFeatureList;
    }
    all->Count = count;
    st = SDGetHbaSupportedFeatureList(dev->DeviceHandle, all);
    if (st != 0) {
        driver_failed(head, st);
        CoreFree(all);
        return &g_ptrGetFeatureList;
    }
    set_head(head, 0, "GetFeatures: OK");
    // Never more entries than the array holds, whatever the count says.
    uint32_t filled = all->Count < count ? all->Count : count;
    FeatureResultEntry *tail = head;
    for (uint32_t i = 0; i < filled; i++) {
        FeatureResultEntry *node = head;
        if (i > 0) {
            node = static_cast<FeatureResultEntry *>(CoreZMalloc(sizeof(FeatureResultEntry)));
            if (node == nullptr)
                break;
            tail->Next = node;
            tail = node;
        }
        take_entry(node, all->Entries[i]);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFeatures: Added entry %d: Feature=0x%x Value=%d", i, node->Words[2],
                       node->Words[7]);
    }
    CoreFree(all);
    return &g_ptrGetFeatureList;
}

ZC_EXPORT FeatureSetStatus *SetFeatures(const FeatureSetRequest *req)
{
    if (g_ptrSetFeatureStatus == nullptr) {
        g_ptrSetFeatureStatus = static_cast<FeatureSetStatus *>(CoreZMalloc(sizeof(FeatureSetStatus)));
        if (g_ptrSetFeatureStatus == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: Memory allocation error\n");
            return nullptr;
        }
    }
    FeatureSetStatus *res = g_ptrSetFeatureStatus;
    res->Message[0] = '\0';
    CoreDevice *dev = req != nullptr ? FindDeviceInDeviceListByDeviceNumber(req->Instance) : nullptr;
    if (dev == nullptr) {
        res->Status = 8;
        return res;
    }
    uint32_t total = 0;
    for (const FeatureSetEntry *n = req->Head; n != nullptr; n = n->Next)
        total++;
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: Total features=%d\n", total);
    if (total == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeautures: No entries to update\n");
        res->Status = 102;
        return res;
    }
    uint8_t *arr = static_cast<uint8_t *>(CoreZMalloc(sizeof(uint32_t) + (size_t)total * sizeof(FeatureWrite)));
    if (arr == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeautures: Unable to allocate memory for SDSetHBAFeatureList call\n");
        res->Status = 115;
        return res;
    }
    FeatureWrite *w = reinterpret_cast<FeatureWrite *>(arr + sizeof(uint32_t));
    uint32_t i = 0;
    for (const FeatureSetEntry *n = req->Head; n != nullptr; n = n->Next, i++) {
        w[i] = {n->iFeature, n->iCurrent, n->iOperation, 0};
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: iFeature=%d (0x%x)\n", n->iFeature, n->iFeature);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: iCurrent=%d\n", n->iCurrent);
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: iOperation=%d\n", n->iOperation);
    }
    memcpy(arr, &total, sizeof(total));
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: tempEntryCount=%d\n", total);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: Calling SDSetHbaFeatureList()...\n");
    uint32_t st = SDSetHbaFeatureList(dev->DeviceHandle, arr);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: Second call to SDSetHbaSupportedFeatureList failed with error: %x %s.\n",
                       st, SDGetErrorString(st));
        res->Status = 101;
    } else {
        res->Status = 0;
        core_copy(res->Message, sizeof(res->Message), "The feature update operation completed, reboot needed.\n");
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFeatures: The feature update operation completed, reboot needed\n");
    }
    CoreFree(arr);
    return res;
}

ZC_EXPORT FeatureResultEntry *FindFeatureInFeatureGetList(FeatureResultEntry **head, uint32_t id)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "FindFeatureInFeatureGetList: search for %d", id);
    for (FeatureResultEntry *n = head != nullptr ? *head : nullptr; n != nullptr; n = n->Next) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindFeatureInFeatureGetList: pIterFeatureResult->iFeature=%d (0x%x)",
                       n->Words[2], n->Words[2]);
        if (n->Words[2] == id) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FindFeatureInFeatureGetList: Found matched feature=%d (0x%x)", id, id);
            return n;
        }
    }
    return nullptr;
}

ZC_EXPORT uint32_t GetFeatureConfig(const CoreDevice *dev, uint32_t id)
{
    if (dev == nullptr)
        return 0;
    uint32_t port = dev->DeviceInstance;
    FeatureResultEntry **head = GetFeatures(&port);
    uint32_t value = 0;
    if (*head != nullptr && (*head)->Status == 0) {
        const FeatureResultEntry *f = FindFeatureInFeatureGetList(head, id);
        if (f != nullptr)
            value = f->Words[7];
    }
    FreeGetFeatureResultList();
    return value;
}

// Frees a result list and empties its head; both lists log the same line.
template <typename T>
static void free_result_list(T *&head)
{
    while (head != nullptr) {
        T *next = head->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "Deallocating SetFeatureResultList...");
        CoreFree(head);
        head = next;
    }
}

ZC_EXPORT void FreeGetFeatureResultList(void) { free_result_list(g_ptrGetFeatureList); }

ZC_EXPORT void FreeSetFeatureResultList(void) { free_result_list(g_ptrSetFeatureList); }
