// The real daemon on simulated adapters whose records answer the port
// listing's feature queries: the lockdown, FEC, credit-recovery, version
// and temperature texts of GET /fcport and /fcadapter.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-port-texts.json";
const char kP1[] = "21:00:00:0a:f5:c1:7e:01";  // 32G, online, recovery running
const char kP2[] = "21:00:00:0a:f5:c1:7e:02";  // 32G, offline, link down
const char kP16[] = "21:00:00:0a:f5:c1:7e:11"; // 16G, online

class PortTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static json getJson(const std::string &path)
    {
        return okJson(httpRequest(daemon->port(), "GET", kBase + path, daemon->auth()), path);
    }

    static inline std::unique_ptr<Daemon> daemon;
};

} // namespace

TEST_F(PortTexts, PortListShowsWhatTheAdaptersHold)
{
    const json reply = getJson("/fcport");
    std::map<std::string, json> ports;
    for (const json &p : reply["FcPortList"])
        ports[p["PortName"].get<std::string>()] = p;
    ASSERT_EQ(ports.size(), 3u) << reply;
    const std::vector<std::string> keys = {
        "HBAPortNumber",      "ConfigLockdown",         "FirmwareUpdateLockdown",    "MPILockdown",
        "FECSupport",         "BBCRSupport",            "BBCRConfiguredSCN",         "FwPreloadTablesVersion",
        "RunningMPIFirmwareVersion", "RunningPEPFirmwareVersion", "HBATemperature", "HBAStatus"};
    const std::map<std::string, json> want = {
        // Recovery running; FEC on at 32 Gbps.
        {kP1, {1, "Enabled", "Enabled", "Disabled", "Enabled", "1", "14", "1.2.3", "1.02.03", "4.05.06", "38",
               "Online 32 Gbps"}},
        // Link down: the plain credit-recovery read fails; the FEC setting
        // is read through the shipped board template: off.
        {kP2, {2, "Enabled", "Enabled", "Disabled", "Disabled", "N/A", "N/A", "1.2.3", "1.02.03", "4.05.06", "38",
               "Link Down"}},
        // Chip kind 24: no lockdown, credit recovery, running MPI or sensor.
        {kP16, {1, "Option Unsupported on HBA", "Option Unsupported on HBA", "Option Unsupported on HBA", "N/A",
                "N/A", "N/A", "", "N/A", "N/A", "N/A", "Online 16 Gbps"}},
    };
    for (const auto &[name, values] : want)
        for (size_t i = 0; i < keys.size(); i++)
            EXPECT_EQ(ports.at(name)[keys[i]], values[i]) << name << " " << keys[i];
    // The MPI firmware version of the flash, where the chip kind has one.
    EXPECT_EQ(ports.at(kP1)["MPIFirmwareVersion"], "1.02.03");
    EXPECT_EQ(ports.at(kP2)["MPIFirmwareVersion"], "1.02.03");
    EXPECT_EQ(ports.at(kP16)["MPIFirmwareVersion"], "N/A");
}

TEST_F(PortTexts, AdapterListShowsTheFirmwareUpdateLockdown)
{
    const json reply = getJson("/fcadapter");
    std::map<std::string, std::string> lockdown;
    for (const json &a : reply["AdapterList"])
        lockdown[a["AdapterModel"].get<std::string>()] = a["FirmwareUpdateLockdown"].get<std::string>();
    EXPECT_EQ(lockdown, (std::map<std::string, std::string>{{"ZT3202", "Enabled"}, {"ZK1602", "Not Supported"}}));
}
