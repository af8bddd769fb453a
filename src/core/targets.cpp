// Target discovery: a device's target list from the driver's discovered
// targets, the three port database views, the persistent binding and the
// failover target data; the target readiness test and the OEM correction
// of the INQUIRY data.
#include "../conffiles/conffiles.h"
#include "discovery.h"

using namespace core_disc;

namespace {

// TEST UNIT READY is opcode 0 with no parameters, so the whole six-byte command is zero.
const uint8_t kTestUnitReady[6] = {0, 0, 0, 0, 0, 0};

// Access-denied and not-configured answers: attempts per LUN, the wait
// between them and the most LUNs walked.
const int kAttempts = 10;
// Passed to core_sleep_us, so 0.1 second. Ten attempts have nine waits between them, which makes
// about 0.9 second for a LUN that keeps refusing access.
const unsigned long long kDeniedWait = 100000ULL;
// Also sizes the REPORT LUNS buffer in reported_lun_count, so raising it raises that allocation
// too.
const uint32_t kMaxWalkLuns = 256;

// Sends one TEST UNIT READY without a data phase. The sense buffer is cleared first because
// CheckTargetReady reuses it on every pass; stale sense from an earlier attempt would otherwise be
// decoded as the answer to this one.
SDStatus test_unit_ready(const CoreDevice *dev, const CoreTarget *tgt, uint16_t lun, uint8_t *sense)
{
    FcAddress a = target_address(tgt, lun);
    memset(sense, 0, CORE_SENSE_LEN);
    return SDSendScsiPassThruFC(dev->DeviceHandle, &a, kTestUnitReady, 6, nullptr, 0, nullptr, 0, sense,
                                CORE_SENSE_LEN);
}

// The number of LUNs the target reports, at least 1 (LUN 0) and at most
// kMaxWalkLuns.
uint32_t reported_lun_count(const CoreDevice *dev, const CoreTarget *tgt)
{
    // REPORT LUNS answers with an 8-byte header and 8 bytes per LUN, so 256 LUNs need 2056 bytes.
    const uint32_t size = 8 * kMaxWalkLuns + 8;
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(size));
    if (list == nullptr)
        return 1;
    FcAddress a = target_address(tgt, 0);
    uint8_t sense[CORE_SENSE_LEN];
    uint32_t n = 0;
    SDStatus st = SDSendScsiReportLunsCmdFC(dev->DeviceHandle, &a, list, size, sense, CORE_SENSE_LEN);
    // SD_ERR_NOT_FROM_DEVICE is accepted like success. With any other status n stays 0, and the
    // function falls back to LUN 0 alone.
    if (st == 0 || st == SD_ERR_NOT_FROM_DEVICE)
        n = be32(list) / 8;
    CoreFree(list);
    // The device may report a list longer than the buffer it was given. A length of 4096 would
    // mean 512 LUNs and is cut to 256 here.
    if (n > kMaxWalkLuns)
        n = kMaxWalkLuns;
    return n == 0 ? 1 : n;
}

// Reads the INQUIRY data of LUN 0 into a local buffer and copies it over on success, so a failed
// command leaves the "N/A" texts that na_inquiry put there.
void send_target_inquiry(const CoreDevice *dev, CoreTarget *tgt)
{
    FcAddress a = target_address(tgt, 0);
    uint8_t inq[CORE_INQUIRY_LEN] = {0};
    uint8_t sense[CORE_SENSE_LEN] = {0};
    if (SDSendScsiInquiryCmdFC(dev->DeviceHandle, &a, inq, CORE_INQUIRY_LEN, sense, CORE_SENSE_LEN) == 0)
        memcpy(tgt->TargetInquiryData, inq, CORE_INQUIRY_LEN);
}

// The driver fills a temporary record, and the target's own copy changes after a successful read
// alone. make_nvme uses the returned status to decide whether it must fill in substitutes.
SDStatus read_nvme_info(const CoreDevice *dev, CoreTarget *tgt)
{
    FcAddress a = target_address(tgt, 0);
    NvmeTargetInfo *info = static_cast<NvmeTargetInfo *>(CoreZMalloc(sizeof(NvmeTargetInfo)));
    if (info == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    SDStatus st = SDGetNVMeTargetInfo(dev->DeviceHandle, &a, info);
    if (st == 0)
        tgt->NvmeTargetInfo = *info;
    CoreFree(info);
    return st;
}

// Clears the ready bit, marks the target valid with a world-wide LUN name
// to ask for, and puts "N/A" into its INQUIRY texts.
void prepare_target(CoreTarget *tgt)
{
    // Ready is set again by the callers after CheckTargetReady returns 0. Targets from the
    // persistent binding are not tested during their discovery and are added without it.
    tgt->TargetFlags &= ~CORE_TGTFLAG_READY;
    tgt->TargetAbilityFlags |= CORE_TGTABILITY_VALID | CORE_TGTABILITY_WWULN;
    // The value 2 is also what port_summary_entry gives to known targets; entries of its other
    // views get 1.
    tgt->TargetAgentFlags = 2;
    na_inquiry(tgt);
}

// Hands the target over to the device's list, or deletes it when the list refuses it. Either way
// the caller must not touch the target afterwards.
void add_or_drop(CoreDevice *dev, CoreTarget *tgt, const char *fn, uint32_t index)
{
    if (AddTargetToTargetList(dev, tgt) != 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s*Not* adding duplicate target (%d)", fn, index);
        DeleteTarget(tgt);
    }
}

// Binding by port name is the default: it is assumed when the query fails and when the query
// leaves by_name as it was. port_summary_entry then keeps entries whose port ID is zero.
bool bind_by_port_name(const CoreDevice *dev)
{
    uint32_t by_name = 1;
    if (isBindByPortName(dev, &by_name) != 0)
        return true;
    return by_name != 0;
}

} // namespace

namespace core_disc {

// Looks up the stored beacon state under a key built from the device instance and the target's
// port name, so WWPN must be filled in before the call. If either step fails, the target keeps its
// beacon state and the caller's text is logged.
void read_target_beacon(const CoreDevice *dev, CoreTarget *tgt, const char *warning)
{
    char key[256] = {0};
    uint32_t state = 0;
    if (CoreBuildTargetBeaconKey(key, dev->DeviceInstance, tgt->DiscTargetProperty.WWPN) != 0 ||
        CoreGetTargetBeaconState(key, &state) != 0) {
        // The text goes through "%s" so that a percent sign in it could not be taken for a format.
        CoreLogMessage(CORE_MSG_WARNING, "%s", warning);
        return;
    }
    tgt->TargetBeaconState = state;
}

void na_inquiry(CoreTarget *tgt)
{
    uint8_t *inq = tgt->TargetInquiryData;
    // Bytes 8 to 35 hold the vendor (8 bytes), product (16) and revision (4), 28 in all. Clearing
    // them leaves zeros after each short text; the bytes before 8 are kept.
    memset(inq + 8, 0, 28);
    memcpy(inq + 8, "N/A", 3);   // vendor
    memcpy(inq + 16, "N/A", 3);  // product
    memcpy(inq + 32, "N/A", 3);  // revision
}

} // namespace core_disc

// Sets the offset of the world-wide LUN name and the flag to ask for it, then takes the flag back
// for one vendor and product pair. It reads the INQUIRY data, so send_target_inquiry must have run
// before it; with the "N/A" texts still in place nothing matches and the flag stays. A null target
// is ignored.
ZC_EXPORT uint32_t UpdateTargetWithOEMParameters(CoreDevice *, CoreTarget *tgt)
{
    if (tgt == nullptr)
        return 0;
    tgt->TargetWWULNOffset = 8;
    tgt->TargetAbilityFlags |= CORE_TGTABILITY_WWULN;
    const uint8_t *inq = tgt->TargetInquiryData;
    // Both compares test prefixes, so a product text that goes on after the five characters
    // matches as well.
    if (memcmp(inq + 8, "DELL", 4) == 0 && memcmp(inq + 16, "PV660", 5) == 0)
        tgt->TargetAbilityFlags &= ~CORE_TGTABILITY_WWULN;
    return 0;
}

// Repeats TEST UNIT READY until an answer settles the matter. Returns 0 when the target can be
// used and CORE_FAIL when it can't. Several errors count as ready, because they show that the
// target itself answers even if the LUN asked does not. The test starts at LUN 0 and moves to
// higher LUNs when access is refused. It can block for several seconds.
ZC_EXPORT uint32_t CheckTargetReady(CoreDevice *dev, CoreTarget *tgt)
{
    if (dev == nullptr || tgt == nullptr)
        return CORE_FAIL;
    uint8_t sense[CORE_SENSE_LEN];
    uint16_t lun = 0;
    int attempts = 0;
    uint32_t walk = 0; // LUNs to walk, learnt when LUN 0 refuses access
    SDStatus st = 0;
    for (;;) {
        st = test_unit_ready(dev, tgt, lun, sense);
        if (st == 0)
            return 0;
        // A conflict means that another initiator holds the reservation, so the target is there
        // and answering.
        if (st == SD_ERR_RESERVATION_CONFLICT) {
            CoreLogMessage(CORE_MSG_INFO, "CheckTargetReady: SCSI Reservation: Existence...Ok.");
            return 0;
        }
        Sense s = sense_of(sense);
        bool check = st == SD_ERR_CHECK_CONDITION;
        // Busy and UNIT ATTENTION (key 6) are passing states. The tenth such answer ends the test,
        // after nine waits of CORE_SECOND. The counter is shared with the access-denied retries on
        // the same LUN.
        if (st == SD_ERR_DEVICE_BUSY || (check && s.key == 6)) {
            if (++attempts >= kAttempts)
                break;
            core_sleep_us(CORE_SECOND);
            continue;
        }
        // Sense data has a meaning with a check condition alone; any other status that gets here
        // ends the test.
        if (!check)
            break;
        // Key 2 is NOT READY. With ASC 4 the logical unit is not ready, for example still starting
        // up, but the target has answered and passes.
        if (s.key == 2) {
            if (s.asc == 4)
                return 0;
            if (s.asc == 0x20 || s.asc == 0x68) {
                // Attempts one to nine wait and ask the same LUN again; the tenth refusal falls
                // through to the next LUN.
                if (++attempts < kAttempts) {
                    core_sleep_us(kDeniedWait);
                    continue;
                }
                // Next LUN, within the LUNs the target reports.
                if (walk == 0)
                    walk = reported_lun_count(dev, tgt);
                // LUNs are numbered from 0. With walk at 3, LUNs 0, 1 and 2 are tried, and a
                // refusal at LUN 2 ends the loop because 2 + 1 >= 3.
                if ((uint32_t)lun + 1 >= walk)
                    break;
                lun++;
                // Each LUN gets its own ten attempts.
                attempts = 0;
                continue;
            }
        } else if (s.key == 5) {
            // Key 5 is ILLEGAL REQUEST.
            if (s.asc == 4)
                return 0;
            // ASC 0x25 is an unsupported logical unit and 0x20 an invalid command code. With
            // qualifier 0 the target has plainly answered and passes; another qualifier fails the
            // test.
            if (s.asc == 0x25 || s.asc == 0x20) {
                if (s.ascq == 0)
                    return 0;
                break;
            }
        } else if (s.key == 0 && s.asc == 0) {
            // A check condition without any sense. The buffer is cleared before each command, so
            // this also covers a driver that reported the condition but wrote no sense data.
            if (s.ascq == 0) {
                CoreLogMessage(CORE_MSG_INFO, "CheckTargetReady: SCSI check with invalid sense data (0x00): Ignoring...");
                return 0;
            }
            break;
        }
        // Medium not present, as with an empty removable drive. Reached with NOT READY, ILLEGAL
        // REQUEST and the remaining keys when the branches above have not decided.
        if (s.asc == 0x3A) {
            CoreLogMessage(CORE_MSG_INFO, "CheckTargetReady: SCSI check Media Not Present: Ignoring...");
            return 0;
        }
        break;
    }
    // st and sense still hold the answer to the last attempt, so the message reports the error
    // that ended the loop.
    if (st == SD_ERR_CHECK_CONDITION) {
        Sense s = sense_of(sense);
        CoreLogMessage(CORE_MSG_INFO,
                       "CheckTargetReady: SCSI check (retries exhausted) - Sense key:  0x%x, asc:  0x%x, ascq:  0x%x",
                       s.key, s.asc, s.ascq);
    } else {
        CoreLogMessage(CORE_MSG_INFO, "CheckTargetReady: Target failed Test Unit Ready (0x%x) (%s)", st,
                       SDGetErrorString(st));
    }
    return CORE_FAIL;
}

// Rebuilds the target list from the driver's discovered targets. The old list is emptied first, so
// target pointers taken earlier must not be used after this call. The count comes from
// DevicePortProperty, which must be up to date. A target that fails the readiness test is still
// added, without the ready bit and with "N/A" texts.
ZC_EXPORT uint32_t RetrieveTargetSummaryForDevice(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    RemoveAllTargetsFromTargetList(dev);
    uint16_t count = dev->DevicePortProperty.DiscoveredTargets;
    for (uint16_t i = 0; i < count; i++) {
        CoreTarget *t = CreateNewTarget();
        // Targets added before memory ran out stay in the list.
        if (t == nullptr)
            return CORE_FAIL;
        SDStatus st = SDGetDiscTargetProperty(dev->DeviceHandle, 0, i, 0, &t->DiscTargetProperty);
        if (st != 0) {
            DeleteTarget(t);
            CoreLogMessage(CORE_MSG_DEBUG, "Unable to query target (%d) - (0x%x) (%s)", i, st, SDGetErrorString(st));
            continue;
        }
        // An entry is taken as nameless when bytes 0 and 4 of its node name are both zero; the
        // other bytes are not looked at.
        if (t->DiscTargetProperty.WWNN[0] == 0 && t->DiscTargetProperty.WWNN[4] == 0) {
            DeleteTarget(t);
            continue;
        }
        // Has to come before the readiness test and the INQUIRY: it clears the ready bit and
        // writes the "N/A" texts that a successful INQUIRY then replaces.
        prepare_target(t);
        if (CheckTargetReady(dev, t) == 0) {
            t->TargetFlags |= CORE_TGTFLAG_READY;
            // Target type 2 or port type 1 marks an NVMe target; make_nvme sets the same two
            // values. Here the flag is set after its information has been read, not before.
            if (t->DiscTargetProperty.TargetType == 2 || t->DiscTargetProperty.PortType == 1) {
                if (read_nvme_info(dev, t) == 0)
                    t->TargetFlags |= CORE_TGTFLAG_NVME;
            }
            // The order matters: the OEM correction reads the INQUIRY data and settles the LUN
            // name flag before the LUNs are discovered.
            send_target_inquiry(dev, t);
            UpdateTargetWithOEMParameters(dev, t);
            RetrieveLunsForTarget(dev, t);
            read_target_beacon(dev, t, "RetrieveTargetSummaryForDevice: Unable to read target beacon, may not exist");
        }
        add_or_drop(dev, t, "RetrieveTargetSummaryForDevice: ", i);
    }
    return 0;
}

namespace {

// mode is the selector given to SDGetPortDatabase and is also compared in port_summary_entry;
// label is for the log.
struct View {
    uint32_t mode;
    const char *label;
};
// The known view must stay first. Its targets are then already in the list when the fabric or loop
// view returns them again, and are updated there instead of being created as unconfigured.
const View kViews[] = {{7, "Known/Visible/Hidden"}, {8, "Fabric"}, {16, "Loop"}};

// Marks a target as NVMe and reads its NVMe information; on failure the
// serial number and revision come from the SCSI data when asked to.
void make_nvme(const CoreDevice *dev, CoreTarget *t, bool fill_on_failure)
{
    // The type and flag are set before the read, so a target stays marked as NVMe even when its
    // information can't be read.
    t->DiscTargetProperty.TargetType = 2;
    t->TargetFlags |= CORE_TGTFLAG_NVME;
    t->DiscTargetProperty.PortType = 1;
    SDStatus st = read_nvme_info(dev, t);
    if (st == 0)
        return;
    CoreLogMessage(CORE_MSG_DEBUG, "RetrievePortSummaryForDevice: SDGetNVMeTargetInfo failed (0x%x) (%s)", st,
                   SDGetErrorString(st));
    // Asked for with targets already in the list, whose SCSI data may have been read. A new target
    // has no INQUIRY data yet, so port_summary_entry passes false for it.
    if (fill_on_failure) {
        memcpy(t->NvmeTargetInfo.SerialNumber, t->TargetSerialNumber, sizeof(t->NvmeTargetInfo.SerialNumber));
        memset(t->NvmeTargetInfo.FirmwareRevision, 0, sizeof(t->NvmeTargetInfo.FirmwareRevision));
        memcpy(t->NvmeTargetInfo.FirmwareRevision, t->TargetInquiryData + 32, 4);
    }
}

// One port database entry; returns the result of the readiness test or
// LUN discovery of a newly added known target, else keeps result.
uint32_t port_summary_entry(CoreDevice *dev, const View &view, const PortDatabaseEntry &e, uint32_t result)
{
    bool by_name = bind_by_port_name(dev);
    static const uint8_t zero3[3] = {0};
    // Without binding by port name an entry is identified by its port ID, and a zero ID identifies
    // nothing.
    if (!by_name && memcmp(e.PortId, zero3, 3) == 0)
        return result;
    bool nvme = (e.DeviceFlags & CORE_TGTFLAG_NVME) != 0;
    CoreTarget *t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, e.WWNN, e.WWPN, e.PortId);
    if (t != nullptr) {
        t->DiscTargetProperty.LoopID = e.LoopId;
        // Multipath control, the database word and the target ID are taken from the known view.
        // The other views refresh just the loop ID and the type, so they can't undo what the first
        // one set.
        if (view.mode == 7) {
            t->TargetLoopID = e.LoopId;
            t->TargetPortDbWord = e.EntryWord3;
            t->TargetMultipathControl = e.EntryFlags;
            // EntryWord1 holds the target ID in its upper half and the bus in its lower half:
            // 0x00050001 is target 5 on bus 1.
            t->DiscTargetProperty.TargetID = (uint16_t)(e.EntryWord1 >> 16);
        }
        if (nvme)
            make_nvme(dev, t, true);
        else
            t->DiscTargetProperty.TargetType = 1;
        // A target already in the list is not tested again, so the result so far is passed on.
        return result;
    }
    if (e.WWNN[0] == 0 && e.WWNN[4] == 0) {
        CoreLogMessage(CORE_MSG_DEBUG, "RetrievePortSummaryForDevice: Skipping null port-summary entry (" CORE_WWN_FMT ")",
                       CORE_WWN_ARGS(e.WWPN));
        return result;
    }
    t = CreateNewTarget();
    if (t == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "Unable to allocate memory for new target");
        return result;
    }
    DiscTargetProperty &p = t->DiscTargetProperty;
    t->TargetAgentFlags = 2;
    t->TargetMultipathControl = e.EntryFlags;
    p.BusNumber = (uint16_t)(e.EntryWord1 & 0xFFFF);
    p.TargetID = (uint16_t)(e.EntryWord1 >> 16);
    p.LoopID = e.LoopId;
    t->TargetLoopID = e.LoopId;
    // The ready bit reported by the database is dropped; it must be earned through
    // CheckTargetReady below.
    t->TargetFlags = e.DeviceFlags & ~CORE_TGTFLAG_READY;
    memcpy(p.WWNN, e.WWNN, 8);
    memcpy(p.WWPN, e.WWPN, 8);
    memcpy(p.PortId, e.PortId, 3);
    if (nvme)
        make_nvme(dev, t, false);
    else
        p.TargetType = 1;
    t->TargetAbilityFlags |= CORE_TGTABILITY_VALID;
    // Fabric and loop entries that the known view did not bring are unconfigured: they get 0xFFFF
    // for bus and target ID. TargetAgentFlags 1 keeps them out of the readiness test below.
    if (view.mode != 7) {
        p.BusNumber = 0xFFFF;
        p.TargetID = 0xFFFF;
        t->TargetMultipathControl = 0x40;
        t->TargetNonMultipathControl = 0x40;
        t->TargetAgentFlags = 1;
        t->TargetFlags = 1;
        // Loop entries keep the loop ID they came with.
        if (view.mode == 8)
            t->TargetLoopID = 0xFFFF;
    }
    t->TargetPortDbWord = e.EntryWord3;
    read_target_beacon(dev, t, "RetrievePortSummaryForDevice: Unable to read persist target beacon, may not exist");
    na_inquiry(t);
    if (t->TargetAgentFlags == 2) {
        result = CheckTargetReady(dev, t);
        if (result != 0) {
            CoreLogMessage(CORE_MSG_INFO, "Unable to query port (" CORE_WWN_FMT ") for inquiry/lun data",
                           CORE_WWN_ARGS(p.WWPN));
        } else {
            t->TargetFlags |= CORE_TGTFLAG_READY;
            send_target_inquiry(dev, t);
            UpdateTargetWithOEMParameters(dev, t);
            result = RetrieveLunsForTarget(dev, t);
        }
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "Port-summary target (" CORE_WWN_FMT ") - UNCONFIGURED", CORE_WWN_ARGS(p.WWPN));
    }
    CoreLogMessage(CORE_MSG_INFO, "Adding port-summary recognized target [Port=(" CORE_WWN_FMT ")]",
                   CORE_WWN_ARGS(p.WWPN));
    // p refers into t, which may be deleted in here, so the log lines that use p have to come
    // first.
    add_or_drop(dev, t, "RetrievePortSummaryForDevice: ", p.TargetID);
    return result;
}

} // namespace

// Merges the three port database views into the target list without emptying it. Each view is read
// twice: once with a small buffer to learn the entry count, then with a buffer of the right size.
// A view that fails sets the result to CORE_FAIL, and the loop goes on with the next view.
ZC_EXPORT uint32_t RetrievePortSummaryForDevice(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    const uint32_t kEntry = sizeof(PortDatabaseEntry);
    const uint32_t kHeader = sizeof(PortDatabaseHeader);
    uint32_t result = 0;
    for (const View &view : kViews) {
        uint8_t head[300] = {0};
        SDStatus st = SDGetPortDatabase(dev->DeviceHandle, view.mode, head, sizeof(head));
        PortDatabaseHeader h;
        memcpy(&h, head, sizeof(h));
        // With entries present, "buffer too small" is an expected answer to the small buffer. The
        // header is used in that case too, for its TotalCount.
        if (st != 0 && st != SD_ERR_BUFFER_TOO_SMALL) {
            CoreLogMessage(CORE_MSG_WARNING,
                           "RetrievePortSummaryForDevice: SDGetPortDatabase() Returned non-standard error while querying "
                           "count (0x%x) (%s)",
                           st, SDGetErrorString(st));
            result = CORE_FAIL;
            continue;
        }
        if (h.TotalCount == 0) {
            CoreLogMessage(CORE_MSG_DEBUG,
                           "RetrievePortSummaryForDevice: Query of **%s** port-summary yields none - skipping...",
                           view.label);
            continue;
        }
        // The 300 spare bytes make room for the header. The product is formed in 64 bits so that a
        // huge count can't wrap; a size beyond 32 bits is refused below because the driver call
        // takes a 32-bit length.
        uint64_t size = (uint64_t)h.TotalCount * kEntry + 300;
        uint8_t *buf = size <= 0xFFFFFFFFu ? static_cast<uint8_t *>(CoreZMalloc(size)) : nullptr;
        if (buf == nullptr) {
            CoreLogMessage(CORE_MSG_ERROR,
                           "RetrievePortSummaryForDevice: Unable to allocate memory for port database information");
            result = CORE_FAIL;
            continue;
        }
        st = SDGetPortDatabase(dev->DeviceHandle, view.mode, buf, (uint32_t)size);
        // The database grew between the two calls. The view is skipped, but this is not counted as
        // a failure.
        if (st == SD_ERR_BUFFER_TOO_SMALL) {
            CoreLogMessage(CORE_MSG_DEBUG, "RetrievePortSummaryForDevice: **%s** port-summary grew - skipping...",
                           view.label);
            CoreFree(buf);
            continue;
        }
        if (st != 0) {
            CoreLogMessage(CORE_MSG_INFO,
                           "RetrievePortSummaryForDevice: SDGetPortDatabase() Failed while querying information (0x%x) "
                           "(%s)",
                           st, SDGetErrorString(st));
            CoreFree(buf);
            result = CORE_FAIL;
            continue;
        }
        // The header is read again because ReturnedCount must belong to the second call.
        memcpy(&h, buf, sizeof(h));
        // Read no more entries than the buffer holds, whatever the count says.
        uint64_t room = (size - kHeader) / kEntry;
        // With room for 40 entries and a count of 50, 40 are read.
        uint64_t n = h.ReturnedCount < room ? h.ReturnedCount : room;
        for (uint64_t i = 0; i < n; i++) {
            PortDatabaseEntry e;
            // Copied out because an entry inside the byte buffer need not be aligned for its type.
            memcpy(&e, buf + kHeader + i * kEntry, kEntry);
            result = port_summary_entry(dev, view, e, result);
        }
        CoreFree(buf);
    }
    CoreLogMessage(CORE_MSG_DEBUG, "RetrievePortSummaryForDevice: Return %d", (int)result);
    return result;
}

// Adds targets from the persistent binding that are not in the list yet, so it belongs after the
// discovery of live targets. They are not tested: they carry "N/A" texts and no ready bit.
ZC_EXPORT uint32_t RetrieveTargetPersistForDevice(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(FO_TARGET_DATA_SIZE));
    if (list == nullptr)
        return CORE_FAIL;
    FoHbaData hba = hba_record(dev);
    uint32_t st = ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(list), 1);
    // A failed read counts as an empty binding, and the function then returns 0.
    uint32_t n = st == 0 ? fo_count(list) : 0;
    uint32_t result = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = fo_target_entry(list, i);
        // Fields are taken from the raw entry by offset: target ID at byte 3, multipath control at
        // 8, port ID at 12, node name at 16, port name at 24.
        const uint8_t *port_id = e + 12;
        const uint8_t *wwnn = e + 16;
        const uint8_t *wwpn = e + 24;
        // Each target added below is found by this lookup as well, so a binding listed twice gives
        // one target.
        if (wwn_zero(wwnn) || wwn_zero(wwpn) || FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, wwnn, wwpn, port_id))
            continue;
        CoreTarget *t = CreateNewTarget();
        if (t == nullptr) {
            result = CORE_FAIL;
            // Leaves by break, not return, so that the list buffer is still freed.
            break;
        }
        DiscTargetProperty &p = t->DiscTargetProperty;
        memcpy(p.WWNN, wwnn, 8);
        memcpy(p.WWPN, wwpn, 8);
        memcpy(p.PortId, port_id, 3);
        p.TargetID = e[3];
        t->TargetMultipathControl = e[8];
        prepare_target(t);
        read_target_beacon(dev, t, "RetrieveTargetPersistForDevice: Unable to read persist target beacon");
        CoreLogMessage(CORE_MSG_INFO, "Adding Target (%d) [Node=(" CORE_WWN_FMT ")]", p.TargetID, CORE_WWN_ARGS(wwnn));
        CoreLogMessage(CORE_MSG_INFO, "Adding Target (%d) [Port=(" CORE_WWN_FMT ")]", p.TargetID, CORE_WWN_ARGS(wwpn));
        CoreLogMessage(CORE_MSG_INFO, "Adding Target (%d) [Port ID=(%02x:%02x:%02x)]", p.TargetID, port_id[0],
                       port_id[1], port_id[2]);
        add_or_drop(dev, t, "", p.TargetID);
    }
    CoreFree(list);
    return result;
}

// Brings the failover settings into targets already in the list and creates none, so discovery
// must have run first. Unlike in RetrieveTargetPersistForDevice, a failed read is an error here.
ZC_EXPORT uint32_t RetrieveTargetDataForTargets(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    uint8_t *list = static_cast<uint8_t *>(CoreZMalloc(FO_TARGET_DATA_SIZE));
    if (list == nullptr)
        return CORE_FAIL;
    FoHbaData hba = hba_record(dev);
    uint32_t st = ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(list), 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_WARNING, "RetrieveTargetDataForTargets: Unable to get target data (0x%x) (%s)", st,
                       SDGetErrorString(st));
        CoreFree(list);
        return CORE_FAIL;
    }
    uint32_t result = 0;
    uint32_t n = fo_count(list);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = fo_target_entry(list, i);
        CoreTarget *t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, e + 16, e + 24, e + 12);
        if (t == nullptr) {
            CoreLogMessage(CORE_MSG_DEBUG, "Unable to find target (" CORE_WWN_FMT ") for target data",
                           CORE_WWN_ARGS(e + 24));
            // One unknown target makes the result CORE_FAIL, but the remaining entries are still
            // applied.
            result = CORE_FAIL;
            continue;
        }
        t->TargetMultipathControl = e[8];
        t->TargetNonMultipathControl = 0;
        // The driver fills a copy, from which four fields are taken over. Names, target ID and
        // target type stay as discovery set them, and a failed query changes nothing.
        DiscTargetProperty copy = t->DiscTargetProperty;
        if (SDGetDiscTargetProperty(dev->DeviceHandle, 0, e[3], 0, &copy) == 0) {
            t->DiscTargetProperty.BusNumber = copy.BusNumber;
            t->DiscTargetProperty.PortType = copy.PortType;
            t->DiscTargetProperty.TargetState = copy.TargetState;
            t->DiscTargetProperty.LoopID = copy.LoopID;
        }
    }
    CoreFree(list);
    return result;
}
