// The command-line report of a port's HBA parameters and its selectors
// (every eligible port, a port by WWPN, a port by HBA number).
#include <stdio.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"

namespace {

// Reads a port's HBA parameters and prints them as labelled lines or passes them to an XML writer.
// The selectors find a CoreDevice, and read_params fills an HbaParamsInfo from it; a failed read
// gives a message and 81. PrintHBAParamsInfo then decides, from the adapter kind and several
// family checks, which lines appear, which show a fixed text and which read N/A. The report on
// every port runs its own loop instead of show_params, since it emits one XML header before the
// ports and one closing status after them.
constexpr InvCodeText kConnectionOptions[] = {
    {0, "0 - Loop Only."},
    {1, "1 - Point-to-Point Only"},
    {2, "2 - Loop Preferred, Otherwise Point-to-Point"},
    {3, "3 - Point-to-Point, Otherwise Loop"},
};

// The codes do not simply grow with the rate: 2 means Auto, so 1 is 2 Gbps and 3 is 4 Gbps.
constexpr InvCodeText kDataRates[] = {
    {0, "1 Gbps"}, {1, "2 Gbps"},  {2, "Auto"},    {3, "4 Gbps"},
    {4, "8 Gbps"}, {5, "16 Gbps"}, {6, "32 Gbps"}, {7, "64 Gbps"},
};

// Only 5 and 6 have texts of their own; every other mode reads as 0, an interrupt for each
// completion.
const char *operation_mode_text(uint32_t mode)
{
    if (mode == 5)
        return "5 - Interrupt when Interrupt Delay Timer expires";
    if (mode == 6)
        return "6 - Interrupt when Interrupt Delay Timer expires or no active I/O";
    return "0 - Interrupt for every I/O completion";
}

// Tests capability first, then the setting, then the distance, so an adapter without the option
// shows N/A even if its bit is set. The 5 Km text needs kind 25 or 27, an LR type adapter and
// EnableDistanceSupport equal to 1; any other enabled port shows 10 Km.
const char *long_range_text(const CoreDevice *dev, const HbaParamsInfo *p, uint32_t kind)
{
    if (isCNAWithLROptionEnable(dev) == 0)
        return "N/A";
    if (p->EnableLRBit != 1)
        return "Disabled";
    if ((kind == 25 || kind == 27) && isAdapterLRType(dev) != 0 && p->EnableDistanceSupport == 1)
        return "Enabled (5 Km)";
    return "Enabled (10 Km)";
}

// Keeps values other than 0 and 1 apart: a 2 reads N/A, not Enabled.
const char *tri_state(uint32_t v)
{
    if (v == 1)
        return "Enabled";
    if (v == 0)
        return "Disabled";
    return "N/A";
}

// Reads a port's parameters into a zeroed record; false when they cannot be read.
bool read_params(CoreDevice *dev, HbaParamsInfo *p)
{
    memset(p, 0, sizeof(*p));
    return GetHBAParamsInfo(dev, p, nullptr, 1) == 0;
}

// The parameters of one port, or the failure text and 81.
uint32_t show_params(CoreDevice *dev, const char *failure)
{
    HbaParamsInfo p;
    if (!read_params(dev, &p)) {
        inv_report(81, failure);
        return 81;
    }
    if (bXmlOutPut != 0)
        XML_EmitHbaParametersSettingInfo(dev, &p, 1, 1, 1);
    else
        PrintHBAParamsInfo(dev, &p, 1);
    return 0;
}

} // namespace

ZC_EXPORT void PrintHBAParamsInfo(CoreDevice *dev, const HbaParamsInfo *p, uint32_t)
{
    if (dev == nullptr || p == nullptr)
        return;
    // The kind and the family checks are taken once here and steer the rest of the method. The
    // order of the calls below is the order of the printed lines.
    uint32_t k = CoreGetKZPType(dev);
    uint32_t strandvel = isStrandvelAdapter(dev);
    bool storvan = isStorvanAdapter(dev) != 0;
    bool olvenar = isOlvenarHBA(dev) != 0;
    bool cna = isFCoECNA(dev) != 0;
    bool pilbet = isPilbetHBA(dev) != 0;
    bool lanes = CoreIsDriverWithVirtualLaneSupport(dev) != 0;
    if (isVirtualPortHBA(dev) != 0) {
        char wwpn[24];
        inv_wwn_text(dev->DevicePortProperty.WWPN, wwpn, sizeof(wwpn));
        inv_print("Ignored virtual HBA (%s)!", wwpn);
    }
    PrintHBAHeader(dev);
    // For these adapters the first three lines are fixed and the parameter record is not
    // consulted. A return of 1 from isStrandvelAdapter means 2 Gbps, any other nonzero value means
    // Auto.
    if (strandvel != 0) {
        inv_field("Connection Options", "%s", "2 - Loop Preferred, Otherwise Point-to-Point");
        inv_field("Data Rate", "%s", strandvel == 1 ? "2 Gbps" : "Auto");
        inv_field("Frame Size", "%d", 2048);
    } else {
        // The family checks outrank the stored option, which is looked up only when none of them
        // applies.
        const char *co = storvan              ? "0 - Loop Only."
                         : olvenar || cna     ? "1 - Point-to-Point Only"
                                              : inv_lookup(kConnectionOptions, p->ConnectionOptions, "");
        inv_field("Connection Options", "%s", co);
        // Two families have a fixed rate. The others show the stored one only for kinds above 1,
        // so kinds 0 and 1 get no Data Rate line. Code 5 reads 10 Gbps on a CNA and 16 Gbps
        // elsewhere.
        if (olvenar)
            inv_field("Data Rate", "%s", "4 Gbps");
        else if (pilbet)
            inv_field("Data Rate", "%s", "16 Gbps");
        else if (k > 1)
            inv_field("Data Rate", "%s",
                      p->DataRate == 5 && cna ? "10 Gbps" : inv_lookup(kDataRates, p->DataRate, "Unknown"));
        inv_field("Frame Size", "%d", (int)p->FrameSize);
    }
    // Governs both hard loop lines, this one and the one after the BIOS line, so they appear or
    // vanish together.
    bool loop_lines = strandvel == 0 && !cna;
    if (loop_lines)
        inv_field("Hard Loop ID", "%d", (int)p->HardLoopId);
    debugPrint(4, "Descending Loop ID Search      : %d", (int)p->DescendingLoopIDSearch);
    inv_field("Loop Reset Delay (seconds)", "%d", (int)p->LoopResetDelay);
    // One byte longer than the field and zeroed, so the copy ends in a zero byte even when the
    // version fills the whole field; CleanStr then gets a terminated string.
    char raw[sizeof(dev->DeviceNodeProperty.OptionRomVersion) + 1] = {0};
    memcpy(raw, dev->DeviceNodeProperty.OptionRomVersion, sizeof(dev->DeviceNodeProperty.OptionRomVersion));
    char rom[sizeof(raw)] = {0};
    CleanStr(raw, rom);
    // The line is dropped when the ROM version is an Fcode one, and on IA64 hosts for kinds 8 and
    // up. The stored flag is a disable flag, so nonzero reads Disabled.
    if (isFcodeVersion(rom) == 0 && (!inv_ia64_host() || k < 8))
        inv_field("Host Adapter BIOS", "%s", p->DisableBIOS != 0 ? "Disabled" : "Enabled");
    if (loop_lines)
        inv_field("Enable Hard Loop ID", "%s", inv_enabled(p->EnableHardLoopId));
    if (p->EnableFibreChannelTapeSupport == 1)
        inv_field("Enable FC Tape Support", "%s", "Enabled");
    else
        inv_field("FC Tape Support", "%s", "Disabled");
    // Keeps the login retry line from appearing twice: kinds below 8 print it among the lines
    // further down and clear this flag, all others get it after the block.
    bool login_retry = true;
    // Without the strandvel case, kind 26 shows the throttle alone and kind 21 shows mode and
    // timer but no throttle. Kind 5 shows mode, timer, throttle, extended logging, login retry and
    // LIP reset, while kinds 0 and 1 start at the throttle.
    bool mode_lines = strandvel == 0 && k != 0 && k != 1 && k != 17;
    if (mode_lines && k == 26) {
        inv_field("Execution Throttle", "%d", (int)p->ExecutionThrottle);
    } else {
        if (mode_lines) {
            inv_field("Operation Mode", "%s", operation_mode_text(p->OperationMode));
            inv_field("Interrupt Delay Timer (100us)", "%d", (int)p->InterruptDelayTimer);
        }
        if (k != 21) {
            inv_field("Execution Throttle", "%d", (int)p->ExecutionThrottle);
            if (k < 8) {
                inv_field("Extended Error Logging", "%s", inv_enabled(p->EnableExtendedLogging));
                inv_field("Login Retry Count", "%d", (int)p->LoginRetryCount);
                inv_field("LIP Reset", "%s", inv_enabled(p->EnableLipReset));
                login_retry = false;
            }
        }
    }
    if (login_retry)
        inv_field("Login Retry Count", "%d", (int)p->LoginRetryCount);
    inv_field("Port Down Retry Count", "%d", (int)p->PortDownRetryCount);
    if (!cna)
        inv_field("LIP Full Login", "%s", inv_enabled(p->EnableLipFullLogin));
    inv_field("Link Down Timeout (seconds)", "%d", (int)p->LinkDownTimeout);
    inv_field("Target Reset", "%s", inv_enabled(p->EnableTargetReset));
    inv_field("LUNs Per Target", "%d", (int)p->MaxLunsPerTarget);
    inv_field("LR Extended Credits", "%s", long_range_text(dev, p, k));
    // Kinds up to 23 read N/A whatever the record holds; from 24 on tri_state decides.
    inv_field("Fabric Assigned WWN", "%s", k <= 23 ? "N/A" : tri_state(p->EnableFabricAssignWWN));
    // Stays N/A for kinds up to 24 and for stored values other than 0 and 1.
    const char *fcp = "N/A";
    if (k > 24 && p->PreferFCP == 0)
        fcp = "0 - Login to NVMe LUNs, ignore FCP LUNs behind the same storage";
    else if (k > 24 && p->PreferFCP == 1)
        fcp = "1- Login to FCP LUNs, ignore NVMe LUNs behind the same storage";
    inv_field("Prefer FCP Support", "%s", fcp);
    const char *plwt = "N/A";
    // DisableSCM is a disable flag, so 0 reads Enabled. Without feature 6 the flag is not looked
    // at and N/A stands.
    if (CheckFeatureSupport(dev, 6) == 1)
        plwt = p->DisableSCM == 0 ? "Enabled" : p->DisableSCM == 1 ? "Disabled" : "N/A";
    inv_field("PLWT Support", "%s", plwt);
    // Without driver support the line is missing altogether; with it, kinds up to 26 read N/A.
    if (lanes)
        inv_field("Virtual Lane", "%s", k > 26 ? (p->EnableVirtualLane != 0 ? "Enabled" : "Disabled") : "N/A");
    if (k > 24)
        WEXOLogMessage(CORE_MSG_DEBUG, "PrintHBAParamsInfo: NVMe Enable=%d", p->NVMeEnable);
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintHBAParamsInfo: Port Disable=%d Fabric Priority=%d", p->PortDisableState,
                   p->EnableFabricPriority);
}

ZC_EXPORT uint32_t DisplayHBAParamsInfoByDevNum(uint32_t instance)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    char text[256];
    // Built before the read, because show_params knows the port only as a record and prints the
    // caller's wording if the read fails.
    snprintf(text, sizeof(text), "Unable to retrieve HBA parameters of HBA %u (%s)!", dev->DeviceInstance, model);
    return show_params(dev, text);
}

ZC_EXPORT uint32_t DisplayHBAParamsInfoByDevWWPN(const uint8_t *wwpn)
{
    // A null name is handled as an unknown port and does not reach the lookup.
    CoreDevice *dev = wwpn != nullptr ? FindDeviceInDeviceListByDeviceWWPN(wwpn) : nullptr;
    if (dev == nullptr)
        return inv_no_such_wwpn(wwpn);
    char name[24];
    inv_wwn_text(wwpn, name, sizeof(name));
    char text[256];
    snprintf(text, sizeof(text), "Unable to retrieve HBA parameters of HBA WWPN %s!", name);
    return show_params(dev, text);
}

// One unreadable port does not end the report: its message is written, the result becomes 81 and
// the loop goes on. A later success does not reset the 81.
ZC_EXPORT uint32_t DisplayAllHBAParamsInfo(void)
{
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    uint32_t rc = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        // Passed over before the read, so these ports leave neither parameters nor an error text.
        if (isVirtualPortHBA(d) != 0 || isFCOeHBA(d) != 0 || isKZPk1v3(d) != 0)
            continue;
        HbaParamsInfo p;
        if (!read_params(d, &p)) {
            char model[40];
            inv_model_text(d, model, sizeof(model));
            char text[256];
            snprintf(text, sizeof(text), "Operation is not supported with current HBA %u (%s)!", d->DeviceInstance,
                     model);
            if (bXmlOutPut != 0) {
                XML_EmitStatusMessage(1, text, 0, 0, 0);
            } else {
                inv_separator();
                tavpPrint(text);
            }
            rc = 81;
        } else if (bXmlOutPut != 0) {
            XML_EmitHbaParametersSettingInfo(d, &p, 1, 0, 1);
        } else {
            inv_separator();
            PrintHBAParamsInfo(d, &p, 1);
        }
        // Reached after a failed port as well as a reported one, but not for the ports skipped at
        // the top of the loop.
        inv_menu_pause();
    }
    if (bXmlOutPut != 0) {
        // The closing status sums up the whole run: a single failed port is enough for the
        // warning.
        if (rc == 81)
            XML_EmitStatusMessage(1, "Warning: Command completed with errors", 0, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
    return rc;
}
