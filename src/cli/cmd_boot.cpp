// The boot device command "-e": the boot configuration view, the boot
// options after "Enable" and "Disable", slot clearing and boot targets,
// in the boot mode the first pass chose.
#include <string.h>

#include "../config/config.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

enum class BootMode { Bios, Uefi, Nvme };

BootMode boot_mode(void)
{
    uint8_t mode = GetBfsConfigMode();
    WEXOLogMessage(CLI_LOG, "SecondPassParseArg: ubootMode=0x%x", mode);
    if (mode == BFS_MODE_BIOS)
        return BootMode::Bios;
    return (mode & BFS_MODE_NVME) != 0 ? BootMode::Nvme : BootMode::Uefi;
}

// A boot option: its HBA parameter alias and its long name on this command.
struct BootOption {
    const char *alias;
    const char *name;
};

constexpr BootOption kBiosOptions[] = {
    {"EB", "EnableBIOS"}, {"ES", "EnableSelectableBoot"}, {"FB", "EnableFabricAssignBootLun"}};
constexpr BootOption kUefiOptions[] = {{"EB", "EnableBIOS"},     {"SL", "EnableSelectiveLogin"},
                                       {"LL", "EnableSelectiveLunLogin"}, {"WL", "ForceWorldLogin"},
                                       {"FB", "EnableFabricAssignBootLun"}, {"NE", "NVMeEnable"}};

const BootOption *boot_option(BootMode mode, const char *arg)
{
    const BootOption *first = mode == BootMode::Bios ? kBiosOptions : kUefiOptions;
    size_t rows = mode == BootMode::Bios ? sizeof(kBiosOptions) / sizeof(kBiosOptions[0])
                                         : sizeof(kUefiOptions) / sizeof(kUefiOptions[0]);
    for (size_t i = 0; i < rows; i++)
        if (either(arg, first[i].alias, first[i].name))
            return &first[i];
    return nullptr;
}

// Stores name=value pairs of the HBA parameter table.
void store(std::initializer_list<std::pair<const char *, int32_t>> values)
{
    for (const auto &v : values)
        AddUserNVRAMConfig(v.first, v.second);
}

// The option's value: "EB" is stored inverted (1: boot code disabled).
int32_t option_value(const BootOption &o, bool on)
{
    bool eb = strcmp(o.alias, "EB") == 0;
    return (on != eb) ? 1 : 0;
}

// The option is checked by its alias, so both its names reach the table.
uint32_t check_option(const BootOption &o, bool on)
{
    char value[2] = {on ? '1' : '0', '\0'};
    return ParseNVRAMParameter(o.alias, value);
}

int32_t slot_of(const char *kw)
{
    static const char *const kSlots[8][2] = {{"prim", "drive0"}, {"alt1", "drive1"}, {"alt2", "drive2"},
                                             {"alt3", "drive3"}, {"alt4", "drive4"}, {"alt5", "drive5"},
                                             {"alt6", "drive6"}, {"alt7", "drive7"}};
    for (int32_t i = 0; i < 8; i++)
        if (either(kw, kSlots[i][0], kSlots[i][1]))
            return i;
    return -1;
}

uint32_t clear_slot(BootMode mode, uint32_t slot)
{
    if (mode == BootMode::Nvme)
        return AddNVMeBootDriveMapping(targetWWNodeName, targetWWPortName, 0, 0, slot, 0);
    return AddBootDeviceToDeviceList(targetWWNodeName, targetWWPortName, 0, 0, slot, 0);
}

void clear_target_names(void)
{
    memset(targetWWNodeName, 0, sizeof(targetWWNodeName));
    memset(targetWWPortName, 0, sizeof(targetWWPortName));
}

uint32_t boot_enable(BootMode mode)
{
    g_CmdOperation = mode == BootMode::Bios ? 231 : 234;
    if (N() == 3) {
        store({{"EB", 0}});
        if (mode != BootMode::Bios)
            store({{"NE", 1}});
        return 0;
    }
    for (uint32_t i = 3; i < N(); i++) {
        const BootOption *o = boot_option(mode, A(i));
        if (o == nullptr || check_option(*o, true) == CLI_FAIL)
            return unsupported_operand(A(i), CLI_FAIL);
        AddUserNVRAMConfig(o->alias, option_value(*o, true));
    }
    return 0;
}

uint32_t boot_disable(BootMode mode)
{
    g_CmdOperation = mode == BootMode::Bios ? 232 : 235;
    if (N() > 4)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (N() == 3) {
        store({{"EB", 1}});
        if (mode != BootMode::Bios)
            store({{"NE", 0}});
        return 0;
    }
    clear_target_names();
    int32_t slot = slot_of(A(3));
    if (slot >= 0) {
        g_CmdOperation = 237;
        return clear_slot(mode, (uint32_t)slot);
    }
    if (word(A(3), "all")) {
        g_CmdOperation = 237;
        if (mode == BootMode::Bios)
            store({{"EB", 1}, {"ES", 0}});
        else
            store({{"NE", 0}, {"EB", 1}, {"SL", 0}, {"LL", 0}, {"WL", 0}});
        uint32_t rc = 0;
        for (uint32_t s = 0; s < 8; s++)
            rc = clear_slot(mode, s);
        return rc;
    }
    const BootOption *o = boot_option(mode, A(3));
    if (o == nullptr)
        return unsupported_operand(A(3), CLI_FAIL);
    if (check_option(*o, false) == CLI_FAIL)
        return CLI_FAIL;
    AddUserNVRAMConfig(o->alias, option_value(*o, false));
    return 0;
}

void store_target_options(BootMode mode)
{
    if (mode == BootMode::Bios)
        store({{"EB", 0}, {"ES", 1}});
    else
        store({{"EB", 0}, {"SL", 1}, {"LL", 1}, {"WL", 0}});
}

uint32_t scsi_targets(BootMode mode)
{
    if (N() == 6) {
        uint32_t rc = ParseBootDeviceParameters(A(2), A(3), A(4), A(4), A(5), 1);
        if (rc != 0)
            return rc;
        store_target_options(mode);
        return 0;
    }
    if (N() == 5 && word(A(2), "0") && word(A(3), "0") && word(A(4), "0")) {
        clear_target_names();
        AddBootDeviceToDeviceList(targetWWNodeName, targetWWPortName, 0, 0, 0, 1);
        if (mode == BootMode::Bios) {
            g_CmdOperation = 238;
            store({{"EB", 0}, {"ES", 1}});
        } else {
            g_CmdOperation = 239;
            store({{"SL", 0}, {"LL", 0}, {"WL", 0}});
        }
        return 0;
    }
    if (N() == 5)
        return ParseBootDeviceParameters(A(2), A(3), A(4), A(4), "prim", 1);
    return missing_operand();
}

uint32_t nvme_targets(void)
{
    uint32_t operands = N() - 2;
    if (operands % 5 == 0) {
        for (uint32_t i = 2; i + 4 < N(); i += 5) {
            uint32_t rc = ParseNVMeBootDeviceParameters(A(i), A(i + 1), A(i + 2), "default", "0xFFFF", A(i + 3),
                                                        A(i + 4));
            if (rc != 0)
                return rc;
        }
    } else if (operands % 7 == 0) {
        for (uint32_t i = 2; i + 6 < N(); i += 7) {
            uint32_t rc = ParseNVMeBootDeviceParameters(A(i), A(i + 1), A(i + 2), A(i + 3), A(i + 4), A(i + 5),
                                                        A(i + 6));
            if (rc != 0)
                return rc;
        }
    } else {
        return missing_operand();
    }
    store_target_options(BootMode::Nvme);
    return 0;
}

} // namespace

uint32_t cmd_boot_device(void)
{
    uint32_t rc;
    if (!opening({&bBootDeviceSelection, 0, 0, Sel::None, OnFail::Report, true, false}, &rc))
        return rc;
    BootMode mode = boot_mode();
    if (N() < 2)
        return missing_operand();
    if (!select_adapter(Sel::HbaId, OnFail::NameA1, &rc))
        return rc;
    bool view = either(A(2), "info", "view");
    if (bAllHBA != 0 && !view)
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    if (view) {
        if (N() >= 4)
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        g_CmdOperation = mode == BootMode::Bios ? 230 : 233;
        return 0;
    }
    if (word(A(2), "Enable"))
        return boot_enable(mode);
    if (word(A(2), "Disable"))
        return boot_disable(mode);
    g_CmdOperation = 236;
    return mode == BootMode::Nvme ? nvme_targets() : scsi_targets(mode);
}

} // namespace cli_cmd
