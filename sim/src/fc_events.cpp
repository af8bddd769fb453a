// Event requests of the simulated driver. A test queues events for a port
// in the state file (ports.<host>.events, oldest first); callback 36 hands
// out as many as the caller's length holds and removes them, so each event
// is delivered once, to whichever process asks first.
#include "fc_callbacks.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <string.h>

namespace xovsim {
namespace {

// One queued event: {"code": "0x8010", "data": "hex, 4 bytes", "data2": "hex, 4 bytes"}
// or just its code.
XovEvent event_of(const json &e)
{
    XovEvent ev;
    memset(&ev, 0, sizeof ev);
    if (e.is_object()) {
        ev.code = get_num<uint32_t>(e, "code", 0);
        get_bytes(e, "data", ev.data, sizeof ev.data);
        get_bytes(e, "data2", ev.data2, sizeof ev.data2);
    } else {
        ev.code = (uint32_t)to_u64(e, "events");
    }
    return ev;
}

uint32_t event_reg(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovEventRegReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovEventRegReq *>(rec);
    uint32_t enable = r->enable;
    state_update(d.state_path, [&](json &s) { state_port(s, h.host_no)["events_registered"] = enable != 0; });
    r->detail = 0;
    return kStatusOk;
}

uint32_t event_get(const Description &d, const Host &h, const Adapter &, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovEventGetReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovEventGetReq *>(rec);
    size_t room = r->length / sizeof(XovEvent);
    if (room > XOV_EVENT_DATA_SIZE / sizeof(XovEvent))
        room = XOV_EVENT_DATA_SIZE / sizeof(XovEvent);
    r->length = 0;

    // Most polls find nothing: look before taking the write lock.
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &port = state_port(state, h.host_no);
    if (!port.is_object() || !port.contains("events") || port["events"].empty() || room == 0)
        return kStatusOk;

    size_t taken = 0;
    state_update(d.state_path, [&](json &s) {
        json &queue = state_port(s, h.host_no)["events"];
        if (!queue.is_array())
            return;
        while (taken < room && !queue.empty()) {
            XovEvent ev = event_of(queue[0]);
            memcpy(r->events + taken * sizeof ev, &ev, sizeof ev);
            queue.erase(queue.begin());
            taken++;
        }
    });
    r->length = (uint16_t)(taken * sizeof(XovEvent));
    return kStatusOk;
}

} // namespace

HostAnswer event_answer(uint64_t id)
{
    switch (id) {
    case XOV_CB_EVENT_REG: return event_reg;
    case XOV_CB_EVENT_GET: return event_get;
    default: return nullptr;
    }
}

} // namespace xovsim
