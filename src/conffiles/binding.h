// Persistent target binding: the working lists of bound targets, target
// id allocation, the failover detection tests and the selective LUN list.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "conffiles.h"

struct CoreDevice;
struct CoreTarget;
struct HbaParamsInfo;

// Statuses of the binding commands.
#define PB_OK 0u
#define PB_NO_ADAPTER 8u
#define PB_DUPLICATE_ID 110u
#define PB_INVALID_ID 111u
#define PB_STORE_READ 114u
#define PB_NO_MEMORY 115u
#define PB_NO_BINDING 116u
#define PB_NOT_BOUND 117u
#define PB_INVALID_LUN 118u
#define PB_NOTHING 119u

// Target ids run from 0 to PB_MAX_TARGET_ID.
#define PB_MAX_TARGET_ID 254u
// What the id allocators answer instead of an id: no id is free, or the
// id could not be recorded as taken (the negated status).
#define PB_ID_NONE_FREE (-(int32_t)PB_INVALID_ID)
#define PB_ID_NO_MEMORY (-(int32_t)PB_NO_MEMORY)

struct TargetItem {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortId[3];
    uint16_t TargetId;
    TargetItem *Next;
};

struct PersistentDevice {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint8_t PortId[3];
    uint16_t TargetId;
    PersistentDevice *Next;
};

struct UsedTargetId {
    uint32_t TargetId;
    UsedTargetId *Next;
};

struct LunItem {
    uint8_t NodeName[8];
    uint8_t PortName[8];
    uint16_t LunId;
    uint32_t Enable; // 1 select, 0 unselect
    LunItem *Next;
};

static_assert(offsetof(TargetItem, PortId) == 16, "TargetItem");
static_assert(offsetof(TargetItem, TargetId) == 20, "TargetItem");
static_assert(sizeof(PersistentDevice) == sizeof(TargetItem), "PersistentDevice");
static_assert(offsetof(LunItem, LunId) == 16, "LunItem");
static_assert(offsetof(LunItem, Enable) == 20, "LunItem");

extern "C" {

extern TargetItem *g_headtargetitemlist;
extern TargetItem *g_cmdtargetitemlist;
extern PersistentDevice *g_GetDevicePersisListWWNList;
extern UsedTargetId *g_UsedTargetIDList;
extern LunItem *g_headlunitemlist;

// Target item lists.
uint32_t GetTargetItemBindingListfromHBA(CoreDevice *dev, uint32_t by_port_name);
uint32_t AddTargetItemToList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id, uint32_t target_id,
                             uint32_t keep);
uint32_t AddNewEntryToTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                     uint32_t target_id, uint32_t by_port_name);
uint32_t AddConfiguredTargetItemToList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                       uint32_t target_id);
TargetItem *SearchTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                         uint32_t target_id, uint32_t by_port_name);
TargetItem *SearchPersistentDeviceInTargetItemList(const uint8_t *names);
int32_t FindLocationInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                     uint32_t target_id, uint32_t by_port_name);
int32_t UpdateTargetEntryInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                          uint32_t current_id, uint32_t new_id, uint32_t by_port_name);
uint32_t DeleteEntryInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                     uint32_t target_id);
uint32_t isUniqueID(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id, uint32_t target_id);
uint32_t checkForInvalidAndDuplicateID(const CoreDevice *dev);
uint16_t GetTotalTargetInTargetItemList(void);
void PrintTargetItemList(void);
void FreeTargetItemList(void);

// Persistent device list.
uint32_t GetPersistentDeviceListSpecificHBA(CoreDevice *dev, uint32_t by_port_name);
uint32_t GetPersistentDeviceList(void);
PersistentDevice *SearchPersistentDeviceInPersistentDeviceList(const uint8_t *wwnn);
PersistentDevice *SearchPersistentDeviceInPersistentDeviceListByWWPN(const uint8_t *wwpn, const uint8_t *wwnn);
PersistentDevice *SearchPersistentDeviceInPersistentDeviceListByPortId(const uint8_t *port_id);
PersistentDevice *SearchDeviceInPersistentDeviceList(const PersistentDevice *device);
uint32_t SearchTargetIDInPersistentDeviceList(const uint8_t *names, uint32_t target_id);
uint32_t PersistentDeviceListCount(void);
void PrintPersistentDeviceList(void);
void FreePersistentDeviceList(void);

// Target ids. The allocators answer an id, or PB_ID_NONE_FREE or
// PB_ID_NO_MEMORY.
uint32_t isUniqueTargetID(uint32_t target_id);
uint32_t AddIDToUsedIDList(uint32_t target_id);
uint32_t AddIDFromTargetItemList(void);
uint32_t AddIDFromFOPortSumary(void);
uint32_t FindNextAvailableIDFromFOPortSumary(void);
int32_t GenRandomTargetID(int32_t bound);
int32_t GetAvailableIDFromTargetItemList(uint32_t previous_id, int32_t bound);
void PrintUsedTargetIDList(void);
void FreeUsedTargetIDList(void);

// Failover detection and stored ids.
uint32_t DetectFailOverConfigBySBMSpecificHBA(CoreDevice *dev);
uint32_t DetectFailOverConfigBySBMAllHBAs(void);
uint32_t GetTargetIdFromFOPortSummaryPerAdapter(CoreDevice *dev, const CoreTarget *target, uint16_t *target_id);

// Old merge operations.
uint32_t SearchTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id, uint32_t target_id,
                              uint32_t by_port_name);
uint32_t FindTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                    uint32_t target_id, uint32_t by_port_name);
uint32_t FindAndUpdateTargetInTargetItemList(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *port_id,
                                             uint32_t target_id);

// Selective LUN list.
uint32_t AddLunItemToList(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t lun_id, uint32_t enable, uint32_t keep);
void FreeLunItemList(void);

// Selective LUN persistence.
uint32_t updateLunPersistentList(CoreDevice *dev);
uint32_t saveLunDataSpecificTargetSpecificLun(CoreDevice *dev);
uint32_t saveLunDataSpecificTarget(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn, uint32_t enable);
uint32_t saveLunDataAll(CoreDevice *dev, uint32_t enable);
uint32_t retrieveLunDataSpecificTargetSpecificLun(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn,
                                                  uint32_t lun);
uint32_t retrieveLunDataSpecificTargetSpecificLunOnMenu(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn,
                                                        uint32_t lun);
uint32_t retrieveLunDataSpecificTarget(CoreDevice *dev, const uint8_t *wwnn, const uint8_t *wwpn);
uint32_t retrieveLunDataAll(CoreDevice *dev);
void DisplaySelectiveLunsThisOneTarget(CoreDevice *dev, CoreTarget *target);

// Persistent binding commands.
uint32_t saveTargetPersistentData(CoreDevice *dev);
uint32_t saveTargetData(CoreDevice *dev, uint32_t flag);
uint32_t AutoConfigureTargetPersistentBinding(CoreDevice *dev);
uint32_t AutoConfigureTargetPersistentBindingAllHBAs(void);
uint32_t AddDevicesToHBABindingList(CoreDevice *dev, uint32_t by_port_name);
uint32_t updateBindingEntriesFromCmdLine(CoreDevice *dev, uint32_t by_port_name);
uint32_t UpdateBindingEntryWithBootSettings(CoreDevice *dev, const HbaParamsInfo *boot);
uint32_t UnbindSingleTarget(CoreDevice *dev, const uint8_t *wwnn);
uint32_t UnbindTargetByNodeName(CoreDevice *dev, const CoreTarget *target);
uint32_t removeTargetPersistentDataSpecificTarget3(CoreDevice *dev, const uint8_t *wwnn);
uint32_t unbindSpecificTargetPerHBA(CoreDevice *dev, const uint8_t *wwnn);
uint32_t UnbindAllTargetsSpecificHBA(CoreDevice *dev);
uint32_t UnbindAllTargetsSingleHBA(CoreDevice *dev);
uint32_t UnbindAllTargetsAllHBAs(void);
uint32_t removeAllTargetPersistentDataSpecificHBA(CoreDevice *dev);
uint32_t DeleteAllTargetPersistentBindingAllHBAs(void);
uint32_t DisplayTargetPersistBinding(CoreDevice *dev);
uint32_t retrieveTargetPersistentDataSpecificHBA(CoreDevice *dev);
uint32_t GetTargetPersistentData(CoreDevice *dev);
uint32_t retrieveTargetPersistentDataSpecificHBAOld(CoreDevice *dev);
uint32_t saveTargetDataOld(CoreDevice *dev);
uint32_t updateTargetPersistentBindingList(CoreDevice *dev);
uint32_t updateTargetPersistentList(CoreDevice *dev);
uint32_t runDynamicUpdate(void);

} // extern "C"

// Shared by the binding and selective LUN commands.
// A zero-filled heap record, freed at scope end.
template <typename T>
struct HeapBlock {
    HeapBlock() : p(static_cast<T *>(calloc(1, sizeof(T)))) {}
    ~HeapBlock() { free(p); }
    HeapBlock(const HeapBlock &) = delete;
    HeapBlock &operator=(const HeapBlock &) = delete;
    T *get() const { return p; }
    T *operator->() const { return p; }
    T *p;
};

// A failure message: console text, or an XML status block (with the
// document head and foot unless the command runs over all adapters).
void pb_message(const char *text);
void pb_messagef(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Whether a status block carries the document head and foot.
uint32_t pb_own_document(void);
// One console line.
void pb_console(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Reads the adapter's stored bindings (zeroed first); 0, or the read's
// failing status.
uint32_t pb_read_targets(const CoreDevice *dev, FOPortSummaryList *list);
// Entry count bounded by the list's capacity.
uint32_t pb_entry_count(const FOPortSummaryList *list);
// Whether an entry carries both names.
bool pb_named(const FoPortSummaryEntry &e);
// Reads the adapter's LUN data from the store (source 1) or the driver
// (0); 0, or the read's failing status.
uint32_t pb_read_luns(const CoreDevice *dev, FOLunDataList *list, uint32_t source);
// Entry count bounded by the list's capacity.
uint32_t pb_lun_count(const FOLunDataList *list);
// The adapter's binding mode: 1 by port name (also when the feature query
// fails), 0 by port id.
uint32_t pb_by_port_name(const CoreDevice *dev);
// The target's vendor and product joined by a blank, leading blanks
// removed (at least 26 bytes).
void pb_target_info(const CoreTarget *t, char *info, size_t size);
