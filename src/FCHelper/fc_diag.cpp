// Diagnostic tests of the FC_ layer: SFP data, loopback and read/write
// buffer tests, the ELS echo loop, the RDP request, FC ping, the CT
// command, the default test settings and the abort. The runs share the
// diagnostics' process-wide state, so each holds the diagnostics lock
// from its pattern copy to its copy-out; an abort takes no lock.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <mutex>

#include "../cli/state/option_state.h"
#include "../diag/diag.h"
#include "../zelta/zelta.h"

namespace {

using DiagHold = std::lock_guard<std::recursive_mutex>;

const uint32_t kSfpDataSize = 512;
const uint32_t kEchoSize = 252;
const uint32_t kEchoCommand = 0x10;
const uint32_t kRdpCommand = 0x18;
const uint32_t kRdpPayloadSize = 16;
const uint32_t kEchoFailed = 196;
const uint32_t kEchoSizeMismatch = 197;

void log_port_names(const char *fn, const ZeltaDevice *r)
{
    ZLOG_D("%s() WWNN = %s", fn, ZeltaWwnText(r->DeviceNodeProperty.WWNN).text);
    ZLOG_D("%s() WWPN = %s", fn, ZeltaWwnText(r->DevicePortProperty.WWPN).text);
}

void log_pattern(const uint8_t *p)
{
    ZLOG_D("ZELTA Data Pattern (Custom)    : %02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", p[0], p[1], p[2], p[3], p[4],
           p[5], p[6], p[7]);
}

uint64_t monotonic_us()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

uint32_t echo_return_code(SDStatus st)
{
    switch (st) {
    case SD_OK:
        return 0;
    case SD_ERR_INVALID_PARAMETER:
    case 0x20000065u:
        return ZELTA_ERR_INVALID_ARGUMENT;
    case SD_ERR_NOT_SUPPORTED:
        return ZELTA_ERR_NOT_SUPPORTED;
    case SD_ERR_DEVICE_NOT_FOUND:
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    case SD_ERR_OUT_OF_MEMORY:
        return ZELTA_ERR_NO_MEMORY;
    case 0x2000007Au:
        return 136;
    case 0x2000007Bu:
        return ZELTA_ERR_ADAPTER_NOT_READY;
    case 0x200000B0u:
        return 135;
    default:
        return kEchoFailed;
    }
}

void echo_outcome(ElsEchoTestResult *res, uint32_t status, const char *message)
{
    res->ElsEchoTestStatus = status;
    res->Status = status;
    memset(res->ElsEchoTestMessage, 0, sizeof(res->ElsEchoTestMessage));
    snprintf(res->ElsEchoTestMessage, sizeof(res->ElsEchoTestMessage), "%s", message);
}

// The ELS destination of an echo by address type; false for a type the
// test does not know (the address stays zero).
void echo_destination(const char *text, uint16_t type, FcAddress *addr)
{
    memset(addr, 0, sizeof(*addr));
    addr->AddressType = type;
    switch (type) {
    case SD_FC_ADDRESS_NODE_NAME:
    case SD_FC_ADDRESS_PORT_NAME:
        if (text == nullptr || WWNatoi(text, addr->Name) != 0)
            memset(addr->Name, 0, sizeof(addr->Name));
        break;
    case SD_FC_ADDRESS_PORT_ID:
        addr->Name[0] = 0xFF;
        addr->Name[1] = 0xFF;
        addr->Name[2] = 0xFD;
        break;
    default:
        ZLOG_D("FC_DiagnosticsEchoElsTest(): invalid Received value in AddressType = %u", type);
        break;
    }
}

} // namespace

ZC_EXPORT uint32_t FC_GetSFPData(const ZeltaDevice *r, uint8_t *buffer)
{
    ZeltaProfile p("FC_GetSFPData");
    return fc_EachSameNames(r, [&](CoreDevice *d) {
        log_port_names("FC_GetSFPData", r);
        const uint32_t result = SDGetSFPData(d->DeviceHandle, 0, buffer, kSfpDataSize);
        ZLOG_D("SDGetSFPData return %u", result);
        return result;
    });
}

ZC_EXPORT LoopbackTestResult FC_DiagnosticsLoopBackTest(const ZeltaDevice *r, DiagParam *params)
{
    LoopbackTestResult result;
    memset(&result, 0, sizeof(result));
    core_run_paced([&](ZeltaStatsPace *pace) { return FC_DiagnosticsLoopBackTestPaced(r, params, &result, pace); });
    return result;
}

// One attempt of a paced loopback run into the caller's record, on the
// first device of the port's names.
ZC_EXPORT uint32_t FC_DiagnosticsLoopBackTestPaced(const ZeltaDevice *r, DiagParam *params,
                                                   LoopbackTestResult *result, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_DiagnosticsLoopBackTest");
    const bool first = ZeltaPaceFirst(pace);
    if (first)
        memset(result, 0, sizeof(*result));
    if (params == nullptr)
        return 0;
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    DiagHold hold(fcm_diag_mutex());
    if (first) {
        log_pattern(params->DataPattern);
        memcpy(CustomizedDataPattern, params->DataPattern, sizeof(CustomizedDataPattern));
        diag_set_state(2);
    }
    DiagnosticsLoopBackTestPaced(d, params, result, pace);
    return 0;
}

ZC_EXPORT RWBufferTestResult *FC_DiagnosticsReadWriteBufferTest(const ZeltaDevice *r, DiagParam *params)
{
    ZeltaProfile p("FC_DiagnosticsReadWriteBufferTest");
    RWBufferTestResult *result = nullptr;
    if (params == nullptr)
        return result;
    fc_EachSameNames(r, [&](CoreDevice *d) {
        DiagHold hold(fcm_diag_mutex());
        log_pattern(params->DataPattern);
        memcpy(CustomizedDataPattern, params->DataPattern, sizeof(CustomizedDataPattern));
        FreeDiagRWBufferList();
        DeleteReadWriteBufferTestResultList();
        diag_set_state(2);
        result = DiagnosticsReadWriteBufferTest(d, params);
        // The list is the caller's from here on: the next test must not
        // free it under the caller's feet.
        if (result == gDiagRWBufferTestResultList)
            gDiagRWBufferTestResultList = nullptr;
    });
    return result;
}

ZC_EXPORT void FC_FreeRWBufferTestResultList(RWBufferTestResult *list)
{
    DiagHold hold(fcm_diag_mutex());
    if (list != nullptr && list == gDiagRWBufferTestResultList)
        gDiagRWBufferTestResultList = nullptr;
    FreeRWBufferTestResultList(list);
}

ZC_EXPORT uint32_t FC_DiagnosticsEchoElsTest(const ZeltaDevice *r, const char *destination, int32_t count,
                                             uint32_t stop_on_error, uint16_t type, ElsEchoTestResult *res)
{
    ZeltaProfile p("FC_DiagnosticsEchoElsTest");
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    DiagHold hold(fcm_diag_mutex());
    log_port_names("FC_DiagnosticsEchoElsTest", r);
    diag_set_state(2);
    if (count < 0)
        count = 100;
    if (count == 0 || res == nullptr) {
        diag_set_state(3);
        return 0;
    }
    SDStatus last = SD_OK;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t size = kEchoSize;
        uint8_t *request = static_cast<uint8_t *>(CoreZMalloc(kEchoSize));
        uint8_t *response = static_cast<uint8_t *>(CoreZMalloc(kEchoSize));
        if (request != nullptr && response != nullptr) {
            uint32_t words[8];
            GenerateRandomPattern(words);
            request[0] = (uint8_t)kEchoCommand;
            for (uint32_t off = 4; off < kEchoSize; off += 8)
                memcpy(request + off, words, 8);
            FcAddress addr;
            echo_destination(destination, type, &addr);
            uint64_t start = monotonic_us();
            last = SDSendElsPassThru(d->DeviceHandle, 0, &addr, request, kEchoSize, response, &size, kEchoCommand);
            uint64_t end = monotonic_us();
            res->FrameSent++;
            res->ResponseLength += size + 4;
            if (last == SD_OK) {
                res->FrameReceived++;
                if (size == kEchoSize)
                    echo_outcome(res, 0, "Success");
                else
                    echo_outcome(res, kEchoSizeMismatch, "Response Data return Size Mismatched !!");
            } else {
                echo_outcome(res, kEchoFailed, "ECHO ELS test Failed !!");
                if (stop_on_error != 0)
                    diag_set_state(1);
            }
            res->ElapsedTime = (uint32_t)((end - start) / 1000u);
        }
        res->ReturnCode = echo_return_code(last);
        if (res->ElsEchoTestStatus == kEchoSizeMismatch)
            res->ReturnCode = kEchoSizeMismatch;
        CoreFree(request);
        CoreFree(response);
        if (diag_state() == 1)
            break;
    }
    diag_set_state(3);
    return res->ReturnCode;
}

ZC_EXPORT uint32_t FC_DiagnosticsRDPTest(const ZeltaDevice *r, uint8_t *response, uint32_t *size)
{
    ZeltaProfile p("FC_DiagnosticsRDPTest");
    uint32_t result = ZELTA_ERR_PORT_NOT_FOUND;
    fc_EachSameNames(r, [&](CoreDevice *d) {
        DiagHold hold(fcm_diag_mutex());
        log_port_names("FC_DiagnosticsRDPTest", r);
        diag_set_state(2);
        uint8_t *payload = static_cast<uint8_t *>(CoreZMalloc(kRdpPayloadSize));
        if (payload == nullptr) {
            result = ZELTA_ERR_NO_MEMORY;
            diag_set_state(3);
            return;
        }
        const uint8_t head[12] = {0, 0, 0, 0x0C, 0, 0, 0, 0x03, 0, 0, 0, 0x04};
        memcpy(payload, head, sizeof(head));
        memcpy(payload + 13, r->DevicePortProperty.PortId, 3);
        FcAddress addr;
        memset(&addr, 0, sizeof(addr));
        addr.AddressType = SD_FC_ADDRESS_PORT_ID;
        addr.Name[0] = 0xFF;
        addr.Name[1] = 0xFF;
        addr.Name[2] = 0xFE;
        uint32_t none = 0;
        uint32_t *room = size != nullptr ? size : &none;
        if (response != nullptr) {
            memset(response, 0, *room);
            result = SDSendElsPassThru(d->DeviceHandle, 0, &addr, payload, kRdpPayloadSize, response, room,
                                       kRdpCommand);
            if (result == SD_OK)
                for (uint32_t off = 0; off < *room; off += 4)
                    ZLOG_D("FC_DiagnosticsRDPTest() %04x: %02x %02x %02x %02x", off, response[off],
                           off + 1 < *room ? response[off + 1] : 0, off + 2 < *room ? response[off + 2] : 0,
                           off + 3 < *room ? response[off + 3] : 0);
        } else {
            result =
                SDSendElsPassThru(d->DeviceHandle, 0, &addr, payload, kRdpPayloadSize, nullptr, room, kRdpCommand);
        }
        CoreFree(payload);
        ZLOG_D("FC_DiagnosticsRDPTest(): SDSendElsPassThru() returncode 0x%x", result);
        diag_set_state(3);
    });
    return result;
}

ZC_EXPORT uint32_t FC_DiagnosticsFCPingTest(const ZeltaDevice *r, const char *wwpn, int32_t count,
                                            uint32_t stop_on_error, uint32_t *elapsed_ms, char *message,
                                            uint32_t message_size)
{
    ZeltaProfile p("FC_DiagnosticsFCPingTest");
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    DiagHold hold(fcm_diag_mutex());
    log_port_names("FC_DiagnosticsFCPingTest", r);
    diag_set_state(2);
    uint32_t rc = DiagnosticsFCPing(d, wwpn, count, stop_on_error, elapsed_ms, message, message_size);
    diag_set_state(3);
    switch (rc) {
    case 0:
        return 0;
    case 8:
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    case 46:
        return 139;
    case 118:
        return 137;
    case 132:
        return ZELTA_ERR_INVALID_ARGUMENT;
    case 192:
        return 138;
    default:
        return 0xFFFFFFFFu;
    }
}

ZC_EXPORT uint32_t FC_DiagnosticsCTCommand(const ZeltaDevice *r, const char *wwpn, int32_t count,
                                           uint32_t stop_on_error, uint32_t *elapsed_ms, char *message,
                                           uint32_t message_size, uint32_t command)
{
    return core_run_paced([&](ZeltaStatsPace *pace) {
        return FC_DiagnosticsCTCommandPaced(r, wwpn, count, stop_on_error, elapsed_ms, message, message_size, command,
                                            pace);
    });
}

// One call of a paced CT command on the first device of the port's names.
// The run is marked running on its first call and ended on its last, so an
// abort made during a wait holds.
ZC_EXPORT uint32_t FC_DiagnosticsCTCommandPaced(const ZeltaDevice *r, const char *wwpn, int32_t count,
                                                uint32_t stop_on_error, uint32_t *elapsed_ms, char *message,
                                                uint32_t message_size, uint32_t command, ZeltaStatsPace *pace)
{
    ZeltaProfile p("FC_DiagnosticsCTCommand");
    CoreDevice *d = fc_FirstSameNames(r);
    if (d == nullptr)
        return ZELTA_ERR_ADAPTER_NOT_FOUND;
    DiagHold hold(fcm_diag_mutex());
    if (ZeltaPaceFirst(pace)) {
        log_port_names("FC_DiagnosticsCTCommand", r);
        diag_set_state(2);
    }
    const uint32_t result =
        DiagnosticsCTCommandPaced(d, wwpn, count, stop_on_error, elapsed_ms, message, message_size, command, pace);
    if (pace->Wait == 0)
        diag_set_state(3);
    return result;
}

ZC_EXPORT DiagParam FC_ResetToDefaultSettings(const ZeltaDevice *r, uint32_t kind)
{
    ZeltaProfile p("FC_ResetToDefaultSettings");
    DiagParam result;
    memset(&result, 0, sizeof(result));
    fc_EachSameNames(r, [&](CoreDevice *d) {
        DiagHold hold(fcm_diag_mutex());
        uint32_t chip = GetKZPType(d);
        InitializeUserDiagnosticsTable(chip < 15 ? 2 : chip == 15 ? 0 : 3);
        CopyUserDiagnosticsDataToDiagTable(d, &result, kind);
    });
    return result;
}

ZC_EXPORT void FC_AbortDiagTest(void) { diag_set_state(1); }
