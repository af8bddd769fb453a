// The command-line ELS echo test: ECHO frames from one port to a target or
// to the switch it is attached to, the destination list and options the
// parser fills, and the result table.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../inventory/inventory.h"
#include "diag.h"

ElsEchoDestination *gDiagElsEchoPingList = nullptr;
ElsEchoResult *gDiagElsEchoPingResultList = nullptr;

namespace {

#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

constexpr uint32_t kMaxFrame = 252;
constexpr uint32_t kMaxPayload = 2048;
const uint8_t kFabricController[3] = {0xFF, 0xFF, 0xFD};

// The option rows: payload pattern, size, count, interval, on error, type.
enum { ROW_PATTERN, ROW_SIZE, ROW_COUNT, ROW_INTERVAL, ROW_ERROR, ROW_TYPE };

struct OptionName {
    const char *alias;
    const char *name;
    const char *other; // a second long name of the row
};
const OptionName kOptions[DIAG_TABLE_ROWS] = {
    {"-P", "--PayloadPattern", nullptr}, {"-L", "--PayloadSize", nullptr}, {"-C", "--Count", nullptr},
    {"-I", "--Interval", nullptr},       {"-E", "--Error", nullptr},       {"-T", "--Echo", "--Type"},
};

bool names_row(int32_t i, const char *name)
{
    const OptionName &o = kOptions[i];
    return strcasecmp(o.alias, name) == 0 || strcasecmp(o.name, name) == 0 ||
           (o.other != nullptr && strcasecmp(o.other, name) == 0);
}

uint32_t row_value(int32_t row) { return (uint32_t)strtoul(UserDiagnosticsElsEchoParam[row].Value, nullptr, 10); }

bool zero_wwn(const uint8_t *w)
{
    static const uint8_t zero[8] = {0};
    return memcmp(w, zero, 8) == 0;
}

void free_results()
{
    for (ElsEchoResult *e = gDiagElsEchoPingResultList; e != nullptr;) {
        ElsEchoResult *next = e->Next;
        CoreFree(e);
        e = next;
    }
    gDiagElsEchoPingResultList = nullptr;
}

void append_result(ElsEchoResult *e)
{
    ElsEchoResult **at = &gDiagElsEchoPingResultList;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = e;
}

void entry_text(ElsEchoResult *e, const char *text) { core_copy(e->StatusText, sizeof e->StatusText, text); }

} // namespace

// ---------------------------------------------------------------------------
// Options.

ZC_EXPORT int32_t ValidateDiagnosticsElsEchoPingParamName(const char *name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < DIAG_TABLE_ROWS; i++)
        if (names_row(i, name))
            return i;
    return -1;
}

ZC_EXPORT void AddUserDiagnosticsElsEchoPingData(const char *name, const char *value)
{
    if (name == nullptr || value == nullptr)
        return;
    int32_t i = ValidateDiagnosticsElsEchoPingParamName(name);
    if (i < 0)
        return;
    UserDiagOptionEntry &row = UserDiagnosticsElsEchoParam[i];
    memset(row.Value, 0, sizeof row.Value);
    core_copy(row.Value, sizeof row.Value, value);
}

ZC_EXPORT uint32_t GetUserDiagnosticsElsEchoParamValue(const char *name)
{
    int32_t i = ValidateDiagnosticsElsEchoPingParamName(name);
    if (i < 0)
        return CORE_FAIL;
    return row_value(i);
}

ZC_EXPORT uint32_t GetUserDiagnosticsElsEchoParamStr(const char *name, char *out)
{
    int32_t i = ValidateDiagnosticsElsEchoPingParamName(name);
    if (i < 0 || out == nullptr || strcasecmp(UserDiagnosticsElsEchoParam[i].Alias, name) != 0)
        return CORE_FAIL;
    return diag_copy_value(UserDiagnosticsElsEchoParam[i].Value, sizeof UserDiagnosticsElsEchoParam[i].Value, out);
}

ZC_EXPORT void UpdateElsEchoTestParameters(CoreDevice *dev, DiagParam *rec, uint32_t)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateElsEchoTestParameters: Enter...");
    if (rec == nullptr)
        return;
    if (dev != nullptr)
        rec->iAdapterNumber = dev->DeviceInstance;
    rec->DataSize = 8;
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateElsEchoTestParameters: C=%d",
                   (int)strtoul(UserDiagnosticsParam[2].Value, nullptr, 10));
    const char *pattern = UserDiagnosticsElsEchoParam[ROW_PATTERN].Value;
    if (strcasecmp(pattern, "Random") == 0 || strcasecmp(pattern, "RPAT") == 0) {
        rec->PatternType = 0;
        g_bGenerateRandom = 1;
    } else if (strcasecmp(pattern, "CRPAT") == 0) {
        rec->PatternType = 1;
    } else if (strcasecmp(pattern, "CJTPAT") == 0) {
        rec->PatternType = 2;
    } else if (strcasecmp(pattern, "CSPAT") == 0) {
        rec->PatternType = 3;
    } else if (bCustomPattern != 0) {
        rec->PatternType = 4;
        memcpy(rec->DataPattern, CustomizedDataPattern, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "Customized Data Pattern:" WWN_FMT, WWN_ARGS(rec->DataPattern));
    } else {
        rec->PatternType = 5;
        char two[3] = {pattern[0], pattern[0] != '\0' ? pattern[1] : '\0', '\0'};
        uint8_t b = (uint8_t)strtoul(two, nullptr, 16);
        memset(rec->DataPattern, b, 8);
        WEXOLogMessage(CORE_MSG_DEBUG, "Data Pattern:" WWN_FMT, WWN_ARGS(rec->DataPattern));
    }
    uint32_t size = row_value(ROW_SIZE);
    rec->DataSize = (int32_t)(size > kMaxPayload ? kMaxPayload : size);
    rec->TestCount = row_value(ROW_COUNT);
    rec->TestIncrement = row_value(ROW_INTERVAL);
    rec->OnError = row_value(ROW_ERROR);
    rec->LoopbackType = row_value(ROW_TYPE);
    if (rec->LoopbackType == 6) {
        rec->DataIntegrityCheck = 1;
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateElsEchoTestParameters: Data Integrity Check=%d", rec->DataIntegrityCheck);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateElsEchoTestParameters: Diagnotics type=%d", (int)rec->LoopbackType);
    if (rec->TestCount == 0)
        rec->Continuous = 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateElsEchoTestParameters: Exit");
}

// ---------------------------------------------------------------------------
// Destination list.

ZC_EXPORT ElsEchoDestination *GetDiagnosticsElsEchoPingList(void) { return gDiagElsEchoPingList; }

ZC_EXPORT uint32_t AddDiagnosticsElsEchoPingTestList(ElsEchoDestination *entry)
{
    if (entry == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingTestList: Unable to allocate memory!");
        return 115;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingTestList: Adding dest wwpn " WWN_FMT, WWN_ARGS(entry->WWPN));
    entry->Next = nullptr;
    ElsEchoDestination **at = &gDiagElsEchoPingList;
    while (*at != nullptr)
        at = &(*at)->Next;
    *at = entry;
    return 0;
}

ZC_EXPORT uint32_t AddDiagnosticsElsEchoPingDestList(const uint8_t *wwpn, const uint8_t *port_id, uint32_t interval,
                                                     uint32_t size, uint32_t count)
{
    ElsEchoDestination *e = static_cast<ElsEchoDestination *>(CoreZMalloc(sizeof(ElsEchoDestination)));
    if (e == nullptr)
        return AddDiagnosticsElsEchoPingTestList(nullptr);
    if (wwpn != nullptr)
        memcpy(e->WWPN, wwpn, 8);
    if (port_id != nullptr)
        memcpy(e->PortId, port_id, 3);
    e->Interval = interval & 0xFF;
    e->PayloadSize = size;
    e->Count = count;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingDestList: Dest wwpn " WWN_FMT " ", WWN_ARGS(e->WWPN));
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingDestList: Dest PortID %02x:%02x:%02x", e->PortId[0],
                   e->PortId[1], e->PortId[2]);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingDestList: Count %d", (int)count);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingDestList: Interval %d", (int)e->Interval);
    WEXOLogMessage(CORE_MSG_DEBUG, "AddDiagnosticsElsEchoPingDestList: Size %d", (int)size);
    return AddDiagnosticsElsEchoPingTestList(e);
}

ZC_EXPORT ElsEchoDestination *FindDestTargetInDiagnosticsList(const void *, const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    for (ElsEchoDestination *e = gDiagElsEchoPingList; e != nullptr; e = e->Next)
        if (memcmp(e->WWPN, wwpn, 8) == 0)
            return e;
    return nullptr;
}

ZC_EXPORT void UpdateEntryInDestinationTargetList(const void *, const ElsEchoDestination *entry)
{
    if (entry == nullptr)
        return;
    ElsEchoDestination *e = FindDestTargetInDiagnosticsList(nullptr, entry->WWPN);
    if (e == nullptr)
        return;
    e->PayloadSize = entry->PayloadSize;
    e->Interval = entry->Interval;
    e->Count = entry->Count;
    e->Flag = entry->Flag;
}

ZC_EXPORT void DeletEntryInDiagnosticsList(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return;
    for (ElsEchoDestination **at = &gDiagElsEchoPingList; *at != nullptr; at = &(*at)->Next) {
        if (memcmp((*at)->WWPN, wwpn, 8) == 0) {
            ElsEchoDestination *gone = *at;
            *at = gone->Next;
            CoreFree(gone);
            return;
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DeletEntryInDiagnosticsList: Target " WWN_FMT " not found!", WWN_ARGS(wwpn));
}

ZC_EXPORT void FreeDiagnosticsElsEchoPingList(void)
{
    for (ElsEchoDestination *e = gDiagElsEchoPingList; e != nullptr;) {
        ElsEchoDestination *next = e->Next;
        CoreFree(e);
        e = next;
    }
    gDiagElsEchoPingList = nullptr;
}

ZC_EXPORT void FreeDiagnosticsElsEchoPingTestResultList(void) { free_results(); }

// ---------------------------------------------------------------------------
// One pass.

ZC_EXPORT ElsEchoResult *DiagnosticsElsEchoPingTest(CoreDevice *dev, ElsEchoDestination *, DiagParam *rec)
{
    if (dev == nullptr || rec == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: Invalid parameters!");
        g_iDiagResult = 40;
        return nullptr;
    }
    const uint32_t data_size = rec->DataSize < 4 ? 4 : (uint32_t)rec->DataSize;
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: MaxPayloadSize=%d", (int)data_size);
    const uint32_t frame = data_size < kMaxFrame ? data_size : kMaxFrame;
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: EchoPayloadSize=%d", (int)frame);
    const uint32_t frames = data_size < kMaxFrame ? 1 : data_size / kMaxFrame;
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: MaxIteration=%d", (int)frames);

    FcAddress addr;
    memset(&addr, 0, sizeof addr);
    const bool fabric = CoreGetDestinationAddressType(dev, rec->DestinationWWN) == 3;
    if (fabric) {
        addr.AddressType = SD_FC_ADDRESS_PORT_ID;
        memcpy(addr.Name, kFabricController, 3);
    } else {
        addr.AddressType = SD_FC_ADDRESS_PORT_NAME;
        memcpy(addr.Name, rec->DestinationWWN, 8);
    }
    uint8_t *payload = nullptr;
    uint8_t *response = nullptr;
    for (uint32_t n = 1; n <= frames && diag_state() != 1; n++) {
        ElsEchoResult *e = static_cast<ElsEchoResult *>(CoreZMalloc(sizeof(ElsEchoResult)));
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: Unable to allocate memory for result entry!");
            g_iDiagResult = 115;
            continue;
        }
        e->Status = 40;
        entry_text(e, "Invalid paramters");
        if (rec->PatternType == 0) {
            uint32_t words[8];
            GenerateRandomPattern(words);
            if (g_bGenerateRandom != 0)
                GenerateRandomPattern(words);
            for (int i = 0; i < 8; i++)
                rec->DataPattern[i] = (uint8_t)words[i];
        } else if (rec->PatternType == 4) {
            memcpy(rec->DataPattern, CustomizedDataPattern, 8);
        }
        if (payload == nullptr)
            payload = static_cast<uint8_t *>(CoreZMalloc(frame));
        if (payload != nullptr) {
            for (uint32_t i = 0; i < frame; i++)
                payload[i] = rec->DataPattern[i % 8];
            payload[0] = 0x10;
            payload[1] = payload[2] = payload[3] = 0;
            e->Status = 44;
        }
        if (response == nullptr)
            response = static_cast<uint8_t *>(CoreZMalloc(frame));
        memcpy(e->DestWWPN, rec->DestinationWWN, 8);
        memcpy(e->DestPortId, rec->DestinationWWN + 8, 3);
        if (payload == nullptr || response == nullptr) {
            e->Status = 115;
            entry_text(e, "Memory error");
            g_iDiagResult = 115;
            append_result(e);
            continue;
        }
        entry_text(e, "Unsuccessful");
        memcpy(e->Pattern, rec->DataPattern, 8);
        e->PayloadSize = (uint32_t)rec->DataSize;
        e->Interval = rec->TestIncrement;
        if (fabric)
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagnosticsElsEchoPingTest: Sending echo ping command with address type=%d PID=%02x:%02x:%02x",
                           addr.AddressType, addr.Name[0], addr.Name[1], addr.Name[2]);
        else
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagnosticsElsEchoPingTest: Sending echo ping command with address type=%d WWN=" WWN_FMT,
                           addr.AddressType, WWN_ARGS(addr.Name));
        uint32_t rlen = frame;
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: RespBufSize=%d", (int)rlen);
        uint64_t t1 = diag_now_ms();
        uint32_t st = CoreSendElsEcho(dev->DeviceHandle, 0, &addr, payload, frame, response, &rlen);
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: SDSendElsPassThru() return 0x%x (%s)", st,
                       SDGetErrorString(st));
        uint64_t t2 = diag_now_ms();
        if (st != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: SDSendElsEcho() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagnosticsElsEchoPingTest: Unable to send ELS Echo ping to destination (" WWN_FMT ")!",
                           WWN_ARGS(rec->DestinationWWN));
            e->FramesSent++;
            e->Status = 196;
            entry_text(e, "Failed");
            g_bDiagErr = 1;
        } else if (rlen == frame) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsElsEchoPingTest: RespRetBufSize=%d", (int)rlen);
            e->FramesSent++;
            e->FramesReceived++;
            e->Status = 0;
            entry_text(e, "Success");
        } else {
            e->FramesSent++;
            e->FramesReceived++;
            e->Status = 197;
            entry_text(e, "Error ");
        }
        e->ResponseBytes += rlen + 4;
        e->Sequence = n;
        e->ResponseMs = (float)(t2 - t1);
        append_result(e);
    }
    if (payload != nullptr)
        CoreFree(payload);
    if (response != nullptr)
        CoreFree(response);
    return gDiagElsEchoPingResultList;
}

// ---------------------------------------------------------------------------
// The result table, the loop and its fronts.

ZC_EXPORT void PrintElsEchoPingResultTable(ElsEchoResult *list)
{
    const char *rule = "----------------------- ------ ------ -------- -------- --------- -------";
    diag_print("%s", rule);
    diag_print("%s", "Destination             Ping   Frame  Frame    Response Response  Echo ");
    diag_print("%s", "WWN                     Seq.   Sent   Received Length   Time      Status");
    diag_print("%s", rule);
    for (ElsEchoResult *e = list; e != nullptr; e = e->Next) {
        char status[DIAG_TEXT_SIZE];
        core_copy(status, sizeof status, e->StatusText);
        Trim(status);
        char line[512];
        snprintf(line, sizeof line, WWN_FMT " %6u %6u %8u %8u %6.2f ms %s\n", WWN_ARGS(e->DestWWPN), e->Sequence,
                 e->FramesSent, e->FramesReceived, e->ResponseBytes, (double)e->ResponseMs, status);
        tavpDiagnosticsPrint(line);
        WEXOLogMessage(CORE_MSG_DEBUG, "Payload: " WWN_FMT, WWN_ARGS(e->Pattern));
    }
    g_iDiagResult = g_iDiagTotalErrors < 1 ? 0 : 42;
}

ZC_EXPORT void PrintDiagnosticsElsEchoPingTestResult(CoreDevice *, ElsEchoResult *list)
{
    if (list != nullptr)
        PrintElsEchoPingResultTable(list);
}

namespace {

uint32_t end_run(DiagParam *rec, uint32_t status, uint64_t start)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "\nStartAdapterDiagnosticsEchoPingTest: Finished %d iterations in %.0f second(s)...",
                   g_TotalRun, (double)(diag_now_ms() - start) / 1000.0);
    CoreFree(rec);
    diag_print("%s", "");
    diag_set_state(1);
    free_results();
    diag_restore_terminal();
    return status;
}

// One pass printed and released; false when the run ends here.
bool run_pass(CoreDevice *dev, DiagParam *rec, uint32_t key, uint32_t *status)
{
    ElsEchoResult *list = DiagnosticsElsEchoPingTest(dev, gDiagElsEchoPingList, rec);
    if (list == nullptr) {
        diag_print("%s", "Unable to start Echo ELS command (Invalid parameters)!");
        diag_set_state(1);
        return false;
    }
    if (bXmlOutPut == 0)
        PrintDiagnosticsElsEchoPingTestResult(dev, list);
    free_results();
    *status = (uint32_t)g_iDiagResult;
    if (rec->OnError == 1 && g_bDiagErr != 0) {
        diag_set_state(1);
        return false;
    }
    return !diag_abort_key(key, rec->Continuous != 0);
}

} // namespace

ZC_EXPORT uint32_t StartAdapterDiagnosticsEchoPingTest(CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    g_TotalRun = 0;
    g_bDiagErr = 0;
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        g_iDiagResult = 8;
        diag_print("%s", "");
        diag_set_state(1);
        free_results();
        diag_restore_terminal();
        return 8;
    }
    if (dev->DeviceState != 0) {
        diag_report("Unable to execute command (Link down)!");
        g_iDiagResult = 195;
        return 195;
    }
    uint8_t mode = dev->DevicePortProperty.Topology;
    WEXOLogMessage(CORE_MSG_DEBUG, mode == 1   ? "StartAdapterDiagnosticsEchoPingTest: P2P Connection."
                                   : mode == 2 ? "StartAdapterDiagnosticsEchoPingTest: Loop Connection."
                                               : "StartAdapterDiagnosticsEchoPingTest: Unknown Connection!");
    DiagParam *rec = static_cast<DiagParam *>(CoreZMalloc(sizeof(DiagParam)));
    if (rec == nullptr) {
        diag_report("Unable to allocate memory!");
        g_iDiagResult = 115;
        return 115;
    }
    if (gDiagElsEchoPingList != nullptr) {
        ElsEchoDestination *first = gDiagElsEchoPingList;
        if (zero_wwn(first->WWPN))
            CoreGetAttachedSwitchFabricWWN(dev, first->WWPN, 8);
        if (zero_wwn(first->WWPN)) {
            diag_report("Unable to start fc ping (Echo els) command (No destination WWPN)!");
            g_iDiagResult = 207;
            CoreFree(rec);
            return 207;
        }
        DiscTargetProperty found = {};
        const bool seen = inv_find_target_by_wwpn(dev, first->WWPN, &found) != nullptr;
        memcpy(rec->DestinationWWN, seen ? found.WWPN : first->WWPN, 8);
    } else {
        CoreGetAttachedSwitchFabricWWN(dev, rec->DestinationWWN, 8);
    }
    PrintUserDiagnosticsData();
    UpdateElsEchoTestParameters(dev, rec, 6);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsEchoPingTest: Wait Interval=%u", rec->TestIncrement);
    PrintUserDiagnosticsData();
    PrintDiagnosticsDataParams(dev, rec, 6);
    diag_set_state(2);
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsEchoPingTest: Ascii Abort Key=%d", (int)key);
    uint64_t start = diag_now_ms();
    uint32_t status = 0;
    if (rec->Continuous != 0) {
        while (diag_state() != 1) {
            bool go_on = run_pass(dev, rec, key, &status);
            if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
                rec->PatternType = 6;
            g_TotalRun++;
            if (!go_on)
                break;
            OSSSleep(rec->TestIncrement);
        }
    } else {
        for (uint32_t pass = 1; pass <= rec->TestCount; pass++) {
            if (diag_state() == 1)
                break;
            bool go_on = run_pass(dev, rec, key, &status);
            g_TotalRun = (int32_t)pass;
            if (!go_on)
                break;
            OSSSleep(rec->TestIncrement);
        }
    }
    return end_run(rec, status, start);
}

ZC_EXPORT uint32_t RunEchoPingTest(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "RunEchoPingTest: Enter...");
    uint32_t rc = 8;
    if (dev != nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "RunEchoPingTest: Running Els Echo test ...");
        rc = StartAdapterDiagnosticsEchoPingTest(dev);
        FreeDiagnosticsElsEchoPingList();
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "RunEchoPingTest: Return %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t CreateEchoElsPingThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateEchoElsPingThreadTest", true, StartAdapterDiagnosticsEchoPingTest, dev, false);
    return diag_state();
}

ZC_EXPORT uint32_t DisplayDiagnosticSettings(CoreDevice *dev, uint32_t mode)
{
    DiagParam *rec = static_cast<DiagParam *>(CoreZMalloc(sizeof(DiagParam)));
    if (rec == nullptr)
        return 115;
    PrintUserDiagnosticsData();
    if (mode == 6) {
        UpdateElsEchoTestParameters(dev, rec, mode);
        if (gDiagElsEchoPingList != nullptr)
            memcpy(rec->DestinationWWN, gDiagElsEchoPingList->WWPN, 8);
        else if (dev != nullptr)
            CoreGetAttachedSwitchFabricWWN(dev, rec->DestinationWWN, 8);
    } else {
        CopyUserDiagnosticsDataToDiagTable(dev, rec, mode);
    }
    PrintDiagnosticsDataParams(dev, rec, mode);
    CoreFree(rec);
    return 0;
}

ZC_EXPORT uint32_t GetSwitchWWN(CoreDevice *dev, uint8_t *wwn, uint32_t type)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSwitchWWN: Type=%x", type);
    if (dev == nullptr)
        return 207;
    uint8_t name[8] = {0};
    uint32_t st = type == 0   ? CoreGetPrincipalFabricWWN(dev, name, 8)
                  : type == 1 ? CoreGetAdjacentFabricWWN(dev, name, 8)
                              : CoreGetAttachedSwitchFabricWWN(dev, name, 8);
    if (st == 0 && wwn != nullptr)
        memcpy(wwn, name, 8);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetSwitchWWN: returned %d", (int)st);
    return st;
}
