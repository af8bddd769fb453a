// Definitions of the engine model of engine_model.h: the executable's
// SDCorvoMgt and SDGetHbaDevicePortProperty take the place of the access
// library's.
#include "engine_model.h"

#include <dlfcn.h>
#include <string.h>

// The single model is built on the first call and shared by the two exported functions below and
// the tests. What a test sets stays until a fresh EngineModel is assigned, as the fixture does
// before and after each test.
EngineModel &engine()
{
    static EngineModel m;
    return m;
}

size_t EngineModel::calls_of(uint16_t command) const
{
    size_t n = 0;
    for (const EngineCall &c : calls)
        n += c.command == command ? 1 : 0;
    return n;
}

std::vector<EngineCall> EngineModel::config_calls() const
{
    std::vector<EngineCall> out;
    for (const EngineCall &c : calls)
        if (c.command == 4 && c.operation == 2)
            out.push_back(c);
    return out;
}

namespace {

uint8_t *buffer_of(const SDCorvoRequest *req) { return reinterpret_cast<uint8_t *>((uintptr_t)req->data); }

SDStatus manage(EngineModel &m, SDCorvoRequest *req, EngineCall &call)
{
    uint8_t *buf = buffer_of(req);
    // The request is packed: its words are taken by value.
    uint32_t p0 = req->param[0], p1 = req->param[1];
    switch (req->operation) {
    case 0:
    case 1: {
        // The offset is taken in 64 bits. An address below the base would wrap to a huge value,
        // hence the separate lower check. A write of 4 bytes at 0x80000010 gives offset 0x10 and
        // ends at 0x14.
        uint64_t at = (uint64_t)req->param[0] - EngineModel::kMemoryBase;
        if (req->param[0] < EngineModel::kMemoryBase || at + req->total_byte_count > m.memory.size())
            return SD_ERR_INVALID_PARAMETER;
        if (req->operation == 0) {
            memcpy(buf, m.memory.data() + at, req->total_byte_count);
        } else {
            call.data.assign(buf, buf + req->total_byte_count);
            memcpy(m.memory.data() + at, buf, req->total_byte_count);
        }
        return SD_OK;
    }
    case 2: {
        auto it = m.config_status.find(p0);
        return it == m.config_status.end() ? SD_OK : it->second;
    }
    case 3: {
        auto it = m.info.find(std::make_pair(p0, p1));
        if (it == m.info.end())
            return SD_ERR_INVALID_PARAMETER;
        // The answer is cut to the length asked for, and bytes past it are left alone: a 3-byte
        // blob for a 32768-byte request copies 3 bytes.
        size_t n = it->second.size() < req->total_byte_count ? it->second.size() : req->total_byte_count;
        memcpy(buf, it->second.data(), n);
        if (m.info_sets_total)
            req->total_byte_count = (uint32_t)n;
        return SD_OK;
    }
    }
    return SD_ERR_INVALID_PARAMETER;
}

} // namespace

extern "C" SDStatus SDCorvoMgt(uint32_t handle, uint16_t op, SDCorvoRequest *req)
{
    EngineModel &m = engine();
    if (!m.on) {
        using Fn = SDStatus (*)(uint32_t, uint16_t, SDCorvoRequest *);
        // RTLD_NEXT finds the definition that this one hides. A forwarded call is not recorded.
        static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDCorvoMgt"));
        return real(handle, op, req);
    }
    // The hook runs before the answer is chosen, so it can still change what this very request
    // gets. The first request sees 0.
    if (m.on_call)
        m.on_call(m.calls.size());
    // The words are saved before the request is answered, because an information answer may
    // overwrite the total byte count.
    EngineCall call{handle, op, req->operation, {req->param[0], req->param[1], req->param[2]}, req->total_byte_count,
                    {}};
    SDStatus st = SD_OK;
    auto forced = m.command_status.find(op);
    // A forced status skips the command's own work: no version is filled in and no image is
    // copied, yet the call is still recorded.
    if (forced != m.command_status.end()) {
        st = forced->second;
    } else if (op == 1) {
    } else if (op == 2) {
        reinterpret_cast<SDCorvoVersionRequest *>(req)->version = m.version;
    } else if (op == 3) {
        const SDCorvoFwUpdateRequest *u = reinterpret_cast<const SDCorvoFwUpdateRequest *>(req);
        const uint8_t *image = reinterpret_cast<const uint8_t *>((uintptr_t)u->image);
        call.total = u->total_size;
        call.data.assign(image, image + u->total_size);
    } else if (op == 4) {
        st = manage(m, req, call);
    } else {
        st = SD_ERR_INVALID_PARAMETER;
    }
    m.calls.push_back(std::move(call));
    return st;
}

extern "C" SDStatus SDGetHbaDevicePortProperty(uint32_t handle, uint32_t unused, DevicePortProperty *prop)
{
    using Fn = SDStatus (*)(uint32_t, uint32_t, DevicePortProperty *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetHbaDevicePortProperty"));
    SDStatus st = real(handle, unused, prop);
    EngineModel &m = engine();
    if (st == SD_OK && m.on && !m.states.empty()) {
        // With states {0, 0, 4}, reads 0 to 3 report 0, 0, 4 and 4.
        size_t i = m.property_reads < m.states.size() ? m.property_reads : m.states.size() - 1;
        prop->FcoeEngineState = m.states[i];
    }
    // Reads that failed or had no state to report count too.
    if (m.on)
        m.property_reads++;
    return st;
}
