// The connection rules of the request handler on a real endpoint with one
// worker and a few routes of its own: a route that answers with its text, a
// slow read, a refusal held back like a failed login's, and a change.
#include "RawConnection.h"
#include "RequestGuard.h"

#include <gtest/gtest.h>
#include <pistache/endpoint.h>
#include <pistache/router.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace Http = Pistache::Http;
namespace Rest = Pistache::Rest;

// A request handler served by an endpoint of its own.
class FrontEnd {
public:
    explicit FrontEnd(Http::Endpoint::Options options = server::endpointOptions(1),
                      std::chrono::milliseconds idleLimit = 1s)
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
        Rest::Routes::Get(router_, "/held/:ms", [](const Rest::Request &request, Http::ResponseWriter response) {
            const std::string ms = request.param(":ms").as<std::string>();
            server::sendReplyAfter(std::chrono::milliseconds(std::stoi(ms)), std::move(response),
                                   Http::Code::Unauthorized, "held " + ms);
            return Rest::Route::Result::Ok;
        });
        Rest::Routes::Post(router_, "/change", [this](const Rest::Request &request, Http::ResponseWriter response) {
            changes++;
            server::sendReply(response, Http::Code::Ok, "changed " + request.body());
            return Rest::Route::Result::Ok;
        });
        endpoint_.init(options);
        endpoint_.setHandler(server::requestHandler(router_, idleLimit));
        endpoint_.serveThreaded();
    }
    ~FrontEnd() { endpoint_.shutdown(); }

    unsigned short port() const { return endpoint_.getPort(); }

    std::atomic<int> reads{0};   // slow reads run
    std::atomic<int> changes{0}; // changes made

private:
    Rest::Router router_;
    Http::Endpoint endpoint_{Pistache::Address(Pistache::Ipv4::loopback(), Pistache::Port(0))};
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
// on its connection, not the worker: another connection is served meanwhile.
TEST(FrontEndConnection, AHeldReplyHoldsBackTheLaterRepliesOfItsConnection)
{
    FrontEnd front;
    RawConnection held(front.port());
    ASSERT_TRUE(held.send(get("/held/600")));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(held.send(get("/echo/second")));
    ASSERT_TRUE(held.send(get("/held/100") + get("/echo/fourth")));

    RawConnection other(front.port());
    ASSERT_TRUE(other.send(get("/echo/other")));
    RawReply reply;
    ASSERT_TRUE(other.readReply(reply, 10));
    EXPECT_EQ(reply.body, "other");
    EXPECT_EQ(held.pending(), "") << "answered before the held reply";

    expectReplies(held, {{401, "held 600"}, {200, "second"}, {401, "held 100"}, {200, "fourth"}});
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
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(waiting.send(get("/echo/next")));

    expectReplies(waiting, {{200, "next"}});
    expectReplies(busy, {{200, "slow 2500"}});
    expectReplies(held, {{401, "held 1600"}, {200, "behind"}});
    EXPECT_TRUE(silent.endsWithin(5)) << silent.pending();
    const auto idle = Clock::now();
    EXPECT_TRUE(waiting.endsWithin(5)) << waiting.pending();
    EXPECT_GT(Clock::now() - idle, 500ms) << "ended before its limit";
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

// Clients that send a read and leave while the worker is busy: their reads
// never run. A change sent whole is made all the same.
TEST(FrontEndConnection, ReadsOfClientsThatHaveGoneAreNotRun)
{
    FrontEnd front;
    RawConnection busy(front.port());
    ASSERT_TRUE(busy.send(get("/slow/800")));
    std::this_thread::sleep_for(100ms);
    std::vector<std::unique_ptr<RawConnection>> gone;
    for (int i = 0; i < 4; i++) {
        gone.push_back(std::make_unique<RawConnection>(front.port()));
        ASSERT_TRUE(gone.back()->send(get("/slow/800")));
    }
    gone.push_back(std::make_unique<RawConnection>(front.port()));
    ASSERT_TRUE(gone.back()->send("POST /change HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok"));
    std::this_thread::sleep_for(50ms);
    for (auto &connection : gone)
        connection->abandon();

    expectReplies(busy, {{200, "slow 800"}});
    RawConnection after(front.port());
    ASSERT_TRUE(after.send(get("/echo/after")));
    expectReplies(after, {{200, "after"}});
    EXPECT_EQ(front.reads, 1);
    EXPECT_EQ(front.changes, 1);
}

// Connections that end from the client's side while the worker is busy, as
// the HTTP library's own time limits for them pass (half a second here):
// each ends once, and the endpoint goes on serving.
TEST(FrontEndConnection, ConnectionsEndedFromBothSidesLeaveTheEndpointServing)
{
    FrontEnd front(server::endpointOptions(1).headerTimeout(500ms).bodyTimeout(500ms));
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
