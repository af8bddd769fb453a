// Property callbacks of the simulated driver: 45 firmware record, 55 port
// extension (link states 1 and 4), 57 node extension (running MPI and PEP
// versions). Answered from the adapter and port keys of the description.
#include "fc_callbacks.h"

#include "json_values.h"

#include "xov_driver.h"

#include <string.h>

namespace xovsim {
namespace {

template <typename Req>
Req *as(uint8_t *rec, uint32_t size)
{
    return size >= sizeof(Req) ? reinterpret_cast<Req *>(rec) : nullptr;
}

uint32_t firmware(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovFirmwareReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(r->fw, 0, sizeof r->fw);
    get_bytes(a.raw, "firmware_record", r->fw, sizeof r->fw);
    return kStatusOk;
}

uint32_t port_ex(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovPortExReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(&r->port, 0, sizeof r->port);
    r->port.link_state1 = get_num<uint16_t>(port_keys(d, h, "link_state1"), "link_state1", 0);
    r->port.link_state4 = get_num<uint16_t>(port_keys(d, h, "link_state4"), "link_state4", 0);
    return kStatusOk;
}

uint32_t node_ex(const Description &, const Host &, const Adapter &a, uint8_t *rec, uint32_t size)
{
    auto *r = as<XovNodeExReq>(rec, size);
    if (r == nullptr)
        return kStatusInvalidParam;
    memset(&r->node, 0, sizeof r->node);
    get_bytes(a.raw, "running_mpi_version", r->node.running_mpi, 4);
    get_bytes(a.raw, "running_pep_version", r->node.running_pep, 4);
    return kStatusOk;
}

} // namespace

HostAnswer property_answer(uint64_t id)
{
    switch (id) {
    case XOV_CB_FIRMWARE: return firmware;
    case XOV_CB_PORT_EX: return port_ex;
    case XOV_CB_NODE_EX: return node_ex;
    default: return nullptr;
    }
}

const json &port_keys(const Description &d, const Host &h, const char *key)
{
    auto has = [key](const json &o) {
        auto it = o.find(key);
        return it != o.end() && !it->is_null();
    };
    if (has(h.raw) || !h.is_virtual)
        return h.raw;
    // The physical port is the last physical host listed before it.
    const Host *phy = nullptr;
    for (const Host &other : d.hosts) {
        if (&other == &h)
            break;
        if (!other.is_virtual)
            phy = &other;
    }
    return phy != nullptr ? phy->raw : h.raw;
}

} // namespace xovsim
