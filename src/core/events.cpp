// Event and port-state handling: the adapter events of every device, the
// port-state check, the LUN path check, the host notifications and the
// failover statistics switch. Each keeps the device's notification status
// word (CoreDevice::DeviceState) and tells its caller when the device
// database must be rebuilt.
#include "../conffiles/conffiles.h"
#include "../zelta/zelta.h"
#include "discovery.h"

using namespace core_disc;

namespace {

// Notification status word bits.
const uint32_t kLinkDown = 0x1;
const uint32_t kLipSeen = 0x4;
const uint32_t kLinkUpSeen = 0x8;
const uint32_t kUpdateSeen = 0x10;
const uint32_t kDport = 0x200;
// Latch for one outage. CoreHandleAEN sets it with a link-down word and CoreHandlePortStateChange
// sets it on the first down reading, so the port check asks for one rebuild per outage instead of
// one per pass.
const uint32_t kLinkDownSent = 0x1000;
// Marks a word without link down while it is being announced; CoreHandleAEN takes it off again
// straight after the notification.
const uint32_t kChangePending = 0x8000;
const uint32_t kFecActive = 0x10000;

// The event codes SDGetAen gives (its table of driver codes):
// 0x8010 1, 0x8011 2, 0x8012 3, 0x8013 4, 0x8015 5, 0x8014 6, 0x8060 7,
// 0x8080 8. Code 8 is the driver's D-Port diagnostics event; 7 (firmware
// restart) has no effect here; 9 is not given by SDGetAen.
const CoreAenKind kAenKinds[] = {
    {1, "Lip Occurred", kLipSeen, 0, false},
    {2, "Link Up", kLinkUpSeen, kLinkDown, false},
    {3, "Link Down", kLinkDown, 0, true},
    {4, "Lip Reset Occurred", 0, 0, false},
    {5, "SCR Update", kUpdateSeen, 0, true},
    {6, "Device Update", kUpdateSeen, 0, true},
    {8, "Dport Diagnosis", kDport, 0, false},
    {9, "FEC Active", kFecActive, 0, false},
};
// Its set and clear masks are 0 and it asks for no rebuild, so a code without a table entry is
// logged but leaves the status word as it was.
const CoreAenKind kUnknownAen = {0, "**Unknown**", 0, 0, false};

// Answers a rebuild request: outside single-user mode the caller rebuilds;
// inside, the change is only recorded.
uint32_t answer_rebuild(bool rebuild, const char *line)
{
    if (!rebuild)
        return 0;
    if (CoreInSingleUserMode() != 0) {
        // The request is not queued for the caller: it gets 0, and this flag is the one trace that
        // a rebuild was wanted.
        g_configChange = 1;
        return 0;
    }
    CoreLogMessage(CORE_MSG_INFO, "%s", line);
    return CORE_NEED_REBUILD;
}

// Sends the whole status word as the value of event 0, so the word must be final before this call.
void notify_status(const CoreDevice *d) { CoreGenerateHostNotificationAlarm(d->DeviceInstance, 0, d->DeviceState, nullptr); }

// Bits 5 to 8 follow LinkState2 values 1, 4, 5 and 6.
const uint16_t kLinkState2Values[4] = {1, 4, 5, 6};

} // namespace

// Returns a reference to a constant entry that lives as long as the program and never fails: a
// code such as 7, which has no entry, gives kUnknownAen.
const CoreAenKind &CoreAenLookup(uint32_t code)
{
    for (const CoreAenKind &k : kAenKinds)
        if (k.code == code)
            return k;
    return kUnknownAen;
}

ZC_EXPORT uint32_t CoreGenerateHostNotificationAlarm(uint32_t device, uint32_t event, uint32_t value, const char *text)
{
    FC_GenerateHostNotificationAlarm(device, event, value, const_cast<char *>(text));
    return 0;
}

// Folds the queued events of each enabled device into one fresh status word, then announces that
// word once per device rather than once per event. A device that is skipped or whose query fails
// does not stop the others. The rebuild flag is gathered over all devices and answered once at the
// end.
ZC_EXPORT uint32_t CoreHandleAEN(void)
{
    bool rebuild = false;
    const uint32_t kMaxEvents = 64;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if ((d->DeviceCoreFlags & CORE_DEVFLAG_AEN_ENABLED) == 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandleAEN: Skipping Device [%d] (AEN Unsupported)", d->DeviceInstance);
            continue;
        }
        uint8_t records[kMaxEvents * SD_AEN_RECORD_SIZE] = {0};
        uint32_t count = 0;
        SDStatus st = SDGetAen(d->DeviceHandle, records, sizeof(records), &count);
        if (st != 0) {
            CoreLogMessage(CORE_MSG_INFO, "SDGetAen: Unable to complete query on device[%d]: (0x%x) (%s)",
                           d->DeviceInstance, st, SDGetErrorString(st));
            continue;
        }
        // The buffer holds 64 records, so a larger count from the driver would take the loop below
        // past its end.
        if (count > kMaxEvents) {
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandleAEN: Device [%d] ajusted count to 64", d->DeviceInstance);
            count = kMaxEvents;
        }
        if (count > 0)
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandleAEN: Device [%d] has (%d) events", d->DeviceInstance, count);
        uint32_t word = 0;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t code;
            // The event code is the first four bytes of a record. It is copied out because the
            // byte buffer promises no alignment for a 32-bit read.
            memcpy(&code, records + (size_t)i * SD_AEN_RECORD_SIZE, 4);
            const CoreAenKind &k = CoreAenLookup(code);
            // Set comes before clear, and events apply in arrival order, so the last link event
            // wins. Link Down then Link Up gives 0x1, then (0x1 | 0x8) & ~0x1 = 0x8; the reverse
            // order gives 0x8, then 0x9.
            word = (word | k.set) & ~k.clear;
            rebuild = rebuild || k.rebuild;
            CoreLogMessage(CORE_MSG_INFO, "CoreHandleAEN: Device[%d].Event[%d]: (%s)", d->DeviceInstance, i, k.name);
        }
        // A word of 0, for instance from a Lip Reset alone, leaves the stored state untouched.
        // Otherwise the new word replaces the stored one instead of being merged into it. Link Up
        // alone is stored and sent as 0x8008.
        if (word != 0 && word != d->DeviceState) {
            d->DeviceState = word | ((word & kLinkDown) ? kLinkDownSent : kChangePending);
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandleAEN: Notification status Device[%d] = [%04x]", d->DeviceInstance,
                           d->DeviceState);
            notify_status(d);
            // Without this the stored 0x8008 would differ from the next 0x8, and a repeated Link
            // Up would be announced again. Link-down words keep their bits for the port-state
            // check.
            if ((d->DeviceState & kLinkDown) == 0)
                d->DeviceState &= ~kChangePending;
        }
    }
    return answer_rebuild(rebuild, "CoreHandleAEN: Flagging rebuilding of CoreDB...");
}

// Brings each device's status word in line with the port state just read. States 2 and 3 are
// handled as down and 1 as up; other values leave the word alone. While down, every pass notifies;
// while up, only a recovery from a reported outage or a change of the FEC bit does.
ZC_EXPORT uint32_t CoreHandlePortStateChange(void)
{
    bool rebuild = false;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        // The check reads the port's state into a copy of its own; the
        // record keeps the property its rebuild read, the status word
        // follows the check.
        DevicePortProperty p;
        memset(&p, 0, sizeof(p));
        if (core_read_port_property(d, &p) != 0) {
            CoreLogMessage(CORE_MSG_ERROR, "CoreHandlePortStateChange: Cannot retrieve port status for device (%d)",
                           d->DeviceInstance);
            continue;
        }
        // A reference, so each change below lands in the device record at once and notify_status
        // sends the current value.
        uint32_t &w = d->DeviceState;
        if (p.PortState == 2 || p.PortState == 3) {
            w |= kLinkDown;
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandlePortStateChange: Device (%d) - Notification status [%04x]",
                           d->DeviceInstance, w);
            // True only on the first down pass of an outage, unless CoreHandleAEN has already set
            // the bit. The bit is set even when the rebuild is skipped, so a skipped rebuild is
            // not asked for on later passes.
            if ((w & kLinkDownSent) == 0) {
                w |= kLinkDownSent;
                if (CoreGetSkipAen() != 0)
                    CoreLogMessage(CORE_MSG_DEBUG, "CoreHandlePortStateChange: Skipping Rebuild due to disabled AEN");
                else
                    rebuild = true;
            }
            CoreLogMessage(CORE_MSG_DEBUG, "CoreHandlePortStateChange: Device (%d) - Link State [%04x]",
                           d->DeviceInstance, p.LinkState2);
            // Keeps at most one of bits 0x20, 0x40, 0x80 and 0x100. LinkState2 of 5 matches b = 2,
            // so 0x80 is set and the other three are cleared: 0x1001 becomes 0x1081.
            for (int b = 0; b < 4; b++) {
                uint32_t bit = 0x20u << b;
                w = p.LinkState2 == kLinkState2Values[b] ? (w | bit) : (w & ~bit);
            }
            w = p.LinkState1 == 2 ? (w | kDport) : (w & ~kDport);
            notify_status(d);
        } else if (p.PortState == 1) {
            if (w & kLinkDown) {
                w &= ~kLinkDown;
                // Both link-down bits are gone before the notification, so listeners receive a
                // word that already shows the link as up.
                if (w & kLinkDownSent) {
                    w &= ~kLinkDownSent;
                    CoreLogMessage(CORE_MSG_DEBUG,
                                   "CoreHandlePortStateChange: Device (%d) - Notification status [%04x]",
                                   d->DeviceInstance, w);
                    notify_status(d);
                }
                if (CoreGetSkipAen() != 0)
                    CoreLogMessage(CORE_MSG_DEBUG, "CoreHandlePortStateChange: Skipping Rebuild due to disabled AEN");
                else
                    rebuild = true;
            }
            // On an up port these bits are only cleared, never set; setting them belongs to the
            // down branch. The D-Port bit below follows the same rule.
            for (int b = 0; b < 4; b++)
                if (p.LinkState2 != kLinkState2Values[b])
                    w &= ~(0x20u << b);
            if (p.LinkState1 != 2)
                w &= ~kDport;
            // The old FEC bit is kept for comparison, so a steady state stays silent and only a
            // flip notifies.
            uint32_t before = w & kFecActive;
            if (p.LinkState1 == 3 && (p.LinkState3 & 0x8000) != 0)
                w |= kFecActive;
            else
                w &= ~kFecActive;
            if ((w & kFecActive) != before)
                notify_status(d);
        }
    }
    return answer_rebuild(rebuild, "CoreHandlePortStateChange: Rebuilding CoreDB...");
}

// Marks each LUN as reachable or not through this device and target, by comparing the driver's
// path list with the target's own port name. A client is told only when a path becomes valid
// again; losing one just clears LunPathValid. The return value is 0 in all cases.
ZC_EXPORT uint32_t CoreHandleLunPathChange(void)
{
    uint8_t *paths = nullptr;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if ((d->DeviceCoreFlags & CORE_DEVFLAG_LUN_FO) == 0)
            continue;
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next) {
            if (!fo_paths_kept(t))
                continue;
            // One buffer, allocated when the first eligible target turns up, serves all targets.
            if (paths == nullptr && (paths = static_cast<uint8_t *>(CoreMalloc(FO_PATHS_SIZE))) == nullptr)
                return 0;
            const uint8_t *wwnn = t->DiscTargetProperty.WWNN;
            const uint8_t *wwpn = t->DiscTargetProperty.WWPN;
            bool by_port = (t->TargetMultipathControl & 0x10) != 0;
            FoPathQuery q = fo_path_query(d, t);
            // Clears the previous target's list so that none of its entries can be read as this
            // target's.
            memset(paths, 0, FO_PATHS_SIZE);
            uint32_t st = ISDFoGetPaths(d->DeviceHandle, &q, paths);
            if (st != 0) {
                CoreLogMessage(CORE_MSG_INFO,
                               "Unable to query target (" CORE_WWN_FMT ") for path information (0x%x) (%s)",
                               CORE_WWN_ARGS(wwnn), st, SDGetErrorString(st));
                // On a failed query the LUNs keep the validity they had.
                continue;
            }
            uint8_t current = paths[0];
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
                // The index table is looked up by LUN number and fo_lun_path does no range check
                // of its own.
                if (l->LunID >= 4096)
                    continue;
                const uint8_t *e = fo_lun_path(paths, l->LunID);
                if (e == nullptr) {
                    l->LunPathValid = 1;
                    continue;
                }
                // Byte 0 of an entry is compared with byte 0 of the list, and bytes 1 to 8 are the
                // entry's port name.
                bool same_port = memcmp(e + 1, wwpn, 8) == 0;
                if (e[0] == current && same_port) {
                    // Notifies only on the change from 0 to 1, so repeated passes stay quiet. The
                    // text takes at most 55 bytes: two 23-character names, two commas, a
                    // four-digit LUN, ",1" and the terminator.
                    if (l->LunPathValid == 0) {
                        char text[80];
                        snprintf(text, sizeof(text), CORE_WWN_FMT "," CORE_WWN_FMT ",%d,1", CORE_WWN_ARGS(wwnn),
                                 CORE_WWN_ARGS(wwpn), l->LunID);
                        CoreLogMessage(CORE_MSG_DEBUG, "CoreHandleLunPathChange: Updating path %s to clients...", text);
                        CoreGenerateHostNotificationAlarm(d->DeviceInstance, 5, 0, text);
                        l->LunPathValid = 1;
                    }
                } else if (e[0] == current) {
                    // The entry is the current one but names another port. That rules this target
                    // out when the query went by node name; a query by port name leaves the flag
                    // alone.
                    if (!by_port)
                        l->LunPathValid = 0;
                } else if (!by_port || same_port) {
                    l->LunPathValid = 0;
                }
            }
        }
    }
    CoreFree(paths);
    return 0;
}

// Switches the failover statistics setting through the first device in the list only, which must
// have LUN or target failover enabled. Mode 1 writes 0 and any other mode writes 2.
ZC_EXPORT uint32_t CoreFOSetParameters(uint32_t mode)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    if (d == nullptr || (d->DeviceCoreFlags & (CORE_DEVFLAG_LUN_FO | CORE_DEVFLAG_TARGET_FO)) == 0)
        return CORE_FAIL;
    // The whole block is read first and only the word at offset 8 is changed, so the other
    // parameters go back as they came.
    uint8_t params[FO_SYSPARAMS_SIZE] = {0};
    uint32_t st = ISDFoGetSysParams(d->DeviceHandle, params);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_INFO, "ISDFoGetSysParams: Unable to query system paramters (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return CORE_FAIL;
    }
    uint32_t want = mode == 1 ? 0 : 2;
    uint32_t have;
    memcpy(&have, params + 8, 4);
    // Already as wanted, so the driver is not written to.
    if (have == want)
        return 0;
    memcpy(params + 8, &want, 4);
    st = ISDFoSetSysParams(d->DeviceHandle, params);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "ISDFoSetSysParams: Unable to update system paramters (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return CORE_FAIL;
    }
    return 0;
}

ZC_EXPORT uint32_t CoreFOStartStatistics(void) { return CoreFOSetParameters(0); }
ZC_EXPORT uint32_t CoreFOStopStatistics(void) { return CoreFOSetParameters(1); }
