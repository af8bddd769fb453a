// Test seams shared by the three deliverables: a scratch root for fixed
// paths and a scale for the sleeps of retry loops. Both change nothing
// while their environment variables are unset.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <errno.h>
#include <string>

namespace fcm {

// FCM_ROOT=/some/dir makes "/etc/x" become "/some/dir/etc/x".
inline std::string path(const char *fixed)
{
    const char *root = getenv("FCM_ROOT");
    if (root == nullptr || root[0] == '\0' || fixed == nullptr || fixed[0] != '/')
        return fixed ? std::string(fixed) : std::string();
    std::string out(root);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    out += fixed;
    return out;
}

// FCM_SLEEP_SCALE=0.001 shortens every wait a thousand times; the waits
// keep their number and order.
inline void sleep_us(unsigned long long usec)
{
    const char *scale = getenv("FCM_SLEEP_SCALE");
    if (scale != nullptr && scale[0] != '\0') {
        double f = strtod(scale, nullptr);
        if (f >= 0.0 && f < 1.0)
            usec = (unsigned long long)((double)usec * f);
    }
    struct timespec ts;
    ts.tv_sec = (time_t)(usec / 1000000ULL);
    ts.tv_nsec = (long)((usec % 1000000ULL) * 1000ULL);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace fcm
