// Fault rule selection and the per-process counts of faults.h.
#include "faults.h"

#include "json_values.h"

#include "xov_driver.h"

#include <map>
#include <mutex>
#include <string.h>
#include <string>

namespace xovsim {
namespace {

// Decides whether a simulated callback or init fails, and by which rule of the description. A
// callback walks the rules in order, touches_region narrows region rules to flash chunks that
// overlap them, and take spends one call of the rule found. g_mutex guards g_identity and g_fired,
// so take runs only under it. fault_alter_write uses just its arguments and takes no lock.
std::mutex g_mutex;
std::string g_identity;
std::map<std::string, int64_t> g_fired; // rule key -> calls it has failed

// Takes one call of the rule when it has calls left (g_mutex held).
bool take(const std::string &key, int64_t count)
{
    // The first use of a key creates its count at 0.
    int64_t &fired = g_fired[key];
    // A negative count never runs out. With count 2 the calls that find fired at 0 and 1 pass, and
    // the next is refused.
    if (count >= 0 && fired >= count)
        return false;
    fired++;
    return true;
}

// The span [start, end) of a region in the layout table of the host's
// adapter; false when the table does not list it.
bool region_span(const Description &d, uint64_t host, uint32_t region, uint64_t *start, uint64_t *end)
{
    const Host *h = d.find_host(host);
    if (h == nullptr || h->adapter >= d.adapters.size())
        return false;
    const json &raw = d.adapters[h->adapter]->raw;
    if (!raw.contains("flash") || !raw["flash"].is_object() || !raw["flash"].contains("flt"))
        return false;
    json regions = raw["flash"]["flt"].value("regions", json::array());
    for (const auto &r : regions) {
        if (get_num<uint32_t>(r, "code", 0) != region)
            continue;
        *start = get_num<uint64_t>(r, "start", 0);
        *end = *start + get_num<uint64_t>(r, "size", 0);
        return true;
    }
    return false;
}

// The chunk [from, to) of a flash read or write record.
bool chunk_span(uint64_t id, const uint8_t *rec, uint32_t size, uint64_t *from, uint64_t *to)
{
    if ((id != XOV_CB_FLASH_READ && id != XOV_CB_FLASH_WRITE) || rec == nullptr || size < sizeof(XovFlashReq))
        return false;
    const auto *r = reinterpret_cast<const XovFlashReq *>(rec);
    *from = r->start + r->chunk_offset;
    *to = *from + r->chunk_len;
    return true;
}

bool touches_region(const Description &d, const FaultRule &r, uint64_t host, const uint8_t *rec, uint32_t size)
{
    uint64_t from, to, start, end;
    if (!chunk_span(r.id, rec, size, &from, &to) || !region_span(d, host, r.region, &start, &end))
        return false;
    // Both spans exclude their end: a chunk [0x100, 0x200) does not touch a region that starts at
    // 0x200.
    return from < end && start < to;
}

} // namespace

void faults_use_description(const Description &d)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (d.identity != g_identity) {
        g_identity = d.identity;
        g_fired.clear();
    }
}

const FaultRule *fault_for_callback(const Description &d, bool cna, uint64_t id, uint64_t host, const uint8_t *rec,
                                    uint32_t size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto &r : d.rules) {
        if (r.cna != cna || r.id != id || (!r.any_host && r.host != host))
            continue;
        // A region rule for the CNA signature never matches, since only FC flash records carry a
        // chunk.
        if (r.has_region && (cna || !touches_region(d, r, host, rec, size)))
            continue;
        // A used-up rule does not end the search, so a later matching rule can still apply. The
        // pointer returned lives only as long as d.
        if (take("cb" + std::to_string(r.index), r.count))
            return &r;
    }
    return nullptr;
}

void fault_alter_write(const Description &d, const FaultRule &r, uint8_t *rec, uint32_t size)
{
    uint64_t from, to, start = 0, end = 0;
    if (r.id != XOV_CB_FLASH_WRITE || !chunk_span(r.id, rec, size, &from, &to))
        return;
    uint64_t host;
    memcpy(&host, rec, 8);
    if (r.has_region && !region_span(d, host, r.region, &start, &end))
        return;
    // For a chunk [0x1000, 0x1400) and a region from 0x1200, this alters data[0x200]. Without a
    // region, start is 0 and the first byte is taken.
    uint64_t at = start > from ? start : from;
    if (at >= to || (r.has_region && at >= end))
        return;
    auto *w = reinterpret_cast<XovFlashReq *>(rec);
    w->data[at - from] ^= r.alter;
}

int fault_for_init(const Description &d, bool cna)
{
    const InitFault &f = cna ? d.init_cna : d.init_fc;
    if (!f.set)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return take(cna ? "init-cna" : "init-fc", f.count) ? f.code : 0;
}

} // namespace xovsim
