// A port's HBA parameter settings as the Param element of the command-line
// XML report, in both forms. Which attributes appear depends on the chip
// kind and the adapter family.
#include <stdio.h>
#include <string.h>

#include <fcm/zastrel_ids.h>

#include "../inventory/inventory.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;

namespace {

// The cast makes the output signed decimal, so a stored 0xFFFFFFFF prints as -1.
void num(const char *name, uint32_t value) { Line().fixedf("%s=\"%d\"", name, (int32_t)value).print(); }

void text(const char *name, const char *value) { Line().fixedf("%s=\"%s\"", name, value).print(); }

// Decides whether OperationMode and IntDelayTimer appear. The first form goes by the chip kind
// alone, the second by the PCI device id alone, so a new chip may need a change in both places.
bool operation_mode_chip(const CoreDevice *dev, uint32_t k, bool second)
{
    // For example, kinds 2 and 27 pass, while 0, 1, 17 and 26 do not.
    if (!second)
        return k > 1 && k != 17 && k != 26;
    for (uint16_t id : zastrel::kParamOperationModeChips)
        if (dev->DeviceChipProperty.DeviceId == id)
            return true;
    return false;
}

// Shared body of both report forms. It returns 8 without a device or parameters, 286 for a virtual
// port and 0 once the element is written. Both refusals come before any header or wrapper is
// printed, so they leave no open element behind, and they print their message even when head is 0.
uint32_t param_info(bool second, const CoreDevice *dev, const HbaParamsInfo *p, uint32_t head, uint32_t hba)
{
    if (dev == nullptr || p == nullptr) {
        XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 0, 0);
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        std::string msg = "Ignored virtual HBA (" + cli_xml::wwn(dev->DevicePortProperty.WWPN) + ")!";
        XML_EmitStatusMessage(1, msg.c_str(), 0, 0, 0);
        return 286;
    }
    uint32_t k = CoreGetKZPType(dev);
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    tavpPrint("<Param ");
    // Zero selects the path that reports the stored settings; 1 and other nonzero values select
    // the fixed settings below.
    uint32_t f = isStrandvelAdapter(dev);
    if (f == 0) {
        num("ConnectionOption", p->ConnectionOptions);
        uint32_t rate = p->DataRate;
        // The stored rate is overridden for two adapter groups. The first always shows 3; an FCoE
        // adapter shows at least 4, so a stored 2 becomes 4 and a stored 5 stays 5. The signed
        // comparison also turns a value with the top bit set into 4.
        if (isOlvenarHBA(dev) != 0)
            rate = 3;
        else if (isFCoECNA(dev) != 0 && (int32_t)rate <= 3)
            rate = 4;
        num("DataRate", rate);
        num("FrameSize", p->FrameSize);
        num("HardLoopID", p->HardLoopId);
        num("LoopResetDelay", p->LoopResetDelay);
    } else {
        // Only LoopResetDelay comes from the stored parameters here; the other three are
        // constants, and HardLoopID is left out.
        num("ConnectionOption", 2);
        num("DataRate", f == 1 ? 1 : 2);
        num("FrameSize", 2048);
        num("LoopResetDelay", p->LoopResetDelay);
    }
    char rom[64] = {0};
    std::string cleaned = cli_xml::cleaned(dev->DeviceNodeProperty.OptionRomVersion, 32);
    core_copy(rom, sizeof(rom), cleaned.c_str());
    bool ia64_late = isHostSystemType("ia64") != 0 && k >= 8;
    // The attribute is dropped when the option ROM text is an FCode version, or on an ia64 host
    // with chip kind 8 or above. The stored flag means disabled, so it is inverted: 0 prints as 1.
    if (isFcodeVersion(rom) == 0 && !ia64_late)
        num("EnableHostAdapterBIOS", p->DisableBIOS == 0 ? 1 : 0);
    if (f == 0) {
        num("EnableHardLoopId", p->EnableHardLoopId);
        num("FibreChannelTapeSupport", p->EnableFibreChannelTapeSupport);
        if (operation_mode_chip(dev, k, second)) {
            num("OperationMode", p->OperationMode);
            num("IntDelayTimer", p->InterruptDelayTimer);
        }
    } else {
        num("FibreChannelTapeSupport", p->EnableFibreChannelTapeSupport);
    }
    // Only the first form leaves the throttle out, and only for kinds 21 and 24.
    if (second || (k != 21 && k != 24))
        num("ExecutionThrottle", p->ExecutionThrottle);
    if (k < 8) {
        num("EnableExtendedLogging", p->EnableExtendedLogging);
        num("LoginRetryCount", p->LoginRetryCount);
        num("EnableLipReset", p->EnableLipReset);
    } else {
        num("LoginRetryCount", p->LoginRetryCount);
    }
    num("PortDownRetryCount", p->PortDownRetryCount);
    num("EnableLipFulllogin", p->EnableLipFullLogin);
    num("LinkDownTimeout", p->LinkDownTimeout);
    num("EnableTargetReset", p->EnableTargetReset);
    num("LUNsPerTarget", p->MaxLunsPerTarget);
    // Without the LR option both attributes are absent; with it, an adapter that is not of the LR
    // type still gets EnableDistanceSupport, as N/A.
    if (isCNAWithLROptionEnable(dev) != 0) {
        num("EnableLR", p->EnableLRBit);
        if (isAdapterLRType(dev) != 0)
            num("EnableDistanceSupport", p->EnableDistanceSupport);
        else
            text("EnableDistanceSupport", "N/A");
    }
    // Both conditions must hold for N/A; for other chip kinds the adapter check is not even
    // called.
    if ((k == 24 || k == 25 || k == 27) && isBrocadeFeatureUnSupportedAdapters(dev) != 0)
        text("EnableFabricAssignedWWN", "N/A");
    else
        num("EnableFabricAssignedWWN", p->EnableFabricAssignWWN);
    if (k < 25)
        text("PreferFCP", "N/A");
    else
        num("PreferFCP", p->PreferFCP);
    // These two attributes belong to the first form only. PLWTSupport is the inverse of
    // DisableSCM, so a stored 0 prints as 1.
    if (!second) {
        if (CheckFeatureSupport(dev, 6) == 1)
            num("PLWTSupport", p->DisableSCM == 0 ? 1 : 0);
        else
            text("PLWTSupport", "N/A");
        // There are three outcomes: N/A without driver support, 0 for kinds up to 26 whatever is
        // stored, and the stored value from kind 27 on.
        if (CoreIsDriverWithVirtualLaneSupport(dev) != 0)
            num("VirtualLane", k > 26 ? p->EnableVirtualLane : 0);
        else
            text("VirtualLane", "N/A");
    }
    // Ends the start tag opened above, so a new attribute must be printed before this point.
    tavpPrint(" />");
    if (hba != 0)
        tavpPrint("\t</HBA>");
    if (head != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t XML_2_EmitHbaParametersSettingInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t,
                                                      uint32_t head, uint32_t hba)
{
    return param_info(true, dev, params, head, hba);
}

ZC_EXPORT uint32_t XML_EmitHbaParametersSettingInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t kind,
                                                    uint32_t head, uint32_t hba)
{
    // The global switch redirects callers of the first form to the second, so they need not know
    // which form is active.
    if (bXmlOutPut2 != 0)
        return XML_2_EmitHbaParametersSettingInfo(dev, params, kind, head, hba);
    return param_info(false, dev, params, head, hba);
}

ZC_EXPORT uint32_t XML_2_EmitAllHbaParametersSettingInfo(uint32_t head)
{
    if (head != 0) {
        XML_2_EmitMainHeader();
        XML_2_EmitMainFooter();
    }
    return 0;
}
