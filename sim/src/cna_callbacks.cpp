// Converged adapter callbacks: 16 port data, 17 running MPI and EDC
// versions, 18 DCBX block, 19 XGMAC statistics (from the port's "cna"
// object and the adapter's "cna_versions", the counters also by offset),
// 20 extended serdes registers;
// and FC 54, the serdes registers. Register writes are kept per adapter in
// the state file.
#include "cna_callbacks.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace xovsim {
namespace {

// Absent keys and non-objects give one shared null, so lookups can be chained without tests in
// between. Otherwise the reference points into o, which must outlive its use.
const json &member(const json &o, const char *key)
{
    static const json null_obj;
    if (!o.is_object())
        return null_obj;
    auto it = o.find(key);
    return it == o.end() ? null_obj : *it;
}

// One component version: a list of bytes (major, minor, sub-minor, ...).
void version_entry(const json &versions, const char *key, uint16_t code, XovCnaVersionEntry &e)
{
    // Cleared before the list is looked at, so a component the description leaves out is answered
    // as all zeros, with valid 0. A list such as [1, 2, 3] gives valid 1, length 3 and those bytes
    // at the start of version; an empty list is still valid, with length 0.
    memset(&e, 0, sizeof e);
    const json &v = member(versions, key);
    if (!v.is_array())
        return;
    if (v.size() > sizeof e.version)
        throw std::runtime_error(std::string("\"cna_versions.") + key + "\" longer than 16 bytes");
    e.code = code;
    e.valid = 1;
    e.length = (uint16_t)v.size();
    for (size_t i = 0; i < v.size(); i++)
        e.version[i] = (uint8_t)to_u64(v[i], key);
}

// A register's value: the last write kept in the state file, else the
// description's value, else 0.
uint32_t register_value(const Description &d, const Adapter &a, const char *key, uint32_t addr)
{
    std::string reg = std::to_string(addr);
    // Holding the snapshot keeps the document alive while written refers into it.
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &s = *held;
    const json &written = member(state_adapter(s, a.key), key);
    if (written.is_object() && written.contains(reg))
        return written[reg].get<uint32_t>();
    const json &desc = member(a.raw, key);
    if (desc.is_object()) {
        // The description's keys are compared as numbers, since they need not be spelled in the
        // decimal form the state file uses. That rules out a plain find.
        for (auto it = desc.begin(); it != desc.end(); ++it)
            if (to_u64(json(it.key()), key) == addr)
                return (uint32_t)to_u64(it.value(), key);
    }
    return 0;
}

void register_write(const Description &d, const Adapter &a, const char *key, uint32_t addr, uint32_t value)
{
    // Decimal text, the same key form register_value looks up: address 16 is kept under "16".
    std::string reg = std::to_string(addr);
    state_update(d.state_path, [&](json &s) { state_adapter(s, a.key)[key][reg] = value; });
}

// The XGMAC counters given by offset as 64-bit values over the blob; with
// a step, each read adds step times the reads before it (kept per port in
// the state file as "xgmac_reads"), so successive reads differ.
void xgmac_counters(const Description &d, const Host &h, const json &cna, uint8_t *out, size_t width)
{
    const json &counters = member(cna, "xgmac_counters");
    if (!counters.is_object())
        return;
    uint64_t step = 0, reads = 0;
    const json &s = member(cna, "xgmac_step");
    if (!s.is_null())
        step = to_u64(s, "xgmac_step");
    // Counting costs a state file update, so it is done only when there is a step. reads takes the
    // count before the increment: a value of 100 with step 5 answers 100, then 105, then 110.
    if (step != 0) {
        state_update(d.state_path, [&](json &st) {
            json &p = state_port(st, h.host_no);
            reads = p.contains("xgmac_reads") ? p["xgmac_reads"].get<uint64_t>() : 0;
            p["xgmac_reads"] = reads + 1;
        });
    }
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        uint64_t at = to_u64(json(it.key()), "xgmac_counters");
        // Eight bytes must fit from the offset on: a block of 256 bytes would take offsets up to
        // 248. Counters visited before a refused offset are already in the block.
        if (at > width - 8)
            throw std::runtime_error("\"xgmac_counters\" offset " + it.key() + " past the block");
        // Unsigned arithmetic: a sum past 64 bits wraps round. The bytes go out lowest first, so
        // 0x0102 is stored as 02 01 and six zeros.
        uint64_t v = to_u64(it.value(), "xgmac_counters") + step * reads;
        for (int i = 0; i < 8; i++)
            out[at + i] = (uint8_t)(v >> (8 * i));
    }
}

// Command 1 reads and 2 writes; any other is refused. The registers belong to the adapter, so a
// value written through one port is read back through its other ports.
uint32_t serdes_ex(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovSerdesExReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovSerdesExReq *>(rec);
    if (r->cmd == 1) {
        r->data = register_value(d, a, "serdes_ex", r->addr);
        return kStatusOk;
    }
    if (r->cmd == 2) {
        register_write(d, a, "serdes_ex", r->addr, r->data);
        return kStatusOk;
    }
    return kStatusInvalidParam;
}

} // namespace

// Works as serdes_ex does but under the key "serdes", so the two register sets stay apart. An
// exception from a malformed value passes on to the caller, unlike in answer_cna.
uint32_t answer_fc_serdes(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovSerdesReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovSerdesReq *>(rec);
    if (r->cmd == 1) {
        // Values are looked up with 32 bits but answered with 16: 0x12345 in the description reads
        // as 0x2345.
        r->data = (uint16_t)register_value(d, a, "serdes", r->addr);
        return kStatusOk;
    }
    if (r->cmd == 2) {
        register_write(d, a, "serdes", r->addr, r->data);
        return kStatusOk;
    }
    return kStatusInvalidParam;
}

uint32_t answer_cna(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    // The exact size match comes before anything is read from rec, so the host number and the
    // record casts below stay inside it.
    if (id < XOV_CNA_FIRST_CB || id >= XOV_CNA_FIRST_CB + XOV_CNA_NUM_CB || size != xov_cna_record_size(id))
        return kStatusNotSupported;
    uint64_t host_no;
    memcpy(&host_no, rec, 8);
    const Host *h = d.find_host(host_no);
    if (h == nullptr)
        return kStatusNoHost;
    const Adapter &a = *d.adapters[h->adapter];
    const json &cna = member(h->raw, "cna");
    // Malformed description values are found only now, when the callback needs them. They end as a
    // status for this one callback, with the reason on stderr.
    try {
        switch (id) {
        case XOV_CNA_CB_PORT: {
            auto *r = reinterpret_cast<XovCnaPortReq *>(rec);
            memset(r->data, 0, sizeof r->data);
            if (cna.is_object())
                hex_into(cna, "port_data", r->data, sizeof r->data);
            return kStatusOk;
        }
        case XOV_CNA_CB_VERSIONS: {
            auto *r = reinterpret_cast<XovCnaVersionsReq *>(rec);
            const json &v = member(a.raw, "cna_versions");
            version_entry(v, "mpi", 0x40, r->mpi);
            version_entry(v, "edc", 0x45, r->edc);
            return kStatusOk;
        }
        case XOV_CNA_CB_DCBX:
        case XOV_CNA_CB_XGMAC: {
            auto *r = reinterpret_cast<XovCnaBlockReq *>(rec);
            memset(r->data, 0, sizeof r->data);
            if (cna.is_object())
                hex_into(cna, id == XOV_CNA_CB_DCBX ? "dcbx" : "xgmac", r->data, sizeof r->data);
            // Must follow hex_into: each counter overwrites eight bytes of the blob just laid
            // down.
            if (id == XOV_CNA_CB_XGMAC)
                xgmac_counters(d, *h, cna, r->data, sizeof r->data);
            return kStatusOk;
        }
        case XOV_CNA_CB_SERDES_EX:
            return serdes_ex(d, a, rec, size);
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "xovsim: cna callback %llu: %s\n", (unsigned long long)id, e.what());
        return kStatusInvalidParam;
    }
    return kStatusNotSupported;
}

} // namespace xovsim
