// Fault rule selection and the per-process counts of faults.h.
#include "faults.h"

#include <map>
#include <mutex>
#include <string>

namespace xovsim {
namespace {

std::mutex g_mutex;
std::string g_identity;
std::map<std::string, int64_t> g_fired; // rule key -> calls it has failed

// Takes one call of the rule when it has calls left (g_mutex held).
bool take(const std::string &key, int64_t count)
{
    int64_t &fired = g_fired[key];
    if (count >= 0 && fired >= count)
        return false;
    fired++;
    return true;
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

const FaultRule *fault_for_callback(const Description &d, bool cna, uint64_t id, uint64_t host)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto &r : d.rules) {
        if (r.cna != cna || r.id != id || (!r.any_host && r.host != host))
            continue;
        if (take("cb" + std::to_string(r.index), r.count))
            return &r;
    }
    return nullptr;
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
