// Fixture of the discovery tests: a scratch FCM_ROOT (with its tmp
// directory for the event file), the simulated driver's description,
// state file and call trace inside it, shortened sleeps, a private
// event-database semaphore, and the device database emptied at the end
// (which unloads the access library).
#pragma once

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "discovery.h"
#include "test_util.h"
#include "xov_internal.h"

class DiscoveryTest : public testing::Test {
  public:
    using json = nlohmann::json;
    std::string dir_;
    int32_t semkey_ = 0;

    void SetUp() override
    {
        char tmpl[] = "/tmp/core-disc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0755), 0);
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", state_path().c_str(), 1);
        setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        unsetenv("XOV_FCAPI_DEBUG");
        semkey_ = 0x5D000000 | (int32_t)(getpid() & 0xFFFFFF);
        db_semkey = semkey_;
        CoreSetTargestLUNDiscoveryOption(1);
        InitDeviceList();
    }

    void TearDown() override
    {
        capture([] { RemoveAllDevicesFromDeviceList(); });
        {
            XovLibLock lock(true);
            xovfcapi_unload_lib();
            api_dbupdate_sem_id = -1;
        }
        int id = semget(semkey_, 1, 0);
        if (id >= 0)
            semctl(id, 0, IPC_RMID);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string state_path() const { return dir_ + "/sim.state"; }

    static json fixture(const std::string &name)
    {
        return json::parse(read_file(std::string(FCM_FIXTURES) + "/" + name));
    }

    void use(const json &desc)
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
    }

    // Changes the sim's state file as the sim does: under its lock, replaced whole.
    void change_state(const std::function<void(json &)> &change)
    {
        int fd = open((state_path() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        std::string text = read_file(state_path());
        json s = text.empty() ? json::object() : json::parse(text);
        change(s);
        std::string tmp = state_path() + ".test";
        std::ofstream(tmp) << s.dump();
        ASSERT_EQ(rename(tmp.c_str(), state_path().c_str()), 0);
        flock(fd, LOCK_UN);
        close(fd);
    }

    void inject(uint64_t host, const json &events)
    {
        change_state([&](json &s) {
            json &q = s["ports"][std::to_string(host)]["events"];
            for (const auto &e : events)
                q.push_back(e);
        });
    }

    // Callbacks of one id the library sent for a host.
    int count_calls(uint64_t host, int id)
    {
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string sig;
        int cb;
        unsigned long long h;
        int n = 0;
        while (in >> sig >> cb >> h)
            if (sig == "fc" && h == host && cb == id)
                n++;
        return n;
    }

    static std::vector<CoreDevice *> devices()
    {
        std::vector<CoreDevice *> out;
        for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            out.push_back(d);
        return out;
    }

    static std::vector<CoreTarget *> targets(const CoreDevice *d)
    {
        std::vector<CoreTarget *> out;
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            out.push_back(t);
        return out;
    }

    static std::vector<CoreLun *> luns(const CoreTarget *t)
    {
        std::vector<CoreLun *> out;
        for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
            out.push_back(l);
        return out;
    }

    static std::string wwn(const uint8_t *w)
    {
        char text[24];
        snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                 w[6], w[7]);
        return text;
    }

    static uint32_t port_id(const uint8_t *p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }

    static std::string text(const void *p, size_t n)
    {
        std::string s(static_cast<const char *>(p), n);
        return s.substr(0, s.find('\0'));
    }

    static std::string trimmed(const void *p, size_t n)
    {
        std::string s = text(p, n);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    static bool has(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }
};
