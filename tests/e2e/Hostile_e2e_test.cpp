// The real daemon against a hostile client: declared bodies beyond the
// request limit, credentials with a zero byte, failed logins in parallel
// under the shipped PAM module, clients that never read their replies,
// connections up to the descriptor limit, and a shutdown signal during a
// slow start.
#include "DaemonHarness.h"
#include "Figures.h"
#include "HttpClient.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kHost = "/krbnFcArboliteVexa/host";
// What "at once" is for a probe beside hostile clients: a worker held by
// them keeps it waiting for good. Where the figures are not checked, a
// loaded sanitized daemon gets more.
constexpr double kProbeSeconds = kFiguresChecked ? 2.0 : 10.0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

nlohmann::json getJson(const Daemon &daemon, const std::string &path)
{
    HttpReply r = httpRequest(daemon.port(), "GET", "/krbnFcArboliteVexa" + path, daemon.auth());
    EXPECT_EQ(r.status, 200) << path << ": " << r.body;
    return r.status == 200 ? nlohmann::json::parse(r.body) : nlohmann::json::object();
}

} // namespace

TEST(Hostile, DeclaredBodyBeyondTheLimitIsRefusedAndTheDaemonServesOn)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string head = "GET " + kHost + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    struct Case {
        const char *length;
        int status;
    };
    for (const Case &c : {Case{"30000000000", 413}, Case{"4000000000", 413}, Case{"-1", 400}, Case{"abc", 400}}) {
        SCOPED_TRACE(c.length);
        HttpReply r = rawHttpRequest(daemon.port(), head + "Content-Length: " + c.length + "\r\n\r\n");
        EXPECT_EQ(r.status, c.status);
        HttpReply next = httpRequest(daemon.port(), "GET", kHost, daemon.auth());
        EXPECT_EQ(next.status, 200);
    }
    // Half-open connections that declared 4 GB bodies hold nothing.
    std::vector<int> open;
    for (int i = 0; i < 4; i++) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(daemon.port());
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        const std::string req = head + "Content-Length: 4000000000\r\n\r\npartial";
        ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), (ssize_t)req.size());
        open.push_back(fd);
    }
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth()).status, 200);
    for (int fd : open)
        close(fd);
}

TEST(Hostile, CredentialsHoldingAZeroByteAreRefused)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string nul(1, '\0');
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, basicAuth("demo", daemon.password() + nul + "junk")).status,
              401);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, basicAuth("demo" + nul + "x", daemon.password())).status,
              401);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth()).status, 200);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth() + "=junk").status, 200);
}

TEST(Hostile, FailedLoginsWaitOutPamsDelayWithoutHoldingAWorker)
{
    DaemonOptions options;
    options.unixPam = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    ASSERT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth()).status, 200);

    const auto start = Clock::now();
    std::vector<double> refusedAfter(2, 0);
    std::vector<int> refusedStatus(2, 0);
    std::vector<std::thread> bad;
    for (size_t i = 0; i < 2; i++)
        bad.emplace_back([&, i] {
            HttpReply r = httpRequest(daemon.port(), "GET", kHost, basicAuth("demo", "Wr0ng" + daemon.password()));
            refusedStatus[i] = r.status;
            refusedAfter[i] = secondsSince(start);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // both checks have failed by now
    HttpReply r = httpRequest(daemon.port(), "GET", kHost, daemon.auth());
    const double goodAnswered = secondsSince(start);
    for (auto &t : bad)
        t.join();

    EXPECT_EQ(r.status, 200);
    // pam_unix asks for 2 s (give or take a quarter); both workers were free:
    // the right password answered about 2 s before the refusals. A worker
    // that slept the delay would take it only after its refusal had gone.
    EXPECT_LT(goodAnswered, std::min(refusedAfter[0], refusedAfter[1]) - 0.25)
        << "refused after " << refusedAfter[0] << " and " << refusedAfter[1] << " s";
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(refusedStatus[i], 401);
        EXPECT_GE(refusedAfter[i], 1.0);
        EXPECT_LT(refusedAfter[i], 10.0);
    }
    EXPECT_NE(daemon.syslogText().find("VmkuserPam_Authenticate failed with error"), std::string::npos);
}

namespace {

// The daemon's 503 when its connections are at their bound.
const char kTooManyConnections[] = "Too many connections";

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += text;
    return out;
}

} // namespace

// Four clients pipeline requests and never read the replies, with and without
// credentials: no worker waits on their sockets, so clients beside them are
// answered at once and the daemon stays all but idle; SIGTERM still ends it
// at once, the replies not yet written dropped.
TEST(Hostile, ClientsThatDoNotReadTheirRepliesHoldNoWorker)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string bare = repeated("GET / HTTP/1.1\r\n\r\n", 40000);
    std::vector<std::unique_ptr<NonReadingClient>> holders;
    for (int i = 0; i < 3; i++)
        holders.push_back(std::make_unique<NonReadingClient>(daemon.port(), bare));
    holders.push_back(std::make_unique<NonReadingClient>(
        daemon.port(), repeated(requestText("GET", "/krbnFcArboliteVexa/fcport", daemon.auth(), "HTTP/1.1", ""), 500)));
    for (auto &holder : holders)
        ASSERT_TRUE(holder->connected());
    for (auto &holder : holders)
        ASSERT_TRUE(holder->waitFilled(30)) << "their replies kept coming";

    const double cpuBefore = daemon.cpuSeconds();
    const auto hold = Clock::now();
    int probes = 0;
    while (secondsSince(hold) < 4) {
        RawConnection probe(daemon.port());
        RawReply r;
        ASSERT_TRUE(probe.send(requestText("GET", kHost, daemon.auth())));
        EXPECT_TRUE(probe.readReply(r, kProbeSeconds)) << "probe " << probes << " not answered within " << kProbeSeconds << " s";
        EXPECT_EQ(r.status, 200) << "probe " << probes;
        probes++;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double held = secondsSince(hold), cpu = daemon.cpuSeconds() - cpuBefore;
    // Spinning workers would take a processor each; the probes take a little.
    if (kFiguresChecked) {
        EXPECT_LT(cpu, 0.5 * held) << cpu << " s of processor time in " << held << " s, " << probes << " probes";
    }

    const auto signalled = Clock::now();
    daemon.signal(SIGTERM);
    const int status = daemon.waitExit(10);
    ASSERT_NE(status, -1) << "the daemon did not end";
    if (kFiguresChecked) {
        EXPECT_LT(secondsSince(signalled), 5.0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << daemon.output();
}

// Clients that ask for a last reply and go on sending without end, never
// reading it, cost the daemon little while it waits for that reply to
// leave: it reads what they send only now and then, and another client is
// answered at once meanwhile.
TEST(Hostile, ClientsThatGoOnSendingAfterTheirLastRequestCostLittle)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string last =
        requestText("GET", "/krbnFcArboliteVexa/fcport", daemon.auth(), "HTTP/1.1", "close") + std::string(64 * 1024, 'A');
    std::vector<std::unique_ptr<NonReadingClient>> senders;
    for (int i = 0; i < 20; i++) {
        senders.push_back(std::make_unique<NonReadingClient>(daemon.port(), last, true));
        ASSERT_TRUE(senders.back()->connected());
    }
    // Their replies have come: the daemon waits for them to be read.
    const auto asked = Clock::now();
    for (auto &sender : senders)
        while (sender->unread() == 0 && secondsSince(asked) < 30)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto &sender : senders)
        ASSERT_GT(sender->unread(), 0u) << "no reply within 30 s";
    const double cpuBefore = daemon.cpuSeconds();
    const auto start = Clock::now();
    while (secondsSince(start) < 3) {
        RawConnection probe(daemon.port());
        RawReply r;
        ASSERT_TRUE(probe.send(requestText("GET", kHost, daemon.auth())));
        EXPECT_TRUE(probe.readReply(r, kProbeSeconds)) << "not answered within " << kProbeSeconds << " s";
        EXPECT_EQ(r.status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double seconds = secondsSince(start), cpu = daemon.cpuSeconds() - cpuBefore;
    if (kFiguresChecked) {
        EXPECT_LT(cpu, 0.3 * seconds) << cpu << " s of processor time in " << seconds << " s";
    }
}

// A stranger's request trickled in, each piece a segment of its own: a 4
// KiB head of Accept lines (which the framing has the HTTP library read) a
// byte at a time, five of them a line at a time, or a 3 KiB body a byte at
// a time behind about 1 KiB of Accept lines. What the framing judged once
// is not judged again as more of the request comes. (Framed anew from its
// start at each read, in the plain tree: the head a byte at a time took
// the daemon about 1.9 s of processor time, the five heads 0.5 s, the body
// 1.1 s; judged once, about 0.1 s each.)
TEST(Hostile, ARequestTrickledInIsNotFramedAgainFromItsStart)
{
    const std::string line = "GET /krbnFcArboliteVexa/host HTTP/1.1\r\nHost: x\r\n";
    const auto acceptLines = [&](std::string text, const std::string &accept, size_t size) {
        while (text.size() + accept.size() + 2 <= size)
            text += accept;
        return text;
    };
    const std::string wrongPassword = line + "Authorization: Basic ZGVtbzp4\r\n"; // demo:x
    const struct {
        const char *name;
        std::string text;
        size_t piece; // 0: a line a segment
        int times;    // one connection after the other
        double most;  // seconds of processor time
    } cases[] = {
        {"a head a byte at a time", acceptLines(wrongPassword, "Accept:a/b\r\n", 4096) + "\r\n", 1, 1, 1.0},
        {"a head a line at a time", acceptLines(wrongPassword, "Accept:*\r\n", 4096) + "\r\n", 0, 5, 0.25},
        {"a body a byte at a time",
         acceptLines(line, "Accept:a/b\r\n", line.size() + 1000) + "Content-Length: 3000\r\n\r\n" +
             std::string(3000, 'b'),
         1, 1, 0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const double cpuBefore = daemon.cpuSeconds();
        for (int time = 0; time < c.times; time++) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(daemon.port());
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
            for (size_t at = 0; at < c.text.size();) {
                const size_t next = c.piece != 0 ? at + c.piece : c.text.find('\n', at) + 1;
                ASSERT_EQ(::send(fd, c.text.data() + at, next - at, MSG_NOSIGNAL), static_cast<ssize_t>(next - at));
                at = next;
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            std::string reply;
            const auto asked = Clock::now();
            while (reply.find("\r\n\r\n") == std::string::npos && secondsSince(asked) < 30) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0)
                    continue;
                char buf[4096];
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                reply.append(buf, static_cast<size_t>(n));
            }
            close(fd);
            ASSERT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;
        }
        const double cpu = daemon.cpuSeconds() - cpuBefore;
        if (kFiguresChecked) {
            EXPECT_LT(cpu, c.most) << cpu << " s of processor time for " << c.times << " of " << c.text.size() << " bytes";
        }
    }
}

// The daemon's descriptor limit lowered to 128, and 150 connections that send
// nothing: the daemon answers every new client (503 while its connections,
// or those of the client's address, are at their bound), spins nowhere, ends the silent connections as idle,
// accepts a right password on a connection opened before, and holds a wrong
// one for PAM's failure delay. Ten seconds and more: the idle limit.
TEST(Hostile, AtTheDescriptorLimitTheDaemonServesOn)
{
    DaemonOptions options;
    options.unixPam = true; // a wrong password waits out pam_unix's failure delay
    options.descriptorLimit = 128;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RawConnection right(daemon.port()), wrong(daemon.port());
    ASSERT_TRUE(right.open() && wrong.open());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto opened = Clock::now();
    // A few milliseconds apart: a burst would take the last descriptors for
    // a moment, which the sanitizers' own checks need.
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 150; i++) {
        silent.push_back(std::make_unique<RawConnection>(daemon.port(), false));
        ASSERT_TRUE(silent.back()->open()) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const double cpuBefore = daemon.cpuSeconds();
    const auto hold = Clock::now();
    ASSERT_TRUE(right.send(requestText("GET", kHost, daemon.auth(), "HTTP/1.1", "")));
    RawReply reply;
    ASSERT_TRUE(right.readReply(reply, 10)) << right.pending();
    EXPECT_EQ(reply.status, 200) << reply.body;

    const auto asked = Clock::now();
    ASSERT_TRUE(wrong.send(requestText("GET", kHost, basicAuth("demo", "Wr0ng" + daemon.password()), "HTTP/1.1", "")));
    ASSERT_TRUE(wrong.readReply(reply, 10)) << wrong.pending();
    EXPECT_EQ(reply.status, 401);
    EXPECT_GE(secondsSince(asked), 1.0) << "no failure delay";

    for (int i = 0; i < 3; i++) {
        RawConnection fresh(daemon.port());
        RawReply r;
        ASSERT_TRUE(fresh.send(requestText("GET", kHost, daemon.auth())));
        ASSERT_TRUE(fresh.readReply(r, kProbeSeconds)) << "a new client not answered within " << kProbeSeconds << " s";
        EXPECT_TRUE(r.status == 503 || r.status == 200) << r.status << " " << r.body;
        if (r.status == 503) {
            EXPECT_EQ(r.body, kTooManyConnections);
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double held = secondsSince(hold), cpu = daemon.cpuSeconds() - cpuBefore;
    if (kFiguresChecked) {
        EXPECT_LT(cpu, 0.5 * held) << cpu << " s of processor time in " << held << " s";
    }

    // Each silent connection ends: at once with a 503, or as idle (10 s).
    int idle = 0, refused = 0;
    for (auto &connection : silent) {
        const double left = 10 + 8 - secondsSince(opened);
        RawReply r;
        if (connection->readReply(r, 0.05)) {
            EXPECT_EQ(r.status, 503);
            EXPECT_EQ(r.body, kTooManyConnections);
            refused++;
        } else {
            idle++;
        }
        EXPECT_TRUE(connection->endsWithin(left)) << connection->pending();
    }
    EXPECT_GE(secondsSince(opened), 10 - 0.5);
    EXPECT_GT(idle, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kHost, daemon.auth()).status, 200);
}

TEST(Hostile, ShutdownSignalDuringASlowStartEndsTheDaemonWithoutServing)
{
    // The first host count of the start-up answers 6 s late.
    FaultyDescription slow(nlohmann::json::array({{{"id", 16}, {"delay_ms", 6000}, {"count", 1}}}));
    DaemonOptions options;
    options.adapters = slow.path();
    options.waitReady = false;
    options.callTrace = true; // the host count is traced before its delay
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    ASSERT_TRUE(holdsWithin(10, [&] { return countOf(readFile(daemon.callTraceFile()), "fc 16 ") > 0; }))
        << "not inside the library's first initialize";
    const auto start = Clock::now();
    daemon.signal(SIGTERM);
    bool served = false;
    int status = -1;
    while (secondsSince(start) < 120) {
        served = served || acceptsConnections(daemon.port());
        status = daemon.waitExit(0);
        if (status != -1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(status, -1) << "the daemon did not end";
    EXPECT_TRUE(WIFEXITED(status)) << daemon.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << daemon.output();
    EXPECT_FALSE(served);
    // The inventory, the start's second library initialize, never ran.
    EXPECT_EQ(daemon.syslogText().find("AdapterInitializer::retrieveHostInfo entered"), std::string::npos)
        << daemon.syslogText();
}

TEST(Hostile, ListingsUnderPortQueryAndStatisticsFaultsHoldOnlyAnsweredRecords)
{
    const std::string e1a = "21:00:00:0a:f5:c1:e1:01", e2a = "21:00:00:0a:f5:c1:e2:01";
    struct Case {
        nlohmann::json rules;
        std::vector<std::string> ports;      // PortName of /fcport, in order
        std::vector<std::string> statistics; // PortName of each /fcportstats entry
    };
    const Case cases[] = {
        // The port query of host 3 never reaches the driver, the statistics of host 5 fail.
        {nlohmann::json::array({{{"id", 19}, {"host", 3}, {"transport", "0xbad0013"}},
                                {{"id", 37}, {"host", 5}, {"status", 5}}}),
         {e1a, e2a},
         {e1a}},
        // No port query and no statistics read reach the driver.
        {nlohmann::json::array({{{"id", 19}, {"transport", "0xbad0013"}}}), {}, {}},
        {nlohmann::json::array({{{"id", 37}, {"transport", "0xbad0013"}}}), {e1a, "21:00:00:0a:f5:c1:e1:02", e2a}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rules.dump());
        FaultyDescription faulty(c.rules);
        DaemonOptions options;
        options.adapters = faulty.path();
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();

        const nlohmann::json ports = getJson(daemon, "/fcport");
        EXPECT_EQ(ports["ReturnCode"], 0);
        std::vector<std::string> names;
        std::map<std::string, std::string> nameOfHandle;
        for (const auto &p : ports["FcPortList"]) {
            names.push_back(p["PortName"]);
            nameOfHandle[p["PhyPortHandle"]] = p["PortName"];
        }
        EXPECT_EQ(names, c.ports);

        const nlohmann::json stats = getJson(daemon, "/fcportstats");
        EXPECT_EQ(stats["ReturnCode"], 0);
        std::vector<std::string> counted;
        for (const auto &s : stats["FcPortStatsData"])
            counted.push_back(nameOfHandle.count(s["PhyPortHandle"]) ? nameOfHandle[s["PhyPortHandle"]]
                                                                     : "handle " + s["PhyPortHandle"].dump());
        EXPECT_EQ(counted, c.statistics);
        EXPECT_EQ(stats["FcPortStatsCount"], c.statistics.size());
    }
}
