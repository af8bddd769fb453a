// The profiler: a stack of entered functions with one "Profile" line at
// each enter and exit, and the millisecond clock it measures with. Each
// thread keeps its own stack, so the lines of two threads that call into
// the library at once pair up with their own enters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/time.h>

#include "zelta.h"

namespace {

struct ProfilerNode {
    char name[128];
    xovTime start;
    ProfilerNode *next;
};

// Frees what a thread left on its stack when the thread ends.
struct ProfilerStack {
    ProfilerNode *top = nullptr;
    ~ProfilerStack()
    {
        while (top != nullptr) {
            ProfilerNode *n = top;
            top = n->next;
            free(n);
        }
    }
};

thread_local ProfilerStack t_stack;

void profile_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void profile_line(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    OSSLogMessage2(ZLOG_PROFILE, line);
}

// Pops to the node of name and writes its exit line; has_status adds the
// status to the line.
void profiler_exit(const char *name, bool has_status, int32_t status)
{
    if (name == nullptr)
        name = "";
    bool first = true;
    while (t_stack.top != nullptr) {
        ProfilerNode *n = t_stack.top;
        if (strcmp(n->name, name) == 0) {
            xovTime now;
            xovRTime(&now);
            int32_t ms = xovMSDiffRTime(&now, &n->start);
            if (has_status)
                profile_line("PROFILER EXIT FUNCTION %s %d ms  status=%d", name, ms, status);
            else
                profile_line("PROFILER EXIT FUNCTION %s %d ms", name, ms);
            t_stack.top = n->next;
            free(n);
            return;
        }
        if (first)
            profile_line("PROFILER ERROR - %s expected at top of stack, %s found instead", name, n->name);
        first = false;
        t_stack.top = n->next;
        free(n);
    }
    profile_line("PROFILER ERROR - %s not found in stack", name);
}

} // namespace

ZC_EXPORT void ProfilerEnterFunction(const char *name)
{
    if (name == nullptr)
        name = "";
    ProfilerNode *n = static_cast<ProfilerNode *>(calloc(1, sizeof(ProfilerNode)));
    profile_line("PROFILER ENTER FUNCTION %s", name);
    if (n == nullptr)
        return;
    core_copy(n->name, sizeof(n->name), name);
    xovRTime(&n->start);
    n->next = t_stack.top;
    t_stack.top = n;
}

ZC_EXPORT void ProfilerExitFunction(const char *name) { profiler_exit(name, false, 0); }

ZC_EXPORT void ProfilerExitFunction2(const char *name, int32_t status) { profiler_exit(name, true, status); }

ZC_EXPORT void xovRTime(xovTime *t)
{
    if (t == nullptr)
        return;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    t->tv_sec = tv.tv_sec;
    t->tv_nsec = (int64_t)(tv.tv_usec / 1000) * 1000000;
}

ZC_EXPORT int64_t xovIncRTime(xovTime *t, int32_t ms)
{
    if (t == nullptr)
        return 0;
    int64_t total = (int64_t)ms + t->tv_nsec / 1000000;
    t->tv_sec += total / 1000;
    t->tv_nsec = (total % 1000) * 1000000;
    if (t->tv_nsec < 0) {
        t->tv_sec -= 1;
        t->tv_nsec += 1000000000;
    }
    return t->tv_sec;
}

ZC_EXPORT uint32_t xovCompRTime(const xovTime *a, const xovTime *b)
{
    if (a->tv_sec != b->tv_sec)
        return (uint32_t)((uint64_t)a->tv_sec - (uint64_t)b->tv_sec);
    return (uint32_t)((uint64_t)a->tv_nsec - (uint64_t)b->tv_nsec);
}

ZC_EXPORT int32_t xovMSDiffRTime(const xovTime *a, const xovTime *b)
{
    // Each part in 32 bits, as the callers expect.
    int32_t secs = (int32_t)((uint32_t)a->tv_sec - (uint32_t)b->tv_sec);
    int32_t nsecs = (int32_t)((uint32_t)a->tv_nsec - (uint32_t)b->tv_nsec);
    return (int32_t)((uint32_t)secs * 1000u + (uint32_t)(nsecs / 1000000));
}

ZC_EXPORT int32_t xovmsleep(uint32_t ms)
{
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (suseconds_t)(ms % 1000) * 1000;
    return select(0, nullptr, nullptr, nullptr, &tv);
}
