// The real daemon's connections as raw sockets see them: under clients that
// give up on slow routes, every reply reaches its own request and no refused
// request is answered 200; a request that asks to close has its connection
// ended after the reply, and an idle keep-alive connection is ended after
// the daemon's time limit.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const char kRefused[] = "Authentication failed";
const char kNoRoute[] = "The requested method does not exist";

// The daemon's limit for an idle keep-alive connection (kIdleConnectionLimit).
const double kIdleLimitSeconds = 10;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool holdsKey(const RawReply &reply, const char *key)
{
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    return body.is_object() && body.contains(key);
}

std::string describe(const RawReply &reply)
{
    return reply.version + " " + std::to_string(reply.status) + " " + reply.body.substr(0, 60);
}

} // namespace

// Clients on a slow route give up long before their replies are written,
// each on a connection of its own, while other clients send requests whose
// credentials are refused (and good ones) on fresh connections: a reply
// written for a connection that is gone must never reach the one that took
// its place.
TEST(Connections, RepliesReachTheirOwnRequestsWhileClientsGiveUpOnSlowRoutes)
{
    // The target list of one port answers late: GET /fctarget reads it three
    // times, so it holds a worker for about a quarter of a second; the other
    // requests here never read it.
    FaultyDescription slow(nlohmann::json::array({{{"id", 32}, {"host", 2}, {"delay_ms", 80}}}));
    DaemonOptions options;
    options.adapters = slow.path();
    options.unixPam = true; // a wrong password waits out pam_unix's failure delay
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string good = daemon.auth();

    // Each kind's reply is told apart from every other kind's by its status,
    // its body and its version.
    struct Kind {
        const char *name;
        std::string request;
        int status;
        bool (*own)(const RawReply &);
        const char *version;
    };
    const std::vector<Kind> kinds = {
        {"Bearer", requestText("POST", kBase + "/fcport/uefibootconfigoperations", "Bearer abcdef"), 401,
         [](const RawReply &r) { return r.body == kRefused; }, "HTTP/1.1"},
        {"not base64", requestText("POST", kBase + "/fcport/plwtstats", "Basic %%%not-base64%%%"), 401,
         [](const RawReply &r) { return r.body == kRefused; }, "HTTP/1.1"},
        {"account denied", requestText("PUT", kBase + "/fcadapter/saveriscfwdump", basicAuth("noacct", daemon.password())),
         401, [](const RawReply &r) { return r.body == kRefused; }, "HTTP/1.1"},
        {"wrong password",
         requestText("PUT", kBase + "/fcport/portlinkstatusdiagtest", basicAuth("demo", "Wr0ng" + daemon.password()),
                     "HTTP/1.0", ""),
         401, [](const RawReply &r) { return r.body == kRefused; }, "HTTP/1.0"},
        {"host", requestText("GET", kBase + "/host", good), 200,
         [](const RawReply &r) { return holdsKey(r, "HostInfo"); }, "HTTP/1.1"},
        {"no route", requestText("GET", kBase + "/nosuchroute", good), 404,
         [](const RawReply &r) { return r.body == kNoRoute; }, "HTTP/1.1"},
    };
    const std::string slowRequest = requestText("GET", kBase + "/fctarget", good);
    auto slowOwn = [](const RawReply &r) { return r.status == 200 && holdsKey(r, "FcTargetList"); };

    std::mutex mutex;
    std::vector<std::string> faults;
    std::map<std::string, int> answered;
    const auto start = Clock::now();
    auto fault = [&](const std::string &text) {
        char at[32];
        snprintf(at, sizeof at, "%.1f s: ", secondsSince(start));
        std::lock_guard<std::mutex> lock(mutex);
        faults.push_back(at + text);
    };

    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    // Two clients per kind, each request on a connection of its own.
    for (const Kind &kind : kinds)
        for (int copy = 0; copy < 2; copy++)
            clients.emplace_back([&, kind] {
                while (!stop) {
                    RawConnection c(port);
                    if (!c.open() || !c.send(kind.request)) {
                        fault(std::string(kind.name) + ": no connection");
                        return;
                    }
                    RawReply r;
                    if (!c.readReply(r, 60)) {
                        fault(std::string(kind.name) + ": no reply, got \"" + c.pending().substr(0, 60) + "\"");
                        return;
                    }
                    if (kind.status == 401 && r.status == 200)
                        fault(std::string(kind.name) + ": a refused request answered 200: " + describe(r));
                    else if (r.status != kind.status || r.version != kind.version || !kind.own(r))
                        fault(std::string(kind.name) + ": another request's reply: " + describe(r));
                    else if (!c.endsWithin(10))
                        fault(std::string(kind.name) + ": more than its reply, or not closed: \"" +
                              c.pending().substr(0, 60) + "\"");
                    std::lock_guard<std::mutex> lock(mutex);
                    answered[kind.name]++;
                }
            });

    // Clients that give up on the slow route: far more work than the two
    // workers do at once, so replies are written long after their clients
    // left, while new connections keep coming.
    const int kImpatient = 4, kSlowEach = 10;
    std::vector<std::thread> impatient;
    for (int i = 0; i < kImpatient; i++)
        impatient.emplace_back([&] {
            for (int n = 0; n < kSlowEach; n++) {
                RawConnection c(port);
                if (!c.open() || !c.send(slowRequest)) {
                    fault("slow: no connection");
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                c.abandon();
            }
        });
    for (auto &t : impatient)
        t.join();

    // Patient clients of the slow route queue behind what was given up and
    // read their own replies.
    std::vector<std::thread> patient;
    for (int i = 0; i < 2; i++)
        patient.emplace_back([&] {
            RawConnection c(port);
            RawReply r;
            if (!c.open() || !c.send(slowRequest) || !c.readReply(r, 120))
                fault("patient slow: no reply");
            else if (!slowOwn(r))
                fault("patient slow: another request's reply: " + describe(r));
        });
    for (auto &t : patient)
        t.join();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (auto &t : clients)
        t.join();

    std::string listed;
    for (size_t i = 0; i < faults.size() && i < 10; i++)
        listed += "\n  " + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:" << listed;
    for (const Kind &kind : kinds)
        EXPECT_GT(answered[kind.name], 0) << kind.name;
    EXPECT_EQ(httpRequest(port, "GET", kBase + "/host", good).status, 200);
}

namespace {

class ConnectionEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon = std::make_unique<Daemon>(kDaemon); }
    static void TearDownTestSuite() { daemon.reset(); }
    static inline std::unique_ptr<Daemon> daemon;
};

} // namespace

// The reply says how the connection goes on, and the daemon does as it
// says: it ends the connection once the reply is written, or serves the
// next request on it.
TEST_F(ConnectionEnd, ARequestThatAsksToCloseHasItsConnectionEndedAfterTheReply)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    struct Case {
        const char *version;
        const char *connection; // the request's Connection header; empty: none
        bool closes;
    };
    const Case cases[] = {
        {"HTTP/1.1", "close", true},       {"HTTP/1.1", "Close", true}, {"HTTP/1.0", "", true},
        {"HTTP/1.0", "close", true},       {"HTTP/1.1", "", false},     {"HTTP/1.1", "keep-alive", false},
        {"HTTP/1.0", "keep-alive", false},
    };
    struct Reply {
        std::string target;
        std::string authorization;
        int status;
    };
    const Reply replies[] = {
        {kBase + "/host", daemon->auth(), 200},
        {kBase + "/host", basicAuth("demo", "Wr0ng" + daemon->password()), 401},
        {kBase + "/nosuchroute", daemon->auth(), 404},
    };
    for (const Case &c : cases)
        for (const Reply &reply : replies) {
            SCOPED_TRACE(std::string(c.version) + " Connection: " + c.connection + " " + std::to_string(reply.status));
            RawConnection conn(daemon->port());
            ASSERT_TRUE(conn.open());
            ASSERT_TRUE(conn.send(requestText("GET", reply.target, reply.authorization, c.version, c.connection)));
            RawReply r;
            ASSERT_TRUE(conn.readReply(r, 30)) << conn.pending();
            EXPECT_EQ(r.status, reply.status);
            EXPECT_EQ(r.version, c.version);
            EXPECT_EQ(r.headers["connection"], c.closes ? "Close" : "Keep-Alive");
            if (c.closes) {
                // At once, not at the idle limit.
                const auto start = Clock::now();
                EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds / 2)) << "still open, or more came: " << conn.pending();
                EXPECT_LT(secondsSince(start), 2.0);
                continue;
            }
            // The same connection serves a second request, which then asks to close.
            ASSERT_TRUE(conn.send(requestText("GET", kBase + "/host", daemon->auth(), c.version, "close")));
            ASSERT_TRUE(conn.readReply(r, 30)) << conn.pending();
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(holdsKey(r, "HostInfo")) << r.body;
            EXPECT_EQ(r.headers["connection"], "Close");
            EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds / 2)) << conn.pending();
        }
}

TEST_F(ConnectionEnd, AnIdleKeepAliveConnectionIsEndedAfterTheLimit)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    RawConnection conn(daemon->port());
    ASSERT_TRUE(conn.open());
    ASSERT_TRUE(conn.send(requestText("GET", kBase + "/host", daemon->auth(), "HTTP/1.1", "keep-alive")));
    RawReply r;
    ASSERT_TRUE(conn.readReply(r, 30)) << conn.pending();
    EXPECT_EQ(r.status, 200);
    const auto idle = Clock::now();
    // Kept while a client may still send its next request...
    EXPECT_FALSE(conn.endsWithin(kIdleLimitSeconds / 2));
    // ...and ended, with nothing written, once the limit is past.
    EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds + 10)) << conn.pending();
    EXPECT_GE(secondsSince(idle), kIdleLimitSeconds - 0.5);
    EXPECT_LT(secondsSince(idle), kIdleLimitSeconds + 10);
    EXPECT_EQ(httpRequest(daemon->port(), "GET", kBase + "/host", daemon->auth()).status, 200);
}

// A request the HTTP library refuses before any route sees it (too large,
// malformed) leaves the stream at an unknown point: the rest of it would be
// read as further requests. Its reply says "Connection: Close" and the
// connection ends once it is written, with no other reply after it.
TEST_F(ConnectionEnd, ARequestTheHttpLibraryRefusesEndsItsConnectionAfterTheReply)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    const std::string head = "GET " + kBase + "/host HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                             daemon->auth() + "\r\n";
    // A body that reads as requests of its own once its head is refused.
    std::string requests;
    while (requests.size() < 6000)
        requests += requestText("GET", kBase + "/host", daemon->auth(), "HTTP/1.1", "keep-alive");
    const struct {
        const char *name;
        std::string text;
        int status;
        const char *body;
    } cases[] = {
        {"request beyond the limit", "GET " + kBase + "/host?x=" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 413,
         "Request exceeded maximum buffer size"},
        {"declared body beyond the limit", head + "Content-Length: " + std::to_string(requests.size()) + "\r\n\r\n" +
                                               requests,
         413, "Request exceeded maximum buffer size"},
        {"malformed length", head + "Content-Length: -1\r\n\r\n" + requests, 400, "Malformed Content-Length"},
        {"unknown method", "BREW " + kBase + "/host HTTP/1.1\r\n\r\n" + requests, 400, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn(daemon->port());
        ASSERT_TRUE(conn.open());
        ASSERT_TRUE(conn.send(c.text));
        RawReply r;
        ASSERT_TRUE(conn.readReply(r, 30)) << conn.pending();
        EXPECT_EQ(r.status, c.status);
        if (c.body != nullptr)
            EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.headers["connection"], "Close");
        const auto start = Clock::now();
        EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds / 2)) << "still open, or more came: " << conn.pending();
        EXPECT_LT(secondsSince(start), 2.0);
    }
    EXPECT_EQ(httpRequest(daemon->port(), "GET", kBase + "/host", daemon->auth()).status, 200);
}
