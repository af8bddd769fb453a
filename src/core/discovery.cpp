// Device discovery: the device database rebuilt from device-management
// instances 0 to 30, one CoreDevice per opened port with its properties,
// NVRAM images, targets and LUNs; the re-initialize that keeps a little
// per-device state (or, when the driver did not answer, the devices it had),
// the configuration write and the target replacement.
#include "../conffiles/conffiles.h"
#include "discovery.h"
#include "read_scope.h"

using namespace core_disc;

namespace {

const uint32_t kLastInstance = 30;
const uint32_t kOpenWaits = 6;   // waits for "Unsupported command version"
const uint32_t kOpenWaitSeconds = 5;
const uint32_t kKeptStateBits = 0x1001;

const char *const kFoCapabilityText[4] = {"**Unknown**", "**No**", "Target-Level", "Lun-Level"};
uint16_t g_foCapability = 0;

// The first driver failure of the last discovery, 0 when the driver answered
// for every port it has.
SDStatus g_discoveryStatus = 0;

void discovery_failed(SDStatus st)
{
    if (g_discoveryStatus == 0)
        g_discoveryStatus = st;
}

void query_failed(const char *name, SDStatus st)
{
    CoreLogMessage(CORE_MSG_INFO, "%s failed (0x%x) (%s)", name, st, SDGetErrorString(st));
}

void failover_capability(CoreDevice *dev)
{
    uint32_t cap = 0;
    uint32_t st = ISDFoGetFoCapability(dev->DeviceHandle, &cap);
    if (st != 0) {
        g_foCapability = 0;
        query_failed("ISDFoGetFoCapability", st);
    } else if (cap == FO_CAP_TARGET) {
        dev->DeviceCoreFlags |= CORE_DEVFLAG_TARGET_FO;
        g_foCapability = 2;
    } else if (cap == FO_CAP_LUN) {
        dev->DeviceCoreFlags |= CORE_DEVFLAG_LUN_FO;
        g_foCapability = 3;
    } else if (cap == FO_CAP_NONE) {
        dev->DeviceCoreFlags &= ~(CORE_DEVFLAG_TARGET_FO | CORE_DEVFLAG_LUN_FO);
        g_foCapability = 1;
    } else {
        g_foCapability = 0;
    }
    CoreLogMessage(CORE_MSG_INFO, "HBA has %s failover capabilities...", kFoCapabilityText[g_foCapability]);
}

void discover_targets(CoreDevice *dev)
{
    RetrieveTargetSummaryForDevice(dev);
    RetrievePortSummaryForDevice(dev);
    uint32_t by_name = 1;
    if (isBindByPortName(dev, &by_name) == 0 && by_name == 0)
        RetrieveTargetPersistForDevice(dev);
    RetrieveLunDataForTargets(dev);
    RetrieveTargetDataForTargets(dev);
    if (dev->DeviceCoreFlags & CORE_DEVFLAG_LUN_FO)
        RetrievePathInfoForTargets(dev);
}

// A port database entry made from a listed target.
void entry_of(const CoreTarget *t, PortDatabaseEntry *e)
{
    memset(e, 0, sizeof(*e));
    memcpy(e->WWNN, t->DiscTargetProperty.WWNN, 8);
    memcpy(e->WWPN, t->DiscTargetProperty.WWPN, 8);
    memcpy(e->PortId, t->DiscTargetProperty.PortId, 3);
    e->EntryFlags = t->TargetMultipathControl;
    e->EntryWord1 = (uint32_t)t->DiscTargetProperty.BusNumber | (uint32_t)t->DiscTargetProperty.TargetID << 16;
    e->DeviceFlags = t->TargetFlags;
    e->LoopId = t->TargetLoopID;
    e->EntryWord3 = t->TargetPortDbWord;
}

} // namespace

ZC_EXPORT void CreateNewNLXDevice(uint32_t handle, uint32_t instance)
{
    CoreDevice *dev = CreateNewDevice();
    if (dev == nullptr)
        return;
    dev->DeviceInstance = instance;
    dev->DeviceCoreFlags &= ~(CORE_DEVFLAG_TARGET_FO | CORE_DEVFLAG_LUN_FO);
    dev->DeviceHandle = handle;
    dev->DeviceStateByte1 = 'U';

    failover_capability(dev);

    // Without these the port cannot be told from another: the discovery
    // counts as failed.
    SDStatus st;
    if ((st = SDGetHbaDeviceChipProperty(handle, &dev->DeviceChipProperty)) != 0) {
        query_failed("SDGetHbaDeviceChipProperty", st);
        discovery_failed(st);
    }
    if ((st = SDGetHbaDeviceDriverProperty(handle, &dev->DeviceDriverProperty)) != 0) {
        query_failed("SDGetHbaDeviceDriverProperty", st);
        discovery_failed(st);
    }
    if ((st = SDGetHbaDeviceNodeProperty(handle, &dev->DeviceNodeProperty)) != 0) {
        query_failed("SDGetHbaDeviceNodeProperty", st);
        discovery_failed(st);
    }
    if ((st = SDGetHbaDevicePortProperty(handle, 0, &dev->DevicePortProperty)) != 0) {
        query_failed("SDGetHbaDevicePortProperty", st);
        discovery_failed(st);
    }
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    const uint8_t *pid = dev->DevicePortProperty.PortId;
    CoreLogMessage(CORE_MSG_DEBUG, "CreateNewNLXDevice WWPN: " CORE_WWN_FMT " PortID: %02x:%02x:%02x", CORE_WWN_ARGS(w),
                   pid[0], pid[1], pid[2]);

    const char *model = dev->DeviceNodeProperty.Model;
    if ((st = SDGetBeaconControl(handle, &dev->DeviceBeaconState)) != 0 &&
        memmem(model, strnlen(model, sizeof(dev->DeviceNodeProperty.Model)), "23", 2) != nullptr)
        query_failed("SDGetBeaconControl", st);
    if ((st = SDGetStatistics(handle, 0, &dev->DeviceStatistics)) != 0)
        query_failed("SDGetStatistics", st);

    NvmeHostInfo *host = static_cast<NvmeHostInfo *>(CoreZMalloc(sizeof(NvmeHostInfo)));
    if (host != nullptr) {
        if ((st = SDGetNVMeHostInfo(handle, 0, host)) == 0)
            dev->DeviceNVMeHostInfo = *host;
        else
            query_failed("SDGetNVMeHostInfo", st);
        CoreFree(host);
    }

    // Two reads as the text has them: the access library does not read the
    // third argument, so both images are the adapter's current NVRAM.
    dev->DeviceReserved1 = 0;
    dev->DeviceReserved2 = 0;
    if ((st = core_get_nvram(handle, 0, 2, dev->DeviceInitialNVRAM, sizeof(dev->DeviceInitialNVRAM))) != 0)
        query_failed("SDGetNVRam", st);
    if ((st = core_get_nvram(handle, 0, 1, dev->DeviceCurrentNVRAM, sizeof(dev->DeviceCurrentNVRAM))) != 0)
        query_failed("SDGetNVRam", st);

    if (CoreGetTargestLUNDiscoveryOption() != 0)
        discover_targets(dev);

    if (AddDeviceToDeviceList(dev) != 0) {
        CoreLogMessage(CORE_MSG_WARNING, "Duplicate device found: Instance = (%d)", instance);
        DeleteDevice(dev);
        return;
    }
    if ((st = SDEnableAen(handle)) == 0) {
        dev->DeviceCoreFlags |= CORE_DEVFLAG_AEN_ENABLED;
    } else {
        query_failed("SDEnableAen", st);
        dev->DeviceCoreFlags &= ~CORE_DEVFLAG_AEN_ENABLED;
    }
}

ZC_EXPORT uint32_t CoreInitializeDevices(void)
{
    uint32_t waits = 0; // shared by all instances, reset by a successful open
    uint32_t instance = 0;
    g_discoveryStatus = 0;
    while (instance <= kLastInstance) {
        uint32_t handle = 0;
        SDStatus st = SDOpenDevice(instance, &handle);
        if (st == 0) {
            CoreLogMessage(CORE_MSG_DEBUG, "Found Zastrel HBA - instance (%d)", instance);
            waits = 0;
            CreateNewNLXDevice(handle, instance);
            instance++;
        } else if (st == SD_ERR_UNSUPPORTED_VERSION) {
            if (waits >= kOpenWaits) {
                CoreLogMessage(CORE_MSG_INFO,
                               "Found *UNSUPPORTED* Zastrel HBA - instance (%d) -- Please check the README file for "
                               "supported adapters and driver versions.",
                               instance);
                instance++;
                continue;
            }
            waits++;
            CoreLogMessage(CORE_MSG_DEBUG, "SDOpenDevice(%d, xx) failed (0x%x) (%s), Retrying after a sleep...",
                           instance, st, SDGetErrorString(st));
            OSSSleep(kOpenWaitSeconds);
        } else if (st == SD_ERR_DEVICE_NOT_FOUND) {
            break;
        } else {
            CoreLogMessage(CORE_MSG_ERROR, "SDOpenDevice(%d, xx) failed (0x%x) (%s) skipping", instance, st,
                           SDGetErrorString(st));
            discovery_failed(st);
            instance++;
        }
    }
    // The port list ends where the driver stopped answering, not where its
    // ports end.
    if (g_discoveryStatus == 0) {
        SDStatus listed = SDGetDiscoveryStatus();
        if (listed != 0)
            discovery_failed(listed);
    }
    if (g_discoveryStatus != 0)
        CoreLogMessage(CORE_MSG_ERROR, "CoreInitializeDevices: the driver did not answer for every port (0x%x)",
                       g_discoveryStatus);
    // The access library lists physical ports before the virtual ports that
    // do not fit; those are not managed, and the log says so.
    if (instance > kLastInstance) {
        uint32_t ports = SDGetNumberOfAdapters();
        if (ports > kLastInstance + 1)
            CoreLogMessage(CORE_MSG_INFO, "%u ports beyond instance %u are not managed", ports - kLastInstance - 1,
                           kLastInstance);
    }
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        RetrieveSecureInfoForTargets(d);
    if (CoreGetTargestLUNDiscoveryOption() != 0)
        CoreUpdateLunOSDeviceName();
    return 0;
}

ZC_EXPORT uint32_t CoreGetDiscoveryStatus(void) { return g_discoveryStatus; }

// A re-initialize the driver did not answer keeps the devices it had: each
// takes the handle of its port (by port name) in the new list, 0 where the
// driver did not answer for it, and the new records are dropped, closing
// the ports no kept device names. With none kept, the new list stays.
static void keep_devices(const CoreDeviceList &kept)
{
    if (kept.DeviceHead == nullptr)
        return;
    for (CoreDevice *k = kept.DeviceHead; k != nullptr; k = k->Next) {
        CoreDevice *d = FindNLXAPIAdapterByWWPN(k->DevicePortProperty.WWPN);
        if (d == nullptr)
            continue;
        k->DeviceHandle = d->DeviceHandle;
        k->DeviceInstance = d->DeviceInstance;
        k->DeviceCoreFlags = (k->DeviceCoreFlags & ~CORE_DEVFLAG_AEN_ENABLED) |
                             (d->DeviceCoreFlags & CORE_DEVFLAG_AEN_ENABLED);
        d->DeviceHandle = 0;
        d->DeviceCoreFlags &= ~CORE_DEVFLAG_AEN_ENABLED;
    }
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr;) {
        CoreDevice *next = d->Next;
        if (d->DeviceHandle == 0)
            core_free_device_record(d);
        else
            DeleteDevice(d);
        d = next;
    }
    *GetDeviceList() = kept;
}

ZC_EXPORT uint32_t CoreReinitializeDevices(uint32_t reason)
{
    // The devices are set aside with their handles given back (the last
    // close unloads the access library, the discovery loads it again) until
    // the new list is known to be whole.
    CoreDeviceList kept = *GetDeviceList();
    InitDeviceList();
    for (CoreDevice *k = kept.DeviceHead; k != nullptr; k = k->Next)
        if (k->DeviceHandle != 0) // 0: kept by a failed re-initialize without its port
            core_release_device(k);
    CoreInitializeDevices();
    const uint32_t discovery = CoreGetDiscoveryStatus();
    if (discovery != 0) {
        CoreLogMessage(CORE_MSG_ERROR,
                       "CoreReinitializeDevices: the driver did not answer for every port (0x%x), the device list is kept",
                       discovery);
        keep_devices(kept);
        OSSUpdateCoreDevices();
        return CORE_FAIL;
    }
    OSSUpdateCoreDevices();
    for (CoreDevice *c = kept.DeviceHead; c != nullptr;) {
        CoreDevice *next = c->Next;
        CoreDevice *d = FindDeviceInDeviceList(c);
        if (d != nullptr)
            d->DeviceState = c->DeviceState & kKeptStateBits;
        else
            CoreLogMessage(CORE_MSG_DEBUG, "DeviceStatePersist: Cannot find HBA - instance (%d) to maintain",
                           c->DeviceInstance);
        core_free_device_record(c);
        c = next;
    }
    CoreDevice *first = GetDeviceList()->DeviceHead;
    if (first != nullptr)
        CoreGenerateHostNotificationAlarm(first->DeviceInstance, reason, 0, nullptr);
    return 0;
}

ZC_EXPORT uint32_t ApplyDeviceConfiguration(void)
{
    uint32_t result = GetDeviceList()->DeviceHead == nullptr ? CORE_FAIL : 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr && result == 0; d = d->Next) {
        CheckAndAddNewTargets(d);
        result = SaveDeviceConfiguration(d);
        if (result == 0)
            result = UpdateDeviceConfiguration(d, 0);
    }
    uint32_t reinit = CoreReinitializeDevices(1);
    return result != 0 ? result : reinit;
}

ZC_EXPORT uint32_t CoreTargetDeviceReplacement(CoreDevice *dev, const uint8_t *old_wwnn, const uint8_t *old_wwpn,
                                               const uint8_t *old_port_id, const uint8_t *new_wwnn,
                                               const uint8_t *new_wwpn, const uint8_t *new_port_id)
{
    CoreTarget *old_t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, old_wwnn, old_wwpn, old_port_id);
    if (old_t == nullptr) {
        CoreLogMessage(CORE_MSG_WARNING, "CoreTargetDeviceReplacement: Unable to find old device");
        return CORE_FAIL;
    }
    CoreTarget *new_t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, new_wwnn, new_wwpn, new_port_id);
    if (new_t == nullptr) {
        CoreLogMessage(CORE_MSG_WARNING, "CoreTargetDeviceReplacement: Unable to find new device");
        return CORE_FAIL;
    }
    PortDatabaseEntry old_e;
    PortDatabaseEntry new_e;
    entry_of(old_t, &old_e);
    entry_of(new_t, &new_e);
    SDStatus st = SDSwapTargetDevice(dev->DeviceHandle, &old_e, &new_e, 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "CoreTargetDeviceReplacement: Failed to perform device replacement (0x%x) (%s)",
                       st, SDGetErrorString(st));
        return CORE_FAIL;
    }
    return CoreReinitializeDevices(1);
}
