// Fixture of the flash, NVRAM and version tests: a temporary scratch root,
// the simulated driver pointed at a description built from
// tests/fixtures/access-flash.json (optionally changed by the test), its
// state file and call trace, and helpers to open ports and read both.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xov_internal.h"

class SimFixture : public ::testing::Test {
protected:
    std::string dir_;
    nlohmann::json desc_;

    // Instances of the base description, in enumeration order.
    enum { A_F0, A_F1, A_VPORT, K2_F0, K2_F1, C1_F0, T_F0, T_F1, T_F2, T_F3, C2_F0, K1_F0 };

    void SetUp() override
    {
        char tmpl[] = "/tmp/access-flash-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        setenv("FCM_SLEEP_SCALE", "0.0001", 1);
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0;
        desc_ = nlohmann::json::parse(read_file(std::string(FCM_FIXTURES) + "/access-flash.json"));
        write_desc();
    }

    void TearDown() override
    {
        {
            XovLibLock lock(true);
            xovfcapi_unload_lib();
        }
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }

    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void write_desc()
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc_.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
    }

    // The driver reads its description when the library loads: a new
    // fault unloads the library, and the next call loads it again (the
    // handles of a new open are the same).
    void add_fault(const nlohmann::json &rule)
    {
        desc_["faults"]["callbacks"].push_back(rule);
        write_desc();
        unload();
    }

    // A fault on callback `id` of `host` that starts after the calls the
    // load makes: the load is run once to count them.
    void fault_after_load(uint32_t id, uint64_t host, nlohmann::json rule)
    {
        clear_trace();
        unload();
        SDGetNumberOfAdapters();
        int n = count(id, host);
        rule["id"] = id;
        rule["host"] = host;
        desc_["faults"]["callbacks"].push_back({{"id", id}, {"host", host}, {"count", n}});
        desc_["faults"]["callbacks"].push_back(rule);
        write_desc();
        unload();
    }

    static void unload()
    {
        XovLibLock lock(true);
        xovfcapi_unload_lib();
    }

    // Opens instance i (loading the library on first use); its handle.
    uint32_t open(uint32_t instance)
    {
        uint32_t h = 0;
        EXPECT_EQ(SDOpenDevice(instance, &h), 0u) << instance;
        return h;
    }

    XovPdb *pdb(uint32_t instance)
    {
        if (!load_library_done)
            SDGetNumberOfAdapters();
        return xovfcapi_get_pdb_from_user_instance(instance);
    }

    std::vector<std::string> trace_lines()
    {
        std::vector<std::string> out;
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    void clear_trace() { unlink((dir_ + "/trace").c_str()); }

    // How often "fc <id> <host>" appears in the trace.
    int count(uint32_t id, uint64_t host)
    {
        std::string want = "fc " + std::to_string(id) + " " + std::to_string(host);
        int n = 0;
        for (const auto &l : trace_lines())
            n += l == want;
        return n;
    }

    nlohmann::json state()
    {
        std::string text = read_file(dir_ + "/sim.state");
        return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
    }

    std::vector<int> activations(uint64_t host)
    {
        nlohmann::json s = state();
        std::vector<int> out;
        auto p = s["ports"][std::to_string(host)]["activations"];
        if (p.is_array())
            for (auto &c : p)
                out.push_back(c.get<int>());
        return out;
    }
};
