// Test seams shared by the three deliverables: a scratch root for fixed
// paths, a scale for the sleeps of retry loops and a clock that tests can
// stand still. All change nothing while their environment variables are
// unset.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <errno.h>
#include <sys/stat.h>
#include <mutex>
#include <string>

namespace fcm {

// FCM_CLOCK=<seconds since the epoch> stands the clock at that second.
// While it is set, every sleep_us moves it on by the whole time asked for
// (before FCM_SLEEP_SCALE), until FCM_CLOCK is given another value or is
// seen unset; pause_us does not move it.
struct ClockSeam {
    std::mutex lock;
    std::string base;
    unsigned long long slept_us = 0;
};

inline ClockSeam &clock_seam()
{
    static ClockSeam seam;
    return seam;
}

// The current time in seconds: the standing clock when FCM_CLOCK is set,
// else the system clock.
inline time_t now()
{
    const char *fixed = getenv("FCM_CLOCK");
    ClockSeam &c = clock_seam();
    if (fixed == nullptr || fixed[0] == '\0') {
        std::lock_guard<std::mutex> g(c.lock);
        c.base.clear(); // a clock set again later starts afresh
        return time(nullptr);
    }
    std::lock_guard<std::mutex> g(c.lock);
    if (c.base != fixed) {
        c.base = fixed;
        c.slept_us = 0;
    }
    return (time_t)strtoll(fixed, nullptr, 10) + (time_t)(c.slept_us / 1000000ULL);
}

// The local broken-down time of now(); false when it cannot be computed.
inline bool local_now(struct tm *out)
{
    time_t t = now();
    return localtime_r(&t, out) != nullptr;
}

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

// Makes the folders of a host that the libraries and the daemon write in
// (etc, tmp, var/tmp, var/log) where FCM_ROOT lacks them, tmp and var/tmp
// open to all with the sticky bit as on a host. made lists those made
// ("etc, tmp"). False, with the reason in error, when FCM_ROOT names no
// folder or one cannot be made. Nothing to do while FCM_ROOT is unset.
inline bool make_root_folders(std::string &made, std::string &error)
{
    made.clear();
    error.clear();
    const char *root = getenv("FCM_ROOT");
    if (root == nullptr || root[0] == '\0')
        return true;
    struct stat st;
    if (stat(root, &st) != 0) {
        error = std::string("FCM_ROOT ") + root + " is not a folder: " + strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = std::string("FCM_ROOT ") + root + " is not a folder";
        return false;
    }
    static const struct {
        const char *name;
        mode_t mode;
    } kFolders[] = {{"/etc", 0755}, {"/tmp", 01777}, {"/var", 0755}, {"/var/tmp", 01777}, {"/var/log", 0755}};
    for (const auto &f : kFolders) {
        const std::string dir = path(f.name);
        if (mkdir(dir.c_str(), f.mode) != 0) {
            if (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            error = "cannot make " + dir + ": " + strerror(errno);
            return false;
        }
        // mkdir takes the umask off.
        if (chmod(dir.c_str(), f.mode) != 0) {
            error = "cannot set the mode of " + dir + ": " + strerror(errno);
            return false;
        }
        if (strcmp(f.name, "/var") != 0)
            made += std::string(made.empty() ? "" : ", ") + (f.name + 1);
    }
    return true;
}

// FCM_KERNEL_RELEASE=4.19.0 stands in for the kernel release the host
// reports (uname), for the tests of the platform-driver checks.
inline std::string kernel_release(const char *actual)
{
    const char *fixed = getenv("FCM_KERNEL_RELEASE");
    if (fixed != nullptr && fixed[0] != '\0')
        return fixed;
    return actual != nullptr ? std::string(actual) : std::string();
}

// FCM_SLEEP_SCALE=0.001 shortens every wait a thousand times; the waits
// keep their number and order.
//
// The wait of a background poll that runs beside every operation (the
// access library's event thread): it leaves a standing clock standing,
// which would otherwise move by as many rounds as the scheduler lets the
// poll run.
inline void pause_us(unsigned long long usec)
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

// The wait of the code's retries and polls: it moves a standing clock on.
inline void sleep_us(unsigned long long usec)
{
    const char *fixed = getenv("FCM_CLOCK");
    if (fixed != nullptr && fixed[0] != '\0') {
        ClockSeam &c = clock_seam();
        std::lock_guard<std::mutex> g(c.lock);
        if (c.base != fixed) {
            c.base = fixed;
            c.slept_us = 0;
        }
        c.slept_us += usec;
    }
    pause_us(usec);
}

} // namespace fcm
