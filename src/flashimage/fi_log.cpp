// Log lines of the image routines: the library log or the route in force.
#include "fi_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../core/core.h"

namespace {
thread_local const FiRoute *t_route = nullptr;
}

FiRouteScope::FiRouteScope(const FiRoute *route) : saved_(t_route) { t_route = route; }
FiRouteScope::~FiRouteScope() { t_route = saved_; }

const FiRoute *fi_route() { return t_route; }

void fi_log(int32_t type, const char *fmt, ...)
{
    if (fmt == nullptr)
        return;
    char text[256] = {0};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    const FiRoute *r = t_route;
    if (r == nullptr) {
        WEXOLogMessage(type, "%s", text);
        return;
    }
    if (r->sink == nullptr)
        return;
    for (uint32_t i = 0; i < r->rename_count; i++) {
        size_t n = strlen(r->renames[i].from);
        if (strncmp(text, r->renames[i].from, n) != 0 || text[n] != ':')
            continue;
        char renamed[256];
        snprintf(renamed, sizeof(renamed), "%s%s", r->renames[i].to, text + n);
        memcpy(text, renamed, sizeof(text));
        break;
    }
    int32_t level = type == CORE_MSG_ERROR && !r->errors_at_debug ? 3 : 0;
    r->sink(level, text);
}
