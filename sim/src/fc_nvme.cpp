// NVMe answers of the simulated driver: controller numbers (74), queue ids
// (75), the Identify commands of the NVMe pass-through (76: controller,
// namespace, active namespace list) and the port's NVMe host identity (80).
#include "sim_targets.h"

#include "json_values.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>

namespace xovsim {
namespace {

// Least data length an Identify may ask for, the part of the buffer that is cleared and filled,
// and the cap on the namespace list: 4096 / 4 = 1024 ids.
constexpr uint32_t kIdentifySize = 4096;

// Null both for an unknown port name and for a target without NVMe, so callers answer the two
// alike.
const SimTarget *nvme_target(const std::vector<SimTarget> &list, const uint8_t *wwpn)
{
    const SimTarget *t = find_target_wwpn(list, wwpn);
    return (t != nullptr && t->nvme) ? t : nullptr;
}

// The result points into t.ctrls and is valid only as long as the target is.
const SimCtrl *find_ctrl(const SimTarget &t, uint32_t number)
{
    for (const auto &c : t.ctrls)
        if (c.number == number)
            return &c;
    return nullptr;
}

// Fills the whole width with no terminating null and cuts longer text: "AB" in width 4 becomes A,
// B and two spaces.
void put_padded(uint8_t *p, size_t width, const std::string &text)
{
    for (size_t i = 0; i < width; i++)
        p[i] = i < text.size() ? (uint8_t)text[i] : ' ';
}

uint32_t ctrl_nums(const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovNvmeCtrlNumsReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovNvmeCtrlNumsReq *>(rec);
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = nvme_target(list, r->key.wwpn);
    if (t == nullptr)
        return kStatusNoHost;
    // The count returned is that of the numbers written, so a target with more controllers than
    // the record holds reports the cut number.
    size_t n = std::min<size_t>(t->ctrls.size(), XOV_NVME_CTRL_NUMS_MAX);
    r->count = (uint32_t)n;
    for (size_t i = 0; i < n; i++)
        r->ctrl_nums[i] = t->ctrls[i].number;
    return kStatusOk;
}

uint32_t queue_ids(const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovNvmeQueueIdsReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovNvmeQueueIdsReq *>(rec);
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = nvme_target(list, r->key.wwpn);
    const SimCtrl *c = t ? find_ctrl(*t, r->key.ctrl_num) : nullptr;
    if (c == nullptr)
        return kStatusNoHost;
    memset(r->bitmap, 0, sizeof r->bitmap);
    uint32_t count = 0;
    // Ids beyond the bitmap are left out of both the bitmap and the count.
    for (uint16_t q : c->queues) {
        if (q >= XOV_NVME_QID_BITMAP * 8)
            continue;
        uint8_t &byte = r->bitmap[q / 8];
        // Tested before the bit is set, so an id listed twice counts once. Queue 10 is bit 2 of
        // byte 1.
        if (!(byte & (1u << (q % 8))))
            count++;
        byte |= (uint8_t)(1u << (q % 8));
    }
    r->count = count;
    return kStatusOk;
}

// Writes only some fields of the Identify Controller layout and relies on the caller having zeroed
// the buffer: the gaps read as zero, and so does the rest of a subsystem name shorter than 256
// bytes.
void identify_controller(const SimTarget &t, uint8_t *d)
{
    memcpy(d, &t.vendor_id, 2);
    memcpy(d + 2, &t.subsystem_vendor_id, 2);
    put_padded(d + 4, 20, t.id_serial);
    put_padded(d + 24, 40, t.id_model);
    put_padded(d + 64, 8, t.id_firmware);
    memcpy(d + 73, t.oui, 3);
    memcpy(d + 100, t.id_data100, 16);
    memcpy(d + 768, t.id_nqn.data(), std::min<size_t>(t.id_nqn.size(), 256));
}

// Checks go from target to controller and queue, then the command. A missing target or namespace
// gives kStatusNoHost; an unknown controller, an unlisted queue or an unsupported command gives
// kStatusInvalidParam.
uint32_t passthru(const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovNvmePtReq))
        return kStatusInvalidParam;
    XovNvmeCmd &c = reinterpret_cast<XovNvmePtReq *>(rec)->cmd;
    const std::vector<SimTarget> &list = port_targets(h, false);
    const SimTarget *t = nvme_target(list, c.wwpn);
    if (t == nullptr)
        return kStatusNoHost;
    const SimCtrl *ctrl = find_ctrl(*t, c.ctrl_num);
    if (ctrl == nullptr || std::find(ctrl->queues.begin(), ctrl->queues.end(), c.qid) == ctrl->queues.end())
        return kStatusInvalidParam;
    // The low byte of cdw0 is the opcode, 0x06 being Identify; the other bits are ignored.
    if ((c.cdw0 & 0xFF) != 0x06 || c.data_len < kIdentifySize || c.data_len > XOV_NVME_DATA_MAX)
        return kStatusInvalidParam;
    // Refusals above leave the caller's data as it was; those below leave it zeroed.
    memset(c.data, 0, kIdentifySize);
    switch (c.cdw10 & 0xFF) {
    case 1:
        identify_controller(*t, c.data);
        return kStatusOk;
    case 0:
        for (const auto &ns : t->namespaces) {
            // Id 0 never matches, even if described; of duplicates the first one answers.
            if (ns.nsid != c.nsid || ns.nsid == 0)
                continue;
            memcpy(c.data, &ns.size, 8);
            memcpy(c.data + 8, &ns.capacity, 8);
            memcpy(c.data + 16, &ns.utilization, 8);
            // The block size as a power of two: 9 means 512 bytes, 12 means 4096. The format index
            // at byte 26 stays zero and so selects format 0.
            c.data[130] = ns.lba_shift; // LBA format 0
            return kStatusOk;
        }
        return kStatusNoHost;
    case 2: {
        // Active namespace ids above the given one, ascending, at most 1024.
        std::vector<uint32_t> ids;
        for (const auto &ns : t->namespaces)
            if (ns.nsid > c.nsid)
                ids.push_back(ns.nsid);
        std::sort(ids.begin(), ids.end());
        // unique drops only adjacent duplicates, hence the sort first.
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // Listed ids are above c.nsid and so never 0; the zeros after them end the list. With ids
        // 1, 2 and 5, a given 2 returns just 5.
        for (size_t i = 0; i < ids.size() && i < kIdentifySize / 4; i++)
            memcpy(c.data + 4 * i, &ids[i], 4);
        return kStatusOk;
    }
    default:
        return kStatusInvalidParam;
    }
}

uint32_t host_info(const Host &h, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovNvmeHostReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovNvmeHostReq *>(rec);
    // A port with no described identity, or an empty one, answers as not supported.
    json nh = h.raw.value("nvme_host", json::object());
    if (nh.empty())
        return kStatusNotSupported;
    memset(r->info, 0, sizeof r->info);
    get_bytes(nh, "host_id", r->info, 16);
    std::string nqn = get_text(nh, "nqn", "");
    memcpy(r->info + 16, nqn.data(), std::min<size_t>(nqn.size(), 255));
    return kStatusOk;
}

} // namespace

// Each handler checks size against its own record type before using the fields, as the records
// differ by callback.
uint32_t answer_fc_nvme(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    return answer_for_host(d, id, rec, [&](const Host &h) -> uint32_t {
        switch (id) {
        case XOV_CB_NVME_CTRL_NUMS: return ctrl_nums(h, rec, size);
        case XOV_CB_NVME_QUEUE_IDS: return queue_ids(h, rec, size);
        case XOV_CB_NVME_PT: return passthru(h, rec, size);
        case XOV_CB_NVME_HOST: return host_info(h, rec, size);
        }
        return kStatusNotSupported;
    });
}

} // namespace xovsim
