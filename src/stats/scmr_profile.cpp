// Congestion-management profiles on the command line: the two profile
// parameters with their checks, the merge of the user's values into a
// profile record, the command that applies them, the profile display and
// the NVRAM option that switches congestion management off.
#include <stdlib.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "../inventory/inventory.h"
#include "monitor_frame.h"
#include "monitors.h"
#include "port_stats.h"
#include "read_scope.h"
#include "nvram_image.h"

ScmrProfileOptionEntry ScmrProfileParams[SCMR_PROFILE_OPTIONS] = {{"RD", "RevertToDrv", -1},
                                                                  {"AC", "Activation", -1}};

namespace {

constexpr uint32_t kFeatureCongestion = 6;
constexpr uint32_t kCheckFailed = 60;
constexpr uint32_t kNoChange = 265;
constexpr uint32_t kNvramScmDisabled = 137;
constexpr uint32_t kNvramProfileFromDriver = 138;
constexpr uint32_t kNvramProfileMode = 141;
const char kInvalidSetting[] = "Invalid/unsupported congestion management profile setting!";

const char *profile_text(uint8_t profile)
{
    static const char *const texts[] = {"Monitor Only", "Conservative", "Moderate", "Aggressive", "Defensive"};
    return profile < 5 ? texts[profile] : "Unknown";
}

// A console message, or in XML mode an error status of its own document.
void say(const std::string &text) { stats_report(true, text); }

void print_port_head(const CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    const uint8_t *n = dev->DeviceNodeProperty.WWNN;
    const uint8_t *p = dev->DevicePortProperty.WWPN;
    const uint8_t *id = dev->DevicePortProperty.PortId;
    tavpPrint(std::string(60, '-').c_str());
    stats_print("HBA Model                      : %s", stats_model(dev).c_str());
    stats_print("HBA Instance                   : %u", dev->DeviceInstance);
    if (isVirtualPortHBA(dev) != 0)
        stats_print("Virtual Port                   : %d", (int)dev->DeviceNodeProperty.VirtualPortId);
    else
        stats_print("HBA Port                       : %d", (int)GetPortIndex(dev));
    stats_print("Node Name                      : %s", stats_wwn(n).c_str());
    stats_print("Port Name                      : %s", stats_wwn(p).c_str());
    stats_print("Port ID                        : %02x:%02x:%02x", id[0], id[1], id[2]);
    char status[32] = {0};
    GetAdapterStatus(dev, status, sizeof(status));
    status[31] = '\0';
    stats_print("HBA Status                     : %s", status);
}

} // namespace

ZC_EXPORT void InitializeScmrProfile(void)
{
    for (ScmrProfileOptionEntry &row : ScmrProfileParams)
        row.Value = -1;
}

ZC_EXPORT uint32_t ValidateScmrProfileParamName(const char *name)
{
    return stats_row_index(ScmrProfileParams, name);
}

ZC_EXPORT uint32_t ValidateScmrProfileParamValue(uint32_t row, int32_t value, char *msg)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateScmrProfileParamValue: uIndex=%d, iValue=%d", (int)row, value);
    if (row == 0) {
        if (value == 0 || value == 1)
            return 0;
        stats_message(msg, "Unsupported congestion management profile setting! Valid input is 0 (driver default) or 1 "
                     "(NVRAM)!");
        return kCheckFailed;
    }
    if (row == 1) {
        if (value >= 0 && value <= 3)
            return 0;
        stats_message(msg, "Unsupported congestion management profile setting! Valid input is 0 (Monitor only), 1 "
                     "(Conservative), 2 (Moderate) or 3 (Aggressive)!");
        return kCheckFailed;
    }
    stats_message(msg, kInvalidSetting);
    return kCheckFailed;
}

ZC_EXPORT uint32_t ParseScmrProfileParams(const char *name, const char *value, char *msg)
{
    if (name == nullptr || value == nullptr || msg == nullptr)
        return CORE_FAIL;
    uint32_t row = ValidateScmrProfileParamName(name);
    uint32_t number = CheckNumber(value);
    if (row == CORE_FAIL || number == CORE_FAIL) {
        stats_message(msg, kInvalidSetting);
        return kCheckFailed;
    }
    return ValidateScmrProfileParamValue(row, (int32_t)number, msg);
}

ZC_EXPORT uint32_t AddScmrProfileParamValue(const char *name, const char *value)
{
    uint32_t ret = CORE_FAIL;
    for (ScmrProfileOptionEntry &row : ScmrProfileParams) {
        if (stats_row_named(row, name) && value != nullptr) {
            row.Value = atoi(value);
            ret = 0;
        }
    }
    return ret;
}

ZC_EXPORT uint32_t GetScmrProfileParamValue(const char *name)
{
    uint32_t ret = CORE_FAIL;
    for (const ScmrProfileOptionEntry &row : ScmrProfileParams)
        if (stats_row_named(row, name))
            ret = (uint32_t)row.Value;
    return ret;
}

ZC_EXPORT uint32_t UpdateSCMRProfileUserSettings(CoreDevice *dev, uint8_t *profile)
{
    if (dev == nullptr || CoreGetKZPType(dev) <= 24)
        return CORE_FAIL;
    if (CoreIsDriverWithSanCongMgmtProfileSupport(dev) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateSCMRProfileUserSettings: Unsupported driver");
        return kNoChange;
    }
    // Only logged: nothing below depends on this read.
    uint8_t image[sizeof(dev->DeviceCurrentNVRAM)];
    core_read_nvram_image(dev, CoreImage::Current, 0, 1, image, sizeof(image));
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateSCMRProfileUserSettings: nvramScmrDrvDefault=%d",
                   (int)SDGetVariableValue(dev->DeviceHandle, image, kNvramProfileFromDriver));
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateSCMRProfileUserSettings: nvramScmrProfileMode=%d",
                   (int)SDGetVariableValue(dev->DeviceHandle, image, kNvramProfileMode));
    if (profile == nullptr)
        return CORE_FAIL;
    int32_t revert = (int32_t)GetScmrProfileParamValue("RD");
    int32_t activation = (int32_t)GetScmrProfileParamValue("AC");
    if (revert != -1) {
        profile[1] = (uint8_t)revert;
        profile[2] = 1;
        if (activation != -1) {
            profile[1] = 1;
            profile[2] = (uint8_t)activation;
        }
        return 0;
    }
    if (activation != -1) {
        profile[1] = 1;
        profile[2] = (uint8_t)activation;
        return 0;
    }
    return kNoChange;
}

ZC_EXPORT uint32_t ConfigureHBAPortSCMRProfile(CoreDevice *dev)
{
    if (dev == nullptr) {
        say("Adapter not found!");
        return STATS_ERR_NO_DEVICE;
    }
    std::string model = stats_model(dev);
    if (CheckFeatureSupport(dev, kFeatureCongestion) == 0) {
        say(stats_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                         model.c_str()));
        return STATS_ERR_NOT_SUPPORTED;
    }
    if (CoreIsDriverWithSanCongMgmtProfileSupport(dev) == 0) {
        say("Command aborted (Unsupported OS or driver)!");
        return SCMR_ST_DRIVER_UNSUPPORTED;
    }
    uint8_t *profile = static_cast<uint8_t *>(CoreZMalloc(SCMR_PROFILE_RECORD));
    if (profile == nullptr) {
        say("Unable to allocate memory!");
        return kNoChange;
    }
    uint32_t ret;
    if (UpdateSCMRProfileUserSettings(dev, profile) != 0) {
        say("Command aborted. No change in congestion management profile!");
        ret = kNoChange;
    } else if ((ret = CoreSetSCMRProfile(dev, profile)) != 0) {
        // The core's failure is the answer.
    } else if (CoreGetSCMRProfile(dev, profile) != 0) {
        say(stats_format("Unable to apply new congestion management profile settings to HBA %u (%s!",
                         dev->DeviceInstance, model.c_str()));
        ret = kNoChange;
    } else {
        stats_report(false, stats_format("HBA %u (%s) configuration has been updated. System reboot not required.",
                                         dev->DeviceInstance, model.c_str()));
        ret = 0;
    }
    CoreFree(profile);
    return ret;
}

ZC_EXPORT uint32_t ConfigureAdapterSCMRProfile(CoreDevice *dev, uint32_t all_ports)
{
    if (dev == nullptr) {
        say("No compatible HBA(s) found in current system !");
        return STATS_ERR_NO_DEVICE;
    }
    std::string model = stats_model(dev);
    if (CoreGetKZPType(dev) <= 24) {
        say(stats_format("Congestion management is not supported with HBA %u (%s)", dev->DeviceInstance,
                         model.c_str()));
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    if (CoreIsDriverWithSanCongMgmtProfileSupport(dev) == 0) {
        say("Command aborted (Unsupported OS or driver)!");
        return SCMR_ST_DRIVER_UNSUPPORTED;
    }
    if (all_ports != 0) {
        std::string serial = stats_serial(dev);
        uint32_t ret = STATS_ERR_NO_DEVICE;
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next)
            if (isVirtualPortHBA(d) == 0 && striscmp(stats_serial(d).c_str(), serial.c_str()) == 0)
                ret = ConfigureHBAPortSCMRProfile(d);
        return ret;
    }
    if (isVirtualPortHBA(dev) != 0) {
        say(stats_format("Option is not available with virtual port HBA (%s)!",
                         stats_wwn(dev->DevicePortProperty.WWPN).c_str()));
        return 286;
    }
    return ConfigureHBAPortSCMRProfile(dev);
}

ZC_EXPORT uint32_t DisplayHBAPortSCMRProfile(CoreDevice *dev, uint32_t emit_status, uint32_t hba_frame)
{
    if (dev == nullptr) {
        say("Adapter not found!");
        return STATS_ERR_NO_DEVICE;
    }
    bool xml = bXmlOutPut != 0;
    if (xml) {
        if (emit_status != 0)
            XML_EmitMainHeader();
        if (hba_frame != 0)
            XML_EmitHBAHeaderFooter(dev, 1, 0);
    } else {
        print_port_head(dev);
    }
    uint8_t *profile = static_cast<uint8_t *>(CoreZMalloc(SCMR_PROFILE_RECORD));
    if (profile == nullptr) {
        say("Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    uint32_t rc = CoreGetSCMRProfile(dev, profile);
    bool disabled = profile[0] != 0;
    uint32_t ret = 0;
    if (rc == 0) {
        const char *mgmt = (profile[1] & 1) != 0 ? "NVRAM" : "Driver Settings";
        if (xml) {
            tavpPrint("\t<PLWT>");
            stats_print("\t\t<ConfigurationStatus>%s</ConfigurationStatus>", disabled ? "Disabled" : "Enabled");
            stats_print("\t\t<ProfileManagement>%s</ProfileManagement>", mgmt);
            stats_print("\t\t<ProfileActivation>%s</ProfileActivation>", profile_text(profile[2]));
        } else {
            tavpPrint(disabled ? "PLWT Configuration Status      : Disable" : "PLWT Configuration Status      : Enable");
            stats_print("PLWT Profile Management        : %s", mgmt);
            stats_print("PLWT Profile Activation        : %s", profile_text(profile[2]));
        }
    } else if (rc == 0xFFFFFFC5u) {
        if (xml) {
            tavpPrint("\t<PLWT>");
            stats_print("\t\t<PLWTConfigurationStatus>%s</PLWTConfigurationStatus>",
                        disabled ? "Disabled" : "Enabled");
        } else {
            tavpPrint(disabled ? "PLWT Configuration Status      : Disable" : "PLWT Configuration Status      : Enable");
        }
    } else {
        std::string model = stats_model(dev);
        std::string text =
            rc == 0xFFFFFFC6u
                ? stats_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                               model.c_str())
                : stats_format("Unable to retrieve congestion management profile settings of HBA %u (%s)!",
                               dev->DeviceInstance, model.c_str());
        if (xml)
            XML_EmitStatusMessage(1, text.c_str(), 0, 0, emit_status);
        else
            tavpPrint(text.c_str());
        ret = 264;
    }
    CoreFree(profile);
    if (ret == 0 && xml) {
        tavpPrint("\t</PLWT>");
        if (hba_frame != 0)
            XML_EmitHBAHeaderFooter(dev, 0, 1);
        if (emit_status != 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
    return ret;
}

ZC_EXPORT uint32_t DisplayAdapterSANCongMgmtOption(CoreDevice *dev, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSANCongMgmtOption: Enter (Option=%d)", (int)all_ports);
    if (dev == nullptr) {
        say("No compatible HBA(s) found in current system !");
        return STATS_ERR_NO_DEVICE;
    }
    if (CoreGetKZPType(dev) < 25) {
        say(stats_format("Congestion management is not supported with HBA %u (%s)", dev->DeviceInstance,
                         stats_model(dev).c_str()));
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    bool xml = bXmlOutPut != 0;
    if (all_ports == 0)
        return DisplayHBAPortSCMRProfile(dev, xml ? 1 : 0, xml ? 1 : 0);
    if (xml)
        XML_EmitMainHeader();
    std::string serial = stats_serial(dev);
    uint32_t ret = STATS_ERR_NO_DEVICE;
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next)
        if (striscmp(stats_serial(d).c_str(), serial.c_str()) == 0)
            ret = DisplayHBAPortSCMRProfile(d, 0, xml ? 1 : 0);
    if (xml)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return ret;
}

ZC_EXPORT uint32_t GetAdapterNvramScmDisableOpt(CoreDevice *dev)
{
    if (dev == nullptr)
        return 1;
    uint32_t ret = 1;
    if (CoreGetKZPType(dev) <= 24) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNvramScmDisableOpt: SDGetNVRam() returned 0x%x (%s)", 0x20000075u,
                       SDGetErrorString(0x20000075u));
        return 1;
    }
    uint8_t image[512] = {0};
    SDStatus st = core_get_nvram(dev->DeviceHandle, 0, 1, image, sizeof(image));
    if (st == 0 && CoreIsValidNvram(dev, image, sizeof(image)) != 0)
        ret = SDGetVariableValue(dev->DeviceHandle, image, kNvramScmDisabled);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNvramScmDisableOpt: Exit - Nvram DisableScm=%d", (int)ret);
    return ret;
}
