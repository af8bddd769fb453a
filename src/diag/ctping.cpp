// CT ping and CT fabric trace route: FC-GS FC Ping and Trace Route requests
// to the fabric configuration server, through the SNIA HBA API for the
// daemon's one-target command, and through the core's own pass-through for
// the command-line passes over every target.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <random>

#include <fcm/zastrel_ids.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "../inventory/inventory.h"
#include "diag.h"

namespace {

// WWN_ARGS expands its argument eight times, so pass a plain pointer and nothing with a side
// effect. The two macros go together: the format takes exactly the eight bytes the arguments
// supply.
#define WWN_FMT "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
#define WWN_ARGS(w) (w)[0], (w)[1], (w)[2], (w)[3], (w)[4], (w)[5], (w)[6], (w)[7]

constexpr uint16_t kAccept = 0x8002;
// Both lengths include the 16-byte CT header: the ping request is 16 + 8 fixed bytes + 8 of
// destination name + 4 of token = 36, and its response is the header plus one 4-byte token.
constexpr uint32_t kPingRequest = 36;
constexpr uint32_t kPingResponse = 20;
constexpr uint32_t kFtrRequest = 68;
constexpr uint32_t kFtrResponse = 1884;
constexpr uint32_t kFtrFirstPath = 48;
constexpr uint32_t kFtrPathSize = 36;
// The division comes out even: (1884 - 48) / 36 = 51, so the last path, index 50, starts at 1848
// and ends exactly at byte 1884.
constexpr uint32_t kFtrMaxPaths = (kFtrResponse - kFtrFirstPath) / kFtrPathSize; // 51
// Counts resends, not sends: a request the fabric keeps answering as busy goes out six times
// before its last response is taken as it is.
constexpr uint32_t kMaxResends = 5;
const uint8_t kFixed1[8] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x08};
const uint8_t kFixed2[4] = {0x00, 0x02, 0x00, 0x08};

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// A 16-bit token from a generator of our own, seeded with the time.
uint32_t draw_token()
{
    // The modulo keeps the token within 0 to 65535, so the token + 1 that GetFTRList sends cannot
    // wrap in its 32-bit field.
    std::minstd_rand gen((unsigned)time(nullptr));
    return (uint32_t)gen() % 65536u;
}

// The CT header to the configuration server with the response room in words.
void ct_header(uint8_t *req, uint16_t command, uint32_t response)
{
    memset(req, 0, 16);
    req[0] = 0x01;
    req[4] = 0xFA;
    req[5] = 0x01;
    req[8] = (uint8_t)(command >> 8);
    req[9] = (uint8_t)command;
    // The size field counts 4-byte words after the 16-byte header. A ping gives (20 - 16) / 4 = 1;
    // a trace route gives (1884 - 16) / 4 = 467, stored as 0x01 0xD3. The response length passed
    // in must therefore be at least 16.
    uint32_t words = (response - 16) / 4;
    req[10] = (uint8_t)(words >> 8);
    req[11] = (uint8_t)words;
}

// Takes byte 13 of a response, the reason code. Both request loops resend on these two values and
// treat every other reason as final.
bool busy(uint8_t reason) { return reason == 3 || reason == 5; }

void say(char *message, uint32_t size, const char *text)
{
    // Callers may pass no buffer at all, so messages are optional throughout. With a buffer, the
    // whole of it is cleared first, and text that is too long is cut to size - 1 characters.
    if (message == nullptr || size == 0)
        return;
    memset(message, 0, size);
    snprintf(message, size, "%s", text);
}

} // namespace

// Sends one ping and hands back the raw 20-byte response, which the caller releases with free(),
// unlike GetFTRList's, which goes to CoreFree. Null means that no usable response came back. A
// non-null answer may still be a rejection, so the caller has to check the command code at bytes 8
// and 9.
ZC_EXPORT uint8_t *SendFCP(HBA_HANDLE handle, const uint8_t *dest, uint32_t token)
{
    uint8_t *rsp = static_cast<uint8_t *>(calloc(1, kPingResponse));
    if (rsp == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SendFCP: Memory Allocation failed.");
        return nullptr;
    }
    uint8_t req[kPingRequest];
    memset(req, 0, sizeof req);
    ct_header(req, 0x0401, kPingResponse);
    memcpy(req + 16, kFixed1, 8);
    memcpy(req + 24, dest, 8);
    put_be32(req + 32, token);
    bool attrs_failed = false;
    HBA_STATUS st = diag_ct_send(handle, req, sizeof req, rsp, kPingResponse, &attrs_failed);
    if (st != HBA_STATUS_OK) {
        // With attrs_failed set, the response line is left out and only the status is logged.
        if (!attrs_failed)
            WEXOLogMessage(CORE_MSG_DEBUG, "SendFCP Command Response 0x%x - Reason Code %x, Explanation %x",
                           be16(rsp + 8), rsp[13], rsp[14]);
        WEXOLogMessage(CORE_MSG_DEBUG, "SendFCP - Status Error %x", st);
        free(rsp);
        return nullptr;
    }
    // A rejected request is logged but still returned: ping_request needs the reason in byte 13 to
    // choose between a resend and a failure, and a null here would end the ping at once.
    if (be16(rsp + 8) != kAccept)
        WEXOLogMessage(CORE_MSG_DEBUG, "SendFCP Command Response 0x%x - Reason Code %x, Explanation %x", be16(rsp + 8),
                       rsp[13], rsp[14]);
    return rsp;
}

namespace {

// Where a request is in its resends: its token, drawn once for all of them,
// and the resends made.
struct CtResends {
    uint32_t token;
    uint32_t made;
};

// Answered by a paced request the fabric found busy with resends left: the
// caller waits a second and calls again with the same resends.
constexpr uint32_t kResendWait = 0xFFFFFFFEu;

// Sends a ping until the answer is no longer busy or the resends run out. The count lives in the
// caller's CtResends, so a paced caller can leave after each busy answer and come back without
// starting over. On success the response is copied into CoreZMalloc memory, because the raw one
// belongs to free() while callers release the result with CoreFree.
uint32_t ping_request(HBA_HANDLE handle, const uint8_t *dest, uint8_t **result, CtResends *at, bool paced)
{
    *result = nullptr;
    uint8_t *rsp = nullptr;
    for (;;) {
        rsp = SendFCP(handle, dest, at->token);
        if (rsp == nullptr)
            return CORE_FAIL;
        WEXOLogMessage(CORE_MSG_DEBUG, "CTDoFCPing: SendFCP Command Response 0x%x - Reason Code %x", be16(rsp + 8),
                       rsp[13]);
        WEXOLogMessage(CORE_MSG_DEBUG, "CTDoFCPing: SendFCP Got data:  iStatus:  %x.", rsp[13]);
        if (!busy(rsp[13])) {
            WEXOLogMessage(CORE_MSG_DEBUG, "CTDoFCPing: SendFCP Got data:  token:  %x.", be32(rsp + 16));
            break;
        }
        // Out of resends, the busy response is kept and falls through to the accept check below,
        // which decides the outcome like that of any other response.
        if (at->made >= kMaxResends)
            break;
        free(rsp);
        // The resend is counted before the paced return, so a paused request always shows at least
        // 1. DiagnosticsCTCommandPaced relies on this: a nonzero Resent is how it recognises a
        // request to resume.
        at->made++;
        if (paced)
            return kResendWait;
        OSSSleep(1);
    }
    if (be16(rsp + 8) != kAccept) {
        free(rsp);
        return CORE_FAIL;
    }
    uint8_t *copy = static_cast<uint8_t *>(CoreZMalloc(kPingResponse));
    // If the copy cannot be allocated, the ping still answers 0 with a null result, as the fabric
    // did accept it. Callers check the pointer as well as the return code.
    if (copy != nullptr)
        memcpy(copy, rsp, kPingResponse);
    *result = copy;
    free(rsp);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t CTDoFCPing(HBA_HANDLE handle, const uint8_t *dest, uint8_t **result)
{
    // One token serves the request and all its resends. Unpaced, the waits between resends are
    // spent inside this call.
    CtResends at = {draw_token(), 0};
    return ping_request(handle, dest, result, &at, false);
}

// Sends one trace route request and returns the raw 1884-byte response, to be released with
// CoreFree. As with SendFCP, a rejection is returned too, and null stands for a failure before or
// during the pass-through.
ZC_EXPORT uint8_t *GetFTRList(HBA_HANDLE handle, const uint8_t *dest, uint32_t token)
{
    uint8_t *rsp = static_cast<uint8_t *>(CoreZMalloc(kFtrResponse));
    if (rsp == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList: Memory Allocation failed.");
        return nullptr;
    }
    // Only versions 1 and 2 have a pass-through call below, so any other value ends here before
    // the adapter is asked for anything.
    if (gHbaApiVersion != 1 && gHbaApiVersion != 2) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList - Status  %x", HBA_STATUS_ERROR);
        CoreFree(rsp);
        return nullptr;
    }
    HBA_PORTATTRIBUTES attrs;
    memset(&attrs, 0, sizeof attrs);
    // The attributes of port index 0 supply the port name that goes into the request and, under
    // version 2, also selects the sending port.
    HBA_STATUS st = HBA_GetAdapterPortAttributes(handle, 0, &attrs);
    if (st != HBA_STATUS_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList - Status  %x", st);
        CoreFree(rsp);
        return nullptr;
    }
    uint8_t req[kFtrRequest];
    memset(req, 0, sizeof req);
    ct_header(req, 0x0400, kFtrResponse);
    // Offsets from here on are relative to the payload after the CT header. The payload is 68 - 16
    // = 52 bytes, and whatever is not written below stays zero from the memset.
    uint8_t *p = req + 16;
    memcpy(p, kFixed1, 8);
    memcpy(p + 8, attrs.PortWWN.wwn, 8);
    memcpy(p + 16, kFixed2, 4);
    memcpy(p + 20, dest, 8);
    put_be32(p + 28, token + 1);
    // The literal's size counts its terminating null, so 9 means eight characters. The copy takes
    // just those eight; a shorter identifier would make it read past the literal.
    static_assert(sizeof(ZASTREL_CT_VENDOR_ID) == 9, "eight bytes of vendor identifier");
    memcpy(p + 32, ZASTREL_CT_VENDOR_ID, 8);
    p[48] = 50; // least significant byte first
    if (gHbaApiVersion == 2) {
        // Version 2 takes the response length by pointer, so it needs a variable of its own;
        // version 1 takes the plain value.
        HBA_UINT32 len = kFtrResponse;
        st = HBA_SendCTPassThruV2(handle, attrs.PortWWN, req, sizeof req, rsp, &len);
    } else {
        st = HBA_SendCTPassThru(handle, req, sizeof req, rsp, kFtrResponse);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList - Status  %x", st);
    if (st != HBA_STATUS_OK || be16(rsp + 8) != kAccept)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList Command Response 0x%x - Reason Code %x - Explanation %x",
                       be16(rsp + 8), rsp[13], rsp[14]);
    if (st != HBA_STATUS_OK) {
        CoreFree(rsp);
        return nullptr;
    }
    // The path count is logged only for an accepted response; in a rejected one these bytes need
    // not hold a count.
    if (be16(rsp + 8) == kAccept)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFTRList: Got %d Paths.", (int)be32(rsp + 44));
    return rsp;
}

namespace {

// Follows the same resend scheme as ping_request, then turns the raw response into a linked
// CtPathList that the caller frees with CoreFreeCtPathList. On every answer other than 0 the list
// pointer is null, so a caller never gets a partial list.
uint32_t trace_route_request(HBA_HANDLE handle, const uint8_t *dest, CtPathList **list, CtResends *at, bool paced)
{
    *list = nullptr;
    uint8_t *rsp = nullptr;
    for (;;) {
        rsp = GetFTRList(handle, dest, at->token);
        if (rsp == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: Failed. \n");
            return CORE_FAIL;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: GetFTRList Command Response 0x%x - Reason Code %x",
                       be16(rsp + 8), rsp[13]);
        WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: GetFTRList pPaths->Number_Path_Entries %d",
                       (int)be32(rsp + 44));
        WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: GetFTRList Got data:  iStatus:  %x.", rsp[13]);
        if (!busy(rsp[13])) {
            WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: GetFTRList Got data:  token:  %x.", be32(rsp + 20));
            WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: GetFTRList pPaths->Number_Path_Entries %d",
                           (int)be32(rsp + 44));
            break;
        }
        if (at->made >= kMaxResends)
            break;
        CoreFree(rsp);
        at->made++;
        if (paced)
            return kResendWait;
        OSSSleep(1);
    }
    uint32_t count = be32(rsp + 44);
    // An accepted response without paths counts as a failure too, so a successful call always
    // yields at least one entry.
    if (be16(rsp + 8) != kAccept || count == 0) {
        CoreFree(rsp);
        *list = nullptr;
        WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: Failed. \n");
        return CORE_FAIL;
    }
    CtPathList *out = static_cast<CtPathList *>(CoreZMalloc(sizeof(CtPathList)));
    bool failed = out == nullptr;
    if (out != nullptr) {
        out->PathCount = count;
        // The tail points at the link to fill next, first First and then each entry's Next, which
        // keeps the response's order without a special case for the first entry. Nothing here
        // writes the last Next, so the end of the list relies on CoreZMalloc's zeroed memory.
        CtPathEntry **tail = &out->First;
        // The count comes from the fabric, so the second bound keeps reads inside the response
        // buffer. PathCount holds the reported number while the list holds at most 51 entries;
        // walk the list by Next rather than by PathCount.
        for (uint32_t i = 0; i < count && i < kFtrMaxPaths; i++) {
            CtPathEntry *e = static_cast<CtPathEntry *>(CoreZMalloc(sizeof(CtPathEntry)));
            if (e == nullptr) {
                failed = true;
                break;
            }
            // Path 1 starts at 48 + 36 = 84. The fields fill the 36 bytes without gaps: 8 + 4 + 8
            // + 4 + 8 + 4. The names and the domain stay in wire byte order, and only the two port
            // numbers are converted.
            const uint8_t *p = rsp + kFtrFirstPath + i * kFtrPathSize;
            memcpy(e->FabricWWN, p, 8);
            memcpy(e->DomainId, p + 8, 4);
            memcpy(e->IngressPortName, p + 12, 8);
            e->IngressPortNumber = be32(p + 20);
            memcpy(e->EgressPortName, p + 24, 8);
            e->EgressPortNumber = be32(p + 32);
            *tail = e;
            tail = &e->Next;
        }
    }
    CoreFree(rsp);
    // The entries linked so far hang off out, so freeing the list releases them as well.
    if (failed) {
        if (out != nullptr)
            CoreFreeCtPathList(out);
        *list = nullptr;
        WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: malloc Failed. \n");
        return CORE_FAIL;
    }
    *list = out;
    WEXOLogMessage(CORE_MSG_DEBUG, "CTGetTraceRoutePath: END. HBA_STATUS_OK\n");
    return 0;
}

} // namespace

ZC_EXPORT uint32_t CTGetTraceRoutePath(HBA_HANDLE handle, const uint8_t *dest, CtPathList **list)
{
    CtResends at = {draw_token(), 0};
    return trace_route_request(handle, dest, list, &at, false);
}

namespace {

// Logs the final code and passes it through. Every exit of DiagnosticsCTCommandPaced uses it
// except the pause for a resend, which is not an end of the command.
uint32_t command_done(uint32_t rc)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: return %d", (int)rc);
    return rc;
}

} // namespace

ZC_EXPORT uint32_t DiagnosticsCTCommand(CoreDevice *dev, const char *wwpn_text, int32_t count, uint32_t stop_on_error,
                                        uint32_t *elapsed_ms, char *message, uint32_t message_size, uint32_t command)
{
    // Runs the paced form with a pace supplied by core_run_paced, so both entry points share one
    // implementation and the same return codes.
    return core_run_paced([&](ZeltaStatsPace *pace) {
        return DiagnosticsCTCommandPaced(dev, wwpn_text, count, stop_on_error, elapsed_ms, message, message_size,
                                         command, pace);
    });
}

// Each call finds its target and opens the adapter again, and goes on from
// the request and the resend the pace is at.
ZC_EXPORT uint32_t DiagnosticsCTCommandPaced(CoreDevice *dev, const char *wwpn_text, int32_t count,
                                             uint32_t stop_on_error, uint32_t *elapsed_ms, char *message,
                                             uint32_t message_size, uint32_t command, ZeltaStatsPace *pace)
{
    // Tells the first call from a continuation; only the first may set the start time further
    // down.
    const bool first = ZeltaPaceStart(pace);
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: Enter...");
    if (dev == nullptr) {
        say(message, message_size, "Unable to find matching adapter port.");
        return command_done(8);
    }
    // The checks run from the general to the specific, and each has its own text, but 206 stands
    // both for a port without targets and for a target that is offline.
    if (GetDiscTargetCount(dev) == 0) {
        say(message, message_size, "Unable to find any target device.");
        return command_done(206);
    }
    if (wwpn_text == nullptr) {
        say(message, message_size, "Invalid target WWPN!");
        return command_done(207);
    }
    uint8_t wwpn[8] = {0};
    if (WWNatoi(wwpn_text, wwpn) != 0) {
        say(message, message_size, "Invalid World Wide Port Name!");
        return command_done(207);
    }
    CoreTarget *cand = nullptr;
    // A target counts only if its port name matches and it has at least one LUN. The walk does not
    // stop at a match, so if two entries share the name, the later one is used.
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
        if (memcmp(t->DiscTargetProperty.WWPN, wwpn, 8) == 0 && t->LunHead != nullptr)
            cand = t;
    if (cand == nullptr) {
        say(message, message_size, "Unable to send CT command on selected target device (LUN 0 not available).");
        return command_done(208);
    }
    const uint8_t *target = cand->DiscTargetProperty.WWPN;
    if (!diag_target_online(cand)) {
        char text[96];
        snprintf(text, sizeof text, "Target " WWN_FMT " is offline", WWN_ARGS(target));
        say(message, message_size, text);
        return command_done(206);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: Running CTPing Test for HBA %d (%s)", (int)dev->DeviceInstance,
                   diag_model(dev).c_str());
    uint32_t index = 0;
    bool known = SDGetHBAAPIIndexUsingNLXIndex(dev->DeviceInstance, &index, dev->DevicePortProperty.WWPN) == 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: HBA (%s) index= %d ", diag_model(dev).c_str(), (int)index);
    char name[64];
    memset(name, 0, sizeof name);
    // This status is the result if no request gets made. With the name lookup successful and a
    // count of 0, it is 0 and the command reports success; with a command other than 1 or 2, the
    // lookup's status stands as well.
    uint32_t status = HBA_STATUS_ERROR_ILLEGAL_INDEX;
    if (known) {
        status = HBA_GetAdapterName(index, name);
        // The name is ended by hand because it goes on to a %s and to HBA_OpenAdapter, which both
        // need a terminated string.
        name[sizeof name - 1] = '\0';
        if (status != HBA_STATUS_OK) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "DiagnosticsCTCommand: Unable to get the adapter name from the specified adapter number  %d.",
                           (int)index);
            memset(name, 0, sizeof name);
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: pDevice adapterName  %s", name);
        }
    }
    HBA_HANDLE handle = HBA_OpenAdapter(name);
    if (handle == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: Unable to open the specified adapter:  %s", name);
        say(message, message_size, "Failed");
        return command_done(209);
    }
    if (first)
        pace->StartedMs = (int64_t)diag_now_ms();
    // The start is kept in the pace, so the elapsed time covers all calls of the command including
    // the waits between them.
    const uint64_t start = (uint64_t)pace->StartedMs;
    // A negative count means 100 requests; 0 sends none.
    const int32_t n = count < 0 ? 100 : count;
    if (command == 1 || command == 2) {
        // A request being resent is finished whatever an abort says; an
        // abort stops the requests after it.
        bool resuming = pace->Resent != 0;
        int32_t i = (int32_t)pace->Step;
        for (; i < n && (resuming || diag_state() != 1); i++) {
            CtResends at = {0, 0};
            if (resuming)
                at = {pace->Token, pace->Resent};
            else
                at.token = draw_token();
            // Cleared after the first turn: the requests that follow draw new tokens and respect
            // an abort again.
            resuming = false;
            if (command == 1) {
                uint8_t *result = nullptr;
                status = ping_request(handle, target, &result, &at, true);
                if (result != nullptr)
                    CoreFree(result);
            } else {
                // The paths are fetched only to see that the request works; they are freed at once
                // and the status alone goes on.
                CtPathList *paths = nullptr;
                status = trace_route_request(handle, target, &paths, &at, true);
                CoreFreeCtPathList(paths);
            }
            // Saves the place for the next call: the request's index, its resends so far and its
            // token. The adapter is closed because the next call opens it anew. The 0 returned
            // here is not a success; Wait = 1 tells the caller so, and neither message nor
            // elapsed_ms has been written.
            if (status == kResendWait) {
                pace->Step = (uint32_t)i;
                pace->Resent = at.made;
                pace->Token = at.token;
                pace->Wait = 1;
                HBA_CloseAdapter(handle);
                return 0;
            }
            // Without stop_on_error the loop goes on and status keeps only the latest answer: if
            // the second of three requests fails, the third decides the outcome.
            if (status != 0 && stop_on_error != 0)
                break;
        }
    }
    uint64_t elapsed = diag_now_ms() - start;
    uint32_t rc = 0;
    if (status == 0) {
        // The time is written only on success and only when a message buffer was given, so a
        // caller that wants it must pass both and must not read it after a failure.
        if (message != nullptr && message_size > 0) {
            if (elapsed_ms != nullptr)
                *elapsed_ms = (uint32_t)elapsed;
            say(message, message_size, "Success");
        }
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "DiagnosticsCTCommand: Unable to send CT command on target (" WWN_FMT ") (0x%x)",
                       WWN_ARGS(target), status);
        say(message, message_size, "Failed");
        rc = command == 1 ? 209 : 210;
    }
    HBA_CloseAdapter(handle);
    return command_done(rc);
}

// ---------------------------------------------------------------------------
// Command line: one pass over the port's targets through the core's own
// pass-through, the test loop and its fronts.

namespace {

// What sets the ping pass apart from the trace route pass; ct_pass and ct_loop are shared. Three
// members are printf formats: running takes an int and a string, unable eight name bytes and the
// code, message the code alone. The format warning is switched off below, so a changed string has
// to be matched to its arguments by hand.
struct CtTest {
    const char *fn;       // the pass's own name in its log lines
    const char *loop;     // the loop's
    const char *running;  // per request
    const char *unable;   // log line of a failed request
    const char *message;  // the entry's message of a failed request
    uint32_t mode;        // of the result printer and the XML report
    bool trace_route;
};

const CtTest kPing = {"DiagnosticsCTPingTest",
                      "StartAdapterDiagnosticsCTPingTest",
                      "DiagnosticsCTPing: Running CTPing Test for HBA %d (%s)",
                      "DiagnosticsCTPing: Unable to send CT Ping on target (" WWN_FMT ") (0x%x)!",
                      "Unable to send CT Ping to target (0x%x)!",
                      3,
                      false};
const CtTest kTraceRoute = {"DiagnosticsCTFabricTraceRouteTest",
                            "StartAdapterDiagnosticsCTFabricTraceRouteTest",
                            "DiagnosticsCTFabricTraceRouteTest: Running CTFTR Test for HBA %d (%s)",
                            "DiagnosticsCTFabricTraceRouteTest: Unable to send CT FTR to target (" WWN_FMT ") (0x%x)!",
                            "Unable to send CT FTR to target (0x%x)!",
                            4,
                            true};

void text(char *field, const char *t) { core_copy(field, DIAG_TEXT_SIZE, t); }

// One request to one target, with 0 for success. A trace route's paths are dropped here, since the
// pass reports only whether the request worked.
uint32_t send_one(const CtTest &t, CoreDevice *dev, const uint8_t *wwpn)
{
    WEXOLogMessage(CORE_MSG_DEBUG, t.running, (int)dev->DeviceInstance, diag_model(dev).c_str());
    if (!t.trace_route)
        return CoreSendCTPassThruFCPing(dev, wwpn);
    CtPathList *paths = nullptr;
    uint32_t st = CoreGetCTFabricTraceRoutePath(dev, wwpn, &paths);
    CoreFreeCtPathList(paths);
    return st;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

// Tests each target of the port once and appends one result entry per target to the global
// gDiagRWBufferTestResultList, which it returns. The caller frees that list and clears the global
// before the next pass. A target's failure does not end the pass.
RWBufferTestResult *ct_pass(const CtTest &t, CoreDevice *dev, DiagParam *rec)
{
    if (dev == nullptr || rec == nullptr)
        return nullptr;
    // ct_loop already holds this mutex when it calls here, and the exported test functions come in
    // without it, so it has to be recursive.
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    uint64_t start = diag_now_ms();
    if (rec->DataSize > 128) {
        // The cap is written back into the record, so 4096 becomes 128 for the following passes
        // and for the result printer as well.
        rec->DataSize = 128;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Modified data size to %d (Max)\n", t.fn, rec->DataSize);
    }
    diag_set_pattern(rec);
    // The number of requests per target in a single pass; a continuous run sends 100 to each
    // target before moving on.
    const uint32_t requests = rec->Continuous != 0 ? 100 : rec->TestCount;
    for (CoreTarget *tg = dev->TargetHead; tg != nullptr; tg = tg->Next) {
        if (diag_target_excluded(dev, tg, rec))
            continue;
        RWBufferTestResult *e = static_cast<RWBufferTestResult *>(CoreZMalloc(sizeof(RWBufferTestResult)));
        // The pass ends here, but the entries made for earlier targets are still returned.
        if (e == nullptr) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to allocate memory for result statistical information", t.fn);
            g_bDiagErr = 1;
            return gDiagRWBufferTestResultList;
        }
        diag_fill_entry(e, tg);
        const uint8_t *w = tg->DiscTargetProperty.WWPN;
        if (!diag_target_online(tg)) {
            // An offline target gets an entry of its own, so it shows up in the report although
            // nothing was sent to it.
            e->ResultCode = -16;
            diag_entry_absent(e, w);
            diag_append_result(e);
            continue;
        }
        FcAddress addr;
        memset(&addr, 0, sizeof addr);
        addr.AddressType = SD_ADDRESS_WWPN;
        memcpy(addr.Name, w, 8);
        DeviceStatistics before;
        memset(&before, 0, sizeof before);
        // The counters before the requests are the baseline for the link deltas. Without them the
        // target is not tested at all, and the entry carries -11.
        SDStatus st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &before);
        if (st != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to query target (" WWN_FMT ") for pre link test status (0x%x) (%s)",
                           t.fn, WWN_ARGS(w), st, SDGetErrorString(st));
            e->ResultCode = -11;
            diag_stats_failed_text(e, st, false);
            g_bDiagErr = 1;
            diag_append_result(e);
            continue;
        }
        bool failed = false;
        // An abort ends the requests without marking the entry as failed, so the closing
        // statistics are still read for what was sent.
        for (uint32_t i = 0; i < requests && diag_state() != 1; i++) {
            uint32_t rc = send_one(t, dev, w);
            if (rc == 0)
                continue;
            WEXOLogMessage(CORE_MSG_DEBUG, t.unable, WWN_ARGS(w), rc);
            e->ResultCode = -9;
            text(e->ResultText, "Failed!");
            snprintf(e->Message, DIAG_TEXT_SIZE, t.message, rc);
            failed = true;
            // The first failed request ends this target's test. Its entry gets no link deltas, as
            // the second reading is skipped.
            break;
        }
        if (!failed) {
            DeviceStatistics after;
            memset(&after, 0, sizeof after);
            st = SDGetPortStatisticsFC(dev->DeviceHandle, 0, &addr, &after);
            if (st != 0) {
                e->ResultCode = -11;
                diag_stats_failed_text(e, st, true);
            } else {
                diag_set_link_deltas(e, before, after);
            }
        }
        diag_append_result(e);
    }
    if (t.trace_route)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Finished %d iterations in %d second(s)...", t.fn, (int)rec->TestCount,
                       (int)((diag_now_ms() - start) / 1000));
    return gDiagRWBufferTestResultList;
}

// Opens the test record, repeats ct_pass until the passes are done or an abort comes, then reports
// and frees everything. A return of 0 means that the loop ran, not that the targets passed; their
// outcome is in the result entries.
uint32_t ct_loop(const CtTest &t, CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> hold(fcm_diag_mutex());
    uint32_t rc = 0;
    DiagParam *rec = diag_target_loop_open(dev, 2, &rc);
    if (rec == nullptr)
        return rc;
    uint32_t key = GetAsciiAbortConfigKey(nullptr);
    char line[128];
    // The line is built in two steps: %%d comes out as %d, and the result then serves as the
    // format of the log call. The loop's name must therefore contain no percent sign.
    snprintf(line, sizeof line, "%s: Ascii Abort Key=%%d", t.loop);
    WEXOLogMessage(CORE_MSG_DEBUG, line, (int)key);
    uint64_t start = diag_now_ms();
    const bool continuous = rec->Continuous != 0;
    const uint32_t passes = diag_passes(rec);
    RWBufferTestResult *last = nullptr;
    for (uint32_t pass = 0; continuous || pass < passes; pass++) {
        // Tested before the previous list is freed, so that after a stop the last pass's results
        // are still there for the XML report.
        if (diag_state() == 1)
            break;
        if (last != nullptr) {
            FreeRWBufferTestResultList(last);
            // ct_pass appends to this global, so it has to be cleared together with the free;
            // otherwise the next pass would append to released entries.
            gDiagRWBufferTestResultList = nullptr;
            last = nullptr;
        }
        last = ct_pass(t, dev, rec);
        if (last != nullptr) {
            // Text output is printed after each pass. XML is written once after the loop and so
            // covers only the last pass.
            if (bXmlOutPut == 0)
                PrintDiagnosticsReadWriteBufferResult(dev, last, rec, t.mode);
            // The state set here takes effect at the top of the next turn, which leaves the loop
            // with this pass's results kept.
            if (rec->OnError == 1 && g_bDiagErr != 0)
                diag_set_state(1);
            // The switch from pattern 0 to 6 happens once, as the type is then no longer 0; the
            // next pass hands the changed record to diag_set_pattern.
            if (rec->OnError == 2 && g_bDiagErr != 0 && rec->PatternType == 0)
                rec->PatternType = 6;
        }
        g_TotalRun++;
        if (diag_abort_key(key, continuous)) {
            diag_set_state(1);
            break;
        }
    }
    if (last != nullptr && bXmlOutPut != 0)
        XML_EmitHBAReadWriteBufferTestResult(dev, last, t.mode, 1, 1);
    if (last != nullptr) {
        // This comes after the XML report, which still reads the list, and clears the global so
        // that a later test starts with an empty one.
        FreeRWBufferTestResultList(last);
        gDiagRWBufferTestResultList = nullptr;
    }
    snprintf(line, sizeof line, "\n%s: Finished %%d iterations in %%.0f second(s)...", t.loop);
    WEXOLogMessage(CORE_MSG_DEBUG, line, g_TotalRun, (double)(diag_now_ms() - start) / 1000.0);
    CoreFree(rec);
    diag_print("%s", "");
    // Set on a normal finish too, so from here on diag_state() reads 1 whether the loop was
    // aborted or ran out of passes.
    diag_set_state(1);
    diag_restore_terminal();
    return 0;
}

#pragma GCC diagnostic pop

uint32_t ct_front(const CtTest &t, CoreDevice *dev)
{
    // A nonzero code from the target check is returned as it is, and the loop is not started.
    uint32_t rc = diag_targets_check(dev, "All devices are currently disabled!");
    return rc != 0 ? rc : ct_loop(t, dev);
}

} // namespace

// The caller takes over the returned list and has to free it and clear the global, as ct_loop
// does. Null comes back at once if either argument is null.
ZC_EXPORT RWBufferTestResult *DiagnosticsCTPingTest(CoreDevice *dev, DiagParam *rec) { return ct_pass(kPing, dev, rec); }
ZC_EXPORT RWBufferTestResult *DiagnosticsCTFabricTraceRouteTest(CoreDevice *dev, DiagParam *rec)
{
    return ct_pass(kTraceRoute, dev, rec);
}
// The Start functions enter the loop directly; the Run functions below check the targets first.
ZC_EXPORT uint32_t StartAdapterDiagnosticsCTPingTest(CoreDevice *dev) { return ct_loop(kPing, dev); }
ZC_EXPORT uint32_t StartAdapterDiagnosticsCTFabricTraceRouteTest(CoreDevice *dev) { return ct_loop(kTraceRoute, dev); }
ZC_EXPORT uint32_t RunCTPingTest(CoreDevice *dev) { return ct_front(kPing, dev); }
ZC_EXPORT uint32_t RunCTFabricTraceRouteTest(CoreDevice *dev) { return ct_front(kTraceRoute, dev); }

ZC_EXPORT uint32_t CreateCTPingThreadTest(CoreDevice *dev)
{
    // The answer is diag_state() as it stands when diag_run_test_thread returns; the loop's own
    // return code is not passed on.
    diag_run_test_thread("CreateCTPingThreadTest", true, StartAdapterDiagnosticsCTPingTest, dev, false);
    return diag_state();
}

ZC_EXPORT uint32_t CreateCTFabricTraceRouteThreadTest(CoreDevice *dev)
{
    diag_run_test_thread("CreateCTFabricTraceRouteThreadTest", true, StartAdapterDiagnosticsCTFabricTraceRouteTest, dev,
                         false);
    return diag_state();
}
