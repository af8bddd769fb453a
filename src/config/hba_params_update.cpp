// HBA parameters between the parameter record and a port's NVRAM image:
// the update of the port's image with its commit and activation, the save
// into a given image through the commit, the read out of an image, the
// command-line handler and the port and node names of an image.
#include <stdio.h>

#include "adapter_lock.h"
#include "config.h"
#include "../flashimage/flashimage.h"
#include "../inventory/inventory.h"
#include "nvram_image.h"
#include "read_scope.h"

namespace {

// Which chip kinds a field is written for.
enum class Kinds { All, From2, To7, From8, LongRange, From24, From25, Only27 };

bool applies(Kinds k, uint32_t kind)
{
    switch (k) {
    case Kinds::All:
        return true;
    case Kinds::From2:
        return kind >= 2;
    case Kinds::To7:
        return kind <= 7;
    case Kinds::From8:
        return kind >= 8;
    case Kinds::LongRange:
        return kind == 12 || kind == 15 || kind == 21 || kind >= 24;
    case Kinds::From24:
        return kind >= 24;
    case Kinds::From25:
        return kind >= 25;
    case Kinds::Only27:
        return kind == 27;
    }
    return false;
}

// One field of the record written by parameter id; the log text follows
// the routine's own name ("" for a silent write).
struct Row {
    size_t offset;
    bool byte; // an 8-bit field of the record
    uint32_t id;
    Kinds kinds;
    const char *text;
};

#define R32(f, id, k, t) {offsetof(HbaParamsInfo, f), false, id, Kinds::k, t}
#define R8(f, id, k, t) {offsetof(HbaParamsInfo, f), true, id, Kinds::k, t}

const uint32_t kLongRangeId = 133;

const Row kUpdateRows[] = {
    R32(ConnectionOptions, 44, All, "Set Connection Options to %d"),
    R32(DataRate, 57, From2, "Set Data Rate to %d"),
    R32(FrameSize, 19, All, "Set Frame Size to %d"),
    R32(HardLoopId, 32, All, "Set HardLoop ID to %d"),
    R32(LoopResetDelay, 81, All, "Set Loop Reset Delay to %d"),
    R32(EnableHardLoopId, 3, All, "Set Enable HardLoop ID to %d"),
    R32(EnableFibreChannelTapeSupport, 48, All, "Set Enable FibreChannel Tape Support to %d"),
    R32(EnableFibreChannelConfirm, 49, To7, "Set EnableFCConfirm to %d"),
    R32(OperationMode, 43, From2, "Set Operation Mode to %d"),
    R32(InterruptDelayTimer, 53, From2, "Set Interrupt Delay to %d"),
    R32(ExecutionThrottle, 21, All, "Set Execution Throttle to %d"),
    R32(EnableExtendedLogging, 64, To7, "Set Enable Extended Logging to %d"),
    R32(LoginRetryCount, 22, All, "Set Login Retry Count to %d"),
    R32(EnableLipReset, 66, To7, "Set Enable Lip Reset to %d"),
    R32(PortDownRetryCount, 82, All, "Set Port Down Retry Count to %d"),
    R32(EnableLipFullLogin, 67, All, "Set Enable Lip Full Logging to %d"),
    R32(LinkDownTimeout, 97, All, "Set Link Down Time Out to %d"),
    R32(EnableTargetReset, 68, All, "Set Enable Target Reset to %d"),
    R32(MaxLunsPerTarget, 83, All, "Set Max LUN Per Target to %d"),
    R32(DisableBIOS, 58, All, "Set Disable BIOS to %d"),
    R32(EnableSelectableBoot, 60, All, "Set Enable Selectable Boot to %d"),
    R32(RecvOutOfOrderDataBit, 56, From8, "Set RecvOutOfOrderDataBit to %d"),
    R32(DescendingLoopIDSearch, 13, All, "Set DescendingLoopIDSearch to %d"),
    R32(EnableLRBit, kLongRangeId, LongRange, "Set Enable Distance %d"),
    R32(EnableFabricAssignWWN, 130, From24, "Set Enable Fabric Assign WWN to %d"),
    R32(EnableFabricAssignBootLun, 131, From24, "Set Enable Fabric Assign Boot Lun to %d"),
    R32(EnableDistanceSupport, 134, From25, "Set Enable Distance %d"),
    R32(MinSpeed, 135, All, "Set Enable Min Speed %d"),
    R32(PreferFCP, 136, From25, "Set Prefer FCP %d"),
    R32(DisableSCM, 137, From25, "Set Disable SCM %d"),
    R8(NVMeEnable, 148, From25, "Set FC NVMe Enable %d"),
    R8(PortDisableState, 185, From24, "Set Port Disabled State %d"),
    R8(EnableFabricPriority, 186, From24, "Set Enable Fabric Priority %d"),
    R8(EnableVirtualLane, 187, Only27, "Set Enable Virtual Lane %d"),
};

const Row kSaveRows[] = {
    R32(ConnectionOptions, 44, All, "Set Connection Options to %d"),
    R32(DataRate, 57, From2, "Set Data Rate to %d"),
    R32(FrameSize, 19, All, "Set Frame Size to %d"),
    R32(HardLoopId, 32, All, "Set HardLoop ID to %d"),
    R32(LoopResetDelay, 81, All, "Set Loop Reset Delay to %d"),
    R32(EnableHardLoopId, 3, All, "Set Enable HardLoop ID to %d"),
    R32(EnableFibreChannelTapeSupport, 48, All, "Set Enable FibreChannel Tape Support to %d"),
    R32(EnableFibreChannelConfirm, 49, To7, "Set EnableFCConfirm to %d"),
    R32(OperationMode, 43, From2, "Set Operation Mode to %d"),
    R32(InterruptDelayTimer, 53, From2, "Set Interrupt Delay to %d"),
    R32(ExecutionThrottle, 21, All, "Set Execution Throttle to %d"),
    R32(EnableExtendedLogging, 64, All, "Set Enable Extended Logging to %d"),
    R32(LoginRetryCount, 22, All, "Set Login Retry Count to %d"),
    R32(EnableLipReset, 66, To7, "Set Enable Lip Reset to %d"),
    R32(PortDownRetryCount, 82, All, "Set Port Down Retry Count to %d"),
    R32(EnableLipFullLogin, 67, All, "Set Enable Lip Full Logging to %d"),
    R32(LinkDownTimeout, 97, All, "Set Link Down Time Out to %d"),
    R32(EnableTargetReset, 68, All, "Set Enable Target Reset to %d"),
    R32(MaxLunsPerTarget, 83, All, "Set Max LUN Per Target to %d"),
    R32(DescendingLoopIDSearch, 13, All, ""),
    R32(DisableBIOS, 58, All, "Set Disable BIOS to %d"),
    R32(EnableSelectableBoot, 60, All, "Set Enable Selectable Boot to %d"),
    R32(RecvOutOfOrderDataBit, 56, From8, ""),
};

uint32_t value_of(const HbaParamsInfo *params, const Row &r)
{
    const uint8_t *base = reinterpret_cast<const uint8_t *>(params);
    if (r.byte)
        return base[r.offset];
    uint32_t v;
    memcpy(&v, base + r.offset, sizeof(v));
    return v;
}

// Writes the rows that apply to the chip kind into the image, each after
// its log line.
template <size_t N>
void write_rows(const char *prefix, const CoreDevice *dev, uint8_t *image, const HbaParamsInfo *params,
                const Row (&rows)[N], uint32_t kind)
{
    uint32_t h = dev->DeviceHandle;
    SDSetVariableValue(h, image, 18, 1);
    for (const Row &r : rows) {
        if (!applies(r.kinds, kind))
            continue;
        uint32_t v = value_of(params, r);
        if (r.text[0] != '\0') {
            char line[160];
            snprintf(line, sizeof(line), r.text, (int)v);
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s", prefix, line);
        }
        SDSetVariableValue(h, image, r.id, v);
        if (r.id == kLongRangeId && r.kinds == Kinds::LongRange)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: New Extended BB Credits (LR) = %d", prefix,
                           (int)SDGetVariableValue(h, image, kLongRangeId));
    }
}

uint32_t update_exit(uint32_t status)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParameters: exit %d", (int)status);
    return status;
}

void read_boot_name(uint32_t h, const uint8_t *image, uint8_t *name, uint32_t first_id)
{
    for (uint32_t i = 0; i < 8; i++)
        name[i] = (uint8_t)SDGetVariableValue(h, image, first_id + i);
}

} // namespace

ZC_EXPORT uint32_t UpdateHBAParameters(CoreDevice *dev, const HbaParamsInfo *params)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParameters: Enter...");
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    char type[256] = {0};
    GetAdapterType(dev, type);
    uint32_t kind = CoreGetKZPType(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParameters: isp=%d", (int)kind);
    if (params == nullptr)
        return update_exit(SD_ERR_INVALID_PARAMETER);
    uint32_t size = cfg_nvram_size(dev);
    AdapterConfigLock lock(dev);
    // The device keeps its current image until the adapter holds the new one.
    uint8_t image[CFG_NVRAM_SIZE];
    core_copy_nvram_image(dev, CoreImage::Current, image, sizeof(image));
    write_rows("UpdateHBAParameters", dev, image, params, kUpdateRows, kind);
    SDStatus st = SDUpdateNVRam(dev->DeviceHandle, 1, 3, image, size);
    core_scope_forget();
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateHBAParameters: SDUpdateNVRam() return 0x%x (%s)", st, SDGetErrorString(st));
    if (st != SD_OK)
        return update_exit(CFG_ERR_NVRAM_COMMIT);
    core_set_nvram_image(dev, CoreImage::Current, image, size);
    if (kind == 27) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (core_aux_record_written(dev, &regions, 1, 0x02) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: Unable to update aux image status!");
            return update_exit(CFG_ERR_NVRAM_COMMIT);
        }
    }
    st = SDReloadNvramAndInitFw(dev->DeviceHandle, 0);
    core_scope_forget();
    WEXOLogMessage(CORE_MSG_DEBUG, "updateNVRam: SDReloadNvramAndInitFw() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    if (st == SD_OK) {
        SetNoRebootRequired(1);
        return update_exit(0);
    }
    SetNoRebootRequired(0);
    return update_exit(st == SD_ERR_NOT_ACTIVATED ? 0 : st);
}

ZC_EXPORT uint32_t SaveAdapterNVRAMSettings(CoreDevice *dev, uint8_t *image, const HbaParamsInfo *params,
                                            uint32_t option)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (image == nullptr || params == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t kind = CoreGetKZPType(dev);
    AdapterConfigLock lock(dev);
    write_rows("SaveAdapterNVRAMSettings", dev, image, params, kSaveRows, kind);
    uint32_t rc = updateNVRam(dev, image, cfg_nvram_size(dev), option, 1);
    WEXOLogMessage(CORE_MSG_DEBUG, "SaveAdapterNVRAMSettings: return %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t GetAdapterNVRAMSettings(CoreDevice *dev, const uint8_t *image, HbaParamsInfo *p)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (image == nullptr || p == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t h = dev->DeviceHandle;
    uint32_t kind = CoreGetKZPType(dev);
    auto get = [&](uint32_t id) { return SDGetVariableValue(h, image, id); };
    if (kind >= 2) {
        p->DataRate = get(57);
        p->ConnectionOptions = get(44);
        p->EnableFibreChannelTapeSupport = get(48);
        if (kind <= 7)
            p->EnableFibreChannelConfirm = get(49);
    } else {
        p->ConnectionOptions = get(44);
        p->EnableFibreChannelTapeSupport = get(48);
        p->EnableFibreChannelConfirm = get(49);
    }
    p->FrameSize = get(19);
    p->HardLoopId = get(32);
    p->LoopResetDelay = get(81);
    p->EnableHardLoopId = get(3);
    if (kind >= 2) {
        p->OperationMode = get(43);
        p->InterruptDelayTimer = get(53);
    }
    p->ExecutionThrottle = get(21);
    p->EnableExtendedLogging = get(64);
    p->LoginRetryCount = get(22);
    p->EnableLipReset = get(66);
    p->PortDownRetryCount = get(82);
    p->EnableLipFullLogin = get(67);
    uint32_t ldt = get(97);
    p->LinkDownTimeout = ldt > 255 ? 0 : ldt;
    p->EnableTargetReset = get(68);
    p->MaxLunsPerTarget = get(83);
    p->EnableFastCommandPosting = get(65);
    p->Enable64BitsAddressing = get(6);
    p->EnableSelectableBoot = get(60);
    p->DisableBIOS = get(58);
    read_boot_name(h, image, p->BootPortName, 72);
    p->BootLunNumber = (uint16_t)get(80);
    read_boot_name(h, image, p->Alt1BootPortName, 98);
    p->Alt1BootLunNumber = (uint16_t)get(106);
    read_boot_name(h, image, p->Alt2BootPortName, 107);
    p->Alt2BootLunNumber = (uint16_t)get(115);
    read_boot_name(h, image, p->Alt3BootPortName, 116);
    p->Alt3BootLunNumber = (uint16_t)get(124);
    if (kind >= 8)
        p->RecvOutOfOrderDataBit = get(56);
    p->DescendingLoopIDSearch = get(13);
    if (kind == 24 || kind == 25 || kind == 27) {
        p->EnableFabricAssignWWN = get(130);
        p->EnableFabricAssignBootLun = get(131);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNVRAMSettings: EnableFabricAssignWWN=%d",
                       (int)p->EnableFabricAssignWWN);
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNVRAMSettings: DisableFabricAssignBootLun=%d",
                       (int)p->EnableFabricAssignBootLun);
    }
    return 0;
}

ZC_EXPORT uint32_t SetAdapterNVRAM(CoreDevice *dev, uint32_t option)
{
    uint32_t rc = 0;
    std::string msg;
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    uint16_t chip = 0;
    if (dev == nullptr) {
        msg = "Please specify the HBA instance or WWPN number!";
        rc = CFG_ERR_NO_DEVICE;
    } else if (isAdapterSupported(dev, &chip) == 0) {
        msg = cfg_format("HBA Parameters update is not supported with selected HBA %u!", dev->DeviceInstance);
        rc = CFG_ERR_NOT_SUPPORTED_HBA;
    } else if (GetHBAParamsInfo(dev, &rec, nullptr, option) != 0) {
        msg = cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model);
        rc = CFG_ERR_NVRAM_READ;
    } else if ((rc = UpdateUserNVRAMConfig(dev, &rec, 39)) != 0) {
        // The parameter list reported its own failure.
    } else if (UpdateHBAParameters(dev, &rec) != 0) {
        msg = cfg_format("Unable to update HBA Parameters of this HBA %u!", dev->DeviceInstance);
        rc = CFG_ERR_NVRAM_COMMIT;
    } else if (PostVerifyHBAParameter(dev) != 0) {
        msg = cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model);
        rc = CFG_ERR_NVRAM_READ;
    }
    if (!msg.empty()) {
        cfg_show_failure(msg.c_str());
    } else if (rc == 0) {
        if (IsNoRebootRequired() != 0)
            msg = cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", dev->DeviceInstance);
        else
            msg = cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u and a reboot is required.",
                             dev->DeviceInstance);
        cfg_show_success(msg.c_str());
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterNVRAM: returned %d...", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t UpdateNVRAMPortNameAndNodeName(CoreDevice *dev, uint8_t *image, const uint8_t *wwnn,
                                                  const uint8_t *wwpn)
{
    if (dev == nullptr || image == nullptr || wwnn == nullptr || wwpn == nullptr)
        return 0;
    uint32_t h = dev->DeviceHandle;
    for (uint32_t i = 0; i < 8; i++)
        SDSetVariableValue(h, image, 24 + i, wwpn[i]);
    uint8_t initial[CFG_NVRAM_SIZE];
    core_copy_nvram_image(dev, CoreImage::Initial, initial, sizeof(initial));
    if ((initial[10] & 0x40) != 0) {
        image[10] |= 0x40;
        for (uint32_t i = 0; i < 8; i++)
            SDSetVariableValue(h, image, 35 + i, wwnn[i]);
    } else {
        image[10] &= (uint8_t)~0x40;
    }
    return 0;
}
