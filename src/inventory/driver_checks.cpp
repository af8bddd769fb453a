// Driver kind and configuration checks: predicates over the driver and
// firmware version texts and over the user's pending HBA parameters.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "inventory.h"

namespace {

// Splits a copy of the text at any of the separators; empty parts drop out.
std::vector<std::string> split(const char *text, const char *seps)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char *p = text; *p != '\0'; p++) {
        if (strchr(seps, *p) != nullptr) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

bool starts(const std::string &s, const char *prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

} // namespace

ZC_EXPORT uint32_t DetectLinuxVmWareDriver(void)
{
    uint32_t found = 0;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr && found == 0; d = d->Next)
        if (isCurrDriverType(d, "-vm") || isCurrDriverType(d, "vmw"))
            found = 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "DetectLinuxVmWareDriver: returns %d", found);
    return found;
}

ZC_EXPORT uint32_t DetectLinuxIOCTLModuleDriver(void)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (isCurrDriverType(d, "ioctl"))
            return 1;
    return 0;
}

ZC_EXPORT uint32_t DetectLinuxSysFSDriver(void)
{
    CoreDevice *d = GetMyDeviceList()->DeviceHead;
    if (d == nullptr)
        return 0;
    for (; d != nullptr; d = d->Next) {
        if (isCurrDriverType(d, "-k"))
            return 1;
        if (!isCurrDriverType(d, ".k"))
            return 0;
    }
    return 1;
}

ZC_EXPORT uint32_t DetectMiniPortDriverType(void) { return CORE_FAIL; }
ZC_EXPORT uint32_t DetectMiniPortDriverTypeForSingleAdapter(void) { return CORE_FAIL; }

ZC_EXPORT uint32_t isVMwareSpecificInboxDriver(const char *version)
{
    if (version == nullptr || version[0] == '\0')
        return CORE_FAIL;
    if (strstr(version, "-vm") == nullptr && strstr(version, "vmw") == nullptr)
        return 0;
    std::vector<std::string> parts = split(version, ".- ");
    uint32_t result = 1;
    for (size_t i = 0; i < parts.size() && result == 1; i++) {
        const std::string &p = parts[i];
        WEXOLogMessage(CORE_MSG_DEBUG, "isVMwareSpecificInboxDriver: pVersionString=%s", p.c_str());
        switch (i) {
        case 0:
            result = starts(p, "7") ? 1 : 0;
            break;
        case 1:
            result = p.size() >= 2 && starts(p, "08") ? 1 : 0;
            break;
        case 2:
            result = p.size() >= 4 && p[2] == '3' && p[3] == '3' ? 1 : 0;
            break;
        case 3:
            result = starts(p, "1") ? 1 : 0;
            break;
        default:
            break;
        }
        if (i >= 3)
            break;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "isVMwareSpecificInboxDriver: return %d", result);
    return result;
}

ZC_EXPORT uint32_t isWindowsServer2k8InboxDriver(const char *version)
{
    if (version == nullptr || version[0] == '\0')
        return CORE_FAIL;
    if (strcasecmp(version, "9.1.4.5") == 0 || strcasecmp(version, "9.1.4.6") == 0)
        return 1;
    std::vector<std::string> parts = split(version, "., ");
    static const char *const kLead[] = {"9", "1", "4"};
    for (size_t i = 0; i < parts.size(); i++) {
        if (i < 3) {
            if (!starts(parts[i], kLead[i]))
                return 0;
            continue;
        }
        const std::string &p = parts[i];
        return p.size() >= 2 && (p[0] == '5' || p[0] == '6') ? 1 : 0;
    }
    return 1;
}

ZC_EXPORT uint32_t isFlashFixedLinuxVersion(char *version)
{
    if (version == nullptr)
        return 0;
    std::vector<std::string> parts = split(version, ".");
    for (char *p = version; *p != '\0'; p++)
        if (*p == '.')
            *p = '\0';
    if (parts.size() < 2)
        return 0;
    return atoi(parts[0].c_str()) > 5 && atoi(parts[1].c_str()) > 2 ? 1 : 0;
}

ZC_EXPORT uint32_t isFcodeVersion(const char *version)
{
    if (version == nullptr)
        return 0;
    char copy[64] = {0};
    core_copy(copy, sizeof(copy), version);
    return split(copy, ".").size() >= 3 ? 1 : 0;
}

ZC_EXPORT uint32_t CheckForRebootMsg(uint32_t, uint32_t count)
{
    int32_t n = (int16_t)(count & 0xFFFFu);
    if (n > 39)
        n = 39;
    uint32_t result = 0;
    for (int32_t i = 0; i < n && result == 0; i++) {
        const UserNVRamEntry &e = User_NVRam_Entry[i];
        if (e.Value == -1)
            continue;
        if (strcasecmp(e.Name, "ExecutionThrottle") == 0 || strcasecmp(e.Alias, "ET") == 0)
            continue;
        result = 1;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "CheckForRebootMsg: returns %d....\n", result);
    return result;
}

namespace {

enum class Gate { Always, Not4GbVariant, ChipAbove0, ChipAbove11, Gen4GbOrLater };

// The pending values that are compared, with the current field of each.
struct Compared {
    const char *name;
    size_t offset;
    uint8_t width; // 4 or 1 bytes
    Gate gate;
};

#define IC(n, f, g) {n, offsetof(HbaParamsInfo, f), sizeof(HbaParamsInfo::f), Gate::g}

constexpr Compared kCompared[] = {
    IC("DataRate", DataRate, Always),
    IC("ConnectionOption", ConnectionOptions, Always),
    IC("EnableFCTape", EnableFibreChannelTapeSupport, Always),
    IC("MaximumLunsPerTarget", MaxLunsPerTarget, Always),
    IC("EnableHardLoopID", EnableHardLoopId, Always),
    IC("HardLoopID", HardLoopId, Always),
    IC("FrameSize", FrameSize, Always),
    IC("EnableLipReset", EnableLipReset, Always),
    IC("EnableLipFullLogin", EnableLipFullLogin, Always),
    IC("EnableTargetReset", EnableTargetReset, Always),
    IC("EnableExtendedLogging", EnableExtendedLogging, Not4GbVariant),
    IC("ResetDelay", LoopResetDelay, Always),
    IC("LoginRetryCount", LoginRetryCount, Always),
    IC("LinkDownTimeout", LinkDownTimeout, Always),
    IC("PortDownRetryCount", PortDownRetryCount, Always),
    IC("ExecutionThrottle", ExecutionThrottle, Always),
    IC("OperationMode", OperationMode, Always),
    IC("InterruptDelayTimer", InterruptDelayTimer, ChipAbove0),
    IC("EnableBIOS", DisableBIOS, Always),
    IC("EnableReceiveOutOfOrderFrame", RecvOutOfOrderDataBit, ChipAbove11),
    IC("DescendingLoopIDSearch", DescendingLoopIDSearch, Always),
    IC("EnableLR", EnableLRBit, Always),
    IC("EnableFabricAssignWWN", EnableFabricAssignWWN, ChipAbove11),
    IC("EnableFabricAssignBootLun", EnableFabricAssignBootLun, Gen4GbOrLater),
    IC("EnableDPort", EnableDport, Always),
    IC("EnableDistanceSupport", EnableDistanceSupport, Always),
    IC("EnableMinSpeed", MinSpeed, Always),
    IC("PreferFCP", PreferFCP, Always),
    IC("EnablePLWT", DisableSCM, Always),
    IC("VirtualLane", EnableVirtualLane, Always),
    IC("EnableSelectiveLogin", EnableSelectiveLogin, Always),
    IC("EnableSelectiveLUN", EnableSelectiveLUN, Always),
    IC("ForceWorldLogin", ForceWorldLogin, Always),
    IC("NVMeEnable", NVMeEnable, Always),
    IC("PortDisable", PortDisableState, Always),
    IC("FabricPriority", EnableFabricPriority, Always),
};

uint32_t field_of(const HbaParamsInfo *p, const Compared &c)
{
    const uint8_t *base = reinterpret_cast<const uint8_t *>(p) + c.offset;
    if (c.width == 1)
        return *base;
    uint32_t v;
    memcpy(&v, base, sizeof(v));
    return v;
}

bool gate_open(Gate g, const CoreDevice *dev)
{
    switch (g) {
    case Gate::Always:
        return true;
    case Gate::Not4GbVariant:
        return CoreGetKZP4GbType(dev) == 0;
    case Gate::ChipAbove0:
        return CoreGetKZPType(dev) > 0;
    case Gate::ChipAbove11:
        return CoreGetKZPType(dev) > 11;
    case Gate::Gen4GbOrLater: {
        uint32_t v = Get4GbAnd8GbKZPType(dev);
        return v != CORE_FAIL && v > 0;
    }
    }
    return false;
}

const Compared *compared_of(const char *name)
{
    for (const Compared &c : kCompared)
        if (strcasecmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

const UserNVRamEntry *pending(const char *name)
{
    for (const UserNVRamEntry &e : User_NVRam_Entry)
        if (strcasecmp(e.Name, name) == 0)
            return &e;
    return nullptr;
}

} // namespace

ZC_EXPORT uint32_t IsConfigChanged(const CoreDevice *dev, const HbaParamsInfo *params)
{
    if (dev == nullptr || params == nullptr)
        return 0;
    uint32_t strandvel = isStrandvelAdapter(dev);
    if (strandvel == 1 || strandvel == 2) {
        const UserNVRamEntry *bios = pending("EnableBIOS");
        if (bios != nullptr && bios->Value != -1 && (uint32_t)bios->Value != params->DisableBIOS)
            return 1;
        const UserNVRamEntry *el = pending("EnableExtendedLogging");
        if (strandvel == 1 && el != nullptr && el->Value != -1 && (uint32_t)el->Value != params->EnableExtendedLogging)
            return 1;
        return 0;
    }
    for (const UserNVRamEntry &e : User_NVRam_Entry) {
        WEXOLogMessage(CORE_MSG_DEBUG, "CommitChangesMenu: NVRAM %s Alias %s Value %d\n", e.Name, e.Alias, e.Value);
        if (e.Value == -1)
            continue;
        const Compared *c = compared_of(e.Name);
        if (c == nullptr || !gate_open(c->gate, dev))
            continue;
        if ((uint32_t)e.Value != field_of(params, *c))
            return 1;
    }
    return 0;
}
