// Congestion and lockdown callbacks of the simulated driver: 68 and 71 the
// port congestion records, 69 and 72 a target's, 70 the adapter lockdown
// record, 73 the congestion commands. Counters and states come from the
// description; counter resets and the profile are kept in the state file.
#include "fc_callbacks.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <string.h>

#include <stdexcept>
#include <string>

namespace xovsim {
namespace {

constexpr uint32_t kStatusNoTarget = 9; // no target with that WWPN behind the port

// Bits of the port's "scm_reset" value in the state file. They equal the reset commands 1 and 2,
// so scm_command can store the command number itself as the mask, and 3 sets both.
constexpr uint32_t kResetV1 = 0x1, kResetV2 = 0x2;

template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    // A record larger than Req is accepted. A shorter one gives null, which the handlers turn into
    // kStatusInvalidParam before they touch a field.
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

// Missing and null keys read as an empty object, so the callers' field defaults apply. The result
// refers into obj or to the static empty object and must not outlive obj.
const json &object_at(const json &obj, const char *key)
{
    static const json empty = json::object();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return empty;
    if (!it->is_object())
        throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    return *it;
}

// A list of at most n numbers; the rest stays zero.
void counters_at(const json &obj, uint64_t *out, size_t n)
{
    auto it = obj.find("counters");
    if (it == obj.end() || it->is_null())
        return;
    // A longer list throws instead of being cut, since out has room for n values. With n = 2, a
    // list of three fails and a list of one leaves out[1] as the caller set it.
    if (!it->is_array() || it->size() > n)
        throw std::runtime_error("\"counters\" is not a list of at most " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < it->size(); i++)
        out[i] = to_u64((*it)[i], "counters");
}

// Counter versions the commands have reset on this port.
uint32_t reset_mask(const Description &d, const Host &h)
{
    // held keeps the snapshot alive while p refers into it. The mask is returned by value, so the
    // snapshot may go afterwards.
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &p = state_port(state, h.host_no);
    return p.is_object() ? p.value("scm_reset", 0u) : 0u;
}

// The target entry of the port with this WWPN, or null.
const json *find_target(const Description &d, const Host &h, const uint8_t wwpn[8])
{
    const json &port = port_keys(d, h, "targets");
    auto it = port.find("targets");
    if (it == port.end() || !it->is_array())
        return nullptr;
    for (const json &t : *it) {
        if (!t.is_object())
            continue;
        uint8_t w[8] = {};
        get_wwn(t, "wwpn", w);
        if (memcmp(w, wwpn, 8) == 0)
            return &t;
    }
    return nullptr;
}

uint32_t port_scm(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortScmReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovPortScmPayload &p = r->scm;
    memset(&p, 0, sizeof p);
    const json &scm = object_at(port_keys(d, h, "scm"), "scm");
    p.current_events = get_num<uint16_t>(scm, "current_events", 0);
    p.li_event_type = get_num<uint16_t>(scm, "li_event_type", 0);
    p.li_threshold = get_num<uint32_t>(scm, "li_threshold", 0);
    p.delivery_reason = get_num<uint16_t>(scm, "delivery_reason", 0);
    p.congestion_event_type = get_num<uint16_t>(scm, "congestion_event_type", 0);
    p.congestion_event_period = get_num<uint32_t>(scm, "congestion_event_period", 0);
    p.congestion_severity = get_num<uint8_t>(scm, "severity", 0);
    p.fabric_connection = get_num<uint8_t>(scm, "fabric_connection", 0);
    uint64_t c[2] = {};
    // Parsed before the reset check, so a malformed list throws even on a port whose counters were
    // reset.
    counters_at(scm, c, 2);
    // A reset hides the description's counters instead of changing them: once the bit is set, the
    // fields keep the 0 from the memset above. The event and severity fields are unaffected.
    if (!(reset_mask(d, h) & kResetV1)) {
        p.stat_counter1 = c[0];
        p.stat_counter2 = c[1];
    }
    return kStatusOk;
}

// Works like port_scm, but from the "scm_v2" object and with its own reset bit, so command 1
// leaves these counters visible and command 2 zeroes them.
uint32_t port_scm_v2(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortScmV2Req>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovPortScmV2Payload &p = r->scm;
    memset(&p, 0, sizeof p);
    const json &scm = object_at(port_keys(d, h, "scm_v2"), "scm_v2");
    uint64_t c[XOV_PORT_SCM_V2_COUNTERS] = {};
    counters_at(scm, c, XOV_PORT_SCM_V2_COUNTERS);
    if (!(reset_mask(d, h) & kResetV2))
        memcpy(p.counters, c, sizeof c);
    p.fabric_connection = get_num<uint8_t>(scm, "fabric_connection", 0);
    p.current_state = get_num<uint8_t>(scm, "current_state", 0);
    p.seconds_since_last_event = get_num<uint32_t>(scm, "seconds_since_last_event", 0);
    p.event_flags = get_num<uint8_t>(scm, "event_flags", 0);
    p.v2_byte = get_num<uint8_t>(scm, "v2_byte", 0);
    p.v2_flags = get_num<uint8_t>(scm, "v2_flags", 0);
    p.last_value = get_num<uint64_t>(scm, "last_value", 0);
    return kStatusOk;
}

// The WWPN in the record is the request's input: it selects the target and stays in the answer. An
// unknown one returns kStatusNoTarget with the record unchanged.
uint32_t target_scm(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovTargetScmReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovTargetScmPayload &p = r->scm;
    const json *t = find_target(d, h, p.wwpn);
    if (t == nullptr)
        return kStatusNoTarget;
    // Clears what follows the eight WWPN bytes, which relies on wwpn being the first member of the
    // payload.
    memset(reinterpret_cast<uint8_t *>(&p) + 8, 0, sizeof p - 8);
    const json &scm = object_at(*t, "scm");
    get_bytes(scm, "events", p.events, sizeof p.events);
    uint64_t c[XOV_TGT_SCM_V1_COUNTERS] = {};
    counters_at(scm, c, XOV_TGT_SCM_V1_COUNTERS);
    // Values are read as 64 bits and checked before the cast below would cut them: 0x100000000
    // throws instead of reading as 0. The check also runs when the counters are reset.
    for (uint64_t v : c)
        if (v > 0xFFFFFFFFu)
            throw std::runtime_error("a version-1 target counter above 32 bits");
    if (!(reset_mask(d, h) & kResetV1))
        for (size_t i = 0; i < XOV_TGT_SCM_V1_COUNTERS; i++)
            p.counters[i] = (uint32_t)c[i];
    return kStatusOk;
}

uint32_t target_scm_v2(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovTargetScmV2Req>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovTargetScmV2Payload &p = r->scm;
    const json *t = find_target(d, h, p.wwpn);
    if (t == nullptr)
        return kStatusNoTarget;
    memset(reinterpret_cast<uint8_t *>(&p) + 8, 0, sizeof p - 8);
    const json &scm = object_at(*t, "scm_v2");
    uint64_t c[XOV_TGT_SCM_V2_COUNTERS] = {};
    counters_at(scm, c, XOV_TGT_SCM_V2_COUNTERS);
    if (!(reset_mask(d, h) & kResetV2))
        memcpy(p.counters, c, sizeof c);
    p.current_state = get_num<uint8_t>(scm, "current_state", 0);
    // The field is four separate bytes, least significant first: 300 seconds is 0x12C and is
    // stored as 2C 01 00 00.
    const uint32_t seconds = get_num<uint32_t>(scm, "seconds_since_last_event", 0);
    for (int i = 0; i < 4; i++)
        p.seconds_since_last_event[i] = static_cast<uint8_t>(seconds >> (8 * i));
    p.event_flags = get_num<uint8_t>(scm, "event_flags", 0);
    // Two bytes share the word, lane state low and throttle state high: lane_state 2 with
    // throttle_state 1 gives 0x0102.
    p.v2_word = static_cast<uint16_t>(get_num<uint8_t>(scm, "lane_state", 0) |
                                      get_num<uint8_t>(scm, "throttle_state", 0) << 8);
    p.last_value = get_num<uint64_t>(scm, "last_value", 0);
    return kStatusOk;
}

// Reads the adapter's entry and no port data, so ports of the same adapter get the same answer.
// Without a "lockdown" object the fields are 0.
uint32_t lockdown(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovLockdownReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovLockdownPayload &p = r->lock;
    memset(&p, 0, sizeof p);
    const json &l = object_at(a.raw, "lockdown");
    p.signature = get_num<uint32_t>(l, "signature", 0);
    p.config_disable = get_num<uint32_t>(l, "config_disable", 0);
    p.fw_update_disable = get_num<uint32_t>(l, "fw_update_disable", 0);
    p.mpi_disable = get_num<uint32_t>(l, "mpi_disable", 0);
    p.lockdown_support = get_num<uint32_t>(l, "support", 0);
    p.kzp_fw_lockdown = get_num<uint32_t>(l, "kzp_fw_lockdown", 0);
    return kStatusOk;
}

// 1-3 reset counters (0x1 version 1, 0x2 version 2), 4 stores the profile,
// 8 answers it: the stored one, else the description's.
uint32_t scm_command(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovScmCmdReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    XovScmCmdPayload &c = r->cmd;
    uint64_t host_no = h.host_no;
    switch (c.command) {
    case 1:
    case 2:
    case 3: {
        // The mask is ORed into the stored one: command 1 followed by 2 leaves 3. No command here
        // clears a bit.
        uint32_t bits = c.command;
        state_update(d.state_path, [&](json &s) {
            json &p = state_port(s, host_no);
            p["scm_reset"] = p.value("scm_reset", 0u) | bits;
        });
        return kStatusOk;
    }
    case 4: {
        uint8_t control = c.value1, policy = c.value2;
        state_update(d.state_path, [&](json &s) {
            state_port(s, host_no)["scm_profile"] = {{"control", control}, {"policy", policy}};
        });
        return kStatusOk;
    }
    case 8: {
        std::shared_ptr<const json> held = state_snapshot(d.state_path);
        const json &state = *held;
        const json &p = state_port(state, host_no);
        // A stored profile wins as a whole and is not merged with the description's. profile may
        // refer into the snapshot, so held has to live until both values are copied out.
        const json &profile = p.is_object() && p.contains("scm_profile")
                                  ? object_at(p, "scm_profile")
                                  : object_at(port_keys(d, h, "scm_profile"), "scm_profile");
        c.value1 = get_num<uint8_t>(profile, "control", 0);
        c.value2 = get_num<uint8_t>(profile, "policy", 0);
        return kStatusOk;
    }
    default:
        return kStatusInvalidParam;
    }
}

} // namespace

// Maps a callback id to its handler. Null means the id is not one of these six, so the result must
// be tested before it is called.
HostAnswer scm_answer(uint64_t id)
{
    switch (id) {
    case XOV_CB_PORT_SCM: return port_scm;
    case XOV_CB_TARGET_SCM: return target_scm;
    case XOV_CB_LOCKDOWN: return lockdown;
    case XOV_CB_PORT_SCM_V2: return port_scm_v2;
    case XOV_CB_TARGET_SCM_V2: return target_scm_v2;
    case XOV_CB_SCM_MGMT: return scm_command;
    default: return nullptr;
    }
}

} // namespace xovsim
