// The command line's device overview, a port's NVMe host identity and the
// user alias of a port or of every port of an adapter.
#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "inventory.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";

void port_line(const CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *d = core_copy_device(record, &mine);
    char status[32] = {0};
    uint32_t word = GetAdapterStatus(d, status, sizeof(status));
    const char *speed = word == 0 ? inv_port_speed_text(d->DevicePortProperty.PortSpeed) : "";
    char wwpn[24];
    inv_wwn_text(d->DevicePortProperty.WWPN, wwpn, sizeof(wwpn));
    char line[256];
    if (isVirtualPortHBA(d) != 0)
        snprintf(line, sizeof(line), "  vPort %2d WWPN %s (HBA instance %2u) %s %s", GetVirtualPortID(d), wwpn,
                 d->DeviceInstance, status, speed);
    else if (isFCOeHBA(d) != 0)
        snprintf(line, sizeof(line), "  FCoE Engine");
    else
        snprintf(line, sizeof(line), "  Port  %2d WWPN %s (HBA instance %2u) %s %s", GetPortIndex(d), wwpn,
                 d->DeviceInstance, status, speed);
    tavpPrint(line);
}

} // namespace

ZC_EXPORT uint32_t DisplayZastrelDevices(void)
{
    if (bXmlOutPut != 0)
        return 0;
    WexoDeviceList *list = GetMyDeviceList();
    if (list->DeviceCount == 0 || list->DeviceHead == nullptr) {
        tavpPrint(kNoHba);
        return 8;
    }
    char previous[32] = {0};
    uint32_t repeats = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        char model[40] = {0};
        inv_model_text(d, model, sizeof(model));
        char serial[32] = {0};
        GetAdapterSerialNo(d, serial);
        serial[sizeof(serial) - 1] = '\0';
        if (d == list->DeviceHead || striscmp(serial, previous) != 0)
            inv_print("HBA Model %s (SN %s):", model, serial);
        else
            repeats++;
        core_copy(previous, sizeof(previous), serial);
        port_line(d);
    }
    inv_separator();
    uint32_t total = list->DeviceCount - repeats;
    if (total == 0)
        tavpPrint(kNoHba);
    else
        inv_print("Total Zastrel HBA(s) : %u\n", total);
    return 0;
}

ZC_EXPORT uint32_t DisplayNVMeHostInfo(CoreDevice *dev, uint32_t bits)
{
    if (dev == nullptr)
        return 8;
    NvmeHostInfo *info = static_cast<NvmeHostInfo *>(CoreZMalloc(sizeof(NvmeHostInfo)));
    if (info == nullptr)
        return 8;
    SDStatus st = SDGetNVMeHostInfo(dev->DeviceHandle, 0, info);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayNVMeHostInfo: SDGetNVMeHostInfo() return 0x%X (%s)", st,
                   SDGetErrorString(st));
    if (bits & 1u) {
        if (st == 0) {
            char nqn[sizeof(info->HostNqn) + 1] = {0};
            memcpy(nqn, info->HostNqn, sizeof(info->HostNqn));
            inv_print("Host NQN       : %s", nqn);
        } else {
            tavpPrint("Host NQN       : N/A");
        }
    }
    if (bits & 2u) {
        char id[33] = {0};
        for (int i = 0; i < 16; i++)
            snprintf(id + 2 * i, 3, "%02x", info->HostId[i]);
        inv_print("Host ID        : %s", id);
    }
    CoreFree(info);
    return st == 0 ? 0 : 8;
}

ZC_EXPORT uint32_t UpdateAdapterAlias(CoreDevice *dev, const char *alias, uint32_t kind)
{
    if (dev == nullptr) {
        inv_report(8, "Cannot find the selected HBA!");
        return 8;
    }
    char text[256];
    if (kind != 0) {
        char wwpn[24];
        inv_wwn_text(dev->DevicePortProperty.WWPN, wwpn, sizeof(wwpn));
        uint32_t rc = SetAdapterAlias(dev, alias, kind);
        if (rc != 0)
            snprintf(text, sizeof(text), "Failed to update alias of HBA WWPN %s!", wwpn);
        else
            snprintf(text, sizeof(text), "Update completed. Changes have been saved to HBA WWPN %s!", wwpn);
        inv_report(rc, text);
        return 0;
    }
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    serial[sizeof(serial) - 1] = '\0';
    uint32_t failures = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        char other[32] = {0};
        GetAdapterSerialNo(d, other);
        other[sizeof(other) - 1] = '\0';
        if (striscmp(serial, other) == 0 && SetAdapterAlias(d, alias, 0) != 0)
            failures++;
    }
    char wwnn[24];
    inv_wwn_text(dev->DeviceNodeProperty.WWNN, wwnn, sizeof(wwnn));
    if (failures != 0)
        snprintf(text, sizeof(text), "Failed to update alias of HBA WWNN %s!", wwnn);
    else
        snprintf(text, sizeof(text), "Update completed. Changes have been saved to HBA WWNN %s!", wwnn);
    inv_report(failures, text);
    return failures;
}
