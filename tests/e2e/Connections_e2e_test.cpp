// The real daemon's connections as raw sockets see them: under clients that
// give up on slow routes, and under a mix of clients side by side, every
// reply reaches its own request, in order, and no refused request is
// answered 200; requests written together are each answered, a refusal held
// for PAM's delay comes before the replies after it, and input that is no
// request is refused; a request that asks to close has its connection ended
// after the reply, and an idle connection is ended after the daemon's time
// limit; a HEAD is answered without a body; reads of clients that have gone
// are not run, and SIGTERM ends the daemon once its running requests end.
#include "DaemonHarness.h"
#include "Figures.h"
#include "HttpClient.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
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

// What the client threads of a run find wrong, each with its time in the run.
class FaultLog {
public:
    void operator()(const std::string &text)
    {
        char at[32];
        snprintf(at, sizeof at, "%.1f s: ", secondsSince(start_));
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.push_back(at + text);
    }

    bool empty() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return faults_.empty();
    }

    // The count and the first ten.
    std::string summary() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string listed = std::to_string(faults_.size()) + " faults, the first:";
        for (size_t i = 0; i < faults_.size() && i < 10; i++)
            listed += "\n  " + faults_[i];
        return listed;
    }

private:
    const Clock::time_point start_ = Clock::now();
    mutable std::mutex mutex_;
    std::vector<std::string> faults_;
};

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

    std::mutex mutex; // of answered
    std::map<std::string, int> answered;
    FaultLog fault;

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
                c.resetNow();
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

    EXPECT_TRUE(fault.empty()) << fault.summary();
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
                if (kFiguresChecked) {
                    EXPECT_LT(secondsSince(start), 2.0);
                }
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

// An idle keep-alive connection, and one that never sent a request, are
// ended once past the limit.
TEST_F(ConnectionEnd, AnIdleKeepAliveConnectionIsEndedAfterTheLimit)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    RawConnection silent(daemon->port()); // never sends a request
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
    EXPECT_TRUE(silent.endsWithin(5)) << silent.pending();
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
        if (c.body != nullptr) {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(r.headers["connection"], "Close");
        const auto start = Clock::now();
        EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds / 2)) << "still open, or more came: " << conn.pending();
        if (kFiguresChecked) {
            EXPECT_LT(secondsSince(start), 2.0);
        }
    }
    EXPECT_EQ(httpRequest(daemon->port(), "GET", kBase + "/host", daemon->auth()).status, 200);
}

// Requests written in one segment on a fresh connection are each answered,
// in the order written.
TEST_F(ConnectionEnd, RequestsWrittenTogetherAreEachAnsweredInOrder)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    const std::string good = daemon->auth(), wrong = basicAuth("demo", "Wr0ng" + daemon->password());
    struct Request {
        std::string target;
        std::string authorization;
        int status;
    };
    const std::vector<std::vector<Request>> cases = {
        {{kBase + "/host", good, 200}, {kBase + "/fcadapter", good, 200}},
        {{kBase + "/host", wrong, 401}, {kBase + "/host", good, 200}},
        {{kBase + "/host", good, 200}, {kBase + "/fcadapter", wrong, 401}, {kBase + "/nosuchroute", good, 404}},
    };
    for (const auto &requests : cases) {
        std::string text;
        for (const Request &r : requests)
            text += requestText("GET", r.target, r.authorization, "HTTP/1.1", "");
        SCOPED_TRACE(text);
        RawConnection conn(daemon->port());
        ASSERT_TRUE(conn.send(text));
        for (const Request &r : requests) {
            RawReply reply;
            ASSERT_TRUE(conn.readReply(reply, 30)) << "came: " << conn.pending();
            EXPECT_EQ(reply.status, r.status) << describe(reply);
            if (r.status == 200) {
                EXPECT_EQ(holdsKey(reply, "HostInfo"), r.target == kBase + "/host") << describe(reply);
            }
        }
    }
}

// Bytes that can be no request (a TLS client hello, a request line without
// a version, lines ended by a line feed alone) are answered 400 and the
// connection ends.
TEST_F(ConnectionEnd, InputThatCannotBeARequestIsRefusedAndItsConnectionEnded)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    const std::string hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    for (const std::string &text : {hello, "GET " + kBase + "/host\r\n\r\n",
                                    "GET " + kBase + "/host HTTP/1.1\nAuthorization: " + daemon->auth() + "\n\n"}) {
        SCOPED_TRACE(text);
        RawConnection conn(daemon->port());
        ASSERT_TRUE(conn.send(text));
        RawReply r;
        ASSERT_TRUE(conn.readReply(r, 30)) << conn.pending();
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.headers["connection"], "Close");
        EXPECT_TRUE(conn.endsWithin(kIdleLimitSeconds / 2)) << conn.pending();
    }
}

// A HEAD is answered as its GET would be, with the GET's Content-Length and
// no body: the next reply on the connection follows the head at once.
TEST_F(ConnectionEnd, AHeadRequestIsAnsweredAsItsGetWithoutABody)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    HttpReply get = httpRequest(daemon->port(), "GET", kBase + "/host", daemon->auth());
    ASSERT_EQ(get.status, 200);
    const struct {
        std::string target;
        std::string authorization;
        int status;
        size_t length; // of the GET's body
    } cases[] = {
        {kBase + "/host", daemon->auth(), 200, get.body.size()},
        {kBase + "/nosuchroute", daemon->auth(), 404, strlen(kNoRoute)},
        {kBase + "/fcport", basicAuth("demo", "Wr0ng" + daemon->password()), 401, strlen(kRefused)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        RawConnection conn(daemon->port());
        ASSERT_TRUE(conn.send(requestText("HEAD", c.target, c.authorization, "HTTP/1.1", "") +
                              requestText("GET", kBase + "/nosuchroute", daemon->auth(), "HTTP/1.1", "")));
        RawReply head;
        ASSERT_TRUE(conn.readHead(head, 30)) << conn.pending();
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.headers["content-length"], std::to_string(c.length));
        RawReply next;
        ASSERT_TRUE(conn.readReply(next, 30)) << conn.pending();
        EXPECT_EQ(next.status, 404) << describe(next);
        EXPECT_EQ(next.body, kNoRoute);
    }
    RawConnection closing(daemon->port());
    ASSERT_TRUE(closing.send(requestText("HEAD", kBase + "/host", daemon->auth())));
    RawReply head;
    ASSERT_TRUE(closing.readHead(head, 30)) << closing.pending();
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(closing.endsWithin(kIdleLimitSeconds / 2)) << "more came: " << closing.pending();
}

// The 401 of a wrong password waits out PAM's failure delay; a request the
// client sends after it on the same connection is answered after it, as
// HTTP/1.1 has replies come in the order of their requests.
TEST(Connections, ARefusalHeldForPamsDelayComesBeforeTheRepliesAfterIt)
{
    DaemonOptions options;
    options.unixPam = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string wrong = requestText("GET", kBase + "/fcadapter", basicAuth("demo", "Wr0ng" + daemon.password()),
                                          "HTTP/1.1", "");
    const std::string good = requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "");
    for (int pauseMs : {0, 100, 400}) {
        SCOPED_TRACE(pauseMs);
        RawConnection conn(daemon.port());
        ASSERT_TRUE(conn.send(wrong));
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        ASSERT_TRUE(conn.send(good));
        RawReply first, second;
        ASSERT_TRUE(conn.readReply(first, 30)) << conn.pending();
        EXPECT_EQ(first.status, 401) << describe(first);
        EXPECT_EQ(first.body, kRefused);
        ASSERT_TRUE(conn.readReply(second, 30)) << conn.pending();
        EXPECT_EQ(second.status, 200) << describe(second);
        EXPECT_TRUE(holdsKey(second, "HostInfo")) << describe(second);
    }
}

namespace {

// The end-to-end adapters with the target list of one port late: each GET
// /fctarget then holds its worker for about a second and a half.
nlohmann::json slowTargets()
{
    return nlohmann::json::array({{{"id", 32}, {"host", 2}, {"delay_ms", 500}}});
}

// Logged by each GET /fctarget that ran, at its end.
const char kTargetsRun[] = "KrbnFcTargetApiImpl::fctargets - Target Data data response";

// A daemon whose GET /fctarget is slow, and clients that each sent one.
class SlowTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        options_.adapters = slow_.path();
        options_.callTrace = true;
        daemon_ = std::make_unique<Daemon>(kDaemon, options_);
        ASSERT_TRUE(daemon_->running()) << daemon_->output();
    }

    void sendTargets(int clients)
    {
        const std::string targets = requestText("GET", kBase + "/fctarget", daemon_->auth());
        for (int i = 0; i < clients; i++) {
            clients_.push_back(std::make_unique<RawConnection>(daemon_->port()));
            ASSERT_TRUE(clients_.back()->send(targets));
        }
    }

    size_t targetsRun() const { return countOf(daemon_->syslogText(), kTargetsRun); }
    // The simulated driver's target list calls so far, made as each read begins.
    size_t targetsBegun() const { return countOf(readFile(daemon_->callTraceFile()), "fc 32 "); }

    FaultyDescription slow_{slowTargets()};
    DaemonOptions options_;
    std::unique_ptr<Daemon> daemon_;
    std::vector<std::unique_ptr<RawConnection>> clients_;
};

} // namespace

// Clients that send a read and leave before a worker takes it up: their
// reads are not run, and a later client is served without waiting for them.
TEST_F(SlowTargets, ReadsOfClientsThatHaveGoneAreNotRun)
{
    ASSERT_NO_FATAL_FAILURE(sendTargets(8));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto &c : clients_)
        c->resetNow();
    EXPECT_EQ(httpRequest(daemon_->port(), "GET", kBase + "/host", daemon_->auth()).status, 200);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // what had started has ended
    // At most one read per worker had started when its client left.
    EXPECT_LE(targetsRun(), 2u);
}

// On SIGTERM the daemon takes no more requests: the reads that wait for a
// worker are dropped, the running ones end with their replies, and the
// daemon exits.
TEST_F(SlowTargets, OnSigtermTheDaemonEndsOnceTheRunningRequestsEnd)
{
    const size_t begunBefore = targetsBegun();
    ASSERT_NO_FATAL_FAILURE(sendTargets(6));
    ASSERT_TRUE(holdsWithin(30, [&] { return targetsBegun() > begunBefore; })) << "no read began";
    daemon_->signal(SIGTERM);
    const int status = daemon_->waitExit(60);
    ASSERT_NE(status, -1) << "the daemon did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << daemon_->output();
    // One read per worker at most had started; each one that ran was answered.
    const size_t ran = targetsRun();
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, 2u);
    size_t answered = 0;
    for (auto &c : clients_) {
        RawReply r;
        if (c->readReply(r, 5)) {
            EXPECT_EQ(r.status, 200) << describe(r);
            answered++;
        }
    }
    EXPECT_EQ(answered, ran);
}

// Clients as they behave in practice, side by side for a few seconds:
// keep-alive connections that write requests before reading the replies
// (together or apart, wrong passwords among them), clients that give up
// early, connections the client ends as the daemon ends them, and
// connections that never send a request. Every reply reaches its own
// request, in order, a wrong password never sees 200, no connection is
// reset and no request is left unanswered; the daemon serves on.
TEST(Connections, MixedClientsEachGetTheirOwnRepliesInOrder)
{
    DaemonOptions options;
    options.unixPam = true; // wrong passwords wait out pam_unix's failure delay
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string good = daemon.auth(), wrong = basicAuth("demo", "Wr0ng" + daemon.password());

    struct Kind {
        const char *name;
        std::string target;
        std::string authorization;
        bool (*own)(const RawReply &);
    };
    const std::vector<Kind> kinds = {
        {"host", kBase + "/host", good, [](const RawReply &r) { return r.status == 200 && holdsKey(r, "HostInfo"); }},
        {"adapters", kBase + "/fcadapter", good,
         [](const RawReply &r) { return r.status == 200 && holdsKey(r, "AdapterList") && !holdsKey(r, "HostInfo"); }},
        {"ports", kBase + "/fcport", good, [](const RawReply &r) { return r.status == 200 && holdsKey(r, "FcPortList"); }},
        {"wrong password", kBase + "/fcadapter", wrong,
         [](const RawReply &r) { return r.status == 401 && r.body == kRefused; }},
        {"no route", kBase + "/nosuchroute", good,
         [](const RawReply &r) { return r.status == 404 && r.body == kNoRoute; }},
    };

    std::atomic<int> answered{0};
    const auto start = Clock::now();
    FaultLog fault;
    const double kRunSeconds = 8;
    auto running = [&] { return secondsSince(start) < kRunSeconds; };

    // Connections that never send a request: ended once past the idle limit.
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 3; i++)
        silent.push_back(std::make_unique<RawConnection>(port));

    std::vector<std::thread> clients;
    // Keep-alive clients: batches of one to three requests, written in one
    // segment or apart, then read in order; now and then the last one closes.
    for (int id = 0; id < 5; id++)
        clients.emplace_back([&, id] {
            std::mt19937 random(id);
            std::unique_ptr<RawConnection> c;
            while (running()) {
                if (!c)
                    c = std::make_unique<RawConnection>(port);
                std::vector<const Kind *> batch;
                const int size = 1 + (int)(random() % 3);
                const bool closes = random() % 5 == 0, together = random() % 2 == 0;
                std::string text;
                for (int i = 0; i < size; i++) {
                    batch.push_back(&kinds[random() % kinds.size()]);
                    const std::string one = requestText("GET", batch.back()->target, batch.back()->authorization,
                                                        "HTTP/1.1", closes && i == size - 1 ? "close" : "");
                    if (together) {
                        text += one;
                        continue;
                    }
                    if (!c->send(one))
                        fault(std::string(batch.back()->name) + ": could not send");
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
                }
                if (together && !c->send(text))
                    fault("batch: could not send");
                for (const Kind *kind : batch) {
                    RawReply r;
                    if (!c->readReply(r, 60)) {
                        fault(std::string(kind->name) + ": no reply" + (c->wasReset() ? " (reset)" : "") +
                              ", got \"" + c->pending().substr(0, 60) + "\"");
                        return;
                    }
                    if (kind->authorization == wrong && r.status == 200)
                        fault("a wrong password answered 200: " + describe(r));
                    else if (!kind->own(r))
                        fault(std::string(kind->name) + ": another request's reply: " + describe(r));
                    answered++;
                }
                if (closes) {
                    if (!c->endsWithin(10) || c->wasReset())
                        fault("not ended after a closing reply: \"" + c->pending().substr(0, 60) + "\"");
                    c.reset();
                }
            }
        });
    // Clients that give up: a request, and gone before or while it is
    // answered. Their requests are still served (they may only have ended
    // their sending side), so they keep their slots until then: they come
    // from an address of their own, whose share they may fill.
    for (int id = 0; id < 3; id++)
        clients.emplace_back([&, id] {
            std::mt19937 random(100 + id);
            while (running()) {
                const Kind &kind = kinds[random() % kinds.size()];
                RawConnection c(port, true, 0, "127.0.0.5");
                c.send(requestText("GET", kind.target, kind.authorization, "HTTP/1.1", ""));
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 80));
            }
        });
    // Connections ended from both sides at once: a closing request, and the
    // client closes as its reply comes (from an address of their own, as
    // above: a 503 for its share is their answer too).
    for (int id = 0; id < 2; id++)
        clients.emplace_back([&, id] {
            std::mt19937 random(200 + id);
            while (running()) {
                RawConnection c(port, true, 0, "127.0.0.6");
                c.send(requestText("GET", kBase + "/host", good));
                RawReply r;
                if (random() % 2 == 0 && c.readReply(r, 60) && !holdsKey(r, "HostInfo") &&
                    !(r.status == 503 && r.body == "Too many connections"))
                    fault("closing request: another request's reply: " + describe(r));
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
            }
        });
    for (auto &t : clients)
        t.join();

    // Past the idle limit by now, with nothing pending on them.
    for (auto &c : silent)
        if (!c->endsWithin(kIdleLimitSeconds + 5 - secondsSince(start)) || c->wasReset())
            fault("a connection without a request was not ended: \"" + c->pending().substr(0, 60) + "\"");

    EXPECT_TRUE(fault.empty()) << fault.summary();
    EXPECT_GT(answered, 20);
    ASSERT_TRUE(daemon.running());
    EXPECT_EQ(daemon.waitExit(0), -1) << daemon.output();
    EXPECT_EQ(httpRequest(port, "GET", kBase + "/host", good).status, 200);
}
