// The flash image, firmware table and dump commands of the second pass:
// "-b", "-u", "-sp", "-pcl", "-sfp", "-mbiv", "-fwdump", "-trace" and
// "-mpidump". Flash requests go into the user option-ROM request.
#include <string.h>

#include <string>

#include "../flashupdate/flashupdate.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

constexpr size_t kCfgFileSize = 260;

void set_cfg_file(const char *name) { core_copy(g_FlashVersionCfgFileName, kCfgFileSize, name); }

uint32_t unreadable(const char *name)
{
    cli_fail("Unable to open file '%s' for reading!", name);
    return 1;
}

// The outcome of a flash request with a file, in the user's words.
uint32_t image_request(const char *keyword, const char *file)
{
    uint32_t rc = addUserOptionROMRequest(keyword, file);
    switch (rc) {
    case 0:
        set_file_name(file);
        return 0;
    case 1:
        cli_fail("Unable to open boot/multi-boot image file (%s)!", file);
        return rc;
    case 30:
        cli_fail("%s is not an acceptable flash FW file, wrong size and wrong file for this specific adapter!", file);
        return rc;
    case 31:
        cli_fail("%s is not an acceptable flash boot code file, wrong size and wrong file for this specific adapter!",
                 file);
        return rc;
    case 33:
        cli_fail("Selected file (%s) appears to be corrupted!", file);
        return rc;
    case CLI_ST_NO_MEMORY:
        cli_fail("%s", CLI_TXT_NO_MEMORY);
        return rc;
    default:
        cli_fail("%s is not an acceptable flash data file, wrong size and wrong file for this specific adapter!",
                 file);
        return 32;
    }
}

// The flash regions of "-rg" and the preference each needs.
struct Region {
    const char *word;
    const char *pref;
};
constexpr Region kRegions[] = {
    {"boot", "node.hba.utility.bootupdate.enable"},   {"fw", "node.hba.utility.fwupdate.enable"},
    {"fwm800fc", "node.hba.utility.fwupdate.enable"}, {"fwm800fcoe", "node.hba.utility.fwupdate.enable"},
    {"fwk400", "node.hba.utility.fwupdate.enable"},   {"fwk500", "node.hba.utility.fwupdate.enable"},
    {"all", nullptr},
};

uint32_t region_request(void)
{
    const Region *r = nullptr;
    for (const Region &x : kRegions)
        if (word(A(3), x.word))
            r = &x;
    if (r == nullptr) {
        cli_fail("%s", "Unknown flash update region!");
        return 36;
    }
    if (r->pref != nullptr && WEXOPreferenceGetKeyValue(r->pref, 0) == 0)
        return unsupported_operand(A(3), CLI_ST_UNSUPPORTED);
    return image_request(A(3), A(4));
}

uint32_t five_operand_flash(void)
{
    for (uint32_t i = 2; i < N(); i++) {
        if (!either(A(i), "-gnvl", "/gnvl"))
            continue;
        if (A(i + 1) == nullptr)
            return missing_operand();
        if (isFileExists(A(i + 1)) == 0)
            return unreadable(A(i + 1));
        set_cfg_file(A(i + 1));
        WEXOLogMessage(CLI_LOG, "Global nvram file=%s", A(i + 1));
        bUpdateGlobalNVRAM = 1;
        return image_request("all", A(2));
    }
    if (word(A(2), "-rg"))
        return region_request();
    if (either(A(2), "--activate", "-act")) {
        if (!either(A(3), "0", "1"))
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        addUserOptionROMRequest("act", A(3));
        uint32_t rc = addUserOptionROMRequest("all", A(4));
        set_file_name(A(4));
        return rc;
    }
    return unsupported_operand(A(2), CLI_ST_TOO_MANY);
}

// The firmware preload table, serdes table and PEP board configuration
// commands: their numbers for update, version view, save and debug save.
struct TableCommand {
    int32_t update, version, save, debug; // debug -1: no debug save
    bool serdes;
};

uint32_t table_rules(const TableCommand &t)
{
    bool save = word(A(2), "save");
    uint32_t st;
    if (!opening({nullptr, 3, CLI_ST_MISSING_INPUT, save ? Sel::Strict : Sel::HbaId, OnFail::Report, false, false},
                 &st))
        return st;
    if (N() == 3) {
        if (word(A(2), "/version")) {
            g_CmdOperation = t.version;
            return 0;
        }
        g_CmdOperation = t.update;
        set_file_name(A(2));
        return t.serdes ? addUserOptionROMRequest("sp", A(2)) : 0;
    }
    if (N() == 4) {
        if (save)
            g_CmdOperation = t.save;
        else if (t.debug >= 0 && word(A(2), "debug"))
            g_CmdOperation = t.debug;
        else
            return unsupported(CLI_ST_UNSUPPORTED);
        set_dat_file_name(A(3));
        return t.serdes ? addUserOptionROMRequest("sp", nullptr) : 0;
    }
    return unsupported(CLI_ST_TOO_MANY);
}

constexpr Keyword kMbivViews[] = {
    {"mbi", 46}, {"crbinit", 122}, {"pegtune", 218}, {"info", 134}, {"ffv", 144}, {"rec", 146}, {"dup", 147},
    {"prim", 181}, {"sec", 182},
};
// These views have no slash form.
constexpr Keyword kMbivDashedViews[] = {
    {"fbcprim", 185}, {"fbcsec", 186}, {"nvrprim", 187}, {"nvrsec", 188},
};
constexpr Keyword kMbivFileViews[] = {{"chk", 157}, {"rpt", 158}, {"sc", 161}};

// The dump name: ".gz" appended unless the file's own name ends in it.
void set_gz_file_name(const char *operand)
{
    std::string name(operand);
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    bool gz = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
              striscmp(name.c_str() + dot + 1, "gz") == 0;
    if (!gz)
        name += ".gz";
    set_file_name(name.c_str());
}

} // namespace

uint32_t cmd_flash(void)
{
    set_flag(bSaveFlashToFile);
    if (bHelp != 0)
        return 0;
    if (N() < 3)
        return missing_operand();
    uint32_t status = 0;
    for (uint32_t i = 2; i < N(); i++) {
        if (!either(A(i), "-src", "/src"))
            continue;
        if (A(i + 1) == nullptr) {
            status = missing_operand();
            continue;
        }
        if (isFileExists(A(i + 1)) != 0) {
            set_cfg_file(A(i + 1));
            WEXOLogMessage(CLI_LOG, "User file=%s", A(i + 1));
            break;
        }
        status = unreadable(A(i + 1));
    }
    if (bParseErr != 0)
        return status;
    bool save = keyword(A(2), "save");
    if (!select_adapter(save ? Sel::Strict : Sel::HbaId, OnFail::Report, &status))
        return status;
    if (save) {
        if (N() != 4)
            return unsupported(CLI_ST_TOO_MANY);
        set_file_name(A(3));
        bUpdateOptionROM = 0;
        return 0;
    }
    if (either(A(2), "-op", "/op")) {
        if (N() != 4 && N() != 6)
            return unsupported(CLI_ST_TOO_MANY);
        static const char *const kModes[] = {"0", "1", "2"};
        int32_t mode = -1;
        for (int32_t m = 0; m < 3; m++)
            if (word(A(3), kModes[m]))
                mode = m + 1;
        if (mode < 0)
            return unsupported_operand(A(3), CLI_ST_TOO_MANY);
        g_iFlashMode = mode;
        bUpdateFlashByCfgFile = 1;
        bUpdateOptionROM = 0;
        bSaveFlashToFile = 0;
        return addUserOptionROMRequest("all", nullptr);
    }
    uint32_t rc;
    if (N() == 5) {
        rc = five_operand_flash();
    } else if (N() == 3) {
        rc = image_file_measured(A(2));
        if (rc == 0)
            rc = image_request("all", A(2));
    } else {
        return unsupported(CLI_ST_TOO_MANY);
    }
    if (rc == 0) {
        bUpdateOptionROM = 1;
        CoreSetTargestLUNDiscoveryOption(0);
    }
    return rc;
}

uint32_t cmd_fw_preload_table(void)
{
    if (gate("node.hba.utility.fwtable.enable") != 0)
        set_flag(bOptRomFwPreloadParams);
    return table_rules({7, 50, 6, 999, false});
}

uint32_t cmd_serdes_table(void)
{
    set_flag(bOptRomSerdesParams);
    return table_rules({4, 49, 5, -1, true});
}

uint32_t cmd_pep_config(void)
{
    set_flag(bPepCfg);
    return table_rules({137, 135, 138, -1, false});
}

uint32_t cmd_edc_firmware(void)
{
    if (gate("node.hba.utility.edc.enable") != 0)
        set_flag(bFirmwareOptionSFP);
    uint32_t st;
    if (!opening({nullptr, 3, CLI_ST_MISSING_INPUT, Sel::None, OnFail::Report, false, false}, &st))
        return st;
    WEXOLogMessage(CLI_LOG, "argumentCount=%d", (int32_t)N());
    if (!select_adapter(Sel::HbaId, OnFail::Report, &st))
        return st;
    WEXOLogMessage(CLI_LOG, "count=%d", (int32_t)((N() - 2) / 2));
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        WEXOLogMessage(CLI_LOG, "Param Name=%s Value=%s", A(i), A(i + 1));
        uint32_t rc = parseUserEdcInputs(A(i), A(i + 1));
        if (rc != 0) {
            bParseErr = 1;
            return rc;
        }
    }
    return 0;
}

uint32_t cmd_multiboot_versions(void)
{
    set_flag(bGetMBIVesionInfo);
    if (bHelp != 0)
        return 0;
    if (N() < 2)
        return unsupported(CLI_ST_TOO_MANY);
    if (bParseErr == 0) {
        uint32_t rc = strict_adapter(A(1));
        if (rc != 0)
            return rc;
    }
    if (N() == 2) {
        g_CmdOperation = 47;
    } else if (N() == 3) {
        int32_t op = lookup(kMbivViews, A(2));
        if (op < 0 && strncmp(A(2), "--", 2) == 0)
            op = lookup(kMbivDashedViews, A(2));
        if (op >= 0) {
            g_CmdOperation = op;
        } else {
            g_CmdOperation = 48;
            set_file_name(A(2));
        }
    } else if (N() == 4) {
        int32_t op = lookup(kMbivFileViews, A(2));
        if (op >= 0) {
            g_CmdOperation = op;
            set_file_name(A(3));
        }
    } else {
        return unsupported(CLI_ST_TOO_MANY);
    }
    return 0;
}

uint32_t cmd_fw_dump(void)
{
    uint32_t st;
    if (!opening({&bGetFwDump, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::NameA2, false, false}, &st))
        return st;
    if (N() == 3) {
        g_CmdOperation = 43;
        set_gz_file_name(A(2));
        return 0;
    }
    if (N() == 5 && dashed(A(3), "type")) {
        set_file_name(A(2));
        if (either(A(4), "raw", "0")) {
            g_CmdOperation = 43;
            return 0;
        }
        if (either(A(4), "txt", "1")) {
            g_CmdOperation = 44;
            return 0;
        }
    }
    return unsupported_operand(A(2), CLI_ST_TOO_MANY);
}

uint32_t cmd_fce_trace(void)
{
    uint32_t st;
    if (!opening({&bGetFCETrace, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::NameA2, false, false}, &st))
        return st;
    if (N() != 3)
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    set_file_name(A(2));
    g_CmdOperation = 149;
    return 0;
}

uint32_t cmd_mpi_dump(void)
{
    uint32_t st;
    if (!opening({&bMpiFw, 2, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::NameA2, false, true}, &st))
        return st;
    if (dashed(A(2), "trigger")) {
        g_CmdOperation = 216;
        return 0;
    }
    if (dashed(A(2), "save")) {
        // A save names its file.
        if (cli_empty(A(3)))
            return missing_operand();
        g_CmdOperation = 217;
        set_file_name(A(3));
        return 0;
    }
    return unsupported_operand(A(2), CLI_ST_TOO_MANY);
}

} // namespace cli_cmd
