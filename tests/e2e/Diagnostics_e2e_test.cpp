// The real daemon on simulated adapters: the port diagnostic tests, their
// default settings and the D-Port test, with the refusals of the routes
// themselves, of foreign hosts and of adapters without the test.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using nlohmann::json;

namespace {

// FCM_REAL_DAEMON has to expand to a string literal, because it initialises a char array here.
const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa/fcport";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-diagnostics.json";

// The names are written as the replies print them, in lower-case hex with colons, because the
// tests compare them with reply fields as text. A port's node name starts with 20 instead of 21,
// as DPortTestOfBothVersions expects for kP25.
const char kP25[] = "21:00:00:0a:f5:c1:d1:01";   // chip kind 25, second D-Port version
const char kP25b[] = "21:00:00:0a:f5:c1:d1:02";  // its second port
const char kP24[] = "21:00:00:0a:f5:c1:d2:01";   // chip kind 24, first D-Port version
const char kP12[] = "21:00:00:0a:f5:c1:d3:01";   // chip kind 12
const char kP21[] = "21:00:00:0a:f5:c1:d4:01";   // chip kind 21
const char kP27[] = "21:00:00:0a:f5:c1:d5:01";   // chip kind 27
const char kMezz[] = "21:00:00:0a:f5:c1:d6:71";  // mezzanine board
const char kTarget[] = "50:0a:f5:c1:00:00:d1:01"; // the target of kP25
// A number that reads as a handle but belongs to no port. It therefore passes parameter reading
// and reaches the port lookup, unlike the missing handle in AbsentParameters, which fails earlier.
const char kUnknown[] = "12345";

// One daemon serves the whole suite, so port state that a test changes is still there for the
// tests after it. A test that switches something on has to switch it off again, as
// DPortTestOfBothVersions does.
class Diagnostics : public ::testing::Test {
protected:
    // Runs once before the first test. The call trace has to be on, because driverCalls() counts
    // the lines of its file.
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        options.callTrace = true;
        options.shortWaits = true;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    // Destroys the daemon object when the suite ends instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { daemon.reset(); }

    // A fatal failure in SetUp keeps the test body from running. If the daemon died in an earlier
    // test, the next one stops here and shows the daemon's output instead of a string of failed
    // requests.
    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static std::string host() { return localHostHandle(); }

    static std::string handle(const std::string &wwpn) { return portHandleOf(*daemon, wwpn); }

    // Returns the raw reply. The parameters travel in the query string for POST and PUT as well,
    // so there is no body to build. Tests that expect an error status with a plain text body use
    // this directly.
    static HttpReply call(const std::string &method, const std::string &route,
                          const std::map<std::string, std::string> &params)
    {
        return httpRequest(daemon->port(), method, kBase + route + queryString(params), daemon->auth());
    }
    // For requests that are expected to be answered with JSON. A refusal by a test route is such
    // an answer too: the error is in ReturnCode, not in the HTTP status.
    static json reply(const std::string &method, const std::string &route,
                      const std::map<std::string, std::string> &params)
    {
        return okJson(call(method, route, params), route);
    }
    static json onPort(const std::string &method, const std::string &route, const std::string &port,
                       std::map<std::string, std::string> more = {})
    {
        // emplace keeps a HostHandle the caller has already put into the map, while the assignment
        // below replaces any PhyPortHandle. The port argument is a handle from handle(), not a
        // WWPN.
        more.emplace("HostHandle", host());
        more["PhyPortHandle"] = port;
        return reply(method, route, more);
    }
    // Callbacks the requests made: the access library's event thread polls
    // each port for events (36) on its own every 15 seconds.
    static size_t driverCalls()
    {
        // Reads the file from its start each time, so the result is a running total since the
        // daemon came up. A single value says little; tests take it before and after a request and
        // compare.
        std::istringstream trace(readFile(daemon->callTraceFile()));
        size_t n = 0;
        // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0. A line
        // starting "fc 36 " adds 0 and one starting "fc 3 " adds 1. The space after 36 keeps
        // longer numbers, such as 360, in the count. If the polls were counted, one falling
        // between two readings would fail a test at random.
        for (std::string line; std::getline(trace, line);)
            n += line.rfind("fc 36 ", 0) != 0;
        return n;
    }

    // Null before SetUpTestSuite and after TearDownTestSuite, so the helpers above work only while
    // the suite runs. The inline definition saves a separate one outside the class.
    static inline std::unique_ptr<Daemon> daemon;
};

// Builds the full parameter set for one target test, so that a test can spoil a single value and
// leave the rest acceptable. The ping route needs just the three common parameters; CT and echo
// get one more each.
std::map<std::string, std::string> targetParams(const std::string &route, const std::string &wwpn,
                                                const std::string &iteration)
{
    // The iteration stays a string, which lets callers send values outside the range, such as -1
    // or 65536.
    std::map<std::string, std::string> p = {{"TargetWWPN", wwpn}, {"iIteration", iteration}, {"iStopOnError", "0"}};
    if (route == "/portctdiagtest")
        p["CTDiagType"] = "1";
    if (route == "/portechodiagtest")
        p["iAddressType"] = "2";
    return p;
}

// The routes that take a TargetWWPN and refuse a bad one with the same messages. A route added
// here must also get its extra parameters, if it has any, in targetParams().
const char *const kTargetRoutes[] = {"/portctdiagtest", "/portechodiagtest", "/portpingdiagtest"};

} // namespace

// Sends seven bad requests to each of three routes, 21 in all. Each row has one fault, so the
// message tells which check refused it.
TEST_F(Diagnostics, TargetTestRefusals)
{
    const std::string p = handle(kP25);
    const char kIteration[] = "iIteration should be in between 1-65535 !!";
    const char kText[] = "TargetWWPN is not valid WWPN string !!";
    const char kNotOnPort[] = "TargetWWPN is not a valid target WWPN of target connected to provided port !!";
    // The iterations 0 and 65536 lie just outside the limits. The fourth name is one digit short
    // and the fifth mixes separators, so both fail as text. The sixth uses dashes throughout,
    // which is accepted as text, and is refused because no such target is connected to the port.
    const struct {
        std::string port, wwpn, iteration;
        // Rows hold the address of one of the three arrays above, which the pointer comparison in
        // the ping check relies on. A row with its message written out as a literal would not be
        // recognised there.
        const char *message;
    } cases[] = {
        {p, kTarget, "0", kIteration},
        {p, kTarget, "-1", kIteration},
        {p, kTarget, "65536", kIteration},
        {p, "11:22:33:44:55:66:77:8", "1", kText},
        {p, "11:22-33:44:55:66:77:88", "1", kText},
        {p, "11-22-33-44-55-66-77-88", "1", kNotOnPort},
        {kUnknown, kTarget, "1", kNotOnPort},
    };
    for (const char *route : kTargetRoutes)
        for (const auto &c : cases) {
            const json r = onPort("POST", route, c.port, targetParams(route, c.wwpn, c.iteration));
            EXPECT_EQ(r["ReturnCode"], 2) << route << " " << c.wwpn << " " << r;
            EXPECT_EQ(r["ResultMessage"], c.message) << route << " " << c.wwpn;
            EXPECT_EQ(r["uElapsedTime"], 0) << route;
            // The echo reply has fields of its own, and a refusal has to leave them at zero and
            // empty, showing no frame as sent.
            if (std::string(route) == "/portechodiagtest") {
                EXPECT_EQ(r["FrameSent"], 0);
                EXPECT_EQ(r["ElsEchoTestMessage"], "");
                EXPECT_EQ(r["Status"], 0);
            }
            if (std::string(route) == "/portpingdiagtest") {
                // The port's own name, and the refusal unless it was the count.
                EXPECT_EQ(r["FCPortInstanceID"], c.port == p ? kP25 : "") << r;
                // Compares pointers, not text, to tell the count refusal from the others: Message
                // stays empty for a bad iteration and repeats ResultMessage otherwise.
                EXPECT_EQ(r["Message"], c.message == kIteration ? "" : c.message) << r;
            }
        }
}

// The good case to the refusals above: three iterations give three frames sent and three received.
TEST_F(Diagnostics, EchoRunsAgainstTheFabric)
{
    const json r = onPort("POST", "/portechodiagtest", handle(kP25), targetParams("/portechodiagtest", kTarget, "3"));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_EQ(r["FrameSent"], 3);
    EXPECT_EQ(r["FrameReceived"], 3);
    EXPECT_EQ(r["ElsEchoTestStatus"], 0);
    EXPECT_EQ(r["ElsEchoTestMessage"], "Success");
    EXPECT_EQ(r["Status"], 0);
}

TEST_F(Diagnostics, PingAndCTCommandRun)
{
    const std::string p = handle(kP25);
    json r = onPort("POST", "/portpingdiagtest", p, targetParams("/portpingdiagtest", kTarget, "1"));
    EXPECT_EQ(r["FCPortInstanceID"], kP25) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful") << r;
    // Checks just the start of the text, because the time that follows differs from run to run.
    // The leading 1 is the iteration count that was sent.
    EXPECT_EQ(r["Message"].get<std::string>().rfind("1 replies in ", 0), 0u) << r;
    // The CT command goes through the common HBA library to a fabric with
    // no rule for the ping, which rejects it: the library's failure and its
    // own text.
    r = onPort("POST", "/portctdiagtest", p, targetParams("/portctdiagtest", kTarget, "1"));
    EXPECT_EQ(r["ReturnCode"], 209) << r;
    EXPECT_EQ(r["ResultMessage"], "Failed") << r;
}

TEST_F(Diagnostics, LoopbackRunsAndRefusals)
{
    const std::string p = handle(kP25);
    // Varies the three values under test and fixes the others. acTestPattern is no valid pattern
    // on purpose: the run below succeeds with it, so its text is not checked for pattern type 9.
    auto loopback = [&](const std::string &count, const std::string &pattern, const std::string &size) {
        return onPort("POST", "/portloopbackdiagtest", p,
                      {{"iNumberOfTest", count}, {"iTestType", "0"}, {"iPatternType", pattern},
                       {"iLoopBackType", "2"}, {"iDataSize", size}, {"acTestPattern", "ignored"}});
    };
    // The library's own result: test status 1 and its text.
    json r = loopback("1", "9", "8");
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    // iLoopbackTestStatus has three outcomes in this test: 1 after a run, 2 when an input is
    // refused and 0 when the port is unknown. ReturnCode alone is 0, 2 and 114 for these.
    EXPECT_EQ(r["iLoopbackTestStatus"], 1) << r;
    EXPECT_EQ(r["ResultMessage"], "Success") << r;

    // Each row spoils one input. The count -5 comes back in the message as an unsigned 32-bit
    // value: 4294967296 - 5 = 4294967291.
    const struct {
        const char *count, *pattern, *size, *message;
    } refusals[] = {
        {"70000", "0", "8", "Invalid iNumberOfTest '70000'! Valid input should be in the rage of 0 - 65535."},
        {"0", "0", "8", "Invalid iNumberOfTest '0'! Valid input should be in the rage of 0 - 65535."},
        {"-5", "0", "8", "Invalid iNumberOfTest '4294967291'! Valid input should be in the rage of 0 - 65535."},
        {"1", "11", "8", "Invalid Data Pattern."},
        // The provider's size refusal, cut to its record's message field.
        {"1", "0", "100", "Error! Invalid Data Size '100' provided !! Valid Data Size va"},
    };
    for (const auto &c : refusals) {
        r = loopback(c.count, c.pattern, c.size);
        EXPECT_EQ(r["ReturnCode"], 2) << c.count << " " << r;
        EXPECT_EQ(r["iLoopbackTestStatus"], 2) << c.count;
        EXPECT_EQ(r["ResultMessage"], c.message) << c.count;
        EXPECT_EQ(r["lCRCError"], 0);
    }
    // An unknown port: its status and no message.
    r = onPort("POST", "/portloopbackdiagtest", kUnknown,
               {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "0"}, {"iLoopBackType", "2"},
                {"iDataSize", "8"}});
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["iLoopbackTestStatus"], 0);
    EXPECT_EQ(r["ResultMessage"], "");
}

TEST_F(Diagnostics, ReadWriteBufferPatternsAndTargets)
{
    const std::string p = handle(kP25);
    // The type selects the pattern; with type 4 the caller supplies it in acTestPattern.
    auto run = [&](const std::string &count, const std::string &type, const std::string &pattern) {
        std::map<std::string, std::string> q = {
            {"iNumberOfTest", count}, {"iTestIncrement", "7"}, {"iPatternType", type}, {"iDataSize", "8"}};
        // An empty pattern leaves the parameter out altogether, so the first refusal below tests a
        // missing parameter and not an empty one.
        if (!pattern.empty())
            q["acTestPattern"] = pattern;
        return onPort("POST", "/portreadwritebufferdiagtest", p, q);
    };
    // The same eight bytes in the two accepted spellings, 16 digits without separators or pairs
    // joined by dashes.
    for (const char *pattern : {"0102030405060708", "01-02-03-04-05-06-07-08"}) {
        const json r = run("1", "4", pattern);
        EXPECT_EQ(r["ReturnCode"], 0) << pattern << " " << r;
        // Has to be fatal: the lines below index entry 0 of a const json, which is undefined when
        // the list is empty.
        ASSERT_EQ(r["ReadWriteDiagTestList"].size(), 1u) << r;
        EXPECT_EQ(r["ReadWriteDiagTestList"][0]["acReadWriteBufferTestMessage"], "Success");
        EXPECT_EQ(r["ReadWriteDiagTestList"][0]["lDataMiscompare"], 0);
    }
    // The pattern 01020304 has the wrong length. The one with colons has the 23 characters of the
    // dashed form and gets a different message, about hex. The last two rows leave the pattern out
    // as well but are refused for their type and count. The count limit is 10000 here, lower than
    // the loopback test's 65535.
    const struct {
        const char *count, *type, *pattern, *message;
    } refusals[] = {
        {"1", "4", "", "The acTestPattern is not provided."},
        {"1", "4", "01020304",
         "Provided User Data pattern in wrong. Data Pattern should be in either 'xxxxxxxxxxxxxxxx' or "
         "'xx-xx-xx-xx-xx-xx-xx-xx' !"},
        {"1", "4", "01:02:03:04:05:06:07:08", "01:02:03:04:05:06:07:08 is not in valid hex format."},
        {"1", "11", "", "Invalid Data Pattern."},
        {"10001", "5", "", "iNumberOfTest can be in between 1-10000 !!"},
    };
    for (const auto &c : refusals) {
        const json r = run(c.count, c.type, c.pattern);
        EXPECT_EQ(r["ReturnCode"], 2) << c.pattern << " " << r;
        EXPECT_EQ(r["ResultMessage"], c.message) << c.pattern;
        // A refusal still carries the list, as an empty array and not as null, so clients can loop
        // over it without a check.
        EXPECT_EQ(r["ReadWriteDiagTestList"], json::array()) << c.pattern;
    }
    // A port without targets: the run reports none.
    const json r = onPort("POST", "/portreadwritebufferdiagtest", handle(kP25b),
                          {{"iNumberOfTest", "1"}, {"iTestIncrement", "1"}, {"iPatternType", "0"}, {"iDataSize", "8"}});
    EXPECT_EQ(r["ResultMessage"], "Targets are not available !") << r;
    EXPECT_EQ(r["ReadWriteDiagTestList"], json::array());
}

// The list holds two entries for kP25, and its target is the second one. The counters expected
// below come from the fixture file, so the two must be changed together.
TEST_F(Diagnostics, LinkStatusListsTheTargets)
{
    json r = onPort("POST", "/portlinkstatusdiagtest", handle(kP25));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_NE(r["LinkStatus"], "") << r;
    ASSERT_EQ(r["LinkStatusTestList"].size(), 2u) << r;
    // A reference into r, so it must not be used after r is assigned again further down. The size
    // check above has to be fatal for the same kind of reason: entry 1 must exist.
    const json &target = r["LinkStatusTestList"][1];
    EXPECT_EQ(target["acPortWWN"], kTarget);
    EXPECT_EQ(target["acPortID"], "01:02:00");
    EXPECT_EQ(target["lLinkFailureCount"], 10);
    EXPECT_EQ(target["lInvalidCRCCount"], 60);
    r = onPort("POST", "/portlinkstatusdiagtest", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["LinkStatus"], "");
    EXPECT_EQ(r["LinkStatusTestList"], json::array());
}

// On these routes PUT returns the default settings and POST runs the test.
TEST_F(Diagnostics, DefaultsOfTheSixTestsByChipKind)
{
    // The default loopback type is the one value here that depends on the chip kind: 2 for kind 12
    // and 3 for kinds 21, 24, 25 and 27.
    const struct {
        const char *wwpn;
        int loopbackType;
    } ports[] = {{kP12, 2}, {kP21, 3}, {kP24, 3}, {kP25, 3}, {kP27, 3}};
    for (const auto &port : ports) {
        const std::string p = handle(port.wwpn);
        for (const char *route : {"/portctdiagtest", "/portechodiagtest", "/portpingdiagtest",
                                  "/portlinkstatusdiagtest"}) {
            const json r = onPort("PUT", route, p);
            // Compares the whole object, so an extra or missing field fails as well. The order of
            // the keys does not matter.
            EXPECT_EQ(r, json({{"iIteration", 10}, {"iStopOnError", 0}, {"ResultMessage", "Operation Successful"},
                               {"ReturnCode", 0}}))
                << port.wwpn << route;
        }
        json r = onPort("PUT", "/portloopbackdiagtest", p);
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["iNumberOfTest"], 10);
        EXPECT_EQ(r["iTestType"], 0);
        EXPECT_EQ(r["iPatternType"], 0);
        EXPECT_EQ(r["iLoopBackType"], port.loopbackType) << port.wwpn;
        EXPECT_EQ(r["acTestPattern"], "00:00:00:00:00:00:00:00");
        r = onPort("PUT", "/portreadwritebufferdiagtest", p);
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["iNumberOfTest"], 10);
        EXPECT_EQ(r["iTestIncrement"], 1);
        EXPECT_EQ(r["acTestPattern"], "00:00:00:00:00:00:00:00");
    }
    const json r = onPort("PUT", "/portloopbackdiagtest", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["ResultMessage"], "No HBA found");
    // An unknown port gets 0 here, not the default of 10, so a client must look at ReturnCode
    // before it offers the values.
    EXPECT_EQ(r["iNumberOfTest"], 0);
}

TEST_F(Diagnostics, DPortFamilyRefusalFillsThePortIdentity)
{
    // Both adapters lack the D-Port test. The reply still names the port, and the result fields
    // hold their texts for a test that was not started.
    for (const char *wwpn : {kMezz, kP12}) {
        const json r = onPort("POST", "/dport", handle(wwpn));
        EXPECT_EQ(r["ReturnCode"], 121) << wwpn << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Unsupported HBA");
        EXPECT_EQ(r["HBAPortName"], wwpn);
        EXPECT_NE(r["HBAPortId"], "00:00:00");
        EXPECT_EQ(r["HBAOveralTestResultMessage"], "Not Started");
        EXPECT_EQ(r["Details"], "Reserved (0x0)");
        EXPECT_EQ(r["Mbx2"], "0x0");
        EXPECT_EQ(r["TxPower"], "N/A");
    }
    const json r = onPort("POST", "/dport", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    // With no port to name, the identity fields hold zeros in their usual format instead of empty
    // strings.
    EXPECT_EQ(r["HBAPortName"], "00:00:00:00:00:00:00:00");
    EXPECT_EQ(r["HBAPortId"], "00:00:00");
    EXPECT_EQ(r["HBAInstanceNo"], 0);
}

// Shows that the host check comes before any work on the adapter: the requests are refused and the
// driver sees no call from them.
TEST_F(Diagnostics, ForeignHostRunsNothing)
{
    // The handle is looked up before the loop, so driver calls this may cause cannot fall between
    // the two counts.
    const std::string p = handle(kP25);
    struct Route {
        const char *path;
        std::map<std::string, std::string> params;
    };
    // Complete parameters with values in range, which leaves the host handle as the reason for the
    // refusal.
    const Route routes[] = {
        {"/portctdiagtest", targetParams("/portctdiagtest", kTarget, "1")},
        {"/portechodiagtest", targetParams("/portechodiagtest", kTarget, "1")},
        {"/portpingdiagtest", targetParams("/portpingdiagtest", kTarget, "1")},
        {"/portloopbackdiagtest",
         {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "0"}, {"iLoopBackType", "2"}, {"iDataSize", "8"}}},
        {"/portreadwritebufferdiagtest",
         {{"iNumberOfTest", "1"}, {"iTestIncrement", "1"}, {"iPatternType", "0"}, {"iDataSize", "8"}}},
        {"/portlinkstatusdiagtest", {}},
        {"/dport", {}},
    };
    for (const Route &route : routes) {
        std::map<std::string, std::string> q = route.params;
        q["HostHandle"] = "1";
        q["PhyPortHandle"] = p;
        // Taken right before the request, because the count also holds the calls of all earlier
        // tests.
        const size_t before = driverCalls();
        const json r = reply("POST", route.path, q);
        EXPECT_EQ(r["ReturnCode"], 2) << route.path << " " << r;
        EXPECT_EQ(driverCalls(), before) << route.path;
    }
}

// The order matters: refusal while the mode is off, then switching it on, the tests, and switching
// it off. The first step relies on no earlier test having left the mode enabled on kP25.
TEST_F(Diagnostics, DPortTestOfBothVersions)
{
    const std::string v2 = handle(kP25), v1 = handle(kP24);
    // Not enabled yet: the library's refusal, the port's identity filled.
    json r = onPort("POST", "/dport", v2);
    EXPECT_EQ(r["ReturnCode"], 129) << r;
    EXPECT_EQ(r["ResultMessage"], "DPort is not enabled");
    EXPECT_EQ(r["HBAPortName"], kP25);
    EXPECT_EQ(r["HBAPortId"], "01:01:00");
    EXPECT_EQ(r["HBAOveralTestResultMessage"], "Not Started");
    // Value 1 enables the mode. This is fatal because a port that is not enabled would answer the
    // tests below with 129, and the failures would hide the cause.
    for (const std::string &p : {v2, v1})
        ASSERT_EQ(onPort("PUT", "/dport", p, {{"Value", "1"}})["ReturnCode"], 0);

    // Second version: a failed test with its measurements.
    r = onPort("POST", "/dport", v2);
    // ReturnCode says that the test ran, not that the link passed: it is 0 here although the
    // overall result is 3, Failed.
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"], "Operation Successful");
    EXPECT_EQ(r["HBAPortName"], kP25);
    EXPECT_EQ(r["HBANodeName"], "20:00:00:0a:f5:c1:d1:01");
    EXPECT_EQ(r["HBAPort"], 1);
    EXPECT_EQ(r["HBAOveralTestResult"], 3);
    EXPECT_EQ(r["HBAOveralTestResultMessage"], "Failed");
    EXPECT_EQ(r["HBAElectricalLoopbackTestType"], "0x1");
    EXPECT_EQ(r["HBALinkTrafficTestResultMessage"], "Failed");
    EXPECT_EQ(r["Mbx2"], "0x13");
    EXPECT_EQ(r["Details"], "Retry exceeded (0x3)");
    EXPECT_EQ(r["RoundtripLinkLatency"], "500 ns");
    EXPECT_EQ(r["CableLinkDistance"], "1000 meters");
    EXPECT_EQ(r["AllowablePowerLoss"], "7.000000");
    // The powers are raw values in hex. 0x1388 is 5000 and 0x1f4 is 500; in units of 0.1 microwatt
    // these are 0.5 mW and 0.05 mW. The dBm texts below follow from them: 10 * log10(0.5) =
    // -3.0103 and 10 * log10(0.05) = -13.0103.
    EXPECT_EQ(r["TxPower"], "0x1388");
    EXPECT_EQ(r["RxPower"], "0x1f4");
    // The attached port received nothing: 0 dBm, not the logarithm of 0.
    EXPECT_EQ(r["EgressPower"], "Tx: -3.010300 dBm, Rx: 0.000000 dBm, Diff: -3.010300 dBm");
    EXPECT_EQ(r["IngressPower"], "Tx: -13.010300 dBm, Rx: -13.010300 dBm, Diff: 0.000000 dBm");
    EXPECT_NE(r["StartTime"], "");
    // The time must be one line, without the newline that ctime() puts at the end of its text.
    EXPECT_EQ(r["StartTime"].get<std::string>().find('\n'), std::string::npos);

    // First version: passed, no measurements.
    r = onPort("POST", "/dport", v1);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["HBAPortName"], kP24);
    EXPECT_EQ(r["HBAOveralTestResultMessage"], "Passed");
    EXPECT_EQ(r["Details"], "N/A");
    // Measurements the first version does not deliver read N/A, not zero, so they cannot be
    // mistaken for readings.
    for (const char *key : {"TxPower", "RxPower", "RoundtripLinkLatency", "CableLinkDistance", "AllowablePowerLoss",
                            "EgressPower", "IngressPower"})
        EXPECT_EQ(r[key], "N/A") << key;

    // Leaves the shared daemon as the test found it. The check is not fatal, so the second port is
    // switched off even if the first one fails.
    for (const std::string &p : {v2, v1})
        EXPECT_EQ(onPort("PUT", "/dport", p, {{"Value", "0"}})["ReturnCode"], 0);
}

// A missing parameter is not a refusal in JSON: the reply has status 500 and a plain text body
// naming the parameter.
TEST_F(Diagnostics, AbsentParameters)
{
    const std::string p = handle(kP25);
    // The third row sends the iteration "x", and text that is no number is reported like an absent
    // parameter. The last row leaves out iTestIncrement too, but the reply names iPatternType.
    const struct {
        const char *route;
        std::map<std::string, std::string> params;
        const char *body;
    } cases[] = {
        {"/portctdiagtest", {{"iIteration", "1"}, {"iStopOnError", "0"}, {"CTDiagType", "1"}}, "TargetWWPN is NULL"},
        {"/portechodiagtest", {{"TargetWWPN", kTarget}, {"iStopOnError", "0"}, {"iAddressType", "2"}},
         "iIteration is NULL"},
        {"/portechodiagtest", {{"TargetWWPN", kTarget}, {"iIteration", "x"}, {"iStopOnError", "0"}, {"iAddressType", "2"}},
         "iIteration is NULL"},
        {"/portpingdiagtest", {{"TargetWWPN", kTarget}, {"iIteration", "1"}}, "iStopOnError is NULL"},
        {"/portloopbackdiagtest", {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "0"}, {"iLoopBackType", "2"}},
         "iDataSize is NULL"},
        {"/portreadwritebufferdiagtest", {{"iNumberOfTest", "1"}, {"iDataSize", "8"}}, "iPatternType is NULL"},
    };
    for (const auto &c : cases) {
        std::map<std::string, std::string> q = c.params;
        q["HostHandle"] = host();
        q["PhyPortHandle"] = p;
        // Uses call() and not onPort(), because the body is plain text and not JSON.
        const HttpReply r = call("POST", c.route, q);
        EXPECT_EQ(r.status, 500) << c.route;
        EXPECT_EQ(r.body, c.body) << c.route;
    }
    const HttpReply r = call("POST", "/dport", {{"HostHandle", host()}});
    EXPECT_EQ(r.status, 500);
    // The missing port handle shows up as the message of the exception thrown by std::stoull. The
    // bare function name is the wording of libstdc++, so another standard library would give a
    // different body.
    EXPECT_EQ(r.body, "stoull");
}

TEST_F(Diagnostics, VpdLines)
{
    // Kept in flash (chip kind 25) and by the driver (chip kind 12).
    const struct {
        const char *wwpn, *part;
    } ports[] = {{kP25, "ZT3202"}, {kP12, "ZE0802"}};
    for (const auto &p : ports) {
        const json r = onPort("GET", "/vpddata", handle(p.wwpn));
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["ResultMessage"], "Operation Successful");
        ASSERT_EQ(r["VPDData"].size(), 4u) << r;
        // The padding before the colon is part of the expected text. Entry 1 is safe to index
        // because the size check above is fatal.
        EXPECT_EQ(r["VPDData"][1], std::string("Part Number                    : ") + p.part);
    }
    const json r = onPort("GET", "/vpddata", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["ResultMessage"], "No HBA found");
    // The list for an unknown port has one entry, N/A, and is not empty.
    EXPECT_EQ(r["VPDData"], json({"N/A"}));
}

TEST_F(Diagnostics, DmiTableOnlyWithDiagnostics)
{
    // Fetches the lines of one port, checks that none is empty and joins them. The newline added
    // after each lets the searches below match up to the end of a line.
    auto lines = [&](const char *wwpn) {
        const json r = onPort("GET", "/dmidata", handle(wwpn));
        EXPECT_EQ(r["ReturnCode"], 0) << wwpn << " " << r;
        EXPECT_EQ(r["ResultMessage"], "Operation Successful");
        std::string all;
        for (const json &l : r["SFPData"]) {
            EXPECT_NE(l, "") << wwpn;
            all += l.get<std::string>() + "\n";
        }
        return all;
    };
    const std::string table = lines(kP25);
    EXPECT_NE(table.find("                 Temperature   Voltage     Tx Bias    Tx Power    Rx Power\n"),
              std::string::npos)
        << table;
    // The values stand under the headings checked above: 40.00 under Temperature and 3.30 under
    // Voltage.
    EXPECT_NE(table.find("        Value      40.00         3.30"), std::string::npos) << table;
    EXPECT_NE(table.find("                       Vendor: ZASTREL\n"), std::string::npos);
    // A QSFP identifier (0x11) and a transceiver without digital diagnostics.
    for (const char *wwpn : {kP25b, kP24}) {
        const std::string text = lines(wwpn);
        // Looks for part of the heading that was found for kP25. If the spacing of the heading
        // changes, this text must change with it, or the search finds nothing and the check passes
        // even when a table is there.
        EXPECT_EQ(text.find("Temperature   Voltage"), std::string::npos) << wwpn;
        EXPECT_NE(text.find("Media Information"), std::string::npos) << wwpn;
    }
    const json r = onPort("GET", "/dmidata", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    EXPECT_EQ(r["ResultMessage"], "No HBA found");
    EXPECT_EQ(r["SFPData"], json({"N/A"}));
}

TEST_F(Diagnostics, RdpDataAndItsFailures)
{
    json r = onPort("GET", "/rdpdata", handle(kP25));
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["PortWWN"], kP25);
    EXPECT_EQ(r["NodeWWN"], "20:00:00:0a:f5:c1:d1:01");
    EXPECT_EQ(r["PortID"], "01:01:00");
    // Fatal, because the next line reads entry 0. The exact number of lines is left open.
    ASSERT_GT(r["RdpData"].size(), 20u) << r;
    EXPECT_EQ(r["RdpData"][0], "Diagnostics Parameters Descriptor List Length: 228 Bytes");
    for (const json &l : r["RdpData"]) {
        EXPECT_NE(l, "");
        // Bounds the length of a line: 253 characters at most.
        EXPECT_LE(l.get<std::string>().size(), 253u);
    }

    // An answer that is neither accept nor reject.
    r = onPort("GET", "/rdpdata", handle(kP25b));
    EXPECT_EQ(r["ReturnCode"], 536871029) << r;
    EXPECT_EQ(r["ResultMessage"], "Unable to send RDP request !");
    EXPECT_EQ(r["RdpData"], json::array());
    // The names are filled in even though the request failed, so the reply still tells which port
    // it was about.
    EXPECT_EQ(r["PortWWN"], kP25b);

    // Chip kinds up to 23 send none, and the port texts are still filled.
    r = onPort("GET", "/rdpdata", handle(kP21));
    EXPECT_EQ(r["ReturnCode"], 121) << r;
    EXPECT_EQ(r["ResultMessage"], "Unsupported HBA");
    EXPECT_EQ(r["PortWWN"], kP21);
    EXPECT_EQ(r["PortID"], "05:01:00");

    r = onPort("GET", "/rdpdata", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    // Here the name of an unknown port is an empty string, while the D-Port reply gives zeros.
    EXPECT_EQ(r["PortWWN"], "");
    EXPECT_EQ(r["RdpData"], json::array());
}

// Runs requests for two ports side by side and expects the same lines as when each ran alone, so
// data of one request that slips into the other is noticed.
TEST_F(Diagnostics, TwoRdpRequestsAtOnce)
{
    const std::string a = handle(kP25), b = handle(kP27);
    // Fetched one after the other, before any thread starts, to serve as the reference. This works
    // because the simulated adapters answer the same each time.
    const json aloneA = onPort("GET", "/rdpdata", a)["RdpData"], aloneB = onPort("GET", "/rdpdata", b)["RdpData"];
    // Empty lists would compare equal in the rounds below and prove nothing.
    ASSERT_FALSE(aloneA.empty());
    // Whether the two requests really overlap depends on timing, so several rounds raise the
    // chance.
    for (int round = 0; round < 5; round++) {
        json ra, rb;
        // Each thread writes its own variable, and both are joined before either is read. The
        // lambdas capture by reference, so the joins must also come before ra and rb go out of
        // scope at the end of the round.
        std::thread ta([&] { ra = onPort("GET", "/rdpdata", a); });
        std::thread tb([&] { rb = onPort("GET", "/rdpdata", b); });
        ta.join();
        tb.join();
        EXPECT_EQ(ra["RdpData"], aloneA) << round;
        EXPECT_EQ(rb["RdpData"], aloneB) << round;
        EXPECT_EQ(ra["PortWWN"], kP25);
        EXPECT_EQ(rb["PortWWN"], kP27);
    }
}

TEST_F(Diagnostics, NvramDefaults)
{
    // The library refuses the fixture's boards (no subsystem id list yet):
    // its status passes through; an unknown port and a foreign host do not
    // reach it.
    const std::string p = handle(kP25);
    json r = onPort("POST", "/nvram", p);
    // The exact status is left open, since it is the library's own. It is enough that a failed
    // reset is not reported as success, in the code or in the text.
    EXPECT_NE(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["ResultMessage"].get<std::string>().find("Successful"), std::string::npos) << r;
    r = onPort("POST", "/nvram", kUnknown);
    EXPECT_EQ(r["ReturnCode"], 114) << r;
    // Read after the two requests above, whose driver calls must not count against the one from
    // the other host.
    const size_t before = driverCalls();
    r = reply("POST", "/nvram", {{"HostHandle", "1"}, {"PhyPortHandle", p}});
    EXPECT_EQ(r["ReturnCode"], 2) << r;
    EXPECT_EQ(r["ResultMessage"], "Invalid parameter");
    EXPECT_EQ(driverCalls(), before);
}
