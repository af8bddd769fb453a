// The real daemon on simulated adapters: the link speed toward a target,
// the congestion-management profile of a port and its changes, the
// congestion state and statistics of ports and targets and their reset,
// with the admission checks, foreign hosts and bad parameters.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <csignal>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-congestion.json";

const char kP32[] = "21:00:00:0a:f5:c1:32:01";    // chip kind 25, congestion management on
const char kP32Off[] = "21:00:00:0a:f5:c1:32:02"; // its second port, switched off
const char kP64[] = "21:00:00:0a:f5:c1:64:01";    // chip kind 27, registration accepted
const char kP64Rdf[] = "21:00:00:0a:f5:c1:64:02"; // chip kind 27, registration refused
const char kP8[] = "21:00:00:0a:f5:c1:08:01";     // another family
const char kNoScm[] = "21:00:00:0a:f5:c1:32:11";  // a driver without congestion management
// kP32's virtual port by its low half: WWPN bytes 0, 1, 6 and 7.
const char kVirtual[] = "553923185";

// Targets of kP32 by their port ids, and of kP64.
const char kFast[] = "67073"; // 0x010601, set to 64 Gbps
const char kSlow[] = "67074"; // 0x010602, set to 8 Gbps
// 0x010603, set to Auto.
const char kAuto[] = "67075";
const char kTulpTarget[] = "132609"; // 0x020601
const char kUnseen[] = "99999";

class Congestion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon = start(); }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static std::unique_ptr<Daemon> start()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        return std::make_unique<Daemon>(kDaemon, options);
    }

    static std::string host() { return localHostHandle(); }

    static std::string handle(const std::string &wwpn, const Daemon &d = *daemon)
    {
        return portHandleOf(d, wwpn);
    }

    static HttpReply call(const std::string &method, const std::string &route,
                          const std::map<std::string, std::string> &params, const Daemon &d = *daemon)
    {
        return httpRequest(d.port(), method, "/krbnFcArboliteVexa" + route + queryString(params), d.auth());
    }
    static json reply(const std::string &method, const std::string &route,
                      const std::map<std::string, std::string> &params, const Daemon &d = *daemon)
    {
        return okJson(call(method, route, params, d), route);
    }
    // A port route with the local host.
    static json onPort(const std::string &method, const std::string &route, const std::string &port,
                       std::map<std::string, std::string> more = {}, const Daemon &d = *daemon)
    {
        more.emplace("HostHandle", host());
        more["PhyPortHandle"] = port;
        return reply(method, route, more, d);
    }
    // A target route with the local host.
    static json onTarget(const std::string &method, const std::string &route, const std::string &port,
                         const std::string &target, std::map<std::string, std::string> more = {},
                         const Daemon &d = *daemon)
    {
        more.emplace("HostHandle", host());
        more["PortHandle"] = port;
        more["TargetHandle"] = target;
        return reply(method, route, more, d);
    }

    static inline std::unique_ptr<Daemon> daemon;
};

// The counter keys of a port and the access-record counter each shows; the
// description gives record counter i the value 1000 + i.
const std::map<std::string, int> kPortCounters = {
    {"DeliveryFailureUnknownCount", 0},
    {"DeliveryTimeoutCount", 1},
    {"DeliveryUnableToRouteCount", 2},
    {"DeliveryFailureDeviceSpecificCount", 3},
    {"LinkUnknownEvent", 4},
    {"LinkFailureCount", 5},
    {"LossOfSyncCount", 6},
    {"LossOfSignalCount", 7},
    {"PrimitiveSeqProtocolErrorCount", 8},
    {"InvalidTransmissionWordCount", 9},
    {"InvalidCRCCount", 10},
    {"LinkDeviceSpecificEvent", 11},
    {"CongestionClearCount", 12},
    {"CongestionLostCreditCount", 13},
    {"CongestionCreditStallCount", 14},
    {"CongestionOversubscriptionCount", 15},
    {"CongestionDeviceSpecificCount", 16},
    {"CongestionAlarmCount", 19},
    {"CongestionWarningCount", 20},
    {"ClearedCongestionCount", 21},
    {"ThrottledDownCount", 22},
    {"ThrottledUpCount", 23},
    {"ReturnedBusyCount", 24},
    {"BottomOutCount", 25},
};

// The same for a target (its record has no alarm and warning): base + i.
const std::map<std::string, int> kTargetCounters = {
    {"LinkUnknownEvent", 4},
    {"LinkFailureCount", 5},
    {"LossOfSyncCount", 6},
    {"LossOfSignalCount", 7},
    {"PrimitiveSeqProtocolErrorCount", 8},
    {"InvalidTransmissionWordCount", 9},
    {"InvalidCRCCount", 10},
    {"LinkDeviceSpecificEvent", 11},
    {"CongestionClearCount", 12},
    {"CongestionLostCreditCount", 13},
    {"CongestionCreditStallCount", 14},
    {"CongestionOversubscriptionCount", 15},
    {"CongestionDeviceSpecificCount", 16},
    {"ClearedCongestionCount", 19},
    {"ThrottledDownCount", 20},
    {"ThrottledUpCount", 21},
    {"ReturnedBusyCount", 22},
    {"BottomOutCount", 23},
};

void expectCounters(const json &r, const std::map<std::string, int> &keys, int base)
{
    for (const auto &k : keys)
        EXPECT_EQ(r[k.first], std::to_string(base + k.second)) << k.first << " " << r;
}

void expectAll(const json &r, const std::map<std::string, int> &keys, const char *text)
{
    for (const auto &k : keys)
        EXPECT_EQ(r[k.first], text) << k.first;
}

} // namespace

TEST_F(Congestion, TargetLinkSpeedReadsAtMostThePortsMaximum)
{
    const std::string p = handle(kP32);
    const struct {
        const char *target;
        const char *speed;
    } cases[] = {{kFast, "32 Gbps"}, {kSlow, "8 Gbps"}, {kAuto, "Auto"}};
    for (const auto &c : cases) {
        json r = onTarget("GET", "/fctarget/linkspeed", p, c.target);
        EXPECT_EQ(r["ReturnCode"], 0) << c.target << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Operation Successful") << c.target;
        EXPECT_EQ(r["LinkSpeed"], c.speed) << c.target;
    }
    json r = onTarget("GET", "/fctarget/linkspeed", p, kUnseen);
    EXPECT_EQ(r["ReturnCode"], 139) << r;
    EXPECT_EQ(r["ResultMessage"], "Target not found");
    EXPECT_EQ(r["LinkSpeed"], "");
}

TEST_F(Congestion, TargetLinkSpeedChangeRefusalsAndReadBack)
{
    const std::string p = handle(kP32);
    const struct {
        const char *target;
        const char *speed;
        int code;
        const char *message;
    } refusals[] = {
        {kSlow, "8", 2, "Error !! Input Link Speed '8 Gbps' is same as current Link Speed."},
        // A target on "Auto" asked for "Auto": unchanged, nothing written.
        {kAuto, "3", 2, "Error !! Input Link Speed 'Auto' is same as current Link Speed."},
        // An unlisted code reads "Unknown"; toward a known rate it goes to
        // the adapter, which refuses it.
        {kSlow, "5", 143, "Failed to save IIDMA setting"},
        {kSlow, "100", 2, "Error ! Invalid Input ! Maximum supported speed is 32 Gbps !"},
        {kSlow, "16", 142, "Speed 10 Gbps is not supported"},
        // A code is 16 bits: 65544 would act as 8 Gbps, -1 as 0xFFFF.
        {kSlow, "65544", 2, "Invalid parameter"},
        {kSlow, "-1", 2, "Invalid parameter"},
        {kUnseen, "22", 139, "Target not found"},
    };
    for (const auto &c : refusals) {
        json r = onTarget("PUT", "/fctarget/linkspeed", p, c.target, {{"LinkSpeed", c.speed}});
        EXPECT_EQ(r["ReturnCode"], c.code) << c.speed << " " << r;
        EXPECT_EQ(r["ResultMessage"], c.message) << c.speed;
    }
    EXPECT_EQ(onTarget("GET", "/fctarget/linkspeed", p, kSlow)["LinkSpeed"], "8 Gbps");
    EXPECT_EQ(onTarget("GET", "/fctarget/linkspeed", p, kAuto)["LinkSpeed"], "Auto");

    // A foreign host changes nothing.
    json r = reply("PUT", "/fctarget/linkspeed",
                   {{"HostHandle", "1"}, {"PortHandle", p}, {"TargetHandle", kSlow}, {"LinkSpeed", "22"}});
    EXPECT_EQ(r["ReturnCode"], 2) << r;
    EXPECT_EQ(r["ResultMessage"], "Invalid parameter");
    EXPECT_EQ(onTarget("GET", "/fctarget/linkspeed", p, kSlow)["LinkSpeed"], "8 Gbps");

    r = onTarget("PUT", "/fctarget/linkspeed", p, kSlow, {{"LinkSpeed", "22"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_EQ(onTarget("GET", "/fctarget/linkspeed", p, kSlow)["LinkSpeed"], "16 Gbps");
}

TEST_F(Congestion, TargetLinkSpeedBadParameters)
{
    const std::string p = handle(kP32);
    const json before = onTarget("GET", "/fctarget/linkspeed", p, kSlow);
    const std::string base = "/krbnFcArboliteVexa/fctarget/linkspeed";
    const struct {
        std::map<std::string, std::string> params;
        const char *body;
    } cases[] = {
        {{{"HostHandle", host()}, {"PortHandle", p}, {"TargetHandle", kSlow}}, "LinkSpeed is NULL"},
        {{{"HostHandle", host()}, {"PortHandle", p}, {"TargetHandle", kSlow}, {"LinkSpeed", "fast"}},
         "LinkSpeed is NULL"},
        {{{"HostHandle", host()}, {"PortHandle", "x"}, {"TargetHandle", kSlow}, {"LinkSpeed", "22"}}, "stoull"},
        {{{"HostHandle", host()}, {"PortHandle", p}, {"LinkSpeed", "22"}}, "stoul"},
    };
    for (const auto &c : cases) {
        HttpReply r = httpRequest(daemon->port(), "PUT", base + queryString(c.params), daemon->auth());
        EXPECT_EQ(r.status, 500) << c.body;
        EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(onTarget("GET", "/fctarget/linkspeed", p, kSlow), before);
}

TEST_F(Congestion, ProfileReadActivationAndDriverSettings)
{
    const std::string p = handle(kP32);
    json r = onPort("GET", "/fcport/plwtprofile", p);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_EQ(r["NodeName"], "20:00:00:0a:f5:c1:32:01");
    EXPECT_EQ(r["PortName"], kP32);
    EXPECT_EQ(r["PortID"], "01:01:00");
    EXPECT_EQ(r["PLWTConfigurationStatus"], "Enabled");
    EXPECT_EQ(r["PLWTCongestionProfileManagement"], "Driver_Settings");
    EXPECT_EQ(r["PLWTCongestionProfileActivation"], "Conservative");

    r = onPort("PUT", "/fcport/plwtprofileactivation", p, {{"CongestionProfileActivation", "2"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    r = onPort("GET", "/fcport/plwtprofile", p);
    EXPECT_EQ(r["PLWTCongestionProfileManagement"], "NVRAM") << r;
    EXPECT_EQ(r["PLWTCongestionProfileActivation"], "Moderate");

    // One byte: 260 is refused, not written as 4.
    r = onPort("PUT", "/fcport/plwtprofileactivation", p, {{"CongestionProfileActivation", "260"}});
    EXPECT_EQ(r["ReturnCode"], 2) << r;
    EXPECT_EQ(r["ResultMessage"], "Invalid parameter");
    EXPECT_EQ(onPort("GET", "/fcport/plwtprofile", p)["PLWTCongestionProfileActivation"], "Moderate");

    r = onPort("PUT", "/fcport/plwtprofiledriversettings", p);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    r = onPort("GET", "/fcport/plwtprofile", p);
    EXPECT_EQ(r["PLWTCongestionProfileManagement"], "Driver_Settings") << r;
    EXPECT_EQ(r["PLWTCongestionProfileActivation"], "Moderate");

    HttpReply missing =
        call("PUT", "/fcport/plwtprofileactivation", {{"HostHandle", host()}, {"PhyPortHandle", p}});
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.body, "CongestionProfileActivation is NULL");

    // The switched-off port still has its profile, shown as disabled.
    r = onPort("GET", "/fcport/plwtprofile", handle(kP32Off));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["PLWTConfigurationStatus"], "Disabled");
}

TEST_F(Congestion, ForeignHostChangesNothing)
{
    const std::string p = handle(kP32);
    const json before = onPort("GET", "/fcport/plwtprofile", p);
    const json stats = onPort("GET", "/fcport/plwtstats", p);
    const struct {
        const char *method;
        const char *route;
        std::map<std::string, std::string> more;
    } changes[] = {
        {"PUT", "/fcport/plwtprofileactivation", {{"CongestionProfileActivation", "3"}}},
        {"PUT", "/fcport/plwtprofiledriversettings", {}},
        {"POST", "/fcport/plwtstats", {}},
    };
    for (const auto &c : changes) {
        std::map<std::string, std::string> params = c.more;
        params["HostHandle"] = "1";
        params["PhyPortHandle"] = p;
        json r = reply(c.method, c.route, params);
        EXPECT_EQ(r["ReturnCode"], 2) << c.route << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Invalid parameter") << c.route;
    }
    EXPECT_EQ(onPort("GET", "/fcport/plwtprofile", p), before);
    EXPECT_EQ(onPort("GET", "/fcport/plwtstats", p)["BottomOutCount"], stats["BottomOutCount"]);
}

TEST_F(Congestion, AdmissionChecksInEachOperationsOrder)
{
    const std::string other = handle(kP8);
    const std::string off = handle(kP32Off);
    const std::string noScm = handle(kNoScm);
    const std::string rdf = handle(kP64Rdf);
    const struct {
        const char *method;
        const char *route;
        std::string port;
        int code;
        const char *message;
        std::map<std::string, std::string> more;
    } cases[] = {
        {"GET", "/fcport/plwtprofile", other, 113, "Option Unsupported on HBA", {}},
        {"GET", "/fcport/plwtstats", other, 113, "Option Unsupported on HBA", {}},
        {"GET", "/fcport/plwtcheck", other, 113, "Option Unsupported on HBA", {}},
        {"POST", "/fcport/plwtstats", other, 113, "Option Unsupported on HBA", {}},
        {"PUT", "/fcport/plwtprofiledriversettings", other, 113, "Option Unsupported on HBA", {}},
        {"PUT", "/fcport/plwtprofileactivation", other, 113, "Option Unsupported on HBA",
         {{"CongestionProfileActivation", "1"}}},
        {"GET", "/fcport/plwtprofile", kVirtual, 29, "Not applicable to Virtual Port", {}},
        {"GET", "/fcport/plwtstats", kVirtual, 29, "Not applicable to Virtual Port", {}},
        {"GET", "/fcport/plwtcheck", kVirtual, 29, "Not applicable to Virtual Port", {}},
        {"POST", "/fcport/plwtstats", kVirtual, 29, "Not applicable to Virtual Port", {}},
        {"PUT", "/fcport/plwtprofileactivation", kVirtual, 29, "Not applicable to Virtual Port",
         {{"CongestionProfileActivation", "1"}}},
        {"GET", "/fcport/plwtstats", off, 503, "PLWT Feature is disabled !!", {}},
        {"GET", "/fcport/plwtcheck", off, 503, "PLWT Feature is disabled !!", {}},
        {"POST", "/fcport/plwtstats", rdf, 301, "Congestion Management not available on connected fabric", {}},
        {"GET", "/fcport/plwtstats", noScm, 118, "Option unsupported by driver", {}},
        {"GET", "/fcport/plwtprofile", "12345", 114, "No HBA found", {}},
        {"GET", "/fcport/plwtstats", "12345", 114, "No HBA found", {}},
        {"GET", "/fcport/plwtcheck", "12345", 114, "No HBA found", {}},
        {"POST", "/fcport/plwtstats", "12345", 114, "No HBA found", {}},
    };
    for (const auto &c : cases) {
        json r = onPort(c.method, c.route, c.port, c.more);
        EXPECT_EQ(r["ReturnCode"], c.code) << c.method << " " << c.route << " " << c.port << " " << r;
        EXPECT_EQ(r["ResultMessage"], c.message) << c.method << " " << c.route << " " << c.port;
    }

    // What the refusals leave in the replies.
    json r = onPort("GET", "/fcport/plwtstats", off);
    expectAll(r, kPortCounters, "Unknown");
    EXPECT_EQ(r["TimeStamp"], "N/A");
    EXPECT_EQ(r["PortName"], kP32Off);
    r = onPort("GET", "/fcport/plwtcheck", off);
    EXPECT_EQ(r["CongestionCurrentState"], "Unknown") << r;
    EXPECT_EQ(r["SecondsSinceLastEvent"], "0");
    r = onPort("GET", "/fcport/plwtcheck", other);
    EXPECT_EQ(r["CongestionCurrentState"], "N/A") << r;
    EXPECT_EQ(r["VirtualLane"], "N/A");
    r = onPort("GET", "/fcport/plwtprofile", "12345");
    for (const char *key : {"NodeName", "PortName", "PortID", "PLWTConfigurationStatus",
                            "PLWTCongestionProfileManagement", "PLWTCongestionProfileActivation"})
        EXPECT_EQ(r[key], "") << key;
    r = onPort("GET", "/fcport/plwtstats", "12345");
    EXPECT_EQ(r["NodeName"], "00:00:00:00:00:00:00:00");
    EXPECT_EQ(r["PortID"], "");
    expectAll(r, kPortCounters, "0");
    r = onPort("GET", "/fcport/plwtcheck", "12345");
    EXPECT_EQ(r["VirtualLane"], "") << r;
    EXPECT_EQ(r["IOThrottling"], "");
}

TEST_F(Congestion, PortStatisticsEveryCounterUnderItsKey)
{
    json r = onPort("GET", "/fcport/plwtstats", handle(kP32));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_EQ(r["NodeName"], "20:00:00:0a:f5:c1:32:01");
    EXPECT_EQ(r["PortName"], kP32);
    EXPECT_EQ(r["PortID"], "01:01:00");
    EXPECT_NE(r["HBAStatus"], "");
    EXPECT_NE(r["TimeStamp"], "N/A");
    EXPECT_NE(r["TimeStamp"], "");
    expectCounters(r, kPortCounters, 1000);
    EXPECT_EQ(r.size(), 24u + 7u) << r;
}

TEST_F(Congestion, TargetStatisticsForEachTarget)
{
    const std::string p = handle(kP32);
    const struct {
        const char *target;
        const char *node;
        const char *id;
        int base;
    } cases[] = {{kFast, "50:0a:f5:c1:00:00:c1:00", "01:06:01", 2000},
                 {kSlow, "50:0a:f5:c1:00:00:c2:00", "01:06:02", 3000}};
    for (const auto &c : cases) {
        json r = onTarget("GET", "/fctarget/plwtstatistics", p, c.target);
        EXPECT_EQ(r["ReturnCode"], 0) << c.target << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Operation Successful");
        EXPECT_EQ(r["Message"], "Success");
        EXPECT_EQ(r["NodeName"], c.node);
        EXPECT_EQ(r["PortID"], c.id);
        EXPECT_NE(r["TimeStamp"], "N/A");
        expectCounters(r, kTargetCounters, c.base);
        // The driver's record holds the PUN clear count before the PUN count.
        EXPECT_EQ(r["PUNClearCount"], std::to_string(c.base + 17));
        EXPECT_EQ(r["PUNCount"], std::to_string(c.base + 18));
    }

    json r = onTarget("GET", "/fctarget/plwtstatistics", p, kUnseen);
    EXPECT_EQ(r["ReturnCode"], 139) << r;
    EXPECT_EQ(r["ResultMessage"], "Target Not found");
    EXPECT_EQ(r["Message"], "Target Not found");
    for (const char *key : {"NodeName", "PortName", "PortID", "TimeStamp", "PUNCount"})
        EXPECT_EQ(r[key], "N/A") << key;
    expectAll(r, kTargetCounters, "N/A");

    // Without the port's statistics: the state query's answer, "N/A" elsewhere.
    r = onTarget("GET", "/fctarget/plwtstatistics", handle(kP32Off), kFast);
    EXPECT_EQ(r["TimeStamp"], "N/A") << r;
    EXPECT_EQ(r["Message"], r["ResultMessage"]);
    expectAll(r, kTargetCounters, "N/A");
}

TEST_F(Congestion, PortAndTargetCongestionState)
{
    const struct {
        const char *port;
        std::map<std::string, std::string> want;
    } ports[] = {
        {kP32,
         {{"CongestionCurrentState", "Congested"}, {"CongestionSeverity", "Alarm"}, {"SecondsSinceLastEvent", "60"},
          {"FabricConnectionFlags", "RDF Completed (Brocade)"}, {"LinkIntegrityEvents", "Yes"},
          {"DeliveryNotificationEvents", "Yes"}, {"VirtualLane", "N/A"}, {"IOThrottling", "Active"},
          {"PortID", "01:01:00"}}},
        {kP64,
         {{"CongestionCurrentState", "Healthy"}, {"CongestionSeverity", "None"}, {"SecondsSinceLastEvent", "0"},
          {"FabricConnectionFlags", "RDF Completed (Cisco)"}, {"LinkIntegrityEvents", "No"},
          {"DeliveryNotificationEvents", "No"}, {"VirtualLane", "Operational"}, {"IOThrottling", "Disabled"}}},
        {kP64Rdf, {{"FabricConnectionFlags", "RDF Reject"}, {"VirtualLane", "Disabled"}}},
    };
    for (const auto &c : ports) {
        json r = onPort("GET", "/fcport/plwtcheck", handle(c.port));
        EXPECT_EQ(r["ReturnCode"], 0) << c.port << " " << r;
        EXPECT_EQ(r["PortName"], c.port);
        for (const auto &w : c.want)
            EXPECT_EQ(r[w.first], w.second) << c.port << " " << w.first;
    }

    const std::string p = handle(kP32);
    const struct {
        std::string port;
        const char *target;
        std::map<std::string, std::string> want;
    } targets[] = {
        {p, kFast,
         {{"NodeName", "50:0a:f5:c1:00:00:c1:00"}, {"PortName", "50:0a:f5:c1:00:00:c1:01"}, {"PortID", "01:06:01"},
          {"CongestionCurrentState", "Congested"}, {"SecondsSinceLastEvent", "30"}, {"LinkIntegrityEvents", "Yes"},
          {"VirtualLane", "N/A"}, {"IOThrottling", "Active"}}},
        {p, kSlow,
         {{"CongestionCurrentState", "Healthy"}, {"LinkIntegrityEvents", "No"}, {"IOThrottling", "None"}}},
        {handle(kP64), kTulpTarget, {{"VirtualLane", "Fast"}, {"IOThrottling", "Disabled"}}},
    };
    for (const auto &c : targets) {
        json r = onTarget("GET", "/fctarget/plwtstatus", c.port, c.target);
        EXPECT_EQ(r["ReturnCode"], 0) << c.target << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Operation Successful");
        for (const auto &w : c.want)
            EXPECT_EQ(r[w.first], w.second) << c.target << " " << w.first;
    }

    json r = onTarget("GET", "/fctarget/plwtstatus", p, kUnseen);
    EXPECT_EQ(r["ReturnCode"], 139) << r;
    EXPECT_EQ(r["ResultMessage"], "Target not found");
    EXPECT_EQ(r["NodeName"], "00:00:00:00:00:00:00:00");
    EXPECT_EQ(r["PortID"], "00:00:00");
}

// A daemon of its own: the reset and the profile changes stay in it.
TEST_F(Congestion, ResetClearsPortAndTargetCounters)
{
    std::unique_ptr<Daemon> own = start();
    ASSERT_TRUE(own->running()) << own->output();
    const std::string p = handle(kP32, *own);
    json r = onPort("POST", "/fcport/plwtstats", p, {}, *own);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    r = onPort("GET", "/fcport/plwtstats", p, {}, *own);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    expectAll(r, kPortCounters, "0");
    r = onTarget("GET", "/fctarget/plwtstatistics", p, kFast, {}, *own);
    EXPECT_EQ(r["Message"], "Success") << r;
    expectAll(r, kTargetCounters, "0");
}

TEST_F(Congestion, ProfileChangesWhileStatesAreRead)
{
    std::unique_ptr<Daemon> own = start();
    ASSERT_TRUE(own->running()) << own->output();
    const std::string p = handle(kP32, *own);
    const int rounds = 24; // the last change sets 3
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < rounds; i++) {
            json r = onPort("PUT", "/fcport/plwtprofileactivation", p,
                            {{"CongestionProfileActivation", i % 2 ? "3" : "1"}}, *own);
            if (r["ReturnCode"] != 0)
                failures++;
        }
    });
    for (int i = 0; i < rounds; i++) {
        json r = onPort("GET", "/fcport/plwtcheck", p, {}, *own);
        if (r["ReturnCode"] != 0 || r["CongestionCurrentState"] != "Congested")
            failures++;
        r = onTarget("GET", "/fctarget/plwtstatus", p, kFast, {}, *own);
        if (r["ReturnCode"] != 0 || r["CongestionCurrentState"] != "Congested")
            failures++;
    }
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    json r = onPort("GET", "/fcport/plwtprofile", p, {}, *own);
    EXPECT_EQ(r["PLWTCongestionProfileActivation"], "Aggressive") << r;
    EXPECT_EQ(r["PLWTCongestionProfileManagement"], "NVRAM");
    const int status = own->stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << own->output();
    EXPECT_EQ(own->output().find("Sanitizer"), std::string::npos) << own->output();
}

// A statistics poller and its reset, two port listers and a writer of the
// port's HBA parameters, all at once on one daemon of their own. Every
// reply answers as it does alone (a listing is the one the refresh built),
// and a sanitized daemon reports nothing.
TEST_F(Congestion, StatisticsPollBesideListingsAndParameterChanges)
{
    std::unique_ptr<Daemon> own = start();
    ASSERT_TRUE(own->running()) << own->output();
    const std::string p = handle(kP32, *own);
    const std::string ports = call("GET", "/fcport", {}, *own).body;
    ASSERT_NE(ports.find(kP32), std::string::npos) << ports;
    char dir[] = "/tmp/congestion_e2eXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string files[2] = {std::string(dir) + "/a.xml", std::string(dir) + "/b.xml"};
    for (int i = 0; i < 2; i++)
        std::ofstream(files[i]) << "<FCPortHBAConfiguration>\n <LoginRetryCount>" << (i == 0 ? "8" : "12")
                                << "</LoginRetryCount>\n</FCPortHBAConfiguration>\n";

    const int polls = 12;
    std::atomic<bool> polling{true};
    std::atomic<int> listings{0};
    std::vector<std::string> bad[4];
    std::thread poller([&] {
        for (int i = 0; i < polls; i++) {
            json r = onPort("GET", "/fcport/plwtstats", p, {}, *own);
            if (r["ReturnCode"] != 0 || r["PortName"] != kP32 || r["PortID"] != "01:01:00")
                bad[0].push_back(r.dump());
            r = onPort("POST", "/fcport/plwtstats", p, {}, *own);
            if (r["ReturnCode"] != 0)
                bad[0].push_back(r.dump());
        }
        polling = false;
    });
    auto lister = [&](std::vector<std::string> &mine) {
        for (int i = 0; polling || i < 2; i++) {
            HttpReply r = call("GET", "/fcport", {}, *own);
            if (r.status != 200 || r.body != ports)
                mine.push_back(std::to_string(r.status) + " " + r.body);
            listings++;
        }
    };
    std::thread first(lister, std::ref(bad[1])), second(lister, std::ref(bad[2]));
    std::thread writer([&] {
        for (int i = 0; polling || i < 2; i++) {
            json r = onPort("PUT", "/fcport/portparametersoperations", p, {{"FileName", files[i % 2]}}, *own);
            if (r["ReturnCode"] != 0)
                bad[3].push_back(r.dump());
        }
    });
    poller.join();
    first.join();
    second.join();
    writer.join();
    std::filesystem::remove_all(dir);
    EXPECT_GT(listings.load(), 0);
    for (const auto &b : bad)
        EXPECT_TRUE(b.empty()) << b.size() << " bad replies, the first: " << b.front();
    const int status = own->stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << own->output();
    EXPECT_EQ(own->output().find("Sanitizer"), std::string::npos) << own->output();
}
