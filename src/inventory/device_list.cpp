// The command-line device list header and the adapter identity that the
// adapter list keys on: serial number and virtual port id, and the lookup
// of a virtual port in the driver by its id.
#include "../core/core.h"

static CoreDeviceList g_wexoDeviceList;

namespace {
constexpr uint32_t kVportSlots = 126;
constexpr size_t kVportInfoSize = 36;
constexpr size_t kVportInfoIdOffset = 8;
} // namespace

ZC_EXPORT CoreDeviceList *GetMyDeviceList(void) { return &g_wexoDeviceList; }

ZC_EXPORT void GetSerialNo(const CoreDevice *dev, char *out)
{
    if (dev == nullptr || out == nullptr)
        return;
    char vpd[32] = {0};
    uint32_t st = CORE_FAIL;
    if (CoreGetKZPType(dev) > 7)
        st = retrieveSpecificVpdField(dev, "SN", vpd, sizeof(vpd));
    if (st == 0) {
        core_copy(out, 32, vpd);
    } else {
        const char *sn = dev->DeviceNodeProperty.SerialNumber;
        size_t n = strnlen(sn, 31);
        memcpy(out, sn, n);
        out[n] = '\0';
    }
    CoreLogMessage(CORE_MSG_DEBUG, "GetSerialNo: HBA %u %.32s DeviceId 0x%04x SN=%s", dev->DeviceInstance,
                   dev->DeviceNodeProperty.Model, dev->DeviceChipProperty.DeviceId, out);
}

ZC_EXPORT void GetAdapterSerialNo(const CoreDevice *dev, char *out)
{
    if (out == nullptr)
        return;
    core_copy(out, 32, "N/A");
    if (dev == nullptr)
        return;
    const CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev);
    if (a != nullptr) {
        size_t n = strnlen(a->SerialNo, 31);
        memcpy(out, a->SerialNo, n);
        out[n] = '\0';
        return;
    }
    GetSerialNo(dev, out);
}

ZC_EXPORT uint16_t GetVirtualPortID(const CoreDevice *dev)
{
    return dev != nullptr ? dev->DeviceNodeProperty.VirtualPortId : 0;
}

ZC_EXPORT uint8_t *FindVPortByVPortID(uint32_t instance, uint32_t vport_id)
{
    const CoreDevice *dev = FindNLXDeviceInNLXDeviceList(instance);
    if (dev == nullptr)
        return nullptr;
    uint8_t *info = static_cast<uint8_t *>(CoreZMalloc(kVportInfoSize));
    if (info == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindVPortByVPortID: Unable allocated memory!");
        return nullptr;
    }
    for (uint32_t slot = 0; slot < kVportSlots; slot++) {
        memset(info, 0, kVportInfoSize);
        if (SDVportGetinfo(dev->DeviceHandle, slot, info) != 0)
            continue;
        uint32_t id;
        memcpy(&id, info + kVportInfoIdOffset, 4);
        if (id == vport_id) {
            WEXOLogMessage(CORE_MSG_DEBUG, "FindVPortByVPortID: Found matching vport %d", (int)vport_id);
            return info;
        }
    }
    CoreFree(info);
    return nullptr;
}
