// Fixture of the FC_ layer tests: the library initialized over the
// simulated adapters of tests/fixtures/fchelper-ports.json (or a changed
// copy).
#pragma once

#include <fcm/zastrel_ids.h>

#include "../zelta/zelta_sim_fixture.h"
#include "fc_hooks.h"
#include "inventory/inventory.h"

// Ports of fchelper-ports.json.
inline const char *const kP32 = "21:00:00:0a:f5:c1:32:01";  // kind 25, three targets
inline const char *const kP32b = "21:00:00:0a:f5:c1:32:02"; // kind 25, second port
inline const char *const kV32 = "21:04:00:0a:f5:c1:32:01";  // virtual port of kP32
inline const char *const kP8 = "21:00:00:0a:f5:c1:08:01";   // kind 12, EDC board
inline const char *const kP16 = "21:00:00:0a:f5:c1:16:01";  // kind 24, I2C VPD board

class FcTest : public ZeltaSimTest {
  protected:
    void SetUp() override
    {
        ZeltaSimTest::SetUp();
        if (HasFatalFailure())
            return;
        use(base());
    }

    void TearDown() override
    {
        fc_hooks() = FcHooks();
        ZeltaSimTest::TearDown();
    }

    static json base() { return fixture("fchelper-ports.json"); }

    // Initializes the library over desc, from a fresh load of the access
    // library so that the simulated driver reads desc anew.
    void init_over(const json &desc, const char *installation = nullptr)
    {
        ZELTA_Uninitialize();
        unload();
        use(desc);
        init(installation);
    }

    // The speeds the simulated driver was asked to set on a host's targets.
    json speeds_set(uint64_t host) const
    {
        json p = state()["ports"][std::to_string(host)];
        return p.is_object() && p.contains("iidma") ? p["iidma"] : json::object();
    }

    // Initializes the library over the description last given to use(),
    // with the installation directory given (else the library's own).
    void init(const char *installation = nullptr) { ASSERT_EQ(0u, ZELTA_Initialize(1, installation)); }

    // A fresh installation directory with its "data" folder, in the scratch root.
    std::string installation() const
    {
        std::filesystem::create_directories(dir_ + "/inst/data");
        return dir_ + "/inst";
    }

    // A record carrying names that no device has.
    static ZeltaDevice stranger()
    {
        ZeltaDevice z;
        memset(&z, 0, sizeof(z));
        WWNatoi("20:00:00:0a:f5:c1:ee:ee", z.DeviceNodeProperty.WWNN);
        WWNatoi("21:00:00:0a:f5:c1:ee:ee", z.DevicePortProperty.WWPN);
        z.DeviceHandle = 0xEEEE;
        return z;
    }

    // The lines of the library log.
    std::vector<std::string> log_lines() const { return lines_of(read_file(dir_ + "/var/tmp/zelta.log")); }

    bool logged(const std::string &text) const
    {
        for (const std::string &l : log_lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};
