// Boot-from-SAN settings of a port: the boot fields of the parameter
// record read from and written to the NVRAM image, the boot configuration
// mode, the boot device list of the command line and the tests whether a
// port or its adapter boots from SAN.
#include <atomic>
#include <mutex>

#include "../cli/cli.h"
#include "../core/discovery.h"
#include "../inventory/inventory.h"
#include "../mfg/mfg_iscsi.h"
#include "adapter_lock.h"
#include "nvram_image.h"
#include "config.h"
#include "read_scope.h"

BootDeviceEntry *g_NLXBootDeviceList = nullptr;
char g_BootConfigErrorText[256] = "";

#define SLOT(n, l, id, lid) {offsetof(HbaParamsInfo, n), offsetof(HbaParamsInfo, l), id, lid}
const CfgBootSlot kCfgBootSlots[8] = {
    SLOT(BootPortName, BootLunNumber, 72, 80),          SLOT(Alt1BootPortName, Alt1BootLunNumber, 98, 106),
    SLOT(Alt2BootPortName, Alt2BootLunNumber, 107, 115), SLOT(Alt3BootPortName, Alt3BootLunNumber, 116, 124),
    SLOT(Alt4BootPortName, Alt4BootLunNumber, 149, 157), SLOT(Alt5BootPortName, Alt5BootLunNumber, 158, 166),
    SLOT(Alt6BootPortName, Alt6BootLunNumber, 167, 175), SLOT(Alt7BootPortName, Alt7BootLunNumber, 176, 184),
};
#undef SLOT

namespace {

// The mode is one byte that the daemon's two workers may set at once.
std::atomic<uint8_t> g_bfsConfigMode{BFS_MODE_BIOS};
// Appends and frees of the boot device list.
std::mutex g_bootListLock;

// The boot setting ids.
enum : uint32_t {
    kIdUpdateFlag = 18,
    kIdDisableBios = 58,
    kIdSelectableBoot = 60,
    kIdEfiBootName = 84,
    kIdSelectiveLogin = 92,
    kIdAltBootDevice = 93,
    kIdBootOrderList = 94,
    kIdSelectiveLun = 95,
    kIdWorldLogin = 96,
    kIdFabricBootLun = 131,
    kIdNvmeEnable = 148,
};

const char *const kSlotNames[8] = {"Prim", "Alt1", "Alt2", "Alt3", "Alt4", "Alt5", "Alt6", "Alt7"};

// Adapters whose fabric-assigned boot LUN setting is neither read nor written.
bool without_fabric_boot_lun(const CoreDevice *dev)
{
    uint32_t mezz = isMezzHBA(dev);
    uint32_t unsupported = isBrocadeFeatureUnSupportedAdapters(dev);
    return mezz != 0 || unsupported != 0;
}

void read_name(const CoreDevice *dev, const uint8_t *image, uint32_t first, uint8_t *name)
{
    for (uint32_t i = 0; i < 8; i++)
        name[i] = (uint8_t)SDGetVariableValue(dev->DeviceHandle, image, first + i);
}

void write_name(const CoreDevice *dev, uint8_t *image, uint32_t first, const uint8_t *name)
{
    for (uint32_t i = 0; i < 8; i++)
        SDSetVariableValue(dev->DeviceHandle, image, first + i, name[i]);
}

// The node name of the discovered target that carries the port name; all
// zero when none does.
void node_name_of_target(const CoreDevice *dev, const uint8_t *wwpn, uint8_t *wwnn)
{
    memset(wwnn, 0, 8);
    if (cfg_zero8(wwpn))
        return;
    DiscTargetProperty fresh = {};
    if (inv_find_target_by_wwpn(dev, wwpn, &fresh) != nullptr)
        memcpy(wwnn, fresh.WWNN, 8);
}

const char *on_off(uint32_t v) { return v != 0 ? "Enabled" : "Disabled"; }

} // namespace

bool cfg_efi_host(void) { return g_bIsIA64Host != 0 || g_MacOSXi386 != 0; }

bool cfg_zero8(const uint8_t *name)
{
    static const uint8_t zero[8] = {0};
    return name == nullptr || memcmp(name, zero, 8) == 0;
}

uint16_t cfg_slot_lun(const HbaParamsInfo *p, int slot)
{
    uint16_t v;
    memcpy(&v, reinterpret_cast<const uint8_t *>(p) + kCfgBootSlots[slot].lun, 2);
    return v;
}

void cfg_set_slot_lun(HbaParamsInfo *p, int slot, uint16_t lun)
{
    memcpy(reinterpret_cast<uint8_t *>(p) + kCfgBootSlots[slot].lun, &lun, 2);
}

ZC_EXPORT uint32_t GetBootDeviceInfo(CoreDevice *dev, HbaParamsInfo *p, uint32_t choice)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: enter...");
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (p == nullptr || choice > 1)
        return SD_ERR_INVALID_PARAMETER;
    bool no_fabric_lun = without_fabric_boot_lun(dev);
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t h = dev->DeviceHandle;
    AdapterConfigLock lock(dev);
    uint8_t image[CFG_NVRAM_SIZE];
    SDStatus st = core_read_nvram_image(dev, choice == 0 ? CoreImage::Initial : CoreImage::Current, 0,
                                        choice == 0 ? 2 : 1, image, sizeof(image));
    auto get = [&](uint32_t id) { return SDGetVariableValue(h, image, id); };
    auto get8 = [&](uint32_t id) { return get(id) & 0xFFu; };
    if (cfg_efi_host()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo (EFI): Retrieving current EFI Boot settings of HBA %d...",
                       (int)dev->DeviceInstance);
        p->EnableSelectiveLogin = get8(kIdSelectiveLogin);
        p->EnableAltBootDevice = get8(kIdAltBootDevice);
        p->EnableBootOrderList = get8(kIdBootOrderList);
        p->EnableSelectiveLUN = get8(kIdSelectiveLun);
        p->ForceWorldLogin = get8(kIdWorldLogin);
        if (kind > 7) {
            read_name(dev, image, 72, p->BootPortName);
            node_name_of_target(dev, p->BootPortName, p->BootNodeName);
        } else {
            read_name(dev, image, kIdEfiBootName, p->BootPortName);
            read_name(dev, image, 72, p->BootNodeName);
        }
        p->BootLunNumber = (uint16_t)get(80);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "GetBootDeviceInfo: Retrieving current BIOS and UEFI Boot settings of HBA %d...",
                       (int)dev->DeviceInstance);
        p->NVMeEnable = (uint8_t)get(kIdNvmeEnable);
        p->EnableSelectiveLogin = get8(kIdSelectiveLogin);
        p->EnableAltBootDevice = get8(kIdAltBootDevice);
        p->EnableBootOrderList = get8(kIdBootOrderList);
        p->EnableSelectiveLUN = get8(kIdSelectiveLun);
        p->ForceWorldLogin = get8(kIdWorldLogin);
        p->DisableBIOS = get8(kIdDisableBios);
        p->EnableSelectableBoot = get8(kIdSelectableBoot);
        if (!no_fabric_lun)
            p->EnableFabricAssignBootLun = get(kIdFabricBootLun);
        for (int s = 0; s < 8; s++) {
            read_name(dev, image, kCfgBootSlots[s].first_id, cfg_slot_name(p, s));
            cfg_set_slot_lun(p, s, (uint16_t)get(kCfgBootSlots[s].lun_id));
        }
        node_name_of_target(dev, p->BootPortName, p->BootNodeName);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: NVMeEnable = %d", p->NVMeEnable);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: DisableBIOS = %d", (int)p->DisableBIOS);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: EnableSelectableBoot = %d", (int)p->EnableSelectableBoot);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: EnableFabricAssignBootLun = %d",
                       (int)p->EnableFabricAssignBootLun);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: SelectiveLogin = %d", (int)p->EnableSelectiveLogin);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: SelectiveLunLogin = %d", (int)p->EnableSelectiveLUN);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetBootDeviceInfo: Boot LUN number = %d", p->BootLunNumber);
    PrintStructBootParamsInfo(dev, p);
    return st;
}

ZC_EXPORT uint32_t SetBootDeviceInfo(CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (p == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    bool no_fabric_lun = without_fabric_boot_lun(dev);
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t size = cfg_nvram_size(dev);
    uint32_t h = dev->DeviceHandle;
    AdapterConfigLock lock(dev);
    // The changes go into a copy; the commit re-reads the current image
    // once the adapter holds them.
    uint8_t image[CFG_NVRAM_SIZE];
    core_copy_nvram_image(dev, CoreImage::Current, image, sizeof(image));
    auto set = [&](uint32_t id, uint32_t v) { SDSetVariableValue(h, image, id, v); };
    set(kIdUpdateFlag, 1);
    if (cfg_efi_host()) {
        if (kind > 7) {
            write_name(dev, image, 72, p->BootPortName);
            set(kIdWorldLogin, p->ForceWorldLogin & 0xFF);
        } else {
            write_name(dev, image, 72, p->BootNodeName);
            write_name(dev, image, kIdEfiBootName, p->BootPortName);
        }
        set(80, p->BootLunNumber);
        set(kIdSelectiveLogin, p->EnableSelectiveLogin & 0xFF);
        set(kIdSelectiveLun, p->EnableSelectiveLUN & 0xFF);
        set(kIdAltBootDevice, p->EnableAltBootDevice & 0xFF);
        set(kIdBootOrderList, p->EnableBootOrderList & 0xFF);
    } else {
        set(kIdNvmeEnable, p->NVMeEnable);
        set(kIdDisableBios, p->DisableBIOS & 0xFF);
        set(kIdSelectiveLogin, p->EnableSelectiveLogin & 0xFF);
        set(kIdSelectiveLun, p->EnableSelectiveLUN & 0xFF);
        set(kIdAltBootDevice, p->EnableAltBootDevice & 0xFF);
        set(kIdBootOrderList, p->EnableBootOrderList & 0xFF);
        if (kind > 7)
            set(kIdWorldLogin, p->ForceWorldLogin & 0xFF);
        set(kIdSelectableBoot, p->EnableSelectableBoot & 0xFF);
        if (!no_fabric_lun)
            set(kIdFabricBootLun, p->EnableFabricAssignBootLun & 0xFF);
        for (int s = 0; s < 8; s++) {
            write_name(dev, image, kCfgBootSlots[s].first_id, cfg_slot_name(p, s));
            set(kCfgBootSlots[s].lun_id, cfg_slot_lun(p, s));
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SetBootDeviceInfo: uActivateUpdate = %d", 1);
    uint32_t rc = updateNVRam(dev, image, size, 1, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "SetBootDeviceInfo:  updateNVRam() returns %d", (int)rc);
    return rc;
}

ZC_EXPORT uint8_t GetBfsConfigMode(void) { return g_bfsConfigMode.load(); }

ZC_EXPORT void SetBfsConfigMode(uint32_t mode)
{
    uint8_t m = (uint8_t)mode;
    if (m == BFS_MODE_BIOS) {
        g_bfsConfigMode.store(m);
    } else if (m == BFS_MODE_UEFI || m == BFS_MODE_NVME) {
        uint8_t cur = g_bfsConfigMode.load();
        while (!g_bfsConfigMode.compare_exchange_weak(cur, cur == BFS_MODE_BIOS ? m : (uint8_t)(cur | m))) {
        }
    }
}

ZC_EXPORT uint32_t AddBootDeviceToDeviceList(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t target_id,
                                             uint32_t lun, uint32_t slot, uint32_t option)
{
    BootDeviceEntry *e = static_cast<BootDeviceEntry *>(CoreZMalloc(sizeof(BootDeviceEntry)));
    if (e == nullptr)
        return CFG_ERR_NO_MEMORY;
    if (wwnn != nullptr)
        memcpy(e->TargetWWNN, wwnn, 8);
    if (wwpn != nullptr)
        memcpy(e->TargetWWPN, wwpn, 8);
    e->TargetId = target_id;
    e->LunID = lun;
    e->Entry = slot;
    e->Option = option;
    cfg_append_boot_entry(e);
    return 0;
}

void cfg_append_boot_entry(BootDeviceEntry *e)
{
    e->Next = nullptr;
    std::lock_guard<std::mutex> g(g_bootListLock);
    BootDeviceEntry **tail = &g_NLXBootDeviceList;
    while (*tail != nullptr)
        tail = &(*tail)->Next;
    *tail = e;
}

ZC_EXPORT uint32_t CountBootDeviceEntry(const BootDeviceEntry *head)
{
    uint32_t n = 0;
    for (; head != nullptr; head = head->Next)
        n++;
    return n;
}

ZC_EXPORT void FreeNLXBootDeviceList(void)
{
    std::lock_guard<std::mutex> g(g_bootListLock);
    BootDeviceEntry *e = g_NLXBootDeviceList;
    while (e != nullptr) {
        BootDeviceEntry *next = e->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeNLXBootDeviceList: Deleting entry %d...", (int)e->Entry);
        CoreFree(e);
        e = next;
    }
    g_NLXBootDeviceList = nullptr;
}

ZC_EXPORT void PrintBootDeviceList(const BootDeviceEntry *head)
{
    for (const BootDeviceEntry *e = head; e != nullptr; e = e->Next) {
        const uint8_t *n = e->TargetWWNN, *w = e->TargetWWPN;
        std::string line = cfg_format("Boot Cfg Type %u: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x "
                                      "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x TargetId %u LunId %u",
                                      e->Entry, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], w[0], w[1], w[2],
                                      w[3], w[4], w[5], w[6], w[7], e->TargetId, e->LunID);
        tavpPrint(line.c_str());
    }
}

ZC_EXPORT void PrintStructBootParamsInfo(const CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr || p == nullptr)
        return;
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintStructBootParamsInfo: Boot Device Settings of HBA %d - %s",
                   (int)dev->DeviceInstance, model);
    if (cfg_efi_host()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Selective Login: %s", on_off(p->EnableSelectiveLogin));
        WEXOLogMessage(CORE_MSG_DEBUG, "Selective LUN Login: %s", on_off(p->EnableSelectiveLUN));
    } else {
        if (p->DisableBIOS != 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "Enable BIOS= Disabled");
        else
            WEXOLogMessage(CORE_MSG_DEBUG, "Legacy BIOS Boot: Enabled");
        WEXOLogMessage(CORE_MSG_DEBUG, "Selective Login: %s", on_off(p->EnableSelectiveLogin));
        WEXOLogMessage(CORE_MSG_DEBUG, "Selective LUN Login: %s", on_off(p->EnableSelectiveLUN));
        WEXOLogMessage(CORE_MSG_DEBUG, "Legacy BIOS Selectable Boot: %s", on_off(p->EnableSelectableBoot));
        WEXOLogMessage(CORE_MSG_DEBUG, "World Login: %s", on_off(p->ForceWorldLogin));
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintStructBootParamsInfo: Fabric Assign Boot LUN: %s",
                       p->EnableFabricAssignBootLun == 1 ? "Enabled" : "Disabled");
    }
    for (int s = 0; s < 8; s++) {
        const uint8_t *n = cfg_slot_name(p, s);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s Boot Port Name=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", kSlotNames[s],
                       n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        if (s == 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "Prim LUN ID=%d", cfg_slot_lun(p, s));
        else
            WEXOLogMessage(CORE_MSG_DEBUG, "%s Boot LUN ID=%d", kSlotNames[s], cfg_slot_lun(p, s));
    }
}

ZC_EXPORT uint32_t GetFCBootConfigInfo(CoreDevice *dev)
{
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter not found!");
        return 0;
    }
    HbaParamsInfo p;
    memset(&p, 0, sizeof(p));
    bool read_ok = GetBootDeviceInfo(dev, &p, 0) == 0;
    uint32_t kind = CoreGetKZPType(dev);
    bool flags = false;
    uint32_t result = 0;
    if (cfg_efi_host()) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable Selective Login= %s",
                       on_off(p.EnableSelectiveLogin));
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable Selective LUN Login= %s",
                       on_off(p.EnableSelectiveLUN));
        flags = read_ok && p.EnableSelectiveLogin != 0;
    } else {
        if (p.DisableBIOS != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable BIOS= Disabled");
            WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: bIsBootDeviceConfigured=%d", 0);
            return 0;
        }
        bool fabric_lun = !without_fabric_boot_lun(dev) && p.EnableFabricAssignBootLun != 0;
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable Selectable Boot= %s",
                       on_off(p.EnableSelectableBoot));
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable Fabric Assign Boot LUN= %s", on_off(fabric_lun));
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: Enable Selective Login= %s",
                       on_off(p.EnableSelectiveLogin));
        flags = read_ok && (p.EnableSelectableBoot != 0 || fabric_lun || p.EnableSelectiveLogin != 0);
    }
    // The chips with eight boot entries boot from any of them.
    int slots = kind >= 25 ? 8 : 4;
    for (int s = 0; s < slots && result == 0; s++)
        if (!cfg_zero8(cfg_slot_name(&p, s))) {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: %s boot entry is configured", kSlotNames[s]);
            result = 1;
        }
    if (result == 0 && flags) {
        if (dev->TargetCount == 0 || dev->TargetHead == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "GetFCBootConfigInfo: HBA instance %d is configured to boot from any device but no device "
                           "currently attached.",
                           (int)dev->DeviceInstance);
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: HBA instance %d is configured to boot from any device.",
                           (int)dev->DeviceInstance);
            uint32_t i = 0;
            for (CoreTarget *t = dev->TargetHead; t != nullptr && i < dev->TargetCount; t = t->Next, i++) {
                SDGetDiscTargetProperty(dev->DeviceHandle, 0, (uint16_t)i, 0, &t->DiscTargetProperty);
                bool present = (t->DiscTargetProperty.TargetState & 0x2) != 0;
                bool fcp = (t->TargetFlags & 0x1) != 0 && (t->TargetFlags & CORE_TGTFLAG_NVME) == 0;
                if (present && fcp) {
                    result = 1;
                    break;
                }
            }
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFCBootConfigInfo: bIsBootDeviceConfigured=%d", (int)result);
    return result;
}

namespace {

// One port's boot test: FCP boot, and on chip kind 17 the iSCSI boot mode.
bool port_boots(CoreDevice *dev, bool iscsi)
{
    if (GetFCBootConfigInfo(dev) == 1)
        return true;
    if (!iscsi)
        return false;
    uint8_t mode = 0;
    GetiSCSIBootConfigInfo(dev, &mode);
    return mode >= 1 && mode <= 254;
}

uint32_t bfs_exit(uint32_t v)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "IsConfigureToBootFromSAN: bIsCfgBootFromSAN=%d", (int)v);
    return v;
}

} // namespace

ZC_EXPORT uint32_t IsConfigureToBootFromSAN(CoreDevice *dev)
{
    if (GetForceUpdateOption() != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "IsConfigureToBootFromSAN: Skipping BFS check...");
        return 0;
    }
    if (dev == nullptr)
        return 0;
    uint32_t kind = CoreGetKZPType(dev);
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    uint32_t port = GetPortIndex(dev);
    if (kind == 15 || kind == 21 || kind == 26)
        return bfs_exit(1);
    bool iscsi = kind == 17;
    if (port_boots(dev, iscsi))
        return bfs_exit(1);
    if (GetNumberOfPortsOnThisHBA(dev) == 1)
        return bfs_exit(port_boots(dev, iscsi) ? 1 : 0);
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) || GetPortIndex(d) == port)
            continue;
        char other[32] = {0};
        GetAdapterSerialNo(d, other);
        if (strcasecmp(serial, other) != 0)
            continue;
        if (port_boots(d, iscsi)) {
            char model[64];
            cfg_model_text(d, model, sizeof(model));
            const uint8_t *w = d->DevicePortProperty.WWPN;
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "IsConfigureToBootFromSAN: HBA %d %s Port %d %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x is "
                           "configured with BFS",
                           (int)d->DeviceInstance, model, (int)GetPortIndex(d), w[0], w[1], w[2], w[3], w[4], w[5],
                           w[6], w[7]);
            return bfs_exit(1);
        }
    }
    return bfs_exit(0);
}

ZC_EXPORT uint32_t GetAdapterBootDeviceInfo(CoreDevice *dev, HbaParamsInfo *p)
{
    if (dev == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0)
        return CFG_ERR_NOT_SUPPORTED_HBA;
    if (GetBootDeviceInfo(dev, p, 1) != 0) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "Unable to retrieve HBA parameters of HBA WWPN %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x!", w[0],
                       w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        return CFG_ERR_BOOT_PARAMS_READ;
    }
    return 0;
}

ZC_EXPORT uint32_t CheckBootTargetID(void) { return 0; }

void cfg_set_boot_error(const char *text)
{
    snprintf(g_BootConfigErrorText, sizeof(g_BootConfigErrorText), "%s", text);
}
