// Loopback test: one driver request of a number of iterations with
// retries, its result record, the command-line loop with its gate, and the
// result display.
#include <string.h>
#include <termios.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "diag.h"

extern "C" {
LoopbackTestResult *gDiagLoopbackTestResult = nullptr;
}

namespace {

constexpr SDStatus kBusy = 0x20000067;
constexpr SDStatus kNotFound = 0x2000006D;
constexpr int kAttempts = 30;
constexpr uint32_t kRetrySeconds = 1;
constexpr uint32_t kEchoWord = 0x10; // ELS ECHO command code, little-endian first word

const uint8_t kCrpatUnit[12] = {0xBE, 0xD7, 0x23, 0x47, 0x6B, 0x8F, 0xB3, 0x14, 0x5E, 0xFB, 0x35, 0x59};

void put_echo_word(std::vector<uint8_t> &f)
{
    f[0] = (uint8_t)kEchoWord;
    f[1] = f[2] = f[3] = 0;
}

// Copies of the 8-byte pattern from at, cut at the buffer's end.
void repeat_pattern(std::vector<uint8_t> &f, size_t at, size_t copies, const uint8_t *p)
{
    for (size_t i = 0; i < copies && at < f.size(); i++, at += 8)
        memcpy(f.data() + at, p, std::min<size_t>(8, f.size() - at));
}

void cjtpat_tail(uint8_t *t)
{
    static const uint8_t head[6] = {0x7E, 0x7E, 0x7E, 0x74, 0x7E, 0xAB};
    static const uint8_t end[7] = {0x5E, 0x4A, 0x7E, 0x7E, 0x7E, 0x7E, 0xFE};
    memcpy(t, head, 6);
    memset(t + 6, 0xB5, 51);
    memcpy(t + 57, end, 7);
}

// The echo-form frame of the byte patterns: the ELS ECHO word, then copies.
std::vector<uint8_t> echo_copies(int32_t ds, const uint8_t *p)
{
    std::vector<uint8_t> f;
    if (ds <= 128) {
        f.assign((size_t)ds, 0);
        put_echo_word(f);
        repeat_pattern(f, 4, ds / 8 > 0 ? (size_t)(ds / 8 - 1) : 0, p);
    } else {
        f.assign(252, 0);
        put_echo_word(f);
        repeat_pattern(f, 4, 30, p);
    }
    return f;
}

// The transmit frame of a run: the run's pattern in its plain form, or
// in the echo form on a point-to-point external or echo loopback.
std::vector<uint8_t> diag_loopback_frame(DiagParam *rec)
{
    const bool echo = (rec->LoopbackType == 2 || rec->LoopbackType == 3) && rec->ConnectionKind == 1;
    const int32_t ds = rec->DataSize;
    const uint8_t *p = rec->DataPattern;
    std::vector<uint8_t> f;
    switch (rec->PatternType) {
    case 1: // CRPAT
        if (echo) {
            f.assign(192, 0);
            for (size_t i = 0; i < 16; i++)
                memcpy(f.data() + 12 * i, kCrpatUnit, 12);
            put_echo_word(f);
        } else {
            f.assign(1512, 0);
            memset(f.data(), 0x55, 7);
            f[7] = 0xD5;
            for (size_t i = 0; i < 124; i++)
                memcpy(f.data() + 8 + 12 * i, kCrpatUnit, 12);
            static const uint8_t tail[4] = {0xF8, 0x79, 0x05, 0x59};
            memcpy(f.data() + 8 + 124 * 12, tail, 4);
            rec->DataSize = 1512;
        }
        break;
    case 2: // CJTPAT
        if (echo) {
            f.assign(252, 0x7E);
            put_echo_word(f);
            cjtpat_tail(f.data() + 188);
        } else {
            f.assign(228, 0x7E);
            cjtpat_tail(f.data() + 164);
        }
        break;
    case 3: // CSPAT
        if (echo) {
            f.assign(252, 0x7F);
            put_echo_word(f);
        } else {
            f.assign(256, 0x7F);
        }
        break;
    case 4: // custom
        if (echo) {
            f = echo_copies(ds, p);
        } else {
            f.assign((size_t)std::min<int32_t>(ds, 256), 0);
            repeat_pattern(f, 0, f.size() / 8 + 1, p);
        }
        break;
    case 0: // random
        if (echo && ds <= 128) {
            f.assign((size_t)ds, 0);
            repeat_pattern(f, 0, f.size() / 8 + 1, p);
            put_echo_word(f);
        } else if (echo) {
            f.assign(252, 0);
            put_echo_word(f);
            repeat_pattern(f, 4, 31, p);
        } else {
            f.assign((size_t)(ds <= 128 ? ds : 256), 0);
            repeat_pattern(f, 0, f.size() / 8 + 1, p);
        }
        break;
    default: // one byte repeated and any other
        if (echo) {
            f = echo_copies(ds, p);
        } else {
            f.assign((size_t)(ds <= 128 ? ds : 256), 0);
            repeat_pattern(f, 0, f.size() / 8 + 1, p);
        }
        break;
    }
    return f;
}

uint16_t option_word(const DiagParam *rec)
{
    switch (rec->LoopbackType) {
    case 0: return 0xF0;
    case 1:
    case 4: return 0xF1;
    case 2: return rec->ConnectionKind == 1 ? 0x80F2 : 0xF2;
    default: return 0xF2;
    }
}

uint16_t get16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void set_text(LoopbackTestResult *r, const char *text) { core_copy(r->ResultText, sizeof r->ResultText, text); }

const char *pattern_error(uint32_t type, bool echo)
{
    if (echo)
        return "Echo ELS pattern error.";
    switch (type) {
    case 1: return "CRPAT pattern error.";
    case 2: return "CJTPAT pattern error.";
    case 3: return "CSPAT error.";
    case 4: return "Customized pattern error.";
    default: return "Echo ELS pattern error.";
    }
}

// A run that ends without a passing answer from the driver is a failed test.
void end_failed(LoopbackTestResult *r)
{
    r->TestResult = 4;
    r->Status = 42;
    g_iDiagResult = 42;
}

// The wait before the next attempt, when one is left.
void retry_after(ZeltaStatsPace *pace, int attempt)
{
    if (attempt < kAttempts) {
        pace->Attempts++;
        pace->Wait = kRetrySeconds;
    }
}

} // namespace

ZC_EXPORT LoopbackTestResult *DiagnosticsLoopBackTest(CoreDevice *dev, DiagParam *rec)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    if (gDiagLoopbackTestResult == nullptr) {
        gDiagLoopbackTestResult = static_cast<LoopbackTestResult *>(CoreZMalloc(sizeof(LoopbackTestResult)));
        if (gDiagLoopbackTestResult == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsLoopBackTest: Unable to allocate memory!");
            g_iDiagResult = 115;
            return nullptr;
        }
    }
    LoopbackTestResult *r = nullptr;
    core_run_paced([&](ZeltaStatsPace *pace) {
        r = DiagnosticsLoopBackTestPaced(dev, rec, gDiagLoopbackTestResult, pace);
        return 0u;
    });
    return r;
}

ZC_EXPORT LoopbackTestResult *DiagnosticsLoopBackTestPaced(CoreDevice *dev, DiagParam *rec, LoopbackTestResult *r,
                                                           ZeltaStatsPace *pace)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    const bool first = ZeltaPaceStart(pace);
    // The attempt of this call: one per call, with the settings and the
    // counters of the run kept in the caller's records.
    const int attempt = (int)pace->Attempts + 1;
    if (first) {
        // Every run reports its own outcome and its own counters.
        memset(r, 0, sizeof(*r));
        if (rec == nullptr)
            return r;
        r->PatternType = rec->PatternType;
        if (rec->DataSize < 8)
            rec->DataSize = 8;
    }
    if (rec == nullptr)
        return r;
    if (dev == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "DiagLoopbackTest: Unable to locate specified adapter");
        return r;
    }
    const bool max_io = rec->LoopbackType == 5;
    const uint16_t option = option_word(rec);
    if (first) {
        if (max_io && rec->DataSize > 65536)
            rec->DataSize = 65536;
        if (rec->PatternType == 0) {
            if (g_bGenerateRandom != 0) {
                uint32_t words[8];
                GenerateRandomPattern(words);
                for (int i = 0; i < 8; i++)
                    rec->DataPattern[i] = (uint8_t)words[i];
            }
            memcpy(r->DataPattern, rec->DataPattern, 8);
        } else if (rec->PatternType == 4) {
            memcpy(rec->DataPattern, CustomizedDataPattern, 8);
            memcpy(r->DataPattern, rec->DataPattern, 8);
        }
    }
    const bool echo = (rec->LoopbackType == 2 || rec->LoopbackType == 3) && rec->ConnectionKind == 1;
    std::vector<uint8_t> frame = diag_loopback_frame(rec);
    const uint32_t size = (uint32_t)frame.size();
    uint8_t *tx = static_cast<uint8_t *>(CoreZMalloc(size));
    if (tx == nullptr) {
        r->TestResult = 115;
        set_text(r, "Memory error");
        r->Status = 115;
        g_iDiagResult = 115;
        const char *text = pattern_error(rec->PatternType, echo);
        core_copy(r->Message, sizeof r->Message, text, strlen(text));
        return r;
    }
    memcpy(tx, frame.data(), size);
    uint8_t *rx = static_cast<uint8_t *>(CoreZMalloc(size));
    if (rx == nullptr) {
        CoreFree(tx);
        r->TestResult = 115;
        set_text(r, "Memory error!!");
        r->Status = 115;
        core_copy(r->Message, sizeof r->Message, "Rx pattern error!");
        g_iDiagResult = 115;
        return r;
    }
    uint8_t status[16] = {0};

    // One attempt: a break ends it with its outcome, a continue after
    // answering the wait before the next one.
    do {
        if (attempt > 1 && pace->Resets == 0)
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagLoopbackTest: Retrying request:  %d.", attempt);
        SDStatus st;
        uint32_t tr;
        if (max_io) {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagLoopbackTest: Running Max I/O LB test.");
            st = SDDiagIO(dev->DeviceHandle, tx, size, rx, size, 10u, (uint32_t)(uint16_t)rec->TestIncrement,
                          (uint32_t)(uint8_t)rec->DataIntegrityCheck);
            tr = st == 0 ? 1 : st == SD_ERR_INVALID_PARAMETER ? 40 : st == SD_ERR_UNKNOWN ? 3 : 4;
        } else {
            uint32_t reset = 0;
            st = SDRunDiagLoopbackPaced(dev->DeviceHandle, 0, option, tx, size, rx, size,
                                        (uint16_t)rec->TestIncrement, status, &pace->Resets, &reset);
            if (reset != 0) {
                // The adapter was reset for a retry of this attempt.
                pace->Wait = reset;
                break;
            }
            pace->Resets = 0;
            tr = get16(status);
        }
        if (st == 0) {
            r->TestResult = tr;
            if (max_io)
                tr = 1;
            if (tr == 4) {
                WEXOLogMessage(CORE_MSG_DEBUG, "\nDiagLoopbackTest: SDRunDiagLoopback failed (0x%x) (%s)", 4,
                               SDGetErrorString(4));
                set_text(r, "Error");
                r->CRCErrors += get16(status + 2);
                r->DisparityErrors += get16(status + 4);
                r->FrameLengthErrors += get16(status + 6);
                r->Status = 42;
                g_iDiagResult = 42;
                if (r->CRCErrors != 0 || r->DisparityErrors != 0 || r->FrameLengthErrors != 0)
                    snprintf(r->Message, sizeof r->Message,
                             "CRCError=0x%04x DisparityError==0x%04x FrameLengthError=0x%04x\n", r->CRCErrors,
                             r->DisparityErrors, r->FrameLengthErrors);
                retry_after(pace, attempt);
                continue;
            }
            if (tr == 3) {
                set_text(r, "Loop Down");
                r->Status = 41;
            } else if (tr == 2) {
                set_text(r, "Param Error");
                r->Status = 40;
                g_iDiagResult = 40;
            } else if (tr == 1) {
                set_text(r, "Success");
                r->CRCErrors = r->DisparityErrors = r->FrameLengthErrors = 0;
                r->Status = 0;
                g_iDiagResult = 0;
            } else {
                set_text(r, "Failure");
            }
            break;
        }
        r->TestResult = max_io ? tr : get16(status);
        WEXOLogMessage(CORE_MSG_DEBUG, "\nDiagLoopbackTest: SDRunDiagLoopback failed (0x%x) (%s)", st, SDGetErrorString(st));
        if (st == kBusy) {
            set_text(r, "Failure");
            r->Status = 0;
            g_iDiagResult = 0;
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "\nDiagLoopbackTest: SDRunDiagLoopback (loopBackStatus.TestResult)=0x%x",
                           r->TestResult);
            if (st == kNotFound) {
                set_text(r, "DevNotFound");
                r->Status = 0;
                g_iDiagResult = 0;
            } else {
                snprintf(r->ResultText, sizeof r->ResultText, "Error=0x%x (%s)", st, SDGetErrorString(st));
                end_failed(r);
                break;
            }
        }
        if (attempt == kAttempts)
            end_failed(r);
        else
            retry_after(pace, attempt);
    } while (false);
    CoreFree(tx);
    CoreFree(rx);
    return r;
}

ZC_EXPORT void FreeDiagLoopBackList(void)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    core_free(gDiagLoopbackTestResult);
}

// ---------------------------------------------------------------------------
// Display.

// The title lines both loopback headers open with.
static void loopback_banner()
{
    const std::string d34(34, '-');
    diag_print("%s", d34.c_str());
    diag_print("Diagnostics - Loopback Test Result");
    diag_print("%s", d34.c_str());
    diag_print("Press <Enter> to abort");
    diag_print("%s", std::string(45, '-').c_str());
}

ZC_EXPORT void PrintDiagnosticsLoopbackHeader(void)
{
    loopback_banner();
    diag_print("HBA Test Data Pattern          Status    CRC       Disparity FrameLength");
    diag_print("--- -----------------------  ----------- --------- --------- -----------");
}

ZC_EXPORT void PrintWindowsDiagnosticsLoopbackHeader(void)
{
    loopback_banner();
    diag_print("HBA Test Data Pattern          Status    CRC  Disparity FrameLength  Active");
    diag_print("--- -----------------------  ----------- ---- --------- -----------  ------");
}

ZC_EXPORT void PrintDiagnosticsLoopBackResult(const DiagParam *rec, const LoopbackTestResult *res)
{
    if (rec == nullptr || res == nullptr)
        return;
    char row[256];
    const char *named = rec->PatternType == 1 ? "CRPAT" : rec->PatternType == 2 ? "CJTPAT" : rec->PatternType == 3 ? "CSPAT" : nullptr;
    const uint8_t *p = rec->DataPattern;
    if (named != nullptr)
        snprintf(row, sizeof row, "%2d %15s %19s %5d %9d %11d", (int)rec->iAdapterNumber, named, res->ResultText,
                 (int)res->CRCErrors, (int)res->DisparityErrors, (int)res->FrameLengthErrors);
    else
        snprintf(row, sizeof row, "%2d  %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x %10s %9d %9d %11d",
                 (int)rec->iAdapterNumber, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], res->ResultText,
                 (int)res->CRCErrors, (int)res->DisparityErrors, (int)res->FrameLengthErrors);
    if (res->Status == 0) {
        diag_print("\r%s\r", row);
        fflush(stdout);
    } else {
        diag_print("%s", row);
        diag_print("%s", "");
    }
}

ZC_EXPORT void UpdateProgressIndicator(char *buf, int32_t n)
{
    if (buf == nullptr || n < 0)
        return;
    static const char spin[4] = {'-', '\\', '|', '/'};
    buf[0] = n <= 3 ? spin[n] : '-';
    buf[1] = '\0';
}

// ---------------------------------------------------------------------------
// Command line.

ZC_EXPORT uint32_t StartAdapterDiagnosticsLoopbackTest(CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    g_TotalRun = 0;
    uint64_t start = diag_now_ms();
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        diag_print("Finished %d iterations in %.0f second(s)...", 0, 0.0);
        diag_restore_terminal();
        diag_set_state(3);
        return (uint32_t)g_iDiagResult;
    }
    DiagParam *rec = static_cast<DiagParam *>(CoreZMalloc(sizeof(DiagParam)));
    if (rec == nullptr) {
        diag_print("Unable to allocate memory!");
        g_iDiagResult = 115;
        diag_restore_terminal();
        return 115;
    }
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsLoopbackTest: Ascii Abort Key=%d", (int)key);
    PrintUserDiagnosticsData();
    CopyUserDiagnosticsDataToDiagTable(dev, rec, 0);

    uint32_t kind = CoreGetKZPType(dev);
    if (dev->DevicePortProperty.Topology == 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsLoopbackTest: P2P Connection.");
        rec->ConnectionKind = 1;
        // The port status refresh goes into a copy of the record.
        CoreDevice mine;
        if (rec->LoopbackType == 2 && (kind == 17 || kind == 21 || kind == 26) && dev->DeviceState == 0 &&
            GetHBADevicePortStatus(core_copy_device(dev, &mine)) == 1)
            rec->LoopbackType = 3;
    } else if (dev->DevicePortProperty.Topology == 2) {
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsLoopbackTest: Loop Connection.");
        rec->ConnectionKind = 2;
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "StartAdapterDiagnosticsLoopbackTest: Unknown Connection!");
        rec->ConnectionKind = 3;
    }
    if (bXmlOutPut == 0) {
        PrintDiagnosticsDataParams(dev, rec, 0);
        PrintDiagnosticsLoopbackHeader();
    }
    start = diag_now_ms();

    LoopbackTestResult kept;
    memset(&kept, 0, sizeof kept);
    const bool continuous = rec->Continuous != 0;
    const uint32_t passes = diag_passes(rec);
    uint32_t done = 0;
    diag_set_state(2);
    while (continuous || done < passes) {
        if (diag_state() == 1)
            break;
        diag_set_state(2);
        if (diag_abort_key(key, continuous)) {
            diag_set_state(1);
            break;
        }
        LoopbackTestResult *res = DiagnosticsLoopBackTest(dev, rec);
        if (res == nullptr) {
            if (!continuous)
                done++;
            continue;
        }
        if (bXmlOutPut != 0)
            kept = *res;
        else
            PrintDiagnosticsLoopBackResult(rec, res);
        bool stop = rec->OnError == 1 && res->TestResult > 1;
        if (rec->OnError == 2)
            g_bGenerateRandom = res->TestResult < 2 ? 1 : 0;
        done++;
        g_TotalRun++;
        FreeDiagLoopBackList();
        if (stop)
            break;
    }
    CoreFree(rec);
    double seconds = (double)(diag_now_ms() - start) / 1000.0;
    if (bXmlOutPut != 0)
        XML_EmitHBALoopbackTestResult(dev, &kept, 1, 1);
    else
        diag_print("Finished %d iterations in %.0f second(s)...", g_TotalRun, seconds);
    diag_restore_terminal();
    diag_set_state(3);
    return (uint32_t)g_iDiagResult;
}

ZC_EXPORT uint32_t DiagnosticsLoopbackTest(CoreDevice *dev)
{
    if (dev == nullptr) {
        diag_report("Adapter not found!");
        return 8;
    }
    std::string model = diag_model(dev);
    if (isDellGostraCard(dev)) {
        diag_report("Loopback test is not supported with HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        return 8;
    }
    char version[sizeof dev->DeviceNodeProperty.DriverVersion + 1] = {0};
    memcpy(version, dev->DeviceNodeProperty.DriverVersion, sizeof dev->DeviceNodeProperty.DriverVersion);
    bool driver_ok = true;
    if (isCurrDriverType(dev, "ioctl"))
        driver_ok = isLinuxIOCTLModuleOnlyDriverVersion(version) != 0 && CoreGetKZPType(dev) < 13;
    else if (isCurrDriverType(dev, "-k") || isCurrDriverType(dev, ".k"))
        driver_ok = isImprovedInboxPhase2DriverVersion(version) != 0;
    if (!driver_ok) {
        diag_report("Diagnostic loopback test is currently disabled (Driver unsupported).\n");
        return 120;
    }
    uint32_t rc = CheckSupportedLoopbackType(dev);
    if (rc == 0)
        return StartAdapterDiagnosticsLoopbackTest(dev);
    diag_report("Unsupported loopback settings for selected adapter (HBA %u - %s)!", dev->DeviceInstance, model.c_str());
    return rc;
}
