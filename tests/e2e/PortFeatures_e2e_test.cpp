// The real daemon on simulated adapters: beacon, FEC and its statistics,
// credit recovery and the D-Port setting of a port, with the refusals of
// foreign hosts, unknown ports and bad parameters.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


#include <cstdint>
#include <map>
#include <memory>
#include <string>

using nlohmann::json;

namespace {

// Each test sends HTTP requests to a daemon process and checks the return code, message and values
// in its replies. The fixture starts one daemon for the whole suite, so a setting one test writes
// can still be there for the next, and the tests write a value before they rely on reading it
// back. Requests pass from onPort, which fills in host and port, through reply, which parses JSON,
// to call, which sends them; a test enters lower down when it needs a foreign host or a raw body.
// The transport fault test stands outside the fixture with a daemon and adapter description of its
// own.
const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa/fcport";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-port-features.json";

// The tests turn these WWPNs into handles through portHandleOf, so they have to match ports in the
// description named above.
const char kP32[] = "21:00:00:0a:f5:c1:32:01";  // chip kind 25, 32 Gbps
const char kP32b[] = "21:00:00:0a:f5:c1:32:02"; // chip kind 25, second port
const char kP8[] = "21:00:00:0a:f5:c1:08:01";   // chip kind 12
const char kP16[] = "21:00:00:0a:f5:c1:16:01";  // chip kind 24
const char kMezz[] = "21:00:00:0a:f5:c1:16:71"; // mezzanine board
// The virtual port of kP32 by its low half: WWPN bytes 0, 1, 6 and 7.
const char kVirtual[] = "553923073";


class PortFeatures : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    // Ends the daemon with the suite instead of leaving it to static destruction at program exit.
    static void TearDownTestSuite() { daemon.reset(); }

    // A fatal failure here keeps the test body from running, so a daemon that did not start is
    // reported with its own output rather than as a string of failed requests.
    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static std::string host() { return localHostHandle(); }

    static std::string handle(const std::string &wwpn) { return portHandleOf(*daemon, wwpn); }

    // Returns the raw reply, status and body, which the bad parameter test needs because its
    // answers are not JSON.
    static HttpReply call(const std::string &method, const std::string &route,
                          std::map<std::string, std::string> params)
    {
        return httpRequest(daemon->port(), method, kBase + route + queryString(params), daemon->auth());
    }
    // Serves refusals as well as successes: a refused request still answers with JSON and carries
    // the refusal in ReturnCode.
    static json reply(const std::string &method, const std::string &route, std::map<std::string, std::string> params)
    {
        return okJson(call(method, route, std::move(params)), route);
    }
    // The two handles are assigned after the caller's map is taken, so they overwrite entries of
    // the same name. A test for a foreign host must therefore use reply directly.
    static json onPort(const std::string &method, const std::string &route, const std::string &port,
                       std::map<std::string, std::string> more = {})
    {
        more["HostHandle"] = host();
        more["PhyPortHandle"] = port;
        return reply(method, route, more);
    }

    static inline std::unique_ptr<Daemon> daemon;
};

} // namespace

TEST_F(PortFeatures, BeaconOnOffAndReadBack)
{
    const std::string p = handle(kP32);
    json r = onPort("PUT", "/beacon", p, {{"BeaconStatus", "1"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    r = onPort("GET", "/beacon", p);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["BeaconStatus"], 1);
    // A second, different value shows that the read follows the write: a status stuck at 1 would
    // pass the first round and fail this one.
    EXPECT_EQ(onPort("PUT", "/beacon", p, {{"BeaconStatus", "2"}})["ReturnCode"], 0);
    EXPECT_EQ(onPort("GET", "/beacon", p)["BeaconStatus"], 2);

    // A foreign host changes nothing.
    r = reply("PUT", "/beacon", {{"HostHandle", "1"}, {"PhyPortHandle", p}, {"BeaconStatus", "1"}});
    EXPECT_EQ(r["ReturnCode"], 2);
    EXPECT_EQ(r["ResultMessage"], "Invalid parameter");
    // The refused request asked for 1 while the port held 2, so a write that slipped through would
    // show here.
    EXPECT_EQ(onPort("GET", "/beacon", p)["BeaconStatus"], 2);
}

TEST_F(PortFeatures, BeaconRefusals)
{
    const struct {
        std::string port;
        int code;
        const char *message;
    } cases[] = {
        {handle(kMezz), 121, "Unsupported HBA"},
        {kVirtual, 29, "Not applicable to Virtual Port"},
        {"12345", 114, "No HBA found"},
    };
    for (const auto &c : cases) {
        json r = onPort("GET", "/beacon", c.port);
        EXPECT_EQ(r["ReturnCode"], c.code) << c.port << " " << r;
        EXPECT_EQ(r["ResultMessage"], c.message) << c.port;
        // The status is present even in a refusal and reads 0, which differs from both values the
        // beacon test sets.
        EXPECT_EQ(r["BeaconStatus"], 0) << c.port;
        EXPECT_EQ(onPort("PUT", "/beacon", c.port, {{"BeaconStatus", "1"}})["ReturnCode"], c.code) << c.port;
    }
}

TEST_F(PortFeatures, FecModeBySpeedAndChip)
{
    // 32 Gbps: FEC is on by the standard, and cannot be changed.
    json r = onPort("GET", "/fec", handle(kP32));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["Mode"], 1);
    // Asks for 0 while the port reads 1, so this is a real change being refused and not a repeat
    // of the current mode.
    r = onPort("PUT", "/fec", handle(kP32), {{"Mode", "0"}});
    EXPECT_EQ(r["ReturnCode"], 131) << r;
    EXPECT_EQ(r["ResultMessage"], "Feature unsupported with current speed");
    // Chip kind 12 has no FEC.
    r = onPort("GET", "/fec", handle(kP8));
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    EXPECT_EQ(r["Mode"], 0);
    // A port at another speed asks the library; its failure reads mode 2.
    r = onPort("GET", "/fec", handle(kP16));
    // Either outcome is accepted for this port; the mode is checked only when the read fails.
    if (r["ReturnCode"] != 0) {
        EXPECT_EQ(r["Mode"], 2) << r;
    }
}

TEST_F(PortFeatures, FecStatistics)
{
    json r = onPort("GET", "/FECStats", handle(kP32));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    // Comparing whole arrays fixes the order of the names too, while only the number of values is
    // checked.
    EXPECT_EQ(r["StatsNames"], json({"FECCorrErr", "FECUncorrErr"}));
    EXPECT_EQ(r["StatsValues"].size(), 2u);
    r = onPort("GET", "/FECStats", handle(kP8));
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    EXPECT_EQ(r["StatsNames"], json({"N/A"}));
    EXPECT_EQ(r["StatsValues"], json({"N/A"}));
    EXPECT_EQ(onPort("POST", "/FECCounters", handle(kP16))["ReturnCode"], 121);
    // A reset the adapter takes, and one it refuses (the second port has no
    // counters to reset): the library's general failure, not a flash text.
    r = onPort("POST", "/FECCounters", handle(kP32));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    r = onPort("POST", "/FECCounters", handle(kP32b));
    EXPECT_EQ(r["ReturnCode"], -1) << r;
    EXPECT_EQ(r["ResultMessage"], "Bad Status");
    // The same port took a reset just above, so the foreign host handle is what brings the 2.
    EXPECT_EQ(reply("POST", "/FECCounters", {{"HostHandle", "1"}, {"PhyPortHandle", handle(kP32)}})["ReturnCode"],
              2);
}

// The firmware statistics request failing in transport (it never reached
// the driver, the record left as sent) fails as the one the driver answers
// with a status does; neither gives zeros as the port's counters.
TEST(PortFeaturesFaults, FecStatisticsFailingInTransportFail)
{
    const char kTransport[] = "21:00:00:0a:f5:c1:e1:01"; // host 2, chip kind 25
    const char kStatus[] = "21:00:00:0a:f5:c1:e2:01";    // host 5, chip kind 27
    // Declared before the daemon, so it is destroyed after it and outlives the process that was
    // given its path. Each entry ties a fault to one host: the transport fault to host 2, the
    // status to host 5.
    FaultyDescription faulty(json::array({{{"id", 60}, {"host", 2}, {"transport", "0xbad0013"}},
                                          {{"id", 60}, {"host", 5}, {"status", 7}}}));
    DaemonOptions options;
    options.adapters = faulty.path();
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    json answers[2];
    for (int i = 0; i < 2; i++) {
        const std::string route = kBase + "/FECStats" +
                                  queryString({{"HostHandle", localHostHandle()},
                                               {"PhyPortHandle", portHandleOf(daemon, i == 0 ? kTransport : kStatus)}});
        answers[i] = okJson(httpRequest(daemon.port(), "GET", route, daemon.auth()), route);
        EXPECT_NE(answers[i]["ReturnCode"], 0) << answers[i];
        EXPECT_EQ(answers[i]["StatsValues"], json({"N/A"})) << answers[i];
    }
    // The exact code is left open: it must be nonzero and the same for both kinds of failure.
    EXPECT_EQ(answers[0]["ReturnCode"], answers[1]["ReturnCode"]);
    EXPECT_EQ(answers[0]["ResultMessage"], answers[1]["ResultMessage"]);
}

TEST_F(PortFeatures, CreditRecovery)
{
    json r = onPort("GET", "/bbcr", handle(kP32b));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    // Read before this test sends its own count of 12 further down.
    EXPECT_EQ(r["BBCRRecoveryStatus"], "Enabled");
    EXPECT_EQ(r["BBCRRecoveryConfigured"], "14");
    EXPECT_EQ(r["BBCRRecoveryOfflineReason"], "N/A");

    r = onPort("GET", "/bbcr", handle(kP16));
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    for (const char *key : {"BBCRRecoveryStatus", "BBCRRecoveryConfigured", "BBCRRecoveryState",
                            "BBCRRecoveryNegotiated", "BBCRRecoveryOfflineReason"})
        EXPECT_EQ(r[key], "N/A") << key;
    r = onPort("GET", "/bbcr", "12345");
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    // An unknown port gives a different text from an unsupported one, which reads N/A.
    EXPECT_EQ(r["BBCRRecoveryState"], "Failed to retrieve value");

    r = onPort("PUT", "/enablebbcr", handle(kP32b), {{"BBCreditRecoveryCount", "12"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    // Compared character for character, spelling included, so this text and the daemon's have to
    // change together.
    EXPECT_EQ(r["ResultMessage"], "Opertion Successful ! Reboot the machine !!");
    // 300 would reach the adapter as 44: refused.
    r = onPort("PUT", "/enablebbcr", handle(kP32b), {{"BBCreditRecoveryCount", "300"}});
    EXPECT_EQ(r["ReturnCode"], 2) << r;
    r = onPort("PUT", "/disablebbcr", handle(kP32b));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Opertion Successful ! Reboot the machine !!");
    EXPECT_EQ(onPort("PUT", "/disablebbcr", handle(kP16))["ReturnCode"], 121);
}

TEST_F(PortFeatures, DPortStatusAndSettingApart)
{
    json r = onPort("GET", "/dport", "12345");
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["Value"], "N/A");
    EXPECT_EQ(r["ResultMessage"], "No HBA found");
    r = onPort("GET", "/dport", handle(kMezz));
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    EXPECT_EQ(r["Value"], "N/A");
    r = onPort("PUT", "/dport", handle(kMezz), {{"Value", "1"}});
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    // 256 would reach the adapter as 0: refused.
    r = onPort("PUT", "/dport", handle(kP32), {{"Value", "256"}});
    // 0 is a setting this port accepts, so a 256 cut down to one byte would succeed instead of
    // returning 2.
    EXPECT_EQ(r["ReturnCode"], 2) << r;
    r = reply("PUT", "/dport", {{"HostHandle", "1"}, {"PhyPortHandle", handle(kP32)}, {"Value", "1"}});
    // Value 1 is accepted for this port under the local host, which leaves the host handle as the
    // reason for the refusal.
    EXPECT_EQ(r["ReturnCode"], 2) << r;
}

TEST_F(PortFeatures, AbsentAndBadParameters)
{
    const std::string p = handle(kP32);
    // An absent setting and one that is not a number, such as "on", share the "is NULL" text. The
    // stoul and stoull bodies match what libstdc++ puts in the exceptions of those conversions;
    // another standard library may word them differently.
    const struct {
        const char *method;
        const char *route;
        std::map<std::string, std::string> params;
        const char *body;
    } cases[] = {
        {"PUT", "/beacon", {{"HostHandle", host()}, {"PhyPortHandle", p}}, "BeaconStatus is NULL"},
        {"PUT", "/beacon", {{"HostHandle", host()}, {"PhyPortHandle", p}, {"BeaconStatus", "on"}},
         "BeaconStatus is NULL"},
        {"PUT", "/fec", {{"HostHandle", host()}, {"PhyPortHandle", p}}, "Mode is NULL"},
        {"PUT", "/dport", {{"HostHandle", host()}, {"PhyPortHandle", p}}, "Value is NULL"},
        {"PUT", "/enablebbcr", {{"HostHandle", host()}, {"PhyPortHandle", p}}, "BBCreditRecoveryCount is NULL"},
        {"PUT", "/enablebbcr", {{"HostHandle", host()}, {"PhyPortHandle", p}, {"BBCreditRecoveryCount", "ab"}},
         "stoul"},
        {"GET", "/beacon", {{"HostHandle", host()}}, "stoull"},
        {"GET", "/dport", {{"PhyPortHandle", p}}, "stoul"},
    };
    for (const auto &c : cases) {
        HttpReply r = call(c.method, c.route, c.params);
        EXPECT_EQ(r.status, 500) << c.route << " " << c.body;
        EXPECT_EQ(r.body, c.body) << c.route;
    }
}

TEST_F(PortFeatures, DPortSetAndReadBack)
{
    const std::string p = handle(kP32);
    // Writes 1 and reads 1, then writes 0 and reads 0, so a constant answer fails one of the
    // passes. The order also leaves the shared daemon's port at 0.
    for (const char *value : {"1", "0"}) {
        json r = onPort("PUT", "/dport", p, {{"Value", value}});
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        // Both texts end in a full stop, unlike the one the read returns below.
        EXPECT_TRUE(r["ResultMessage"] == "Operation Successful." ||
                    r["ResultMessage"] == "Operation Successful. Reboot the machine.")
            << r;
        r = onPort("GET", "/dport", p);
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["Value"], value);
        EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    }
}
