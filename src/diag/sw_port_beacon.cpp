// The switch-port beacon: the five options of the link cable beacon, their
// checks, and the LCB request of one port with what the switch answered.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "diag.h"

// Before the first initialization: "2", "1", "3", "5", "1".
UserSwPortBeaconEntry UserSwPortBeaconParam[SW_PORT_BEACON_ROWS] = {
    {"-BC", "--BeaconCmd", "2"}, {"-FM", "--FlashMode", "1"}, {"-CP", "--Capability", "3"},
    {"-FQ", "--Frequency", "5"}, {"-DR", "--Duration", "1"},
};

namespace {

struct BeaconRow {
    const char *alias, *name, *value;
    uint32_t low, high;
    const char *invalid;
};
const BeaconRow kRows[SW_PORT_BEACON_ROWS] = {
    {"-BC", "--BeaconCmd", "1", 1, 2, "Invalid beacon command input!"},
    {"-FM", "--FlashMode", "1", 1, 3, "Invalid LED flash input. Valid value must be from 1-3 (Normal/Warning/Critical)!"},
    {"-CP", "--Capability", "3", 0, 3, "Invalid capability input. Valid value must be from 0-3!"},
    {"-FQ", "--Frequency", "6", 0, 60, "Invalid frequency option. Valid value must be from 0-60!"},
    {"-DR", "--Duration", "20", 0, 120, "Invalid duration input. Valid value must be from 0-120!"},
};

bool names(const UserSwPortBeaconEntry &r, const char *text)
{
    return strcasecmp(r.Alias, text) == 0 || strcasecmp(r.Name, text) == 0;
}

uint32_t row_number(int i) { return (uint32_t)strtol(UserSwPortBeaconParam[i].Value, nullptr, 10); }

void report(uint32_t status, const std::string &message)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, status == 0 ? nullptr : message.c_str(), 0, 1, 1);
    else
        tavpPrint(message.c_str());
}

} // namespace

ZC_EXPORT void InitializUserSwPortBeaconTable(void)
{
    for (int i = 0; i < SW_PORT_BEACON_ROWS; i++) {
        UserSwPortBeaconEntry &r = UserSwPortBeaconParam[i];
        memset(&r, 0, sizeof r);
        core_copy(r.Alias, sizeof r.Alias, kRows[i].alias);
        core_copy(r.Name, sizeof r.Name, kRows[i].name);
        core_copy(r.Value, sizeof r.Value, kRows[i].value);
    }
}

ZC_EXPORT uint32_t ValidateSwPortBeaconParamName(const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    for (uint32_t i = 0; i < SW_PORT_BEACON_ROWS; i++)
        if (strcasecmp(kRows[i].alias, text) == 0 || strcasecmp(kRows[i].name, text) == 0)
            return i;
    return CORE_FAIL;
}

// The message text holds as many bytes as the text it carries on entry.
ZC_EXPORT uint32_t ValidateSwPortBeaconParamVal(uint32_t index, uint32_t value, char *message)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateSwPortBeaconParamVal: pAlias=%d, pValue=%d", (int)index, (int)value);
    if (index < SW_PORT_BEACON_ROWS && message == nullptr)
        return 244;
    if (index >= SW_PORT_BEACON_ROWS) {
        if (message != nullptr) {
            size_t room = strlen(message);
            snprintf(message, room + 1, "%s", "Invalid diagnostics option (value)!");
        }
        return 60;
    }
    const BeaconRow &r = kRows[index];
    if (value >= r.low && value <= r.high)
        return 0;
    if (message != nullptr) {
        size_t room = strlen(message);
        snprintf(message, room + 1, "%s", r.invalid);
    }
    return 244;
}

ZC_EXPORT void AddUserSwPortBeaconParam(const char *name, const char *value)
{
    if (name == nullptr || value == nullptr)
        return;
    for (int i = 0; i < SW_PORT_BEACON_ROWS; i++) {
        UserSwPortBeaconEntry &r = UserSwPortBeaconParam[i];
        if (!names(r, name))
            continue;
        memset(r.Value, 0, sizeof r.Value);
        const char *v = strcasecmp(value, "on") == 0 ? "1" : strcasecmp(value, "off") == 0 ? "2" : value;
        core_copy(r.Value, sizeof r.Value, v);
        WEXOLogMessage(CORE_MSG_DEBUG, "AddUserSwPortBeaconParam: Added [%d]: %s %s\n", i, name, r.Value);
    }
}

ZC_EXPORT uint32_t GetUserSwPortBeaconParamValue(const char *name)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetUserSwPortBeaconParamValue: Searching for %s", name != nullptr ? name : "");
    uint32_t i = ValidateSwPortBeaconParamName(name);
    if (i == CORE_FAIL || !names(UserSwPortBeaconParam[i], name))
        return CORE_FAIL;
    uint32_t v = row_number((int)i);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetUserSwPortBeaconParamValue: Found %s=%d", name, (int)v);
    return v;
}

ZC_EXPORT uint32_t GetUserSwPortBeaconParamStr(const char *alias, char *out)
{
    uint32_t i = ValidateSwPortBeaconParamName(alias);
    if (i == CORE_FAIL || out == nullptr || strcasecmp(UserSwPortBeaconParam[i].Alias, alias) != 0)
        return CORE_FAIL;
    return diag_copy_value(UserSwPortBeaconParam[i].Value, sizeof UserSwPortBeaconParam[i].Value, out);
}

ZC_EXPORT uint32_t DisplaySwPortBeaconConfig(void)
{
    diag_print("%s", "-------------------------------------------------------");
    const char *cmd = UserSwPortBeaconParam[0].Value;
    if (strcasecmp(cmd, "on") == 0 || strcmp(cmd, "1") == 0)
        diag_print("Active Command : %d (Beacon on)", 1);
    else if (strcasecmp(cmd, "off") == 0 || strcmp(cmd, "2") == 0)
        diag_print("Active Command : %d (Beacon off)", 2);
    else
        diag_print("Active Command : %d (Unknown)", (int)row_number(0));
    int mode = (int)row_number(1);
    switch (mode) {
    case 1: diag_print("LED Flash Mode : %d (Normal)", mode); break;
    case 2: diag_print("LED Flash Mode  : %d (Warning)", mode); break;
    case 3: diag_print("LED Flash Mode  : %d (Critical)", mode); break;
    default: diag_print("LED Flash Mode   : %d (Unknown)", mode); break;
    }
    int cap = (int)row_number(2);
    static const char *const kCaps[4] = {"Frequency/Duration options disabled", "Duration option enabled only",
                                         "Frequency option enabled only", "Frequency/Duration options enabled"};
    diag_print("Capability     : %d (%s)", cap, cap >= 0 && cap <= 3 ? kCaps[cap] : "Unknown");
    diag_print("Frequency      : %d blinks/10 secs", (int)row_number(3));
    diag_print("Duration       : %d secs", (int)row_number(4));
    return 0;
}

ZC_EXPORT uint32_t CheckSwitchPortBeaconRetBuffer(CoreDevice *dev, const uint8_t *accept)
{
    if (dev == nullptr) {
        report(1, "No compatible HBA(s) found in current system !");
        return 105;
    }
    if (accept != nullptr && accept[0] == 1) {
        const char *mode = accept[4] == 2 ? "Warning" : accept[4] == 3 ? "Critical" : "Normal";
        report(0, diag_format("Switch port beacon (%s) is enabled (%d blinks/10 secs for %d secs).", mode, accept[5],
                         accept[6] << 8 | accept[7]));
        return 0;
    }
    if (accept != nullptr && accept[0] == 2) {
        report(0, "Switch port beacon is disabled.");
        return 0;
    }
    report(1, diag_format("Failed to enable/disable switch port beacon from HBA %u (%s)", dev->DeviceInstance,
                     diag_model(dev).c_str()));
    return 105;
}

ZC_EXPORT uint32_t SendLCBCmdFromAdapterToSwitch(CoreDevice *dev, uint8_t sub_command, uint8_t flash_mode,
                                                 uint8_t capability, uint8_t frequency, uint16_t duration)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: Enter");
    if (dev == nullptr)
        return 105;
    CoreLcbParams *params = static_cast<CoreLcbParams *>(CoreZMalloc(sizeof(CoreLcbParams)));
    if (params == nullptr)
        return 115;
    params->Command = sub_command;
    params->Capability = capability;
    params->Status = flash_mode;
    params->Frequency = frequency;
    params->Duration = duration;
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: SubCommand=%d", sub_command);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: Capability=%d", capability);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: LED flash mode=%d", flash_mode);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: Frequency=%d", frequency);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: Duration=%d", duration);
    uint8_t *accept = nullptr;
    uint32_t size = 0;
    uint32_t st = CoreELSendLCB(dev, params, &accept, &size);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: CoreELSendLCB() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    const uint8_t *usable = nullptr;
    if (st == 0 && accept != nullptr && size >= 8) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: returned buffer size=%d", (int)size);
        for (uint32_t off = 0; off + 8 <= size; off += 8)
            WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: %04x: %02x %02x %02x %02x %02x %02x %02x %02x",
                           off, accept[off], accept[off + 1], accept[off + 2], accept[off + 3], accept[off + 4],
                           accept[off + 5], accept[off + 6], accept[off + 7]);
        usable = accept;
    }
    uint32_t rc = CheckSwitchPortBeaconRetBuffer(dev, usable);
    if (accept != nullptr)
        CoreFree(accept);
    CoreFree(params);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLCBCmdFromAdapterToSwitch: return %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t SendLinkCableBeaconFromAdapterToSwitch(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: Enter...");
    if (dev == nullptr) {
        report(1, "No compatible HBA(s) found in current system !");
        return 8;
    }
    if (isMezzHBA(dev) != 0) {
        report(1, diag_format("This feature is not available with mezzanine HBA %u (%s)", dev->DeviceInstance,
                         diag_model(dev).c_str()));
        return 7;
    }
    uint8_t sub = (uint8_t)GetUserSwPortBeaconParamValue("-BC");
    uint8_t mode = (uint8_t)GetUserSwPortBeaconParamValue("-FM");
    uint8_t cap = (uint8_t)GetUserSwPortBeaconParamValue("-CP");
    uint8_t freq = (uint8_t)GetUserSwPortBeaconParamValue("-FQ");
    uint16_t duration = (uint16_t)GetUserSwPortBeaconParamValue("-DR");
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: SubCommand=%d", sub);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: FlashMode=%d", mode);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: Capacity=%d", cap);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: Frequency=%d", freq);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: Duration=%d", duration);
    uint32_t rc = SendLCBCmdFromAdapterToSwitch(dev, sub, mode, cap, freq, duration);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendLinkCableBeaconFromAdapterToSwitch: Return %d", (int)rc);
    return rc;
}
