// Fixture of the discovery, SCSI, NVMe and port data tests: the common
// scratch root, the library loaded against tests/fixtures/access-targets.json
// (or a variant of it) and the handles of its ports opened.
#pragma once

#include <stdio.h>
#include <string.h>

#include "sim_test_base.h"

class TargetsTest : public SimTestBase {
protected:
    // Handles of the ports in enumeration order: host 1, its virtual port
    // (host 2), host 3.
    uint32_t h1_ = 0, hv_ = 0, h3_ = 0;

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "access-targets";
        make_root(o);
    }

    static json base() { return fixture("access-targets.json"); }

    static json &port1(json &d) { return d["adapters"][0]["ports"][0]; }

    // Writes the description, loads the library and opens the three ports.
    void open(const json &desc = base())
    {
        use(desc);
        ASSERT_EQ(SDOpenDevice(0, &h1_), 0u);
        ASSERT_EQ(SDOpenDevice(1, &hv_), 0u);
        ASSERT_EQ(SDOpenDevice(2, &h3_), 0u);
        clear_trace();
    }

    // Callbacks of one id sent since the last clear.
    int sent(int id) const
    {
        std::string prefix = "fc " + std::to_string(id) + " ";
        int n = 0;
        for (const auto &line : trace_lines())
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
