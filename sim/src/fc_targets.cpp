// Discovery answers of the simulated driver: discovered ports (33) and
// targets (34), the port summary (43), the target LUN data list (46), WWPN
// to SCSI address (47), the link speed toward a target (51), the secure
// ports (78) and the mailbox pass-through (77). Also reads the targets of
// a port from the description (sim_targets.h).
#include "sim_targets.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <stdexcept>

namespace xovsim {
namespace {

// A missing or null key gives def as a whole; otherwise def fills the fields that are left out.
// With a default of 2/4/1, an object holding just "asc" 0x3A gives 2/0x3A/1.
SimSense read_sense(const json &obj, const char *key, SimSense def)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return def;
    SimSense s;
    s.key = get_num<uint8_t>(*it, "key", def.key);
    s.asc = get_num<uint8_t>(*it, "asc", def.asc);
    s.ascq = get_num<uint8_t>(*it, "ascq", def.ascq);
    return s;
}

// Missing and null keys read as an empty list, so callers can loop without a test; another type
// throws. The result refers into obj or to the static empty list.
const json &list_of(const json &obj, const char *key)
{
    static const json empty = json::array();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    return *it;
}

// A LUN number outside 0-65535 refuses the whole description: kept for the
// callbacks, it would only drop every target of the port.
uint16_t lun_number(const json &l, const json &target)
{
    auto it = l.find("lun");
    // A negative number skips the conversion and goes straight to the refusal, whether it is
    // written as a number or as text such as "-1".
    const bool negative = it != l.end() && ((it->is_number_integer() && !it->is_number_unsigned() &&
                                             it->get<int64_t>() < 0) ||
                                            (it->is_string() && it->get<std::string>().rfind('-', 0) == 0));
    if (!negative) {
        uint64_t v = it == l.end() || it->is_null() ? 0 : to_u64(*it, "lun");
        // 65535 is returned; 65536 falls through to the refusal instead of being cut to LUN 0.
        if (v <= 0xFFFF)
            return (uint16_t)v;
    }
    // it points at a real value here, because a missing or null number counts as 0 and has
    // returned above.
    const std::string shown = it->is_string() ? it->get<std::string>() : it->dump();
    throw DescriptionRefused("LUN " + shown + " of target \"" + get_text(target, "wwpn", "") +
                             "\" is outside 0-65535");
}

// Builds one target from its description entry and throws on a malformed one; read_port_fabric
// decides what that costs the port. is_target tells "targets" entries from "remote_ports" entries,
// and index is the default target id.
SimTarget read_target(const json &t, bool is_target, uint16_t index)
{
    if (!t.is_object())
        throw std::runtime_error("a target is not an object");
    SimTarget s;
    s.is_target = is_target;
    std::string kind = get_text(t, "kind", "fcp");
    if (kind != "fcp" && kind != "nvme")
        throw std::runtime_error("target \"kind\" is neither fcp nor nvme");
    s.nvme = kind == "nvme";
    get_wwn(t, "wwnn", s.wwnn);
    get_wwn(t, "wwpn", s.wwpn);
    s.port_id = get_num<uint32_t>(t, "port_id", 0);
    // put_port_id writes three bytes, so a larger id would lose its top byte in the answers.
    if (s.port_id > 0xFFFFFF)
        throw std::runtime_error("target \"port_id\" above 0xFFFFFF");
    s.lead = get_num<uint8_t>(t, "lead", 0);
    // "kind" picks the defaults of type, port_type and device_flags, but the description can still
    // set each of them on its own.
    s.kind = get_num<uint8_t>(t, "type", s.nvme ? 2 : 1);
    s.port_type = get_num<uint16_t>(t, "port_type", s.nvme ? 1 : 0);
    s.state = get_num<uint16_t>(t, "state", 0);
    s.bus = get_num<uint16_t>(t, "bus", 0);
    s.target_id = get_num<uint16_t>(t, "target_id", index);
    s.loop_id = get_num<uint16_t>(t, "loop_id", 0);
    s.entry_flags = get_num<uint8_t>(t, "entry_flags", 0);
    s.device_flags = get_num<uint32_t>(t, "device_flags", s.nvme ? XOV_SUMMARY_NVME_TARGET : 0);
    s.iidma_speed = get_num<uint16_t>(t, "iidma_speed", 0);
    s.count_inquiries = t.value("count_inquiries", false);
    // An object turns the buffer commands on, even an empty one, which means no inverted reads.
    // Another JSON type leaves them off, and they end with CHECK CONDITION.
    if (t.contains("rw_buffer") && t["rw_buffer"].is_object()) {
        s.rw_buffer = true;
        s.rw_miscompares = get_num<uint32_t>(t["rw_buffer"], "miscompares", 0);
    }
    for (const auto &l : list_of(t, "luns")) {
        SimLun lun;
        lun.lun = lun_number(l, t);
        lun.blocks = get_num<uint64_t>(l, "blocks", 0);
        lun.block_size = get_num<uint32_t>(l, "block_size", 512);
        lun.vendor = get_text(l, "vendor", "ZASTREL");
        lun.product = get_text(l, "product", "");
        lun.revision = get_text(l, "revision", "");
        lun.serial = get_text(l, "serial", "");
        lun.peripheral = get_num<uint8_t>(l, "peripheral", 0);
        lun.not_ready = l.value("not_ready", false);
        lun.sense = read_sense(l, "sense", SimSense{2, 4, 1});
        // Without "naa" the identifier stays empty, and the INQUIRY code then builds one from the
        // port name and the LUN.
        if (l.contains("naa"))
            lun.naa = parse_hex(get_text(l, "naa", ""), "naa");
        // Runs before the push, while size() is still the position the new LUN is about to take.
        // Swapping the two lines would make each index point one too far.
        s.lun_index.emplace(lun.lun, s.luns.size());
        s.luns.push_back(lun);
    }
    // The key's presence alone makes REPORT LUNS fail: with null as its value, the default sense
    // 5/0x20/0 is used.
    if (t.contains("report_luns_sense")) {
        s.report_luns_refused = true;
        s.report_luns_sense = read_sense(t, "report_luns_sense", SimSense{5, 0x20, 0});
    }
    // Depends on the object being there and not on "kind", so an fcp target can carry this data as
    // well.
    auto nv = t.find("nvme");
    if (nv != t.end() && nv->is_object()) {
        for (const auto &c : list_of(*nv, "controllers")) {
            SimCtrl ctrl;
            ctrl.number = get_num<uint16_t>(c, "number", 0);
            for (const auto &q : list_of(c, "queues"))
                ctrl.queues.push_back((uint16_t)to_u64(q, "queues"));
            s.ctrls.push_back(ctrl);
        }
        for (const auto &n : list_of(*nv, "namespaces")) {
            SimNamespace ns;
            ns.nsid = get_num<uint32_t>(n, "nsid", 0);
            ns.size = get_num<uint64_t>(n, "size", 0);
            // Capacity and utilization follow the size when left out, which describes a fully
            // allocated namespace. The default shift of 9 below means 512-byte blocks.
            ns.capacity = get_num<uint64_t>(n, "capacity", ns.size);
            ns.utilization = get_num<uint64_t>(n, "utilization", ns.size);
            ns.lba_shift = get_num<uint8_t>(n, "lba_shift", 9);
            s.namespaces.push_back(ns);
        }
        json id = nv->value("identify", json::object());
        s.vendor_id = get_num<uint16_t>(id, "vendor_id", 0);
        s.subsystem_vendor_id = get_num<uint16_t>(id, "subsystem_vendor_id", s.vendor_id);
        s.id_serial = get_text(id, "serial", "");
        s.id_model = get_text(id, "model", "");
        s.id_firmware = get_text(id, "firmware", "");
        s.id_nqn = get_text(id, "nqn", "");
        get_bytes(id, "oui", s.oui, 3);
        get_bytes(id, "data100", s.id_data100, 16);
    }
    return s;
}

template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

// Stores a 24-bit port id with the most significant byte first: 0x010203 becomes 01 02 03. Higher
// bits are dropped.
void put_port_id(uint8_t *p, uint32_t id)
{
    p[0] = (uint8_t)(id >> 16);
    p[1] = (uint8_t)(id >> 8);
    p[2] = (uint8_t)id;
}

// Returns the entry at the request's index, so a caller can walk up from 0 until kStatusNoHost
// marks the end. With targets_only the list holds the targets alone; otherwise the remote ports
// follow them.
uint32_t disc_record(const Host &h, bool targets_only, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovDiscReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, !targets_only);
    if (r->index >= list.size())
        return kStatusNoHost;
    const SimTarget &t = list[r->index];
    XovDiscRecord &o = r->rec;
    memset(&o, 0, sizeof o);
    memcpy(o.wwnn, t.wwnn, 8);
    memcpy(o.wwpn, t.wwpn, 8);
    o.lead = t.lead;
    put_port_id(o.port_id, t.port_id);
    o.port_type = t.port_type;
    o.state = t.state;
    o.bus = t.bus;
    o.target_id = t.target_id;
    // The two callbacks share the record but keep the kind and the loop id at different offsets,
    // and the LUN count exists for targets alone. These bytes are written by offset, and have to
    // come after the memset that clears the record.
    uint8_t *raw = reinterpret_cast<uint8_t *>(&o);
    if (targets_only) {
        uint16_t n = (uint16_t)t.luns.size();
        memcpy(raw + XOV_DISC_TGT_LUN_COUNT, &n, 2);
        raw[XOV_DISC_TGT_KIND] = t.kind;
        memcpy(raw + XOV_DISC_TGT_LOOP_ID, &t.loop_id, 2);
    } else {
        raw[XOV_DISC_PORT_KIND] = t.kind;
        memcpy(raw + XOV_DISC_PORT_LOOP_ID, &t.loop_id, 2);
    }
    return kStatusOk;
}

uint32_t port_summary(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortSummaryReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, true);
    // n is capped at the entries the payload holds and drives the loop below. The count word may
    // differ: with three ports and "summary_count" 200 it says 200, yet three entries are written.
    uint32_t n = list.size() < XOV_SUMMARY_MAX ? (uint32_t)list.size() : XOV_SUMMARY_MAX;
    // "summary_count" overrides the count word, for tests of a driver
    // that reports more entries than the payload holds.
    r->count = get_num<uint32_t>(h.raw, "summary_count", n);
    for (uint32_t i = 0; i < n; i++) {
        const SimTarget &t = list[i];
        XovSummaryEntry &e = r->entries[i];
        memset(&e, 0, sizeof e);
        memcpy(e.wwnn, t.wwnn, 8);
        memcpy(e.wwpn, t.wwpn, 8);
        put_port_id(e.port_id, t.port_id);
        e.flags = t.entry_flags;
        // Bus in the low half, target id in the high half: bus 1 with target 5 gives 0x00050001.
        e.word1 = (uint32_t)t.bus | ((uint32_t)t.target_id << 16);
        e.device_flags = t.device_flags;
        e.loop_id = t.loop_id;
    }
    return kStatusOk;
}

// Layout read by the SNIA target mapping: target count (16-bit) at 2, one
// 4128-byte entry per target from 32 with an enable byte per LUN.
constexpr uint32_t kLunListEntry = 4128;
constexpr uint32_t kLunListFirst = 32;

// Builds the whole list in a local buffer and copies it once its size is known to fit, so a caller
// with too little room gets no partial list. Two FCP targets need 32 + 2 * 4128 = 8288 bytes.
uint32_t tgt_lun_list(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovTgtLunListReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, false);
    // length comes in as the caller's room and is capped by what the data area can hold.
    uint32_t room = r->length < XOV_TGT_LUN_DATA_MAX ? r->length : XOV_TGT_LUN_DATA_MAX;
    std::vector<uint8_t> out(kLunListFirst, 0);
    uint16_t count = 0;
    for (const auto &t : list) {
        // Skipped entries are the reason for a separate count: list.size() would include the NVMe
        // targets.
        if (t.nvme)
            continue;
        std::vector<uint8_t> e(kLunListEntry, 0);
        memcpy(e.data(), t.wwnn, 8);
        memcpy(e.data() + 8, t.wwpn, 8);
        uint16_t n = (uint16_t)t.luns.size();
        memcpy(e.data() + 16, &n, 2);
        e[18] = (uint8_t)t.bus;
        e[19] = (uint8_t)t.target_id;
        e[20] = t.entry_flags;
        e[21] = (uint8_t)t.loop_id;
        put_port_id(e.data() + 25, t.port_id);
        // The enable bytes run from 32 to the end of the entry, 32 + 4096 = 4128, so a higher LUN
        // has no byte to set. It still counts in the LUN total at 16.
        for (const auto &l : t.luns)
            if (l.lun < 4096)
                e[32 + l.lun] = 0x80;
        out.insert(out.end(), e.begin(), e.end());
        count++;
    }
    memcpy(out.data() + 2, &count, 2);
    // length then reports the size needed, which lets the caller come back with enough room.
    if (out.size() > room) {
        r->length = (uint32_t)out.size();
        return kStatusTooSmall;
    }
    memcpy(r->data, out.data(), out.size());
    r->length = (uint32_t)out.size();
    return kStatusOk;
}

uint32_t wwpn_to_scsiaddr(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovWwpnScsiAddrReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = find_target_wwpn(list, r->wwpn);
    if (t == nullptr)
        return kStatusNoHost;
    // Same packing as word1 of the port summary: bus 0 with target 3 gives 0x00030000. The word
    // after it carries the target's LUN count.
    r->bus_target = (uint32_t)t->bus | ((uint32_t)t->target_id << 16);
    r->word = (uint16_t)t->luns.size();
    return kStatusOk;
}

// Gives 16 lowercase hex digits without separators, the key of the speed kept per target. Each
// snprintf also writes a terminator that the next pair overwrites, so the buffer needs 17 bytes. A
// change of format would orphan speeds already in the state file.
std::string wwpn_key(const uint8_t *w)
{
    char buf[17];
    for (int i = 0; i < 8; i++)
        snprintf(buf + 2 * i, 3, "%02x", w[i]);
    return buf;
}

// Operation 0 reads the speed (the one set last, else the target's
// "iidma_speed", else the port's current speed); 1 sets it.
uint32_t port_param(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortParamReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = find_target_wwpn(list, r->wwpn);
    if (t == nullptr)
        return kStatusNoHost;
    std::string key = wwpn_key(r->wwpn);
    // A set stores the speed without checking its value, and later reads return it. The target has
    // to be known first, so no entry is kept for a stray port name.
    if (r->op == 1) {
        uint16_t speed = r->speed;
        state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["iidma"][key] = speed; });
        return kStatusOk;
    }
    if (r->op != 0)
        return kStatusInvalidParam;
    // p refers into this snapshot, so held has to stay in scope until the speed is read.
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &p = state_port(state, h.host_no);
    // An "iidma_speed" of 0 counts as not given and falls back to the port's speed. A stored speed
    // replaces either one below, even when it is 0.
    uint16_t speed = t->iidma_speed != 0 ? t->iidma_speed : (uint16_t)h.current_speed;
    if (p.is_object() && p.contains("iidma") && p["iidma"].contains(key))
        speed = p["iidma"][key].get<uint16_t>();
    r->speed = speed;
    return kStatusOk;
}

uint32_t secure_ports(const Host &h, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovSecurePortReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    uint32_t version;
    // The first four bytes of info carry the version the caller expects. It is checked before
    // anything is written, so a mismatch leaves the record unchanged.
    memcpy(&version, r->info, 4);
    if (version != XOV_SECURE_VERSION)
        return kStatusInvalidParam;
    const json &list = list_of(h.raw, "secure_ports");
    // The count is answered in a single byte, so a longer list throws instead of wrapping: 256
    // would read as 0.
    if (list.size() > 255)
        throw std::runtime_error("more than 255 \"secure_ports\"");
    r->info[XOV_SECURE_COUNT] = (uint8_t)list.size();
    r->info[XOV_SECURE_STATE] = get_num<uint8_t>(h.raw, "secure_state", 0);
    for (size_t i = 0; i < list.size(); i++) {
        // Within an entry the port id takes bytes 0 to 2, the WWPN 3 to 10 and the state 11 to 14.
        uint8_t *e = r->info + XOV_SECURE_FIRST + i * XOV_SECURE_ENTRY;
        put_port_id(e, get_num<uint32_t>(list[i], "port_id", 0));
        get_wwn(list[i], "wwpn", e + 3);
        get_bytes(list[i], "state", e + 11, 4);
    }
    return kStatusOk;
}

// Mailbox: payload 0 count in, 2 count out, 4 registers in, 68 registers
// out. The answer of a command code comes from the port's "mailbox" map.
uint32_t mailbox(const Host &h, uint8_t *rec, uint32_t size)
{
    // The payload starts at byte 8 of the record, so the output registers end at 8 + 68 + 128 =
    // 204, inside this minimum.
    if (size < 208)
        return kStatusInvalidParam;
    uint16_t cmd;
    memcpy(&cmd, rec + 8 + 4, 2);
    // A copy of the map; the iterator below stays valid as long as mb does.
    json mb = h.raw.value("mailbox", json::object());
    char key[16];
    // Keys in the description must be spelled just like this, with uppercase digits and at least
    // two of them: command 5 is looked up as "0x05" and 0x1AB as "0x1AB".
    snprintf(key, sizeof key, "0x%02X", cmd);
    auto it = mb.find(key);
    if (it == mb.end() || !it->is_array())
        return kStatusInvalidParam;
    uint8_t *out = rec + 8 + 68;
    memset(out, 0, 128);
    // There are 64 output registers of two bytes, the 128 bytes cleared above. A shorter list
    // leaves the others 0, and values past the 64th are ignored.
    for (size_t i = 0; i < it->size() && i < 64; i++) {
        uint16_t v = (uint16_t)to_u64((*it)[i], "mailbox");
        memcpy(out + 2 * i, &v, 2);
    }
    return kStatusOk;
}

} // namespace

// Reads the port's lists once and keeps the result, or the error text, in h.fabric. A malformed
// entry therefore does not stop the loading: port_targets throws the text when a callback asks for
// the list. A refused description is the exception and passes straight to the caller.
void read_port_fabric(Host &h)
{
    auto f = std::make_shared<PortFabric>();
    uint16_t index = 0;
    try {
        for (const auto &t : list_of(h.raw, "targets"))
            f->targets.push_back(read_target(t, true, index++));
    } catch (const DescriptionRefused &) {
        // Caught ahead of the general handler so that a bad LUN number refuses the description and
        // is not filed as an error of this port.
        throw;
    } catch (const std::exception &e) {
        // Drops the targets read before the bad one, so a partial list is not left behind.
        f->targets.clear();
        f->targets_error = e.what();
    }
    // Remote ports are read just when the targets were, since their list is an extension of the
    // target list. index runs on: after targets 0 and 1, the first remote port defaults to target
    // id 2.
    if (f->targets_error.empty()) {
        try {
            std::vector<SimTarget> remote;
            for (const auto &t : list_of(h.raw, "remote_ports"))
                remote.push_back(read_target(t, false, index++));
            if (!remote.empty()) {
                // The targets are copied first, so an index into them means the same entry in both
                // lists. Without remote ports with_remote stays empty, and port_targets answers
                // with the plain list.
                f->with_remote = f->targets;
                for (auto &t : remote)
                    f->with_remote.push_back(std::move(t));
            }
        } catch (const DescriptionRefused &) {
            throw;
        } catch (const std::exception &e) {
            // Kept apart from targets_error, so callbacks that need the targets alone go on
            // working.
            f->remote_error = e.what();
        }
    }
    // Assigned last: if a refusal is thrown above, h keeps the fabric it had.
    h.fabric = std::move(f);
}

// Throws the error kept by read_port_fabric, the remote one just when remote ports are asked for;
// a host without a fabric gives an empty list. The reference points into h.fabric, so it and
// pointers taken from it must not outlive that object.
const std::vector<SimTarget> &port_targets(const Host &h, bool with_remote)
{
    static const std::vector<SimTarget> none;
    const PortFabric *f = h.fabric.get();
    if (f == nullptr)
        return none;
    if (!f->targets_error.empty())
        throw std::runtime_error(f->targets_error);
    if (!with_remote)
        return f->targets;
    if (!f->remote_error.empty())
        throw std::runtime_error(f->remote_error);
    return f->with_remote.empty() ? f->targets : f->with_remote;
}

// Returns the first match as a pointer into list, or null, which the callers here answer with
// kStatusNoHost.
const SimTarget *find_target_wwpn(const std::vector<SimTarget> &list, const uint8_t *wwpn)
{
    for (const auto &t : list)
        if (memcmp(t.wwpn, wwpn, 8) == 0)
            return &t;
    return nullptr;
}

// answer_for_host supplies the host, and the lambda picks the handler by callback id. port_param
// is the one handler that also takes d, because it keeps speeds in the state file. An id without a
// case ends in kStatusNotSupported.
uint32_t answer_fc_targets(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    return answer_for_host(d, id, rec, [&](const Host &h) -> uint32_t {
        switch (id) {
        case XOV_CB_DISC_PORT: return disc_record(h, false, rec, size);
        case XOV_CB_DISC_TARGET: return disc_record(h, true, rec, size);
        case XOV_CB_PORT_SUMMARY: return port_summary(h, rec, size);
        case XOV_CB_TGT_LUN_LIST: return tgt_lun_list(h, rec, size);
        case XOV_CB_WWPN_TO_SCSIADDR: return wwpn_to_scsiaddr(h, rec, size);
        case XOV_CB_PORT_PARAM: return port_param(d, h, rec, size);
        case XOV_CB_SECURE_PORT: return secure_ports(h, rec, size);
        case XOV_CB_MBX_PT: return mailbox(h, rec, size);
        }
        return kStatusNotSupported;
    });
}

} // namespace xovsim
