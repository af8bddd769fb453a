// A test fixture for the access library against the simulated driver: a
// temporary FCM_ROOT with the sim's state and trace files in it, a
// description made from a fixture file, and the library unloaded after
// each test.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xov_internal.h"

namespace accesstest {

using nlohmann::json;

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AccessSim : public ::testing::Test {
protected:
    std::string dir_;

    void start(const std::string &fixture_name)
    {
        char tmpl[] = "/tmp/access-sim-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        mkdir((dir_ + "/tmp").c_str(), 0755);
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0;
        use(fixture(fixture_name));
    }

    void TearDown() override
    {
        {
            XovLibLock lock(true);
            xovfcapi_unload_lib();
        }
        xov_debug = 0;
        if (!dir_.empty()) {
            std::string cmd = "rm -rf '" + dir_ + "'";
            (void)!system(cmd.c_str());
        }
    }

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

    static json with_fault(json desc, json rule)
    {
        desc["faults"]["callbacks"].push_back(rule);
        return desc;
    }

    uint32_t open(uint32_t instance)
    {
        uint32_t h = 0;
        EXPECT_EQ(SDOpenDevice(instance, &h), 0u) << instance;
        return h;
    }

    // Trace lines "<fc|cna> <id> <host>" sent so far.
    std::vector<std::string> trace()
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(dir_ + "/trace"));
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    size_t count_calls(const std::string &prefix)
    {
        size_t n = 0;
        for (const auto &l : trace())
            if (l.rfind(prefix, 0) == 0)
                n++;
        return n;
    }

    json state() { return json::parse(read_file(dir_ + "/sim.state")); }
};

} // namespace accesstest
