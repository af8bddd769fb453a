// The boot slots of the boot device command: one SCSI target and LUN or
// one NVMe subsystem and namespace per slot, checked and appended to the
// boot device list.
#include <ctype.h>
#include <string.h>

#include "../config/config.h"
#include "cli_parse.h"

namespace {

constexpr uint32_t kNvmeFailure = CLI_ST_TOO_MANY;
constexpr size_t kNqnMax = 256;

// The slot of a keyword: "prim"/"drive0" 0, "altN"/"driveN" N; -1 otherwise.
int32_t boot_slot(const char *kw)
{
    static const char *const kSlots[8][2] = {{"prim", "drive0"}, {"alt1", "drive1"}, {"alt2", "drive2"},
                                             {"alt3", "drive3"}, {"alt4", "drive4"}, {"alt5", "drive5"},
                                             {"alt6", "drive6"}, {"alt7", "drive7"}};
    for (int32_t i = 0; i < 8; i++)
        if (striscmp(kw, kSlots[i][0]) == 0 || striscmp(kw, kSlots[i][1]) == 0)
            return i;
    return -1;
}

uint32_t slot_failure(uint32_t status)
{
    cli_fail("Maximum number of boot devices can be configured is %d!", 4);
    return status;
}

// "0" names no subsystem: zero bytes; any other text is a world wide name.
bool nvme_name(const char *text, uint8_t *name)
{
    if (strlen(text) == 1 && CheckNumber(text) == 0) {
        memset(name, 0, 8);
        return true;
    }
    return WWNatoi(text, name) == 0;
}

// Hexadecimal digits, with or without "0x": the 16-bit controller id.
bool controller_id(const char *text, uint16_t *id)
{
    const char *p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    uint32_t v = 0;
    for (; *p != '\0'; p++) {
        if (!isxdigit((unsigned char)*p))
            return false;
        v = (v << 4 | (uint32_t)(isdigit((unsigned char)*p) ? *p - '0' : (tolower(*p) - 'a' + 10))) & 0xFFFF;
    }
    *id = (uint16_t)v;
    return true;
}

void log_name(const char *kind, const uint8_t *n)
{
    WEXOLogMessage(CLI_LOG, "ParseNVMeBootDeviceParameters: NVMe Storage %s=%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                   kind, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
}

} // namespace

ZC_EXPORT uint32_t ParseBootDeviceParameters(const char *wwnn, const char *wwpn, const char *target_id,
                                             const char *lun, const char *slot_kw, uint32_t option)
{
    WEXOLogMessage(CLI_LOG, "ParseBootDeviceParameters: enter...");
    if (cli_empty(wwnn) || cli_empty(wwpn) || cli_empty(target_id) || cli_empty(lun)) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return CLI_ST_BAD_TARGET;
    }
    uint32_t names = cli_target_names(wwnn, wwpn);
    if (names != 0)
        return names;
    uint32_t tid = CheckNumber(target_id) & 0xFFFF;
    if (tid == 0xFFFF) {
        cli_fail("%s", "Invalid number!");
        return CLI_ST_BAD_TARGET_ID;
    }
    lunID = (uint16_t)(CheckNumber(lun) & 0xFFFF);
    if (lunID == 0xFFFF) {
        cli_fail("%s", "Invalid LUN ID!");
        return CLI_ST_BAD_LUN;
    }
    int32_t slot = cli_empty(slot_kw) ? 0 : boot_slot(slot_kw);
    if (slot < 0)
        return slot_failure(95);
    WEXOLogMessage(CLI_LOG, "ParseBootDeviceParameters: Settings boot type=%d", slot);
    uint32_t rc = AddBootDeviceToDeviceList(targetWWNodeName, targetWWPortName, tid, lunID, (uint32_t)slot, option);
    if (rc != 0)
        cli_fail("%s", "Unable to update new configuration!");
    return rc;
}

ZC_EXPORT uint32_t ParseNVMeBootDeviceParameters(const char *wwnn, const char *wwpn, const char *nsid,
                                                 const char *nqn, const char *ctrl_id, const char *flags,
                                                 const char *slot_kw)
{
    WEXOLogMessage(CLI_LOG, "ParseNVMeBootDeviceParameters: enter...");
    if (cli_empty(wwnn) || cli_empty(wwpn) || cli_empty(nsid) || cli_empty(flags) || cli_empty(slot_kw) ||
        cli_empty(nqn)) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return kNvmeFailure;
    }
    if (!nvme_name(wwnn, targetWWNodeName)) {
        cli_fail("%s", "Invalid World Wide Node Name!");
        return kNvmeFailure;
    }
    log_name("WWNN", targetWWNodeName);
    if (!nvme_name(wwpn, targetWWPortName)) {
        cli_fail("%s", "Invalid World Wide Port Name!");
        return kNvmeFailure;
    }
    log_name("WWPN", targetWWPortName);
    uint32_t enable = CheckNumber(flags);
    if (enable > 1) {
        cli_fail("%s", "Invalid NVMe storage enable flags!");
        return kNvmeFailure;
    }
    if (strlen(nqn) > kNqnMax) {
        cli_fail("%s", "Invalid NVMe storage NQN!");
        return kNvmeFailure;
    }
    uint16_t ctrl = 0;
    if (ctrl_id == nullptr || !controller_id(ctrl_id, &ctrl)) {
        cli_fail("%s", "Invalid NVMe storage controller ID!");
        return kNvmeFailure;
    }
    uint32_t ns = CheckNumber(nsid) & 0xFFFF;
    if (ns == 0xFFFF) {
        cli_fail("%s", "Invalid NVMe namespace ID!");
        return kNvmeFailure;
    }
    int32_t slot = boot_slot(slot_kw);
    if (slot < 0)
        return slot_failure(kNvmeFailure);
    WEXOLogMessage(CLI_LOG, "ParseBootDeviceParameters: Settings NVMe boot entry %d...", slot);
    BootDeviceEntry *e = static_cast<BootDeviceEntry *>(CoreZMalloc(sizeof(BootDeviceEntry)));
    if (e == nullptr)
        return kNvmeFailure;
    memcpy(e->TargetWWNN, targetWWNodeName, 8);
    memcpy(e->TargetWWPN, targetWWPortName, 8);
    e->LunID = ns;
    e->Entry = (uint32_t)slot;
    e->ControllerID = ctrl;
    e->Flags = (uint8_t)enable;
    e->Marker = 2;
    // An NQN of 256 characters fills the field; the list ends it.
    memcpy(e->TargetNQN, nqn, strlen(nqn));
    uint32_t rc = AddNVMeBootDeviceToDeviceList(e);
    if (rc != 0)
        cli_fail("%s", "Unable to update new configuration!");
    CoreFree(e);
    WEXOLogMessage(CLI_LOG, "ParseBootDeviceParameters: retVal=%d", (int32_t)rc);
    return rc;
}
