// Appends call-trace lines (call_trace.h); one write per line with
// O_APPEND, so lines of threads and processes never interleave.
#include "call_trace.h"

#include "xov_driver.h"
#include "xovsim.h"

#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace xovsim {
namespace {

std::atomic<XovsimFlashCopyObserver> g_copy_observer{nullptr};

// A flash record carries its chunk, any other record its whole size.
uint64_t data_bytes(bool cna, uint64_t id, const uint8_t *rec, uint32_t size)
{
    // The size test keeps the copy inside the record. A shorter flash record falls through and is
    // counted by its size.
    if (!cna && (id == XOV_CB_FLASH_READ || id == XOV_CB_FLASH_WRITE) && size >= sizeof(XovFlashReq)) {
        uint64_t chunk;
        memcpy(&chunk, rec + offsetof(XovFlashReq, chunk_len), sizeof chunk);
        return chunk;
    }
    return size;
}

} // namespace

// Tracing is best effort: with no path set, or a file that cannot be opened, the line is dropped
// and the callback goes on. rec must hold at least 8 bytes.
void trace_callback(bool cna, uint64_t id, const uint8_t *rec, uint32_t size)
{
    const char *path = getenv("XOV_SIM_TRACE");
    if (path == nullptr || path[0] == '\0')
        return;
    uint64_t first8;
    memcpy(&first8, rec, sizeof first8);
    // The longest line has 67 characters ("cna", three 20-digit numbers, three spaces, the
    // newline), so n stays below 80 and the remaining size given to snprintf cannot wrap.
    char line[80];
    int n = snprintf(line, sizeof line, "%s %" PRIu64 " %" PRIu64, cna ? "cna" : "fc", id, first8);
    const char *bytes = getenv("XOV_SIM_TRACE_BYTES");
    if (bytes != nullptr && strcmp(bytes, "1") == 0)
        n += snprintf(line + n, sizeof line - (size_t)n, " %" PRIu64, data_bytes(cna, id, rec, size));
    n += snprintf(line + n, sizeof line - (size_t)n, "\n");
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t w = write(fd, line, (size_t)n);
    (void)w;
    close(fd);
}

void report_flash_copy(const Adapter &a, uint64_t host_no, uint64_t address, uint64_t bytes, const void *data)
{
    // Loaded once, so an observer removed between the test and the call cannot leave a null
    // pointer to call.
    XovsimFlashCopyObserver observer = g_copy_observer.load(std::memory_order_acquire);
    if (observer == nullptr)
        return;
    // Lives on this stack frame: an observer must copy what it wants to keep.
    XovsimFlashCopy copy{a.key.c_str(), host_no, address, bytes, data};
    observer(&copy);
}

} // namespace xovsim

extern "C" void xovsim_observe_flash_copies(XovsimFlashCopyObserver observer)
{
    xovsim::g_copy_observer.store(observer, std::memory_order_release);
}
