// SCSI pass-through answers of the simulated driver (callback 30): the
// target is found by target id or by port name, and its LUNs from the
// description answer TEST UNIT READY, INQUIRY (standard data, pages 0x00,
// 0x80 and 0x83), READ CAPACITY (10 and 16) and REPORT LUNS. A refused
// command ends with CHECK CONDITION and fixed-format sense.
#include "sim_targets.h"

#include "json_values.h"
#include "state_store.h"
#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace xovsim {
namespace {

constexpr uint8_t kCheckCondition = 0x02;

void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Writes a fixed-width text field, cut or filled with spaces and without a terminator. d must
// already hold at + width bytes, because nothing grows here.
void put_padded(std::vector<uint8_t> &d, size_t at, size_t width, const std::string &text)
{
    for (size_t i = 0; i < width; i++)
        d[at + i] = i < text.size() ? (uint8_t)text[i] : ' ';
}

// Fills the record's sense area with fixed-format sense and sets the SCSI
// status; the driver status 15 says the SCSI status tells the outcome.
uint32_t check_condition(XovScsiReq *r, SimSense s)
{
    uint8_t sense[18] = {};
    sense[0] = 0x70;
    sense[2] = s.key;
    // Additional sense length: the 18 bytes less the 8 up to and including this one.
    sense[7] = 10;
    sense[12] = s.asc;
    sense[13] = s.ascq;
    // The caller's sense_len is a limit here and becomes the count written below, so it has to be
    // read first. A limit of 8 hands back the first 8 of the 18 bytes.
    uint16_t n = (uint16_t)std::min<uint32_t>(sizeof sense, std::min<uint32_t>(r->sense_len, XOV_SCSI_MAX_SENSE));
    memset(r->sense, 0, sizeof r->sense);
    memcpy(r->sense, sense, n);
    r->sense_len = n;
    r->data_len = 0;
    r->scsi_status = kCheckCondition;
    return kStatusScsi;
}

// Hands data back: at most what the command asked for and the request's
// data area holds.
uint32_t data_in(XovScsiReq *r, const std::vector<uint8_t> &d, uint32_t alloc)
{
    // data_len comes in as the caller's room and goes out as the bytes returned. A 36-byte answer
    // to a command that allows 5 hands back 5 bytes, still with good status.
    uint32_t n = std::min<uint32_t>({(uint32_t)d.size(), alloc, r->data_len, XOV_SCSI_MAX_DATA});
    memcpy(r->data, d.data(), n);
    r->data_len = n;
    r->sense_len = 0;
    r->scsi_status = 0;
    return kStatusOk;
}

// Builds one 8-byte REPORT LUNS entry. Below 256 the number sits in byte 1. From there on byte 0
// takes the flat addressing bits 0x40 and the next six bits of the number, so LUN 300 (0x12C)
// starts with 41 2C.
std::vector<uint8_t> lun_entry(uint16_t lun)
{
    std::vector<uint8_t> e(8, 0);
    if (lun < 256) {
        e[1] = (uint8_t)lun;
    } else {
        e[0] = (uint8_t)(0x40 | ((lun >> 8) & 0x3F));
        e[1] = (uint8_t)lun;
    }
    return e;
}

uint32_t report_luns(XovScsiReq *r, const SimTarget &t)
{
    if (t.report_luns_refused)
        return check_condition(r, t.report_luns_sense);
    std::vector<uint8_t> d(8, 0);
    // The length counts the entries without this 8-byte header: three LUNs give 24 in a 32-byte
    // answer. It keeps the full size even when data_in cuts the list, so the initiator can ask
    // again with more room.
    put_be32(d.data(), (uint32_t)(8 * t.luns.size()));
    for (const auto &l : t.luns) {
        std::vector<uint8_t> e = lun_entry(l.lun);
        d.insert(d.end(), e.begin(), e.end());
    }
    uint32_t alloc = ((uint32_t)r->cdb[6] << 24) | ((uint32_t)r->cdb[7] << 16) | ((uint32_t)r->cdb[8] << 8) | r->cdb[9];
    return data_in(r, d, alloc);
}

std::vector<uint8_t> designator(const SimTarget &t, const SimLun &l)
{
    if (!l.naa.empty())
        return l.naa;
    // NAA 6 from the target's port name and the LUN.
    std::vector<uint8_t> naa(16, 0);
    // 0x60 puts NAA 6 in the upper half of byte 0. Seven bytes of the port name follow, without
    // its first, and the LUN closes the 16 bytes, so LUNs of one target differ: LUN 3 ends in 00
    // 03.
    naa[0] = 0x60;
    memcpy(naa.data() + 1, t.wwpn + 1, 7);
    naa[14] = (uint8_t)(l.lun >> 8);
    naa[15] = (uint8_t)l.lun;
    return naa;
}

uint32_t inquiry(XovScsiReq *r, const SimTarget &t, const SimLun *l)
{
    uint32_t alloc = ((uint32_t)r->cdb[3] << 8) | r->cdb[4];
    bool evpd = (r->cdb[1] & 1) != 0;
    if (l == nullptr) {
        // No such LUN: peripheral qualifier 3, nothing attached.
        if (evpd)
            return check_condition(r, SimSense{5, 0x25, 0});
        std::vector<uint8_t> d(36, 0);
        d[0] = 0x7F;
        d[4] = 31;
        return data_in(r, d, alloc);
    }
    if (!evpd) {
        std::vector<uint8_t> d(36, 0);
        d[0] = l->peripheral;
        d[2] = 6;
        d[3] = 2;
        d[4] = 31;
        put_padded(d, 8, 8, l->vendor);
        put_padded(d, 16, 16, l->product);
        put_padded(d, 32, 4, l->revision);
        return data_in(r, d, alloc);
    }
    std::vector<uint8_t> d(4, 0);
    d[0] = l->peripheral;
    d[1] = r->cdb[2];
    switch (r->cdb[2]) {
    case 0x00:
        d.insert(d.end(), {0x00, 0x80, 0x83});
        break;
    case 0x80:
        d.insert(d.end(), l->serial.begin(), l->serial.end());
        break;
    case 0x83: {
        std::vector<uint8_t> id = designator(t, *l);
        // The length fields are single bytes: 250 bytes plus the 4-byte designator header give
        // 254, which still fits.
        if (id.size() > 250)
            id.resize(250);
        d.insert(d.end(), {0x01, 0x03, 0x00, (uint8_t)id.size()}); // binary, LUN, NAA
        d.insert(d.end(), id.begin(), id.end());
        break;
    }
    default:
        return check_condition(r, SimSense{5, 0x24, 0});
    }
    // Set last, when the page is complete: the list of three page codes gives 3, and a 16-byte
    // designator with its header gives 20.
    d[3] = (uint8_t)(d.size() - 4);
    return data_in(r, d, alloc);
}

uint32_t read_capacity(XovScsiReq *r, const SimLun &l, bool sixteen)
{
    // The answer carries the last block address, not the count. The zero case keeps the
    // subtraction from wrapping to the highest 64-bit value.
    uint64_t last = l.blocks == 0 ? 0 : l.blocks - 1;
    if (!sixteen) {
        std::vector<uint8_t> d(8, 0);
        // A last address beyond 32 bits answers 0xFFFFFFFF, which tells the initiator to use READ
        // CAPACITY (16).
        put_be32(d.data(), last > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)last);
        put_be32(d.data() + 4, l.block_size);
        return data_in(r, d, 8);
    }
    std::vector<uint8_t> d(32, 0);
    put_be32(d.data(), (uint32_t)(last >> 32));
    put_be32(d.data() + 4, (uint32_t)last);
    put_be32(d.data() + 8, l.block_size);
    uint32_t alloc = ((uint32_t)r->cdb[10] << 24) | ((uint32_t)r->cdb[11] << 16) | ((uint32_t)r->cdb[12] << 8) |
                     r->cdb[13];
    return data_in(r, d, alloc);
}

// Two digits make one byte: "0aff" gives 0A FF. A single digit left at the end is ignored.
std::vector<uint8_t> bytes_of(const std::string &hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
    return out;
}

// WRITE BUFFER and READ BUFFER in data mode: the target keeps what was
// written (state file, ports.<host>.rw_buffer.<wwpn>) and reads it back;
// its first "miscompares" reads answer the bytes inverted.
uint32_t rw_buffer(const Description &d, const Host &h, XovScsiReq *r, const SimTarget &t)
{
    if ((r->cdb[1] & 0x1F) != 0x02)
        return check_condition(r, SimSense{5, 0x24, 0});
    uint32_t len = ((uint32_t)r->cdb[6] << 16) | ((uint32_t)r->cdb[7] << 8) | r->cdb[8];
    const std::string key = to_hex(t.wwpn, 8);
    if (r->cdb[0] == 0x3B) {
        uint32_t n = std::min<uint32_t>({len, r->data_len, XOV_SCSI_MAX_DATA});
        std::string data = to_hex(r->data, n);
        state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["rw_buffer"][key] = data; });
        r->data_len = 0;
        r->sense_len = 0;
        r->scsi_status = 0;
        return kStatusOk;
    }
    uint64_t read_no = 0;
    std::string stored;
    state_update(d.state_path, [&](json &s) {
        json &p = state_port(s, h.host_no);
        if (!p["rw_reads"].is_object())
            p["rw_reads"] = json::object();
        // Counts from 0 per target and is raised in the same update. With "miscompares" 2, reads 0
        // and 1 come back inverted and the third is plain. A write does not restart the count.
        read_no = p["rw_reads"].value(key, (uint64_t)0);
        p["rw_reads"][key] = read_no + 1;
        if (p.contains("rw_buffer") && p["rw_buffer"].contains(key))
            stored = p["rw_buffer"][key].get<std::string>();
    });
    std::vector<uint8_t> out = bytes_of(stored);
    // Cuts or zero-fills to the length asked for, so a read before any write starts from zeros.
    // The inversion below covers the fill too.
    out.resize(len, 0);
    if (read_no < t.rw_miscompares)
        for (auto &b : out)
            b = (uint8_t)~b;
    return data_in(r, out, len);
}

uint32_t scsi(const Description &d, const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovScsiReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovScsiReq *>(rec);
    // These lengths come from the caller and later bound copies to and from the record's arrays,
    // so they are checked before use.
    if (r->cdb_len == 0 || r->cdb_len > XOV_SCSI_MAX_CDB || r->data_len > XOV_SCSI_MAX_DATA ||
        r->sense_len > XOV_SCSI_MAX_SENSE || r->addressing > 1)
        return kStatusInvalidParam;
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = nullptr;
    uint16_t lun;
    if (r->addressing == 1) {
        t = find_target_wwpn(list, r->wwpn);
        lun = r->fc_lun;
    } else {
        // NVMe entries are passed over, so one with the same target id cannot hide an FCP target.
        // If several match, the last in the list is taken.
        for (const auto &x : list)
            if (x.target_id == r->target_id && !x.nvme)
                t = &x;
        lun = r->lun;
    }
    if (t == nullptr || t->nvme)
        return kStatusNoHost;
    const SimLun *l = t->find_lun(lun);
    // REPORT LUNS and INQUIRY are handled before the missing-LUN check because they have an answer
    // for a LUN that does not exist.
    switch (r->cdb[0]) {
    case 0xA0:
        return report_luns(r, *t);
    case 0x12:
        // Counted before the answer is built, so an inquiry that ends with CHECK CONDITION counts
        // too.
        if (t->count_inquiries) {
            const std::string key = to_hex(t->wwpn, 8);
            state_update(d.state_path, [&](json &s) {
                json &p = state_port(s, h.host_no);
                if (!p["inquiries"].is_object())
                    p["inquiries"] = json::object();
                p["inquiries"][key] = p["inquiries"].value(key, (uint64_t)0) + 1;
            });
        }
        return inquiry(r, *t, l);
    default:
        break;
    }
    if (l == nullptr)
        return check_condition(r, SimSense{5, 0x25, 0});
    switch (r->cdb[0]) {
    case 0x00:
        // "not_ready" affects this command and both capacity reads; INQUIRY, REPORT LUNS and the
        // buffer commands do not look at it.
        if (l->not_ready)
            return check_condition(r, l->sense);
        r->data_len = 0;
        r->scsi_status = 0;
        return kStatusOk;
    case 0x25:
        if (l->not_ready)
            return check_condition(r, l->sense);
        return read_capacity(r, *l, false);
    case 0x3B:
    case 0x3C:
        if (!t->rw_buffer)
            return check_condition(r, SimSense{5, 0x20, 0});
        return rw_buffer(d, h, r, *t);
    case 0x9E:
        // 0x9E is shared by several commands, told apart by the low five bits of byte 1; 0x10 is
        // READ CAPACITY (16).
        if ((r->cdb[1] & 0x1F) != 0x10)
            return check_condition(r, SimSense{5, 0x24, 0});
        if (l->not_ready)
            return check_condition(r, l->sense);
        return read_capacity(r, *l, true);
    default:
        return check_condition(r, SimSense{5, 0x20, 0});
    }
}

} // namespace

uint32_t answer_fc_scsi(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    return answer_for_host(d, id, rec, [&](const Host &h) -> uint32_t {
        if (id == XOV_CB_SCSI_PT)
            return scsi(d, h, rec, size);
        return kStatusNotSupported;
    });
}

} // namespace xovsim
