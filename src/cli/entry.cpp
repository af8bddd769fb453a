// The command-line tool's entry: the defaults of a run, the first pass
// over the global switches, the argument file, and the way a run ends.
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <fcm/seams.h>

#include <string>
#include <vector>

#include "../cna/cna.h"
#include "../conffiles/binding.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "../diag/diag.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"
#include "cli_parse.h"
#include "../stats/qos.h"
#include "cli.h"
#include "edif_params.h"
#include "frame/xml_frame.h"

namespace {

constexpr size_t kMaxArguments = 255;
constexpr size_t kMaxTokens = 254;
constexpr size_t kMaxTokenBytes = 255;
// Bytes read plus the end of the file must stay below this budget.
constexpr size_t kFileBudget = 4096;
constexpr uint32_t kFileLimitStatus = 15;

void release_lists(void)
{
    FreeNLXBootDeviceList();
    FreeGetFeatureResultList();
    FreeSetFeatureResultList();
    core_free(g_ptrSetFeatureStatus);
    DeleteAllDeviceFromDisableDiagList();
    FreeBeaconTargetList();
    freeUserOptionROMReq();
    FreeTargetItemList();
    FreeLunItemList();
    FreeParsingvPortList();
    FreeParsingvSANList();
    FreeUserEdcInputs();
    FreeBBCRUserSettingsData();
    FreeLCBUserSettingsData();
    FreeQoSLunList();
    FreeUserVportOptions();
    DeleteEConfigParametersList();
    FreeDiagnosticsElsEchoPingList();
}

// Each flag of the option state that a run starts with 0.
uint32_t *const kRunFlags[] = {
    &bParseErr, &bOptionEnable, &bHelp, &bMenu, &bCmdFile, &bXmlOutPut, &bXmlOutPut2, &bSilent, &bSysLog,
    &bEnablePomet, &bEnableV9M, &bEnableL8, &bEnableDrune, &bEnableFenok, &bEnableTulp, &bAllPorts,
    &bSearchByDevNumber, &bSearchByDevWWPN, &bAllHBA, &bSearchByTargetWWNN, &bSearchByTargetWWPN,
    &bSearchByTargetPortID, &bAllTarget, &bAllLun, &bAllvPort, &bAllVF, &bHostInfo, &bHBAParams, &bHBAGenInfo,
    &bHBATargetInfo, &bHBALunInfo, &bAllInformation, &bGetAppVersion, &bGetExitCode, &bGetTopology,
    &bGetDMIGenInfo, &bSerdesParams, &bSetHBAAlias, &bGetHBAAlias, &bSetHBAPortAlias, &bGetHBAPortAlias, &bRDP,
    &bUpdateHBAParam, &bLoadHBAParamDefault, &bLoadNVRAMTemplate, &bUpdateRawNVRAM, &bSaveNVRAMToFile,
    &bLoadHBANVRAMForce, &bUpdateGlobalNVRAM, &bProgramNVRAM, &bSetFeatures, &bGetFeatures, &bPersonalityChange,
    &bBootDeviceSelection, &bSaveFlashToFile, &bUpdateOptionROM, &bUpdateFlashByCfgFile, &bOptRomFwPreloadParams,
    &bOptRomSerdesParams, &bPepCfg, &bFirmwareOptionSFP, &bGetMBIVesionInfo, &bGetFwDump, &bGetFCETrace, &bMpiFw,
    &bPDWKUpdate, &bLoopBackTest, &bReadWriteBufferTest, &bFCPingTest, &bCTPingTest, &bCTFTRTest, &bEchoPingTest,
    &bHBAStatistics, &bViewHBAStatistics, &bResetHBAStatistics, &bLinkStatus, &bViewLinkStatus, &bResetLinkStatus,
    &bAsicTempareature, &bAdapterLED, &bSetAdapterLEDState, &bGetAdapterLEDState, &bTargetBeacon, &bLCB, &bDPort,
    &bCfgHostFEC, &bBBCR, &bSmartSAN, &bSCM, &bPersistentBinding, &bViewPersistentBinding, &bSetPersistentBinding,
    &bRemovePersistentBinding, &bAutoSetPersistentBinding, &bSelectiveLUN, &bViewSelectiveAllLUN,
    &bViewSelectiveOneLUN, &bSelectiveAllLUN, &bUnSelectiveAllLUN, &bSelectiveTargetLUN, &bUnSelectiveTargetLUN,
    &bSelectiveLUNByList, &bTargetLinkSpeed, &bGetTargetLinkSpeed, &bSetTargetLinkSpeed, &bSmartSANQoS,
    &bUdevDeviceName, &bVirtualPortOption, &bQoS, &bListQoSVirtualPort, &bListQoSVirtualFabric,
    &bUpdateQoSVirtualPort, &bUpdateQoSVirtualFabric, &bWandrelCmdOp, &bCorvoDevice, &bDiagnosticsTest,
    &bCustomPattern, &bNoRebootReq, &bNewDrvBindOpt, &bUpdateDriver, &bHasCorvoDevice, &bFoundFcoEDevice,
    &bEnableBBCr, &bNvme, &bEConf,
};

bool is(const char *arg, const char *dash, const char *slash) { return striscmp(arg, dash) == 0 || striscmp(arg, slash) == 0; }

void blank(char *arg)
{
    if (arg != nullptr)
        arg[0] = '\0';
}

// The first-pass switches that only set a value: dash form, slash form
// and what they set.
struct ValueSwitch {
    const char *dash;
    const char *slash;
    void (*apply)(void);
};

const ValueSwitch kValueSwitches[] = {
    {"-fc", "/fc", [] {}},
    {"-pmt", "/pmt", [] { bEnablePomet = 1; }},
    {"-v9m", "/v9m", [] { bEnableV9M = 1; }},
    {"-l8", "/l8", [] { bEnableL8 = 1; }},
    {"-drn", "/drn", [] { bEnableDrune = 1; }},
    {"-fnk", "/fnk", [] { bEnableFenok = 1; }},
    {"-tulp", "/tulp", [] { bEnableTulp = 1; }},
    {"-ibm", "/ibm", [] { uOEMType = 3; }},
    {"--ports", "/ports", [] { bAllPorts = 1; }},
    {"--k1xx", "/k1xx", [] { g_AdapterFamilyType = 4; }},
    {"--k2xx", "/k2xx", [] { g_AdapterFamilyType = 5; }},
    {"--m6xx", "/m6xx", [] { g_AdapterFamilyType = 1; }},
    {"--m7xx", "/m7xx", [] { g_AdapterFamilyType = 2; }},
    {"--m8xx", "/m8xx", [] { g_AdapterFamilyType = 3; }},
    {"--k3xx", "/k3xx", [] { g_AdapterFamilyType = 3; }},
    {"--k3rx", "/k3rx", [] { g_AdapterFamilyType = 8; }},
    {"--k4xx", "/k4xx", [] { g_AdapterFamilyType = 7; }},
    {"--k5xx", "/k5xx", [] { g_AdapterFamilyType = 9; }},
    {"--force", "/force", [] { g_ForceUpdate = 1; }},
    {"--fast", "/fast", [] { CoreSetTargestLUNDiscoveryOption(0); }},
    {"--uefi", "/uefi", [] { SetBfsConfigMode(BFS_MODE_UEFI); }},
    {"--nvme", "/nvme", [] { SetBfsConfigMode(BFS_MODE_NVME); }},
    {"--bios", "/bios", [] { SetBfsConfigMode(BFS_MODE_BIOS); }},
};

bool is_help(const char *arg) { return is(arg, "-h", "/h"); }

// "-o": the tool's output file, the system log or a file of the user's.
uint32_t output_switch(const char *next)
{
    if (striscmp(next, "system") == 0) {
        if (bXmlOutPut != 0) {
            cli_fail("%s", "Error: Cannot generate xml output format to the system log file");
            return CLI_ST_NOT_ALLOWED;
        }
        std::string log = fcm::path("/var/adm/messages");
        SetLogFileName(log.c_str());
        if (WEXOInitializeLogFile("a+") == 0) {
            bSysLog = 1;
            return 0;
        }
        cli_fail("Unable to open file '%s' for writing!", log.c_str());
        return 1;
    }
    if (is_help(next)) {
        cli_fail("%s", "Error: This option must be combined with other command!");
        return CLI_ST_NOT_ALLOWED;
    }
    // The name must fit the tool's file name and follow the rules for files
    // named on the command line.
    if (strlen(next) < 256 && core_request_path_ok(next)) {
        SetLogFileName(next);
        if (WEXOInitializeLogFile("a+") == 0)
            return 0;
    }
    cli_fail("Unable to open file '%s' for writing!", next);
    return 1;
}

// A failure keeps the status it set; a later success does not clear it.
void set_status(uint32_t &status, uint32_t rc)
{
    if (rc != 0)
        status = rc;
}

} // namespace

ZC_EXPORT void CleanUpArgumentList(void)
{
    for (char *&a : argumentList)
        core_free(a);
    argumentCount = 0;
}

ZC_EXPORT void InitializeParameters(void)
{
    release_lists();
    CleanUpArgumentList();
    for (uint32_t *f : kRunFlags)
        *f = 0;
    uOEMType = 0;
    g_ForceUpdate = 0;
    deviceNumber = -1;
    targetNumber = 0xFFFF;
    lunID = 0xFFFF;
    memset(deviceWWPortName, 0, sizeof(deviceWWPortName));
    memset(targetWWNodeName, 0, sizeof(targetWWNodeName));
    memset(targetWWPortName, 0, sizeof(targetWWPortName));
    memset(targetPortID, 0, sizeof(targetPortID));
    memset(FileName, 0, sizeof(FileName));
    memset(UdevName, 0, sizeof(UdevName));
    memset(g_ParseErrMsg, 0, sizeof(g_ParseErrMsg));
    memset(CustomizedDataPattern, 0, sizeof(CustomizedDataPattern));
    g_OEMType = 3;
    g_iFlashMode = 0;
    g_SubSysDeviceId = 0xFFFF;
    g_AdapterFamilyType = 0;
    g_CorvoPortNo = g_CorvoLIFNo = g_CorvoOperation = g_CorvoLogID = g_CmdOperation = -1;
    g_vSANNumber = 0xFFFFFFFFu;
    g_QoSViewType = 1;
    g_QoSUserOptionsType = 0xFFFF;
    InitializeParamTable();
    InitializeUserDiagnosticsTable(2);
    InitializeFeatureTable();
    InitializeUserConfigTable();
    InitializeCorvoParamTable();
    InitializUserSwPortBeaconTable();
    // The entries of the last run's adapter list are released with it.
    RemoveAllAdaptersFromAdapterList();
}

ZC_EXPORT uint32_t FirstPassParseArg(int32_t argc, char **argv, uint32_t from_file)
{
    WEXOLogMessage(CLI_LOG, "FirstPassParseArg: Enter...");
    argumentCount = 0;
    bOptionEnable = 1;
    uint32_t status = 0;
    for (int32_t i = 1; argv != nullptr && i < argc; i++) {
        char *arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is(arg, "-h", "-?") || is(arg, "/h", "/?")) {
            bHelp = 1;
            blank(arg);
            if (bXmlOutPut != 0) {
                cli_fail("%s", "Online help is not available with XML output!");
                bXmlOutPut = 0;
                status = CLI_ST_NOT_ALLOWED;
            } else if (bSysLog != 0) {
                cli_fail("%s", "Online help is not available with the system log as output!");
                status = CLI_ST_NOT_ALLOWED;
            }
        } else if (is(arg, "-s", "/s")) {
            bSilent = 1;
            if (is_help(next))
                bHelp = 1;
            blank(arg);
        } else if (is(arg, "-f", "/f")) {
            if (from_file == 1) {
                cli_fail("%s", CLI_TXT_UNSUPPORTED);
                status = CLI_ST_MISSING_INPUT;
                continue;
            }
            bCmdFile = 1;
            if (next == nullptr) {
                cli_fail("%s", CLI_TXT_MISSING_INPUT);
                status = CLI_ST_MISSING_INPUT;
                break;
            }
            if (is_help(next)) {
                bHelp = 1;
                bParseErr = 1;
            } else {
                core_copy(FileName, sizeof(FileName), next);
            }
        } else if (is(arg, "-o", "/o")) {
            if (next == nullptr) {
                cli_fail("%s", CLI_TXT_MISSING_INPUT);
                status = CLI_ST_MISSING_INPUT;
                break;
            }
            uint32_t rc = output_switch(next);
            if (rc == CLI_ST_NOT_ALLOWED)
                status = rc;
            else
                set_status(status, rc);
            blank(arg);
            blank(argv[i + 1]);
        } else if (is(arg, "-x", "/x") || is(arg, "-x2", "/x2")) {
            if (bHelp != 0) {
                cli_fail("%s", "Online help is not available with XML output!");
                status = CLI_ST_NOT_ALLOWED;
            } else {
                WEXOLogMessage(CLI_LOG, "FirstPassParseArg: Output in XML format");
                bXmlOutPut = 1;
                if (is(arg, "-x2", "/x2"))
                    bXmlOutPut2 = 1;
            }
            blank(arg);
        } else if (is(arg, "-pr", "/pr")) {
            blank(arg);
            if (striscmp(next, "fc") == 0)
                blank(argv[i + 1]);
        } else if (cli_empty(arg)) {
            continue;
        } else {
            const ValueSwitch *vs = nullptr;
            for (const ValueSwitch &s : kValueSwitches)
                if (is(arg, s.dash, s.slash))
                    vs = &s;
            if (vs != nullptr) {
                vs->apply();
                blank(arg);
                continue;
            }
            if (argumentCount >= kMaxArguments) {
                cli_fail("%s", "Maximum number of command line options exceeded!");
                status = CLI_ST_TOO_MANY;
                break;
            }
            size_t n = strlen(arg);
            char *copy = static_cast<char *>(CoreZMalloc(n + 1));
            if (copy == nullptr) {
                cli_fail("%s", CLI_TXT_NO_MEMORY);
                status = CLI_ST_NO_MEMORY;
                break;
            }
            memcpy(copy, arg, n);
            argumentList[argumentCount++] = copy;
        }
    }
    if (bParseErr == 1)
        cli_report_parse_error();
    WEXOLogMessage(CLI_LOG, "FirstPassParseArg: Exit %d", (int32_t)status);
    return status;
}

namespace {

// A failure of the argument file: printed at once, never as XML.
uint32_t file_failure(FILE *f, uint32_t code, const char *text)
{
    if (f != nullptr)
        fclose(f);
    cli_fail("%s", text);
    tavpPrint(g_ParseErrMsg);
    return code;
}

} // namespace

ZC_EXPORT uint32_t ParseArgumentsFromFile(void)
{
    FILE *f = core_request_path_ok(FileName) ? core_open_request_file(FileName) : nullptr;
    if (f == nullptr) {
        std::string text = std::string("Unable to open file '") + FileName + "' for reading!";
        return file_failure(nullptr, 1, text.c_str());
    }
    std::vector<std::string> tokens;
    std::string token;
    size_t read = 0;
    for (;;) {
        int c = fgetc(f);
        if (c != EOF && ++read + 1 >= kFileBudget)
            return file_failure(f, kFileLimitStatus, "Maximum file size exceeded!");
        bool ends = c == EOF || c == ' ' || c == '\n' || c == '\r' || c == 0xFF;
        if (!ends) {
            if (token.size() >= kMaxTokenBytes)
                return file_failure(f, kFileLimitStatus, "Command line options exceeded maximum length limit!");
            token += (char)c;
            continue;
        }
        if (!token.empty()) {
            if (tokens.size() >= kMaxTokens)
                return file_failure(f, CLI_ST_TOO_MANY, "Maximum number of command line options exceeded!");
            tokens.push_back(token);
            token.clear();
        }
        if (c == EOF)
            break;
    }
    fclose(f);
    // Slot 0 stands for the program name and stays empty.
    char slot0[1] = {'\0'};
    std::vector<char *> argv;
    argv.push_back(slot0);
    for (std::string &t : tokens)
        argv.push_back(&t[0]);
    argv.push_back(nullptr);
    return FirstPassParseArg((int32_t)tokens.size() + 1, argv.data(), 1);
}

ZC_EXPORT uint32_t ParseArg(int32_t argc, char **argv)
{
    WEXOLogMessage(CLI_LOG, "ParseArg: enter...");
    if (argc <= 1 || argv == nullptr || striscmp(argv[1], "int") == 0) {
        bMenu = 1;
        return 0;
    }
    uint32_t status = FirstPassParseArg(argc, argv, 0);
    if (status == 0) {
        // "-f" followed by a help switch names no file to read.
        if (bCmdFile == 1 && bParseErr != 1) {
            CleanUpArgumentList();
            status = ParseArgumentsFromFile();
        }
        if (bParseErr != 1 && argumentCount != 0)
            status = SecondPassParseArg();
    }
    CleanUpArgumentList();
    WEXOLogMessage(CLI_LOG, "ParseArg: exit %d", (int32_t)status);
    return status;
}

ZC_EXPORT uint32_t RunFCCommandLine(int32_t argc, char **argv)
{
    struct Run {
        Run() { core_command_run(true); }
        ~Run() { core_command_run(false); }
    } run;
    setlocale(LC_ALL, "");
    // Numbers on the command line and in the reports keep the C form.
    setlocale(LC_NUMERIC, "C");
    InitializeParameters();
    int32_t quiet = WEXOPreferenceGetKeyValue("node.app.core.messages.disable", 0);
    WEXOLogMessage(CLI_LOG, "QuietModeDisable=%d", quiet);
    CoreSetQuietMode((uint32_t)quiet);
    int32_t trace = WEXOPreferenceGetKeyValue("node.app.messages.trace.enable", 0);
    WEXOLogMessage(CLI_LOG, "iDebugTraceEnable=%d", trace);
    if (trace != 0) {
        SetCoreEnableDebugMessage((uint32_t)trace);
        SetAppTraceFileName();
    }
    uint32_t status = ParseArg(argc, argv);
    uint32_t result;
    if (bHelp != 0) {
        if (bXmlOutPut == 0)
            ProcessHelpArg();
        result = 0;
    } else if (bGetAppVersion != 0) {
        if (bXmlOutPut != 0)
            XML_EmitAppBuildInfo(1);
        else
            DisplayVersion();
        result = 0;
    } else if (bParseErr != 0) {
        // The executor has no command to run and answers 0: the parse status
        // keeps a refused command line from ending as a success.
        ProcessArg();
        result = status;
    } else if (bOptionEnable != 0) {
        // A run after an earlier one in this process starts from an empty
        // device database, as the first run does.
        FreeMyDeviceList(1);
        CoreUninitialize();
        CmdInit(argc, argv);
        result = ProcessArg();
        // Nothing the command opened outlives the run: its caller may end
        // the process at once.
        CmdRelease();
    } else {
        cli_set_error("%s", "Option is currently disabled!");
        cli_report_parse_error();
        result = status;
    }
    WEXOUnInitializeLogFile();
    return result;
}
