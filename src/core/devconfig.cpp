// Device configuration and NVRAM preservation: a device's failover LUN
// data and target data written to the configuration store, and the
// adapter-specific values carried from the adapter's NVRAM images into a
// new image before it is written.
#include "../conffiles/conffiles.h"
#include "discovery.h"
#include "nvram_image.h"

using namespace core_disc;

namespace {

bool lun_configured(const CoreTarget *t)
{
    if (t->TargetBindState == 1)
        return false;
    bool mp6 = (t->TargetMultipathControl & 0x40) != 0;
    bool nmp6 = (t->TargetNonMultipathControl & 0x40) != 0;
    return (!mp6 && !nmp6) || (mp6 && t->TargetNonMultipathControl != 255);
}

bool target_configured(const CoreTarget *t)
{
    if (t->TargetBindState == 1 || (t->TargetNonMultipathControl & 0x40) != 0)
        return false;
    return (t->TargetMultipathControl & 0x40) == 0 || t->TargetNonMultipathControl < 255;
}

// The LUN bytes of a target's LUNs, when the target carries them.
void write_lun_bytes(const CoreTarget *t, uint8_t *entry, bool masked)
{
    if ((t->TargetAgentFlags & 0x40) == 0)
        return;
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunID < 4096)
            entry[FO_LUN_ENTRY_LUNS + l->LunID] = masked ? 0 : l->LunMaskState;
}

bool in_lun_list(uint8_t *list, const CoreTarget *t)
{
    uint32_t n = fo_count(list);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = fo_lun_entry(list, i);
        if (memcmp(e, t->DiscTargetProperty.WWNN, 8) == 0 && memcmp(e + 8, t->DiscTargetProperty.WWPN, 8) == 0)
            return true;
    }
    return false;
}

bool in_target_list(uint8_t *list, const CoreTarget *t, bool by_name)
{
    uint32_t n = fo_count(list);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = fo_target_entry(list, i);
        if (by_name ? memcmp(e + 16, t->DiscTargetProperty.WWNN, 8) == 0 &&
                          memcmp(e + 24, t->DiscTargetProperty.WWPN, 8) == 0
                    : memcmp(e + 12, t->DiscTargetProperty.PortId, 3) == 0)
            return true;
    }
    return false;
}

// Appends a copy of entry to a list; false when the list is full.
bool append_entry(uint8_t *list, const uint8_t *entry, uint32_t size)
{
    uint32_t n = fo_count(list);
    if (n >= FO_LIST_MAX_ENTRIES)
        return false;
    memcpy(list + FO_LIST_HEADER + (size_t)n * size, entry, size);
    set_fo_count(list, n + 1);
    return true;
}

uint32_t save_lun_data(CoreDevice *dev, const FoHbaData &hba)
{
    uint8_t *cur = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_DATA_SIZE));
    uint8_t *out = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_DATA_SIZE));
    if (cur == nullptr || out == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "SaveLinuxDeviceConfiguration: Unable to allocate memory for Lun data");
        CoreFree(cur);
        CoreFree(out);
        return CORE_FAIL;
    }
    uint32_t rc = CORE_FAIL;
    uint32_t st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(cur), 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "SaveLinuxDeviceConfiguration: Unable to get lun data (0x%x) (%s)", st,
                       SDGetErrorString(st));
    } else {
        uint32_t n = fo_count(cur);
        for (uint32_t i = 0; i < n; i++) {
            uint8_t *e = fo_lun_entry(cur, i);
            CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e, e + 8);
            if (t == nullptr)
                continue;
            if (!lun_configured(t)) {
                CoreLogMessage(CORE_MSG_DEBUG, "SaveLinuxDeviceConfiguration: Dropping target (" CORE_WWN_FMT
                                               ") from FOLunDataList", CORE_WWN_ARGS(e + 8));
                continue;
            }
            write_lun_bytes(t, e, false);
            append_entry(out, e, FO_LUN_ENTRY_SIZE);
        }
        uint8_t *fresh = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_ENTRY_SIZE));
        for (CoreTarget *t = dev->TargetHead; t != nullptr && fresh != nullptr; t = t->Next) {
            if (in_lun_list(out, t) || !lun_configured(t))
                continue;
            CoreLogMessage(CORE_MSG_DEBUG, "Adding newly configured target (" CORE_WWN_FMT ") to FOLunDataList",
                           CORE_WWN_ARGS(t->DiscTargetProperty.WWPN));
            memset(fresh, 0, FO_LUN_ENTRY_SIZE);
            memcpy(fresh, t->DiscTargetProperty.WWNN, 8);
            memcpy(fresh + 8, t->DiscTargetProperty.WWPN, 8);
            fresh[19] = (uint8_t)t->DiscTargetProperty.TargetID;
            memset(fresh + FO_LUN_ENTRY_LUNS, 0x80, FO_LUN_ENTRY_SIZE - FO_LUN_ENTRY_LUNS);
            write_lun_bytes(t, fresh, false);
            append_entry(out, fresh, FO_LUN_ENTRY_SIZE);
        }
        CoreFree(fresh);
        st = ISDFoSetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(out), 1);
        if (st != 0)
            CoreLogMessage(CORE_MSG_ERROR, "SaveLinuxDeviceConfiguration: Unable to update lun data - (0x%x) (%s)", st,
                           SDGetErrorString(st));
        else
            rc = 0;
    }
    CoreFree(cur);
    CoreFree(out);
    return rc;
}

uint32_t save_target_data(CoreDevice *dev, const FoHbaData &hba)
{
    uint8_t *cur = static_cast<uint8_t *>(CoreZMalloc(FO_TARGET_DATA_SIZE));
    uint8_t *out = static_cast<uint8_t *>(CoreZMalloc(FO_TARGET_DATA_SIZE));
    uint32_t rc = CORE_FAIL;
    if (cur == nullptr || out == nullptr) {
        CoreFree(cur);
        CoreFree(out);
        return CORE_FAIL;
    }
    uint32_t st = ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(cur), 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_WARNING, "SaveLinuxDeviceConfiguration: Unable to get target data (0x%x) (%s)", st,
                       SDGetErrorString(st));
    } else {
        uint32_t n = fo_count(cur);
        for (uint32_t i = 0; i < n; i++) {
            uint8_t *e = fo_target_entry(cur, i);
            CoreTarget *t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, e + 16, e + 24, e + 12);
            if (t == nullptr)
                continue;
            if (!target_configured(t)) {
                CoreLogMessage(CORE_MSG_DEBUG, "SaveLinuxDeviceConfiguration: Dropping target (" CORE_WWN_FMT
                                               ") from FOPortSummaryList", CORE_WWN_ARGS(e + 24));
                continue;
            }
            e[8] = t->TargetNonMultipathControl;
            e[3] = (uint8_t)t->DiscTargetProperty.TargetID;
            append_entry(out, e, FO_TARGET_ENTRY_SIZE);
        }
        uint32_t by_name = 1;
        bool name = isBindByPortName(dev, &by_name) != 0 || by_name != 0;
        for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
            if (in_target_list(out, t, name) || !target_configured(t))
                continue;
            CoreLogMessage(CORE_MSG_DEBUG,
                           "Adding newly configured target (" CORE_WWN_FMT ") with target 0x%x  to FOPortSummaryList",
                           CORE_WWN_ARGS(t->DiscTargetProperty.WWPN), t->DiscTargetProperty.TargetID);
            uint8_t e[FO_TARGET_ENTRY_SIZE] = {0};
            e[0] = 0xFF;
            e[1] = 0xFF;
            e[2] = (uint8_t)t->DiscTargetProperty.BusNumber;
            e[3] = (uint8_t)t->DiscTargetProperty.TargetID;
            memcpy(e + 4, &t->TargetFlags, 4);
            e[8] = t->TargetNonMultipathControl;
            memcpy(e + 10, &t->TargetPortDbWord, 2);
            memcpy(e + 12, t->DiscTargetProperty.PortId, 3);
            memcpy(e + 16, t->DiscTargetProperty.WWNN, 8);
            memcpy(e + 24, t->DiscTargetProperty.WWPN, 8);
            append_entry(out, e, FO_TARGET_ENTRY_SIZE);
        }
        st = ISDFoSetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(out), 1);
        if (st != 0)
            CoreLogMessage(CORE_MSG_ERROR, "SaveLinuxDeviceConfiguration: Unable to update target data - (0x%x) (%s)",
                           st, SDGetErrorString(st));
        else
            rc = 0;
    }
    CoreFree(cur);
    CoreFree(out);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t SaveDeviceConfiguration(CoreDevice *dev) { return SaveLinuxDeviceConfiguration(dev); }

ZC_EXPORT uint32_t SaveLinuxDeviceConfiguration(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    FoHbaData hba = hba_record(dev);
    if (save_lun_data(dev, hba) != 0)
        return CORE_FAIL;
    return save_target_data(dev, hba);
}

ZC_EXPORT uint32_t UpdateDeviceConfiguration(CoreDevice *dev, uint16_t selector)
{
    if (dev == nullptr)
        return CORE_FAIL;
    if (dev->TargetHead == nullptr)
        return 0;
    FoHbaData hba = hba_record(dev);
    uint8_t *cur = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_DATA_SIZE));
    uint8_t *kept = static_cast<uint8_t *>(CoreZMalloc(FO_LUN_DATA_SIZE));
    if (cur == nullptr || kept == nullptr) {
        CoreLogMessage(CORE_MSG_ERROR, "UpdateDeviceConfiguration: Unable to allocate memory for Lun data");
        CoreFree(cur);
        CoreFree(kept);
        return CORE_FAIL;
    }
    uint32_t st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(cur), 0);
    if (st == 0)
        st = ISDFoGetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(kept), 1);
    if (st == FO_ERR_NO_STORED_DATA || st == FO_ERR_NO_STORED_DATA2) {
        memset(kept, 0, FO_LUN_DATA_SIZE);
        st = 0;
    }
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "UpdateDeviceConfiguration: Unable to get lun data (0x%x) (%s)", st,
                       SDGetErrorString(st));
        CoreFree(cur);
        CoreFree(kept);
        return CORE_FAIL;
    }
    uint32_t n = fo_count(cur);
    for (uint32_t i = 0; i < n; i++) {
        uint8_t *e = fo_lun_entry(cur, i);
        CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e, e + 8);
        if (t == nullptr)
            continue;
        if (t->TargetBindState == 1) {
            t->TargetNonMultipathControl = 0x40;
            CoreLogMessage(CORE_MSG_DEBUG,
                           "LUN Not adding unbound target (" CORE_WWN_FMT ") to FOPortSummaryList [mp=%02x, nmp=%02x]",
                           CORE_WWN_ARGS(e + 8), t->TargetMultipathControl, t->TargetNonMultipathControl);
        }
        e[19] = (uint8_t)t->DiscTargetProperty.TargetID;
        bool masked = (t->TargetMultipathControl & 0x40) == 0 && (t->TargetNonMultipathControl & 0x40) != 0;
        write_lun_bytes(t, e, masked);
    }
    st = ISDFoSetLunData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_lun_list(cur), selector);
    CoreFree(cur);
    CoreFree(kept);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "UpdateDeviceConfiguration: Unable to update lun data - (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return CORE_FAIL;
    }
    uint8_t *tl = static_cast<uint8_t *>(CoreZMalloc(FO_TARGET_DATA_SIZE));
    if (tl == nullptr)
        return CORE_FAIL;
    st = ISDFoGetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(tl), 0);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_WARNING, "UpdateDeviceConfiguration: Unable to get target data (0x%x) (%s)", st,
                       SDGetErrorString(st));
        CoreFree(tl);
        return CORE_FAIL;
    }
    n = fo_count(tl);
    for (uint32_t i = 0; i < n; i++) {
        uint8_t *e = fo_target_entry(tl, i);
        CoreTarget *t = FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, e + 16, e + 24, e + 12);
        if (t == nullptr) {
            CoreLogMessage(CORE_MSG_DEBUG,
                           "Target Not found from FO data WWPN (" CORE_WWN_FMT "), PID (%02x:%02x:%02x)",
                           CORE_WWN_ARGS(e + 24), e[12], e[13], e[14]);
            continue;
        }
        if (t->TargetBindState == 1) {
            e[8] = 0x40;
            CoreLogMessage(CORE_MSG_DEBUG,
                           "Target Not adding unbound target (" CORE_WWN_FMT
                           ") to FOPortSummaryList [mp=%02x, nmp=%02x]",
                           CORE_WWN_ARGS(e + 24), t->TargetMultipathControl, t->TargetNonMultipathControl);
        } else {
            e[8] = t->TargetNonMultipathControl;
        }
        e[3] = (uint8_t)t->DiscTargetProperty.TargetID;
    }
    st = ISDFoSetTargetData(dev->DeviceHandle, dev->DeviceInstance, &hba, fo_target_list(tl), selector);
    CoreFree(tl);
    if (st != 0) {
        CoreLogMessage(CORE_MSG_ERROR, "UpdateDeviceConfiguration: Unable to update target data - (0x%x) (%s)", st,
                       SDGetErrorString(st));
        return CORE_FAIL;
    }
    return 0;
}

// NVRAM preservation.

namespace {

void copy_ids(const CoreDevice *dev, uint8_t *dst, const uint8_t *src, uint32_t first, uint32_t last)
{
    for (uint32_t id = first; id <= last; id++)
        SDSetVariableValue(dev->DeviceHandle, dst, id, SDGetVariableValue(dev->DeviceHandle, src, id));
}

void copy_bytes(uint8_t *dst, const uint8_t *src, uint32_t first, uint32_t last)
{
    memcpy(dst + first, src + first, last - first + 1);
}

} // namespace

ZC_EXPORT uint32_t PreserveNvramData(CoreDevice *dev, uint8_t *img, uint32_t option)
{
    if (dev == nullptr || img == nullptr)
        return 0;
    uint8_t initial[sizeof(dev->DeviceInitialNVRAM)];
    uint8_t current[sizeof(dev->DeviceCurrentNVRAM)];
    core_copy_nvram_image(dev, CoreImage::Initial, initial, sizeof(initial));
    core_copy_nvram_image(dev, CoreImage::Current, current, sizeof(current));
    copy_ids(dev, img, initial, 24, 31);
    copy_ids(dev, img, initial, 17, 17);
    if (SDGetVariableValue(dev->DeviceHandle, initial, 17) != 0)
        copy_ids(dev, img, initial, 35, 42);
    if (option == 0) {
        copy_ids(dev, img, current, 58, 60);
        copy_ids(dev, img, current, 92, 92);
        copy_ids(dev, img, current, 95, 95);
        copy_ids(dev, img, current, 93, 94);
        copy_ids(dev, img, current, 96, 96);
        if (CoreIsHostSystemEFISupportedType() != 0)
            copy_ids(dev, img, current, 84, 91);
        copy_ids(dev, img, current, 72, 80);
        copy_ids(dev, img, current, 98, 106);
        copy_ids(dev, img, current, 107, 115);
        copy_ids(dev, img, current, 116, 124);
        if (CoreGetKZP16GbType(dev) != 0 || CoreGetKZP32GbType(dev) != 0 || CoreGetKZP64GbType(dev) != 0)
            copy_ids(dev, img, current, 130, 131);
        copy_ids(dev, img, current, 63, 64);
    }
    uint32_t variant4g = CoreGetKZP4GbType(dev);
    if (variant4g == 1 || variant4g == 2)
        PreserveFirmwareNVRAMData(variant4g, img, current);
    uint32_t converged = CoreGetKZPm5xxType(dev);
    if (variant4g != 0 || CoreGetKZP8GbType(dev) != 0 || CoreGetKZP16GbType(dev) != 0 || CoreGetKZP32GbType(dev) != 0 ||
        CoreGetKZP64GbType(dev) != 0 || converged != 0) {
        PreserveAltWWNNVRAMData(img, current);
        if (converged != 0)
            PreserveMACAddressNVRAMData(img, current);
    }
    return 0;
}

ZC_EXPORT uint32_t PreserveFirmwareNVRAMData(uint32_t variant, uint8_t *img, const uint8_t *current)
{
    if (img == nullptr || current == nullptr)
        return 0;
    copy_bytes(img, current, 0x80, 0xFF);
    if (variant == 2)
        copy_bytes(img, current, 0x1DC, 0x1DF);
    copy_bytes(img, current, 0x1E8, 0x1F6);
    return 0;
}

ZC_EXPORT uint32_t PreserveAltWWNNVRAMData(uint8_t *img, const uint8_t *current)
{
    if (img == nullptr || current == nullptr)
        return 0;
    copy_bytes(img, current, 0x180, 0x18F);
    img[0x101] = (uint8_t)((img[0x101] & 0x1F) | (current[0x101] & 0xE0));
    img[0x103] = (uint8_t)((img[0x103] & 0xFC) | (current[0x103] & 0x02));
    return 0;
}

ZC_EXPORT uint32_t PreserveMACAddressNVRAMData(uint8_t *img, const uint8_t *current)
{
    if (img == nullptr || current == nullptr)
        return 0;
    copy_bytes(img, current, 0x40, 0x45);
    copy_bytes(img, current, 0x160, 0x165);
    return 0;
}

ZC_EXPORT uint32_t PreserveOptionROMUnusedData(uint8_t *img, const uint8_t *old_img)
{
    if (img == nullptr || old_img == nullptr)
        return 0;
    copy_bytes(img, old_img, 0x40000, 0x7FFFF);
    copy_bytes(img, old_img, 0xC0000, 0xFFFFF);
    return 0;
}
