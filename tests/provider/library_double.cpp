// The test's adapter trees and the ZELTA_ entry points it stands in for.
#include "library_double.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

namespace {

// Each test begins with no handle value handed out, as a library session.
class ForgetHandedOutHandles : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { PrvdrForgetHandedOutHandles(); }
};
const bool g_forgetting = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetHandedOutHandles);
    return true;
}();

} // namespace

namespace libdouble {

Hooks &hooks()
{
    static Hooks h;
    return h;
}

void reset()
{
    hooks() = Hooks();
}

Tree::Tree()
{
    memset(&m_root, 0, sizeof m_root);
    reset();
}

Tree::~Tree()
{
    if (hooks().tree == &m_root)
        reset();
    for (void *p : m_blocks)
        free(p);
}

void Tree::install()
{
    hooks().treeSet = true;
    hooks().tree = &m_root;
}

AdapterEntry *Tree::bareAdapter(const char *serial)
{
    AdapterEntry *a = make<AdapterEntry>();
    strncpy(a->SerialNumber, serial, sizeof a->SerialNumber - 1);
    a->VendorID = ZASTREL_PCI_VENDOR_ID;
    a->SubVendorID = ZASTREL_PCI_VENDOR_ID;
    if (m_root.pLast == nullptr)
        m_root.pFirst = a;
    else
        m_root.pLast->pNext = a;
    m_root.pLast = a;
    m_root.Count++;
    return a;
}

AdapterEntry *Tree::adapter(const char *serial)
{
    AdapterEntry *a = bareAdapter(serial);
    a->pPhyPortList = make<PhyPortList>();
    return a;
}

PhyPortEntry *Tree::port(AdapterEntry *a, uint8_t number, uint8_t bus, uint8_t device)
{
    PhyPortEntry *p = make<PhyPortEntry>();
    p->PortNumber = number;
    p->BusNumber = bus;
    p->DeviceNumber = device;
    p->pProtocolList = make<ProtocolList>();
    PhyPortList *list = a->pPhyPortList;
    if (list->pLast == nullptr)
        list->pFirst = p;
    else
        list->pLast->pNext = p;
    list->pLast = p;
    list->Count++;
    return p;
}

ProtocolEntry *Tree::protocol(PhyPortEntry *p, uint16_t deviceId, uint32_t handle, uint32_t instance,
                              const uint8_t (&wwpn)[8], uint16_t interfaceType, uint32_t protocolType)
{
    ProtocolEntry *e = make<ProtocolEntry>();
    memcpy(e->WWPN, wwpn, 8);
    e->ProtocolType = protocolType;
    e->BusNumber = p->BusNumber;
    e->DeviceNumber = p->DeviceNumber;
    ZeltaDevice &d = e->ZeltaDevice;
    d.DeviceHandle = handle;
    d.Instance = instance;
    d.DeviceChipProperty.VendorId = ZASTREL_PCI_VENDOR_ID;
    d.DeviceChipProperty.DeviceId = deviceId;
    d.DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
    d.DeviceChipProperty.SubSystemId = ZSUBSYS_DEFAULT;
    d.DeviceChipProperty.PciBus = p->BusNumber;
    d.DeviceChipProperty.PortNumber = p->PortNumber;
    d.DeviceNodeProperty.PortInterfaceType = interfaceType;
    memcpy(d.DevicePortProperty.WWPN, wwpn, 8);
    ProtocolList *list = p->pProtocolList;
    if (list->pLast == nullptr)
        list->pFirst = e;
    else
        list->pLast->pNext = e;
    list->pLast = e;
    list->Count++;
    return e;
}

ZeltaTarget *Tree::target(ProtocolEntry *e, uint32_t portId, const uint8_t (&wwpn)[8], uint16_t roleFlags,
                          uint32_t targetFlags)
{
    ZeltaTarget *t = make<ZeltaTarget>();
    t->DiscTargetProperty.PortId[0] = static_cast<uint8_t>(portId >> 16);
    t->DiscTargetProperty.PortId[1] = static_cast<uint8_t>(portId >> 8);
    t->DiscTargetProperty.PortId[2] = static_cast<uint8_t>(portId);
    memcpy(t->DiscTargetProperty.WWPN, wwpn, 8);
    t->TargetAgentFlags = roleFlags;
    t->TargetFlags = targetFlags;
    ZeltaTargetList &list = e->ZeltaDevice.TargetList;
    if (list.pLast == nullptr)
        list.pFirst = t;
    else
        list.pLast->pNext = t;
    t->pPrev = list.pLast;
    list.pLast = t;
    list.Count++;
    return t;
}

ZeltaLun *Tree::lun(ZeltaTarget *t, uint16_t id, uint64_t blocks, uint32_t blockSize, uint8_t type)
{
    ZeltaLun *l = make<ZeltaLun>();
    l->LunID = id;
    l->LunLastBlock = blocks;
    l->LunBlockSize = blockSize;
    l->LunInquiryData[0] = type;
    ZeltaLunList &list = t->LunList;
    if (list.pLast == nullptr)
        list.pFirst = l;
    else
        list.pLast->pNext = l;
    l->pPrev = list.pLast;
    list.pLast = l;
    list.Count++;
    return l;
}

} // namespace libdouble

namespace {

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

using libdouble::hooks;

// The executable's definitions come before the library's for the
// provider's calls; the library's own calls keep its functions.
extern "C" {

AdapterEntryList *ZELTA_GetAdapterList(void)
{
    if (hooks().treeSet)
        return hooks().tree;
    static auto fn = real<AdapterEntryList *(*)(void)>("ZELTA_GetAdapterList");
    return fn != nullptr ? fn() : nullptr;
}

ZeltaStatus ZELTA_GetSystemInfo(ZeltaSystemInfo *info)
{
    if (hooks().systemInfo)
        return hooks().systemInfo(info);
    static auto fn = real<ZeltaStatus (*)(ZeltaSystemInfo *)>("ZELTA_GetSystemInfo");
    return fn(info);
}

ZeltaStatus ZELTA_GetLockdownStatus(ZeltaDevice *d, ZeltaLockdownStatus *s)
{
    if (hooks().lockdown)
        return hooks().lockdown(d, s);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, ZeltaLockdownStatus *)>("ZELTA_GetLockdownStatus");
    return fn(d, s);
}

ZeltaStatus ZELTA_GetFlashComponentVersion(ZeltaDevice *d, uint8_t *r)
{
    if (hooks().componentVersions)
        return hooks().componentVersions(d, r);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint8_t *)>("ZELTA_GetFlashComponentVersion");
    return fn(d, r);
}

ZeltaStatus ZELTA_GetAdapterFlashMemoBlock(ZeltaDevice *d, uint8_t *b)
{
    if (hooks().memoBlock)
        return hooks().memoBlock(d, b);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint8_t *)>("ZELTA_GetAdapterFlashMemoBlock");
    return fn(d, b);
}

ZeltaStatus ZELTA_GetAdapterAsicBoardTemperature(ZeltaDevice *d, uint16_t *r)
{
    if (hooks().temperature)
        return hooks().temperature(d, r);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint16_t *)>("ZELTA_GetAdapterAsicBoardTemperature");
    return fn(d, r);
}

ZeltaStatus ZELTA_FCGetFECSupportInfo(ZeltaDevice *d, uint32_t *o)
{
    if (hooks().fec)
        return hooks().fec(d, o);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint32_t *)>("ZELTA_FCGetFECSupportInfo");
    return fn(d, o);
}

ZeltaStatus ZELTA_RefreshDeviceStats(ZeltaDevice *d)
{
    if (hooks().refreshStats)
        return hooks().refreshStats(d);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *)>("ZELTA_RefreshDeviceStats");
    return fn(d);
}

ZeltaStatus ZELTA_RefreshDeviceStatsPaced(ZeltaDevice *d, ZeltaStatsPace *pace)
{
    if (hooks().refreshStatsPaced)
        return hooks().refreshStatsPaced(d, pace);
    if (hooks().refreshStats) {
        pace->Wait = 0;
        return hooks().refreshStats(d);
    }
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, ZeltaStatsPace *)>("ZELTA_RefreshDeviceStatsPaced");
    return fn(d, pace);
}

ZeltaStatus ZELTA_GetNVMeBootDeviceEntries(ZeltaDevice *d, FcNVMeBootParams *b)
{
    if (hooks().nvmeBootGet)
        return hooks().nvmeBootGet(d, b);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, FcNVMeBootParams *)>("ZELTA_GetNVMeBootDeviceEntries");
    return fn(d, b);
}

ZeltaStatus ZELTA_SetNVMeBootDeviceEntriesPaced(ZeltaDevice *d, FcNVMeBootParams *b, ZeltaStatsPace *pace)
{
    if (hooks().nvmeBootSet)
        return hooks().nvmeBootSet(d, b, pace);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, FcNVMeBootParams *, ZeltaStatsPace *)>(
        "ZELTA_SetNVMeBootDeviceEntriesPaced");
    return fn(d, b, pace);
}

ZeltaStatus ZELTA_UpdateDiscTargetProperty(ZeltaDevice *d, uint32_t n)
{
    if (hooks().targetRefresh)
        return hooks().targetRefresh(d, n);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint32_t)>("ZELTA_UpdateDiscTargetProperty");
    return fn(d, n);
}

ZeltaStatus ZELTA_SetBfsConfigMode(uint8_t mode)
{
    if (hooks().bfsMode)
        return hooks().bfsMode(mode);
    static auto fn = real<ZeltaStatus (*)(uint8_t)>("ZELTA_SetBfsConfigMode");
    return fn(mode);
}

ZeltaStatus ZELTA_GetHBAParamsInfo(ZeltaDevice *d, HbaParamsInfo *p, void *unused, uint32_t selector)
{
    if (hooks().hbaParams)
        return hooks().hbaParams(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, HbaParamsInfo *, void *, uint32_t)>("ZELTA_GetHBAParamsInfo");
    return fn(d, p, unused, selector);
}

ZeltaStatus ZELTA_UpdateHBAParameters(ZeltaDevice *d, HbaParamsInfo *p)
{
    if (hooks().updateHbaParams)
        return hooks().updateHbaParams(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, HbaParamsInfo *)>("ZELTA_UpdateHBAParameters");
    return fn(d, p);
}

ZeltaStatus ZELTA_GetBootDeviceInfo(ZeltaDevice *d, HbaParamsInfo *p, uint32_t selector)
{
    if (hooks().bootInfo)
        return hooks().bootInfo(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, HbaParamsInfo *, uint32_t)>("ZELTA_GetBootDeviceInfo");
    return fn(d, p, selector);
}

ZeltaStatus ZELTA_SetBootDeviceInfo(ZeltaDevice *d, HbaParamsInfo *p)
{
    if (hooks().setBootInfo)
        return hooks().setBootInfo(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, HbaParamsInfo *)>("ZELTA_SetBootDeviceInfo");
    return fn(d, p);
}

ZeltaStatus ZELTA_SetTargetLinkSpeedToAlltargets(ZeltaDevice *d, uint32_t speed, uint8_t *wwpn, uint32_t size)
{
    if (hooks().linkSpeedAll)
        return hooks().linkSpeedAll(d, speed, wwpn, size);
    static auto fn =
        real<ZeltaStatus (*)(ZeltaDevice *, uint32_t, uint8_t *, uint32_t)>("ZELTA_SetTargetLinkSpeedToAlltargets");
    return fn(d, speed, wwpn, size);
}

ZeltaStatus ZELTA_DeleteVirtualPort(ZeltaDevice *d, const char *name)
{
    if (hooks().deleteVport)
        return hooks().deleteVport(d, name);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, const char *)>("ZELTA_DeleteVirtualPort");
    return fn(d, name);
}

ZeltaStatus ZELTA_FCSetFECSupportInfo(ZeltaDevice *d, uint32_t o)
{
    if (hooks().fecSet)
        return hooks().fecSet(d, o);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint32_t)>("ZELTA_FCSetFECSupportInfo");
    return fn(d, o);
}

ZeltaStatus ZELTA_GetTargetLinkSpeed(ZeltaDevice *d, uint32_t t, uint32_t *s)
{
    if (hooks().targetSpeedGet)
        return hooks().targetSpeedGet(d, t, s);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint32_t, uint32_t *)>("ZELTA_GetTargetLinkSpeed");
    return fn(d, t, s);
}

ZeltaStatus ZELTA_GetTargetLinkSpeedPaced(ZeltaDevice *d, uint32_t t, uint32_t *s, ZeltaStatsPace *pace)
{
    if (hooks().targetSpeedGet) {
        pace->Wait = 0;
        return hooks().targetSpeedGet(d, t, s);
    }
    static auto fn =
        real<ZeltaStatus (*)(ZeltaDevice *, uint32_t, uint32_t *, ZeltaStatsPace *)>("ZELTA_GetTargetLinkSpeedPaced");
    return fn(d, t, s, pace);
}

ZeltaStatus ZELTA_SetTargetLinkSpeed(ZeltaDevice *d, uint32_t t, uint32_t s)
{
    if (hooks().targetSpeedSet)
        return hooks().targetSpeedSet(d, t, s);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint32_t, uint32_t)>("ZELTA_SetTargetLinkSpeed");
    return fn(d, t, s);
}

uint32_t ZELTA_CheckAdapterDPortOption(ZeltaDevice *d)
{
    if (hooks().dportOption)
        return hooks().dportOption(d);
    static auto fn = real<uint32_t (*)(ZeltaDevice *)>("ZELTA_CheckAdapterDPortOption");
    return fn(d);
}

ZeltaStatus ZELTA_SDGetTraceBuffer(uint32_t handle, uint8_t **buffer, uint32_t *size)
{
    if (hooks().traceBuffer)
        return hooks().traceBuffer(handle, buffer, size);
    static auto fn = real<ZeltaStatus (*)(uint32_t, uint8_t **, uint32_t *)>("ZELTA_SDGetTraceBuffer");
    return fn(handle, buffer, size);
}

ZeltaStatus ZELTA_GetDCEStatistics(ZeltaDevice *d, ZeltaNamedStatistic **stats, uint32_t *count)
{
    if (hooks().dceStats)
        return hooks().dceStats(d, stats, count);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, ZeltaNamedStatistic **, uint32_t *)>("ZELTA_GetDCEStatistics");
    return fn(d, stats, count);
}

#define FILE_CALL(name)                                                                                     \
    ZeltaStatus name(ZeltaDevice *d, const char *path)                                                      \
    {                                                                                                       \
        if (hooks().fileCall)                                                                               \
            return hooks().fileCall(#name, d, path);                                                        \
        static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, const char *)>(#name);                         \
        return fn(d, path);                                                                                 \
    }
FILE_CALL(ZELTA_SaveAdapterSerdesRegionToFile)
FILE_CALL(ZELTA_SaveAdapterFirmwareTableToFile)
FILE_CALL(ZELTA_SaveAdapterMpiCfgToDatFile)
FILE_CALL(ZELTA_UpdateSpecificFlashRegionFromFile)
FILE_CALL(ZELTA_UpdateAdapterFirmwareTableFromFile)
FILE_CALL(ZELTA_UpdateAdapterMpiCfgFromDatFile)
#undef FILE_CALL

ZeltaStatus ZELTA_doOptionROMUpdate(ZeltaDevice *d, const char *path, uint32_t option)
{
    if (hooks().optionRomUpdate)
        return hooks().optionRomUpdate(d, path, option);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, const char *, uint32_t)>("ZELTA_doOptionROMUpdate");
    return fn(d, path, option);
}

ZeltaStatus ZELTA_SDGetFwDump2(uint32_t handle, uint32_t port, uint8_t **buffer, uint32_t *size)
{
    if (hooks().fwDump)
        return hooks().fwDump(handle, port, buffer, size);
    static auto fn = real<ZeltaStatus (*)(uint32_t, uint32_t, uint8_t **, uint32_t *)>("ZELTA_SDGetFwDump2");
    return fn(handle, port, buffer, size);
}

uint32_t ZELTA_CheckPometPersonalityChangeOption(ZeltaDevice *d)
{
    if (hooks().personalityOption)
        return hooks().personalityOption(d);
    static auto fn = real<uint32_t (*)(ZeltaDevice *)>("ZELTA_CheckPometPersonalityChangeOption");
    return fn(d);
}

ZeltaStatus ZELTA_GetPersonalityType(ZeltaDevice *d, uint8_t *p)
{
    if (hooks().personalityGet)
        return hooks().personalityGet(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint8_t *)>("ZELTA_GetPersonalityType");
    return fn(d, p);
}

ZeltaStatus ZELTA_ChangePersonalityType(ZeltaDevice *d, uint8_t p)
{
    if (hooks().personalityChange)
        return hooks().personalityChange(d, p);
    static auto fn = real<ZeltaStatus (*)(ZeltaDevice *, uint8_t)>("ZELTA_ChangePersonalityType");
    return fn(d, p);
}

} // extern "C"
