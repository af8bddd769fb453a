// QoS callbacks of the simulated driver: 28 FCP priority configuration,
// 50 virtual-port list, 52 NPIV QoS, 56 QoS table, 64-66 LUN QoS. What the
// requests set is kept per port in the state file; the rest comes from
// the port's description.
#include "fc_qos.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <string.h>

#include <string>
#include <vector>

namespace xovsim {
namespace {

// Looks up a key without throwing or inserting: a non-object or a missing key gives one shared
// null value, so callers can pass a port that has no state yet. The result is a reference into the
// given object and lives only as long as it does; callers test its type before use.
const json &obj_or_null(const json &o, const char *key)
{
    static const json null_obj;
    if (!o.is_object())
        return null_obj;
    auto it = o.find(key);
    return it == o.end() ? null_obj : *it;
}

// Gives null when the record is shorter than the request type, so handlers may touch every field
// once this succeeds. Length fields inside the record still need their own check.
template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

// Ops 0 and 1 store the enabled flag, 2 reads the configuration and 3 stores it. Flag and
// configuration sit under separate state keys, so switching the feature off and on keeps the
// stored bytes.
uint32_t fcp_priority(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovQosCfgReq>(rec, size);
    if (r == nullptr || r->length > XOV_QOS_CFG_DATA)
        return kStatusInvalidParam;
    uint64_t host = h.host_no;
    switch (r->op) {
    case 0:
    case 1:
        state_update(d.state_path, [&](json &s) { state_port(s, host)["fcp_priority"]["enabled"] = r->op == 1; });
        return kStatusOk;
    case 2: {
        // Keeps the snapshot alive while s and st refer into it.
        std::shared_ptr<const json> held = state_snapshot(d.state_path);
        const json &s = *held;
        const json &st = obj_or_null(state_port(s, host), "fcp_priority");
        uint8_t data[XOV_QOS_CFG_DATA] = {};
        if (st.is_object() && st.contains("config"))
            hex_into(st, "config", data, sizeof data);
        else
            hex_into(h.raw, "fcp_priority", data, sizeof data);
        // Copies just the asked length; record bytes past it stay as the caller sent them.
        memcpy(r->data, data, r->length);
        return kStatusOk;
    }
    case 3: {
        // Replaces the whole stored text: after writes of 64 and then 16 bytes, only the 16
        // remain.
        std::string hex = to_hex(r->data, r->length);
        state_update(d.state_path, [&](json &s) { state_port(s, host)["fcp_priority"]["config"] = hex; });
        return kStatusOk;
    }
    default:
        return kStatusInvalidParam;
    }
}

// Ops 2 and 3 set and get the configuration, 4 and 5 switch the feature on and off, and 6 reads
// the performance data, which comes from the description alone. The configuration is always
// handled at its full fixed size.
uint32_t npiv_qos(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovNpivQosReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    uint64_t host = h.host_no;
    const json &desc = obj_or_null(h.raw, "npiv_qos");
    switch (r->op) {
    case 2: {
        std::string hex = to_hex(r->data, XOV_NPIV_QOS_CFG_DATA);
        state_update(d.state_path, [&](json &s) { state_port(s, host)["npiv_qos"]["config"] = hex; });
        return kStatusOk;
    }
    case 3: {
        std::shared_ptr<const json> held = state_snapshot(d.state_path);
        const json &s = *held;
        const json &st = obj_or_null(state_port(s, host), "npiv_qos");
        memset(r->data, 0, XOV_NPIV_QOS_CFG_DATA);
        if (st.is_object() && st.contains("config"))
            hex_into(st, "config", r->data, XOV_NPIV_QOS_CFG_DATA);
        else if (desc.is_object())
            hex_into(desc, "config", r->data, XOV_NPIV_QOS_CFG_DATA);
        return kStatusOk;
    }
    case 4:
    case 5:
        state_update(d.state_path, [&](json &s) { state_port(s, host)["npiv_qos"]["enabled"] = r->op == 4; });
        return kStatusOk;
    case 6:
        // Clears and fills just the performance block; the data before its offset is left
        // untouched.
        memset(r->data + XOV_NPIV_QOS_PERF_OFFSET, 0, XOV_NPIV_QOS_PERF_DATA);
        if (desc.is_object())
            hex_into(desc, "perf", r->data + XOV_NPIV_QOS_PERF_OFFSET, XOV_NPIV_QOS_PERF_DATA);
        return kStatusOk;
    default:
        return kStatusInvalidParam;
    }
}

// A port without an "npiv_qos" object still answers OK, with an all-zero list.
uint32_t npiv_qos_list(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovNpivQosListReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const json &desc = obj_or_null(h.raw, "npiv_qos");
    memset(r->data, 0, sizeof r->data);
    if (desc.is_object())
        hex_into(desc, "vport_list", r->data, sizeof r->data);
    return kStatusOk;
}

// The table as the driver reports it: a 32-bit count, then 32-byte entries
// (three QoS values, a byte, the WWPN). A count above the caller's entry
// count is status 16 with the needed count in the first 16-bit.
uint32_t qos_table(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovQosDataReq>(rec, size);
    if (r == nullptr || r->length > XOV_QOS_DATA)
        return kStatusInvalidParam;
    const json &table = obj_or_null(h.raw, "qos_table");
    size_t n = table.is_array() ? table.size() : 0;
    uint16_t room;
    // The caller's entry count arrives in the same bytes that carry the answer, so it must be read
    // before anything is written there.
    memcpy(&room, r->data, 2);
    // "qos_table_overfill": a driver that reports every entry with status
    // 0 whatever the room, writing those that fit in the length.
    bool overfill = h.raw.value("qos_table_overfill", false);
    // Both the entry count and the byte length must suffice. Three entries need 4 + 32 * 3 = 100
    // bytes, so a length of 99 is refused even with room for 3, and an empty table still needs its
    // 4 count bytes.
    if (!overfill && (n > room || 4 + 32 * n > r->length)) {
        uint16_t need = (uint16_t)n;
        memcpy(r->data, &need, 2);
        return 16;
    }
    memset(r->data, 0, r->length);
    uint32_t count = (uint32_t)n;
    memcpy(r->data, &count, 4);
    // The length bound matters for overfill: with 5 entries and a length of 100, the count says 5
    // but the loop stops after the third.
    for (size_t i = 0; i < n && 4 + 32 * (i + 1) <= r->length; i++) {
        const json &e = table[i];
        uint8_t *out = r->data + 4 + 32 * i;
        get_bytes(e, "qos", out, 3);
        // The name starts at byte 4 of the entry; byte 3 stays 0 from the clearing above.
        get_wwn(e, "wwpn", out + 4);
    }
    return kStatusOk;
}

// LUN QoS values per target WWPN: set values in the state file, else the
// description's "lun_qos" list. An unknown target is status 9.
bool lun_qos_known(const Host &h, const uint8_t wwpn[8], uint8_t *qos)
{
    const json &list = obj_or_null(h.raw, "lun_qos");
    if (!list.is_array())
        return false;
    for (const json &t : list) {
        // Cleared for each entry so that no bytes of the previous name carry over. The first
        // matching entry wins.
        uint8_t w[8] = {};
        get_wwn(t, "wwpn", w);
        if (memcmp(w, wwpn, 8) != 0)
            continue;
        // Null asks only whether the target exists; on false the buffer is left unwritten.
        if (qos != nullptr) {
            memset(qos, 0, XOV_LUN_QOS_COUNT);
            hex_into(t, "qos", qos, XOV_LUN_QOS_COUNT);
        }
        return true;
    }
    return false;
}

uint32_t lun_qos(const Description &d, const Host &h, uint64_t id, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovLunQosReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    uint64_t host = h.host_no;
    // Set and get build the state key the same way from the raw WWPN, so a stored value is found
    // again.
    std::string key = to_hex(r->wwpn, 8);
    if (id == XOV_CB_LUN_QOS_SET) {
        // Stored values only override listed targets; a set never adds a new one.
        if (!lun_qos_known(h, r->wwpn, nullptr))
            return kStatusNoHost;
        std::string hex = to_hex(r->qos, XOV_LUN_QOS_COUNT);
        state_update(d.state_path, [&](json &s) { state_port(s, host)["lun_qos"][key] = hex; });
        return kStatusOk;
    }
    uint8_t qos[XOV_LUN_QOS_COUNT];
    if (!lun_qos_known(h, r->wwpn, qos))
        return kStatusNoHost;
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &s = *held;
    const json &st = obj_or_null(state_port(s, host), "lun_qos");
    if (st.is_object() && st.contains(key)) {
        // Drops the description's values first, so that none show through behind a shorter stored
        // text.
        memset(qos, 0, sizeof qos);
        hex_into(st, key.c_str(), qos, sizeof qos);
    }
    memcpy(r->qos, qos, sizeof qos);
    return kStatusOk;
}

uint32_t lun_qos_enable(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovLunQosEnableReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    // Accepts true or false as well as a number, which is passed on as it stands; a missing key
    // reads as 0.
    const json &v = obj_or_null(h.raw, "lun_qos_enabled");
    r->enabled = v.is_boolean() ? (v.get<bool>() ? 1 : 0) : get_num<uint8_t>(h.raw, "lun_qos_enabled", 0);
    return kStatusOk;
}

} // namespace

// Each handler checks the record size itself. LUN QoS set and get share one handler, which
// therefore needs the id.
uint32_t answer_fc_qos(const Description &d, const Host &h, uint64_t id, uint8_t *rec, uint32_t size)
{
    switch (id) {
    case XOV_CB_QOS: return fcp_priority(d, h, rec, size);
    case XOV_CB_NPIV_QOS: return npiv_qos(d, h, rec, size);
    case XOV_CB_NPIV_QOS_LIST: return npiv_qos_list(h, rec, size);
    case XOV_CB_QOS_DATA: return qos_table(h, rec, size);
    case XOV_CB_LUN_QOS_SET:
    case XOV_CB_LUN_QOS_GET: return lun_qos(d, h, id, rec, size);
    case XOV_CB_LUN_QOS_ENABLE: return lun_qos_enable(h, rec, size);
    default: return kStatusNotSupported;
    }
}

} // namespace xovsim
