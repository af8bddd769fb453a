// The set-up every access test against the simulated driver shares: a
// scratch FCM_ROOT that holds the sim's description, state file (with its
// write journal on) and call trace, the library's process-wide switches
// reset, and the library unloaded and the root removed after each test.
// The fixtures of the families extend it.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xov_internal.h"

class SimTestBase : public ::testing::Test {
protected:
    using json = nlohmann::json;
    std::string dir_;

    // What a fixture adds to the common set-up.
    struct RootOptions {
        const char *prefix = "access-sim"; // of the scratch directory under /tmp
        bool tmp_dir = false;              // FCM_ROOT/tmp, for the event database
        bool trace = true;                 // the sim's call trace in dir_/trace
        const char *sleep_scale = nullptr; // FCM_SLEEP_SCALE, left alone when null
    };

    void make_root(const RootOptions &o)
    {
        // A library an earlier test of this process left loaded (with
        // another description, its CNA channel open) is unloaded first.
        unload();
        std::string tmpl_text = std::string("/tmp/") + o.prefix + "-XXXXXX";
        std::vector<char> tmpl(tmpl_text.begin(), tmpl_text.end());
        tmpl.push_back('\0');
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl.data();
        if (o.tmp_dir) {
            ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0755), 0);
        }
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", state_path().c_str(), 1);
        setenv("XOV_SIM_JOURNAL", "1", 1); // the flash write journal the tests read
        if (o.trace)
            setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        else
            unsetenv("XOV_SIM_TRACE");
        if (o.sleep_scale != nullptr)
            setenv("FCM_SLEEP_SCALE", o.sleep_scale, 1);
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0; // never cleared by the library itself
    }

    void TearDown() override
    {
        unload();
        xov_debug = 0;
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            (void)!system(cmd.c_str());
        }
    }

    static void unload()
    {
        XovLibLock lock(true);
        xovfcapi_unload_lib();
    }

    static std::string read_file(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // A description from tests/fixtures.
    static json fixture(const std::string &name)
    {
        return json::parse(read_file(std::string(FCM_FIXTURES) + "/" + name));
    }

    // Writes a description and points the simulated driver at it.
    void use(const json &desc)
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
    }

    static json with_fault(json desc, json rule)
    {
        desc["faults"]["callbacks"].push_back(rule);
        return desc;
    }

    // desc with these fault rules of the init and of the callbacks, each
    // where given (not null).
    static json with_faults(json desc, const json &init, const json &callbacks)
    {
        if (!init.is_null())
            desc["faults"]["init"] = init;
        if (!callbacks.is_null())
            desc["faults"]["callbacks"] = callbacks;
        return desc;
    }

    // Opens the port at this instance (loading the library) and gives its handle.
    static uint32_t open_port(uint32_t instance)
    {
        uint32_t h = 0;
        EXPECT_EQ(SDOpenDevice(instance, &h), 0u) << instance;
        return h;
    }

    std::string state_path() const { return dir_ + "/sim.state"; }

    json state() const
    {
        std::string text = read_file(state_path());
        return text.empty() ? json::object() : json::parse(text);
    }

    // The activations the sim recorded for a host's port, in order.
    std::vector<int> activations(uint64_t host) const
    {
        std::vector<int> out;
        json p = state()["ports"][std::to_string(host)]["activations"];
        if (p.is_array())
            for (auto &c : p)
                out.push_back(c.get<int>());
        return out;
    }

    // Trace lines "<fc|cna> <id> <host>" of the callbacks sent so far.
    std::vector<std::string> trace_lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    void clear_trace() const { std::ofstream(dir_ + "/trace", std::ios::trunc); }

    // The entries of the sim's flash write journal of the adapters whose key
    // holds serial, in order.
    std::vector<json> flash_journal(const std::string &serial) const
    {
        std::vector<json> out;
        json s = state();
        if (!s.contains("adapters"))
            return out;
        for (auto &[key, a] : s["adapters"].items())
            if (key.find(serial) != std::string::npos && a.contains("flash_journal"))
                for (auto &e : a["flash_journal"])
                    out.push_back(e);
        return out;
    }
};
