// The persistent binding commands of the command line: saving, automatic
// configuration, boot-target and command-line bindings, unbinding and the
// binding tables, over the working lists and the failover store.
#include <stdio.h>
#include <string.h>

#include "../cli/xml_writers.h"
#include "binding.h"
#include "../cli/state/option_state.h"
#include "../core/discovery.h"
#include "../cli/frame/xml_frame.h"
#include "../include/hba_params.h"
#include "../inventory/inventory.h"

using core_disc::hba_record;
using core_disc::wwn_zero;

namespace {

// The binding commands' progress lines go to the log at debug level through this name, while
// failed store writes use CORE_MSG_ERROR directly.
#define PB_LOG CORE_MSG_DEBUG
// A string literal piece, so it joins neighbouring literals into one format. Each use consumes
// eight arguments, which WWN8_ARGS supplies. That macro evaluates its parameter eight times, so
// pass a plain pointer without side effects.
#define WWN8 "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN8_ARGS(p) (p)[0], (p)[1], (p)[2], (p)[3], (p)[4], (p)[5], (p)[6], (p)[7]
#define PID3 "%02x:%02x:%02x"
#define PID3_ARGS(p) (p)[0], (p)[1], (p)[2]

// These texts serve as printf formats for pb_messagef and snprintf, so a literal percent sign
// added to one would have to be doubled.
const char kNoAdapter[] = "Adapter not found!";
const char kNoHba[] = "No compatible HBA(s) found in current system !";
const char kNoMemory[] = "Unable to allocate memory!";
const char kReadFailed[] = "Unable to read persistent data from persistent storage!";
const char kDuplicate[] = "Configuration aborted. Duplicate target id!";
// Takes the eight bytes of a name through WWN8_ARGS. Changing the conversions here means changing
// each pb_messagef call that passes this text.
const char kNotBound[] = "Configuration aborted. Target " WWN8 " is not persistently bound!";
const char kNotFound[] = "Configuration aborted. Target " WWN8 " is not found!";
const char kNoData[] = "Configuration aborted with this HBA %u). No persistent binding data found!";
const char kNotDeleted[] = "Unable to delete existing target persistent data on this HBA %u)!";
// Takes the adapter instance and then the eight port name bytes, in the same order as kSaved and
// kChanged.
const char kNotSaved[] = "Unable to save persistent binding configuration on HBA %u (WWPN " WWN8 ")!";
const char kSaved[] = "Configuration saved on HBA %u (WWPN " WWN8 "). Changes have been saved to persistent storage.\n"
                      "Please reload the XOVA driver module/rebuild the RAM disk for the saved configuration to take "
                      "effect.";
const char kChanged[] = "Configuration changed on HBA %u (WWPN " WWN8 "). Changes have been saved to persistent "
                        "storage.\nYou must reload the XOVA driver module/rebuild the RAM disk in order for the saved "
                        "configuration to become effective.";

// The names are eight raw bytes without a terminator, hence memcmp and not a string comparison.
bool same8(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

// Reports a missing device; true when there is none.
bool no_adapter(const CoreDevice *dev)
{
    // It reports but returns no status, so each caller answers PB_NO_ADAPTER itself. Functions
    // that must stay silent test the pointer directly instead.
    if (dev != nullptr)
        return false;
    pb_messagef(kNoAdapter);
    return true;
}

// A success: console text, or a status block asking for a reboot.
void done(const char *text)
{
    // In XML mode the text is dropped and the status block stands for it. The last two arguments
    // are the document head and foot, both left out while an all-adapter command owns the
    // document.
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 1, pb_own_document(), pb_own_document());
    else
        tavpPrint(text);
}

void changed(const CoreDevice *dev)
{
    // The filled-in text, with a ten-digit instance at most and a 23-character name, stays well
    // below 512 bytes. snprintf would cut a longer one rather than overrun the buffer.
    char text[512];
    snprintf(text, sizeof(text), kChanged, dev->DeviceInstance, WWN8_ARGS(dev->DevicePortProperty.WWPN));
    done(text);
}

// Sets bAllHBA while an all-adapter command runs, so the per-adapter
// status blocks stay inside the one document.
struct AllAdapters {
    // The member initializer runs before the constructor body, so this holds the previous value
    // when bAllHBA becomes 1. The destructor puts that value back on every way out of the scope,
    // including an early return.
    uint32_t saved = bAllHBA;
    AllAdapters() { bAllHBA = 1; }
    ~AllAdapters() { bAllHBA = saved; }
};

// The 256 node-name slots of the store's bound targets.
struct NameSlots {
    // The store call fills this as one flat byte array with eight bytes per slot, so slot(2)
    // starts at byte 16. The index is not checked, so callers must stay below FO_LIST_MAX_ENTRIES.
    uint8_t names[FO_LIST_MAX_ENTRIES * 8] = {0};
    const uint8_t *slot(uint32_t i) const { return names + (size_t)i * 8; }
};

void free_cmd_list()
{
    // The head moves on before its item is freed, so the global does not point at released memory.
    // It ends up null, which makes a second call harmless.
    while (g_cmdtargetitemlist != nullptr) {
        TargetItem *it = g_cmdtargetitemlist;
        g_cmdtargetitemlist = it->Next;
        WEXOLogMessage(PB_LOG, "Freeing node id %d...", it->TargetId);
        CoreFree(it);
    }
}

// The one item equal to the target in both names and its port id.
bool has_item(const CoreTarget *t)
{
    // This test ignores the binding mode and the target id: both names and the port id must match
    // together. An item that agrees in the names but carries another port id does not count.
    const DiscTargetProperty &p = t->DiscTargetProperty;
    for (const TargetItem *it = g_headtargetitemlist; it != nullptr; it = it->Next)
        if (same8(it->NodeName, p.WWNN) && same8(it->PortName, p.WWPN) && memcmp(it->PortId, p.PortId, 3) == 0)
            return true;
    return false;
}

const uint8_t *name_or_zero(const uint8_t *name)
{
    // The zero name is static, so the returned pointer stays valid after the call. Callers can
    // then format and compare the name without testing for null again.
    static const uint8_t kNone[8] = {0};
    return name != nullptr ? name : kNone;
}

void free_lists()
{
    // Releases the bindings and the ids recorded for them together, since the recorded ids have no
    // meaning without the adapter they were gathered for. The command-line list and the persistent
    // device list are left alone.
    FreeTargetItemList();
    FreeUsedTargetIDList();
}

// Whether the status of a store read counts as read.
bool read_ok(uint32_t st) { return st == 0 || st == FO_ERR_NUMBER_OPTION || st == FO_ERR_STORE; }

// Every LUN of the device enabled again after its bindings were dropped,
// the driver's LUN data written to the store.
uint32_t reenable_luns(CoreDevice *dev)
{
    // The bit is OR-ed in, so the other mask bits of each LUN survive.
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            l->LunMaskState |= FO_LUN_ENABLED;
    // One record takes the driver's data (source 0) and the other the store's (source 1). They
    // live on the heap and are freed on each return below.
    HeapBlock<FOLunDataList> current, kept;
    if (current.get() == nullptr || kept.get() == nullptr) {
        pb_messagef(kNoMemory);
        return PB_NO_MEMORY;
    }
    FoHbaData hba = hba_record(dev);
    uint32_t st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, current.get(), 0);
    // Two non-zero statuses also pass as read, so from here on a non-zero status does not by
    // itself mean failure.
    if (!read_ok(st))
        return st;
    // With such a tolerated status from the driver the store is not asked at all. Clearing the
    // second record leaves it without entries, so the inner search below finds nothing.
    if (st != 0) {
        memset(kept.get(), 0, sizeof(FOLunDataList));
    } else {
        st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, kept.get(), 1);
        if (!read_ok(st))
            return st;
        if (st != 0)
            memset(kept.get(), 0, sizeof(FOLunDataList));
    }
    uint32_t n = pb_lun_count(current.get()), kn = pb_lun_count(kept.get());
    for (uint32_t i = 0; i < n; i++) {
        FoLunDataEntry &e = current->Entry[i];
        const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t == nullptr)
            continue;
        // This search only decides whether the debug line is logged. The entry is written back
        // whether or not the store knew the port.
        for (uint32_t k = 0; k < kn; k++) {
            if (same8(kept->Entry[k].PortName, t->DiscTargetProperty.WWPN)) {
                WEXOLogMessage(PB_LOG, "Port (" WWN8 ") has previous persistent data...",
                               WWN8_ARGS(t->DiscTargetProperty.WWPN));
                break;
            }
        }
        // The entry takes the id the target currently has in memory. The cast to one byte loses
        // nothing for valid ids, which end at PB_MAX_TARGET_ID, 254.
        e.TargetId = (uint8_t)t->DiscTargetProperty.TargetID;
    }
    // The driver's list, with refreshed ids, goes to the store (last argument 1). A failure is
    // logged with its own status, but the caller gets the general CORE_FAIL.
    st = ISDFoSetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, current.get(), 1);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_ERROR, "UpdateDeviceConfiguration: Unable to update lun data - (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return CORE_FAIL;
    }
    return 0;
}

// After an adapter's bindings were deleted.
uint32_t after_unbind(CoreDevice *dev)
{
    // The bindings are already gone at this point, so the success message goes out first. With
    // bSetFeatures set, the returned status is that of the LUN rewrite that follows.
    changed(dev);
    return bSetFeatures != 0 ? reenable_luns(dev) : 0;
}

// Saves the target item list and reports the outcome.
uint32_t save_and_report(CoreDevice *dev)
{
    PrintTargetItemList();
    // The save takes its bindings from the global target item list, so the caller must have filled
    // that list for this very adapter. The device must not be null here, as its port name is read
    // next.
    uint32_t st = saveTargetPersistentData(dev);
    const uint8_t *p = dev->DevicePortProperty.WWPN;
    if (st != 0) {
        pb_messagef(kNotSaved, dev->DeviceInstance, WWN8_ARGS(p));
        return st;
    }
    char text[512];
    snprintf(text, sizeof(text), kSaved, dev->DeviceInstance, WWN8_ARGS(p));
    done(text);
    return st;
}

// The console binding table.

void table_head(const CoreDevice *dev)
{
    PrintHBAHeader(dev);
    tavpPrint("Bind Type       Target Info               Port Name               Port ID  Target ID");
    tavpPrint("---- ---------- ------------------------- ----------------------- -------- ---------");
}

void table_row(const CoreTarget *t, const uint8_t *wwpn, const uint8_t *port_id, int32_t id)
{
    // pb_target_info needs at least 26 bytes, which the 32 here cover. The widths in the formats
    // are minimums, so a longer info text pushes the following columns to the right instead of
    // being cut.
    char type[64] = {0};
    GetDeviceTypeStr(t, type, sizeof(type));
    char info[32];
    pb_target_info(t, info, sizeof(info));
    // Target id 0 is valid, so unbound targets are marked by a negative id. Their row says No and
    // ends after the port id.
    if (id >= 0)
        pb_console("%4s%12s%24s " WWN8 " " PID3 " %d", "Yes", type, info, WWN8_ARGS(wwpn), PID3_ARGS(port_id), id);
    else
        pb_console("%4s%12s%24s " WWN8 " " PID3, "No", type, info, WWN8_ARGS(wwpn), PID3_ARGS(port_id));
}

void nothing_bound(const CoreDevice *dev)
{
    pb_console("No target persistent binding configuration on HBA %u (WWPN " WWN8 ").", dev->DeviceInstance,
            WWN8_ARGS(dev->DevicePortProperty.WWPN));
}

// The table from the persistent device list; the stored ids go into the
// target records. The old form looks the target up again by the stored
// record and shows that target's names.
uint32_t stored_table(CoreDevice *dev, bool old)
{
    // The rows below are looked up in a global list, so records left from another adapter are
    // dropped before this one's are loaded.
    FreePersistentDeviceList();
    uint32_t by_port_name = pb_by_port_name(dev);
    uint32_t st = GetPersistentDeviceListSpecificHBA(dev, by_port_name);
    if (old)
        PrintPersistentDeviceList();
    // These two statuses alone count as failures. After any other status the list itself decides:
    // if it is empty, the adapter is reported as having no bindings and the result is 0.
    if (st == PB_STORE_READ || st == PB_NO_MEMORY) {
        tavpPrint(kReadFailed);
        return st;
    }
    if (g_GetDevicePersisListWWNList == nullptr) {
        nothing_bound(dev);
        return 0;
    }
    table_head(dev);
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        DiscTargetProperty &p = t->DiscTargetProperty;
        // The key follows the binding mode: both names when binding by port name, otherwise the
        // port id. Searching with the wrong key would show a bound target as unbound.
        const PersistentDevice *rec = by_port_name != 0
                                          ? SearchPersistentDeviceInPersistentDeviceListByWWPN(p.WWPN, p.WWNN)
                                          : SearchPersistentDeviceInPersistentDeviceListByPortId(p.PortId);
        if (rec == nullptr) {
            table_row(t, p.WWPN, p.PortId, -1);
            continue;
        }
        WEXOLogMessage(PB_LOG, "DeviceID=%d, PersistBindID=%d", p.TargetID, rec->TargetId);
        CoreTarget *shown = t;
        if (old)
            shown = by_port_name != 0 ? FindTargetByWWNNAndWWPNInTargetList(dev, rec->NodeName, rec->PortName)
                                      : FindTargetInTargetListByPortID(dev, rec->PortId);
        // This can happen only in the old form, since the other one shows the target it started
        // from. The stored record then supplies the names, and no target record is changed.
        if (shown == nullptr) {
            table_row(t, rec->PortName, rec->PortId, rec->TargetId);
            continue;
        }
        // Showing the table therefore has a side effect: later commands in this process see the
        // stored id as the target's id.
        shown->DiscTargetProperty.TargetID = rec->TargetId;
        WEXOLogMessage(PB_LOG,
                       by_port_name != 0 ? "DeviceID(Updated)=%d, PersistBindID=%d"
                                         : "DeviceID (Updated)=%d, PersistBindID=%d",
                       shown->DiscTargetProperty.TargetID, rec->TargetId);
        if (old)
            table_row(t, shown->DiscTargetProperty.WWPN, shown->DiscTargetProperty.PortId, rec->TargetId);
        else
            table_row(t, rec->PortName, rec->PortId, rec->TargetId);
    }
    FreePersistentDeviceList();
    return 0;
}

} // namespace

// Saving.

ZC_EXPORT uint32_t saveTargetPersistentData(CoreDevice *dev)
{
    // The wanted state is the content of the global target item list. Targets with an item become
    // bound and those without one unconfigured, so removing an item before this call is how a
    // single target is unbound. An incomplete list would unbind the rest.
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    uint32_t by_port_name = pb_by_port_name(dev);
    // Everything that can fail before the save is checked before a target
    // record changes.
    uint32_t st = checkForInvalidAndDuplicateID(dev);
    if (st == PB_DUPLICATE_ID || st == PB_INVALID_ID) {
        WEXOLogMessage(PB_LOG, "%s",
                       st == PB_DUPLICATE_ID ? kDuplicate : "Configuration aborted. Invalid target id!");
        return st;
    }
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr)
        return PB_NO_MEMORY;
    // Both reads use the same record, and the driver is read only after the store read returned 0.
    // Either failure becomes PB_STORE_READ while the target records are still unchanged.
    st = pb_read_luns(dev, luns.get(), 1);
    if (st == 0)
        st = pb_read_luns(dev, luns.get(), 0);
    if (st != 0) {
        WEXOLogMessage(PB_LOG, "Error: Unable to get lun data (0x%x) (%s)", st, SDGetErrorString(st));
        return PB_STORE_READ;
    }
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        DiscTargetProperty &p = t->DiscTargetProperty;
        const TargetItem *it = SearchTargetInTargetItemList(p.WWNN, p.WWPN, p.PortId, 0, by_port_name);
        if (it != nullptr) {
            // A bound target takes the id of its item, and both state fields are cleared. The
            // other branch sets them to 0x40 and 1 and leaves the id as it was.
            p.TargetID = it->TargetId;
            t->TargetNonMultipathControl = 0;
            t->TargetBindState = 0;
            WEXOLogMessage(PB_LOG, "saveTargetPersistentData: Setting target id to %d - " WWN8, it->TargetId,
                           WWN8_ARGS(p.WWPN));
        } else {
            t->TargetNonMultipathControl = 0x40;
            t->TargetBindState = 1;
            WEXOLogMessage(PB_LOG, "saveTargetPersistentData: Setting target newMultipathControl to unconfigured - " WWN8,
                           WWN8_ARGS(p.WWPN));
        }
    }
    uint32_t n = pb_lun_count(luns.get());
    WEXOLogMessage(PB_LOG, "saveTargetPersistentData:  pPSFoLunDataList->EntryCount:  %d \n", (int)n);
    for (uint32_t i = 0; i < n; i++) {
        // LUN entries are matched to discovered targets by both names. Entries for targets the
        // adapter does not currently see are skipped.
        const FoLunDataEntry &e = luns->Entry[i];
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
        if (t == nullptr)
            continue;
        t->TargetAgentFlags |= 0x40;
        // The LUN id indexes the entry's mask array, so ids from FO_MAX_LUNS upwards are passed
        // over and keep their mask. For the others the mask is replaced by the entry's value, with
        // the preferred bit added.
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            if (l->LunID < FO_MAX_LUNS)
                l->LunMaskState = (uint8_t)(e.Lun[l->LunID] | FO_LUN_PREFERRED);
    }
    WEXOLogMessage(PB_LOG, "SaveLinuxDeviceConfiguration()...");
    // The writer receives just the device, so the ids, bind states and LUN masks set above are
    // what it has to work from. This is why it must come last.
    st = SaveLinuxDeviceConfiguration(dev);
    WEXOLogMessage(PB_LOG, "saveTargetPersistentData exited with status=%d\n", (int)st);
    return st;
}

// The second parameter is unnamed and has no effect. The outcome is already reported when this
// returns, so callers need no success or save-failure message of their own.
ZC_EXPORT uint32_t saveTargetData(CoreDevice *dev, uint32_t)
{
    WEXOLogMessage(PB_LOG, "saveTargetData: enter...");
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    return save_and_report(dev);
}

// Automatic configuration.

ZC_EXPORT uint32_t AddDevicesToHBABindingList(CoreDevice *dev, uint32_t by_port_name)
{
    WEXOLogMessage(PB_LOG, " AddDevicesToHBABindingList: enter...");
    if (dev == nullptr) {
        WEXOLogMessage(PB_LOG, "%s", kNoAdapter);
        return PB_NO_ADAPTER;
    }
    // Tested before any id is recorded, so an adapter without targets leaves the used id list as
    // it was.
    if (dev->TargetCount == 0)
        return PB_NOTHING;
    // The ids of the bindings already loaded are marked as taken first. Without this the allocator
    // could hand a new target an id that is already bound. Whoever calls this function frees the
    // used id list afterwards.
    AddIDFromTargetItemList();
    uint32_t st = 0;
    uint32_t previous = 0;
    uint16_t pos = 0;
    // The position is also the index for the property query, pairing the nth list element with
    // discovery index n. It must therefore advance for skipped targets too, which the loop header
    // ensures.
    for (CoreTarget *t = dev->TargetHead; t != nullptr && pos < dev->TargetCount; t = t->Next, pos++) {
        DiscTargetProperty &p = t->DiscTargetProperty;
        SDGetDiscTargetProperty(dev->DeviceHandle, 0, pos, 0, &p);
        // A target that already has a binding keeps its id. If that holds for every target, the
        // status stays 0 and the caller saves the list unchanged.
        if (SearchTargetInTargetItemList(p.WWNN, p.WWPN, p.PortId, 0, by_port_name) != nullptr)
            continue;
        int32_t id = GetAvailableIDFromTargetItemList(previous, (int32_t)PB_MAX_TARGET_ID);
        if (id < 0) {
            // The allocator answers a negated status when it has no id, so turning the sign gives
            // the status back: -111 becomes PB_INVALID_ID and -115 becomes PB_NO_MEMORY.
            st = (uint32_t)-id;
            break;
        }
        st = AddNewEntryToTargetItemList(p.WWNN, p.WWPN, p.PortId, (uint32_t)id, by_port_name);
        // Items added in earlier rounds stay in the list after a failure. Both automatic
        // configurations then skip the save because of the status, so the partial list is not
        // written.
        if (st != 0)
            break;
        st = AddIDToUsedIDList((uint32_t)id);
        previous = (uint32_t)id;
    }
    WEXOLogMessage(PB_LOG, " AddDevicesToHBABindingList: returns with status=%d", (int)st);
    return st;
}

// The failover driver test of the automatic configurations: 0 to go on.
static uint32_t failover_refusal()
{
    // The answer 1 means a failover driver was detected, while any other non-zero value is taken
    // as a failed read. The message is given here, so callers just pass the status on.
    uint32_t st = DetectFailOverConfigBySBMAllHBAs();
    if (st == 1) {
        pb_messagef("Option is unsupported with failover driver!");
        return 126;
    }
    if (st != 0) {
        pb_messagef(kReadFailed);
        return PB_STORE_READ;
    }
    return 0;
}

ZC_EXPORT uint32_t AutoConfigureTargetPersistentBinding(CoreDevice *dev)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    uint32_t st = failover_refusal();
    if (st != 0)
        return st;
    uint32_t by_port_name = pb_by_port_name(dev);
    FreeTargetItemList();
    // The stored bindings are loaded before the devices are added. Bound targets are then found
    // and keep their ids, and only the remaining ones receive new ids.
    GetTargetItemBindingListfromHBA(dev, by_port_name);
    st = AddDevicesToHBABindingList(dev, by_port_name);
    const uint8_t *p = dev->DevicePortProperty.WWPN;
    switch (st) {
    case 0:
        // The save reports its own success or failure, so this case prints nothing and just takes
        // over the status.
        st = saveTargetData(dev, 0);
        break;
    // Reported as a skipped adapter, yet the caller still receives the non-zero PB_NOTHING.
    case PB_NOTHING:
        pb_messagef("No devices found on HBA %u (WWPN " WWN8 "). Skipping target persistent\nbinding configuration.",
             dev->DeviceInstance, WWN8_ARGS(p));
        break;
    case PB_DUPLICATE_ID:
        pb_messagef(kDuplicate);
        break;
    case PB_NO_MEMORY:
        pb_messagef(kNoMemory);
        break;
    default:
        pb_messagef(kNotSaved, dev->DeviceInstance, WWN8_ARGS(p));
        break;
    }
    // Each case of the switch ends here, so neither the items nor the used ids reach the next
    // command.
    free_lists();
    return st;
}

ZC_EXPORT uint32_t AutoConfigureTargetPersistentBindingAllHBAs(void)
{
    uint32_t st = failover_refusal();
    if (st != 0)
        return st;
    bool xml = bXmlOutPut != 0;
    // The head is written only after the failover test, because a refusal produces a status block
    // with a document of its own. From here on, status blocks must leave the head out.
    if (xml)
        XML_EmitMainHeader();
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        if (xml)
            XML_EmitStatusMessage(1, kNoHba, 0, 0, 1);
        else
            tavpPrint(kNoHba);
        return PB_NO_ADAPTER;
    }
    // Stays in force to the end of the function, so the status blocks of the saves below and the
    // final block share the one document.
    AllAdapters all;
    uint32_t saved = 0, errors = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        // The save writes whatever the global list holds, so items of the previous adapter must be
        // gone before this adapter's bindings are loaded.
        if (g_headtargetitemlist != nullptr)
            FreeTargetItemList();
        uint32_t by_port_name = pb_by_port_name(d);
        GetTargetItemBindingListfromHBA(d, by_port_name);
        st = AddDevicesToHBABindingList(d, by_port_name);
        if (st == 0)
            st = saveTargetData(d, 0);
        // A failed save is an error too, not a saved adapter.
        if (st == 0)
            saved++;
        else
            errors++;
        FreePersistentDeviceList();
        // Target ids need to be unique within one adapter, so an id taken here becomes available
        // again for the next one.
        FreeUsedTargetIDList();
    }
    FreeTargetItemList();
    if (xml) {
        // An adapter without devices also counts as an error, because PB_NOTHING is not 0. With
        // two adapters saved and one empty, saved is 2 and errors is 1, which gives the message
        // about some errors.
        if (saved == 0)
            XML_EmitStatusMessage(1, "Unable to save persistent binding configuration!", 0, 0, 1);
        else if (errors != 0)
            XML_EmitStatusMessage(1, "Configuration saved with some errors!", 1, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 1, 0, 1);
    }
    // This is the status of the last adapter handled, or 0 if each one was skipped. The summary
    // above is based on the counts instead.
    return st;
}

// Command-line and boot bindings.

ZC_EXPORT uint32_t updateBindingEntriesFromCmdLine(CoreDevice *dev, uint32_t by_port_name)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    // The stored bindings form the base and the command-line entries are merged into them. Nothing
    // is saved here: the result stays in the global list for the caller to store.
    GetTargetItemBindingListfromHBA(dev, by_port_name);
    PrintTargetItemList();
    if (g_cmdtargetitemlist == nullptr)
        return PB_NO_BINDING;
    bool seen = false;
    // One command-line target visible on this adapter is enough, and the search stops there. All
    // entries are then merged, including those for targets not discovered. Without a match the
    // command-line list is kept, so the call can be repeated for another adapter.
    for (const TargetItem *it = g_cmdtargetitemlist; it != nullptr && !seen; it = it->Next)
        seen = FindTargetInTargetListByWWPN(dev, it->PortName) != nullptr;
    if (!seen)
        return PB_NO_BINDING;
    uint32_t st = 0;
    for (const TargetItem *it = g_cmdtargetitemlist; it != nullptr; it = it->Next) {
        st = AddNewEntryToTargetItemList(it->NodeName, it->PortName, it->PortId, it->TargetId, by_port_name);
        if (st == PB_DUPLICATE_ID)
            break;
    }
    // Once merging has been tried the list is used up, even after a duplicate id. A further call
    // without new entries answers PB_NO_BINDING.
    free_cmd_list();
    return st;
}

// The boot target takes the id its binding already has; a boot target
// without a binding has none to take (116).
ZC_EXPORT uint32_t UpdateBindingEntryWithBootSettings(CoreDevice *dev, const HbaParamsInfo *boot)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    uint32_t by_port_name = pb_by_port_name(dev);
    FreeTargetItemList();
    uint32_t st = GetTargetItemBindingListfromHBA(dev, by_port_name);
    PrintTargetItemList();
    uint16_t total = GetTotalTargetInTargetItemList();
    WEXOLogMessage(PB_LOG, "Total of currently bound device(s) for adapter %d: %d", dev->DeviceInstance, total);
    // A read or memory failure keeps its own status. An adapter without bindings or a missing boot
    // record both become PB_NO_BINDING.
    if (st == PB_STORE_READ || st == PB_NO_MEMORY || total == 0 || boot == nullptr) {
        free_lists();
        return st == PB_STORE_READ || st == PB_NO_MEMORY ? st : PB_NO_BINDING;
    }
    DiscTargetProperty p = {};
    const CoreTarget *t = nullptr;
    // Needs selectable boot switched on and a boot port name that is not zero. Otherwise, or if
    // the adapter does not see that port, nothing is saved and the status of loading the list is
    // returned.
    if (boot->EnableSelectableBoot != 0 && !wwn_zero(boot->BootPortName))
        t = inv_find_target_by_wwpn(dev, boot->BootPortName, &p);
    if (t != nullptr) {
        WEXOLogMessage(PB_LOG, "UpdateBindingEntryWithBootSettings: BootPortName=%02x%02x%02x%02x%02x%02x%02x%02x",
                       WWN8_ARGS(boot->BootPortName));
        const TargetItem *it = SearchTargetInTargetItemList(p.WWNN, p.WWPN, p.PortId, 0, by_port_name);
        if (it == nullptr) {
            st = PB_NO_BINDING;
        } else {
            // The id is copied out before the list is updated, so it is not read through the item
            // after AddNewEntryToTargetItemList may have changed it.
            uint32_t id = it->TargetId;
            st = AddNewEntryToTargetItemList(p.WWNN, p.WWPN, p.PortId, id, by_port_name);
            if (st == 0) {
                AddIDToUsedIDList(id);
                st = saveTargetData(dev, 0);
            }
        }
    }
    free_lists();
    return st;
}

// Unbinding.

ZC_EXPORT uint32_t UnbindTargetByNodeName(CoreDevice *dev, const CoreTarget *)
{
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    // Expects the target's item to be gone from the list already; saving the remaining items is
    // what unbinds it. The target parameter is not used. Any failure of the save is answered as
    // PB_NOT_BOUND.
    if (saveTargetPersistentData(dev) != 0) {
        pb_messagef(kNotDeleted, dev->DeviceInstance);
        return PB_NOT_BOUND;
    }
    changed(dev);
    return 0;
}

ZC_EXPORT uint32_t UnbindSingleTarget(CoreDevice *dev, const uint8_t *wwnn)
{
    // A fresh list: items of an earlier adapter must not be saved here.
    FreeTargetItemList();
    uint32_t st = GetTargetItemBindingListfromHBA(dev, pb_by_port_name(dev));
    if (dev == nullptr)
        return st;
    PrintTargetItemList();
    wwnn = name_or_zero(wwnn);
    // The lookup yields a single target for the node name, and that one alone is unbound.
    const CoreTarget *t = FindTargetInTargetListByWWNN(dev, wwnn);
    if (st == PB_STORE_READ || st == PB_NO_MEMORY) {
        // Without the stored bindings nothing can be told bound or not.
        pb_messagef(kReadFailed);
    } else if (t == nullptr) {
        pb_messagef(kNotFound, WWN8_ARGS(wwnn));
        st = PB_NO_BINDING;
    } else if (!has_item(t)) {
        pb_messagef(kNotBound, WWN8_ARGS(t->DiscTargetProperty.WWPN));
        st = PB_NOT_BOUND;
    } else {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        // This removes the binding from the list in memory. The call after it saves the remaining
        // items, which makes the removal permanent, so the two must stay in this order.
        DeleteEntryInTargetItemList(p.WWNN, p.WWPN, p.PortId, p.TargetID);
        st = UnbindTargetByNodeName(dev, t);
    }
    FreeTargetItemList();
    WEXOLogMessage(PB_LOG, "UnbindSingleTarget: exit %d", (int)st);
    return st;
}

// Deletes the node name from the store's bound targets: 0 deleted, 117
// when the list cannot be read, the delete fails or no slot holds it.
static uint32_t delete_stored_target(const CoreDevice *dev, const uint8_t *wwnn, bool log_slots)
{
    // The list is requested without naming an adapter, so the device serves just for the messages
    // here. Callers that need the target to belong to the adapter must check that first.
    NameSlots slots;
    if (ISDFoGetPersistentTargetEntryList(slots.names) != 0) {
        pb_messagef(kNotDeleted, dev->DeviceInstance);
        return PB_NOT_BOUND;
    }
    for (uint32_t i = 0; i < FO_LIST_MAX_ENTRIES; i++) {
        const uint8_t *s = slots.slot(i);
        // An all-zero slot is empty. Skipping it also means that a missing name, replaced by zeros
        // in the callers, cannot match one and ends as not bound.
        if (wwn_zero(s))
            continue;
        if (log_slots)
            WEXOLogMessage(PB_LOG, "FO entry " WWN8, WWN8_ARGS(s));
        if (!same8(s, wwnn))
            continue;
        // The first matching slot triggers the delete, which is keyed by name and not by slot, and
        // the search ends there either way.
        if (ISDFoDeletePersistentTargetEntry(wwnn) != 0) {
            pb_messagef(kNotDeleted, dev->DeviceInstance);
            return PB_NOT_BOUND;
        }
        return 0;
    }
    // Nothing was deleted: the target is not bound in the store.
    pb_messagef(kNotBound, WWN8_ARGS(wwnn));
    return PB_NOT_BOUND;
}

ZC_EXPORT uint32_t removeTargetPersistentDataSpecificTarget3(CoreDevice *dev, const uint8_t *wwnn)
{
    wwnn = name_or_zero(wwnn);
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    FreePersistentDeviceList();
    // The adapter's own bindings are consulted first, so a target bound elsewhere is refused
    // before the store's general target list is touched.
    uint32_t st = GetPersistentDeviceListSpecificHBA(dev, pb_by_port_name(dev));
    if (st == PB_STORE_READ || st == PB_NO_MEMORY) {
        pb_messagef(kReadFailed);
    } else if (SearchPersistentDeviceInPersistentDeviceList(wwnn) == nullptr) {
        pb_messagef(kNotBound, WWN8_ARGS(wwnn));
        st = PB_NOT_BOUND;
    } else {
        WEXOLogMessage(PB_LOG, "Found target " WWN8, WWN8_ARGS(wwnn));
        st = delete_stored_target(dev, wwnn, false);
        if (st == 0)
            changed(dev);
    }
    FreePersistentDeviceList();
    return st;
}

ZC_EXPORT uint32_t unbindSpecificTargetPerHBA(CoreDevice *dev, const uint8_t *wwnn)
{
    wwnn = name_or_zero(wwnn);
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    // Unlike removeTargetPersistentDataSpecificTarget3, this goes straight to the store's target
    // list without checking that the target is among this adapter's bindings. It also logs the
    // occupied slots up to the match.
    uint32_t st = delete_stored_target(dev, wwnn, true);
    if (st == 0)
        changed(dev);
    FreePersistentDeviceList();
    return st;
}

ZC_EXPORT uint32_t UnbindAllTargetsSpecificHBA(CoreDevice *dev)
{
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    HeapBlock<FOPortSummaryList> list;
    if (list.get() == nullptr) {
        pb_messagef(kNoMemory);
        return PB_NO_MEMORY;
    }
    if (pb_read_targets(dev, list.get()) != 0) {
        pb_messagef(kReadFailed);
        return PB_STORE_READ;
    }
    uint32_t n = pb_entry_count(list.get());
    WEXOLogMessage(PB_LOG, "UnbindAllTargetsSpecificHBA: Total Entry = %d...", (int)n);
    // The count is checked before the delete, so an adapter with nothing stored gets PB_NO_BINDING
    // and the store is not changed.
    if (n == 0) {
        pb_messagef(kNoData, dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    // One call keyed by the adapter's port name drops its bindings, so there is no loop over the
    // entries.
    if (ISDFoDeletePersistentDeviceEntry(dev->DevicePortProperty.WWPN) != 0) {
        pb_messagef(kNotDeleted, dev->DeviceInstance);
        return PB_NOT_BOUND;
    }
    return after_unbind(dev);
}

ZC_EXPORT uint32_t UnbindAllTargetsSingleHBA(CoreDevice *dev)
{
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    // Room for 32 adapter port names of eight bytes, 256 in total, zeroed. The loop below uses the
    // same 32, so both numbers must change together.
    uint8_t *ports = static_cast<uint8_t *>(CoreZMalloc(32 * 8));
    if (ports == nullptr) {
        pb_messagef(kNoMemory);
        return PB_NO_MEMORY;
    }
    const uint8_t *own = dev->DevicePortProperty.WWPN;
    bool matched = false;
    // Decides by whether the adapter appears in the store's list of configured adapters, without
    // reading its bindings. A failed read leaves no match and is reported as no binding data.
    if (ISDFoGetPersistentDeviceEntryList(ports) == 0) {
        for (uint32_t i = 0; i < 32; i++) {
            const uint8_t *s = ports + (size_t)i * 8;
            WEXOLogMessage(PB_LOG, "UnbindAllTargetsSingleHBA: Configured HBA WWPN " WWN8, WWN8_ARGS(s));
            // The loop goes on after a match so that each slot is logged.
            if (!matched && same8(s, own))
                matched = true;
        }
    }
    CoreFree(ports);
    if (!matched) {
        pb_messagef(kNoData, dev->DeviceInstance);
        return PB_NO_BINDING;
    }
    WEXOLogMessage(PB_LOG, "UnbindAllTargetsSingleHBA: Matched HBA WWPN " WWN8, WWN8_ARGS(own));
    if (ISDFoDeletePersistentDeviceEntry(own) != 0) {
        pb_messagef(kNotDeleted, dev->DeviceInstance);
        return PB_NOT_BOUND;
    }
    return after_unbind(dev);
}

ZC_EXPORT uint32_t UnbindAllTargetsAllHBAs(void)
{
    bool xml = bXmlOutPut != 0;
    if (xml)
        XML_EmitMainHeader();
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr) {
        if (xml)
            XML_EmitStatusMessage(1, kNoHba, 0, 0, 1);
        else
            tavpPrint(kNoHba);
        return PB_NO_ADAPTER;
    }
    // Remains the answer when the device list is empty or holds nothing but FCoE adapters.
    // Otherwise it is replaced by the status of the last adapter handled.
    uint32_t st = PB_NO_ADAPTER;
    {
        // The inner block ends the all-adapter mode before the foot is written. Inside it, the
        // per-adapter status blocks come without head and foot.
        AllAdapters all;
        for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next)
            if (isFCOeHBA(d) == 0)
                st = UnbindAllTargetsSpecificHBA(d);
    }
    if (xml)
        XML_EmitMainFooter();
    return st;
}

ZC_EXPORT uint32_t removeAllTargetPersistentDataSpecificHBA(CoreDevice *dev)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    HeapBlock<FOPortSummaryList> list;
    if (list.get() == nullptr)
        return PB_NO_MEMORY;
    FoHbaData hba = hba_record(dev);
    ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, list.get(), 0);
    // The read shows that the store can be reached before anything is deleted. The entry count is
    // not looked at, so the delete is issued for an adapter without bindings too.
    if (pb_read_targets(dev, list.get()) != 0) {
        tavpPrint(kReadFailed);
        return PB_STORE_READ;
    }
    uint32_t st = ISDFoDeletePersistentDeviceEntry(dev->DevicePortProperty.WWPN);
    WEXOLogMessage(PB_LOG, "removeAllTargetPersistentDataSpecificHBA: return %d\n", (int)st);
    return st;
}

ZC_EXPORT uint32_t DeleteAllTargetPersistentBindingAllHBAs(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr)
        return PB_NO_ADAPTER;
    // Doubles as the failure flag. The loop carries on after a failure and each new one overwrites
    // the text, so if instances 1 and 3 fail the message names 3.
    char text[256] = {0};
    uint32_t st = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        st = removeAllTargetPersistentDataSpecificHBA(d);
        if (st != 0)
            snprintf(text, sizeof(text), kNotDeleted, d->DeviceInstance);
    }
    if (text[0] != '\0') {
        // The text is already formatted, so it is passed as an argument and not as a format.
        pb_messagef("%s", text);
        return PB_NOT_BOUND;
    }
    // With bSetFeatures set, success is silent here.
    if (bSetFeatures == 0) {
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
        else
            tavpPrint("Configuration changed. Changes have been saved to persistent storage.\nYou must reload the "
                      "XOVA driver module/rebuild the RAM\ndisk in order for the saved configuration to become "
                      "effective.");
    }
    // Always 0 at this point, since any failing adapter has filled the text and returned above.
    return st;
}

// Showing the bindings.

ZC_EXPORT uint32_t retrieveTargetPersistentDataSpecificHBA(CoreDevice *dev)
{
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    uint32_t by_port_name = pb_by_port_name(dev);
    FreeTargetItemList();
    uint32_t st = GetTargetItemBindingListfromHBA(dev, by_port_name);
    uint16_t total = GetTotalTargetInTargetItemList();
    WEXOLogMessage(PB_LOG, "Total of currently bound device(s) for adapter %d: %d", dev->DeviceInstance, total);
    if (st == PB_STORE_READ || st == PB_NO_MEMORY) {
        tavpPrint(kReadFailed);
        return st;
    }
    if (total == 0) {
        nothing_bound(dev);
        return 0;
    }
    table_head(dev);
    // The rows follow the discovered targets, not the bindings. A stored binding whose target is
    // not currently seen counts in the total but gets no row.
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const DiscTargetProperty &p = t->DiscTargetProperty;
        const TargetItem *it = SearchTargetInTargetItemList(p.WWNN, p.WWPN, p.PortId, 0, by_port_name);
        if (it != nullptr)
            table_row(t, it->PortName, it->PortId, it->TargetId);
        else
            table_row(t, p.WWPN, p.PortId, -1);
    }
    FreeTargetItemList();
    return 0;
}

ZC_EXPORT uint32_t DisplayTargetPersistBinding(CoreDevice *dev)
{
    if (bXmlOutPut != 0)
        return XML_EmitTargetPersistBinding(dev, 1, 1);
    if (dev != nullptr)
        return retrieveTargetPersistentDataSpecificHBA(dev);
    // Keeps the last failure, so a later adapter that succeeds does not hide it.
    uint32_t last = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isFCOeHBA(d) != 0)
            continue;
        uint32_t st = retrieveTargetPersistentDataSpecificHBA(d);
        if (st != 0)
            last = st;
    }
    return last;
}

ZC_EXPORT uint32_t GetTargetPersistentData(CoreDevice *dev)
{
    // In XML mode the emitter's result is dropped and 0 is returned. The console table comes from
    // the persistent device list, while DisplayTargetPersistBinding builds its table from the
    // target item list.
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    if (bXmlOutPut != 0) {
        XML_EmitTargetPersistBinding(dev, 1, 1);
        return 0;
    }
    return stored_table(dev, false);
}

ZC_EXPORT uint32_t retrieveTargetPersistentDataSpecificHBAOld(CoreDevice *dev)
{
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    return stored_table(dev, true);
}

// The old save path: the stored bindings merged into the command-line list.

ZC_EXPORT uint32_t updateTargetPersistentBindingList(CoreDevice *dev)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    uint32_t by_port_name = 0;
    // Queried directly rather than through pb_by_port_name because the query's own status is
    // needed: it is the answer when there are no stored records. A failed query still means
    // binding by port name.
    uint32_t query = isBindByPortName(dev, &by_port_name);
    if (query != 0)
        by_port_name = 1;
    if (g_GetDevicePersisListWWNList == nullptr)
        return query;
    uint32_t st = 0;
    for (const PersistentDevice *d = g_GetDevicePersisListWWNList; d != nullptr; d = d->Next) {
        uint32_t found = SearchTargetItemList(d->NodeName, d->PortName, d->PortId, d->TargetId, by_port_name);
        // By port name, a stored record whose target is already in the list is skipped, so the
        // command-line entry wins. By port id, each record is handed on, with the last argument
        // telling whether it was found.
        if (by_port_name != 0) {
            if (found != 0)
                continue;
            st = AddTargetItemToList(d->NodeName, d->PortName, d->PortId, d->TargetId, 1);
            if (st == PB_DUPLICATE_ID) {
                WEXOLogMessage(PB_LOG, "Error: Duplicate id  " WWN8 " %d\n", WWN8_ARGS(d->PortName), d->TargetId);
                // Records merged before the duplicate remain in the list, so the caller must not
                // save after this status.
                return st;
            }
        } else {
            st = AddTargetItemToList(d->NodeName, d->PortName, d->PortId, d->TargetId, found != 0 ? 1 : 0);
            if (st == PB_DUPLICATE_ID) {
                WEXOLogMessage(CORE_MSG_ERROR, "Duplicate id  " WWN8 " %d\n", WWN8_ARGS(d->PortName), d->TargetId);
                return st;
            }
        }
    }
    return st;
}

ZC_EXPORT uint32_t updateTargetPersistentList(CoreDevice *dev)
{
    if (dev == nullptr)
        return PB_NO_ADAPTER;
    HeapBlock<FOPortSummaryList> list;
    // A failed read is treated like an empty store: the list stays as it is and the answer is 0.
    if (list.get() == nullptr || pb_read_targets(dev, list.get()) != 0)
        return 0;
    uint32_t n = pb_entry_count(list.get());
    uint32_t by_port_name = pb_by_port_name(dev);
    uint32_t st = 0;
    for (uint32_t i = 0; i < n; i++) {
        const FoPortSummaryEntry &e = list->Entry[i];
        // Entries already in the list take precedence over the stored ones, so a stored binding
        // does not replace one that was just given.
        if (SearchTargetItemList(e.NodeName, e.PortName, e.PortId, e.TargetId, by_port_name) != 0)
            continue;
        WEXOLogMessage(PB_LOG, "updateTargetPersistentList: Adding " WWN8 " " PID3 " id %d from PB List\n",
                       WWN8_ARGS(e.PortName), PID3_ARGS(e.PortId), e.TargetId);
        st = AddTargetItemToList(e.NodeName, e.PortName, e.PortId, e.TargetId, 1);
        if (st == PB_DUPLICATE_ID || st == PB_NO_MEMORY) {
            WEXOLogMessage(PB_LOG,
                           "*UpdateTargetDeviceList: Duplicate Entry " WWN8 " " PID3 " %d from persistent storage\n",
                           WWN8_ARGS(e.PortName), PID3_ARGS(e.PortId), e.TargetId);
            return st;
        }
    }
    return st;
}

ZC_EXPORT uint32_t saveTargetDataOld(CoreDevice *dev)
{
    WEXOLogMessage(PB_LOG, "saveTargetData: enter...");
    if (no_adapter(dev))
        return PB_NO_ADAPTER;
    PrintTargetItemList();
    PrintPersistentDeviceList();
    // Merges the persistent device list into the target item list, so that list must already be
    // loaded for this adapter and may be freed only afterwards. After a memory or duplicate
    // failure it is kept and nothing is saved.
    uint32_t st = updateTargetPersistentBindingList(dev);
    if (st == PB_NO_MEMORY) {
        pb_messagef(kNoMemory);
        return st;
    }
    if (st == PB_DUPLICATE_ID) {
        pb_messagef(kDuplicate);
        return st;
    }
    FreePersistentDeviceList();
    return save_and_report(dev);
}

ZC_EXPORT uint32_t runDynamicUpdate(void) { return 0; }
