// HBA parameters and boot settings of the ports: the provider's record of
// them, which settings a port offers, and their display texts.
#include "prvdr.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kNA = KRBN_FC_PRVDR_NOT_OFFERED;

// OptionRomFlags bits of the port's flash images.
constexpr uint32_t kRomUefi = 0x2;
constexpr uint32_t kRomBios = 0x8;

std::recursive_mutex &bootModeMutex()
{
    static std::recursive_mutex m;
    return m;
}

} // namespace

KrbnFcBootModeGuard::KrbnFcBootModeGuard()
{
    bootModeMutex().lock();
}

KrbnFcBootModeGuard::~KrbnFcBootModeGuard()
{
    bootModeMutex().unlock();
}

uint8_t PrvdrBfsModeOf(uint8_t bootKind)
{
    return bootKind == KRBN_FC_PRVDR_BOOT_UEFI ? 2 : bootKind == KRBN_FC_PRVDR_BOOT_NVME ? 4 : 1;
}

bool PrvdrRomHasBios(const ZeltaDevice *device)
{
    return (device->DeviceNodeProperty.OptionRomFlags & kRomBios) != 0;
}

bool PrvdrRomHasUefi(const ZeltaDevice *device)
{
    return (device->DeviceNodeProperty.OptionRomFlags & kRomUefi) != 0;
}

PrvdrBootEntryRef PrvdrBootEntry(TSSR_FC_PORT_HBA_PARAM *r, unsigned n)
{
    switch (n) {
    case 0: return {r->BootPortName, &r->BootLunNumber};
    case 1: return {r->Alt1BootPortName, &r->BootLunNumber1};
    case 2: return {r->Alt2BootPortName, &r->BootLunNumber2};
    case 3: return {r->Alt3BootPortName, &r->BootLunNumber3};
    case 4: return {r->Alt4BootPortName, &r->BootLunNumber4};
    case 5: return {r->Alt5BootPortName, &r->BootLunNumber5};
    case 6: return {r->Alt6BootPortName, &r->BootLunNumber6};
    default: return {r->Alt7BootPortName, &r->BootLunNumber7};
    }
}

void KRBN_FC_PRVDR_ValidateHBAParameters(const ZeltaDevice *device, TSSR_FC_PORT_HBA_PARAM *r, HbaParamsInfo b)
{
    PRVDR_ENTER();
    if (device == nullptr || r == nullptr) {
        PRVDR_EXIT();
        return;
    }
    const uint32_t k = GetKZPType(device);
    const uint32_t strandvel = isStrandvelAdapter(device);
    const bool smallForm = strandvel == 1 || strandvel == 2;
    const bool converged = isFCoECNA(device) != 0;
    const bool storvan = isStorvanAdapter(device) != 0;

    if (strandvel == 1 || strandvel == 2) {
        r->DataRate = strandvel;
        r->ConnectionOptions = 2;
    } else {
        if (isOlvenarHBA(device))
            r->DataRate = 3;
        else if (isPilbetHBA(device))
            r->DataRate = 5;
        else if (k < 2)
            r->DataRate = kNA;
        else
            r->DataRate = b.DataRate;
        if (storvan)
            r->ConnectionOptions = 0;
        else if (isOlvenarHBA(device) || converged)
            r->ConnectionOptions = 1;
        else
            r->ConnectionOptions = b.ConnectionOptions;
    }

    r->FrameSize = smallForm ? 2048 : b.FrameSize;
    r->HardLoopId = smallForm || converged ? kNA : b.HardLoopId;
    r->EnableHardLoopId = smallForm || converged ? kNA : b.EnableHardLoopId;
    r->LoopResetDelay = b.LoopResetDelay;
    r->DescendingLoopIDSearch = b.DescendingLoopIDSearch;
    r->EnableFibreChannelTapeSupport = b.EnableFibreChannelTapeSupport;

    char bootCode[32] = {};
    KRBN_FC_PRVDR_StrCopyN(bootCode, sizeof bootCode, device->DeviceNodeProperty.OptionRomVersion, sizeof bootCode);
    KRBN_FC_PRVDR_ReplaceCRWithSpace(bootCode);
    r->DisableBIOS = isFcodeVersion(bootCode) ? kNA : b.DisableBIOS;

    if (smallForm) {
        r->OperationMode = kNA;
        r->InterruptDelayTimer = 0;
    } else if (k <= 2) {
        r->OperationMode = kNA;
        r->InterruptDelayTimer = kNA;
    } else {
        r->OperationMode = b.OperationMode;
        r->InterruptDelayTimer = b.InterruptDelayTimer;
    }
    r->ExecutionThrottle = k == 21 ? kNA : b.ExecutionThrottle;
    if (k > 7) {
        r->EnableExtendedLogging = kNA;
        r->EnableLipReset = kNA;
        r->RecvOutOfOrderDataBit = b.RecvOutOfOrderDataBit;
    } else {
        r->EnableExtendedLogging = b.EnableExtendedLogging;
        r->EnableLipReset = b.EnableLipReset;
        r->RecvOutOfOrderDataBit = kNA;
    }
    r->EnableLipFullLogin = converged ? kNA : b.EnableLipFullLogin;
    r->LoginRetryCount = b.LoginRetryCount;
    r->PortDownRetryCount = b.PortDownRetryCount;
    r->LinkDownTimeout = b.LinkDownTimeout;
    r->EnableTargetReset = b.EnableTargetReset;
    r->MaxLunsPerTarget = b.MaxLunsPerTarget;
    r->LinkDownError = b.LinkDownError;
    r->FastErrorReporting = b.FastErrorReporting;
    if (isCNAWithLROptionEnable(device)) {
        r->EnableLRBit = b.EnableLRBit;
        r->EnableDistanceSupport = b.EnableDistanceSupport;
    } else {
        r->EnableLRBit = kNA;
        r->EnableDistanceSupport = kNA;
    }
    r->EnableFabricAssignWWN = k > 23 ? b.EnableFabricAssignWWN : kNA;
    r->EnableFabricAssignBootLun = k == 24 || k == 25 || k == 27 ? b.EnableFabricAssignBootLun : kNA;
    r->PreferFCP = b.PreferFCP;
    r->MinSpeed = b.MinSpeed;
    if (CheckFeatureSupport(device, 6) != 0)
        r->DisableSCM = kNA;
    else
        r->DisableSCM = b.DisableSCM == 0 ? 1 : b.DisableSCM == 1 ? 0 : b.DisableSCM;
    if (isMezzHBA(device)) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA for DPort (Mezz Adapter)", __func__, __LINE__);
        r->EnableDport = kNA;
    } else if (CoreIsPomet(device) || CoreIsFenok(device) || CoreIsBrandol(device) || CoreIsTulp(device)) {
        r->EnableDport = b.EnableDport;
    } else {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Unsupported HBA for DPort", __func__, __LINE__);
        r->EnableDport = kNA;
    }
    r->EnableVirtualLane = isTulpHBA(device) ? b.EnableVirtualLane : kNA;

    r->EnableFibreChannelConfirm = b.EnableFibreChannelConfirm;
    r->HbaBind = b.HbaBind;
    r->Enable64BitsAddressing = b.Enable64BitsAddressing;
    r->EnableFastCommandPosting = b.EnableFastCommandPosting;
    r->RIOMode = b.RIOMode;
    r->EnableSelectableBoot = b.EnableSelectableBoot;
    r->EnableSelectiveLogin = b.EnableSelectiveLogin;
    r->EnableAltBootDevice = b.EnableAltBootDevice;
    r->EnableBootOrderList = b.EnableBootOrderList;
    r->EnableSelectiveLUN = b.EnableSelectiveLUN;
    r->ForceWorldLogin = b.ForceWorldLogin;
    r->SubSystemVendorID0 = b.SubSystemVendorID0;
    r->SubSystemDeviceID0 = b.SubSystemDeviceID0;
    r->SubSystemVendorID1 = b.SubSystemVendorID1;
    r->SubSystemDeviceID1 = b.SubSystemDeviceID1;
    memcpy(r->BootPortName, b.BootPortName, 8);
    memcpy(r->Alt1BootPortName, b.Alt1BootPortName, 8);
    memcpy(r->Alt2BootPortName, b.Alt2BootPortName, 8);
    memcpy(r->Alt3BootPortName, b.Alt3BootPortName, 8);
    memcpy(r->Alt4BootPortName, b.Alt4BootPortName, 8);
    memcpy(r->Alt5BootPortName, b.Alt5BootPortName, 8);
    memcpy(r->Alt6BootPortName, b.Alt6BootPortName, 8);
    memcpy(r->Alt7BootPortName, b.Alt7BootPortName, 8);
    r->BootLunNumber = b.BootLunNumber;
    r->BootLunNumber1 = b.Alt1BootLunNumber;
    r->BootLunNumber2 = b.Alt2BootLunNumber;
    r->BootLunNumber3 = b.Alt3BootLunNumber;
    r->BootLunNumber4 = b.Alt4BootLunNumber;
    r->BootLunNumber5 = b.Alt5BootLunNumber;
    r->BootLunNumber6 = b.Alt6BootLunNumber;
    r->BootLunNumber7 = b.Alt7BootLunNumber;
    PRVDR_EXIT();
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortHBAParameter(uint32_t, TSSR_FC_PORT_HBA_PARAM **listOut, uint32_t *countOut,
                                                       uint32_t kind, uint8_t bootKind)
{
    PRVDR_ENTER();
    // Boot reads select the library-wide mode; the lock comes before the tree's.
    KrbnFcBootModeGuard mode;
    KrbnFcTreeReadGuard tree;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    ZeltaDevice *work = static_cast<ZeltaDevice *>(calloc(1, sizeof(ZeltaDevice)));
    if (work == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    TSSR_FC_PORT_HBA_PARAM *head = nullptr;
    TSSR_FC_PORT_HBA_PARAM *tail = nullptr;
    uint32_t count = 0;
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        for (PhyPortEntry *p = a->pPhyPortList != nullptr ? a->pPhyPortList->pFirst : nullptr; p != nullptr;
             p = p->pNext) {
            for (ProtocolEntry *e = p->pProtocolList != nullptr ? p->pProtocolList->pFirst : nullptr; e != nullptr;
                 e = e->pNext) {
                if (e->ProtocolType > ZELTA_PROTOCOL_FC_CNA)
                    continue;
                memcpy(work, &e->ZeltaDevice, sizeof(ZeltaDevice));
                if (work->DeviceNodeProperty.PortInterfaceType == 3)
                    continue;
                TSSR_FC_PORT_HBA_PARAM *r =
                    static_cast<TSSR_FC_PORT_HBA_PARAM *>(calloc(1, sizeof(TSSR_FC_PORT_HBA_PARAM)));
                if (r == nullptr) {
                    KRBN_FC_PRVDR_FreePortHBAParameter(head);
                    free(work);
                    PRVDR_EXIT();
                    return KRBN_FC_PRVDR_NO_MEMORY;
                }
                if (tail == nullptr)
                    head = r;
                else
                    tail->pNext = r;
                tail = r;

                HbaParamsInfo block;
                memset(&block, 0, sizeof block);
                ZeltaStatus st;
                if (kind != 0) {
                    st = ZELTA_GetHBAParamsInfo(work, &block, nullptr, 0);
                } else {
                    st = ZELTA_SetBfsConfigMode(PrvdrBfsModeOf(bootKind));
                    if (st == 0)
                        st = ZELTA_GetBootDeviceInfo(work, &block, 0);
                }
                if (st != 0)
                    LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Failed to read the port's parameters, status = %u", __func__,
                             __LINE__, st);
                r->ReadStatus = st;
                r->PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(work);
                KRBN_FC_PRVDR_ValidateHBAParameters(work, r, block);
                r->IsBIOS = PrvdrRomHasBios(work) ? 1 : 0;
                r->IsUEFI = PrvdrRomHasUefi(work) ? 1 : 0;
                LogWrite(KRBN_LOG_DEBUG,
                         "%s() <%d>: PhyPortHandle = %llu, DataRate = %u, ConnectionOptions = %u, FrameSize = %u, "
                         "DisableBIOS = %u, IsBIOS = %u, IsUEFI = %u",
                         __func__, __LINE__, static_cast<unsigned long long>(r->PhyPortHandle), r->DataRate,
                         r->ConnectionOptions, r->FrameSize, r->DisableBIOS, r->IsBIOS, r->IsUEFI);
                count++;
            }
        }
    }
    free(work);
    if (listOut != nullptr)
        *listOut = head;
    else
        KRBN_FC_PRVDR_FreePortHBAParameter(head);
    if (countOut != nullptr)
        *countOut = count;
    PRVDR_EXIT();
    return 0;
}

void KRBN_FC_PRVDR_FreePortHBAParameter(TSSR_FC_PORT_HBA_PARAM *list)
{
    while (list != nullptr) {
        TSSR_FC_PORT_HBA_PARAM *next = list->pNext;
        free(list);
        list = next;
    }
}

namespace {

struct CodeText {
    uint32_t code;
    const char *text;
};

template <unsigned N>
const char *textOf(const CodeText (&table)[N], uint32_t value, const char *otherwise)
{
    for (const CodeText &row : table)
        if (row.code == value)
            return row.text;
    return otherwise;
}

const char *const kEnabled = "Enabled";
const char *const kDisabled = "Disabled";

// 1 Enabled, 0 Disabled, anything else N/A.
const char *switchText(uint32_t v)
{
    return v == 1 ? kEnabled : v == 0 ? kDisabled : "N/A";
}

// 1 Enabled, N/A N/A, anything else Disabled.
const char *offeredSwitchText(uint32_t v)
{
    return v == 1 ? kEnabled : v == kNA ? "N/A" : kDisabled;
}

template <size_t N> void put(char (&slot)[N], const char *text)
{
    KRBN_FC_PRVDR_Snprintf(slot, N, N, "%s", text);
}

// A number, or N/A for a setting not offered.
template <size_t N> void number(char (&slot)[N], uint32_t v, const char *unit = "")
{
    if (v == kNA)
        put(slot, "N/A");
    else
        KRBN_FC_PRVDR_Snprintf(slot, N, N, "%u%s", v, unit);
}

} // namespace

void KRBN_FC_PRVDR_TranslatePortParamsToStrings(const TSSR_FC_PORT_HBA_PARAM *r, TSSR_FC_PORT_HBA_PARAM_TEXT *t)
{
    PRVDR_ENTER();
    if (r == nullptr || t == nullptr) {
        PRVDR_EXIT();
        return;
    }
    static const CodeText kRates[] = {{kNA, "N/A"},    {0, "1 Gbps"},  {1, "2 Gbps"},  {2, "Auto"},   {3, "4 Gbps"},
                                      {4, "8 Gbps"},   {5, "16 Gbps"}, {6, "32 Gbps"}, {7, "64 Gbps"}};
    static const CodeText kConnections[] = {
        {0, "0-Loop Only"}, {1, "1-Point-to-Point Only"}, {2, "2-Loop Preferred, Otherwise Point-to-Point"}};
    static const CodeText kModes[] = {{0, "0 - Interrupt for every I / O completion"},
                                      {5, "5-Interrupt when Interrupt Delay Timer expires"},
                                      {6, "6-Interrupt when Interrupt Delay Timer expires or no active I/O"},
                                      {kNA, "N/A"}};
    static const CodeText kPrefer[] = {{0, "0-Login to NVMe LUNs,ignore FCP LUNs behind the same storage"},
                                       {1, "1-Login to FCP LUNs,ignore NVMe LUNs behind the same storage"}};
    put(t->DataRate, textOf(kRates, r->DataRate, "UNKNOWN"));
    put(t->ConnectionOptions, textOf(kConnections, r->ConnectionOptions, "UNKNOWN"));
    put(t->EnableFibreChannelTapeSupport, r->EnableFibreChannelTapeSupport == 1 ? kEnabled : kDisabled);
    number(t->MaxLunsPerTarget, r->MaxLunsPerTarget);
    put(t->EnableHardLoopId, offeredSwitchText(r->EnableHardLoopId));
    number(t->HardLoopId, r->HardLoopId);
    number(t->FrameSize, r->FrameSize);
    put(t->LIPFullLogin, offeredSwitchText(r->EnableLipFullLogin));
    put(t->TargetReset, r->EnableTargetReset == 1 ? kEnabled : kDisabled);
    put(t->EnableExtendedLogging, offeredSwitchText(r->EnableExtendedLogging));
    number(t->LoopResetDelay, r->LoopResetDelay, " seconds");
    number(t->LoginRetryCount, r->LoginRetryCount);
    number(t->PortDownRetryCount, r->PortDownRetryCount);
    number(t->ExecutionThrottle, r->ExecutionThrottle);
    put(t->OperationMode, textOf(kModes, r->OperationMode, "UNKNOWN"));
    number(t->InterruptDelayTimer, r->InterruptDelayTimer, " (100us)");
    number(t->LinkDownTimeout, r->LinkDownTimeout, " seconds");
    put(t->OutOfOrderFrameAssembly, switchText(r->RecvOutOfOrderDataBit));
    put(t->FabricAssignWWN, switchText(r->EnableFabricAssignWWN));
    put(t->LRExtendedCredits, switchText(r->EnableLRBit));
    put(t->PreferFCPSupport, textOf(kPrefer, r->PreferFCP, "N/A"));
    put(t->PLWTSupport, switchText(r->DisableSCM));
    put(t->HostAdapterBIOS, r->DisableBIOS == 0 ? kEnabled : r->DisableBIOS == 1 ? kDisabled : "N/A");
    put(t->VirtualLane, switchText(r->EnableVirtualLane));
    PRVDR_EXIT();
}
