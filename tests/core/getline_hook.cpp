// Definition of the failing line reader of getline_hook.h.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>

#include "getline_hook.h"

static std::atomic<int> g_failFrom{0};
static std::atomic<int> g_calls{0};

void fail_getline_from(int n)
{
    g_calls = 0;
    g_failFrom = n;
}

extern "C" ssize_t getline(char **line, size_t *capacity, FILE *stream)
{
    if (g_failFrom > 0 && ++g_calls >= g_failFrom) {
        errno = ENOMEM;
        return -1;
    }
    using Fn = ssize_t (*)(char **, size_t *, FILE *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getline"));
    return real(line, capacity, stream);
}
