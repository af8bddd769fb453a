// D-Port test: the driver requests in both versions with their waiting for
// the switch, the result record, the result-code texts, the D-Port option,
// the command-line gate and run, and the result display.
#include <math.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "../cli/cli.h"
#include "../cli/xml_writers.h"
#include "../config/config.h"
#include "../inventory/inventory.h"
#include "diag.h"
#include "nvram_image.h"

namespace {

// The one status that leads to another attempt; with any other status the request is over, and the
// result it left is final.
constexpr SDStatus kSwitchNotReady = 0x20000067;
constexpr SDStatus kNoDport = 0x20000073;
// Matters to the version 2 test alone, which records it as result 3, just as it does kNoDport.
constexpr SDStatus kRemoved = 0x2000006F;
constexpr SDStatus kDportFailed = 0x20000115;
// Bounds the attempts answered "switch not ready", in the paced request as well as in the plain
// loop of AppRunDportDiagTest.
constexpr int kAttempts = 10;
constexpr uint32_t kSwitchWaitSeconds = 5;
constexpr uint32_t kMinSpeed = 22; // the device record's code of 16 Gb/s

// Maps a result byte of the record to its display text and to the value GetDportTestResult leaves
// in g_iDiagResult. The two numberings differ for the low codes: 1 is "Passed" and becomes 0,
// while 0 is "Not Started" and becomes 73.
struct ResultCode {
    uint8_t code;
    const char *text;
    int32_t result;
};
// Codes from 56 up map to themselves, so a result this program sets itself, such as 71, 79 or 115,
// keeps its value. Codes 3 and 71 both read "Failed" and both give 71. The search takes the first
// match, so a code should stand here once.
const ResultCode kResultCodes[] = {
    {0, "Not Started", 73}, {1, "Passed", 0},      {2, "Skipped", 75},     {3, "Failed", 71},
    {71, "Failed", 71},     {4, "Running", 74},    {5, "Remote Port", 76}, {6, "Stopped", 77},
    {56, "UN-REJ", 56},     {57, "UN-PHASE", 57},  {58, "Retry Excd", 58}, {59, "Timeout", 59},
    {78, "Not SPTD", 78},   {79, "Not SPTD", 79},  {115, "Mem Error", 115},
};

// Keyed by the second mailbox word; it counts only when the first one is 0x4005. The two texts are
// separate because the log and the display word the same refusal differently.
struct Reason {
    uint16_t code;
    const char *log;  // the run's log line
    const char *shown; // the display's line
};
const Reason kRefusals[] = {
    {7, "DPortDiagnosticTest: Firmware is not ready to execute request command!",
     "Firmware is not ready to execute request command"},
    {0x15, "DPortDiagnosticTest: Invalid request!", "Invalid request"},
    {0x47, "DPortDiagnosticTest: Incorrect state for this command", "Incorrect state for this command"},
    {0x3A, "DPortDiagnosticTest: Mailbox command IOCB not allowed for this command",
     "Mailbox command IOCB not allowed for this command"},
    {0x60, "DPortDiagnosticTest: SFP not supported WRAP capability", "SFP not supported WRAP capability"},
    {0x8061, "DPortDiagnosticTest: Command not support (Cisco switch only", "Command not support (HBA can't initiate the test)"},
};

// Joins the bytes one by one, low byte first, so neither alignment nor the host's byte order
// matters: 05 40 gives 0x4005.
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// The caller's buffer must have room for 64 bytes. ctime_r needs 26 of them and ends its text with
// a newline, which stays in the result. If the time can't be converted, the text is empty.
void time_text(char *out)
{
    time_t now = time(nullptr);
    char buf[64] = {0};
    if (ctime_r(&now, buf) == nullptr)
        buf[0] = '\0';
    core_copy(out, 64, buf);
}

// The log line of an attempt the driver refused.
void log_refusal(const char *fn, SDStatus st, bool v2)
{
    // Tested ahead of the version, so this status gives the same message in both versions and fn
    // tells them apart. The kDportFailed message belongs to version 2; in version 1 that status
    // falls through to the general line.
    if (st == kNoDport)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Cisco switch D-Port not supported (0x%x - %s)\n", fn, st,
                       SDGetErrorString(st));
    else if (v2 && st == kDportFailed)
        WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx2: D-Port test failed (0x%x - %s)\n", st,
                       SDGetErrorString(st));
    else if (v2)
        WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx2: SDRunDportDiagExV2 returns (0x%x - %s).\n", st,
                       SDGetErrorString(st));
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx: SDRunDportDiag returns (0x%x - %s).\n", st,
                       SDGetErrorString(st));
}

// The request with its waiting for the switch, for both versions. A call
// makes the attempt after those answered "switch not ready" so far and
// answers the wait after it in the pace; the call after the tenth such
// wait makes none and answers the switch's last status. A first-version
// attempt is its start and, after the wait the access library answers for
// the test to run, its results.
SDStatus run_with_wait(CoreDevice *dev, uint8_t *answer, bool v2, ZeltaStatsPace *pace)
{
    const char *fn = v2 ? "AppRunDportDiagTestEx2" : "AppRunDportDiagTestEx";
    // True on the first call of a run, so the entry line is logged once, however many waits
    // follow.
    if (ZeltaPaceStart(pace))
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    // Presets the answer for a call that makes no attempt: "switch not ready" once ten waits are
    // used up, otherwise an invalid parameter, which then stands only for a null device. An
    // attempt overwrites it.
    SDStatus st = pace->Attempts >= (uint32_t)kAttempts ? kSwitchNotReady : SD_ERR_INVALID_PARAMETER;
    if (dev != nullptr && pace->Attempts < (uint32_t)kAttempts) {
        if (v2) {
            WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx2: Calling SDRunDportDiagEx2()...\n");
            st = SDRunDportDiagEx2(dev->DeviceHandle, 0, answer);
            WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx2: SDRunDportDiagEx2() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
        } else if (pace->Due == 0) {
            // Due at 0 means no started test is waiting for its results, so this call starts one.
            // The driver's answer may come back at once or name a time to wait.
            WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx: Calling SDRunDportDiag()...\n");
            uint32_t run = 0;
            st = SDStartDportDiagEx(dev->DeviceHandle, 0, answer, &run);
            // A successful start with a run time isn't a result yet. Due sends the next call to
            // the results branch and Wait tells the pace how long to hold off. Attempts stays as
            // it is, since this wait is not for the switch. With run at 0 the code goes on as if
            // the answer were complete.
            if (st == 0 && run != 0) {
                pace->Due = 1;
                pace->Wait = run;
                return st;
            }
            WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx: SDRunDportDiagEx() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
        } else {
            // Cleared before the results are read, so that if they come back as "switch not ready"
            // the next call starts the test afresh and doesn't ask for the same results again.
            pace->Due = 0;
            st = SDGetDportDiagExResults(dev->DeviceHandle, 0, answer);
            WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTestEx: SDRunDportDiagEx() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
        }
        // Counts the wait and returns before the refusal logging. With the switch never ready,
        // version 2 makes attempts while Attempts is 0 to 9; the tenth raises it to 10, and after
        // one more wait of 5 seconds the eleventh call skips the driver and ends with
        // kSwitchNotReady.
        if (st == kSwitchNotReady) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Waiting for switch to be ready (0x%x - %s)\n", fn, st, SDGetErrorString(st));
            pace->Attempts++;
            pace->Wait = kSwitchWaitSeconds;
            return st;
        }
        if (st != 0)
            log_refusal(fn, st, v2);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return 0x%x", fn, st);
    return st;
}

// A request run to its end with its waits slept here.
SDStatus run_to_end(CoreDevice *dev, uint8_t *answer, bool v2)
{
    SDStatus st = 0;
    core_run_paced([&](ZeltaStatsPace *pace) {
        st = run_with_wait(dev, answer, v2, pace);
        return 0u;
    });
    return st;
}

// Whether a call makes an attempt (the last call after the tenth wait for
// the switch makes none).
bool makes_attempt(const ZeltaStatsPace *pace) { return pace->Attempts < (uint32_t)kAttempts; }

// Runs on the first call of a test, so the start time covers the waits too. Without a device the
// identity fields keep what the caller put there, but the start time is still written.
void fill_port(CoreDevice *dev, DPortTestResult *rec)
{
    if (dev != nullptr) {
        rec->AdapterNumber = dev->DeviceInstance;
        rec->HBAPort = GetPortIndex(dev);
        memcpy(rec->PortWWPN, dev->DevicePortProperty.WWPN, 8);
        memcpy(rec->PortId, dev->DevicePortProperty.PortId, 3);
    }
    time_text(rec->StartTime);
}

// The switch and adapter fields of a response laid out as version 1 lays
// it from byte 8 (version 2: the block, 8 bytes earlier).
void copy_response(DPortTestResult *rec, const uint8_t *r)
{
    // Values wider than a byte are copied in the byte order of the response.
    // DisplayAdapterDPortDiagnosticResult swaps them when it prints, so swapping here as well
    // would undo that.
    memcpy(&rec->ResponseSize, r + 0, 4);
    rec->SwitchPort = r[4];
    rec->SwitchTestResult = r[5];
    memcpy(&rec->TestCapabilityBitMask, r + 8, 4);
    memcpy(&rec->RoundTripLinkLatency, r + 12, 4);
    memcpy(&rec->LinkDistance, r + 16, 4);
    // Eight bytes go in from one field onward, covering the fields behind it too. The record must
    // keep those in the order of the response and without padding; the four-byte copy into
    // LinkTrafficTestType relies on the same.
    memcpy(&rec->ElectricalLoopbackTestType, r + 20, 8);
    memcpy(&rec->LinkTrafficTestType, r + 28, 4);
    rec->EnTestResult = r[32];
    rec->EnTestResultBlockSize = r[33];
    memcpy(&rec->ErrorStats, r + 36, 4);
    // From here on come the adapter's own results, taken as single bytes that need no swapping.
    // The overall one decides between pass and fail in the display.
    rec->HBAOveralTestResult = r[45];
    rec->HBAElectricalLoopbackTestType = r[48];
    rec->HBAElectricalLoopbackTestResult = r[49];
    rec->HBAOpticalLoopbackTestType = r[52];
    rec->HBAOpticalLoopbackTestResult = r[53];
    rec->HBALinkTrafficTestType = r[60];
    rec->HBALinkTrafficTestResult = r[61];
}

// Turns tenths of a microwatt into milliwatts and then into dBm: 10000 is 1 mW or 0 dBm, 5000 is
// 0.5 mW or about -3.01 dBm. The callers keep 0 away, because its logarithm is minus infinity.
double dbm(uint16_t tenth_uw) { return 10.0 * log10((double)tenth_uw * 0.1 * 0.001); }

} // namespace

// The answer buffer is filled in the version 1 layout, for which DPortDiagnosticTestPaced reserves
// SD_DPORT_RESULT_SIZE zeroed bytes.
ZC_EXPORT SDStatus AppRunDportDiagTestEx(CoreDevice *dev, uint8_t *answer) { return run_to_end(dev, answer, false); }

// Version 2 has its own layout and size; DPortDiagnosticTestV2Paced reserves
// SD_DPORT_RESULT_V2_SIZE bytes for it.
ZC_EXPORT SDStatus AppRunDportDiagTestEx2(CoreDevice *dev, uint8_t *answer) { return run_to_end(dev, answer, true); }

ZC_EXPORT SDStatus AppRunDportDiagTest(CoreDevice *dev, void *arg, uint32_t *size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTest: Enter...");
    SDStatus st = SD_ERR_INVALID_PARAMETER;
    // Uses no pace: this loop sleeps in the caller's thread between attempts. A null device skips
    // it altogether and leaves the invalid parameter status. After ten "not ready" answers that
    // status is returned.
    for (int i = 0; dev != nullptr && i < kAttempts; i++) {
        st = SDRunDportDiag(dev->DeviceHandle, arg, size);
        if (st != kSwitchNotReady)
            break;
        OSSSleep(5);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "AppRunDportDiagTest: return 0x%x", st);
    return st;
}

// Repeats the paced test until no wait is left, then hands back the caller's own record, or null
// if none was given.
ZC_EXPORT DPortTestResult *DPortDiagnosticTest(CoreDevice *dev, DPortTestResult *rec)
{
    DPortTestResult *res = nullptr;
    core_run_paced([&](ZeltaStatsPace *pace) {
        res = DPortDiagnosticTestPaced(dev, rec, pace);
        return 0u;
    });
    return res;
}

// One step of the version 1 test. While pace->Wait is nonzero on return, the record is unfinished
// and the caller must call again after that time with the same record and pace. The end time and
// the result are set in the last step.
ZC_EXPORT DPortTestResult *DPortDiagnosticTestPaced(CoreDevice *dev, DPortTestResult *rec, ZeltaStatsPace *pace)
{
    if (rec == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: Unable to allocate memory!");
        return nullptr;
    }
    if (ZeltaPaceStart(pace))
        fill_port(dev, rec);
    // Each step gets a fresh zeroed buffer, so nothing carries over from one call to the next
    // except through the record and the pace.
    uint8_t *a = static_cast<uint8_t *>(CoreZMalloc(SD_DPORT_RESULT_SIZE));
    if (a == nullptr) {
        rec->HBAOveralTestResult = 115;
    } else {
        // Read before the request, which may raise the count. The last call after ten waits makes
        // no attempt and leaves the buffer all zero; copying from it would wipe the mailbox words
        // of the tenth attempt.
        const bool attempt = makes_attempt(pace);
        SDStatus st = run_with_wait(dev, a, false, pace);
        // The mailbox words of the last attempt, kept in the record over a wait.
        if (attempt) {
            rec->Mbx1 = le16(a);
            rec->Mbx2 = le16(a + 2);
        }
        // The buffer is freed on this path too, since the next step allocates its own.
        if (pace->Wait != 0) {
            CoreFree(a);
            return rec;
        }
        // The response follows the mailbox words at byte 8. After a failure the switch fields
        // aren't touched, so the record shows whatever the caller initialised them to.
        if (st == 0) {
            copy_response(rec, a + 8);
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: SDRunDportDiagEx() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: pDPortTestResult->Mbx1=0x%x", rec->Mbx1);
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: pDPortTestResult->Mbx2=0x%x", rec->Mbx2);
            // 79 reads "Not SPTD" in the result table; every other failure becomes 71, "Failed".
            rec->HBAOveralTestResult = st == kNoDport ? 79 : 71;
        }
        g_iDiagResult = rec->HBAOveralTestResult;
        CoreFree(a);
    }
    time_text(rec->EndTime);
    return rec;
}

ZC_EXPORT DPortTestResult *DPortDiagnosticTestV2(CoreDevice *dev, DPortTestResult *rec)
{
    DPortTestResult *res = nullptr;
    core_run_paced([&](ZeltaStatsPace *pace) {
        res = DPortDiagnosticTestV2Paced(dev, rec, pace);
        return 0u;
    });
    return res;
}

// Works in steps like the version 1 test, with the same duty on the caller to repeat while
// pace->Wait is nonzero. The answer's layout differs, and the power readings come in addition.
ZC_EXPORT DPortTestResult *DPortDiagnosticTestV2Paced(CoreDevice *dev, DPortTestResult *rec, ZeltaStatsPace *pace)
{
    if (rec == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTestV2: Invalid parameters!");
        return nullptr;
    }
    if (ZeltaPaceStart(pace))
        fill_port(dev, rec);
    uint8_t *a = static_cast<uint8_t *>(CoreZMalloc(SD_DPORT_RESULT_V2_SIZE));
    if (a == nullptr) {
        rec->HBAOveralTestResult = 115;
    } else {
        const bool attempt = makes_attempt(pace);
        SDStatus st = run_with_wait(dev, a, true, pace);
        if (attempt) {
            // The mailbox words start at byte 2 here, not at byte 0 as in version 1.
            rec->Mbx1 = le16(a + 2);
            rec->Mbx2 = le16(a + 4);
        }
        if (pace->Wait != 0) {
            CoreFree(a);
            return rec;
        }
        // The result block begins at byte 122, and copy_response takes its start as the
        // counterpart of byte 8 in version 1.
        const uint8_t *b = a + 122;
        if (st == 0) {
            copy_response(rec, b);
            // The power readings exist in this version alone. They stay in the response's byte
            // order until the display swaps them, and a record filled by version 1 keeps its
            // initial values in these fields.
            memcpy(&rec->SwRxPower, b + 40, 2);
            memcpy(&rec->SwTxPower, b + 42, 2);
            memcpy(&rec->V2Word, b + 56, 2);
            memcpy(&rec->HBARxPower, b + 64, 2);
            memcpy(&rec->HBATxPower, b + 66, 2);
        } else {
            // Both values show as "Failed" and map to 71, but the record keeps them apart.
            rec->HBAOveralTestResult = (st == kNoDport || st == kRemoved) ? 3 : 71;
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: SDRunDportDiagEx() returns 0x%x (%s)", st,
                           SDGetErrorString(st));
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: pDPortTestResult->HBAOveralTestResult=%d",
                           rec->HBAOveralTestResult);
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: pDPortTestResult->Mbx1=0x%x", rec->Mbx1);
            WEXOLogMessage(CORE_MSG_DEBUG, "DPortDiagnosticTest: pDPortTestResult->Mbx2=0x%x", rec->Mbx2);
            // Both conditions are needed: the second mailbox word is looked up as a refusal code
            // only when the first is 0x4005. A code missing from the table adds no line.
            if (st == kDportFailed && rec->Mbx1 == 0x4005)
                for (const Reason &r : kRefusals)
                    if (r.code == rec->Mbx2)
                        WEXOLogMessage(CORE_MSG_DEBUG, "%s", r.log);
        }
        g_iDiagResult = rec->HBAOveralTestResult;
        CoreFree(a);
    }
    time_text(rec->EndTime);
    return rec;
}

// Also sets g_iDiagResult, so the call is more than a lookup. Only the low byte of the code
// counts: 0x101 is read as 1 and gives "Passed" and 0. A code not in the table gives "Unknown" and
// 73. With a null buffer nothing changes, g_iDiagResult included.
ZC_EXPORT char *GetDportTestResult(uint32_t code, char *buf, uint32_t size)
{
    if (buf == nullptr)
        return nullptr;
    const char *t = "Unknown";
    int32_t r = 73;
    for (const ResultCode &c : kResultCodes) {
        if (c.code == (code & 0xFF)) {
            t = c.text;
            r = c.result;
            break;
        }
    }
    core_copy(buf, size, t);
    g_iDiagResult = r;
    return buf;
}

ZC_EXPORT uint32_t CheckAdapterDPortOption(const CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    // Any value but exactly 1 counts as switched off.
    return core_nvram_image_value(dev, CoreImage::Current, 132) == 1 ? 1 : 0;
}

// Prints the record and returns the code of the outcome, 0 for a passed test, which
// StartAdapterDPortDiagnosticsTest takes as the result of the run. The record isn't changed;
// values are swapped as they are printed.
ZC_EXPORT uint32_t DisplayAdapterDPortDiagnosticResult(CoreDevice *dev, DPortTestResult *rec)
{
    if (rec == nullptr)
        return 71;
    const char *fn = "DisplayAdapterDPortDiagnosticResult";
    const bool v2 = CoreIsDriverWithDPortV2Support(dev) != 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw Total Response size=0x%X", fn, swapint(rec->ResponseSize));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw Port=%d", fn, rec->SwitchPort);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw Test Result=%d", fn, rec->SwitchTestResult);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw TestCapabilityBitMask=0x%X", fn, swapint(rec->TestCapabilityBitMask));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw RoundTripLinkLatency=%d ns", fn, swapint(rec->RoundTripLinkLatency));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw LinkDistance=%d meters", fn, swapint(rec->LinkDistance));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw ElectricalLoopbackTestType=%d Result=%d Latency=%d", fn,
                   rec->ElectricalLoopbackTestType, rec->ElectricalLoopbackTestResult,
                   swapshort(rec->ElectricalLoopbackMeasuredLatency));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw OpticalLoopbackTestType=%d Result=%d Latency=%d", fn,
                   rec->OpticalLoopbackTestType, rec->OpticalLoopbackTestResult,
                   swapshort(rec->OpticalLoopbackTestMeasuredLatency));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw LinkTrafficTestType=%d Result=%d Latency=%d", fn, rec->LinkTrafficTestType,
                   rec->LinkTrafficTestResult, swapshort(rec->LinkTrafficTestMeasuredLatency));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw EnTestResult=%d EnTestResultBlockSize=%d", fn, rec->EnTestResult,
                   rec->EnTestResultBlockSize);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw ErrorStats=0x%X", fn, swapint(rec->ErrorStats));
    // Swapped before they are compared or converted. One unit is 0.0001 mW, so 5000 prints as 0.5
    // mW. A reading of 0 is shown as 0.0 dBm in place of a logarithm.
    const uint16_t sw_tx = swapshort(rec->SwTxPower), sw_rx = swapshort(rec->SwRxPower);
    if (v2)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Sw TxPower=%f mW (%f dBm) RxPower=%f mW (%f dBm)", fn, sw_tx * 0.0001,
                       sw_tx ? dbm(sw_tx) : 0.0, sw_rx * 0.0001, sw_rx ? dbm(sw_rx) : 0.0);
    // With XML output on, the writer produces the whole result and its return value is the answer;
    // the text and the reason codes below don't apply.
    if (bXmlOutPut != 0)
        return XML_EmitDiagnosticsDPortTestResult(dev, rec, 1, 1);

    diag_print("Start Time: %s", rec->StartTime);
    diag_print("End Time  : %s", rec->EndTime);
    if (dev != nullptr)
        PrintHBAHeader(dev);
    // The low byte of the first mailbox word holds the phase in its lower four bits and the mode
    // in bits 0x40 and 0x80. The second word is a reason only in phase 2. With 0x8042 and 0x0004
    // the phase is 2, the mode dynamic and the reason 4, which ends in the timeout text and 59
    // unless the overall result is 1.
    const uint8_t low = (uint8_t)rec->Mbx1;
    const uint32_t phase = low & 0x0F;
    const uint32_t reason = phase == 2 ? (uint32_t)(rec->Mbx2 & 0x0F) : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: switch=%s phase status=%u mode=%s reason=%u", fn,
                   (rec->Mbx1 & 0x8000) ? "Cisco" : "Brocade", phase,
                   (low & 0x40) ? "dynamic" : (low & 0x80) ? "static" : "none", reason);
    // A refused request has no test results, so this returns before the tables. A refusal code not
    // listed keeps the general text, and the answer is 71 either way.
    if (rec->Mbx1 == 0x4005) {
        const char *t = "D_Port diagnostics failed";
        for (const Reason &r : kRefusals)
            if (r.code == rec->Mbx2)
                t = r.shown;
        diag_print("%s", t);
        return 71;
    }
    diag_print("%20s%20s%20s%20s", "HBA Port", "Electrical Loopback", "Optical Loopback", "Link Traffic");
    diag_print("%20s%20s%20s%20s", "   --------", "   --------", "   --------", "   --------");
    diag_print("%8s%10s%02u%16s0x%02x%16s0x%02x%16s0x%02x", "Value ", "", rec->HBAPort, "",
               rec->HBAElectricalLoopbackTestType, "", rec->HBAOpticalLoopbackTestType, "",
               rec->HBALinkTrafficTestType);
    diag_print("%8s%8s0x%02x%16s0x%02x%16s0x%02x%16s0x%02x", "Status ", "", rec->HBAOveralTestResult, "",
               rec->HBAElectricalLoopbackTestResult, "", rec->HBAOpticalLoopbackTestResult, "",
               rec->HBALinkTrafficTestResult);
    // Each call overwrites g_iDiagResult, so after the fourth it holds the link traffic result.
    // StartAdapterDPortDiagnosticsTest sets it again from this function's return value.
    char t0[20], t1[20], t2[20], t3[20];
    GetDportTestResult(rec->HBAOveralTestResult, t0, sizeof t0);
    GetDportTestResult(rec->HBAElectricalLoopbackTestResult, t1, sizeof t1);
    GetDportTestResult(rec->HBAOpticalLoopbackTestResult, t2, sizeof t2);
    GetDportTestResult(rec->HBALinkTrafficTestResult, t3, sizeof t3);
    diag_print("%8s%12s%20s%20s%20s", "Result", t0, t1, t2, t3);
    const uint16_t hba_tx = swapshort(rec->HBATxPower), hba_rx = swapshort(rec->HBARxPower);
    if (v2) {
        diag_print("Tx Power: 0x%x", hba_tx);
        if (hba_tx != 0)
            diag_print("Tx Power: %lf dBm", dbm(hba_tx));
        diag_print("Rx Power: 0x%x", hba_rx);
        if (hba_rx != 0)
            diag_print("Rx Power: %lf dBm", dbm(hba_rx));
    }
    diag_print("--------------------------------");
    diag_print("Details:");
    diag_print("--------------------------------");
    diag_print("Mbx1: 0x%x", rec->Mbx1);
    diag_print("Mbx2: 0x%x", rec->Mbx2);
    const uint32_t latency = swapint(rec->RoundTripLinkLatency), distance = swapint(rec->LinkDistance);
    // Pairs the two ends of each direction: egress is the adapter's Tx against the switch's Rx,
    // ingress the switch's Tx against the adapter's Rx. With 5000 sent and 2500 received, that is
    // about -3.01 and -6.02 dBm, a difference of 3.01. A missing reading enters as 0.0, so the
    // difference then says nothing about the link.
    auto power_lines = [&]() {
        double etx = hba_tx ? dbm(hba_tx) : 0.0, erx = sw_rx ? dbm(sw_rx) : 0.0;
        double itx = sw_tx ? dbm(sw_tx) : 0.0, irx = hba_rx ? dbm(hba_rx) : 0.0;
        diag_print("Egress Power: Tx: %lf dBm, Rx: %lf dBm, Diff: %lf dBm", etx, erx, etx - erx);
        diag_print("Ingress Power: Tx: %lf dBm, Rx: %lf dBm, Diff: %lf dBm", itx, irx, itx - irx);
    };
    // Grows in line with the distance in meters: 1000 gives 7.0 and 100 gives 0.7.
    const double loss = distance * 0.001 * 3.0 * 2.3333333333333335;
    // The overall result alone decides on a pass; the single loopback and traffic results don't
    // affect the return value.
    if (rec->HBAOveralTestResult == 1) {
        if (v2) {
            diag_print("\nRoundtrip Link Latency: %u ns", latency);
            diag_print("Cable Link Distance: %u meters", distance);
            diag_print("Allowable Power Loss: %lf", loss);
            power_lines();
        }
        return 0;
    }
    // Each text is used as a format string with the reason as its one argument, so a new entry
    // must keep exactly one matching conversion.
    struct Why {
        uint32_t code;
        const char *fmt;
        uint32_t rc;
    } const whys[] = {
        {0, "Reason: Reserved (0x%x)", 71},
        {1, "Reason: Unexpected reject code (0x%x)", 56},
        {2, "Reason: Unexpected Phase (0x%x)", 57},
        {3, "Reason: Retry exceeded (0x%x)", 58},
        {4, "Reason: Test Timeout (0x%x)", 59},
        {5, "Reason: Dynamic mode not supported by attached switch (0x%x)", 78},
        {6, "Reason: Test stopped by user  (0x%x)", 77},
    };
    // Stands for reasons 7 to 15, which the table lacks. Outside phase 2 the reason is 0 and the
    // "Reserved" line is used.
    const char *fmt = "Reason: Unknown error (0x%x)";
    uint32_t rc = 71;
    for (const Why &w : whys)
        if (w.code == reason) {
            fmt = w.fmt;
            rc = w.rc;
        }
    if (reason == 5)
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterDPortDiagnosticResult: Attached switch type %d\n",
                       (rec->Mbx1 & 0x8000) ? 1 : 0);
    diag_print(fmt, reason);
    if (v2) {
        diag_print("\nRoundtrip Link Latency: %u ns", latency);
        diag_print("Cable Link Distance: %u meters", distance);
        diag_print("Allowable Power Loss: %lf", loss);
        power_lines();
    }
    return rc;
}

// ---------------------------------------------------------------------------
// Command line.

ZC_EXPORT uint32_t StartAdapterDPortDiagnosticsTest(CoreDevice *dev)
{
    // Held for the whole run, waits for the switch included, because state such as g_iDiagResult
    // is shared. The mutex is recursive, so a thread that already holds it can still enter.
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: Enter...");
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        g_iDiagResult = 8;
        return 8;
    }
    uint64_t start = diag_now_ms();
    const bool v2 = CoreIsDriverWithDPortV2Support(dev) != 0;
    const std::string model = diag_model(dev);
    // Common exit for a test that can't start: it resets state and terminal, stores the code and
    // returns it, so the call can stand directly in a return.
    auto give_up = [&](int32_t rc) {
        diag_set_state(1);
        diag_restore_terminal();
        g_iDiagResult = rc;
        return (uint32_t)rc;
    };
    if (CheckAdapterDPortOption(dev) == 0) {
        diag_report("Diagnostic Port test is currently disable with HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        diag_set_state(1);
        diag_restore_terminal();
        return 70;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: HBA instance %d Device Status=0x%x",
                   dev->DeviceInstance, dev->DeviceState);
    // The port status refresh goes into the run's own copy of the record;
    // the run's mark below stays in the record.
    CoreDevice mine;
    core_copy_device(dev, &mine);
    uint32_t port = GetHBADevicePortStatus(&mine);
    const DevicePortProperty &pp = mine.DevicePortProperty;
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: HBA instance %d PortStatus=0x%x",
                   dev->DeviceInstance, port);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: HBA instance %d LinkState2 = 0x%x",
                   dev->DeviceInstance, pp.LinkState2);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: HBA instance %d LinkState3 = 0x%x",
                   dev->DeviceInstance, pp.LinkState3);
    // Looks at the refreshed copy, not at the caller's record. It leaves before the run's mark is
    // set and so needs no finish; every return after the mark must go through it.
    if (mine.DeviceState == 0x201) {
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: Diagnostics port is currently in static mode...");
        diag_report("Unable to start Diagnostics Port test on HBA %u (%s). Selected port is in Diagnostics mode.",
                    dev->DeviceInstance, model.c_str());
        return give_up(72);
    }
    // Bit 0 reads as link down everywhere else: it marks the run only while
    // the run lasts.
    const bool had_bit0 = (dev->DeviceState & 0x1u) != 0;
    dev->DeviceState |= 0x1u;
    auto finish = [&](uint32_t rc) {
        if (!had_bit0)
            dev->DeviceState &= ~0x1u;
        return rc;
    };
    if (pp.LinkState2 == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: Link down!");
        diag_report("Unable to start Diagnostics Port test on HBA %u (%s). No valid SFP module detected!",
                    dev->DeviceInstance, model.c_str());
        return finish(give_up(98));
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: PortSpeed=0x%x", pp.PortSpeed);
    // Compares speed codes, not gigabits: 22 is let through and 21 is refused with 75.
    if (pp.PortSpeed < kMinSpeed) {
        diag_report("Unable to start Diagnostics Port test from HBA %u (%s). Minimum link speed must be 16Gbps!",
                    dev->DeviceInstance, model.c_str());
        return finish(give_up(75));
    }
    // Must be zeroed: the version 1 test never writes the power fields and a failed test leaves
    // the switch fields alone, yet the display reads them and takes a power of 0 as no reading.
    DPortTestResult *rec = static_cast<DPortTestResult *>(CoreZMalloc(sizeof(DPortTestResult)));
    if (rec == nullptr) {
        diag_report("Unable to allocate memory!");
        return finish(give_up(115));
    }
    diag_set_state(2);
    // Both tests return the pointer they were given, so r and rec are the same block. It is freed
    // once, through rec, after the display has finished with it.
    DPortTestResult *r = v2 ? DPortDiagnosticTestV2(dev, rec) : DPortDiagnosticTest(dev, rec);
    uint32_t rc;
    if (r != nullptr) {
        rc = DisplayAdapterDPortDiagnosticResult(dev, r);
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDPortDiagnosticsTest: Freeing allocated resource...");
    } else {
        diag_report("Unable to start diagnostic port test on HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        rc = 71;
    }
    // The run's outcome is the display's code (0 for a passed test).
    g_iDiagResult = (int32_t)rc;
    CoreFree(rec);
    WEXOLogMessage(CORE_MSG_DEBUG, "\nStartAdapterDPortDiagnosticsTest: Diagnostic port test completes in %.0f second(s)...",
                   (double)(diag_now_ms() - start) / 1000.0);
    diag_set_state(1);
    diag_restore_terminal();
    return finish(rc);
}

// Checks in turn whether the adapter, its firmware and its boot setup allow the test, and starts
// it only if all do. The first check that fails decides message and code, so their order matters
// when several apply.
ZC_EXPORT uint32_t RunDPortDiagnosticTest(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "RunDPortDiagnosticTest: Enter...");
    uint32_t rc;
    if (dev == nullptr) {
        rc = 8;
    } else {
        const std::string model = diag_model(dev);
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        const uint32_t kind = CoreGetKZPType(dev);
        // One byte longer than the firmware field and zero-filled, so the copy is terminated even
        // when the field has no terminator of its own.
        char raw[sizeof dev->DeviceNodeProperty.FirmwareVersion + 1] = {0};
        char fw[sizeof raw] = {0};
        memcpy(raw, dev->DeviceNodeProperty.FirmwareVersion, sizeof dev->DeviceNodeProperty.FirmwareVersion);
        CleanStr(raw, fw);
        if (isMezzHBA(dev)) {
            diag_report("Port Diagnostics test is unsupported with current HBA %u (%s)", dev->DeviceInstance, model.c_str());
            rc = 49;
        } else if (isVirtualPortHBA(dev)) {
            diag_report("Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0],
                        w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            rc = 286;
        } else if (kind != 24 && kind != 25 && kind != 27) {
            diag_report("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                        model.c_str());
            rc = 7;
        } else if (isFirmwareWithDPortSupport(fw) == 0) {
            diag_report("Unsupported firmware on HBA %u (%s)", dev->DeviceInstance, model.c_str());
            // A boot configuration on the adapter holds the test back with 72, unless the force
            // option is exactly 1.
            rc = 18;
        } else if (GetFCBootConfigInfo(dev) != 0 && GetForceUpdateOption() != 1) {
            diag_report("Diagnotics Port  test has been suspended, currentHBA %u (%s) has BFS configuration!",
                        dev->DeviceInstance, model.c_str());
            rc = 72;
        } else {
            // Keeps the plain progress line out of XML output.
            if (bXmlOutPut == 0)
                diag_print("Starting diagnostic port test of HBA %u (%s), please wait...", dev->DeviceInstance,
                           model.c_str());
            rc = StartAdapterDPortDiagnosticsTest(dev);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "RunDPortDiagnosticTest: Return %d", (int)rc);
    return rc;
}

// Hands the test to the thread helper and takes the outcome from g_iDiagResult, which is shared
// with the other diagnostics, not from the test function's return value.
ZC_EXPORT uint32_t CreateDPortDiagnosticThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateDPortDiagnosticThreadTest", false, StartAdapterDPortDiagnosticsTest, dev, true);
    WEXOLogMessage(CORE_MSG_DEBUG, "CreateDPortDiagnosticThreadTest: exit %d", g_iDiagResult);
    return (uint32_t)g_iDiagResult;
}
