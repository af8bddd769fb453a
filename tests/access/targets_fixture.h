// Fixture of the discovery, SCSI, NVMe and port data tests: the library
// loaded against tests/fixtures/access-targets.json (or a variant of it)
// with the call trace on, and the handles of its ports opened.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xov_internal.h"

class TargetsTest : public ::testing::Test {
protected:
    std::string dir_;
    // Handles of the ports in enumeration order: host 1, its virtual port
    // (host 2), host 3.
    uint32_t h1_ = 0, hv_ = 0, h3_ = 0;

    void SetUp() override
    {
        char tmpl[] = "/tmp/access-targets-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("FCM_ROOT", dir_.c_str(), 1);
        setenv("XOV_SIM_STATE", (dir_ + "/sim.state").c_str(), 1);
        setenv("XOV_SIM_TRACE", (dir_ + "/trace").c_str(), 1);
        unsetenv("XOV_FCAPI_DEBUG");
        xov_debug = 0;
        xov_cna_callbacks_supported = 0;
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

    static nlohmann::json base()
    {
        std::ifstream in(std::string(FCM_FIXTURES) + "/access-targets.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return nlohmann::json::parse(ss.str());
    }

    static nlohmann::json &port1(nlohmann::json &d) { return d["adapters"][0]["ports"][0]; }

    // Writes the description, loads the library and opens the three ports.
    void open(const nlohmann::json &desc = base())
    {
        std::string path = dir_ + "/adapters.json";
        std::ofstream(path) << desc.dump(2);
        setenv("XOV_SIM_ADAPTERS", path.c_str(), 1);
        ASSERT_EQ(SDOpenDevice(0, &h1_), 0u);
        ASSERT_EQ(SDOpenDevice(1, &hv_), 0u);
        ASSERT_EQ(SDOpenDevice(2, &h3_), 0u);
        clear_trace();
    }

    void clear_trace() { std::ofstream(dir_ + "/trace", std::ios::trunc); }

    // Callbacks of one id sent since the last clear.
    int sent(int id)
    {
        std::ifstream in(dir_ + "/trace");
        std::string line, prefix = "fc " + std::to_string(id) + " ";
        int n = 0;
        while (std::getline(in, line))
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    XovPdb *pdb(uint32_t handle) { return xovfcapi_get_pdb_from_user_handle(handle); }

    static void wwn(const char *text, uint8_t out[8])
    {
        unsigned b[8];
        ASSERT_EQ(sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]), 8);
        for (int i = 0; i < 8; i++)
            out[i] = (uint8_t)b[i];
    }

    static FcAddress fc(const char *wwpn, uint16_t lun = 0, uint16_t type = SD_ADDRESS_WWPN)
    {
        FcAddress a = {};
        a.AddressType = type;
        wwn(wwpn, a.Name);
        a.Lun = lun;
        return a;
    }

    static uint32_t be32(const uint8_t *p)
    {
        return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
    }
};

// Port names of the fixture's targets.
#define TGT_FCP "50:0a:f5:c1:00:00:a0:01"
#define TGT_RL_REFUSED "50:0a:f5:c1:00:00:b0:01"
#define TGT_NVME "50:0a:f5:c1:00:00:c0:01"
#define TGT_RL_REFUSED_BY_NAME "50:0a:f5:c1:00:00:d0:01"
#define TGT_NVME_NO_CTRL "50:0a:f5:c1:00:00:f0:01"
