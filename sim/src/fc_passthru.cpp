// Pass-through answers of the simulated driver: 32 CT and ELS frames to a
// small fabric described by the port's "fabric" key, 48 RNID, 49 and 53 the
// port's RNID management information. The answers are canned: per CT
// command code, per ELS command and destination, optionally per request
// payload.
#include "fc_callbacks.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace xovsim {
namespace {

constexpr size_t kCtHeader = 16;
constexpr size_t kElsCommandWord = 4;
constexpr uint8_t kLsRjt = 0x01, kLsAcc = 0x02;
constexpr uint16_t kCtReject = 0x8001, kCtAccept = 0x8002;
constexpr uint8_t kCommandNotSupported = 0x0B;

const json &list_of(const json &obj, const char *key)
{
    static const json empty = json::array();
    auto it = obj.find(key);
    return (it != obj.end() && it->is_array()) ? *it : empty;
}

const json &fabric_of(const Description &d, const Host &h)
{
    static const json empty = json::object();
    const json &port = port_keys(d, h, "fabric");
    auto it = port.find("fabric");
    return (it != port.end() && it->is_object()) ? *it : empty;
}

std::vector<uint8_t> hex_of(const json &rule, const char *key)
{
    auto it = rule.find(key);
    if (it == rule.end() || it->is_null())
        return {};
    return parse_hex(it->get<std::string>(), key);
}

// The three reject bytes of a rule's "reject": [reason, explanation, vendor].
void reject_bytes(const json &rule, uint8_t out[3])
{
    out[0] = kCommandNotSupported;
    out[1] = out[2] = 0;
    const json &r = rule.at("reject");
    for (size_t i = 0; i < 3 && i < r.size(); i++)
        out[i] = (uint8_t)to_u64(r[i], "reject");
}

bool name_matches(const json &rule, const char *key, const uint8_t *name)
{
    uint8_t want[8] = {};
    get_wwn(rule, key, want);
    return memcmp(want, name, 8) == 0;
}

// A rule with "request" matches only requests whose payload (from the
// given offset) starts with those bytes.
bool request_matches(const json &rule, const std::vector<uint8_t> &req, size_t from)
{
    if (!rule.contains("request"))
        return true;
    std::vector<uint8_t> want = hex_of(rule, "request");
    return req.size() >= from + want.size() && std::equal(want.begin(), want.end(), req.begin() + (long)from);
}

// Copies the answer into the data area, as far as the room reaches, and
// reports its length.
uint32_t respond(XovPassthruReq *r, const std::vector<uint8_t> &answer)
{
    size_t n = answer.size();
    if (n > r->resp_len)
        n = r->resp_len;
    if (n > XOV_PT_DATA)
        n = XOV_PT_DATA;
    memset(r->data, 0, XOV_PT_DATA);
    memcpy(r->data, answer.data(), n);
    r->resp_len = (uint16_t)n;
    return kStatusOk;
}

// CT: the first rule with the request's GS type, command code and (when
// given) payload answers with an accept and its payload, or a reject;
// others are not supported.
// A rule with "count" answers only its first count matching requests; the
// uses are kept in the state file by the rule's place in the list.
bool rule_used_up(const Description &d, const Host &h, const json &rule, size_t index)
{
    if (!rule.contains("count"))
        return false;
    uint64_t limit = get_num<uint64_t>(rule, "count", 0);
    bool used_up = false;
    uint64_t host_no = h.host_no;
    state_update(d.state_path, [&](json &s) {
        json &uses = state_port(s, host_no)["ct_uses"];
        std::string key = std::to_string(index);
        uint64_t n = uses.is_object() ? uses.value(key, (uint64_t)0) : 0;
        used_up = n >= limit;
        if (!used_up)
            uses[key] = n + 1;
    });
    return used_up;
}

uint32_t ct(const Description &d, const Host &h, const json &fabric, XovPassthruReq *r)
{
    if (r->req_len < kCtHeader)
        return kStatusInvalidParam;
    std::vector<uint8_t> req(r->data, r->data + r->req_len);
    uint8_t gs_type = req[4];
    uint16_t command = (uint16_t)((req[8] << 8) | req[9]);
    std::vector<uint8_t> answer(req.begin(), req.begin() + 8);
    answer.resize(kCtHeader, 0);
    uint16_t code = kCtReject;
    uint8_t reason[3] = {kCommandNotSupported, 0, 0};
    std::vector<uint8_t> payload;
    size_t index = 0;
    for (const auto &rule : list_of(fabric, "ct")) {
        size_t at = index++;
        if (get_num<uint8_t>(rule, "gs_type", 0) != gs_type || get_num<uint16_t>(rule, "command", 0) != command ||
            !request_matches(rule, req, kCtHeader) || rule_used_up(d, h, rule, at))
            continue;
        if (rule.contains("reject")) {
            reject_bytes(rule, reason);
        } else {
            code = kCtAccept;
            payload = hex_of(rule, "accept");
        }
        break;
    }
    answer[8] = (uint8_t)(code >> 8);
    answer[9] = (uint8_t)code;
    if (code == kCtReject) {
        answer[13] = reason[0];
        answer[14] = reason[1];
        answer[15] = reason[2];
    }
    answer.insert(answer.end(), payload.begin(), payload.end());
    return respond(r, answer);
}

bool els_destination_matches(const json &rule, const XovElsHeader &h)
{
    if (rule.contains("port_id")) {
        uint32_t id = (uint32_t)((h.port_id[0] << 16) | (h.port_id[1] << 8) | h.port_id[2]);
        if (h.selector != XOV_ELS_BY_PORT_ID || get_num<uint32_t>(rule, "port_id", 0) != id)
            return false;
    }
    if (rule.contains("wwpn") && (h.selector != XOV_ELS_BY_WWPN || !name_matches(rule, "wwpn", h.wwpn)))
        return false;
    if (rule.contains("wwnn") && (h.selector != XOV_ELS_BY_WWNN || !name_matches(rule, "wwnn", h.wwnn)))
        return false;
    return true;
}

// ELS: the request length counts the destination header; the payload
// starts with the command word. The first rule for the command, the
// destination and (when given) the data after the command word answers
// LS_ACC (its payload, or the echoed data) or LS_RJT.
uint32_t els(const json &fabric, XovPassthruReq *r)
{
    if (r->req_len < XOV_ELS_HDR + 4)
        return kStatusInvalidParam;
    std::vector<uint8_t> req(r->data, r->data + (r->req_len - XOV_ELS_HDR));
    uint8_t command = req[0];
    std::vector<uint8_t> answer = {kLsRjt, 0, 0, 0, 0, kCommandNotSupported, 0, 0};
    for (const auto &rule : list_of(fabric, "els")) {
        if (get_num<uint8_t>(rule, "command", 0) != command || !els_destination_matches(rule, r->els) ||
            !request_matches(rule, req, kElsCommandWord))
            continue;
        if (rule.contains("reject")) {
            reject_bytes(rule, &answer[5]);
        } else if (rule.contains("answer")) {
            // A reply that is neither an accept nor a reject, as it stands.
            answer = hex_of(rule, "answer");
        } else {
            answer = {kLsAcc, 0, 0, 0};
            std::vector<uint8_t> payload =
                rule.value("echo", false) ? std::vector<uint8_t>(req.begin() + 4, req.end()) : hex_of(rule, "accept");
            answer.insert(answer.end(), payload.begin(), payload.end());
        }
        break;
    }
    return respond(r, answer);
}

uint32_t passthru(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovPassthruReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovPassthruReq *>(rec);
    const json &fabric = fabric_of(d, h);
    if (r->kind == XOV_PT_KIND_CT)
        return ct(d, h, fabric, r);
    if (r->kind == XOV_PT_KIND_ELS)
        return els(fabric, r);
    return kStatusInvalidParam;
}

// RNID to a node or port name the fabric lists; others: status 6.
uint32_t rnid(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovRnidReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovRnidReq *>(rec);
    uint16_t type;
    memcpy(&type, r->request + 8, 2);
    const char *key = type == 1 ? "wwnn" : type == 2 ? "wwpn" : nullptr;
    if (key == nullptr)
        return kStatusInvalidParam;
    for (const auto &rule : list_of(fabric_of(d, h), "rnid")) {
        if (!rule.contains(key) || !name_matches(rule, key, r->request))
            continue;
        memset(r->accept, 0, sizeof r->accept);
        get_bytes(rule, "accept", r->accept, sizeof r->accept);
        return kStatusOk;
    }
    return kStatusInvalidParam;
}

uint32_t rnid_set(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovRnidInfoSetReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovRnidInfoSetReq *>(rec);
    std::string text;
    char byte[3];
    for (uint8_t b : r->info) {
        snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    uint64_t host_no = h.host_no;
    state_update(d.state_path, [&](json &s) { state_port(s, host_no)["rnid_mgmt"] = text; });
    return kStatusOk;
}

// The port's "rnid_info", else its node name in bytes 0-7.
uint32_t rnid_get(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovRnidInfoGetReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovRnidInfoGetReq *>(rec);
    memset(r->info, 0, sizeof r->info);
    const json &port = port_keys(d, h, "rnid_info");
    if (port.contains("rnid_info"))
        get_bytes(port, "rnid_info", r->info, sizeof r->info);
    else
        memcpy(r->info, h.wwnn, 8);
    return kStatusOk;
}

} // namespace

HostAnswer passthru_answer(uint64_t id)
{
    switch (id) {
    case XOV_CB_CT_ELS_PT: return passthru;
    case XOV_CB_RNID: return rnid;
    case XOV_CB_RNID_SET: return rnid_set;
    case XOV_CB_RNID_GET: return rnid_get;
    default: return nullptr;
    }
}

} // namespace xovsim
