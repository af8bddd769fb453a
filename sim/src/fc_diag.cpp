// Diagnostics and statistics requests of the simulated driver, answered
// from the port's and adapter's description keys (sim/README.md). The
// beacon state, the statistics reset, the loopback call count and the
// D-Port start are kept per port in the state file.
#include "fc_callbacks.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <vector>

namespace xovsim {
namespace {

// The beacon word of a port whose beacon is off, as the adapters report it.
constexpr uint32_t kBeaconOff = 0x01ED00FFu;

// Treats a missing key, a JSON null and a holder that is not an object alike, so callers need one
// null test. The pointer refers into obj, which must outlive it and stay unchanged while it is
// used.
const json *key_of(const json &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return (it == obj.end() || it->is_null()) ? nullptr : &*it;
}

// 32-bit little-endian words from a list of numbers, or bytes from hex
// text; at most width bytes.
void put_words(const json &v, const char *what, uint8_t *out, size_t width)
{
    if (v.is_array()) {
        // The size is tested before the first write, so a list that is too long leaves the output
        // untouched. A shorter list leaves the rest as it was, which is why callers clear the area
        // first.
        if (v.size() * 4 > width)
            throw std::runtime_error(std::string("\"") + what + "\" has too many words");
        for (size_t i = 0; i < v.size(); i++) {
            uint64_t w = to_u64(v[i], what);
            // A number above 32 bits is an error rather than being cut to its low half.
            if (w > 0xFFFFFFFFull)
                throw std::runtime_error(std::string("word too large in \"") + what + "\"");
            // The list [1, 258] gives the bytes 01 00 00 00 02 01 00 00.
            uint32_t w32 = (uint32_t)w;
            memcpy(out + 4 * i, &w32, 4);
        }
        return;
    }
    // get_bytes looks its value up by key, so the bare value is wrapped in an object with that one
    // key.
    json holder = {{what, v}};
    get_bytes(holder, what, out, width);
}

// A byte area: {"fill": "0xA5", "hex": "01 02"} (hex laid over the fill).
void put_area(const json &v, const char *what, uint8_t *out, size_t width)
{
    // The fill must come first, as the hex bytes overwrite its start. Without "fill" the rest of
    // the area is zero.
    memset(out, get_num<uint8_t>(v, "fill", 0), width);
    get_bytes(v, "hex", out, width);
    (void)what;
}

// Null means the record is too short for the request type; handlers test for it before they touch
// the record.
template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

// Kind 0 reads the port's own counters and kind 1 those of the remote port named by the record's
// WWPN. Any other kind is invalid. An own port without counters answers zeros, while an unknown
// remote port gives kStatusNoHost.
uint32_t statistics(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovStatsReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(r->stats, 0, sizeof r->stats);
    r->detail = 0;
    const json *words = nullptr;
    if (r->kind == 0) {
        words = key_of(h.raw, "statistics");
    } else if (r->kind == 1) {
        const json *remote = key_of(h.raw, "remote_statistics");
        if (remote == nullptr || !remote->is_object())
            return kStatusNoHost;
        for (auto it = remote->begin(); it != remote->end() && words == nullptr; ++it) {
            // The key is parsed into 8 bytes, so the match compares addresses and not their
            // spelling. The loop ends at the first match.
            uint8_t wwpn[8];
            json holder = {{"wwpn", it.key()}};
            get_wwn(holder, "wwpn", wwpn);
            if (memcmp(wwpn, r->wwpn, 8) == 0)
                words = &it.value();
        }
        if (words == nullptr)
            return kStatusNoHost;
    } else {
        return kStatusInvalidParam;
    }
    // A remote port given a list of snapshots answers them in turn (the
    // last one again once the list is used up).
    if (r->kind == 1 && words->is_array() && !words->empty() && (*words)[0].is_array()) {
        const std::string key = "remote_statistics_calls";
        std::string wwpn;
        // The call count is stored under the WWPN as 16 lower-case hex digits, built from the
        // record. Each remote port thus steps through its own snapshots.
        for (uint8_t b : r->wwpn) {
            char two[3];
            snprintf(two, sizeof two, "%02x", b);
            wwpn += two;
        }
        uint64_t call = 0;
        state_update(d.state_path, [&](json &s) {
            json &p = state_port(s, h.host_no);
            if (!p[key].is_object())
                p[key] = json::object();
            // The old count picks the snapshot and the raised one is stored in the same update.
            call = p[key].value(wwpn, (uint64_t)0);
            p[key][wwpn] = call + 1;
        });
        // With two snapshots, calls 0, 1 and 2 answer entries 0, 1 and 1.
        const json &snap = (*words)[call < words->size() ? call : words->size() - 1];
        put_words(snap, "remote_statistics", r->stats, sizeof r->stats);
        return kStatusOk;
    }
    // held must stay in scope, because state, port and live all refer into the snapshot it owns.
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &port = state_port(state, h.host_no);
    // The reset flag counts for the port's own statistics only. The is_object test comes first
    // because value() throws on anything but an object.
    bool reset = r->kind == 0 && port.is_object() && port.value("statistics_reset", false);
    // Counters a test put into the state file stand for the description's
    // until the next reset.
    const json *live = r->kind == 0 ? key_of(port, "statistics") : nullptr;
    // Counters in the state file win, even after a reset. Next come the description's, unless a
    // reset hides them. Otherwise the zeros of the memset remain.
    if (live != nullptr)
        put_words(*live, "statistics", r->stats, sizeof r->stats);
    else if (words != nullptr && !reset)
        put_words(*words, "statistics", r->stats, sizeof r->stats);
    return kStatusOk;
}

// Sets a flag instead of storing zeros; statistics then skips the description's counters. Nothing
// in these handlers clears the flag again.
uint32_t reset_statistics(const Description &d, const Host &h, const Adapter &, uint8_t *, uint32_t)
{
    state_update(d.state_path, [&](json &s) {
        json &p = state_port(s, h.host_no);
        p["statistics_reset"] = true;
        // Without this, counters in the state file would still be answered after the reset, since
        // they are preferred to the flag.
        p.erase("statistics");
    });
    return kStatusOk;
}

// Echoes the transmit data; the n-th call answers the n-th entry of
// "loopback.results" (the last one again once the list is used up).
uint32_t loopback(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovLoopbackReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // Both lengths are checked before the call is counted, so a refused request does not use up an
    // entry of the results.
    if (r->rq.xfer_len > XOV_LOOPBACK_DATA_SIZE || r->rsp.recv_len > XOV_LOOPBACK_DATA_SIZE)
        return kStatusInvalidParam;
    uint64_t call = 0;
    state_update(d.state_path, [&](json &s) {
        json &p = state_port(s, h.host_no);
        call = p.value("loopback_calls", (uint64_t)0);
        p["loopback_calls"] = call + 1;
    });
    // Without a configured result the object stays empty, and the defaults given below apply.
    json result = json::object();
    if (const json *lb = key_of(h.raw, "loopback")) {
        const json *results = key_of(*lb, "results");
        // The empty test also protects size() - 1, which would wrap round for an empty list.
        if (results != nullptr && results->is_array() && !results->empty())
            result = (*results)[call < results->size() ? call : results->size() - 1];
    }
    // The shorter length wins: 2048 bytes sent with room for 512 echo 512.
    uint32_t n = r->rq.xfer_len < r->rsp.recv_len ? r->rq.xfer_len : r->rsp.recv_len;
    memcpy(r->rsp.data, r->rq.data, n);
    r->rsp.completion = get_num<uint16_t>(result, "completion", 0x4000);
    r->rsp.subcode = get_num<uint16_t>(result, "subcode", 0);
    r->rsp.detail1 = get_num<uint32_t>(result, "detail1", 0);
    r->rsp.detail2 = get_num<uint32_t>(result, "detail2", 0);
    r->rsp.detail_byte = get_num<uint8_t>(result, "detail_byte", 0);
    // An entry can set the driver status too. The record is filled by then, so a failing status
    // still comes with the echoed data and completion fields.
    return get_num<uint32_t>(result, "status", kStatusOk);
}

uint32_t board_temp(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovBoardTempReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // An adapter without the key answers as one that does not support the request, and the record
    // is left unchanged.
    const json *t = key_of(a.raw, "temperature");
    if (t == nullptr)
        return kStatusNotSupported;
    memset(r->reply, 0, sizeof r->reply);
    uint32_t v = (uint32_t)to_u64(*t, "temperature");
    memcpy(r->reply, &v, 4);
    return kStatusOk;
}

uint32_t serdes(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovSerdesParamsReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const json *v = key_of(a.raw, "serdes");
    if (v == nullptr)
        return kStatusNotSupported;
    // The description's object is laid over the whole parameter area, so no old bytes of the
    // record remain.
    put_area(*v, "serdes", r->params, sizeof r->params);
    return kStatusOk;
}

// The length may exceed the record's trace area, as a driver's could.
uint32_t fce_trace(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovFceReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const json *v = key_of(a.raw, "fce_trace");
    if (v == nullptr)
        return kStatusNotSupported;
    put_area(*v, "fce_trace", r->trace, sizeof r->trace);
    // The length is taken from its own key and not from the hex text. Without that key it is 0,
    // even when the trace area was filled.
    r->length = get_num<uint32_t>(*v, "length", 0);
    return kStatusOk;
}

uint32_t beacon(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovBeaconReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    r->detail = 0;
    if (r->operation == XOV_BEACON_OP_READ) {
        std::shared_ptr<const json> held = state_snapshot(d.state_path);
        const json &state = *held;
        const json &port = state_port(state, h.host_no);
        // A word written earlier through this callback replaces the description's "beacon", which
        // in turn replaces kBeaconOff.
        uint32_t v = get_num<uint32_t>(h.raw, "beacon", kBeaconOff);
        if (port.is_object() && port.contains("beacon"))
            v = (uint32_t)to_u64(port["beacon"], "beacon");
        memset(r->data, 0, sizeof r->data);
        memcpy(r->data, &v, 4);
        return kStatusOk;
    }
    if (r->operation != XOV_BEACON_OP_WRITE)
        return kStatusInvalidParam;
    // The word is stored as sent, without a check of its value, so a later read of the same port
    // returns the same 4 bytes.
    uint32_t v;
    memcpy(&v, r->data, 4);
    state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["beacon"] = v; });
    return kStatusOk;
}

uint32_t bbcr(const Description &, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovBbcrReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // get_bytes wants the holder and the key, so the pointer serves only as a test that the key is
    // there.
    if (key_of(h.raw, "bbcr") == nullptr)
        return kStatusNotSupported;
    memset(r->reply, 0, sizeof r->reply);
    get_bytes(h.raw, "bbcr", r->reply, sizeof r->reply);
    return kStatusOk;
}

uint32_t priv_stats(const Description &, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPrivStatsReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(r->stats, 0, sizeof r->stats);
    // A port without the key still succeeds and answers zeros, unlike priv_stats_ex.
    if (const json *w = key_of(h.raw, "private_statistics"))
        put_words(*w, "private_statistics", r->stats, sizeof r->stats);
    return kStatusOk;
}

uint32_t priv_stats_ex(const Description &, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPrivStatsExReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(r->stats, 0, sizeof r->stats);
    const json *sets = key_of(h.raw, "private_statistics_ex");
    // The sets are keyed by the selector in decimal, so selector 3 reads the key "3". The
    // temporary string lives to the end of this statement, long enough for the lookup.
    const json *w = sets ? key_of(*sets, std::to_string(r->selector).c_str()) : nullptr;
    // A port without any sets and an unknown selector give the same status. The record's
    // statistics are already cleared by then.
    if (w == nullptr)
        return kStatusInvalidParam;
    put_words(*w, "private_statistics_ex", r->stats, sizeof r->stats);
    return kStatusOk;
}

uint32_t dport(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovDportReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const json *dp = key_of(h.raw, "dport");
    if (dp == nullptr)
        return kStatusNotSupported;
    // A start only leaves a mark in the state file. Reading the results does not look at that
    // mark, so they are available without a start.
    if (r->blk.operation == XOV_DPORT_OP_START) {
        state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["dport_started"] = true; });
        return kStatusOk;
    }
    if (r->blk.operation != XOV_DPORT_OP_RESULTS)
        return kStatusInvalidParam;
    r->blk.test_status = get_num<uint32_t>(*dp, "test_status", 0);
    // Clear first, so that results shorter than the area are followed by zeros.
    memset(r->blk.results, 0, sizeof r->blk.results);
    get_bytes(*dp, "results", r->blk.results, sizeof r->blk.results);
    return kStatusOk;
}

// Here the start request itself returns the results, and nothing is written to the state file. The
// test status is shared with dport, but the result bytes come from "results_v2".
uint32_t dport_v2(const Description &, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovDportV2Req>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const json *dp = key_of(h.raw, "dport");
    if (dp == nullptr)
        return kStatusNotSupported;
    if (r->blk.operation != XOV_DPORT_OP_START)
        return kStatusInvalidParam;
    r->blk.test_status = get_num<uint32_t>(*dp, "test_status", 0);
    memset(r->blk.results, 0, sizeof r->blk.results);
    get_bytes(*dp, "results_v2", r->blk.results, sizeof r->blk.results);
    return kStatusOk;
}

} // namespace

// Maps an id to its handler without running it. The handlers share the HostAnswer signature, which
// is why some leave parameters unnamed. Null tells the caller to try the next lookup.
HostAnswer diag_answer(uint64_t id)
{
    switch (id) {
    case XOV_CB_PORT_STATS: return statistics;
    case XOV_CB_LOOPBACK: return loopback;
    case XOV_CB_BOARD_TEMP: return board_temp;
    case XOV_CB_SERDES_PARAMS: return serdes;
    case XOV_CB_FCE_BUFFER: return fce_trace;
    case XOV_CB_BEACON: return beacon;
    case XOV_CB_BBCR: return bbcr;
    case XOV_CB_PRIV_STATS: return priv_stats;
    case XOV_CB_RESET_STATS: return reset_statistics;
    case XOV_CB_DPORT: return dport;
    case XOV_CB_PRIV_STATS_EX: return priv_stats_ex;
    case XOV_CB_DPORT_V2: return dport_v2;
    default: return nullptr;
    }
}

} // namespace xovsim
