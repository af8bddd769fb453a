// Definitions of the test doubles of hooks.h.
#include <dlfcn.h>

#include <unistd.h>

#include <vector>

#include "hooks.h"

// Stands between the tests and four access-library calls: loopback, D-Port start, SCSI
// pass-through and SFP read. Each replacement first consults the one process-wide DiagHooks
// object, then records the call, answers it itself or hands it on to the library. Settings last
// until a test puts them back, so a test that sets a hook must also clear it. A separate helper
// collects console text by pointing the print sinks at a local string.
DiagHooks &diag_hooks()
{
    static DiagHooks h;
    return h;
}

extern "C" SDStatus SDRunDiagLoopbackPaced(uint32_t handle, uint32_t unused, uint16_t options, const void *xmit,
                                           uint32_t xfer_len, void *recv, uint32_t recv_len, uint32_t count,
                                           void *result, uint32_t *resets, uint32_t *waitSeconds)
{
    if (diag_hooks().record_loopback) {
        const uint8_t *p = static_cast<const uint8_t *>(xmit);
        // The frame is copied before the call goes on, so the record keeps the bytes as sent even
        // if the caller reuses its buffer.
        diag_hooks().loopback_calls.push_back({options, std::vector<uint8_t>(p, p + xfer_len), count});
    }
    using Fn = SDStatus (*)(uint32_t, uint32_t, uint16_t, const void *, uint32_t, void *, uint32_t, uint32_t, void *,
                            uint32_t *, uint32_t *);
    // RTLD_NEXT finds the next definition after this one; a plain call by name would come back
    // here and recurse. The static keeps the lookup to the first call.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDRunDiagLoopbackPaced"));
    return real(handle, unused, options, xmit, xfer_len, recv, recv_len, count, result, resets, waitSeconds);
}

extern "C" SDStatus SDStartDportDiagEx(uint32_t handle, uint32_t unused, void *result, uint32_t *waitSeconds)
{
    // The hook has no parameter for the wait, so it is set to 0 here and a paced caller is not
    // left with an unset value.
    if (diag_hooks().dport_v1) {
        *waitSeconds = 0;
        return diag_hooks().dport_v1(handle, unused, result);
    }
    using Fn = SDStatus (*)(uint32_t, uint32_t, void *, uint32_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDStartDportDiagEx"));
    return real(handle, unused, result, waitSeconds);
}

extern "C" SDStatus SDSendScsiPassThruFC(uint32_t handle, FcAddress *addr, const uint8_t *cdb, uint32_t cdb_len,
                                         const void *write_buf, uint32_t write_len, void *read_buf, uint32_t read_len,
                                         uint8_t *sense, uint32_t sense_len)
{
    DiagHooks &h = diag_hooks();
    if (h.record_scsi) {
        h.scsi_calls.push_back({std::vector<uint8_t>(cdb, cdb + cdb_len), *addr, write_len, read_len, sense_len});
        if (h.scsi_delay_us != 0)
            usleep(h.scsi_delay_us);
        // Counts down only while recording is on, and after the call was recorded. With 2 set, the
        // first two calls are listed and answer the failure status, and the third is listed and
        // reaches the library.
        if (h.scsi_fail_first > 0) {
            h.scsi_fail_first--;
            return h.scsi_fail_status;
        }
    }
    using Fn = SDStatus (*)(uint32_t, FcAddress *, const uint8_t *, uint32_t, const void *, uint32_t, void *, uint32_t,
                            uint8_t *, uint32_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDSendScsiPassThruFC"));
    return real(handle, addr, cdb, cdb_len, write_buf, write_len, read_buf, read_len, sense, sense_len);
}

namespace {
std::string *g_printed = nullptr;
void append_printed(const char *text)
{
    if (g_printed != nullptr && text != nullptr)
        *g_printed += text;
}
} // namespace

std::string capture_printed(const std::function<void()> &fn)
{
    std::string text;
    g_printed = &text;
    core_set_print_sinks(append_printed, append_printed);
    fn();
    // Both sinks end up null, whatever was installed before, so a test with its own sink must
    // install it again afterwards. g_printed is cleared too because text is about to go out of
    // scope.
    core_set_print_sinks(nullptr, nullptr);
    g_printed = nullptr;
    return text;
}

extern "C" SDStatus SDGetSFPData(uint32_t handle, uint32_t unused, void *buf, uint32_t size)
{
    if (diag_hooks().sfp_read)
        return diag_hooks().sfp_read(handle, buf, size);
    using Fn = SDStatus (*)(uint32_t, uint32_t, void *, uint32_t);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDGetSFPData"));
    return real(handle, unused, buf, size);
}
