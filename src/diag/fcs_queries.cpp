// Fabric configuration server and name server queries: one FC-GS request
// each, sent through the SNIA HBA API, handing back the whole accepted
// response; and the helpers that print their values.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "diag.h"

extern "C" {
// C linkage and default visibility keep this symbol reachable by its plain name from outside the
// library. It steers diag_ct_send: 2 picks the V2 pass-through, 1 the older call, and any other
// value makes the send fail. own_port_query does not consult it.
__attribute__((visibility("default"))) uint32_t gHbaApiVersion = 2;
}

// The failure texts of a few queries are their own.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

HBA_STATUS diag_ct_send(HBA_HANDLE handle, uint8_t *req, uint32_t req_len, uint8_t *rsp, uint32_t rsp_len,
                        bool *attrs_failed)
{
    // Cleared before anything can return, so a true value afterwards means just one thing: the
    // attribute read failed and no request was sent.
    if (attrs_failed != nullptr)
        *attrs_failed = false;
    if (gHbaApiVersion == 2) {
        // The V2 call must be told which local port sends, by its port name. The name is read
        // afresh for each request from port index 0 of the adapter.
        HBA_PORTATTRIBUTES attrs;
        memset(&attrs, 0, sizeof(attrs));
        HBA_STATUS st = HBA_GetAdapterPortAttributes(handle, 0, &attrs);
        if (st != HBA_STATUS_OK) {
            if (attrs_failed != nullptr)
                *attrs_failed = true;
            return st;
        }
        // The V2 call takes the buffer length through a pointer and may update it, so it gets a
        // local copy. The updated length is dropped; callers keep working with the full size they
        // allocated.
        HBA_UINT32 len = rsp_len;
        return HBA_SendCTPassThruV2(handle, attrs.PortWWN, req, req_len, rsp, &len);
    }
    // The older call names no port and takes the length by value, so no attribute read is needed
    // first.
    if (gHbaApiVersion == 1)
        return HBA_SendCTPassThru(handle, req, req_len, rsp, rsp_len);
    return HBA_STATUS_ERROR;
}

namespace {

// Compared with bytes 8 and 9 of a response. A query whose send succeeded can still carry another
// code here, which is handled as a reject.
constexpr uint16_t kAccept = 0x8002;
// The two bytes land in request bytes 4 and 5, in this order.
constexpr uint8_t kConfigServer[2] = {0xFA, 0x01};
constexpr uint8_t kNameServer[2] = {0xFC, 0x02};

// The constant part of one query. Null text pointers select the default wording in send_query, so
// a table row spells out only what differs.
struct Query {
    const char *fn;
    const uint8_t *server; // GS type and subtype
    uint16_t command;
    // Includes the 16-byte header. The same number sizes the allocation, the length given to the
    // send and, less the header, the size field of the request.
    uint32_t response;       // bytes
    // Used as a format string with the status as its sole argument, so it must hold exactly one
    // integer conversion.
    const char *status_text; // the attribute-read and send failure line, when not the usual one
    // Also a format string; its arguments are the function name, the response code and response
    // byte 13, in that order.
    const char *reject_text;
    // Looked at only when request_dump is not zero.
    const char *request_log; // header of the request dump before sending
    const char *accept_log;  // header of the response dump on accept
    // Must not exceed the 16 header bytes plus the payload, since the rest of the request buffer
    // is never initialised. Hence 24 for an 8-byte name and 20 for a 4-byte port ID.
    uint32_t request_dump;   // request bytes dumped before sending
};

// The 16-byte CT header followed by the payload.
uint32_t build_request(uint8_t *req, const uint8_t *server, uint16_t command, uint32_t response, const uint8_t *payload,
                       uint32_t payload_len)
{
    // Header bytes not set below have to go out as zero, and the caller's buffer arrives
    // uninitialised.
    memset(req, 0, 16);
    req[0] = 0x01;
    req[4] = server[0];
    req[5] = server[1];
    req[8] = (uint8_t)(command >> 8);
    req[9] = (uint8_t)command;
    // The size field counts 4-byte words after the header. For 416 bytes that is (416 - 16) / 4 =
    // 100, sent as 00 64; for 6176 it is 1540, sent as 06 04. A remainder is dropped, so 8181
    // gives 2041. The response size must be at least 16, or the unsigned subtraction wraps.
    uint32_t words = (response - 16) / 4;
    req[10] = (uint8_t)(words >> 8);
    req[11] = (uint8_t)words;
    // A query without payload passes a null pointer with length 0, and memcpy must not be given a
    // null pointer even for zero bytes.
    if (payload_len != 0)
        memcpy(req + 16, payload, payload_len);
    return 16 + payload_len;
}

// The 24-bit port ID, big-endian in bytes 1-3 after a zero byte.
void put_port_id(uint8_t *p, uint32_t id)
{
    // An ID of 0x010203 becomes 00 01 02 03. Bits above the low 24 are lost.
    p[0] = 0;
    p[1] = (uint8_t)(id >> 16);
    p[2] = (uint8_t)(id >> 8);
    p[3] = (uint8_t)id;
}

// Big-endian: bytes 80 02 give 0x8002, which is kAccept.
uint16_t response_code(const uint8_t *rsp) { return (uint16_t)(rsp[8] << 8 | rsp[9]); }

// Sends one query and returns the complete response, header included, in a calloc buffer that the
// caller must release with free. Every failure returns null, whether from allocation, send or
// reject; the cause is told only in the debug log.
uint8_t *send_query(HBA_HANDLE handle, const Query &q, const uint8_t *payload, uint32_t payload_len)
{
    // Zero-filled, so the part of the buffer that a shorter response leaves unwritten reads as
    // zeros.
    uint8_t *rsp = static_cast<uint8_t *>(calloc(1, q.response));
    if (rsp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Memory Allocation failed.", q.fn);
        return nullptr;
    }
    // Room for the 16-byte header and a payload of at most 8 bytes, the length of a name. A longer
    // payload would need a larger buffer, as build_request does not check.
    uint8_t req[24];
    uint32_t req_len = build_request(req, q.server, q.command, q.response, payload, payload_len);
    if (q.request_dump != 0) {
        if (q.request_log != nullptr)
            CoreLogMessage(CORE_MSG_DEBUG, "%s", q.request_log);
        PrintBuffer(req, q.request_dump);
    }
    // The null flag means a failed attribute read and a failed send are logged with the same text.
    HBA_STATUS st = diag_ct_send(handle, req, req_len, rsp, q.response, nullptr);
    if (st != HBA_STATUS_OK) {
        if (q.status_text != nullptr)
            CoreLogMessage(CORE_MSG_DEBUG, q.status_text, st);
        else
            CoreLogMessage(CORE_MSG_DEBUG, "%s - Status Error %x", q.fn, st);
        free(rsp);
        return nullptr;
    }
    // A good send status says only that a response came back. Whether the server accepted the
    // command is in the response's own code.
    uint16_t code = response_code(rsp);
    if (code != kAccept) {
        CoreLogMessage(CORE_MSG_DEBUG, q.reject_text != nullptr ? q.reject_text : "%s Command Response 0x%x - Reason Code %x",
                       q.fn, code, rsp[13]);
        free(rsp);
        return nullptr;
    }
    // Reached only on an accept, so the dump never shows a reject. It covers the whole buffer, not
    // the length actually received.
    if (q.accept_log != nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s", q.accept_log);
        PrintBuffer(rsp, q.response);
    }
    return rsp;
}

// The name must point to 8 readable bytes; they are copied without a null check.
uint8_t *send_named(HBA_HANDLE handle, const Query &q, const uint8_t *name) { return send_query(handle, q, name, 8); }

// The only row sent without a payload. Its 416 bytes leave 400 after the header.
const Query kList = {"GetInterconnectElementList", kConfigServer, 0x0101, 416, nullptr, nullptr, nullptr, nullptr, 0};
const Query kType = {"GetInterconnectElementType", kConfigServer, 0x0111, 20, nullptr, nullptr, nullptr, nullptr, 0};
const Query kDomain = {"GetInterconnectElementDomainID", kConfigServer, 0x0112, 20, nullptr, nullptr, nullptr, nullptr, 0};
const Query kMgmtAddr = {"GetInterconnectElementManagementAddress", kConfigServer, 0x0113, 20, nullptr, nullptr, nullptr,
                         nullptr, 0};
// Has its own failure line, which names the query differently from fn. A reject still uses the
// default text and fn.
const Query kFabric = {"GetInterconnectElementFabricName",
                       kConfigServer,
                       0x0114,
                       24,
                       "GetInterconnectElementManagementFabricName - Status Error %x",
                       nullptr,
                       nullptr,
                       nullptr,
                       0};
const Query kMgmt = {"GetInterconnectElementManagementAddressList", kConfigServer, 0x0116, 8181, nullptr, nullptr, nullptr,
                     nullptr, 0};
const Query kPorts = {"GetInterconnectElementPortType", kConfigServer, 0x0118, 6176, nullptr, nullptr, nullptr, nullptr, 0};
const Query kPhys = {"GetInterconnectElementPhyscalPortNumber", kConfigServer, 0x0122, 20, nullptr, nullptr, nullptr,
                     nullptr, 0};
// Both texts replace the defaults and carry a trailing newline, which the defaults do not have.
const Query kAttached = {"GetInterconnectElementAttachedPorts",
                         kConfigServer,
                         0x0124,
                         6176,
                         "Get Attached Ports - Status Error %x\n",
                         "%s Command Response 0x%x - Reason Code %x\n",
                         nullptr,
                         nullptr,
                         0};
const Query kState = {"GetInterconnectElementPortState", kConfigServer, 0x0126, 24, "Get Port Status - Status Error %x",
                      nullptr, nullptr, nullptr, 0};
const Query kSpeedCap = {"GetInterconnectElementPortSpeedCap",
                         kConfigServer,
                         0x0127,
                         20,
                         "Get Port Speed Capibilities - Status Error %x\n",
                         "%s Command Response 0x%x - Reason Code %x\n",
                         nullptr,
                         nullptr,
                         0};
// The one row that dumps both directions: all 24 request bytes before the send and the 20 response
// bytes on an accept.
const Query kPortId = {"GetPortIDFromPortName",
                       kNameServer,
                       0x0121,
                       20,
                       nullptr,
                       nullptr,
                       "\n GID_PN Request Buffer",
                       "\n Get Port ID from Port Name Response Buffer(Response from name server)",
                       24};
// Shares its command and size with GetFC_4_Feautures, but here the port ID comes from the caller
// and the response is handed back. Without a request_log the 20 request bytes are dumped under no
// header of their own.
const Query kPortFeatures = {"GetPortFC_4_Feautures",
                             kNameServer,
                             0x011F,
                             144,
                             nullptr,
                             nullptr,
                             nullptr,
                             "\n GetFC_4_Feautures Response Buffer(Response from name server)",
                             20};

// The local port's own queries: always the V2 pass-through; the status of
// the send is the answer.
HBA_STATUS own_port_query(HBA_HANDLE handle, const char *fn, uint16_t command, uint32_t response, uint32_t payload_len,
                          bool log_reject)
{
    // The response never leaves this function: it is dumped to the log and freed on the common
    // path at the end. The caller gets the status alone.
    uint8_t *rsp = static_cast<uint8_t *>(calloc(1, response));
    if (rsp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Memory Allocation failed.", fn);
        return HBA_STATUS_ERROR;
    }
    HBA_PORTATTRIBUTES attrs;
    memset(&attrs, 0, sizeof(attrs));
    HBA_STATUS st = HBA_GetAdapterPortAttributes(handle, 0, &attrs);
    // A failed attribute read skips the send and falls through to the same status line and free as
    // a failed send.
    if (st == HBA_STATUS_OK) {
        // Always 8 bytes, with the port ID in the first four and zeros behind. payload_len decides
        // whether the four zero bytes are sent too, and must be no more than 8.
        uint8_t payload[8] = {0};
        put_port_id(payload, attrs.PortFcId);
        uint8_t req[24];
        uint32_t req_len = build_request(req, kNameServer, command, response, payload, payload_len);
        // Twenty bytes show the header and port ID; with an 8-byte payload the four trailing zeros
        // are not dumped.
        PrintBuffer(req, 20);
        HBA_UINT32 len = response;
        st = HBA_SendCTPassThruV2(handle, attrs.PortWWN, req, req_len, rsp, &len);
    }
    if (st == HBA_STATUS_OK) {
        uint16_t code = response_code(rsp);
        // A reject does not change the returned status, which stays HBA_STATUS_OK. Without
        // log_reject the reject is dumped like any other response.
        if (log_reject && code != kAccept)
            CoreLogMessage(CORE_MSG_DEBUG, "%s Command Response 0x%x - Reason Code %x", fn, code, rsp[13]);
        else
            PrintBuffer(rsp, response);
    } else {
        CoreLogMessage(CORE_MSG_DEBUG, "%s - Status Error %x", fn, st);
    }
    free(rsp);
    return st;
}

// Lists the node or port names of the fabric's FCP ports and lets the
// operator pick one when a selection is asked for.
HBA_STATUS list_names(HBA_HANDLE handle, const char *fn, uint16_t command, const char *kind, const char *entered,
                      uint8_t *selection)
{
    // The 16-byte header plus 64 entries of 16 bytes: 16 + 1024 = 1040. The loop limit below
    // depends on this size.
    constexpr uint32_t kResponse = 1040;
    uint8_t *rsp = static_cast<uint8_t *>(calloc(1, kResponse));
    if (rsp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Memory Allocation failed.", fn);
        return HBA_STATUS_ERROR;
    }
    const uint8_t payload[4] = {0x00, 0x00, 0x00, 0x08};
    // Exactly the header and the 4-byte payload.
    uint8_t req[20];
    uint32_t req_len = build_request(req, kNameServer, command, kResponse, payload, sizeof(payload));
    HBA_STATUS st = diag_ct_send(handle, req, req_len, rsp, kResponse, nullptr);
    if (st != HBA_STATUS_OK) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s - Status Error %x", fn, st);
        free(rsp);
        return st;
    }
    uint16_t code = response_code(rsp);
    if (code != kAccept) {
        // A reject lists nothing.
        CoreLogMessage(CORE_MSG_DEBUG, "%s Command Response 0x%x - Reason Code %x", fn, code, rsp[13]);
        free(rsp);
        return HBA_STATUS_ERROR;
    }
    if (selection != nullptr)
        CoreLogMessage(CORE_MSG_DEBUG, "Select the %s Name ", kind);
    uint32_t count = 0;
    // The limit of 64 keeps the walk inside the buffer when no entry carries the end mark.
    while (count < 64) {
        // Each entry has its flag in byte 0 and its 8-byte name at offset 8. The third entry, with
        // count at 2, starts at 16 + 32 = 48.
        const uint8_t *entry = rsp + 16 + count * 16;
        // Raised before printing, so the shown numbers start at 1 and count ends up as the number
        // of entries listed, which the range check on the pick needs.
        count++;
        CoreLogMessage(CORE_MSG_DEBUG, "%d:\t", (int)count);
        PrintWWN(entry + 8);
        CoreLogMessage(CORE_MSG_DEBUG, "\n");
        // The top bit marks the last entry. It is tested after the print because that entry is a
        // valid one and belongs in the list.
        if (entry[0] & 0x80)
            break;
    }
    if (selection != nullptr) {
        // One line of input: the rest of it is discarded with it.
        char line[64];
        unsigned long pick = 0;
        bool read = false;
        // End of input leaves read false and ends in the invalid selection message.
        if (fgets(line, sizeof(line), stdin) != nullptr) {
            size_t n = strlen(line);
            // No newline means the line was longer than the buffer. The remainder is drained so
            // that it is not taken as the answer to a later prompt.
            if (n != 0 && line[n - 1] != '\n') {
                int c;
                while ((c = getchar()) != EOF && c != '\n') {
                }
            }
            char *end = nullptr;
            const char *p = line;
            while (*p == ' ' || *p == '\t')
                p++;
            // A digit is demanded first because strtoul would also accept a sign and turn "-1"
            // into a huge number. Text after the digits is ignored, so "3abc" picks 3.
            if (*p >= '0' && *p <= '9') {
                pick = strtoul(p, &end, 10);
                read = end != p;
            }
        }
        if (read && pick >= 1 && pick <= count) {
            // Pick 3 copies the 8 bytes at 16 + 2 * 16 + 8 = 56. The caller's buffer must hold 8
            // bytes and is left untouched by an invalid pick.
            memcpy(selection, rsp + 16 + (pick - 1) * 16 + 8, 8);
            CoreLogMessage(CORE_MSG_DEBUG, "%s", entered);
            PrintWWN(selection);
        } else {
            CoreLogMessage(CORE_MSG_DEBUG, "Invalid Selection ");
        }
    }
    free(rsp);
    // Also returned after an invalid pick, so a caller can tell that case only by its selection
    // buffer being unchanged.
    return HBA_STATUS_OK;
}

} // namespace

// The second parameter is accepted but ignored. As with the other pointer-returning queries, the
// caller frees the result.
ZC_EXPORT uint8_t *GetInterconnectElementList(HBA_HANDLE handle, uint32_t)
{
    return send_query(handle, kList, nullptr, 0);
}

ZC_EXPORT uint8_t *GetInterconnectElementType(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kType, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementDomainID(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kDomain, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementManagementAddress(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kMgmtAddr, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementFabricName(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kFabric, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementManagementAddressList(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kMgmt, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPortType(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kPorts, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPhyscalPortNumber(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kPhys, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementAttachedPorts(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kAttached, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPortState(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kState, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPortSpeedCap(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kSpeedCap, name);
}

ZC_EXPORT uint8_t *GetPortIDFromPortName(HBA_HANDLE handle, const uint8_t *name)
{
    return send_named(handle, kPortId, name);
}

// The attributes come by value and only PortFcId is used, so the query can be made for whichever
// port they describe.
ZC_EXPORT uint8_t *GetPortFC_4_Feautures(HBA_HANDLE handle, HBA_PORTATTRIBUTES attrs)
{
    uint8_t payload[4];
    put_port_id(payload, attrs.PortFcId);
    return send_query(handle, kPortFeatures, payload, sizeof(payload));
}

ZC_EXPORT HBA_STATUS GetFC_4_Feautures(HBA_HANDLE handle)
{
    return own_port_query(handle, "GetFC_4_Feautures", 0x011F, 144, 4, true);
}

// Unlike GetFC_4_Feautures it sends the 8-byte payload, and a reject is dumped rather than
// reported with its reason code.
ZC_EXPORT HBA_STATUS GetFC_4_Types(HBA_HANDLE handle)
{
    return own_port_query(handle, "GetFC_4_Types", 0x0117, 48, 8, false);
}

ZC_EXPORT HBA_STATUS GetNodeNames(HBA_HANDLE handle, uint8_t *selection)
{
    return list_names(handle, "GetNodeNames", 0x0173, "Node", "\n\t NodeWWN Entered: ", selection);
}

ZC_EXPORT HBA_STATUS GetPortNames(HBA_HANDLE handle, uint8_t *selection)
{
    return list_names(handle, "GetPortNames", 0x0172, "Port", "\n\t PortWWN Entered: ", selection);
}

// Writes rows of up to 8 bytes with a tab before the fifth. Ten bytes make a row of 8 and a row of
// 2; length 0 gives just the size line.
ZC_EXPORT void PrintBuffer(const uint8_t *buffer, uint32_t length)
{
    CoreLogMessage(CORE_MSG_DEBUG, " Buffer Size %d 0x%x", (int)length, length);
    for (uint32_t at = 0; at < length; at += 8) {
        // A full row needs 2 characters of lead-in, 2 for the first byte and 3 for each of the
        // other seven: 25 plus the terminator.
        char line[40];
        int n = snprintf(line, sizeof(line), "\n\t");
        for (uint32_t i = 0; i < 8 && at + i < length; i++)
            n += snprintf(line + n, sizeof(line) - (size_t)n, i == 0 ? "%02X" : (i == 4 ? "\t%02X" : " %02X"),
                          buffer[at + i]);
        CoreLogMessage(CORE_MSG_DEBUG, "%s", line);
    }
}

// Names are not shown.
ZC_EXPORT void PrintHexString(const uint8_t *, uint32_t, uint32_t) {}

// Relies on PrintHexString, whose body is empty, so only the text that callers print around a name
// reaches the log.
ZC_EXPORT void PrintWWN(const uint8_t *name) { PrintHexString(name, 8, 0); }

namespace {

struct ValueText {
    uint16_t value;
    const char *text;
};

// Prints the text of the first row equal to the value, or the fallback. A null fallback makes an
// unlisted value print nothing.
void print_from(const ValueText *table, size_t rows, uint16_t value, const char *other)
{
    for (size_t i = 0; i < rows; i++) {
        if (table[i].value == value) {
            CoreLogMessage(CORE_MSG_DEBUG, "%s", table[i].text);
            return;
        }
    }
    if (other != nullptr)
        CoreLogMessage(CORE_MSG_DEBUG, "%s", other);
}

// Takes the row count from the array type, so adding a row to a table needs no other change.
template <size_t N>
void print_from(const ValueText (&table)[N], uint16_t value, const char *other)
{
    print_from(table, N, value, other);
}

const ValueText kElementTypes[] = {
    {0, "UNKNOWN Type."}, {1, "Switch Type."}, {2, "Hub Type."}, {3, "Bridge Type."}};
const ValueText kPortTypes[] = {
    {0, "UNKNOWN Port Type."}, {1, "N_Port Type."},    {2, "NL_Port Type."},   {3, "F/NL_Port Type."},
    {0x7F, "NX_Port Type."},   {0x81, "F_Port Type."}, {0x82, "FL_Port Type."}, {0x84, "E_Port Type."},
    {0x85, "B_Port Type."}};
// Starts at 1, so a value of 0 gets the caller's fallback text, as it does in kTxTypes.
const ValueText kModuleTypes[] = {{1, "UNKNOWN Module Type."},
                                  {2, "Other Module Type."},
                                  {3, "GBIC Module Type."},
                                  {4, "Embedded Module Type."},
                                  {5, "GLM Module Type."},
                                  {6, "GBIC With Serial Number Module Type."},
                                  {7, "GBIC Without Serial Number Module Type."},
                                  {8, "SFP With Serial Number Module Type."},
                                  {9, "SFP Without Serial Number Module Type."}};
const ValueText kTxTypes[] = {{1, "UNKNOWN TX Port Type."},
                              {2, "Long wave laser - LL (1550nm)."},
                              {3, "Short wave laser - SN (850nm)."},
                              {4, "Long wave laser Cost reduced - LC (1310nm)."},
                              {5, "Electrical - EL."}};
const ValueText kPortStates[] = {{0, "UNKNOWN Port State."},
                                 {1, "Online - a frame maybe passed through the port."},
                                 {2, "Online - a frame can not be passed through the port."},
                                 {3, "Testing - the port is in a test state."},
                                 {4, "Fault - the port is not operational."}};
const ValueText kSpeedCaps[] = {{0x8000, "1 Gb/s Port Speed Capable."},
                                {0x4000, "2 Gb/s Port Speed Capable."},
                                {0x2000, "4 Gb/s Port Speed Capable."},
                                {0x1000, "10 Gb/s Port Speed Capable."}};
const ValueText kOpSpeeds[] = {{0x8000, "1 Gb/s Port Operation Speed."},
                               {0x4000, "2 Gb/s Port Operation Speed."},
                               {0x2000, "4 Gb/s Port Operation Speed."},
                               {0x1000, "10 Gb/s Port Operation Speed."}};

} // namespace

ZC_EXPORT void printInterconnectElementType(uint8_t value)
{
    print_from(kElementTypes, value, "Reserved.");
}

ZC_EXPORT void printInterconnectElementPortType(uint8_t value)
{
    print_from(kPortTypes, value, "Vendor Specific/Reserved Port Type.");
}

ZC_EXPORT void printInterconnectElementPortModuleType(uint8_t value)
{
    print_from(kModuleTypes, value, "Reserved Module Type.");
}

ZC_EXPORT void printInterconnectElementTXPortType(uint8_t value)
{
    print_from(kTxTypes, value, "Reserved TX Port Type.");
}

ZC_EXPORT void printInterconnectElementPortState(uint8_t value)
{
    print_from(kPortStates, value, "Vendor Specific/Reserved Port State.");
}

// The one printer here with no fallback: a value that equals no row leaves no output.
ZC_EXPORT void printInterconnectElementPortSpeedCap(uint16_t value) { print_from(kSpeedCaps, value, nullptr); }

ZC_EXPORT void printInterconnectElementPortOpSpeed(uint16_t value)
{
    print_from(kOpSpeeds, value, "Vendor Specific/Reserved Port Operational Speed.");
}
