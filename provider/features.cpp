// Port features: QoS, FEC and its counters, credit recovery, beacon, board
// temperature, the D-Port setting and the link speed toward one target.
#include "prvdr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>


using namespace krbn_prvdr;

namespace {

// Apart from kNotApplicable, these values reach callers unchanged as the status of an exported
// call, so changing a number changes what callers see.
constexpr uint32_t kUnsupportedHba = 121;
constexpr uint32_t kSpeedUnsupported = 131;
constexpr uint32_t kInvalidIidma = 142;
// Only compared against, in the trace call, which turns it into kNotSupported. The other calls
// hand the library's status through as it comes.
constexpr uint32_t kNotApplicable = 36;
constexpr uint32_t kNotSupported = 38;
constexpr uint32_t kFileAccess = 3;
constexpr uint32_t kFileOpen = 101;
// 196608 bytes, the capacity announced to the library when it is asked for the trace.
constexpr uint32_t kTraceBufferSize = 0x30000;

bool isVirtualPort(const ZeltaDevice *d)
{
    return d->DeviceNodeProperty.PortInterfaceType == 3;
}

// Exact match of the adapter kind against a short list. Callers pass the kinds they support, so a
// kind that is not listed is refused; new hardware has to be added at each call.
bool kindIn(const ZeltaDevice *d, std::initializer_list<uint32_t> kinds)
{
    const uint32_t kind = GetKZPType(d);
    for (uint32_t k : kinds)
        if (k == kind)
            return true;
    return false;
}

// Beacon: adapters whose beacon the library does not drive, then virtual ports.
KRBN_FC_PRVDR_STATUS beaconRefusal(const char *func, const ZeltaDevice *d)
{
    // The adapter tests come before the port test, so a virtual port on one of these adapters is
    // reported as unsupported hardware and not as a virtual port. func is the exported caller's
    // name, which makes the log line point to the request and not to this helper.
    if (isEServerBladeCenterHBA(d) || isMezzHBA(d) || isOlvenarHBA(d) || isWandrelHBA(d) || isV9MHBA(d) ||
        isFCOeHBA(d)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA", func, __LINE__);
        return kUnsupportedHba;
    }
    if (isVirtualPort(d)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Not applicable to Virtual Port", func, __LINE__);
        return KRBN_FC_PRVDR_VIRTUAL_PORT;
    }
    return 0;
}

} // namespace

// D-Port: the four chip families that offer it, mezzanine adapters excluded.
KRBN_FC_PRVDR_STATUS PrvdrDportRefusal(const char *func, const ZeltaDevice *d)
{
    // Tested ahead of the chip family, because a mezzanine adapter may carry one of the four
    // accepted chips and must still be refused. Both refusals return the same status; only the log
    // text tells them apart. The function stands outside the unnamed namespaces around it and so
    // has external linkage.
    if (isMezzHBA(d)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA for DPort (Mezz Adapter)", func, __LINE__);
        return kUnsupportedHba;
    }
    if (!CoreIsPomet(d) && !CoreIsFenok(d) && !CoreIsBrandol(d) && !CoreIsTulp(d)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA for DPort", func, __LINE__);
        return kUnsupportedHba;
    }
    return 0;
}

namespace {

// Compares whole strings, so the texts must match the data-rate wording exactly: "16 Gbps" is not
// taken for "6 Gbps", and an empty rate matches nothing in the lists used here.
bool rateIsOneOf(const char *rate, std::initializer_list<const char *> texts)
{
    for (const char *t : texts)
        if (strcmp(rate, t) == 0)
            return true;
    return false;
}

// The working copy of the port's device and the number of the target with
// that handle. 40 when the copy cannot be made, 139 when no valid target of
// the port's entries carries the handle.
KRBN_FC_PRVDR_STATUS findTarget(ProtocolEntry *start, uint32_t targetHandle, ZeltaDevice *work, uint16_t *number)
{
    ProtocolEntry *entry = nullptr;
    // The search reports the entry that holds the target, and the copy below is taken from that
    // entry, not from start. On failure work and its previous contents are left alone.
    if (PrvdrFindTarget(start, targetHandle, &entry, number) == nullptr)
        return KRBN_FC_PRVDR_TARGET_NOT_FOUND;
    // Overwrites the whole structure, so one buffer can serve several tries in a row without being
    // cleared between them.
    memcpy(work, &entry->ZeltaDevice, sizeof(ZeltaDevice));
    return 0;
}

// Owns a heap copy of a device for the length of one call, so that every early return frees it.
// The allocation can fail, which leaves device null; callers test that before anything else.
struct WorkingCopy {
    ZeltaDevice *device = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    ~WorkingCopy() { free(device); }
    // Has to be spelled out: declaring the copy constructor below suppresses the implicit default
    // constructor. Copying is deleted because two owners would free the same block.
    WorkingCopy() = default;
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;
};

} // namespace

// The firmware trace of the port into a new file at path: the path follows
// the request-file rules and nothing may stand at it.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortGetTraceBuffer(uint32_t, uint64_t portHandle, const char *path)
{
    // Each return in the exported calls that start with this macro is preceded by PRVDR_EXIT, so a
    // new early return needs one as well.
    PRVDR_ENTER();
    // p points into the tree, so the guard lives to the end of the function. Both the trace read
    // and the file write therefore run while it is held.
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    uint8_t present = 0;
    // Checked before the trace is fetched, so a bad path or an existing file ends the call without
    // touching the adapter. A failed check keeps its own status; a file that is present becomes an
    // invalid parameter.
    st = KRBN_FC_PRVDR_CheckIfFileAlreadyPresent(path, &present);
    if (st == 0 && present != KRBN_FC_PRVDR_FILE_ABSENT) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: %s is already present", __func__, __LINE__, path);
        st = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    uint8_t *buffer = nullptr;
    // Goes in as the capacity; the write loop below uses whatever value the library leaves here as
    // the number of bytes.
    uint32_t size = kTraceBufferSize;
    st = ZELTA_SDGetTraceBuffer(p->ZeltaDevice.DeviceHandle, &buffer, &size);
    if (st == kNotApplicable)
        st = kNotSupported;
    if (st == 0) {
        const int fd = KRBN_FC_PRVDR_CreateRequestFile(path);
        if (fd < 0) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to open %s (%s)", __func__, __LINE__, path, strerror(errno));
            st = kFileOpen;
        } else {
            size_t done = 0;
            // write may accept fewer bytes than offered, so the loop carries on from done. If 1000
            // of 3000 bytes are taken, the next call offers the 2000 bytes from offset 1000. An
            // interrupted call is repeated; any other error, or a return of 0, ends the loop with
            // done below size.
            while (done < size) {
                const ssize_t n = write(fd, buffer + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            // close comes first in the condition so that it runs however the loop ended. Its
            // failure counts as a failed write too, since some file systems report write errors
            // only at that point.
            if (close(fd) != 0 || done < size) {
                // A partial trace is no trace: the file goes again.
                LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to write %s", __func__, __LINE__, path);
                unlink(path);
                st = kFileAccess;
            }
        }
    }
    // Tested apart from the status, so a buffer handed over by a failing call is released too, as
    // is one whose file could not be written.
    if (buffer != nullptr)
        ZELTA_FreeMem(buffer);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetDCEStatistics(uint32_t, uint64_t portHandle, ZeltaNamedStatistic **stats,
                                                    uint32_t *count)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    // If the port does not resolve, the status set by the lookup is returned and neither stats nor
    // count is written here.
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = ZELTA_GetDCEStatistics(&p->ZeltaDevice, stats, count);
    PRVDR_EXIT();
    return st;
}

// Resets the adapter's stored settings through the library, yet takes the tree guard for reading
// only: the guard covers the lookup and the use of p.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_RestoreDefaultNvram(uint32_t, uint64_t portHandle)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = ZELTA_RestoreDefaultNVRAM(&p->ZeltaDevice);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_PortGetQoS(uint32_t, uint64_t portHandle, SDQosTable *table)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = ZELTA_SDGetQoS(&p->ZeltaDevice, table);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFWPrivateStats(uint32_t, uint64_t portHandle, ZeltaNamedStatistic **stats,
                                                     uint32_t *count)
{
    PRVDR_ENTER();
    // No tree guard is taken here, unlike in the neighbouring calls: the paced helper resolves the
    // port and hands the entry to the lambda. The kind is checked inside because the entry is
    // known only there, and so again on each run of the lambda.
    const KRBN_FC_PRVDR_STATUS st =
        PrvdrPacedPortRead(__func__, portHandle, [&](ProtocolEntry *p, ZeltaStatsPace *pace) {
            if (!kindIn(&p->ZeltaDevice, {24, 25, 27}))
                return kUnsupportedHba;
            return ZELTA_GetFWPrivateStatsPaced(&p->ZeltaDevice, stats, count, pace);
        });
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterBeaconStatus(uint32_t, uint64_t portHandle, uint32_t *state)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        // The refusal is settled before the library is called, so state is not written for an
        // adapter or port that is turned away.
        st = beaconRefusal(__func__, &p->ZeltaDevice);
        if (st == 0)
            st = ZELTA_GetAdapterBeaconStatus(&p->ZeltaDevice, state);
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateAdapterBeaconStatus(uint32_t, uint64_t portHandle, uint32_t state)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        // The same gate as for reading the beacon, so both directions accept the same ports.
        st = beaconRefusal(__func__, &p->ZeltaDevice);
        if (st == 0)
            st = ZELTA_UpdateAdapterBeaconStatus(&p->ZeltaDevice, state);
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterAsicBoardTemperature(uint32_t, uint64_t portHandle, uint16_t *record)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = ZELTA_GetAdapterAsicBoardTemperature(&p->ZeltaDevice, record);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetFECSupportInfo(uint32_t, uint64_t portHandle, uint32_t *option)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *d = &p->ZeltaDevice;
    // option is left unwritten on this path and when the port does not resolve; from here on every
    // path sets it.
    if (!kindIn(d, {24, 25, 27})) {
        PRVDR_EXIT();
        return kUnsupportedHba;
    }
    // Both buffers start zeroed, so the comparisons below see a terminated, empty string if a call
    // writes nothing.
    char state[64] = {};
    char rate[32] = {};
    GetPortStatus(d, state, sizeof state);
    KRBN_FC_PRVDR_GetActualDataRate(d, rate, sizeof rate);
    // The speed alone decides FEC where the standard fixes it.
    if (strncmp(state, "Online", 6) == 0) {
        if (rateIsOneOf(rate, {"2 Gbps", "4 Gbps", "8 Gbps"})) {
            *option = 0;
            PRVDR_EXIT();
            return 0;
        }
        if (rateIsOneOf(rate, {"32 Gbps", "64 Gbps"})) {
            *option = 1;
            PRVDR_EXIT();
            return 0;
        }
    }
    // A local takes the answer, so a failed query cannot leave a half-valid value in option: the
    // caller then gets 2 together with the error status.
    uint32_t value = 0;
    st = ZELTA_FCGetFECSupportInfo(d, &value);
    *option = st == 0 ? value : 2;
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetFECSupportInfo(uint32_t, uint64_t portHandle, uint32_t option)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        ZeltaDevice *d = &p->ZeltaDevice;
        char rate[32] = {};
        if (!kindIn(d, {24, 25, 27})) {
            // The comma operator fills rate before it is compared, and only once the kind has
            // passed. The refused speeds are the two lists of the getter combined, where the
            // answer does not depend on a setting; at 16 Gbps, for example, the request goes on to
            // the library.
            st = kUnsupportedHba;
        } else if (KRBN_FC_PRVDR_GetActualDataRate(d, rate, sizeof rate),
                   rateIsOneOf(rate, {"2 Gbps", "4 Gbps", "8 Gbps", "32 Gbps", "64 Gbps"})) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: FEC cannot be changed at %s", __func__, __LINE__, rate);
            st = kSpeedUnsupported;
        } else {
            st = ZELTA_FCSetFECSupportInfo(d, option);
        }
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ResetFECCounters(uint32_t, uint64_t portHandle)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    // Narrower than the FEC setting: kind 24 can read and set FEC above but is refused here.
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = kindIn(&p->ZeltaDevice, {25, 27}) ? ZELTA_ResetFECCounters(&p->ZeltaDevice) : kUnsupportedHba;
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetBBCSupportInfoEx(uint32_t, uint64_t portHandle, uint8_t *option,
                                                      uint8_t *configured, uint8_t *state, uint8_t *negotiated,
                                                      char *reason, uint32_t size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        // Accepts the same two kinds as the setter below. On a refusal none of the output
        // arguments is written.
        if (!kindIn(&p->ZeltaDevice, {25, 27}))
            st = kUnsupportedHba;
        else
            st = ZELTA_FCGetBBCSupportInfoEx(&p->ZeltaDevice, option, configured, state, negotiated, reason, size);
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetBBCSupportInfo(uint32_t, uint64_t portHandle, uint8_t option, uint8_t value)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st))
        st = kindIn(&p->ZeltaDevice, {25, 27}) ? ZELTA_FCSetBBCSupportInfo(&p->ZeltaDevice, option, value)
                                               : kUnsupportedHba;
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_CheckAdapterDPortOption(uint32_t, uint64_t portHandle, uint32_t *setting)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    // The lookup can fail with status 0. Returning that 0 would tell the caller that setting had
    // been filled in, hence the replacement status.
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        // A port without protocol entry has no setting to report.
        return st != 0 ? st : KRBN_FC_PRVDR_NO_HBA;
    }
    st = PrvdrDportRefusal(__func__, &p->ZeltaDevice);
    if (st == 0) {
        // The library's return value is the setting itself and not a status, so only 0 and 1 are
        // taken as answers. Anything else becomes a general failure and leaves setting unwritten.
        const uint32_t value = ZELTA_CheckAdapterDPortOption(&p->ZeltaDevice);
        if (value == 0 || value == 1)
            *setting = value;
        else
            st = KRBN_FC_PRVDR_FAILURE;
    }
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_ConfigureAdapterDPortSettings(uint32_t, uint64_t portHandle, uint8_t value,
                                                               uint8_t allPorts)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        // Only the port named by the handle is judged here; allPorts is passed on for the library
        // to act on.
        st = PrvdrDportRefusal(__func__, &p->ZeltaDevice);
        if (st == 0)
            st = ZELTA_ConfigureAdapterDPortSettings(&p->ZeltaDevice, value, allPorts);
    }
    PRVDR_EXIT();
    return st;
}

// Speed codes spell the decimal figure in hex digits: 16 Gbps is 0x16, which is 22, while a plain
// decimal 16 is 0x10 and yields "10 Gbps". 0x3 is the exception and stands for automatic. Codes
// not in the table, 0 among them, give "Unknown".
void KRBN_FC_PRVDR_GetLinkSpeedString(uint32_t code, char *text, size_t size)
{
    static const struct {
        uint32_t code;
        const char *text;
    } kSpeeds[] = {{0x1, "1 Gbps"},   {0x2, "2 Gbps"},   {0x3, "Auto"},      {0x4, "4 Gbps"},
                   {0x8, "8 Gbps"},   {0x10, "10 Gbps"}, {0x16, "16 Gbps"},  {0x20, "20 Gbps"},
                   {0x32, "32 Gbps"}, {0x64, "64 Gbps"}, {0x128, "128 Gbps"}, {0x256, "256 Gbps"}};
    // Also keeps size - 1 below from wrapping round to a huge length when size is 0.
    if (text == nullptr || size == 0)
        return;
    const char *out = "Unknown";
    for (const auto &s : kSpeeds)
        if (s.code == code)
            out = s.text;
    KRBN_FC_PRVDR_Snprintf(text, size, size - 1, "%s", out);
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetTargetLinkSpeed(uint32_t, uint64_t portHandle, uint32_t targetHandle,
                                                      char *speedText, size_t speedSize, char *, size_t)
{
    PRVDR_ENTER();
    WorkingCopy work;
    if (work.device == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    // The waits between the tries are spent without the tree lock; the
    // target is found again by its handle for each.
    uint32_t speed = 0;
    // Inside the lambda __func__ would name the lambda's own call operator, so the exported name
    // is captured for the log.
    const char *const fn = __func__;
    const KRBN_FC_PRVDR_STATUS st = PrvdrPacedPortRead(fn, portHandle, [&](ProtocolEntry *p,
                                                                                ZeltaStatsPace *pace) {
        uint16_t number = 0;
        // Refills the working copy on each try, since both the entry and the target's number may
        // have changed while the lock was not held.
        KRBN_FC_PRVDR_STATUS s = findTarget(p, targetHandle, work.device, &number);
        if (s == 0) {
            s = ZELTA_GetTargetLinkSpeedPaced(work.device, number, &speed, pace);
            // Success with a wait requested means the speed is not final yet. Leaving here keeps
            // speedText untouched until a later run gets the answer; an error does not take this
            // exit and is logged below.
            if (s == 0 && pace->Wait != 0)
                return s;
        }
        uint32_t maxSpeed = 0;
        char maxText[64] = {};
        if (s == 0)
            s = KRBN_FC_PRVDR_GetSupportedSpeed(&p->ZeltaDevice, GetKZPType(&p->ZeltaDevice), maxText,
                                                sizeof maxText, &maxSpeed);
        // Reports the lower of the target's speed and the port's own maximum. With speed 0x64 and
        // maxSpeed 0x32 the text is "32 Gbps". The hex-digit codes rise with the speed, so a plain
        // numeric comparison is enough.
        if (s == 0)
            KRBN_FC_PRVDR_GetLinkSpeedString(maxSpeed < speed ? maxSpeed : speed, speedText, speedSize);
        else
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: status = %u", fn, __LINE__, s);
        return s;
    });
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateTargetLinkSpeed(uint32_t, uint64_t portHandle, uint32_t targetHandle,
                                                         uint16_t speed, char *message, size_t size)
{
    PRVDR_ENTER();
    // Declared before the guard, so it is destroyed after it: the memory is obtained before the
    // tree is locked and freed once the lock is gone.
    WorkingCopy work;
    if (work.device == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_NO_MEMORY;
    }
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!PrvdrResolvePort(__func__, portHandle, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    const ZeltaDevice *d = &p->ZeltaDevice;
    // The kind comes from the port's entry and serves both the maximum-speed query and the table
    // lookup below.
    const uint32_t kind = GetKZPType(d);
    uint32_t maxSpeed = 0;
    char maxText[64] = {};
    if (KRBN_FC_PRVDR_GetSupportedSpeed(d, kind, maxText, sizeof maxText, &maxSpeed) != 0) {
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", "Error ! Failed to get max speed of port !!");
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FAILURE;
    }
    // First of two limits, this one for the port as a whole. speed uses the hex-digit codes, hence
    // %X in the message: 0x32 prints as 32, where a decimal format would show 50.
    if (speed > maxSpeed) {
        KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "Error ! Invalid Input ! Maximum supported speed is %X Gbps !",
                               maxSpeed);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    uint16_t number = 0;
    // message stays unwritten when the target is not found; the status alone tells the caller.
    st = findTarget(p, targetHandle, work.device, &number);
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    // What each chip runs: its highest speed, and whether 10 Gbps is one.
    static const struct {
        uint32_t kind;
        uint32_t limit;
        bool no10G;
        const char *message;
    } kLimits[] = {
        {10, 0x4, false, "Maximum supported speed is 4 Gbps"},   {11, 0x4, false, "Maximum supported speed is 4 Gbps"},
        {13, 0x4, false, "Maximum supported speed is 4 Gbps"},   {12, 0x8, false, "Maximum supported speed is 8 Gbps"},
        {15, 0x10, false, "Maximum supported speed is 10 Gbps"}, {17, 0x10, false, "Maximum supported speed is 10 Gbps"},
        {26, 0x10, false, "Maximum supported speed is 10 Gbps"}, {21, 0x16, true, "Maximum supported speed is 16 Gbps"},
        {24, 0x16, true, "Maximum supported speed is 16 Gbps"},  {25, 0x32, true, "Maximum supported speed is 32 Gbps"},
        {27, 0x64, true, "Maximum supported speed is 64 Gbps"},
    };
    // Second limit, by chip. A kind without a row passes straight to the library, so new hardware
    // is not refused here for want of an entry.
    for (const auto &l : kLimits) {
        if (l.kind != kind)
            continue;
        const char *refusal = nullptr;
        // Tested before the limit because the limit would not catch it: kind 25 allows up to 0x32,
        // and 0x10 lies below that although the chip does not run it. For kind 15 the same 0x10
        // equals the limit and is accepted.
        if (l.no10G && speed == 0x10)
            refusal = "Speed 10 Gbps is not supported";
        else if (speed > l.limit)
            refusal = l.message;
        if (refusal != nullptr) {
            KRBN_FC_PRVDR_Snprintf(message, size, size - 1, "%s", refusal);
            PRVDR_EXIT();
            return kInvalidIidma;
        }
        break;
    }
    // Works on the copy of the entry that holds the target, with the number found in the same
    // search; the two belong together. The tree guard is still held during the call.
    st = ZELTA_SetTargetLinkSpeed(work.device, number, speed);
    PRVDR_EXIT();
    return st;
}
