// Appends call-trace lines (call_trace.h); one write per line with
// O_APPEND, so lines of threads and processes never interleave.
#include "call_trace.h"

#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace xovsim {

void trace_callback(bool cna, uint64_t id, uint64_t first8)
{
    const char *path = getenv("XOV_SIM_TRACE");
    if (path == nullptr || path[0] == '\0')
        return;
    char line[80];
    int n = snprintf(line, sizeof line, "%s %" PRIu64 " %" PRIu64 "\n", cna ? "cna" : "fc", id, first8);
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t w = write(fd, line, (size_t)n);
    (void)w;
    close(fd);
}

} // namespace xovsim
