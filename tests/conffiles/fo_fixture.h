// Fixture of the failover tests: the double of the older driver entry
// points switched on over a cleared instance table, a scratch root behind
// the path seam with a recording module dependency tool, and heap lists.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "compat_double.h"
#include "scratch_dir.h"
#include "test_util.h"

template <typename T>
struct HeapList {
    HeapList() : p(static_cast<T *>(calloc(1, sizeof(T)))) {}
    ~HeapList() { free(p); }
    HeapList(const HeapList &) = delete;
    HeapList &operator=(const HeapList &) = delete;
    T *operator->() { return p; }
    T *get() { return p; }
    T &operator*() { return *p; }
    T *p;
};
using TargetList = HeapList<FOPortSummaryList>;
using LunList = HeapList<FOLunDataList>;

inline void set_name(uint8_t *dst, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        dst[i] = (uint8_t)(v >> (56 - 8 * i));
}

class FoTest : public ::testing::Test {
  protected:
    ScratchDir dir_{"conffiles_tests"};

    void SetUp() override
    {
        compat_reset();
        compat().Active = true;
        setenv("FCM_ROOT", dir_.path().c_str(), 1);
        std::filesystem::create_directories(dir_.file("etc"));
        std::filesystem::create_directories(dir_.file("sbin"));
        std::ofstream(dir_.file("sbin/depmod")) << "#!/bin/sh\necho \"$@\" >> \"" << dir_.file("depmod.runs")
                                                << "\"\n";
        chmod(dir_.file("sbin/depmod").c_str(), 0755);
    }

    void TearDown() override
    {
        unsetenv("FCM_ROOT");
        compat_reset();
    }

    // An adapter instance of a driver: in use, its names and host number.
    void adapter(uint32_t i, const char *driver, uint16_t host, uint64_t wwpn, uint32_t capability = 0)
    {
        ApiPrivEntry &e = inst_entry(i);
        e.InUse = 1;
        snprintf(e.DriverName, sizeof(e.DriverName), "%s", driver);
        e.HostNumber = host;
        e.FoCapability = capability;
        set_name(e.PortName, wwpn);
    }

    static void features(uint32_t word) { inst_entry(0).Features = word; }

    std::string file(const std::string &rel) const { return read_file(dir_.file(rel)); }
    void write(const std::string &rel, const std::string &text) const
    {
        std::filesystem::create_directories(std::filesystem::path(dir_.file(rel)).parent_path());
        std::ofstream(dir_.file(rel), std::ios::binary) << text;
    }
    bool exists(const std::string &rel) const { return std::filesystem::exists(dir_.file(rel)); }
    // Runs f(0) to f(n - 1) in n child processes let go at once; each
    // child's exit status: 0 when its f answered 0, 1 when not, -1 when it
    // did not end by itself (a child still running after 120 s, one that
    // waits for another for good, is killed).
    static std::vector<int> at_once(uint32_t n, const std::function<uint32_t(uint32_t)> &f)
    {
        int go[2];
        if (pipe(go) != 0)
            return std::vector<int>(n, -1);
        std::vector<pid_t> pids;
        for (uint32_t k = 0; k < n; k++) {
            pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char c;
                while (read(go[0], &c, 1) < 0 && errno == EINTR) {
                }
                _exit(f(k) == 0 ? 0 : 1);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        close(go[1]); // every child's read ends here
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<int> out;
        for (pid_t pid : pids) {
            int status = 0;
            pid_t ended = pid > 0 ? waitpid(pid, &status, WNOHANG) : -1;
            while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ended = waitpid(pid, &status, WNOHANG);
            }
            if (ended == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            out.push_back(ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        return out;
    }
    int depmod_runs() const
    {
        std::string r = file("depmod.runs");
        int n = 0;
        for (size_t at = r.find("-a\n"); at != std::string::npos; at = r.find("-a\n", at + 1))
            n++;
        return n;
    }
};
