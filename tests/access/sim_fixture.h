// Fixture of the access tests that query ports of the simulated driver: a
// temporary FCM_ROOT and sim state, a description made from a fixture
// file, and the library unloaded after each test.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "xov_internal.h"

class SimLibTest : public ::testing::Test {
protected:
    using json = nlohmann::json;
    std::string dir_;

    virtual const char *fixture_name() const = 0;

    void SetUp() override
    {
        char tmpl[] = "/tmp/access-sim-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        unsetenv("XOV_SIM_TRACE");
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0;
        use(base());
    }

    void TearDown() override
    {
        unload();
        xov_debug = 0;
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

    json base() const { return json::parse(read_file(std::string(FCM_FIXTURES) + "/" + fixture_name())); }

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

    static void unload()
    {
        XovLibLock lock(true);
        if (load_library_done)
            xovfcapi_unload_lib();
    }

    // Opens the port at this instance (loading the library) and gives its handle.
    static uint32_t open(uint32_t instance)
    {
        uint32_t h = 0;
        EXPECT_EQ(SDOpenDevice(instance, &h), 0u) << instance;
        return h;
    }

    json state() const
    {
        std::string text = read_file(dir_ + "/sim.state");
        return text.empty() ? json::object() : json::parse(text);
    }
};

// Collects the library's trace lines of one block (mask 0x6).
class TraceCapture {
public:
    TraceCapture()
    {
        saved_ = xov_debug;
        xov_debug = XOV_DBG_TRACE | XOV_DBG_ERR;
        testing::internal::CaptureStderr();
    }
    std::string text()
    {
        if (!done_) {
            text_ = testing::internal::GetCapturedStderr();
            xov_debug = saved_;
            done_ = true;
        }
        return text_;
    }
    ~TraceCapture() { text(); }

private:
    uint32_t saved_ = 0;
    bool done_ = false;
    std::string text_;
};
