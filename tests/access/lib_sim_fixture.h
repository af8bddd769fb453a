// Fixture of the access tests that drive the library against the
// simulated driver: a scratch FCM_ROOT (with its tmp directory), the sim's
// description, state file and call trace inside it, shortened sleeps, and
// a private event-database semaphore removed at the end.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "xov_internal.h"

class LibSimFixture : public ::testing::Test {
protected:
    std::string dir_;
    int32_t semkey_ = 0;

    void SetUp() override
    {
        char tmpl[] = "/tmp/access-sim-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0755), 0);
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", state_path().c_str(), 1);
        setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.001", 1);
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0; // never cleared by the library itself
        semkey_ = 0x5E000000 | (int32_t)(getpid() & 0xFFFFFF);
        db_semkey = semkey_;
    }

    void TearDown() override
    {
        unload();
        int id = semget(semkey_, 1, 0);
        if (id >= 0)
            semctl(id, 0, IPC_RMID);
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }

    static void unload()
    {
        XovLibLock lock(true);
        xovfcapi_unload_lib();
        api_dbupdate_sem_id = -1;
    }

    std::string state_path() const { return dir_ + "/sim.state"; }
    std::string event_file() const { return dir_ + "/tmp/xovnative_shared.dat"; }

    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static nlohmann::json fixture(const std::string &name)
    {
        return nlohmann::json::parse(read_file(std::string(FCM_FIXTURES) + "/" + name));
    }

    void use(const nlohmann::json &desc)
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
    }

    static nlohmann::json with_fault(nlohmann::json desc, nlohmann::json rule)
    {
        desc["faults"]["callbacks"].push_back(rule);
        return desc;
    }

    // Opens the port at instance and returns its handle.
    static uint32_t open_port(uint32_t instance)
    {
        uint32_t h = 0;
        EXPECT_EQ(SDOpenDevice(instance, &h), 0u);
        return h;
    }

    // Changes the sim's state file as the sim does: under its lock, replaced whole.
    void change_state(const std::function<void(nlohmann::json &)> &change)
    {
        int fd = open((state_path() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        std::string text = read_file(state_path());
        nlohmann::json s = text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
        change(s);
        std::string tmp = state_path() + ".test";
        std::ofstream(tmp) << s.dump();
        ASSERT_EQ(rename(tmp.c_str(), state_path().c_str()), 0);
        flock(fd, LOCK_UN);
        close(fd);
    }

    nlohmann::json state()
    {
        std::string text = read_file(state_path());
        return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
    }

    // Callback ids the library sent for a host, in order.
    std::vector<int> calls_for(uint64_t host)
    {
        std::vector<int> ids;
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string sig, line;
        int id;
        unsigned long long h;
        while (in >> sig >> id >> h)
            if (sig == "fc" && h == host)
                ids.push_back(id);
        return ids;
    }

    int count_calls(uint64_t host, int id)
    {
        int n = 0;
        for (int c : calls_for(host))
            n += c == id;
        return n;
    }
};
