// The real daemon on simulated adapters: a diagnostic test that waits
// between its attempts (the switch not ready for the D-Port test, a busy
// adapter for the loopback test, a busy fabric for the CT ping) keeps no
// lock the other requests need meanwhile, and finds its port again after a
// refresh; a stop waits for the test running, not for one waiting for its
// port.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RawConnection.h"
#include "Beside.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
// Its driver answers the first two D-Port requests "switch not ready" and the
// first eight loopback requests "busy", its fabric the first nine CT pings
// "busy".
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-diagnostic-waits.json";

const char kP25[] = "21:00:00:0a:f5:c1:d1:01"; // second D-Port version
const char kP24[] = "21:00:00:0a:f5:c1:d2:01"; // first D-Port version
const char kP8[] = "21:00:00:0a:f5:c1:d3:01";  // a chip whose loopback is retried after a reset

// What the requests beside the waiting test may take, all of them: the
// fault made them wait for the rest of its waits (6 s and more).
constexpr double kBesideSeconds = 3;
// A test not answered by then is in its waits (an attempt takes a few ms).
constexpr double kWaitingAfter = 1;

class DiagnosticWaits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start({}); }
    static void start(const std::string &sleepScale)
    {
        DaemonOptions options;
        options.adapters = kDescription;
        options.sleepScale = sleepScale;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static std::string request(const std::string &method, const std::string &route,
                               std::map<std::string, std::string> params = {})
    {
        return requestText(method, kBase + route + (params.empty() ? "" : queryString(params)), daemon->auth());
    }
    static std::map<std::string, std::string> onPort(const std::string &wwpn,
                                                     std::map<std::string, std::string> more = {})
    {
        more.emplace("HostHandle", localHostHandle());
        more["PhyPortHandle"] = portHandleOf(*daemon, wwpn);
        return more;
    }

    struct WaitingTest {
        const char *what;
        std::string text;
        double waits; // seconds of waits the test makes
        const char *key, *value; // of the answer after them
    };
    // While the test waits, the target listing and a refresh are answered
    // within a few seconds; its answer after its waits is as ever.
    static void expectAnsweredBeside(const WaitingTest &c)
    {
        SCOPED_TRACE(c.what);
        const unsigned short port = daemon->port();
        RawConnection test(port);
        const auto sent = Clock::now();
        ASSERT_TRUE(test.send(c.text));
        RawReply r;
        ASSERT_FALSE(test.readReply(r, kWaitingAfter)) << "answered without its waits: " << describe(r);

        expectAnsweredWithin(
            port, {{"targets", request("GET", "/fctarget")}, {"refresh", request("GET", "/host/sync")}},
            kBesideSeconds);
        if (HasFatalFailure())
            return;

        // The waits are kept, and the attempt after them passes.
        ASSERT_TRUE(test.readReply(r, c.waits + 60)) << test.pending();
        EXPECT_GE(secondsSince(sent), c.waits / 2);
        ASSERT_EQ(r.status, 200) << describe(r);
        const json body = json::parse(r.body);
        EXPECT_EQ(body["ReturnCode"], 0) << body;
        EXPECT_EQ(body[c.key], c.value) << body;
    }
    static void enableDport(const std::string &wwpn)
    {
        RawConnection enable(daemon->port());
        ASSERT_TRUE(enable.send(request("PUT", "/fcport/dport", onPort(wwpn, {{"Value", "1"}}))));
        RawReply enabled;
        ASSERT_TRUE(enable.readReply(enabled, 30)) << enable.pending();
        ASSERT_EQ(json::parse(enabled.body)["ReturnCode"], 0) << describe(enabled);
    }

    static inline std::unique_ptr<Daemon> daemon;
};

// Its waits a tenth as long: the first D-Port version's run of 90 s
// between its start and its results takes 9 s.
class DiagnosticRunWait : public DiagnosticWaits {
protected:
    static void SetUpTestSuite() { start("0.1"); }
};

// The first D-Port version's run of 9 s on a scratch copy of the
// description, which a test changes while a request waits, and with the
// simulated driver's calls traced.
class DportRunThroughChanges : public ::testing::Test {
protected:
    static constexpr double kRunSeconds = 90 * 0.1;
    void SetUp() override { start(); }
    void start()
    {
        description = std::make_unique<ScratchDescription>([](json &) {}, kDescription);
        DaemonOptions options;
        options.adapters = description->path();
        options.sleepScale = "0.1";
        options.callTrace = true;
        daemon = std::make_unique<Daemon>(kDaemon, options);
        ASSERT_TRUE(daemon->running()) << daemon->output();
        RawConnection enable(daemon->port());
        ASSERT_TRUE(enable.send(dport("PUT", {{"Value", "1"}})));
        RawReply enabled;
        ASSERT_TRUE(enable.readReply(enabled, 30)) << enable.pending();
        ASSERT_EQ(json::parse(enabled.body)["ReturnCode"], 0) << describe(enabled);
    }
    std::string dport(const std::string &method, std::map<std::string, std::string> more = {})
    {
        more.emplace("HostHandle", localHostHandle());
        more["PhyPortHandle"] = portHandleOf(*daemon, kP24);
        return requestText(method, kBase + "/fcport/dport" + queryString(more), daemon->auth());
    }
    // The D-Port requests the simulated driver has had (start and results).
    size_t dportCalls() const { return countOf(readFile(daemon->callTraceFile()), "fc 62 "); }

    std::unique_ptr<ScratchDescription> description;
    std::unique_ptr<Daemon> daemon;
};

} // namespace

// While a test waits between its attempts, the target listing (which takes
// the tree to itself) and a refresh (which frees and rebuilds it) are each
// answered within a few seconds; the test keeps its attempts and its waits
// and answers from the tree the refresh built.
TEST_F(DiagnosticWaits, RequestsBesideATestWaitingBetweenAttemptsAreAnswered)
{
    enableDport(kP25);
    if (HasFatalFailure())
        return;

    // The waits the driver's faults ask for.
    const WaitingTest cases[] = {
        // A measurement only an answered test gives.
        {"D-Port test", request("POST", "/fcport/dport", onPort(kP25)), 2 * 5, "RoundtripLinkLatency", "500 ns"},
        {"loopback test",
         request("POST", "/fcport/portloopbackdiagtest",
                 onPort(kP25, {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "9"},
                               {"iLoopBackType", "2"}, {"iDataSize", "8"}})),
         8 * 1, "ResultMessage", "Success"},
        // Its first answer asks for a reset and the retry 20 s after it.
        {"loopback test retried after a reset",
         request("POST", "/fcport/portloopbackdiagtest",
                 onPort(kP8, {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "9"},
                              {"iLoopBackType", "1"}, {"iDataSize", "8"}})),
         20, "ResultMessage", "Success"},
        // The first ping's six sends and the second's first three are
        // answered busy: 5 + 3 waits, and the second ping passes.
        {"CT ping", request("POST", "/fcport/portctdiagtest",
                            onPort(kP25, {{"TargetWWPN", "50:0a:f5:c1:00:00:d1:01"}, {"iIteration", "2"},
                                          {"iStopOnError", "0"}, {"CTDiagType", "1"}})),
         8 * 1, "ResultMessage", "Operation Successful"},
    };
    for (const auto &c : cases)
        expectAnsweredBeside(c);
}

// The first D-Port version's test runs in the firmware between the start and
// the results requests: the other requests are answered meanwhile.
TEST_F(DiagnosticRunWait, RequestsBesideAFirstVersionDportRunAreAnswered)
{
    enableDport(kP24);
    if (HasFatalFailure())
        return;
    expectAnsweredBeside({"first D-Port version", request("POST", "/fcport/dport", onPort(kP24)), 90 * 0.1,
                          "HBAOveralTestResultMessage", "Passed"});
}

// A second start on the port 0.5 s after the first never reaches the driver
// before the first's results: it waits for the first run's end, and both
// tests pass.
TEST_F(DportRunThroughChanges, ASecondStartOnThePortWaitsForTheFirstRun)
{
    const size_t before = dportCalls();
    const auto sent = Clock::now();
    RawConnection first(daemon->port()), second(daemon->port());
    ASSERT_TRUE(first.send(dport("POST")));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(second.send(dport("POST")));
    // The driver's second D-Port request is the first run's results, well
    // after the second start was sent (with the fault, that start 0.5 s in).
    while (dportCalls() < before + 2 && secondsSince(sent) < kRunSeconds + 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(secondsSince(sent), kRunSeconds / 2) << "a second request reached the driver during the run";
    for (RawConnection *c : {&first, &second}) {
        RawReply r;
        ASSERT_TRUE(c->readReply(r, 2 * kRunSeconds + 60)) << c->pending();
        const json body = json::parse(r.body);
        EXPECT_EQ(body["ReturnCode"], 0) << body;
        EXPECT_EQ(body["HBAOveralTestResultMessage"], "Passed") << body;
    }
    EXPECT_EQ(dportCalls(), before + 4);
}

// A test whose port is renamed (another port in its place, with its handle
// by the format) while it runs answers that its port is gone and that its
// results could not be read, with the names it began on; nothing of the
// other port. After another client's listing, the next test with that
// handle reaches no port either.
TEST_F(DportRunThroughChanges, ATestWhosePortWentAfterItsStartSaysItsResultsWereNotRead)
{
    const std::string handle = portHandleOf(*daemon, kP24);
    RawConnection test(daemon->port());
    ASSERT_TRUE(test.send(dport("POST")));
    RawReply r;
    ASSERT_FALSE(test.readReply(r, kWaitingAfter)) << "answered without its run: " << describe(r);

    description->change([](json &d) {
        for (json &a : d["adapters"])
            for (json &p : a["ports"])
                if (p["wwpn"] == kP24) {
                    p["wwpn"] = "22:00:00:0b:f5:c1:d2:01";
                    p["wwnn"] = "20:00:00:0b:f5:c1:d2:01";
                    p["dport"]["test_status"] = "0x00154000";
                }
    });
    expectAnsweredWithin(daemon->port(), {{"refresh", requestText("GET", kBase + "/host/sync", daemon->auth())}},
                         kBesideSeconds);
    // Another client's listing: the other port has the test's handle by the
    // format, and is listed under a value of its own.
    const std::string other = portHandleOf(*daemon, "22:00:00:0b:f5:c1:d2:01");
    ASSERT_NE(other, handle);
    ASSERT_EQ(std::stoull(other) & 0xFFFFFFFFu, std::stoull(handle) & 0xFFFFFFFFu);

    ASSERT_TRUE(test.readReply(r, kRunSeconds + 60)) << test.pending();
    const json body = json::parse(r.body);
    EXPECT_EQ(body["ReturnCode"], 114) << body;
    EXPECT_EQ(body["ResultMessage"], "No HBA found") << body;
    EXPECT_EQ(body["HBAOveralTestResultMessage"], "Results could not be read") << body;
    EXPECT_EQ(body["HBAPortName"], kP24) << body;

    // The first client's next test with its handle reaches no port.
    const size_t calls = dportCalls();
    RawConnection next(daemon->port());
    ASSERT_TRUE(next.send(requestText("POST", kBase + "/fcport/dport" +
                                                  queryString({{"HostHandle", localHostHandle()}, {"PhyPortHandle", handle}}),
                                      daemon->auth())));
    ASSERT_TRUE(next.readReply(r, kRunSeconds + 60)) << next.pending();
    const json again = json::parse(r.body);
    EXPECT_EQ(again["ReturnCode"], 114) << again;
    EXPECT_EQ(again["ResultMessage"], "No HBA found") << again;
    EXPECT_NE(again["HBAPortName"], "22:00:00:0b:f5:c1:d2:01") << again;
    EXPECT_EQ(dportCalls(), calls);
    const json check = json::parse(httpRequest(daemon->port(), "GET",
                                               kBase + "/fcport/verifyhandles" +
                                                   queryString({{"HostHandle", localHostHandle()}, {"PhyPortHandle", handle}}),
                                               daemon->auth())
                                       .body);
    EXPECT_EQ(check["ReturnCode"], 2) << check;
}

// SIGTERM during a run with a second test waiting for the port (a D-Port or
// a loopback test): the running test ends and is answered, the waiting one
// never begins and its client is told so, and the daemon exits without
// running it.
TEST_F(DportRunThroughChanges, AStopRunsTheTestRunningButNoneWaitingForThePort)
{
    const struct {
        const char *what;
        std::string route;
        std::map<std::string, std::string> params;
    } waiting[] = {
        {"a second D-Port test", "/fcport/dport", {}},
        {"a loopback test", "/fcport/portloopbackdiagtest",
         {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "9"}, {"iLoopBackType", "2"},
          {"iDataSize", "8"}}},
    };
    for (const auto &c : waiting) {
        SCOPED_TRACE(c.what);
        if (!daemon)
            start();
        ASSERT_FALSE(HasFatalFailure());
        const size_t before = dportCalls();
        std::map<std::string, std::string> params = c.params;
        params["HostHandle"] = localHostHandle();
        params["PhyPortHandle"] = portHandleOf(*daemon, kP24);
        RawConnection first(daemon->port()), second(daemon->port());
        ASSERT_TRUE(first.send(dport("POST")));
        ASSERT_TRUE(holdsWithin(30, [&] { return dportCalls() > before; })) << "the first run did not start";
        ASSERT_TRUE(second.send(requestText("POST", kBase + c.route + queryString(params), daemon->auth())));
        RawReply r;
        ASSERT_FALSE(second.readReply(r, kWaitingAfter)) << "answered during the first run: " << describe(r);

        daemon->signal(SIGTERM);
        const int status = daemon->waitExit(2 * kRunSeconds + 60);
        ASSERT_NE(status, -1) << "the daemon did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << daemon->output();
        // The first run's start and results, nothing of the second.
        EXPECT_EQ(dportCalls(), before + 2);
        daemon.reset();

        ASSERT_TRUE(first.readReply(r, 5)) << first.pending();
        json body = json::parse(r.body);
        EXPECT_EQ(body["ReturnCode"], 0) << body;
        EXPECT_EQ(body["HBAOveralTestResultMessage"], "Passed") << body;
        // A worker had taken it: its client is told.
        ASSERT_TRUE(second.readReply(r, 5)) << second.pending();
        body = json::parse(r.body);
        EXPECT_EQ(body["ReturnCode"], static_cast<int32_t>(0xFFFFFFF0u)) << body;
        EXPECT_EQ(body["ResultMessage"], "Not begun: the daemon is stopping") << body;
    }
}
