// The device rebuild from the management core's device list, its release
// and the reinitialize around it.
#include <string.h>

#include "../conffiles/binding.h"
#include "../diag/diag.h"
#include "../flashupdate/flashupdate.h"
#include "../stats/port_stats.h"
#include "../stats/qos.h"
#include "inventory.h"
#include "read_scope.h"

namespace {

void log_record(const char *who, const CoreDevice *d)
{
    char serial[32] = {0};
    GetAdapterSerialNo(d, serial);
    const uint8_t *w = d->DevicePortProperty.WWPN;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   "%s: HBA %d Model=%.32s SN=%s Port=%d WWPN=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", who,
                   d->DeviceInstance, d->DeviceNodeProperty.Model, serial, GetPortIndex(d), w[0], w[1], w[2], w[3],
                   w[4], w[5], w[6], w[7]);
}

void log_list(const char *who, const CoreDevice *head)
{
    for (const CoreDevice *d = head; d != nullptr; d = d->Next)
        log_record(who, d);
}

// Serial number of a record, cut to 32 characters.
void serial_of(const CoreDevice *d, char *out)
{
    memset(out, 0, 33);
    GetAdapterSerialNo(d, out);
    out[32] = '\0';
}

} // namespace

ZC_EXPORT CoreDevice *BuildWEXODeviceList(CoreDevice *input)
{
    CoreDevice *head = nullptr;
    for (CoreDevice *d = input; d != nullptr; d = d->Next) {
        CoreDevice *c = inv_copy_device(d);
        if (c == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "BuildWEXODeviceList: Unable to allocate memory!");
            CloneFreeWEXODeviceList(head);
            return nullptr;
        }
        char sn[33];
        serial_of(c, sn);
        log_record("BuildWEXODeviceList", c);
        char other[33];
        if (head == nullptr) {
            head = c;
            continue;
        }
        serial_of(head, other);
        if (strcmp(other, sn) > 0) {
            c->Next = head;
            head->Prev = c;
            head = c;
            continue;
        }
        CoreDevice *at = head;
        while (at->Next != nullptr) {
            serial_of(at->Next, other);
            if (strcmp(other, sn) > 0)
                break;
            at = at->Next;
        }
        c->Next = at->Next;
        c->Prev = at;
        if (at->Next != nullptr)
            at->Next->Prev = c;
        at->Next = c;
    }
    log_list("BuildWEXODeviceList", head);
    RemoveAllAdaptersFromAdapterList();
    InitAdapterList();
    BuildAdapterEntryList(head);
    return head;
}

ZC_EXPORT void BuildWEXODevices(void)
{
    // The sort and the virtual-port lookups ask each port's serial number
    // many times over; the port's VPD is read once for the whole build.
    CoreReadScope scope;
    UpdatePhysicalPortNumbers();
    CoreDeviceList *core = GetDeviceList();
    CoreDevice *sorted = SortAdapterList(core);
    log_list("BuildWEXODevices", sorted);
    WEXOLogMessage(CORE_MSG_DEBUG, "BuildWEXODevices: Core device count=%d", core->DeviceCount);
    log_list("BuildWEXODevices", core->DeviceHead);
    CoreDevice *with_vports = AddVirtualPortsToAdapterList(sorted);
    log_list("BuildWEXODevices", with_vports);
    CoreDevice *final_list = BuildWEXODeviceList(with_vports);
    RemoveAllDevicesFromMyDeviceList();
    InitMyDeviceList();
    WexoDeviceList *l = GetMyDeviceList();
    for (CoreDevice *d = final_list; d != nullptr;) {
        CoreDevice *next = d->Next;
        core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
        d = next;
    }
    CloneFreeWEXODeviceList(sorted);
    CloneFreeWEXODeviceList(with_vports);
    for (CoreDevice *d = l->DeviceHead; d != nullptr; d = d->Next) {
        const DeviceNodeProperty &n = d->DeviceNodeProperty;
        uint32_t flash = n.FlashFirmwareVersion;
        log_record("BuildWEXODevices", d);
        WEXOLogMessage(CORE_MSG_DEBUG, "BuildWEXODevices: Running FW version: %.32s Flash FW version: %d.%02d.%02d",
                       n.FirmwareVersion, flash & 0xFF, (flash >> 8) & 0xFF, (flash >> 16) & 0xFF);
        if (isVirtualPortHBA(d) == 0) {
            updateModelStrForSingleBIOSHBA(d);
            UpdateAdapterEntryList(d);
        }
        if (isSingleBIOSChipOEM(d) == 12)
            UpdateHBAVersionForOEM(d);
        WEXOLogMessage(CORE_MSG_DEBUG, "BuildWEXODevices: Adjusting QoS settings...");
        AddjustVirtualPortsQoS(d);
    }
    if (WEXOPreferenceGetKeyValue("node.hba.virtual.vf.enable", 0) != 0)
        CreateUservSANs();
}

ZC_EXPORT void FreeMyDeviceList(uint32_t flag)
{
    DeleteAllDeviceFromDisableDiagList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: DeleteAllDeviceFromDisableDiagList done");
    FreePersistentDeviceList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: FreePersistentDeviceList done");
    FreeSetFeatureResultList();
    FreeGetFeatureResultList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: feature result lists freed");
    FreeBeaconTargetList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: FreeBeaconTargetList done");
    FreeHBAStatisticList();
    FreeDiagLoopBackList();
    FreeDiagRWBufferList();
    FreeHBABoardTempList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: statistics and diagnostics lists freed");
    RemoveAllDevicesFromMyDeviceList();
    InitMyDeviceList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: device list freed");
    RemoveAllAdaptersFromAdapterList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: adapter list freed");
    if (flag != 0)
        FreeUserVportOptions();
    FreeUservSANList();
    freeUserOptionROMReq();
    FreeQoSLunList();
    // The QoS model copies the adapter list just freed: the next QoS
    // operation builds it from the new one.
    FreeQoSList();
    WEXOLogMessage(CORE_MSG_DEBUG, "FreeMyDeviceList: done");
}

ZC_EXPORT uint32_t WEXOReinitializeDevices(void)
{
    tavpDiagnosticsPrint("Refreshing...\n");
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: Enter...");
    if (g_ResourcesDeallocated == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: Shutting Down...");
        OSSStopCorePollingLoop();
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: OSSStopCorePollingLoop done");
        CoreUninitialize();
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: CoreUninitialize done");
        FreeMyDeviceList(1);
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: FreeMyDeviceList done");
        WEXOUnInitializeLogFile();
        WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: WEXOUnInitializeLogFile done");
        g_ResourcesDeallocated = 1;
    }
    CorePreInitialize();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: CorePreInitialize done");
    CoreInitialize();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: CoreInitialize done");
    CoreInitializeDevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: CoreInitializeDevices done");
    OSSPostInitializeDevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: OSSPostInitializeDevices done");
    getHostSystemType();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: getHostSystemType done");
    WEXOGetFabricScanningOption();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: WEXOGetFabricScanningOption done");
    BuildWEXODevices();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: BuildWEXODevices done");
    CoreInitializeTargets();
    WEXOLogMessage(CORE_MSG_DEBUG, "WEXOReinitializeDevices: CoreInitializeTargets done");
    g_ResourcesDeallocated = 0;
    tavpPrint("Done.");
    return 0;
}
