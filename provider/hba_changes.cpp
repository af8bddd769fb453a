// Applying a changed port record to the adapter: every change checked
// against what the port's chip allows before anything is written, and the
// link speed toward all targets of a port.
#include "prvdr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kNA = KRBN_FC_PRVDR_NOT_OFFERED;

bool changed(uint32_t requested, uint32_t current)
{
    return requested != current && current != kNA;
}

bool oneOf(uint32_t v, std::initializer_list<uint32_t> set)
{
    for (uint32_t s : set)
        if (v == s)
            return true;
    return false;
}

// The first refusal: its message into the caller's buffer, status 2.
class Refusal {
public:
    Refusal(char *message, uint32_t size) : m_message(message), m_size(size) {}
    KRBN_FC_PRVDR_STATUS operator()(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        LogWrite(KRBN_LOG_ERROR, "%s", text);
        if (m_message != nullptr)
            KRBN_FC_PRVDR_Snprintf(m_message, m_size, m_size, "%s", text);
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }

private:
    char *m_message;
    uint32_t m_size;
};

const char kRateRejected[] = "Failed !! 'DataRate' value provided is not applicable to current HBA !!!";
const char kRateLoopOnly[] =
    "Failed !! 'DataRate' value provided is not applicable with 'ConnectionOptions' provided with 'LoopOnly' to "
    "current HBA !!!";
const char kRateSetting[] = "Failed !! 'DataRate' setting is not applicable to current HBA !!!";
const char kLoop16[] =
    "Failed !! 'ConnectionOptions' value 'Loop_Only' is not applicable to current HBA with 'DataRate' value '16 "
    "Gbps'!!!";
const char kLoop32[] =
    "Failed !! 'ConnectionOptions' value 'Loop_Only' is not applicable to current HBA with 'DataRate' value '32 "
    "Gbps'!!!";

// How many of the data-rate settings the port's driver reports.
unsigned supportedSettings(const ZeltaDevice *dev, std::initializer_list<uint32_t> settings)
{
    unsigned n = 0;
    for (uint32_t s : settings)
        if (GetSupportedDataRateSetting(dev, s))
            n++;
    return n;
}

// Check 1: the data rate D with the connection option C of the request.
KRBN_FC_PRVDR_STATUS checkDataRate(const ZeltaDevice *dev, uint32_t k, uint32_t D, uint32_t C, Refusal &refuse)
{
    switch (k) {
    case 0: case 1:
        return refuse("Failed !! 'DataRate' is not applicable to current HBA !!!");
    case 2: case 3: case 4: case 5: case 6: case 7:
        if (D > 2)
            return refuse("Failed !! 'DataRate' >= '4 Gbps' is not applicable to current HBA !!!");
        return 0;
    case 10: case 11: case 12:
        if (k == 12 && (D == 0 || D > 4))
            return refuse("Failed !! 'DataRate' == '1 Gbps' or  'DataRate' > '8 Gbps' is not applicable to current "
                          "HBA !!!");
        if (k != 12 && D > 3)
            return refuse("Failed !! 'DataRate' > '4 Gbps' is not applicable to current HBA !!!");
        if (isVEMTAR4GAdapter(dev) && D > 2)
            return refuse("Failed !! 'DataRate' > 'Auto' is not applicable to current HBA !!!");
        return 0;
    case 13: case 15: case 21:
        return refuse("%s", kRateSetting);
    case 24:
        if (is16GN4FCOnlyHBA(dev)) {
            if (!oneOf(D, {2, 4, 5}))
                return refuse("%s", kRateRejected);
        } else if (isPilbetHBA(dev)) {
            return refuse("%s", kRateSetting);
        } else if (D < 2 || D > 5) {
            return refuse("%s", kRateRejected);
        }
        if (D == 5 && C == 0)
            return refuse("Failed !! 'DataRate' not able to set to '16 Gbps' when 'ConnectionOptions' is "
                          "'Loop_Only' for current HBA !!!");
        return 0;
    case 25:
        if (isDriverWithSupportedSpeed(dev)) {
            if (D == 7 || (D == 2 && supportedSettings(dev, {0, 1, 3, 4, 5, 6}) < 2) ||
                (D != 2 && !GetSupportedDataRateSetting(dev, D)))
                return refuse("%s", kRateRejected);
        } else if (isFenok32GHBA(dev) || isBrandol32GHBA(dev)) {
            if (!oneOf(D, {2, 4, 5, 6}) || isMezz32GHBA(dev))
                return refuse("%s", kRateRejected);
        } else {
            if (D < 2 || D > 5 || isMezz16GHBA(dev))
                return refuse("%s", kRateRejected);
            if (D == 5 && C == 0)
                return refuse("%s", kRateLoopOnly);
        }
        return 0;
    case 27: {
        if (isDriverWithSupportedSpeed(dev)) {
            if ((D == 2 && supportedSettings(dev, {0, 1, 3, 4, 5, 6, 7}) < 2) ||
                (D != 2 && !GetSupportedDataRateSetting(dev, D)))
                return refuse("%s", kRateRejected);
            return 0;
        }
        if (!oneOf(D, {2, 4, 5, 6, 7}))
            return refuse("%s", kRateRejected);
        if (oneOf(D, {5, 6, 7}) && C == 0)
            return refuse("%s", kRateLoopOnly);
        char text[32] = {};
        uint32_t max = 0;
        KRBN_FC_PRVDR_GetSupportedSpeed(dev, 27, text, sizeof text, &max);
        if ((max == 0x64 && D == 4) || (max == 0x32 && D == 7))
            return refuse("%s", kRateRejected);
        return 0;
    }
    default:
        return refuse("%s", kRateRejected);
    }
}

// Check 2: the connection option C; rate is the new block's data rate,
// requested the request's.
KRBN_FC_PRVDR_STATUS checkConnection(const ZeltaDevice *dev, uint32_t k, uint32_t C, uint32_t rate,
                                     uint32_t requested, Refusal &refuse)
{
    if (oneOf(k, {13, 15, 17, 21, 26}))
        return refuse("Failed !! 'ConnectionOptions' is not applicable to current HBA !!!");
    if (k == 24) {
        if (isMordaleHBA(dev)) {
            if (C != 1)
                return refuse("Failed !! Value other than 'Point to Point' for 'ConnectionOptions' is not applicable "
                              "to current HBA !!!");
        } else if (C == 0 && rate == 5) {
            return refuse("%s", kLoop16);
        }
    } else if (k == 25 && C == 0) {
        if (rate == 5)
            return refuse("%s", kLoop16);
        if (rate == 6)
            return refuse("%s", kLoop32);
    } else if (k == 27 && C == 0) {
        if (GetSupportedDataRateSetting(dev, 7))
            return refuse("Failed !! 'ConnectionOptions' value 'Loop_Only' is not applicable to current HBA !!!");
        if (requested == 5)
            return refuse("%s", kLoop16);
        if (requested == 6)
            return refuse("%s", kLoop32);
    }
    return 0;
}

struct BootEntryRef {
    const uint8_t *name;
    uint16_t lun;
};

BootEntryRef bootEntry(const TSSR_FC_PORT_HBA_PARAM *r, unsigned n)
{
    const PrvdrBootEntryRef e = PrvdrBootEntry(const_cast<TSSR_FC_PORT_HBA_PARAM *>(r), n);
    return {e.name, *e.lun};
}

bool allZero(const uint8_t *name)
{
    static const uint8_t zero[8] = {};
    return memcmp(name, zero, 8) == 0;
}

constexpr uint32_t kTargetNvme = 0x800;

// Boot step: the fabric boot LUN, no NVMe target named, every named target
// seen with the LUN.
KRBN_FC_PRVDR_STATUS checkBootEntries(const ZeltaDevice *dev, const TSSR_FC_PORT_HBA_PARAM *r,
                                      const HbaParamsInfo &nb, uint8_t bootKind, Refusal &refuse)
{
    if (nb.EnableFabricAssignBootLun != 0 && isFabricBootLunUnsupportedHBA(dev))
        return refuse("Failed !! 'EnableFabricAssignBootLun' is not supported on this HBA !!");
    const unsigned entries = bootKind == KRBN_FC_PRVDR_BOOT_UEFI ? 8 : 4;
    for (const ZeltaTarget *t = dev->TargetList.pFirst; t != nullptr; t = t->pNext) {
        if ((t->TargetFlags & kTargetNvme) == 0)
            continue;
        for (unsigned n = 0; n < entries; n++)
            if (KRBN_FC_PRVDR_CompareWWN(t->DiscTargetProperty.WWPN, bootEntry(r, n).name)) {
                if (n == 0)
                    return refuse("Failed !! Setting 'BootPortName' is not supported on NVMe targets !!");
                return refuse("Failed !! Setting 'Alt%uBootPortName' is not supported on NVMe targets !!", n);
            }
    }
    for (unsigned n = 0; n < entries; n++) {
        const BootEntryRef e = bootEntry(r, n);
        const ZeltaTarget *found = nullptr;
        for (const ZeltaTarget *t = dev->TargetList.pFirst; t != nullptr && found == nullptr; t = t->pNext)
            if (KRBN_FC_PRVDR_CompareWWN(t->DiscTargetProperty.WWPN, e.name))
                found = t;
        bool nameOk = true;
        bool lunOk = true;
        if (found != nullptr && allZero(e.name)) {
            lunOk = e.lun == 0;
        } else if (found != nullptr) {
            lunOk = PrvdrTargetHasLun(found, e.lun);
        } else {
            nameOk = allZero(e.name);
            lunOk = e.lun == 0;
        }
        if (!nameOk)
            return refuse("Failed !! Invalid 'Drive%uWWPN' provided !!", n);
        if (!lunOk)
            return refuse("Failed !! Invalid 'Drive%uLUN' provided !!", n);
    }
    return 0;
}

void copyBootEntries(const TSSR_FC_PORT_HBA_PARAM *r, HbaParamsInfo &nb, unsigned entries)
{
    uint8_t *names[8] = {nb.BootPortName,     nb.Alt1BootPortName, nb.Alt2BootPortName, nb.Alt3BootPortName,
                         nb.Alt4BootPortName, nb.Alt5BootPortName, nb.Alt6BootPortName, nb.Alt7BootPortName};
    uint16_t *luns[8] = {&nb.BootLunNumber,     &nb.Alt1BootLunNumber, &nb.Alt2BootLunNumber,
                         &nb.Alt3BootLunNumber, &nb.Alt4BootLunNumber, &nb.Alt5BootLunNumber,
                         &nb.Alt6BootLunNumber, &nb.Alt7BootLunNumber};
    for (unsigned n = 0; n < entries; n++) {
        const BootEntryRef e = bootEntry(r, n);
        memcpy(names[n], e.name, 8);
        *luns[n] = e.lun;
    }
}

// Checks 3 to 22 in their order; accepted values go into the new block.
KRBN_FC_PRVDR_STATUS checkSettings(const ZeltaDevice *dev, uint32_t k, const TSSR_FC_PORT_HBA_PARAM *r,
                                   const TSSR_FC_PORT_HBA_PARAM &c, uint32_t kind, HbaParamsInfo &nb,
                                   Refusal &refuse)
{
    bool modeChanged = false;
    if (changed(r->OperationMode, c.OperationMode)) {
        if (k <= 2)
            return refuse("Failed !! 'OperationMode' is not applicable to current HBA !!!");
        nb.OperationMode = r->OperationMode;
        if (r->OperationMode == 0)
            nb.InterruptDelayTimer = 0;
        modeChanged = true;
    }
    if (changed(r->InterruptDelayTimer, c.InterruptDelayTimer)) {
        if (k <= 2 && !modeChanged)
            return refuse("Failed !! 'InterruptDelayTimer' is not applicable to current HBA !!!");
        if (nb.OperationMode == 5 || nb.OperationMode == 6) {
            nb.InterruptDelayTimer = r->InterruptDelayTimer;
        } else if (nb.OperationMode == 0) {
            if (r->InterruptDelayTimer > 0)
                return refuse("Failed !! 'InterruptDelayTimer' value '%u' is not applicable with OperationMode value "
                              "'0' !!!",
                              r->InterruptDelayTimer);
            nb.InterruptDelayTimer = 0;
        } else {
            return refuse("Failed !! 'InterruptDelayTimer' value '%u' is not applicable with current OperationMode "
                          "value !!!",
                          r->InterruptDelayTimer);
        }
    }
    if (changed(r->EnableExtendedLogging, c.EnableExtendedLogging)) {
        if (k > 7)
            return refuse("Failed !! 'EnableExtendedLogging' is not applicable to current HBA !!!");
        nb.EnableExtendedLogging = r->EnableExtendedLogging;
    }
    if (changed(r->EnableLipReset, c.EnableLipReset)) {
        if (k > 7)
            return refuse("Failed !! 'EnableLipReset' is not applicable to current HBA !!!");
        nb.EnableLipReset = r->EnableLipReset;
    }
    if (changed(r->RecvOutOfOrderDataBit, c.RecvOutOfOrderDataBit)) {
        if (k <= 7)
            return refuse("Failed !! 'OutOfOrderFrameAssembly' is not applicable to current HBA !!!");
        nb.RecvOutOfOrderDataBit = r->RecvOutOfOrderDataBit;
    }
    if (changed(r->EnableLRBit, c.EnableLRBit)) {
        if (!(oneOf(k, {12, 15, 21}) || k >= 24))
            return refuse("Failed !! 'LRExtendedCredits' is not applicable to current HBA !!!");
        nb.EnableLRBit = r->EnableLRBit;
    }
    if (changed(r->EnableFabricAssignWWN, c.EnableFabricAssignWWN)) {
        if (!oneOf(k, {24, 25, 27}))
            return refuse("Failed !! 'FabricAssignWWN' is not applicable to current HBA !!!");
        nb.EnableFabricAssignWWN = r->EnableFabricAssignWWN;
    }
    if (c.EnableFabricAssignBootLun == kNA) {
        if (r->EnableFabricAssignBootLun != 0 && r->EnableFabricAssignBootLun != kNA)
            return refuse("Failed !! 'FabricAssignBootLun' is not applicable to current HBA !!!");
    } else if (changed(r->EnableFabricAssignBootLun, c.EnableFabricAssignBootLun)) {
        if (!oneOf(k, {24, 25, 27}))
            return refuse("Failed !! 'FabricAssignBootLun' is not applicable to current HBA !!!");
        nb.EnableFabricAssignBootLun = r->EnableFabricAssignBootLun;
    }
    if (changed(r->EnableDistanceSupport, c.EnableDistanceSupport)) {
        if (k <= 24)
            return refuse("Failed !! 'EnableDistanceSupport' is not applicable to current HBA !!!");
        nb.EnableDistanceSupport = r->EnableDistanceSupport;
    }
    if (changed(r->PreferFCP, c.PreferFCP))
        nb.PreferFCP = r->PreferFCP;
    // The SCM switch travels in the disable sense only through the
    // parameter file; boot records leave it alone.
    if (kind != 0) {
        const uint32_t current = c.DisableSCM == 1 ? 0 : c.DisableSCM == 0 ? 1 : c.DisableSCM;
        if (changed(r->DisableSCM, current)) {
            if (k < 25 || CheckFeatureSupport(dev, 6) != 0)
                return refuse("Failed !! 'PLWTSupport' is not applicable to current HBA !!!");
            nb.DisableSCM = r->DisableSCM;
        }
    }
    if (changed(r->EnableDport, c.EnableDport)) {
        if (isMezzHBA(dev) || !(CoreIsPomet(dev) || CoreIsFenok(dev) || CoreIsBrandol(dev) || CoreIsTulp(dev)))
            return refuse("Failed !! 'EnableDPort' is not applicable to current HBA !!!");
        nb.EnableDport = r->EnableDport;
    }
    if (changed(r->FrameSize, c.FrameSize)) {
        if (r->FrameSize > 2048 && !CoreIsAdapterWithEncryption(dev))
            return refuse("Failed !! 'FrameSize' value provided is not applicable to current HBA !!!");
        nb.FrameSize = r->FrameSize;
    }
    nb.LoopResetDelay = r->LoopResetDelay;
    const bool loopIdFixed = oneOf(k, {15, 17, 26});
    if (changed(r->EnableHardLoopId, c.EnableHardLoopId)) {
        if (loopIdFixed)
            return refuse("Failed !! 'EnableHardLoopId' is not applicable to current HBA !!!");
        nb.EnableHardLoopId = r->EnableHardLoopId;
    }
    if (changed(r->HardLoopId, c.HardLoopId)) {
        if (loopIdFixed)
            return refuse("Failed !! 'HardLoopId' is not applicable to current HBA !!!");
        if (nb.EnableHardLoopId != 1)
            return refuse("Failed !! 'HardLoopId' cannot be set when 'EnableHardLoopId' is '0' (Disabled) !!!");
        nb.HardLoopId = r->HardLoopId;
    }
    if (changed(r->EnableLipFullLogin, c.EnableLipFullLogin)) {
        if (loopIdFixed)
            return refuse("Failed !! 'LIPFullLogin' is not applicable to current HBA !!!");
        nb.EnableLipFullLogin = r->EnableLipFullLogin;
    }
    nb.EnableFibreChannelTapeSupport = r->EnableFibreChannelTapeSupport;
    if (changed(r->EnableFibreChannelConfirm, c.EnableFibreChannelConfirm))
        nb.EnableFibreChannelConfirm = nb.EnableFibreChannelTapeSupport == 1 ? 1 : 0;
    if (changed(r->ExecutionThrottle, c.ExecutionThrottle)) {
        if (oneOf(k, {17, 21, 24, 25, 27}))
            return refuse("Failed !! 'ExecutionThrottle' is not applicable to current HBA !!!");
        nb.ExecutionThrottle = r->ExecutionThrottle;
    }
    if (changed(r->EnableVirtualLane, c.EnableVirtualLane)) {
        if (k != 27)
            return refuse("Failed !! 'VirtualLane' is not applicable to current HBA !!!");
        nb.EnableVirtualLane = static_cast<uint8_t>(r->EnableVirtualLane);
    }
    return 0;
}

void copyUnchecked(const TSSR_FC_PORT_HBA_PARAM *r, HbaParamsInfo &nb, uint8_t bootKind)
{
    nb.MaxLunsPerTarget = r->MaxLunsPerTarget;
    nb.EnableTargetReset = r->EnableTargetReset;
    nb.LoginRetryCount = r->LoginRetryCount;
    nb.PortDownRetryCount = r->PortDownRetryCount;
    nb.LinkDownError = r->LinkDownError;
    nb.FastErrorReporting = r->FastErrorReporting;
    nb.LinkDownTimeout = r->LinkDownTimeout;
    nb.HbaBind = r->HbaBind;
    nb.Enable64BitsAddressing = r->Enable64BitsAddressing;
    nb.EnableFastCommandPosting = r->EnableFastCommandPosting;
    nb.RIOMode = r->RIOMode;
    // A port with FCode reads the switch as not offered; that mark is
    // never written back.
    if (r->DisableBIOS != kNA)
        nb.DisableBIOS = r->DisableBIOS;
    nb.EnableSelectableBoot = r->EnableSelectableBoot;
    nb.EnableSelectiveLogin = r->EnableSelectiveLogin;
    nb.EnableAltBootDevice = r->EnableAltBootDevice;
    nb.EnableBootOrderList = r->EnableBootOrderList;
    nb.EnableSelectiveLUN = r->EnableSelectiveLUN;
    nb.ForceWorldLogin = r->ForceWorldLogin;
    nb.DescendingLoopIDSearch = r->DescendingLoopIDSearch;
    nb.MinSpeed = r->MinSpeed;
    nb.SubSystemVendorID0 = r->SubSystemVendorID0;
    nb.SubSystemDeviceID0 = r->SubSystemDeviceID0;
    nb.SubSystemVendorID1 = r->SubSystemVendorID1;
    nb.SubSystemDeviceID1 = r->SubSystemDeviceID1;
    copyBootEntries(r, nb, bootKind == KRBN_FC_PRVDR_BOOT_UEFI ? 8 : 4);
    if (bootKind == KRBN_FC_PRVDR_BOOT_NVME)
        nb.NVMeEnable = r->NVMeEnable;
}

void logBlock(const char *which, const HbaParamsInfo &b)
{
    LogWrite(KRBN_LOG_DEBUG,
             "%s block: DataRate = %u, ConnectionOptions = %u, FrameSize = %u, EnableHardLoopId = %u, HardLoopId = %u, "
             "LoopResetDelay = %u, LoginRetryCount = %u, PortDownRetryCount = %u, ExecutionThrottle = %u, "
             "OperationMode = %u, InterruptDelayTimer = %u, LinkDownTimeout = %u, DisableBIOS = %u",
             which, b.DataRate, b.ConnectionOptions, b.FrameSize, b.EnableHardLoopId, b.HardLoopId, b.LoopResetDelay,
             b.LoginRetryCount, b.PortDownRetryCount, b.ExecutionThrottle, b.OperationMode, b.InterruptDelayTimer,
             b.LinkDownTimeout, b.DisableBIOS);
}

// A library status as text in the caller's buffer, whatever its size.
void statusMessage(uint32_t status, char *message, uint32_t size)
{
    if (message != nullptr && size > 0)
        PrvdrStatusText(status, message, size);
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_SetPortHBAParameter(uint32_t, const TSSR_FC_PORT_HBA_PARAM *record,
                                                       uint32_t kind, char *message, uint32_t size, uint8_t bootKind)
{
    PRVDR_ENTER();
    if (record == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    std::unique_ptr<KrbnFcBootModeGuard> mode;
    if (kind == 0)
        mode = std::make_unique<KrbnFcBootModeGuard>();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st =
        KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(record->PhyPortHandle, nullptr, nullptr, &protocol, false);
    if (st != 0 || protocol == nullptr) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *dev = &protocol->ZeltaDevice;
    const uint32_t k = GetKZPType(dev);
    Refusal refuse(message, size);

    HbaParamsInfo block;
    memset(&block, 0, sizeof block);
    if (kind != 0) {
        if (ZELTA_GetHBAParamsInfo(dev, &block, nullptr, 0) != 0) {
            refuse("Failed to get HBA params info !!!");
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
    } else {
        if (ZELTA_SetBfsConfigMode(PrvdrBfsModeOf(bootKind)) != 0) {
            refuse("Failed to set boot params %u!!!", bootKind);
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
        if (ZELTA_GetBootDeviceInfo(dev, &block, 0) != 0) {
            refuse("Failed to get boot device info params!!!");
            PRVDR_EXIT();
            return KRBN_FC_PRVDR_INVALID_PARAMETER;
        }
    }
    HbaParamsInfo nb = block;
    TSSR_FC_PORT_HBA_PARAM current;
    memset(&current, 0, sizeof current);
    KRBN_FC_PRVDR_ValidateHBAParameters(dev, &current, block);
    logBlock("Current", block);

    st = 0;
    if (changed(record->DataRate, current.DataRate)) {
        st = checkDataRate(dev, k, record->DataRate, record->ConnectionOptions, refuse);
        if (st == 0)
            nb.DataRate = record->DataRate;
    }
    if (st == 0 && changed(record->ConnectionOptions, current.ConnectionOptions)) {
        st = checkConnection(dev, k, record->ConnectionOptions, nb.DataRate, record->DataRate, refuse);
        if (st == 0)
            nb.ConnectionOptions = record->ConnectionOptions;
    }
    if (st == 0)
        st = checkSettings(dev, k, record, current, kind, nb, refuse);
    if (st == 0) {
        copyUnchecked(record, nb, kind != 0 ? 0 : bootKind);
        if (kind == 0)
            st = checkBootEntries(dev, record, nb, bootKind, refuse);
    }
    if (st != 0) {
        PRVDR_EXIT();
        return st;
    }
    logBlock("New", nb);
    st = kind != 0 ? ZELTA_UpdateHBAParameters(dev, &nb) : ZELTA_SetBootDeviceInfo(dev, &nb);
    if (st != 0)
        statusMessage(st, message, size);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(uint32_t, uint64_t portHandle, uint16_t speed,
                                                               char *message, uint32_t size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle & 0xFFFFFFFFu, nullptr, nullptr,
                                                                      &protocol, false);
    if (st != 0 || protocol == nullptr) {
        PRVDR_EXIT();
        return st;
    }
    ZeltaDevice *dev = &protocol->ZeltaDevice;
    const uint32_t k = GetKZPType(dev);
    auto say = [&](const char *text) {
        if (message != nullptr)
            KRBN_FC_PRVDR_Snprintf(message, size, size, "%s", text);
    };
    char text[64] = {};
    uint32_t max = 0;
    if (KRBN_FC_PRVDR_GetSupportedSpeed(dev, k, text, sizeof text, &max) != 0) {
        say("Error ! Failed to get max speed of port !!");
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_FAILURE;
    }
    if (speed > max) {
        if (message != nullptr)
            KRBN_FC_PRVDR_Snprintf(message, size, size, "Error ! Invalid Input ! Maximum supported speed is %X Gbps !",
                                   max);
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (dev->TargetList.pFirst == nullptr) {
        say("No target found");
        PRVDR_EXIT();
        return 0;
    }
    struct Limit {
        std::initializer_list<uint32_t> kinds;
        uint16_t max;
        bool no10G;
        const char *text;
    };
    static const Limit kLimits[] = {
        {{10, 11, 13}, 0x4, false, "Maximum supported speed is 4 Gbps"},
        {{12}, 0x8, false, "Maximum supported speed is 8 Gbps"},
        {{15, 17, 26}, 0x10, false, "Maximum supported speed is 10 Gbps"},
        {{21, 24}, 0x16, true, "Maximum supported speed is 16 Gbps"},
        {{25}, 0x32, true, "Maximum supported speed is 32 Gbps"},
        {{27}, 0x64, true, "Maximum supported speed is 64 Gbps"},
    };
    for (const Limit &l : kLimits) {
        if (!oneOf(k, l.kinds))
            continue;
        if (l.no10G && speed == 0x10) {
            say("Speed 10 Gbps is not supported");
            PRVDR_EXIT();
            return 142;
        }
        if (speed > l.max) {
            say(l.text);
            PRVDR_EXIT();
            return 142;
        }
    }
    uint8_t wwpn[8] = {};
    st = ZELTA_SetTargetLinkSpeedToAlltargets(dev, speed, wwpn, sizeof wwpn);
    if (st != 0 && message != nullptr) {
        char status[128] = {};
        PrvdrStatusText(st, status, sizeof status);
        KRBN_FC_PRVDR_Snprintf(message, size, size, "%s on target having WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                               status, wwpn[0], wwpn[1], wwpn[2], wwpn[3], wwpn[4], wwpn[5], wwpn[6], wwpn[7]);
    }
    PRVDR_EXIT();
    return st;
}
