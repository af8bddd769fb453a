// Creation and deletion of NPIV virtual ports through the driver, keeping
// the adapter list and the physical port's virtual-port slots in step.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "inventory.h"
#include "nvram_image.h"

namespace {

VPortCreateResult *g_createResult = nullptr;

#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

void model_of(const CoreDevice *dev, char *out, size_t size)
{
    char raw[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(raw, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    core_copy(out, size, raw);
}

// The model text without trailing blanks, "-S" added for Sun adapters.
void trimmed_model(const CoreDevice *dev, char *out, size_t size)
{
    char raw[64] = {0};
    model_of(dev, raw, sizeof(raw));
    size_t n = strlen(raw);
    while (n > 0 && raw[n - 1] == ' ')
        raw[--n] = '\0';
    if (isSUNHBA(dev) && strstr(raw, "-S") == nullptr)
        s_strcat(raw, sizeof(raw), "-S");
    core_copy(out, size, raw);
}

void say(uint32_t result, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void say(uint32_t result, const char *fmt, ...)
{
    char text[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    inv_report(result, text);
}

bool valid_wwpn(const uint8_t *w) { return w != nullptr && IsWwpnValid(w) != 0; }

} // namespace

ZC_EXPORT VPortCreateResult *CreateVirtualPortAdapter(VPortCreateRequest *req)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortAdapter: Enter...");
    if (g_createResult == nullptr)
        g_createResult = static_cast<VPortCreateResult *>(CoreZMalloc(sizeof(VPortCreateResult)));
    if (g_createResult == nullptr || req == nullptr)
        return g_createResult;
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(req->Instance);
    if (dev == nullptr) {
        // No such port: the result must not keep an earlier success.
        g_createResult->Status = SD_ERR_DEVICE_NOT_FOUND;
        return g_createResult;
    }
    uint32_t id = 0;
    uint32_t st = SDCreateVport(dev->DeviceHandle, req->NodeName, req->PortName, req->Options, &id);
    if (st != 0) {
        char model[33];
        model_of(dev, model, sizeof(model));
        CoreLogMessage(CORE_MSG_DEBUG,
                       "CreateVirtualPortAdapter: Error creating VPort from physical port instance %d - %s (0x%x - %s)!",
                       dev->DeviceInstance, model, st, SDGetErrorString(st));
        g_createResult->Status = st;
        return g_createResult;
    }
    VirtualPortInfo *info = FindVPortByVPortID(dev->DeviceInstance, id);
    if (info == nullptr) {
        g_createResult->VPortId = id;
        g_createResult->Status = 283;
        return g_createResult;
    }
    req->VPortId = info->VPortId;
    g_createResult->VPortId = info->VPortId;
    g_createResult->Info[0] = info->Info[0];
    g_createResult->Info[1] = info->Info[1];
    g_createResult->Status = 0;
    CoreLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortAdapter: VPort WWPN: " WWN_FMT, WWN_ARGS(req->PortName));
    CoreFree(info);
    return g_createResult;
}

ZC_EXPORT uint32_t DeleteVirtualPort(const VPortDeleteRequest *req)
{
    CoreDevice *dev = req != nullptr ? FindDeviceInDeviceListByDeviceNumber(req->Instance) : nullptr;
    if (dev == nullptr)
        return 281;
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPort: HBA instance = %d", req->Instance);
    uint32_t st = SDDeleteVport(dev->DeviceHandle, req->VPortId);
    if (st == 0)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPort: Error deleting vPort %d of HBA instance %d (0x%x - %s)",
                   req->VPortId, req->Instance, st, SDGetErrorString(st));
    return 281;
}

ZC_EXPORT uint32_t AddNewvPortToAdapterList(const CoreDevice *dev, const VPortCreateRequest *req)
{
    if (dev == nullptr || req == nullptr)
        return 280;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: HBA=%d WWNN=" WWN_FMT " WWPN=" WWN_FMT,
                   dev->DeviceInstance, WWN_ARGS(dev->DeviceNodeProperty.WWNN), WWN_ARGS(dev->DevicePortProperty.WWPN));
    uint32_t ssvid = core_nvram_image_value(dev, CoreImage::Initial, 128);
    uint32_t ssdid = core_nvram_image_value(dev, CoreImage::Initial, 127);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: ssvid=0x%x ssdid=0x%x", ssvid, ssdid);
    CoreAdapter *e = CreateNewAdapter();
    if (e == nullptr)
        return 280;
    e->Instance = dev->DeviceInstance;
    e->Handle = dev->DeviceHandle;
    e->BeaconState = dev->DeviceBeaconState;
    e->EnableStatus = 1;
    e->ConfigState = 0;
    e->OSInstance = 0;
    GetAdapterDescription(dev, e->Description, sizeof(e->Description));
    e->DeviceID = dev->DeviceChipProperty.DeviceId;
    e->SSVID = dev->DeviceChipProperty.SubVendorId;
    e->SSDID = dev->DeviceChipProperty.SubSystemId;
    char hexid[8];
    snprintf(hexid, sizeof(hexid), "%x", dev->DeviceChipProperty.DeviceId);
    e->ChipType = (uint16_t)strtoul(hexid, nullptr, 10);
    e->AdapterClass = CoreGetKZPType(dev) < 8 ? 1 : 2;
    char sn[32] = {0};
    GetSerialNo(dev, sn);
    core_copy(e->SerialNo, sizeof(e->SerialNo), sn);
    char model[33];
    model_of(dev, model, sizeof(model));
    WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: HBA=%d %s SN=%s", dev->DeviceInstance, model, sn);
    memcpy(e->WWNN, req->NodeName, 8);
    memcpy(e->WWPN, req->PortName, 8);
    GetStringWWN(e->WWNN, e->WWNNText, sizeof(e->WWNNText));
    GetStringWWN(e->WWPN, e->WWPNText, sizeof(e->WWPNText));
    core_copy(e->Model, sizeof(e->Model), model);
    memcpy(e->PortId, dev->DevicePortProperty.PortId, 3);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: HBA=%d %s PortID=%02x:%02x:%02x", dev->DeviceInstance,
                   model, e->PortId[0], e->PortId[1], e->PortId[2]);
    e->InterfaceType = 3;
    e->vPortId = (uint16_t)req->VPortId;
    e->vSANId = 0xFFFF;
    uint32_t qos = 0;
    if (IsQoSTypeChanged(dev, &qos, 1))
        WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: Current QoS Type=%d", qos);
    // Type 1 is priority QoS, any other bandwidth QoS.
    e->QoSType = qos == 1 ? 0 : 1;
    uint32_t rc = AddAdapterToAdapterList(e);
    if (rc != 0) {
        CoreFree(e);
        return rc;
    }
    CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
    if (phys != nullptr && req->VPortId < INV_VPORT_SLOTS && phys->vPortWWPN[req->VPortId] != nullptr) {
        memcpy(phys->vPortWWPN[req->VPortId], req->PortName, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "AddNewvPortToAdapterList: Adding physical HBA vPort array [%d] vPort %s",
                       req->VPortId, e->WWPNText);
    }
    SetQoSEnableState(e, "true", 1);
    return 0;
}

ZC_EXPORT uint32_t CreateVirtualPortHBA(const CoreDevice *dev)
{
    if (dev == nullptr) {
        say(8, "No compatible HBA(s) found in current system !");
        return 8;
    }
    char model[33];
    model_of(dev, model, sizeof(model));
    if (CoreGetKZPType(dev) < 9) {
        say(7, "Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model);
        return 7;
    }
    VPortCreateRequest *req = static_cast<VPortCreateRequest *>(CoreZMalloc(sizeof(VPortCreateRequest)));
    if (req == nullptr) {
        say(115, "Unable to allocate memory!");
        return 115;
    }
    req->Instance = dev->DeviceInstance;
    req->Options = 0;
    uint32_t result;
    uint8_t cand[8] = {0};
    uint32_t rc = GenerateVPortWWN(dev, cand, 0);
    if (rc != 0) {
        say(rc, "Duplicate vPort WWPN " WWN_FMT " (HBA %u - %s!", WWN_ARGS(cand), dev->DeviceInstance, model);
        result = rc;
    } else {
        // Without a parameter record the generated name is the port's name.
        const uint8_t *pn = g_UserVPortOption != nullptr ? g_UserVPortOption->PortName : cand;
        const uint8_t *nn = g_UserVPortOption != nullptr ? g_UserVPortOption->NodeName : cand;
        memcpy(req->PortName, pn, 8);
        memcpy(req->NodeName, nn, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortHBA: vPort WWN=" WWN_FMT, WWN_ARGS(req->PortName));
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortHBA: vPort WWN=" WWN_FMT, WWN_ARGS(req->NodeName));
        SetUpdateQoSListStatus(0);
        WEXOLogMessage(CORE_MSG_DEBUG, "CreateVirtualPortHBA: Calling CreateVirtualPortAdapter()...");
        VPortCreateResult *res = CreateVirtualPortAdapter(req);
        if (res != nullptr && res->Status == 0) {
            AddNewvPortToAdapterList(dev, req);
            say(0, "New vPort " WWN_FMT " of HBA %u was created successfully", WWN_ARGS(req->PortName),
                dev->DeviceInstance);
            result = 0;
        } else {
            say(280, "Unable to create vPort " WWN_FMT " of HBA %u (%s)!", WWN_ARGS(req->PortName), dev->DeviceInstance,
                model);
            result = 280;
        }
    }
    SetUpdateQoSListStatus(1);
    CoreFree(req);
    return result;
}

ZC_EXPORT uint32_t DeleteVirtualPortHBA(const CoreDevice *dev)
{
    if (dev == nullptr) {
        say(8, "No compatible HBA(s) found in current system !");
        return 8;
    }
    char model[64];
    trimmed_model(dev, model, sizeof(model));
    if (CoreGetKZPType(dev) < 9) {
        say(7, "Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model);
        return 7;
    }
    VPortDeleteRequest *req = static_cast<VPortDeleteRequest *>(CoreZMalloc(sizeof(VPortDeleteRequest)));
    if (req == nullptr) {
        say(115, "Unable to allocate memory!");
        return 115;
    }
    uint32_t result;
    const UserVPortOption *opt = g_UserVPortOption;
    if (opt == nullptr || opt->iGenType == 0) {
        result = 8;
        uint32_t deleted = 0, failed = 0;
        for (uint32_t id = 0; id < INV_VPORT_SLOTS; id++) {
            VirtualPortInfo *info = FindVPortByVPortID(dev->DeviceInstance, id);
            if (info == nullptr)
                continue;
            if (valid_wwpn(info->WWPN)) {
                WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPortHBA: pVirtualPortInfoStruct id=%d wwpn=" WWN_FMT "\n",
                               info->VPortId, WWN_ARGS(info->WWPN));
                CoreAdapter *e = FindAdapterInAdapterListByWWN(info->WWPN);
                if (e != nullptr && e->ConfigState == 1 && FindDeviceInDeviceListByDeviceWWPN(info->WWPN) != nullptr) {
                    req->Instance = dev->DeviceInstance;
                    req->VPortId = info->VPortId;
                    if (DeleteVirtualPort(req) == 0) {
                        result = DeleteAdapterNodeFromAdapterList(e);
                        deleted++;
                    } else {
                        failed++;
                    }
                }
            }
            CoreFree(info);
        }
        if (failed != 0) {
            say(281, "Unable to delete selected virtual port(s) of HBA %u (%s)!", dev->DeviceInstance, model);
            result = 281;
        } else if (deleted != 0) {
            say(0, "Configuration changed, %d vPort(s) of HBA %u - %s have been deleted.", deleted,
                dev->DeviceInstance, model);
            result = 0;
        } else {
            say(0, "No virtual port(s) of HBA %u - %s were selected!", dev->DeviceInstance, model);
            result = 8;
        }
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPortHBA: Delete a specific vPort");
        const uint8_t *pn = opt->PortName;
        CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(pn);
        CoreAdapter *e = vdev != nullptr ? FindAdapterInAdapterListByWWN(pn) : nullptr;
        VirtualPortInfo *info = e != nullptr ? FindVPortByVPortID(dev->DeviceInstance, e->vPortId) : nullptr;
        if (info == nullptr) {
            say(283, "Specified vPort " WWN_FMT " does not exist (HBA %u)!", WWN_ARGS(pn), dev->DeviceInstance);
            result = 283;
        } else {
            uint32_t id = info->VPortId;
            req->Instance = dev->DeviceInstance;
            req->VPortId = id;
            if (DeleteVirtualPort(req) == 0 && DeleteAdapterNodeFromAdapterList(e) == 0) {
                CoreAdapter *phys = FindAdapterInAdapterListByNLXDevice(dev);
                if (phys != nullptr && id < INV_VPORT_SLOTS && phys->vPortWWPN[id] != nullptr) {
                    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPortHBA: Deleting virtual port ID %d (" WWN_FMT ")...",
                                   id, WWN_ARGS(phys->vPortWWPN[id]));
                    memset(phys->vPortWWPN[id], 0, 8);
                }
                say(0, "Configuration changed, vPort " WWN_FMT " of HBA %u has been deleted.", WWN_ARGS(pn),
                    dev->DeviceInstance);
                result = 0;
            } else {
                say(281, "Unable to delete vPort " WWN_FMT " of HBA %u (%s)!", WWN_ARGS(pn), dev->DeviceInstance, model);
                result = 281;
            }
            CoreFree(info);
        }
    }
    CoreFree(req);
    WEXOLogMessage(CORE_MSG_DEBUG, "DeleteVirtualPortHBA: return with status=%d", result);
    return result;
}

ZC_EXPORT uint32_t DeletevPortInAdapterList(CoreAdapter *entry)
{
    if (entry == nullptr) {
        say(8, "No compatible HBA(s) found in current system !");
        return 8;
    }
    VPortDeleteRequest *req = static_cast<VPortDeleteRequest *>(CoreZMalloc(sizeof(VPortDeleteRequest)));
    if (req == nullptr) {
        say(115, "Unable to allocate memory!");
        return 115;
    }
    char model[33];
    core_copy(model, sizeof(model), entry->Model);
    uint32_t instance = entry->Instance;
    uint32_t result;
    const UserVPortOption *opt = g_UserVPortOption;
    if (opt != nullptr && opt->iGenType != 0) {
        uint8_t pn[8];
        memcpy(pn, entry->WWPN, 8);
        if (FindAdapterInAdapterList(entry) == nullptr) {
            say(283, "Specified vPort " WWN_FMT " does not exist (HBA %u)!", WWN_ARGS(pn), instance);
            result = 283;
        } else if (memcmp(pn, opt->PortName, 8) != 0) {
            result = 8;
        } else {
            req->Instance = instance;
            req->VPortId = entry->vPortId;
            if (DeleteVirtualPort(req) == 0 && DeleteAdapterNodeFromAdapterList(entry) == 0) {
                say(0, "Configuration changed, vPort " WWN_FMT " of HBA %u has been deleted.", WWN_ARGS(pn), instance);
                result = 0;
            } else {
                say(281, "Unable to delete vPort " WWN_FMT " of HBA %u (%s)!", WWN_ARGS(pn), instance, model);
                result = 281;
            }
        }
    } else {
        uint32_t deleted = 0, failed = 0;
        result = 8;
        for (uint32_t i = 0; i < INV_VPORT_SLOTS; i++) {
            const uint8_t *w = entry->vPortWWPN[i];
            if (!valid_wwpn(w))
                continue;
            CoreDevice *vdev = FindDeviceInDeviceListByDeviceWWPN(w);
            if (vdev == nullptr)
                continue;
            req->Instance = vdev->DeviceInstance;
            req->VPortId = i;
            if (DeleteVirtualPort(req) == 0) {
                CoreAdapter *ve = FindAdapterInAdapterListByWWN(w);
                if (ve != nullptr)
                    result = DeleteAdapterNodeFromAdapterList(ve);
                deleted++;
            } else {
                failed++;
            }
        }
        if (failed == 0) {
            say(0, "Configuration changed, %d vPort(s) of HBA %u - %s have been deleted.", deleted, instance, model);
            if (deleted != 0)
                result = 0;
        } else {
            say(281, "Unable to delete selected virtual port(s) of HBA %u (%s)!", instance, model);
            result = 281;
        }
    }
    CoreFree(req);
    return result;
}

ZC_EXPORT uint32_t CmdLineCreateVirtualPortsHBA(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 280;
    uint32_t mode = (uint32_t)WEXOPreferenceGetKeyValue("node.hba.virtual.wwn.random", 0);
    char model[33], clean[33] = {0};
    model_of(dev, model, sizeof(model));
    CleanStr(model, clean);
    SetMaxSupportedVPortsByDriver(dev, clean);
    int32_t available = GetNumberOfAvailableVports(dev);
    const UserVPortOption *opt = g_UserVPortOption;
    if (opt == nullptr)
        return 280;
    if (opt->iGenType == 1) {
        uint32_t rc = populateVPortWWNArray(dev->DevicePortProperty.WWPN, available < 1 ? available : 1, available, 2);
        if (rc != 0)
            return rc;
        return CreateVirtualPortHBA(dev);
    }
    int32_t n = available < (int32_t)opt->Count ? available : (int32_t)opt->Count;
    uint32_t result = populateVPortWWNArray(dev->DevicePortProperty.WWPN, n, available, mode);
    if (n < 1 || result != 0)
        return result;
    for (int32_t i = 0; i < n && i < INV_VPORT_SLOTS; i++) {
        uint32_t byte = g_VPortWWNs[i];
        if (byte == 0xFFFFFFFFu)
            continue;
        char arg[8];
        snprintf(arg, sizeof(arg), "%02x", byte & 0xFFu);
        result = ParseVportParameters(1, arg);
        if (result != 0)
            continue;
        uint8_t w[8];
        memcpy(w, dev->DevicePortProperty.WWPN, 8);
        w[1] = (uint8_t)byte;
        WEXOLogMessage(CORE_MSG_DEBUG, "CmdLineCreateVirtualPortsHBA: Creating virtual port wwpn[%d]=" WWN_FMT, i,
                       WWN_ARGS(w));
        result = CreateVirtualPortHBA(dev);
    }
    return result;
}

ZC_EXPORT uint32_t CmdLineDeleteVirtualPortHBA(const CoreDevice *dev)
{
    uint32_t rc = CmdLineListVirtualPortsHBA(dev);
    if (rc != 0)
        return rc;
    return DeleteVirtualPortHBA(dev);
}
