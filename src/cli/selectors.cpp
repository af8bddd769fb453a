// The adapter, target and LUN selectors of the command line and the
// per-target entries of the binding, selective LUN and link speed commands.
#include <string.h>

#include "../conffiles/binding.h"
#include "../inventory/inventory.h"
#include "cli_parse.h"

namespace {

constexpr uint16_t kInvalidLun = 0xFFFF;
constexpr uint32_t kMaxInstance = 128;

bool adapter_wwn(const char *text)
{
    if (WWNatoi(text, deviceWWPortName) == 0) {
        bSearchByDevWWPN = 1;
        return true;
    }
    // The operand as given: the bytes of a failed conversion mean nothing.
    cli_fail("Unable to find the specified HBA (WWPN %s)!", text != nullptr ? text : "");
    return false;
}

// A target name into its selector; the search flag set, or the failure.
bool target_name(const char *text, uint8_t *name, uint32_t &search, const char *failure)
{
    if (WWNatoi(text, name) == 0) {
        search = 1;
        return true;
    }
    cli_fail("%s", failure);
    return false;
}

bool target_wwpn(const char *text)
{
    return target_name(text, targetWWPortName, bSearchByTargetWWPN, "Invalid World Wide Port Name!");
}

bool target_wwnn(const char *text)
{
    return target_name(text, targetWWNodeName, bSearchByTargetWWNN, "Invalid World Wide Node Name!");
}

// lunID from the text; false for the invalid LUN.
bool lun_from(const char *text)
{
    lunID = (uint16_t)(CheckLunID(text) & 0xFFFF);
    if (lunID != kInvalidLun)
        return true;
    cli_fail("%s", "Invalid LUN ID!");
    return false;
}

} // namespace

ZC_EXPORT void RetrieveAdapterWWN(const char *text) { adapter_wwn(text); }

ZC_EXPORT void RetrieveAdapterNumber(const char *text)
{
    uint32_t n = CheckNumber(text);
    deviceNumber = (int32_t)n;
    if (n == CORE_FAIL)
        cli_fail("%s", "Invalid HBA number!");
    else if (n <= kMaxInstance)
        bSearchByDevNumber = 1;
    else
        cli_fail("HBA instance number must be from 0 to %d!", (int)kMaxInstance);
}

ZC_EXPORT void ParseHBAId(const char *text)
{
    if (cli_empty(text)) {
        bParseErr = 1;
        return;
    }
    if (striscmp(text, "ALL") == 0)
        bAllHBA = 1;
    else if (cli_wwn_length(text))
        RetrieveAdapterWWN(text);
    else
        RetrieveAdapterNumber(text);
}

ZC_EXPORT void RetrieveTargetWWPN(const char *text) { target_wwpn(text); }

ZC_EXPORT void RetrieveTargetWWNN(const char *text) { target_wwnn(text); }

ZC_EXPORT void RetrieveTargetPortId(const char *text)
{
    if (PortIDatoi(text, targetPortID) == 0)
        bSearchByTargetPortID = 1;
    else
        cli_fail("%s", "Invalid Port ID!");
}

ZC_EXPORT void ParseTargetId(const char *text)
{
    if (cli_empty(text)) {
        bAllTarget = 1;
        return;
    }
    size_t n = strlen(text);
    if (cli_wwn_length(text))
        RetrieveTargetWWPN(text);
    else if (n == 6 || n == 8)
        RetrieveTargetPortId(text);
    else
        cli_fail("%s", "Invalid Port ID!");
}

ZC_EXPORT void ParseLunId(const char *text)
{
    if (cli_empty(text))
        bAllLun = 1;
    else
        lun_from(text);
}

ZC_EXPORT uint32_t ParseTargetWWN(const char *wwnn, const char *wwpn)
{
    if (!target_wwnn(wwnn) || !target_wwpn(wwpn))
        return CLI_ST_BAD_TARGET;
    return 0;
}

ZC_EXPORT uint32_t ParseTargetWWNAndLunId(const char *wwnn, const char *wwpn, const char *lun)
{
    if (!target_wwnn(wwnn) || !target_wwpn(wwpn))
        return CLI_ST_BAD_TARGET;
    return lun_from(lun) ? 0 : CLI_ST_BAD_LUN;
}

ZC_EXPORT uint32_t ParseSelectiveLUNParameters(const char *wwnn, const char *wwpn, const char *lun,
                                               const char *option)
{
    if (!target_wwnn(wwnn) || !target_wwpn(wwpn))
        return CLI_ST_BAD_TARGET;
    if (!lun_from(lun))
        return CLI_ST_BAD_LUN;
    uint32_t select;
    if (striscmp(option, "0") == 0 || striscmp(option, "unselect") == 0 || striscmp(option, "disable") == 0)
        select = 0;
    else if (striscmp(option, "1") == 0 || striscmp(option, "select") == 0 || striscmp(option, "enable") == 0)
        select = 1;
    else {
        cli_fail("%s", "Invalid option - 0 for disable, 1 for enable!");
        return CLI_ST_TOO_MANY;
    }
    uint32_t rc = AddLunItemToList(targetWWNodeName, targetWWPortName, lunID, select, 0);
    if (rc != 0)
        cli_fail("%s", "Unable to update new configuration!");
    return rc;
}

ZC_EXPORT uint32_t ParsePBParameters(const char *wwnn, const char *wwpn, const char *port_id, const char *target_id)
{
    if (cli_empty(wwnn) || cli_empty(wwpn) || cli_empty(port_id) || cli_empty(target_id)) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return CLI_ST_BAD_WWN;
    }
    uint32_t names = cli_target_names(wwnn, wwpn);
    if (names != 0)
        return names;
    if (PortIDatoi(port_id, targetPortID) != 0) {
        bParseErr = 1;
        return CLI_ST_BAD_PORT_ID;
    }
    uint32_t id = 0;
    if (cli_target_id(target_id, &id) != 0)
        return CLI_ST_BAD_TARGET_ID;
    uint32_t rc = AddTargetItemToList(targetWWNodeName, targetWWPortName, targetPortID, id, 0);
    if (rc == 110)
        cli_fail("%s", "Error: Dupplicate target ID!");
    else if (rc != 0)
        bParseErr = 1;
    return rc;
}

ZC_EXPORT uint32_t AddTargetToTargetCmdList(const char *wwpn, const char *speed, uint32_t count, uint32_t position)
{
    if (cli_empty(wwpn)) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return CLI_ST_BAD_TARGET;
    }
    if ((int64_t)(position & 0xFFFF) > (int64_t)count - 1)
        return CLI_ST_BAD_TARGET;
    uint8_t name[8] = {0};
    uint32_t rc = WWNatoi(wwpn, name);
    if (rc != 0) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return rc;
    }
    static const char *const kSpeeds[] = {"1", "2", "3", "4", "8", "10", "16", "32", "64", "128"};
    bool known = false;
    for (const char *s : kSpeeds)
        known = known || striscmp(speed, s) == 0;
    if (!known) {
        cli_fail(CLI_TXT_UNSUPPORTED_OPERAND, speed != nullptr ? speed : "");
        return 119;
    }
    if (FindTargetInBeaconList(nullptr, name) != nullptr)
        return 0;
    return AddTargetToBeaconTargetList(nullptr, name, speed, position, 0);
}
