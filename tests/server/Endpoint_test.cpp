// The connection rules of the endpoint, on a real endpoint with one route
// worker (two where the daemon's pair matters) and a few routes of its own: a route that answers with its text, a
// large reply, a slow read, a refusal held back like a failed login's, and a
// change; among the clients, some that do not read their replies, some that
// send slowly, and a process out of descriptors.
#include "Endpoint.h"
#include "Figures.h"
#include "RawConnection.h"
#include "Replies.h"

#include <gtest/gtest.h>
#include <pistache/router.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace Http = Pistache::Http;
namespace Rest = Pistache::Rest;

// The limits of the tests: short, so that each is seen in a second or two.
server::ConnectionLimits shortLimits()
{
    server::ConnectionLimits limits;
    limits.idle = 1s;
    limits.head = 1s;
    limits.bodyGrace = 1s;
    limits.writeWindow = 1s;
    limits.writeMinimum = 4096;
    limits.writeAllowance = 4096; // what a socket took at once pays for its first window, no more
    limits.ending = 500ms;
    return limits;
}

// While set, the replies sent on sockets whose own port is this one (the
// endpoint's side of its connections) hold their sender 50 ms once sent, as
// a route worker that its client, woken by the write, has put off its CPU.
std::atomic<unsigned> g_heldSendsPort{0};

// The own port of a socket, 0 when it has none of IPv4.
unsigned localPort(int fd)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) != 0 || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

// The routes served by an endpoint of its own, on one worker.
class FrontEnd {
public:
    explicit FrontEnd(server::ConnectionLimits limits = shortLimits(), size_t descriptorLimit = 0, int workers = 1,
                      std::function<void()> onStop = nullptr)
    {
        // GET /echo/TEXT answers TEXT.
        Rest::Routes::Get(router_, "/echo/:text", [](const Rest::Request &request, Http::ResponseWriter response) {
            server::sendReply(response, Http::Code::Ok, request.param(":text").as<std::string>());
            return Rest::Route::Result::Ok;
        });
        // GET /slow/MS holds the worker for MS milliseconds.
        Rest::Routes::Get(router_, "/slow/:ms", [this](const Rest::Request &request, Http::ResponseWriter response) {
            reads++;
            const std::string ms = request.param(":ms").as<std::string>();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(ms)));
            server::sendReply(response, Http::Code::Ok, "slow " + ms);
            return Rest::Route::Result::Ok;
        });
        // GET /held/MS is refused 401 after MS milliseconds, the worker free.
        Rest::Routes::Get(router_, "/held/:ms", [this](const Rest::Request &request, Http::ResponseWriter response) {
            holds++;
            const std::string ms = request.param(":ms").as<std::string>();
            server::sendReplyAfter(std::chrono::milliseconds(std::stoi(ms)), std::move(response),
                                   Http::Code::Unauthorized, "held " + ms);
            return Rest::Route::Result::Ok;
        });
        // GET /big/N answers N bytes.
        Rest::Routes::Get(router_, "/big/:n", [](const Rest::Request &request, Http::ResponseWriter response) {
            const size_t size = std::stoul(request.param(":n").as<std::string>());
            server::sendReply(response, Http::Code::Ok, std::string(size, 'x'));
            return Rest::Route::Result::Ok;
        });
        // GET /gate holds the worker until openGate().
        Rest::Routes::Get(router_, "/gate", [this](const Rest::Request &, Http::ResponseWriter response) {
            std::unique_lock<std::mutex> lock(gateMutex_);
            gated++;
            gateOpened_.wait(lock, [this] { return gateOpen_; });
            server::sendReply(response, Http::Code::Ok, "gate");
            return Rest::Route::Result::Ok;
        });
        Rest::Routes::Post(router_, "/change", [this](const Rest::Request &request, Http::ResponseWriter response) {
            changes++;
            server::sendReply(response, Http::Code::Ok, "changed " + request.body());
            return Rest::Route::Result::Ok;
        });
        server::EndpointOptions options;
        options.threads = workers;
        options.limits = limits;
        options.descriptorLimit = descriptorLimit;
        options.onStop = std::move(onStop);
        endpoint_.init(options);
        endpoint_.setHandler(router_);
        endpoint_.serveThreaded();
    }
    ~FrontEnd()
    {
        openGate();
        endpoint_.shutdown();
    }
    void stop() { endpoint_.shutdown(); }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        gateOpen_ = true;
        gateOpened_.notify_all();
    }

    unsigned short port() const { return endpoint_.port(); }
    const server::Admission &admission() const { return endpoint_.admission(); }
    const server::RouteWorkers &workers() const { return endpoint_.workers(); }

    std::atomic<int> reads{0};   // slow reads run
    std::atomic<int> changes{0}; // changes made
    std::atomic<int> holds{0};   // replies held back
    std::atomic<int> gated{0};   // GET /gate run

private:
    Rest::Router router_;
    std::mutex gateMutex_;
    std::condition_variable gateOpened_;
    bool gateOpen_ = false;
    server::Endpoint endpoint_{Pistache::Address(Pistache::Ipv4::any(), Pistache::Port(0))};
};

std::string get(const std::string &target, const std::string &connection = "")
{
    return requestText("GET", target, "", "HTTP/1.1", connection);
}

struct Expected {
    int status;
    std::string body;
};

// Reads the replies in order and checks each against what is expected.
void expectReplies(RawConnection &connection, const std::vector<Expected> &expected)
{
    for (size_t i = 0; i < expected.size(); i++) {
        RawReply reply;
        ASSERT_TRUE(connection.readReply(reply, 10)) << "reply " << i << " missing; came: " << connection.pending();
        EXPECT_EQ(reply.status, expected[i].status) << "reply " << i << ": " << reply.body;
        EXPECT_EQ(reply.body, expected[i].body) << "reply " << i;
    }
}

} // namespace

// Requests sent before the previous reply was read, whole or in pieces, in
// one segment or several: each is answered once, in the order sent.
TEST(FrontEndConnection, EveryPipelinedRequestIsAnsweredInOrder)
{
    FrontEnd front;
    const std::string change = "POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 13\r\n\r\nGET /echo/no ";
    struct Case {
        const char *name;
        std::vector<std::string> segments; // sent 50 ms apart
        std::vector<Expected> replies;
        bool closes = false; // the daemon ends the connection after the replies
    };
    const Case cases[] = {
        {"two in one", {get("/echo/a") + get("/echo/b")}, {{200, "a"}, {200, "b"}}},
        {"three, the last in two pieces",
         {get("/echo/a") + get("/echo/b") + "GET /echo/c HT", "TP/1.1\r\nHost: x\r\n\r\n"},
         {{200, "a"}, {200, "b"}, {200, "c"}}},
        {"a body that reads like a request", {change + get("/echo/after")}, {{200, "changed GET /echo/no "}, {200, "after"}}},
        {"behind a held reply", {get("/held/200") + get("/echo/b") + get("/echo/c")},
         {{401, "held 200"}, {200, "b"}, {200, "c"}}},
        {"the last one closes", {get("/echo/a") + get("/echo/b", "close") + get("/echo/never")},
         {{200, "a"}, {200, "b"}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(front.port());
        ASSERT_TRUE(connection.open());
        for (const std::string &segment : c.segments) {
            ASSERT_TRUE(connection.send(segment));
            std::this_thread::sleep_for(50ms);
        }
        expectReplies(connection, c.replies);
        if (c.closes) {
            EXPECT_TRUE(connection.endsWithin(5)) << "more came: " << connection.pending();
        }
    }
}

// A reply held back (the failed-login delay) holds back the replies after it
// on its connection, not the worker: another connection is served meanwhile,
// well within the delay (a held worker would serve it after 1.5 s).
TEST(FrontEndConnection, AHeldReplyHoldsBackTheLaterRepliesOfItsConnection)
{
    FrontEnd front;
    RawConnection held(front.port());
    ASSERT_TRUE(held.send(get("/held/1500")));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(held.send(get("/echo/second")));
    ASSERT_TRUE(held.send(get("/held/100") + get("/echo/fourth")));

    RawConnection other(front.port());
    ASSERT_TRUE(other.send(get("/echo/other")));
    RawReply reply;
    ASSERT_TRUE(other.readReply(reply, 10));
    EXPECT_EQ(reply.body, "other");
    EXPECT_EQ(held.pending(), "") << "answered before the held reply";

    expectReplies(held, {{401, "held 1500"}, {200, "second"}, {401, "held 100"}, {200, "fourth"}});
}

// A connection is ended as idle once nothing has been pending on it for the
// limit (1 s here): one that never sends a request too, and never one with a
// request waiting behind a busy worker or a reply held back past the limit.
TEST(FrontEndConnection, OnlyConnectionsWithNothingPendingAreEndedAsIdle)
{
    FrontEnd front;
    RawConnection silent(front.port());
    RawConnection waiting(front.port());
    ASSERT_TRUE(waiting.send(get("/echo/first")));
    expectReplies(waiting, {{200, "first"}});
    RawConnection held(front.port());
    ASSERT_TRUE(held.send(get("/held/1600") + get("/echo/behind")));

    // The worker is busy past the limit while `waiting` sends its next request.
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/2500")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.reads == 1; })) << "the slow read never started";
    ASSERT_TRUE(waiting.send(get("/echo/next")));

    expectReplies(waiting, {{200, "next"}});
    const auto idle = Clock::now(); // nothing pending on it from a moment before
    expectReplies(busy, {{200, "slow 2500"}});
    expectReplies(held, {{401, "held 1600"}, {200, "behind"}});
    EXPECT_TRUE(silent.endsWithin(5)) << silent.pending();
    EXPECT_TRUE(waiting.endsWithin(5)) << waiting.pending();
    EXPECT_GT(Clock::now() - idle, 500ms) << "ended before its limit"; // 1 s; the fault, at once
    EXPECT_FALSE(waiting.wasReset());
}

// Bytes that cannot begin a request are refused 400 and the connection ends.
TEST(FrontEndConnection, InputThatCannotBeARequestIsRefusedAndItsConnectionEnded)
{
    FrontEnd front;
    for (const std::string &text : {std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11),
                                    std::string("GET /echo/a\r\n\r\n"),
                                    std::string("GET /echo/a HTTP/1.1\nHost: x\n\n"),
                                    std::string("GET /echo/a HTTP/1.1\r\n|Host: x\n\n")}) {
        SCOPED_TRACE(text);
        RawConnection connection(front.port());
        // "|": the rest comes apart, once the request line is read.
        const size_t apart = text.find('|');
        ASSERT_TRUE(connection.send(text.substr(0, apart)));
        if (apart != std::string::npos) {
            std::this_thread::sleep_for(50ms);
            ASSERT_TRUE(connection.send(text.substr(apart + 1)));
        }
        RawReply reply;
        ASSERT_TRUE(connection.readReply(reply, 10)) << connection.pending();
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, "Malformed request");
        EXPECT_EQ(reply.headers["connection"], "Close");
        EXPECT_TRUE(connection.endsWithin(5)) << connection.pending();
    }
}

// Clients that send a read and leave while the worker is busy (2 s, time
// enough to leave on a loaded machine): their reads never run. A change
// sent whole is made all the same.
TEST(FrontEndConnection, ReadsOfClientsThatHaveGoneAreNotRun)
{
    FrontEnd front;
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/2000")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.reads == 1; })) << "the slow read never started";
    std::vector<std::unique_ptr<RawConnection>> gone;
    for (int i = 0; i < 4; i++) {
        gone.push_back(std::make_unique<RawConnection>(front.port()));
        ASSERT_TRUE(gone.back()->send(get("/slow/800")));
    }
    gone.push_back(std::make_unique<RawConnection>(front.port()));
    ASSERT_TRUE(gone.back()->send("POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok"));
    // All five read and waiting for the worker.
    ASSERT_TRUE(holdsWithin(5, [&] { return front.workers().notBegun().size() == gone.size(); }))
        << front.workers().notBegun().size();
    for (auto &connection : gone)
        connection->resetNow();

    expectReplies(busy, {{200, "slow 2000"}});
    RawConnection after(front.port());
    ASSERT_TRUE(after.send(get("/echo/after")));
    expectReplies(after, {{200, "after"}});
    EXPECT_EQ(front.reads, 1);
    EXPECT_EQ(front.changes, 1);
}

// A client that ends its sending side after its requests is answered: each
// request it sent whole, a read among them, then its connection ends; one
// whose request is not whole is ended without a reply.
TEST(FrontEndConnection, AClientThatEndsItsSendingSideIsAnswered)
{
    FrontEnd front;
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/300")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.reads == 1; })) << "the slow read never started";
    RawConnection waiting(front.port()); // behind the busy worker
    ASSERT_TRUE(waiting.send(get("/slow/10") + "POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok"));
    waiting.endSending();
    RawConnection direct(front.port());
    ASSERT_TRUE(direct.send(get("/echo/one")));
    direct.endSending();
    RawConnection partial(front.port());
    ASSERT_TRUE(partial.send("GET /echo/never HTTP/1.1\r\nHo"));
    partial.endSending();

    expectReplies(busy, {{200, "slow 300"}});
    expectReplies(waiting, {{200, "slow 10"}, {200, "changed ok"}});
    EXPECT_TRUE(waiting.endsWithin(5)) << waiting.pending();
    expectReplies(direct, {{200, "one"}});
    EXPECT_TRUE(direct.endsWithin(5)) << direct.pending();
    EXPECT_TRUE(partial.endsWithin(5));
    EXPECT_EQ(partial.pending(), "");
    EXPECT_EQ(front.reads, 2);
    EXPECT_EQ(front.changes, 1);
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 1; })) // busy's
        << front.admission().open() << " slots held: slots of answered clients kept";
}

// Connections that end from the client's side while the worker is busy, as
// the limit of a begun head passes (half a second here): each ends once,
// and the endpoint goes on serving.
TEST(FrontEndConnection, ConnectionsEndedFromBothSidesLeaveTheEndpointServing)
{
    server::ConnectionLimits limits = shortLimits();
    limits.head = 500ms;
    FrontEnd front(limits);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<RawConnection>> clients;
        for (int i = 0; i < 12; i++) {
            clients.push_back(std::make_unique<RawConnection>(front.port()));
            if (i % 3 == 1) {
                ASSERT_TRUE(clients.back()->send("GET /echo/partial HTTP/1.1\r\n"));
            }
            if (i % 3 == 2) {
                ASSERT_TRUE(clients.back()->send(get("/echo/closing", "close")));
            }
        }
        RawConnection busy(front.port());
        ASSERT_TRUE(busy.send(get("/slow/1500")));
        std::this_thread::sleep_for(1000ms);
        for (auto &client : clients)
            client->abandon();
        expectReplies(busy, {{200, "slow 1500"}});
        RawConnection after(front.port());
        ASSERT_TRUE(after.send(get("/echo/after")));
        expectReplies(after, {{200, "after"}});
    }
}

namespace {

std::string echoes(int from, int count)
{
    std::string text;
    for (int i = from; i < from + count; i++)
        text += get("/echo/" + std::to_string(i));
    return text;
}

// The processor time of this process so far, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// A client that pipelines requests and reads no reply holds no worker: the
// one worker answers another connection at once, and the client's
// connection is reset once its credit is spent, at the end of the second
// window of the write limit (3 s here, so that a worker held until then
// would answer the others well after the bound they are given): what its
// socket took at once pays for the first.
TEST(FrontEndConnection, AClientThatReadsNoReplyHoldsNoWorker)
{
    server::ConnectionLimits limits = shortLimits();
    limits.idle = 10s;
    limits.writeWindow = 3s;
    FrontEnd front(limits);
    const auto start = Clock::now(); // its socket fills after this
    NonReadingClient holder(front.port(), echoes(0, 20000));
    ASSERT_TRUE(holder.connected());
    ASSERT_TRUE(holder.waitFilled(5, 0.2)) << "the replies kept coming";
    for (int i = 0; i < 3; i++) {
        RawConnection other(front.port());
        ASSERT_TRUE(other.send(get("/echo/other")));
        RawReply reply;
        ASSERT_TRUE(other.readReply(reply, 1.5)) << "not answered beside the client that does not read";
        EXPECT_EQ(reply.body, "other");
    }
    EXPECT_TRUE(holder.resetWithin(12)) << "the connection was not ended";
    // Two windows after its socket filled (6 s); the fault, one window (3 s).
    EXPECT_GT(Clock::now() - start, 5500ms) << "ended before the write limit";
}

// Requests pipelined behind replies the client has not read yet stay in the
// kernel, not in the endpoint: a client that reads late gets each reply, in
// order, however many it sent.
TEST(FrontEndConnection, RequestsBehindUnreadRepliesWaitInTheKernel)
{
    FrontEnd front;
    for (int requests : {1000, 4000}) {
        SCOPED_TRACE(requests);
        RawConnection connection(front.port(), true, 4096);
        bool sent = false;
        std::thread writer([&] { sent = connection.send(echoes(0, requests)); });
        std::this_thread::sleep_for(300ms); // the socket is full, the rest waits
        int answered = 0;
        RawReply reply;
        while (answered < requests && connection.readReply(reply, 10) && reply.status == 200) {
            ASSERT_EQ(reply.body, std::to_string(answered));
            answered++;
        }
        writer.join();
        EXPECT_TRUE(sent);
        EXPECT_EQ(answered, requests) << reply.status << " " << reply.body;
    }
}

// Input that comes while its connection's route runs is not read then, and
// it does not keep the endpoint busy either: the endpoint stops watching it
// when it comes, and reads it once the reply is written.
TEST(FrontEndConnection, InputWhileItsRouteRunsKeepsTheEndpointIdle)
{
    FrontEnd front;
    RawConnection connection(front.port());
    ASSERT_TRUE(connection.send(get("/slow/600")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.reads == 1; })) << "the slow read never started";
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    ASSERT_TRUE(connection.send(get("/echo/after")));
    expectReplies(connection, {{200, "slow 600"}, {200, "after"}});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    if (kFiguresChecked) {
        EXPECT_LT(cpu, 0.3 * seconds) << cpu << " s of processor time in " << seconds << " s";
    }
}

// Requests of one address beyond the workers wait with them, and the
// worker done with one takes the next without going to sleep: while
// requests wait, none costs a wake.
TEST(FrontEndConnection, RequestsWaitingForTheWorkerAreTakenWithoutAWakeEach)
{
    FrontEnd front;
    RawConnection holder(front.port());
    ASSERT_TRUE(holder.send(get("/gate")));
    auto deadline = Clock::now() + 10s;
    while (front.gated == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(front.gated.load(), 1);
    constexpr size_t kWaiting = 20;
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (size_t i = 0; i < kWaiting; i++) {
        clients.push_back(std::make_unique<RawConnection>(front.port()));
        ASSERT_TRUE(clients.back()->send(get("/echo/" + std::to_string(i))));
    }
    deadline = Clock::now() + 10s;
    while (front.workers().notBegun().size() < kWaiting && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(front.workers().notBegun().size(), kWaiting) << "requests held back from the worker";
    const uint64_t sleeps = front.workers().sleeps();
    front.openGate();
    expectReplies(holder, {{200, "gate"}});
    for (size_t i = 0; i < kWaiting; i++)
        expectReplies(*clients[i], {{200, std::to_string(i)}});
    // At most the sleep after the last (a sleep and a wake per request: 20).
    EXPECT_LE(front.workers().sleeps() - sleeps, 2u);
}

// One keep-alive client asking in turn: its worker writes each reply whole,
// and the endpoint hears of it with the client's next request, not through a
// wake, also when that request comes before the worker has handed the reply
// back (the client, woken by the write, can run first: here the worker is
// held after each write); pipelined requests, whose next one the endpoint
// has read already, and a client's end are answered all the same. (A
// request that came before its worker had handed the reply back had its
// input taken off the poll and waited for a wake from the worker: 54 of 100
// on a loaded machine, each held one.)
TEST(FrontEndConnection, RepliesWrittenWholeCostTheEndpointNoWake)
{
    FrontEnd front;
    RawConnection client(front.port());
    ASSERT_TRUE(client.send(get("/echo/first")));
    expectReplies(client, {{200, "first"}});
    const uint64_t wakes = front.workers().wakes();
    constexpr uint64_t kRequests = 100;
    constexpr uint64_t kHeld = 5; // the last ones, each worker held 50 ms after its write
    for (uint64_t i = 0; i < kRequests; i++) {
        if (i == kRequests - kHeld)
            g_heldSendsPort = front.port();
        ASSERT_TRUE(client.send(get("/echo/" + std::to_string(i))));
        expectReplies(client, {{200, std::to_string(i)}});
    }
    g_heldSendsPort = 0;
    EXPECT_EQ(front.workers().wakes() - wakes, 0u);
    ASSERT_TRUE(client.send(get("/echo/a") + get("/echo/b") + get("/echo/c")));
    expectReplies(client, {{200, "a"}, {200, "b"}, {200, "c"}});
    ASSERT_TRUE(client.send(get("/echo/last")));
    client.endSending();
    expectReplies(client, {{200, "last"}});
    EXPECT_TRUE(client.endsWithin(5));
}

// Clients that pipeline windows of requests, on one keep-alive connection
// and on eight, on the daemon's two workers: each reply comes as it is
// written, whether its worker woke the endpoint for it or not; none waits
// for the poll's backstop (250 ms), which a lost wake costs a whole window.
TEST(FrontEndConnection, PipelinedRepliesComeAsTheyAreWritten)
{
    FrontEnd front(shortLimits(), 0, 2);
    constexpr int kWindow = 16;
    // Far over what a reply takes under the sanitizers on a loaded machine,
    // under the backstop.
    constexpr auto kLate = 200ms;
    const std::string window = echoes(0, kWindow);
    for (size_t connections : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(connections) + " connections");
        std::atomic<size_t> replies{0};
        std::atomic<size_t> late{0};
        std::atomic<bool> failed{false};
        const auto until = Clock::now() + 2s;
        std::vector<std::thread> clients;
        for (size_t c = 0; c < connections; c++)
            clients.emplace_back([&] {
                RawConnection client(front.port());
                while (!failed && Clock::now() < until) {
                    auto last = Clock::now();
                    if (!client.send(window)) {
                        failed = true;
                        return;
                    }
                    for (int i = 0; i < kWindow; i++) {
                        RawReply reply;
                        if (!client.readReply(reply, 10) || reply.body != std::to_string(i)) {
                            failed = true;
                            return;
                        }
                        const auto now = Clock::now();
                        if (now - last > kLate)
                            late++;
                        last = now;
                        replies++;
                    }
                }
            });
        for (std::thread &client : clients)
            client.join();
        EXPECT_FALSE(failed) << "a reply missing or wrong";
        EXPECT_EQ(late.load(), 0u) << "replies more than 200 ms after the one before, of " << replies.load();
    }
}

// Replies far larger than the socket takes reach a client that reads them
// late, through a small receive buffer, whole and in order.
TEST(FrontEndConnection, LargeRepliesReachALateReaderWhole)
{
    FrontEnd front;
    RawConnection connection(front.port(), true, 4096);
    ASSERT_TRUE(connection.send(get("/big/1500000") + get("/big/700000") + get("/echo/after")));
    std::this_thread::sleep_for(300ms);
    for (size_t size : {1500000u, 700000u}) {
        RawReply reply;
        ASSERT_TRUE(connection.readReply(reply, 20)) << connection.pending().substr(0, 100);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, std::string(size, 'x'));
    }
    expectReplies(connection, {{200, "after"}});
}

// A HEAD is served as the GET of its target: its reply has the GET's
// Content-Length and no body, held back or not, and the next reply follows
// at once.
TEST(FrontEndConnection, AHeadIsAnsweredAsItsGetWithoutABody)
{
    FrontEnd front;
    struct Case {
        std::string target;
        int status;
        const char *length;
    };
    for (const Case &c : {Case{"/echo/abc", 200, "3"}, Case{"/held/100", 401, "8"}}) {
        SCOPED_TRACE(c.target);
        RawConnection connection(front.port());
        // The method comes apart from the rest of the request.
        ASSERT_TRUE(connection.send("HE"));
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(connection.send(requestText("HEAD", c.target, "", "HTTP/1.1", "").substr(2) + get("/echo/next")));
        RawReply head;
        ASSERT_TRUE(connection.readHead(head, 10)) << connection.pending();
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.headers["content-length"], c.length);
        expectReplies(connection, {{200, "next"}});
    }
}

// With no descriptor left in the process, accepting pauses between tries
// instead of trying again at once, and the endpoint's clock goes on: an
// idle connection is ended at the idle limit (1 s here) and a held reply
// waits out its delay. The clients that waited are taken once descriptors
// are free again.
TEST(FrontEndConnection, WithoutDescriptorsTheEndpointSpinsNotAndItsClocksRun)
{
    FrontEnd front;
    RawConnection silent(front.port());
    RawConnection held(front.port());
    ASSERT_TRUE(held.send(get("/echo/first")));
    expectReplies(held, {{200, "first"}});
    {
        RawConnection closed(front.port());
        ASSERT_TRUE(closed.send(get("/echo/closed", "close")));
        expectReplies(closed, {{200, "closed"}});
        ASSERT_TRUE(closed.endsWithin(5));
    }
    // Past the worker's first looks at its connections, a reply and an end:
    // the sanitizers check the types of each call once, through a pipe of
    // their own, which they cannot make without descriptors.
    std::this_thread::sleep_for(600ms);
    const auto heldAt = Clock::now();
    ASSERT_TRUE(held.send(get("/held/1500")));
    std::this_thread::sleep_for(50ms);

    // Clients' sockets made while there are descriptors, connected after.
    std::vector<int> waiting;
    for (int i = 0; i < 3; i++)
        waiting.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    AllDescriptorsTaken descriptors;
    ASSERT_TRUE(descriptors.exhausted());
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(front.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : waiting)
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);

    const double cpuBefore = cpuSeconds();
    const auto hold = Clock::now();
    RawReply reply;
    const bool heldAnswered = held.readReply(reply, 5);
    const auto answeredAt = Clock::now();
    const bool silentEnded = silent.endsWithin(5);
    std::this_thread::sleep_for(500ms);
    const double cpu = cpuSeconds() - cpuBefore;
    const double seconds = std::chrono::duration<double>(Clock::now() - hold).count();

    descriptors.giveBack();
    EXPECT_TRUE(heldAnswered) << held.pending();
    EXPECT_EQ(reply.status, 401);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(answeredAt - heldAt).count(), 1500)
        << "the delay was not kept";
    EXPECT_TRUE(silentEnded) << "not ended as idle";
    if (kFiguresChecked) {
        EXPECT_LT(cpu, 0.3 * seconds) << cpu << " s of processor time in " << seconds << " s";
    }

    // The clients that waited are taken (and ended as idle, sending nothing);
    // a new one is served.
    for (int fd : waiting) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 5000), 1) << "never taken once descriptors were free";
        close(fd);
    }
    RawConnection late(front.port());
    ASSERT_TRUE(late.send(get("/echo/late")));
    expectReplies(late, {{200, "late"}});
}

namespace {

// A connection from a source address of its own (127.0.0.N).
int connectFrom(const char *source, unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What the endpoint writes to a connection before it ends it, within `seconds`.
std::string readToEnd(int fd, double seconds)
{
    std::string text;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 50};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace

// Connections are admitted up to the bound, and from one address up to its
// share: one over either is answered 503 and closed, while other addresses
// are still served. A slot is free again once its connection ends.
TEST(FrontEndAdmission, NoAddressTakesMoreThanItsShareNorAllMoreThanTheBound)
{
    FrontEnd front(shortLimits(), 128); // bound 32, share 8
    ASSERT_EQ(front.admission().bound(), 32u);
    ASSERT_EQ(front.admission().share(), 8u);
    std::vector<int> held;
    for (size_t i = 0; i < front.admission().share(); i++)
        held.push_back(connectFrom("127.0.0.2", front.port()));
    for (int fd : held)
        ASSERT_GE(fd, 0);
    ASSERT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 8; })) << front.admission().open();

    const int over = connectFrom("127.0.0.2", front.port());
    const std::string refused = readToEnd(over, 3);
    EXPECT_EQ(refused.compare(0, 12, "HTTP/1.1 503"), 0) << refused;
    EXPECT_NE(refused.find("\r\n\r\nToo many connections"), std::string::npos) << refused;
    close(over);

    const int other = connectFrom("127.0.0.3", front.port());
    const std::string request = get("/echo/other", "close");
    ASSERT_EQ(send(other, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    const std::string served = readToEnd(other, 3);
    EXPECT_NE(served.find("200 OK"), std::string::npos) << served;
    close(other);

    // Three more addresses fill the bound with silent connections: one
    // from a fifth takes the slot of the one idle the longest, which is
    // answered 503 (its first request may be on its way) and ends.
    for (const char *source : {"127.0.0.4", "127.0.0.5", "127.0.0.6"})
        for (size_t i = 0; i < front.admission().share(); i++) {
            held.push_back(connectFrom(source, front.port()));
            std::this_thread::sleep_for(2ms);
        }
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 32; })) << front.admission().open();
    const int fifth = connectFrom("127.0.0.7", front.port());
    ASSERT_EQ(send(fifth, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    EXPECT_NE(readToEnd(fifth, 3).find("200 OK"), std::string::npos) << "not admitted in place of a silent one";
    close(fifth);
    const std::string madeRoom = readToEnd(held[0], 3);
    EXPECT_EQ(madeRoom.compare(0, 12, "HTTP/1.1 503"), 0) << "the longest idle kept: " << madeRoom;
    EXPECT_NE(madeRoom.find("\r\n\r\nToo many connections"), std::string::npos) << madeRoom;
    for (size_t i = 1; i < held.size(); i++) {
        pollfd p{held[i], POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "connection " << i << " ended, not the longest idle";
    }
    close(held[0]);
    held.erase(held.begin());

    // All slots held by requests for the one worker (an address each, so
    // that none is held back for its address): the one the worker has begun
    // keeps its slot, and a newcomer takes the slot of one not begun, whose
    // client is answered 503.
    for (int fd : held)
        close(fd);
    held.clear();
    ASSERT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 0; })) << front.admission().open();
    const std::string slow = get("/slow/1500");
    for (int a = 0; a < 32; a++) {
        held.push_back(connectFrom(("127.0.1." + std::to_string(10 + a)).c_str(), front.port()));
        ASSERT_EQ(send(held.back(), slow.data(), slow.size(), 0), static_cast<ssize_t>(slow.size()));
    }
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 32; })) << front.admission().open();
    ASSERT_TRUE(holdsWithin(5, [&] { return front.workers().notBegun().size() == 31; }))
        << front.workers().notBegun().size() << " requests not begun";
    const int newcomer = connectFrom("127.0.0.7", front.port());
    std::vector<size_t> madeWay;
    // Within the first route's 1.5 s: no reply but a refusal has come by then.
    ASSERT_TRUE(holdsWithin(1, [&] {
        for (size_t i = 0; i < held.size(); i++) {
            pollfd p{held[i], POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && std::find(madeWay.begin(), madeWay.end(), i) == madeWay.end())
                madeWay.push_back(i);
        }
        return !madeWay.empty();
    })) << "no request not begun made room";
    ASSERT_EQ(madeWay.size(), 1u);
    const std::string heard = readToEnd(held[madeWay[0]], 3);
    EXPECT_EQ(heard.compare(0, 12, "HTTP/1.1 503"), 0) << heard;
    EXPECT_NE(heard.find("\r\n\r\nToo many connections"), std::string::npos) << heard;
    close(held[madeWay[0]]);
    held.erase(held.begin() + static_cast<long>(madeWay[0]));
    close(newcomer);
    EXPECT_TRUE(holdsWithin(3, [&] { return front.admission().open() == 31; })) << front.admission().open();
    // A slot is free again once its connection ends: a reset one's read,
    // still waiting, is withdrawn.
    const linger now{1, 0};
    setsockopt(held.back(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(held.back());
    held.pop_back();
    EXPECT_TRUE(holdsWithin(3, [&] { return front.admission().open() == 30; })) << front.admission().open();
    for (int fd : held)
        close(fd);
}

// While the one worker is inside a long route, the limits of every other
// connection hold on time: a head begun and not finished is answered 408, a
// silent connection is ended as idle, a client that reads nothing is reset
// by the write limit, a held reply goes out after its delay, and a request
// that waits for the worker is not ended.
TEST(FrontEndConnection, TheLimitsHoldWhileTheWorkerIsInsideARoute)
{
    FrontEnd front;
    RawConnection held(front.port());
    ASSERT_TRUE(held.send(get("/held/300")));
    NonReadingClient reader(front.port(), get("/big/3000000"));
    ASSERT_TRUE(reader.connected());
    ASSERT_TRUE(reader.waitFilled(5, 0.2)) << "the reply never filled the socket";

    // Far longer than the limits below take (2 s at most, the reader's two
    // windows): a limit that waited for the worker would act only once the
    // route is over, 12 s on.
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/12000")));
    ASSERT_TRUE(holdsWithin(5, [&] { return front.reads == 1; })) << "the slow read never started";
    const auto start = Clock::now();
    RawConnection partial(front.port());
    ASSERT_TRUE(partial.send("GET /echo/never HTTP/1.1\r\nHo"));
    RawConnection silent(front.port());
    RawConnection waiting(front.port());
    ASSERT_TRUE(waiting.send(get("/echo/waited")));

    expectReplies(held, {{401, "held 300"}});
    RawReply timeout;
    ASSERT_TRUE(partial.readReply(timeout, 6)) << partial.pending();
    EXPECT_EQ(timeout.status, 408);
    EXPECT_EQ(timeout.body, "Request Timeout");
    EXPECT_EQ(timeout.headers["connection"], "Close");
    EXPECT_TRUE(partial.endsWithin(6));
    EXPECT_TRUE(silent.endsWithin(6));
    EXPECT_TRUE(reader.resetWithin(6)) << "not ended by the write limit";
    // Where the figures are not checked: before the route is over.
    EXPECT_LT(Clock::now() - start, kFiguresChecked ? 7000ms : 11500ms) << "a limit waited for the worker"; // then 12 s

    RawReply slow;
    ASSERT_TRUE(busy.readReply(slow, 20)) << busy.pending();
    EXPECT_EQ(slow.body, "slow 12000");
    expectReplies(waiting, {{200, "waited"}});
}

// A request whose first bytes come before the idle limit (4 s here, with
// two seconds to spare on a loaded machine) has a limit of its own from
// its first byte: answered, never ended unanswered. A request begun and
// never finished is answered 408 and the connection ends.
TEST(FrontEndConnection, ARequestBegunHasALimitOfItsOwn)
{
    server::ConnectionLimits limits = shortLimits();
    limits.idle = 4s;
    limits.head = 4s;
    FrontEnd front(limits);
    RawConnection late(front.port());
    std::this_thread::sleep_for(2000ms);
    const std::string request = get("/echo/late");
    ASSERT_TRUE(late.send(request.substr(0, 10)));
    std::this_thread::sleep_for(2500ms); // past the idle limit, 1.5 s short of the head's
    ASSERT_TRUE(late.send(request.substr(10)));
    expectReplies(late, {{200, "late"}});

    RawConnection body(front.port());
    ASSERT_TRUE(body.send("POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc"));
    const auto start = Clock::now();
    RawReply reply;
    ASSERT_TRUE(body.readReply(reply, 5)) << body.pending();
    EXPECT_EQ(reply.status, 408);
    EXPECT_GE(Clock::now() - start, 800ms) << "before the body's limit";
    EXPECT_TRUE(body.endsWithin(2));
    EXPECT_EQ(front.changes, 0);
}

// Without the descriptors its poll and wake need, the endpoint does not
// start, and says which it could not make.
TEST(FrontEndAdmission, AnEndpointThatCannotMakeItsClockDoesNotStart)
{
    server::Endpoint endpoint{Pistache::Address(Pistache::Ipv4::loopback(), Pistache::Port(0))};
    std::exception_ptr failed;
    {
        AllDescriptorsTaken descriptors;
        ASSERT_TRUE(descriptors.exhausted());
        // Looked at once descriptors are back: the sanitizers check a call's
        // type through a pipe of their own the first time.
        try {
            endpoint.init();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    ASSERT_TRUE(failed) << "started without descriptors";
    std::string why;
    try {
        std::rethrow_exception(failed);
    } catch (const std::runtime_error &e) {
        why = e.what();
    }
    EXPECT_EQ(why.rfind("cannot make the endpoint's poll: ", 0), 0u) << why;
    EXPECT_NE(why.find("Too many open files"), std::string::npos) << why;
}

// A client that sends a change and leaves at once has it carried out, and
// its slot stays taken until it is: clients that leave at once cannot queue
// changes without end while the worker is busy.
TEST(FrontEndAdmission, AChangeOfAClientThatHasGoneKeepsItsSlotUntilItIsMade)
{
    FrontEnd front(shortLimits(), 128); // share 8
    // Busy past the twenty clients' tries (up to 3 s: an admitted one waits
    // 0.3 s for a 503 that does not come) on a loaded machine.
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/6000")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.reads == 1; })) << "the slow read never started";
    const std::string change = "POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok";
    int refused = 0;
    for (int i = 0; i < 20; i++) {
        const int fd = connectFrom("127.0.0.2", front.port());
        ASSERT_GE(fd, 0);
        send(fd, change.data(), change.size(), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char byte;
        if (poll(&p, 1, 300) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 1)
            refused++; // the 503
        close(fd);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LE(front.admission().open(), 9u); // the busy client and the share of 127.0.0.2
    EXPECT_GE(refused, 20 - 8);
    expectReplies(busy, {{200, "slow 6000"}});
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 1; }))
        << front.admission().open() << " slots held: slots of gone clients not given back";
    EXPECT_EQ(front.changes, 20 - refused);
}

// Clients that reset just as their replies come back, from several
// addresses: every slot is given back, and each address can then hold its
// whole share again.
TEST(FrontEndAdmission, ResetsRacingRepliesGiveEverySlotBack)
{
    FrontEnd front(shortLimits(), 128); // bound 32, share 8
    const char *sources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const std::string request = get("/echo/x");
    std::vector<std::thread> clients;
    for (const char *source : sources)
        clients.emplace_back([&, source] {
            for (int i = 0; i < 150; i++) {
                const int fd = connectFrom(source, front.port());
                if (fd < 0)
                    continue;
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                const auto pause = std::chrono::microseconds((i * 37) % 400);
                const auto until = Clock::now() + pause;
                while (Clock::now() < until) {
                }
                const linger now{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                close(fd);
            }
        });
    for (auto &client : clients)
        client.join();
    holdsWithin(5, [&] { return front.admission().open() == 0 && front.admission().lingering() == 0; });
    EXPECT_EQ(front.admission().open(), 0u) << "slots kept for clients that are gone";
    EXPECT_EQ(front.admission().lingering(), 0u);

    std::vector<int> held;
    for (const char *source : sources)
        for (size_t i = 0; i < front.admission().share(); i++)
            held.push_back(connectFrom(source, front.port()));
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 32; })) << front.admission().open();
    for (int fd : held) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "refused within its share";
        close(fd);
    }
}

// A client that opens a connection per request and closes it once its reply
// is read, with as many at once as its share: never refused, whether its
// requests end their connections or it closes them itself.
TEST(FrontEndAdmission, AClientWithinItsShareIsNeverRefused)
{
    FrontEnd front(shortLimits(), 128); // share 8
    std::atomic<int> refused{0}, answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; t++)
        clients.emplace_back([&, t] {
            const std::string request = get("/echo/" + std::to_string(t), t % 2 == 0 ? "close" : "");
            for (int i = 0; i < 60; i++) {
                const int fd = connectFrom("127.0.0.2", front.port());
                if (fd < 0)
                    continue;
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                std::string text;
                char buffer[4096];
                while (text.find("\r\n\r\n") == std::string::npos || text.size() < text.find("\r\n\r\n") + 5) {
                    pollfd p{fd, POLLIN, 0};
                    if (poll(&p, 1, 5000) != 1)
                        break;
                    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    text.append(buffer, static_cast<size_t>(n));
                }
                if (text.compare(0, 12, "HTTP/1.1 503") == 0)
                    refused++;
                else if (text.compare(0, 12, "HTTP/1.1 200") == 0)
                    answered++;
                close(fd);
            }
        });
    for (auto &client : clients)
        client.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(answered, 8 * 60);
}

// One connection reads a reply far over the share of unwritten replies, and
// slowly: another address's routes go on, its own next one waits for it.
TEST(FrontEndAdmission, OneAddressesUnwrittenRepliesHoldBackNoOtherAddress)
{
    server::ConnectionLimits limits = shortLimits();
    limits.writeWindow = 10s; // the slow reader is not ended meanwhile
    limits.writeMinimum = 1;
    limits.idle = 10s;
    FrontEnd front(limits);
    RateReader big(front.port(), get("/big/9000000"), 4096, 100ms, "127.0.0.2");
    ASSERT_TRUE(big.connected());
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 3; i++) {
        RawConnection other(front.port(), true, 0, "127.0.0.3");
        ASSERT_TRUE(other.send(get("/echo/other")));
        RawReply reply;
        // Held back, it would wait for the slow reader's 9 MB (minutes).
        ASSERT_TRUE(other.readReply(reply, kFiguresChecked ? 3 : 30)) << "another address's route held back";
        EXPECT_EQ(reply.body, "other");
    }
    RawConnection same(front.port(), true, 0, "127.0.0.2");
    ASSERT_TRUE(same.send(get("/echo/same")));
    RawReply reply;
    EXPECT_FALSE(same.readReply(reply, 0.5)) << "the address's next route ran past its share";
}

// A reply written is delivered before its connection is closed, whatever
// the client still sends: a 1.5 MB reply, then a malformed request and many
// more behind it, read late through a small buffer, all arrive, then the
// end, no reset.
TEST(FrontEndConnection, AWrittenReplyIsNotLostToAReset)
{
    FrontEnd front;
    std::string after = "GARBAGE\r\n\r\n";
    for (int i = 0; i < 4000; i++)
        after += get("/echo/" + std::to_string(i));
    for (size_t size : {9000u, 1500000u}) {
        SCOPED_TRACE(size);
        RawConnection connection(front.port(), true, 4096);
        std::thread sending([&] { connection.send(get("/big/" + std::to_string(size)) + after); });
        std::this_thread::sleep_for(300ms); // the client reads late: the replies wait in the kernel
        RawReply reply;
        ASSERT_TRUE(connection.readReply(reply, 20)) << connection.pending().substr(0, 100);
        EXPECT_EQ(reply.body.size(), size);
        ASSERT_TRUE(connection.readReply(reply, 5)) << connection.pending().substr(0, 100);
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(connection.endsWithin(5));
        EXPECT_FALSE(connection.wasReset()) << "reset with the replies unread";
        sending.join();
    }
}

// At the stop, a reply being written is delivered whole to a client that
// reads it (within the stop's grace), though it sent more behind it.
TEST(FrontEndConnection, TheStopDeliversTheRepliesWritten)
{
    FrontEnd front;
    RawConnection connection(front.port(), true, 4096);
    ASSERT_TRUE(connection.send(get("/big/1000000") + echoes(0, 2000)));
    std::this_thread::sleep_for(300ms);
    std::thread stopping([&] { front.stop(); });
    RawReply reply;
    ASSERT_TRUE(connection.readReply(reply, 10)) << connection.pending().substr(0, 100);
    EXPECT_EQ(reply.body.size(), 1000000u);
    stopping.join();
    EXPECT_FALSE(connection.wasReset());
}

// The stop tells the application before it waits for the running routes:
// a route waiting for what the application then gives up on ends, and is
// answered.
TEST(FrontEndConnection, TheStopSaysItHasBegunBeforeItWaitsForTheRunningRoutes)
{
    std::atomic<FrontEnd *> self{nullptr};
    std::atomic<int> told{0};
    FrontEnd front(shortLimits(), 0, 1, [&] {
        told++;
        self.load()->openGate();
    });
    self = &front;
    RawConnection connection(front.port());
    ASSERT_TRUE(connection.send(get("/gate")));
    ASSERT_TRUE(holdsWithin(10, [&] { return front.gated.load() == 1; }));
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        front.stop();
        stopped = true;
    });
    const bool ended = holdsWithin(10, [&] { return stopped.load(); });
    front.openGate(); // so that a stop that does not tell still ends
    stopping.join();
    EXPECT_TRUE(ended) << "the stop waited for the route without telling";
    EXPECT_EQ(told.load(), 1);
    RawReply reply;
    ASSERT_TRUE(connection.readReply(reply, 10)) << connection.pending();
    EXPECT_EQ(reply.body, "gate");
}

// Replies go out at once, not held back behind an unacknowledged one:
// the accepted socket has Nagle's algorithm off.
TEST(FrontEndConnection, RepliesAreNotHeldForAnAcknowledgement)
{
    FrontEnd front;
    RawConnection client(front.port());
    ASSERT_TRUE(client.send(get("/echo/x")));
    expectReplies(client, {{200, "x"}});
    int checked = 0;
    for (int fd = 0; fd < 1024; fd++) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != front.port())
            continue;
        sockaddr_in peer{};
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue; // the listening socket
        int nodelay = 0;
        length = sizeof nodelay;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
        EXPECT_EQ(nodelay, 1);
        checked++;
    }
    EXPECT_EQ(checked, 1);
}

// When its poll fails while a route runs, serve() ends the workers, the
// route finished, before it throws: nothing the routes use goes under them.
TEST(FrontEndAdmission, AServeThatFailsEndsItsWorkersBeforeItThrows)
{
    auto pollsOpen = [] {
        std::vector<int> fds;
        for (int fd = 0; fd < 1024; fd++) {
            char link[64], target[64] = {};
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            if (readlink(link, target, sizeof target - 1) > 0 && std::string(target) == "anon_inode:[eventpoll]")
                fds.push_back(fd);
        }
        return fds;
    };
    const std::vector<int> before = pollsOpen();
    std::atomic<bool> inRoute{false}, routeDone{false};
    Rest::Router router;
    Rest::Routes::Get(router, "/long", [&](const Rest::Request &, Http::ResponseWriter response) {
        inRoute = true;
        std::this_thread::sleep_for(500ms);
        routeDone = true;
        server::sendReply(response, Http::Code::Ok, "done");
        return Rest::Route::Result::Ok;
    });
    server::Endpoint endpoint{Pistache::Address(Pistache::Ipv4::loopback(), Pistache::Port(0))};
    endpoint.init();
    endpoint.setHandler(router);
    int poll = -1;
    for (int fd : pollsOpen())
        if (std::find(before.begin(), before.end(), fd) == before.end())
            poll = fd;
    ASSERT_GE(poll, 0);
    std::atomic<bool> threw{false}, doneWhenThrown{false};
    std::thread serving([&] {
        try {
            endpoint.serve();
        } catch (const std::runtime_error &) {
            doneWhenThrown = routeDone.load();
            threw = true;
        }
    });
    std::unique_ptr<RawConnection> client;
    ASSERT_TRUE(holdsWithin(5, [&] { // it listens once it serves
        client = std::make_unique<RawConnection>(endpoint.port());
        return client->open();
    }));
    ASSERT_TRUE(client->send(get("/long")));
    ASSERT_TRUE(holdsWithin(5, [&] { return inRoute.load(); }));
    const int notAPoll = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(notAPoll, poll); // its next wait fails (the one under way ends within its longest wait)
    close(notAPoll);
    serving.join();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(doneWhenThrown) << "serve() threw while its route still ran";
}

// All slots taken by requests begun and not whole, by requests whole and
// held back for their address (one worker, and one request of each address
// with it already), or by replies held back: a new connection is still
// admitted; a body left unfinished and a request held back are answered
// 503, a held reply still comes at its time, then its connection ends.
TEST(FrontEndAdmission, RequestsBegunAndRepliesHeldMakeRoomWhenAllSlotsAreTaken)
{
    server::ConnectionLimits limits = shortLimits();
    limits.head = 10s;
    limits.bodyGrace = 10s;
    limits.idle = 10s;
    struct Case {
        const char *name;
        std::string request;
        int status; // what the connection that made room hears
        const char *body;
    };
    const Case cases[] = {
        {"bodies begun", "POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nab", 503, "Too many connections"},
        {"requests held back", get("/slow/800"), 503, "Too many connections"},
        {"replies held", get("/held/1500"), 401, "held 1500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrontEnd front(limits, 128); // bound 32, share 8
        std::vector<std::unique_ptr<RawConnection>> held;
        for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
            for (size_t i = 0; i < front.admission().share(); i++) {
                held.push_back(std::make_unique<RawConnection>(front.port(), true, 0, source));
                ASSERT_TRUE(held.back()->send(c.request));
            }
        // All admitted, and a held reply's request read and routed.
        ASSERT_TRUE(holdsWithin(5, [&] {
            return front.admission().open() == 32 && (c.status != 401 || front.holds == 32);
        })) << front.admission().open() << " admitted, " << front.holds << " replies held";
        RawConnection late(front.port(), true, 0, "127.0.0.7");
        ASSERT_TRUE(late.send(get("/echo/in")));
        expectReplies(late, {{200, "in"}});
        // Every held connection hears its reply (the held ones at their
        // time); the one that made room then ends, the others stay.
        if (c.status == 401)
            std::this_thread::sleep_for(1500ms);
        std::vector<bool> answered;
        for (auto &connection : held) {
            RawReply reply;
            answered.push_back(connection->readReply(reply, c.status == 401 ? 5 : 0.01) && reply.status == c.status &&
                               reply.body == c.body);
        }
        auto ended = [&] {
            return std::count_if(held.begin(), held.end(), [](auto &connection) { return connection->endsWithin(0.01); });
        };
        holdsWithin(5, [&] { return ended() >= 1; });
        int madeRoom = 0;
        for (size_t i = 0; i < held.size(); i++)
            if (held[i]->endsWithin(0.01)) {
                madeRoom++;
                EXPECT_TRUE(answered[i]) << "ended without its reply";
            }
        if (c.status == 401) {
            EXPECT_EQ(std::count(answered.begin(), answered.end(), true), 32);
        }
        EXPECT_EQ(madeRoom, 1);
    }
}

// All slots held by idle connections made or served a moment ago, as by
// clients that open them again as soon as they are ended: a new connection
// is still admitted. The one idle the longest makes room: one that never
// sent a request hears 503 (its request may be on its way), one that has
// been served ends as at its idle limit.
TEST(FrontEndAdmission, ConnectionsIdleAMomentMakeRoomToo)
{
    struct Case {
        const char *name;
        bool served; // each held connection has had a request answered
    };
    for (const Case c : {Case{"just opened", false}, Case{"just served", true}}) {
        SCOPED_TRACE(c.name);
        FrontEnd front(shortLimits(), 128); // bound 32, share 8
        std::vector<std::unique_ptr<RawConnection>> held;
        for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
            for (size_t i = 0; i < front.admission().share(); i++)
                held.push_back(std::make_unique<RawConnection>(front.port(), true, 0, source));
        if (c.served)
            for (auto &connection : held) {
                ASSERT_TRUE(connection->send(get("/echo/first")));
                expectReplies(*connection, {{200, "first"}});
            }
        ASSERT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 32; })) << front.admission().open();

        RawConnection late(front.port(), true, 0, "127.0.0.7");
        ASSERT_TRUE(late.send(get("/echo/in")));
        expectReplies(late, {{200, "in"}});
        if (c.served) {
            EXPECT_TRUE(held[0]->endsWithin(3)) << "the longest idle kept; came: " << held[0]->pending();
        } else {
            RawReply reply;
            ASSERT_TRUE(held[0]->readReply(reply, 3)) << "the longest idle kept; came: " << held[0]->pending();
            EXPECT_EQ(reply.status, 503);
            EXPECT_EQ(reply.body, "Too many connections");
            EXPECT_TRUE(held[0]->endsWithin(3));
        }
        for (size_t i = 1; i < held.size(); i++)
            EXPECT_FALSE(held[i]->endsWithin(0.01)) << "connection " << i << " ended, not the longest idle";
    }
}

// More clients than the bound, each with a request at once: every one is
// answered, served or 503, none ended without a word.
TEST(FrontEndAdmission, ABurstOverTheBoundIsAnsweredEveryTime)
{
    FrontEnd front(shortLimits(), 128); // bound 32
    std::atomic<int> served{0}, refused{0}, unanswered{0};
    std::vector<std::thread> clients;
    for (int a = 0; a < 40; a++)
        clients.emplace_back([&, a] {
            const std::string source = "127.0.0." + std::to_string(10 + a);
            for (int i = 0; i < 15; i++) {
                RawConnection connection(front.port(), true, 0, source);
                RawReply reply;
                if (!connection.send(get("/echo/x", "close")) || !connection.readReply(reply, 5))
                    unanswered++;
                else if (reply.status == 503)
                    refused++;
                else if (reply.status == 200)
                    served++;
            }
        });
    for (auto &client : clients)
        client.join();
    EXPECT_EQ(unanswered, 0) << served << " served, " << refused << " refused";
    EXPECT_EQ(served + refused, 40 * 15);
}

namespace {

// The backlog of the TCP socket listening on `port`, as the kernel's socket
// diagnostics tell it (what `ss -ltn` shows as Send-Q); -1 when none is found.
long listeningBacklog(unsigned short port)
{
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1u << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    long backlog = -1;
    if (sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char buffer[32768];
        for (bool done = false; !done;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            int left = static_cast<int>(n);
            for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
                if (ntohs(socket->id.idiag_sport) == port)
                    backlog = socket->idiag_wqueue; // of a listening socket: its backlog
            }
        }
    }
    close(fd);
    return backlog;
}

} // namespace

// The listening socket queues as many connects before they are accepted as
// the system allows, so that a burst of clients waits in the kernel, not for
// its SYNs to be sent again (common servers ask for 511 at least).
TEST(FrontEndAdmission, TheListeningSocketQueuesAsManyConnectsAsTheSystemAllows)
{
    long allowed = 0;
    if (FILE *limit = fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (fscanf(limit, "%ld", &allowed) != 1)
            allowed = 0;
        fclose(limit);
    }
    if (allowed <= 0)
        GTEST_SKIP() << "the system's limit cannot be read";
    FrontEnd front;
    EXPECT_EQ(listeningBacklog(front.port()), allowed);
}

// A client that reads a large reply at over twice the minimum rate, its
// receive buffer the system's: on loopback its window reopens only once it
// has read tens of KB, so its socket takes the reply in lumps seconds
// apart, with whole windows between in which it takes nothing. What it
// took carries it over them: it is not reset, and reads on.
TEST(FrontEndConnection, AReaderWhoseWindowOpensInLumpsIsNotReset)
{
    server::ConnectionLimits limits = shortLimits();
    limits.writeMinimum = 8 * 1024;      // 8 KiB/s
    limits.writeAllowance = 128 * 1024;  // 16 windows of it
    limits.idle = 10s;
    FrontEnd front(limits);
    RateReader reader(front.port(), get("/big/3000000"), 2048, 100ms, "", 0); // 20 KB/s
    ASSERT_TRUE(reader.connected());
    EXPECT_FALSE(reader.endedWithin(10)) << "ended after " << reader.endedAfter() << " s";
    EXPECT_EQ(reader.firstStatus(), 200);
    EXPECT_GT(reader.bytesRead(), 150000u);
}

namespace {

// While set, the recv() calls, and the ioctl() calls asking what waits to be
// read, of this program on sockets whose own port is this one: the
// endpoint's side of its connections.
std::atomic<unsigned> g_countedPort{0};
std::atomic<uint64_t> g_receives{0};
std::atomic<uint64_t> g_sizeAsks{0};

bool counted(int fd)
{
    const unsigned port = g_countedPort.load();
    return port != 0 && localPort(fd) == port;
}

} // namespace

// Every recv() of the program goes through here on its way to the system's.
extern "C" ssize_t recv(int fd, void *buffer, size_t length, int flags)
{
    using Recv = ssize_t (*)(int, void *, size_t, int);
    static const Recv next = reinterpret_cast<Recv>(dlsym(RTLD_NEXT, "recv"));
    if (counted(fd))
        g_receives++;
    return next(fd, buffer, length, flags);
}

// And every ioctl().
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    using Ioctl = int (*)(int, unsigned long, ...);
    static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    va_list rest;
    va_start(rest, request);
    void *argument = va_arg(rest, void *);
    va_end(rest);
    if (request == FIONREAD && counted(fd))
        g_sizeAsks++;
    return next(fd, request, argument);
}

// And every send().
extern "C" ssize_t send(int fd, const void *buffer, size_t length, int flags)
{
    using Send = ssize_t (*)(int, const void *, size_t, int);
    static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "send"));
    const ssize_t sent = next(fd, buffer, length, flags);
    const unsigned held = g_heldSendsPort.load();
    if (held != 0 && sent > 0 && localPort(fd) == held)
        std::this_thread::sleep_for(50ms);
    return sent;
}

// Every slot held by quiet connections, newcomers of other addresses come
// one by one and stay: each one's choice of who makes room reads what the
// poll tells has come, not every connection held. Counted on the
// endpoint's side: a few reads a newcomer (its request, the end of the one
// that made room), not one for each of the 32 connections held, and no
// connection asked what waits in its socket (one was asked for each idle
// connection held, 31 a newcomer).
TEST(FrontEndAdmission, AChoiceReadsOnlyWhatHasCome)
{
    server::ConnectionLimits limits = shortLimits();
    limits.idle = 10s;
    FrontEnd front(limits, 128); // bound 32, share 8
    std::vector<std::unique_ptr<RawConnection>> held;
    for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (size_t i = 0; i < front.admission().share(); i++)
            held.push_back(std::make_unique<RawConnection>(front.port(), true, 0, source));
    ASSERT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 32; })) << front.admission().open();
    g_receives = 0;
    g_sizeAsks = 0;
    g_countedPort = front.port();
    constexpr uint64_t kNewcomers = 16;
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    for (uint64_t i = 0; i < kNewcomers; i++) {
        newcomers.push_back(std::make_unique<RawConnection>(front.port(), true, 0, "127.0.0." + std::to_string(10 + i % 4)));
        ASSERT_TRUE(newcomers.back()->send(get("/echo/" + std::to_string(i))));
        expectReplies(*newcomers.back(), {{200, std::to_string(i)}});
    }
    g_countedPort = 0;
    EXPECT_EQ(front.admission().open(), 32u);
    // Counted at all: each newcomer's request was read.
    EXPECT_GE(g_receives.load(), kNewcomers);
    EXPECT_LT(g_receives.load(), kNewcomers * 8) << g_receives << " reads for " << kNewcomers << " newcomers";
    EXPECT_LT(g_sizeAsks.load(), kNewcomers) << g_sizeAsks << " sockets asked for " << kNewcomers << " newcomers";
}

namespace {

// Connections of `sources` in turn, `count` of them, each refused 400 (it
// sends no request) and read to its end, one after another, while a thread
// sends 10 bytes every 20 ms on each made so far, until stop().
class SendingAfterTheirRefusal {
public:
    SendingAfterTheirRefusal(unsigned short port, const std::vector<const char *> &sources, size_t count)
    {
        sender_ = std::thread([this] { send(); });
        for (size_t i = 0; i < count; i++) {
            const int fd = connectFrom(sources[i % sources.size()], port);
            const std::string garbage = "GARBAGE\r\n\r\n";
            if (fd < 0 || ::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL) != (ssize_t)garbage.size()) {
                ADD_FAILURE() << "connection " << i << " not made";
                if (fd >= 0)
                    close(fd);
                return;
            }
            const std::string refused = readToEnd(fd, 5);
            EXPECT_EQ(refused.compare(0, 12, "HTTP/1.1 400"), 0) << refused;
            std::lock_guard<std::mutex> lock(mutex_);
            fds_.push_back(fd);
            failed_.push_back(false);
        }
    }
    ~SendingAfterTheirRefusal()
    {
        stop();
        for (int fd : fds_)
            close(fd);
    }
    void stop()
    {
        sending_ = false;
        if (sender_.joinable())
            sender_.join();
    }
    // Those a write of which failed, in the order they were made.
    std::vector<size_t> failed()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<size_t> out;
        for (size_t i = 0; i < failed_.size(); i++)
            if (failed_[i])
                out.push_back(i);
        return out;
    }

private:
    void send()
    {
        while (sending_) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (size_t i = 0; i < fds_.size(); i++)
                    if (!failed_[i] && ::send(fds_[i], "0123456789", 10, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                        errno != EAGAIN)
                        failed_[i] = true;
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    std::mutex mutex_; // guards fds_ and failed_
    std::vector<int> fds_;
    std::vector<bool> failed_;
    std::atomic<bool> sending_{true};
    std::thread sender_;
};

// The limits under which a connection told its status is read for the
// whole 2 s while its client sends.
server::ConnectionLimits lingeringLimits()
{
    server::ConnectionLimits limits = shortLimits();
    limits.head = 10s;
    limits.ending = 5s;
    return limits;
}

// The descriptors open in the process now.
size_t descriptorsHere()
{
    size_t open = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        open++;
    }
    return open > 0 ? open - 1 : 0; // the directory's own
}

} // namespace

// Clients refused while they go on sending: each connection is read after
// its refusal without a slot, and one address keeps a share of the bound of
// them at most: past it the one refused first is closed at once (its
// client's writes then fail), the later ones are still read, and another
// address is served meanwhile; once the clients stop, all end. (Each was
// closed once its refusal had left, its client's next write failing.)
TEST(FrontEndAdmission, ConnectionsReadAfterTheirRefusalAreBoundedPerAddress)
{
    FrontEnd front(lingeringLimits(), 128); // bound 32, share 8
    const size_t share = front.admission().share();
    const size_t over = 4;
    SendingAfterTheirRefusal clients(front.port(), {"127.0.0.2"}, share + over);
    EXPECT_TRUE(holdsWithin(3, [&] { return clients.failed().size() >= over; })) << clients.failed().size();
    EXPECT_EQ(clients.failed(), (std::vector<size_t>{0, 1, 2, 3})) << "not the ones refused first, or more";
    EXPECT_EQ(front.admission().lingering(), share);
    EXPECT_EQ(front.admission().open(), 0u) << "a slot held while they are read";

    const int other = connectFrom("127.0.0.3", front.port());
    const std::string request = get("/echo/other", "close");
    ASSERT_EQ(send(other, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    EXPECT_NE(readToEnd(other, 3).find("200 OK"), std::string::npos);
    close(other);

    clients.stop();
    EXPECT_TRUE(holdsWithin(5, [&] { return front.admission().lingering() == 0; })) << front.admission().lingering();
}

// With most of its descriptors taken before it serves, the endpoint keeps
// fewer connections read after their refusal than its bound and shares
// allow: those a credential check needs stay free, the one refused first
// closed at once. (They took them: a check would have been refused 503.)
TEST(FrontEndAdmission, ConnectionsReadAfterTheirRefusalLeaveACheckItsDescriptors)
{
    std::vector<int> taken;
    while (descriptorsHere() < 90) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        taken.push_back(fd);
    }
    {
        FrontEnd front(lingeringLimits(), 128); // bound 32, share 8
        const size_t bound = front.admission().bound();
        SendingAfterTheirRefusal clients(front.port(), {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, bound);
        // Each closed is seen by its client's writes.
        EXPECT_TRUE(holdsWithin(3, [&] { return clients.failed().size() + front.admission().lingering() == bound; }))
            << clients.failed().size() << " closed, " << front.admission().lingering() << " read";
        EXPECT_GT(front.admission().lingering(), 0u);
        EXPECT_FALSE(front.admission().shortOfDescriptors())
            << front.admission().lingering() << " connections read after their refusal";
        std::vector<size_t> first(clients.failed().size());
        for (size_t i = 0; i < first.size(); i++)
            first[i] = i;
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(clients.failed(), first) << "not the ones refused first";
    }
    for (int fd : taken)
        close(fd);
}

// A client refused at the connect (its address holds its share) while it
// sends a body: every write it makes for a while is taken, then it reads
// its 503 and the end, no reset; its connection holds no slot meanwhile.
// (The refused connection was closed once the 503 was sent: its client's
// next write failed.)
TEST(FrontEndAdmission, AClientRefusedWhileItSendsReadsItsRefusal)
{
    FrontEnd front(lingeringLimits(), 128); // bound 32, share 8
    std::vector<std::unique_ptr<RawConnection>> held;
    for (size_t i = 0; i < front.admission().share(); i++)
        held.push_back(std::make_unique<RawConnection>(front.port(), true, 0, "127.0.0.2"));
    ASSERT_TRUE(holdsWithin(5, [&] { return front.admission().open() == 8; })) << front.admission().open();

    RawConnection over(front.port(), true, 0, "127.0.0.2");
    ASSERT_TRUE(over.send("POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n"));
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(over.send(std::string(20, 'b'))) << "a write failed " << (i + 1) * 10 << " ms after the head";
    }
    RawReply reply;
    ASSERT_TRUE(over.readReply(reply, 5)) << over.pending();
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "Too many connections");
    EXPECT_TRUE(over.endsWithin(5)) << over.pending();
    EXPECT_FALSE(over.wasReset());
    EXPECT_EQ(front.admission().open(), 8u);
}
