// One connection's phases, driven by hand: its socket is one end of a pair,
// the test the client at the other, and the clock the test's own.
#include "Connection.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Phase = server::Connection::Phase;
using namespace std::chrono_literals;

server::ConnectionLimits limits()
{
    server::ConnectionLimits l;
    l.idle = 10s;
    l.head = 10s;
    l.bodyGrace = 10s;
    l.bodyRate = 512;
    l.writeWindow = 10s;
    l.writeMinimum = 20 * 1024;
    l.ending = 1s;
    return l;
}

std::string get(const std::string &target, const std::string &extra = "")
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

struct Client {
    int fds[2] = {-1, -1};
    Clock::time_point t0 = Clock::now();
    Clock::time_point readAt = t0; // what the connection's clock says as it reads
    std::unique_ptr<server::Connection> connection;

    // With `admission`, the connection holds a slot of it (address 1).
    explicit Client(server::Admission *admission = nullptr, const server::ConnectionLimits &given = limits())
    {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds);
        server::Admission::Ticket ticket;
        if (admission != nullptr) {
            EXPECT_EQ(admission->admit(1, ticket), server::Admission::Verdict::Admitted);
        }
        connection = std::make_unique<server::Connection>(7, fds[0], 1, Pistache::Address("127.0.0.1", 1), given,
                                                          t0, std::move(ticket), [this] { return readAt; });
        fds[0] = -1; // the connection's now
    }
    ~Client()
    {
        connection.reset();
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void send(const std::string &text, Clock::duration at = 0s, uint32_t events = EPOLLIN)
    {
        sendRead(text, at, at, events);
    }
    // Sent, and told of in a poll round at `round`, read at `read`.
    void sendRead(const std::string &text, Clock::duration round, Clock::duration read, uint32_t events = EPOLLIN)
    {
        ASSERT_EQ(::send(fds[1], text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
        readAt = t0 + read;
        connection->onEvents(events, t0 + round);
    }
    std::string received()
    {
        std::string text;
        char buffer[65536];
        ssize_t n;
        while ((n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    bool endSeen()
    {
        char byte;
        return recv(fds[1], &byte, 1, MSG_DONTWAIT) == 0;
    }
    void reply(const std::string &bytes, bool closes = false, Clock::duration at = 0s,
               std::chrono::microseconds delay = std::chrono::microseconds(0), size_t written = 0)
    {
        server::Outcome outcome;
        outcome.written = written;
        outcome.connection = 7;
        outcome.bytes = bytes;
        outcome.closes = closes;
        outcome.delay = delay;
        connection->onOutcome(std::move(outcome), t0 + at);
    }
    Phase phase() const { return connection->phase(); }
};

// What the connection holds at `at`, the workers saying `request` of its request.
server::Standing standingAt(const Client &client, Clock::time_point at, server::Standing::WithWorkers request)
{
    return server::standingOf(client.connection->view(at), request);
}

// It gives way as the choice would tell it to at `now`, its request (if
// any) begun by the workers.
void giveWay(Client &client, Clock::time_point now)
{
    const server::GivingWay way = server::givingWay(standingAt(client, now, server::Standing::WithWorkers::Begun));
    client.connection->evict(way.heard, now);
}

} // namespace

// Pipelined requests go to the workers one at a time: the next is framed
// from what was read once the reply before it is written, and what the
// client sends meanwhile stays in the kernel.
TEST(Connection, PipelinedRequestsGoOneAtATimeAndTheRestStaysInTheKernel)
{
    Client client;
    client.send(get("/a") + get("/b"));
    ASSERT_EQ(client.phase(), Phase::Routing);
    auto job = client.connection->takeJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes.compare(0, 7, "GET /a "), 0) << job->bytes;
    EXPECT_TRUE(job->read);
    EXPECT_FALSE(client.connection->takeJob());
    EXPECT_EQ(client.connection->events() & EPOLLIN, 0u) << "input is read while routing";

    client.send(get("/c"));
    int waiting = 0;
    ioctl(client.connection->fd(), FIONREAD, &waiting);
    EXPECT_GT(waiting, 0) << "read while the request was with the workers";

    client.reply("one");
    EXPECT_EQ(client.received(), "one");
    ASSERT_EQ(client.phase(), Phase::Routing);
    job = client.connection->takeJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes.compare(0, 7, "GET /b "), 0) << job->bytes;
    client.reply("two");
    EXPECT_EQ(client.phase(), Phase::Idle);
    client.connection->onEvents(EPOLLIN, client.t0);
    job = client.connection->takeJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes.compare(0, 7, "GET /c "), 0) << job->bytes;
}

// A reply its worker has begun to write is finished by the connection, each
// byte once; a reply behind bytes still waiting to be written (a 100
// Continue the client has not taken) is not the worker's to write.
TEST(Connection, AReplyItsWorkerBeganIsFinishedAndOneBehindOthersIsLeftToTheConnection)
{
    Client client;
    client.send(get("/a"));
    auto job = client.connection->takeJob();
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->socket);
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    ASSERT_EQ(job->socket->write(reply.data(), 10), 10u);
    client.reply(reply, false, 0s, std::chrono::microseconds(0), 10);
    EXPECT_EQ(client.received(), reply);
    EXPECT_EQ(client.phase(), Phase::Idle);

    // The client reads nothing: the socket fills, and the 100 Continue waits.
    const std::string filler(4096, 'f');
    while (::send(client.connection->fd(), filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    client.send("POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    ASSERT_EQ(client.phase(), Phase::Body);
    client.send("ok");
    ASSERT_EQ(client.phase(), Phase::Routing);
    job = client.connection->takeJob();
    ASSERT_TRUE(job);
    EXPECT_FALSE(job->socket) << "the reply would go out before the 100 Continue";
}

// Each phase's limit, at its time and not before.
TEST(Connection, EachPhaseEndsAtItsLimit)
{
    struct Case {
        const char *name;
        std::string input;     // sent at 0 s
        Clock::duration limit; // when the phase ends
        const char *reply;     // what it says then, if anything
    };
    const Case cases[] = {
        {"nothing sent", "", 10s, ""},
        {"only an empty line", "\r\n", 10s, ""},
        {"a head begun", "GET /a HTTP/1.1\r\nHo", 10s, "408"},
        {"a body of 1024 bytes begun", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 1024\r\n\r\nabc", 12s, "408"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        if (!c.input.empty())
            client.send(c.input);
        EXPECT_EQ(client.connection->nextDeadline(), client.t0 + c.limit);
        client.connection->onClock(client.t0 + c.limit - 1ms);
        EXPECT_NE(client.phase(), Phase::Gone);
        EXPECT_EQ(client.received(), "");
        client.connection->onClock(client.t0 + c.limit);
        const std::string said = client.received();
        if (c.reply[0] == '\0') {
            EXPECT_EQ(client.phase(), Phase::Gone);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.compare(0, 12, std::string("HTTP/1.1 ") + c.reply), 0) << said;
            EXPECT_NE(said.find("Connection: Close"), std::string::npos) << said;
            EXPECT_NE(said.find("\r\n\r\nRequest Timeout"), std::string::npos) << said;
            EXPECT_EQ(client.phase(), Phase::Ending);
            EXPECT_TRUE(client.endSeen()) << "no end after the reply";
        }
    }
}

// A request that begins just before the idle limit has the head's limit
// from its first byte.
TEST(Connection, ARequestBegunBeforeTheIdleLimitIsServed)
{
    Client client;
    client.send("GET /late HTTP/1.1\r\n", 9600ms);
    client.connection->onClock(client.t0 + 10500ms);
    ASSERT_EQ(client.phase(), Phase::Head);
    client.send("Host: x\r\n\r\n", 10500ms);
    EXPECT_EQ(client.phase(), Phase::Routing);
    EXPECT_TRUE(client.connection->takeJob());
}

// A delayed reply goes out at its time, and the requests behind it wait.
TEST(Connection, AHeldReplyWaitsOutItsDelay)
{
    Client client;
    client.send(get("/a") + get("/b"));
    client.connection->takeJob();
    client.reply("held", false, 0s, std::chrono::microseconds(1500000));
    EXPECT_EQ(client.phase(), Phase::Delayed);
    EXPECT_EQ(client.connection->nextDeadline(), client.t0 + 1500ms);
    client.connection->onClock(client.t0 + 1499ms);
    EXPECT_EQ(client.received(), "");
    client.connection->onClock(client.t0 + 1500ms);
    EXPECT_EQ(client.received(), "held");
    EXPECT_EQ(client.phase(), Phase::Routing);
    auto job = client.connection->takeJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes.compare(0, 7, "GET /b "), 0);
}

// A client that resets while its request is with the workers has
// deserted it: the descriptor is closed, a read not started is to be
// withdrawn, a change is made; either way the connection is done once the
// request's outcome (or its withdrawal) comes.
TEST(Connection, AClientThatResetsTakesItsReadsNotItsChanges)
{
    const std::string change = "POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok";
    for (const std::string &request : {get("/a"), change}) {
        SCOPED_TRACE(request);
        Client client;
        client.send(request);
        ASSERT_TRUE(client.connection->takeJob());
        client.connection->onEvents(EPOLLERR | EPOLLHUP, client.t0);
        EXPECT_EQ(client.phase(), Phase::Deserted);
        EXPECT_EQ(client.connection->fd(), -1);
        EXPECT_EQ(client.connection->readToCancel(), request != change);
        if (request == change)
            client.reply("done");
        else
            client.connection->onWithdrawn();
        EXPECT_EQ(client.phase(), Phase::Gone);
    }
}

// A client that ends its sending side is still answered: what it sent
// whole is served, reads and changes alike, each reply written, then the
// connection ends; a request it left unfinished ends it without a reply.
TEST(Connection, AClientThatEndsItsSendingSideIsServedThenEnded)
{
    const std::string change = "POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok";
    {
        Client client;
        client.send(get("/a"));
        ASSERT_TRUE(client.connection->takeJob());
        shutdown(client.fds[1], SHUT_WR);
        client.connection->onEvents(EPOLLRDHUP, client.t0);
        EXPECT_EQ(client.phase(), Phase::Routing) << "a half-closed client taken for gone";
        client.reply("one");
        EXPECT_EQ(client.received(), "one");
        EXPECT_EQ(client.phase(), Phase::Gone) << "its end, read while routing, not taken as the end";
    }
    for (const std::string &last : {change, get("/a") + get("/b")}) {
        SCOPED_TRACE(last);
        Client client;
        ASSERT_EQ(::send(client.fds[1], last.data(), last.size(), 0), static_cast<ssize_t>(last.size()));
        shutdown(client.fds[1], SHUT_WR);
        client.connection->onEvents(EPOLLIN | EPOLLRDHUP, client.t0);
        client.connection->onEvents(EPOLLIN | EPOLLRDHUP, client.t0);
        std::string said;
        while (auto job = client.connection->takeJob()) {
            EXPECT_EQ(client.connection->events(), 0u) << "an ended client polled for input";
            client.reply(job->bytes.substr(0, 6));
            said += client.received();
        }
        EXPECT_EQ(said, last == change ? "POST /" : "GET /aGET /b");
        if (client.phase() == Phase::Idle)
            client.connection->onEvents(EPOLLIN | EPOLLRDHUP, client.t0); // the end, as the poll tells it
        EXPECT_EQ(client.phase(), Phase::Gone);
        EXPECT_TRUE(client.endSeen());
    }
    {
        Client client;
        client.send("GET /a HTTP/1.1\r\nHo");
        shutdown(client.fds[1], SHUT_WR);
        client.connection->onEvents(EPOLLIN | EPOLLRDHUP, client.t0);
        EXPECT_EQ(client.phase(), Phase::Gone);
        EXPECT_EQ(client.received(), "");
    }
}

// The write of a reply fails as the client has reset meanwhile, unseen by
// the poll: the connection is done, its request with it, and its slot is
// given back when it goes.
TEST(Connection, AReplyWhoseWriteFailsEndsTheConnectionAndItsSlot)
{
    server::Admission admission(0, 0);
    Client client(&admission);
    client.send(get("/a"));
    ASSERT_TRUE(client.connection->takeJob());
    EXPECT_EQ(admission.open(), 1u);
    close(client.fds[1]);
    client.fds[1] = -1;
    client.reply(std::string(100000, 'x'));
    EXPECT_EQ(client.phase(), Phase::Gone);
    EXPECT_EQ(admission.unwrittenOf(1), 0u);
    client.connection.reset();
    EXPECT_EQ(admission.open(), 0u);
    EXPECT_EQ(admission.lingering(), 0u);
}

// 100 Continue goes out once the head is whole; a head that declares more
// than the limit is refused instead.
TEST(Connection, AClientWaitingToSendItsBodyIsToldToGoOnOrRefused)
{
    {
        Client client;
        client.send("POST /c HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        EXPECT_EQ(client.received(), "HTTP/1.1 100 Continue\r\n\r\n");
        EXPECT_EQ(client.phase(), Phase::Body);
        client.send("ok");
        EXPECT_EQ(client.phase(), Phase::Routing);
    }
    {
        Client client;
        client.send("POST /c HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4050\r\n\r\n"); // with the head over 4096
        const std::string said = client.received();
        EXPECT_EQ(said.compare(0, 12, "HTTP/1.1 413"), 0) << said;
        EXPECT_EQ(client.phase(), Phase::Ending);
    }
}

// A reply after which the connection ends: written, our end shut and the
// slot given back, what the client still sends read and dropped until the
// reply has left and the client has been quiet a while; a client that does
// not read has the connection closed at the limit.
TEST(Connection, TheLastReplyIsWrittenBeforeTheEnd)
{
    for (bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "the client reads" : "the client does not read");
        server::Admission admission(0, 0);
        Client client(&admission);
        server::Connection &connection = *client.connection;
        const int peer = client.fds[1];
        const auto t0 = client.t0;
        client.send(get("/a", "Connection: close\r\n") + get("/after"));
        ASSERT_TRUE(connection.takeJob());
        client.reply("bye", true);
        EXPECT_EQ(connection.phase(), Phase::Ending);
        EXPECT_EQ(admission.open(), 0u) << "an ending connection keeps its slot";
        EXPECT_EQ(admission.lingering(), 1u);
        EXPECT_FALSE(connection.takeJob()) << "served after the last reply";
        const std::string more(100000, 'm'); // past any byte limit
        for (size_t sent = 0; sent < more.size();) {
            const ssize_t n = ::send(peer, more.data() + sent, more.size() - sent, MSG_DONTWAIT);
            if (n > 0)
                sent += static_cast<size_t>(n);
            connection.onEvents(EPOLLIN, t0 + 1ms);
            ASSERT_EQ(connection.phase(), Phase::Ending) << "closed with the reply unread";
        }
        if (reads) {
            char text[16] = {};
            EXPECT_EQ(recv(peer, text, sizeof text, 0), 3);
            EXPECT_STREQ(text, "bye");
            // It sent more behind its last request: it may still be sending.
            connection.onClock(connection.nextDeadline());
            EXPECT_EQ(connection.phase(), Phase::Ending) << "closed while the client may still send";
            connection.onClock(t0 + 1ms + server::kQuiet);
            EXPECT_EQ(connection.phase(), Phase::Gone) << "kept once the reply had left and the client was quiet";
        } else {
            connection.onClock(t0 + limits().ending - 1ms);
            EXPECT_EQ(connection.phase(), Phase::Ending);
            connection.onClock(t0 + limits().ending);
            EXPECT_EQ(connection.phase(), Phase::Gone);
        }
    }
}

// A client told its status while it may still be sending is read, what it
// sends dropped, after the status has left: until it has been quiet for a
// while, or for 2 s at most and no longer than its request's own limit,
// every write it makes is taken (the connection is not closed under it, as
// a reset would cut its reading of the status); a client that has sent its
// request whole and nothing after is not waited for. The connection's
// deadline is never one that has passed while it waits. (Closed once the
// status had left, the client's next write failed.)
TEST(Connection, AClientToldItsStatusWhileItSendsIsReadForABoundedTime)
{
    server::ConnectionLimits given = limits();
    given.ending = 5s; // past the bounds below, as the daemon's own
    server::ConnectionLimits shortHead = given;
    shortHead.head = 1s;
    const std::string body = "POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nab";
    // The status given at `told`; what it is.
    using Tell = std::function<void(Client &)>;
    const Tell evicted = [](Client &client) { giveWay(client, client.t0); };
    struct Case {
        const char *name;
        server::ConnectionLimits limits;
        std::string sent;              // before the status
        Tell tell;                     // gives it
        const char *status;
        Clock::duration told;          // when
        Clock::duration from, until;   // the client sends 10 bytes every 10 ms in between, after the status
        Clock::duration least, most;   // when the connection ends, after the status
    };
    const Case cases[] = {
        {"a 503 while its body comes, the body going on", given, body, evicted, "503", 0s, 0s, 5s, 2s, 2s + 10ms},
        {"a 503 while its body comes, the body stopping", given, body, evicted, "503", 0s, 0s, 300ms,
         300ms + server::kQuiet - 20ms, 300ms + server::kQuiet + 270ms},
        {"a 503 before its first request, which comes 100 ms later", given, "", evicted, "503", 0s, 100ms, 5s, 2s,
         2s + 10ms},
        {"a 408 of a head with a limit of 1 s", shortHead, "GET /a HTTP/1.1\r\nHo",
         [](Client &client) { client.connection->onClock(client.t0 + 1s); }, "408", 1s, 0s, 5s, 1s, 1s + 10ms},
        {"a reply that closes to a whole request", given, get("/a", "Connection: close\r\n"),
         [](Client &client) {
             ASSERT_TRUE(client.connection->takeJob());
             client.reply("HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n", true);
         },
         "200", 0s, 5s, 5s, 0s, 20ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server::Admission admission(0, 0);
        Client client(&admission, c.limits);
        if (!c.sent.empty())
            client.send(c.sent);
        c.tell(client);
        const std::string said = client.received();
        ASSERT_EQ(said.compare(0, 12, std::string("HTTP/1.1 ") + c.status), 0) << said;
        ASSERT_EQ(client.phase(), Phase::Ending);
        EXPECT_EQ(admission.open(), 0u) << "a slot held meanwhile";
        Clock::duration ended = Clock::duration::max();
        for (Clock::duration t = 0s; t <= 4s && ended == Clock::duration::max(); t += 10ms) {
            const Clock::time_point at = client.t0 + c.told + t;
            if (t >= c.from && t < c.until) {
                ASSERT_EQ(::send(client.fds[1], "0123456789", 10, MSG_NOSIGNAL | MSG_DONTWAIT), 10)
                    << "a write failed " << t / 1ms << " ms after the status";
            }
            if (client.connection->nextDeadline() > at)
                continue;
            client.connection->onClock(at);
            if (client.phase() == Phase::Gone)
                ended = t;
            else
                ASSERT_GT(client.connection->nextDeadline(), at) << "a deadline passed: the poll would spin";
        }
        EXPECT_GE(ended, c.least) << ended / 1ms << " ms";
        EXPECT_LE(ended, c.most) << ended / 1ms << " ms";
    }
}

// What the connection answers of what it holds now, phase by phase, for
// the choice of one to make room: the blank line the framing skips is no
// request, bytes the poll has told of and no read has taken may be one
// (bytes it has not told of have not come: the view asks no socket), a
// request begun is begun
// (at a client's pace or behind it: below), a request with the workers is
// where they say it is, and whether a request has passed the credential
// check, whether credentials have failed it, whether it has had a reply,
// holds credentials or the client has gone is told beside.
TEST(Connection, WhatItHoldsIsOneAnswer)
{
    using Holds = server::Standing::Holds;
    using WithWorkers = server::Standing::WithWorkers;
    struct Row {
        const char *name;
        std::function<void(Client &)> steps;
        Holds holds;
        bool signedIn = false;
        bool gone = false;
        bool answered = false;
        bool credentials = false;
        WithWorkers request = WithWorkers::Begun; // what the workers say
        Clock::duration at = 0s;                  // when it is asked
        bool checkFailed = false;
    };
    // The worker's check passes for the request taken, then its reply.
    auto signedInReply = [](Client &c, const std::string &bytes, std::chrono::microseconds delay) {
        auto job = c.connection->takeJob();
        ASSERT_TRUE(job && job->share);
        job->share->signedIn = true;
        c.reply(bytes, false, 0s, delay);
    };
    auto refused = [](Client &c) {
        c.send(get("/a"));
        c.connection->takeJob();
        c.reply("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
    };
    const std::string password = "Authorization: Basic dTpw\r\n";
    const Row rows[] = {
        {"nothing sent", [](Client &) {}, Holds::Nothing},
        {"an empty line", [](Client &c) { c.send("\r\n"); }, Holds::Nothing},
        {"a carriage return", [](Client &c) { c.send("\r"); }, Holds::Nothing},
        {"bytes the poll told of while the request before them ran",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.send("G");
             c.reply("ok");
         },
         Holds::Arrived, false, false, true},
        {"bytes in the kernel the poll has not told of", [](Client &c) { ASSERT_EQ(::send(c.fds[1], "G", 1, 0), 1); },
         Holds::Nothing},
        {"idle once what the poll told of is read and answered",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.send(get("/b"));
             c.reply("one");
             c.connection->onEvents(EPOLLIN, c.t0);
             c.connection->takeJob();
             c.reply("two");
         },
         Holds::Nothing, false, false, true},
        {"a head begun", [](Client &c) { c.send("GET /a HTTP/1.1\r\nHo"); }, Holds::Begun},
        {"a body begun", [](Client &c) { c.send("POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nab"); },
         Holds::Begun},
        {"a request the workers have begun", [](Client &c) { c.send(get("/a")); }, Holds::Running},
        {"a request waiting for a worker", [](Client &c) { c.send(get("/a")); }, Holds::Queued, false, false, false,
         false, WithWorkers::Queued},
        {"a request held back", [](Client &c) { c.send(get("/a")); }, Holds::HeldBack, false, false, false, false,
         WithWorkers::HeldBack},
        {"a request with credentials waiting", [&](Client &c) { c.send(get("/a", password)); }, Holds::Queued, false,
         false, false, true, WithWorkers::Queued},
        {"a retry with the password after a refusal, waiting",
         [&](Client &c) {
             refused(c);
             c.send(get("/a", password));
         },
         Holds::Queued, false, false, true, true, WithWorkers::Queued},
        {"a request with the password after credentials that failed the check",
         [&](Client &c) {
             c.send(get("/a", "Authorization: Bearer x\r\n"));
             c.connection->takeJob()->share->credentialsFailed = true;
             c.reply("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
             c.send(get("/a", password));
         },
         Holds::Queued, false, false, true, true, WithWorkers::Queued, 0s, true},
        {"idle after a refusal", refused, Holds::Nothing, false, false, true},
        {"a request begun after a refusal",
         [&](Client &c) {
             refused(c);
             c.send("GET /a HTTP/1.1\r\n");
         },
         Holds::Begun, false, false, true},
        {"in from its check, before its reply",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob()->share->signedIn = true;
         },
         Holds::Running, true},
        {"a refusal delayed",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.reply("held", false, 0s, std::chrono::microseconds(1000000));
         },
         Holds::Delayed, false, false, true},
        {"a reply the client does not read",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.reply(std::string(1 << 20, 'x'));
         },
         Holds::Writing, false, false, true},
        {"idle after a reply to a request that passed the check",
         [&](Client &c) {
             c.send(get("/a"));
             signedInReply(c, "ok", std::chrono::microseconds(0));
         },
         Holds::Nothing, true, false, true},
        {"still in after a later refusal",
         [&](Client &c) {
             c.send(get("/a") + get("/b"));
             signedInReply(c, "ok", std::chrono::microseconds(0));
             c.connection->takeJob();
             c.reply("held", false, 0s, std::chrono::microseconds(1000000));
         },
         Holds::Delayed, true, false, true},
        {"a client gone with its request begun",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.connection->onEvents(EPOLLERR | EPOLLHUP, c.t0);
         },
         Holds::Running, false, true},
        {"a client gone with its request waiting",
         [](Client &c) {
             c.send(get("/a"));
             c.connection->takeJob();
             c.connection->onEvents(EPOLLERR | EPOLLHUP, c.t0);
         },
         Holds::Queued, false, true, false, false, WithWorkers::Queued},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server::Admission admission(0, 0);
        Client client(&admission);
        row.steps(client);
        const server::Standing standing = standingAt(client, client.t0 + row.at, row.request);
        EXPECT_EQ(standing.holds, row.holds);
        EXPECT_EQ(standing.signedIn, row.signedIn);
        EXPECT_EQ(standing.clientGone, row.gone);
        EXPECT_EQ(standing.answered, row.answered);
        EXPECT_EQ(standing.checkFailed, row.checkFailed);
        if (row.holds == Holds::Queued || row.holds == Holds::HeldBack) {
            EXPECT_EQ(standing.credentials, row.credentials);
        }
    }
    server::Admission admission(0, 0);
    Client ending(&admission);
    ending.send(get("/a", "Connection: close\r\n"));
    ending.connection->takeJob();
    ending.reply("bye", true);
    EXPECT_EQ(ending.phase(), Phase::Ending);
    EXPECT_EQ(standingAt(ending, ending.t0, WithWorkers::Begun).holds, Holds::NoSlot);
}

// A request not whole keeps its place while it comes at a client's pace,
// from its first byte as read: a request line and the rest of the head a
// round trip later, a head over a slow link, a body a round trip after the
// 100 Continue; it is overdue once it has fallen behind, and a head that
// begins with less than a request line (a byte, a trickle) is overdue once
// the grace has passed. (A request not whole 5 ms after its first byte as
// the poll round saw it was overdue.)
TEST(Connection, ARequestNotWholeKeepsItsPlaceAtAClientsPace)
{
    using Holds = server::Standing::Holds;
    struct Row {
        const char *name;
        std::function<void(Client &)> steps;
        Clock::duration at; // when it is asked
        Holds holds;
        bool headWhole = false;
        bool credentials = false;
    };
    const std::string line = "GET /a HTTP/1.1\r\n"; // 17 bytes
    const std::string put = "PUT /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2048\r\nExpect: 100-continue\r\n";
    const std::string password = "Authorization: Basic dTpw\r\n";
    const Row rows[] = {
        {"a request line, the rest of the head 60 ms later", [&](Client &c) {
             c.send(line);
             c.send("Host: x\r\n", 60ms);
         },
         60ms, Holds::Begun},
        {"a request line, then nothing for 200 ms", [&](Client &c) { c.send(line); }, 200ms, Holds::Overdue},
        {"a request line in two writes within the grace, the rest to come", [&](Client &c) {
             c.send(line.substr(0, 6));
             c.send(line.substr(6), server::kHeadGrace - 1ms);
         },
         50ms, Holds::Begun},
        {"a 3 KiB head at 400 kbit/s, 100 bytes every 2 ms", [&](Client &c) {
             const std::string head = line + "Cookie: " + std::string(3000, 'c');
             for (size_t i = 0; i * 100 < head.size(); i++)
                 c.send(head.substr(i * 100, 100), std::chrono::milliseconds(2 * i));
         },
         62ms, Holds::Begun},
        {"a byte, after the grace", [](Client &c) { c.send("G"); }, server::kHeadGrace, Holds::Overdue},
        {"a byte a millisecond", [&](Client &c) {
             for (size_t i = 0; i < line.size(); i++)
                 c.send(line.substr(i, 1), std::chrono::milliseconds(i));
         },
         16ms, Holds::Overdue},
        {"less than a request line within the grace, the rest just after it", [&](Client &c) {
             c.send(line.substr(0, 9));
             c.send(line.substr(9), server::kHeadGrace);
         },
         server::kHeadGrace, Holds::Overdue},
        {"a body a round trip after the 100 Continue", [&](Client &c) {
             c.send(put + password + "\r\n");
             c.send(std::string(1024, 'b'), 20ms);
         },
         20ms, Holds::Begun, true, true},
        {"a body that has not come 400 ms after its head", [&](Client &c) { c.send(put + password + "\r\n"); },
         400ms, Holds::Overdue, true, true},
        {"a body after a head without credentials", [&](Client &c) { c.send(put + "\r\n"); }, 20ms, Holds::Begun,
         true, false},
        {"a byte told of in a poll round a second before it was read", [](Client &c) { c.sendRead("G", 0s, 1s); },
         1s + server::kHeadGrace - 1ms, Holds::Begun},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server::Admission admission(0, 0);
        Client client(&admission);
        row.steps(client);
        ASSERT_EQ(client.phase(), row.headWhole ? Phase::Body : Phase::Head);
        const server::Standing standing =
            standingAt(client, client.t0 + row.at, server::Standing::WithWorkers::Begun);
        EXPECT_EQ(standing.holds, row.holds);
        EXPECT_EQ(standing.headWhole, row.headWhole);
        EXPECT_EQ(standing.credentials, row.credentials);
    }
}

// A reply to a client who is in stalls only as its socket falls behind
// the minimum write rate, by the measure that resets it: a reader at the
// minimum keeps its reply however far apart its socket takes lumps (the
// kernel took a first one as the reply began, as a client's buffers do);
// one below the minimum, or one that reads nothing, stalls, and stalls
// before it is reset. (Stalled after 5 s without a byte taken, a reader at
// the minimum was taken for one between its lumps.)
TEST(Connection, AReplyStallsOnlyWhenItsSocketFallsBehindTheMinimum)
{
    using Holds = server::Standing::Holds;
    struct Case {
        const char *name;
        size_t lump;         // what its socket takes every `every`
        Clock::duration every;
        bool keeps;
    };
    const Case cases[] = {
        {"at the minimum, 8 s apart", 16 * 1024, 8s, true},
        {"at the minimum, 64 s apart", 128 * 1024, 64s, true},
        {"at half the minimum", 8 * 1024, 8s, false},
        {"reading nothing", 0, 8s, false},
    };
    constexpr Clock::duration kSpan = 240s, kStep = 250ms;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        auto job = client.connection->takeJob();
        ASSERT_TRUE(job && job->share);
        job->share->signedIn = true;
        client.reply(std::string(8 << 20, 'x'));
        ASSERT_EQ(client.phase(), Phase::Writing);
        int inKernel = 0;
        ioctl(client.fds[1], FIONREAD, &inKernel);
        ASSERT_GE(static_cast<size_t>(inKernel), limits().writeAllowance) << "the socket took less at first";
        constexpr Clock::duration kNever = Clock::duration::max();
        Clock::duration stalledAt = kNever, resetAt = kNever;
        std::vector<char> buffer(4096);
        for (Clock::duration at = kStep; at <= kSpan; at += kStep) {
            const auto now = client.t0 + at;
            if (c.lump > 0 && at % c.every == Clock::duration(0)) {
                // The client reads a lump, and its socket takes as much.
                for (size_t read = 0; read < c.lump;) {
                    const ssize_t n = recv(client.fds[1], buffer.data(), std::min(buffer.size(), c.lump - read), 0);
                    ASSERT_GT(n, 0);
                    read += static_cast<size_t>(n);
                    client.connection->onEvents(EPOLLOUT, now);
                }
            }
            client.connection->onClock(now);
            if (client.phase() != Phase::Writing) {
                resetAt = at;
                break;
            }
            const server::Standing standing = standingAt(client, now, server::Standing::WithWorkers::Begun);
            ASSERT_TRUE(standing.signedIn);
            if (standing.holds == Holds::Stalled) {
                stalledAt = std::min(stalledAt, at);
            } else {
                ASSERT_EQ(standing.holds, Holds::Writing);
            }
        }
        const double stalledS = std::chrono::duration<double>(stalledAt).count();
        const double resetS = std::chrono::duration<double>(resetAt).count();
        if (c.keeps) {
            EXPECT_TRUE(stalledAt == kNever) << "stalled at " << stalledS << " s";
            EXPECT_TRUE(resetAt == kNever) << "reset at " << resetS << " s";
        } else {
            EXPECT_TRUE(resetAt != kNever) << "not reset";
            EXPECT_LT(stalledAt, resetAt) << "stalled at " << stalledS << " s, reset at " << resetS << " s";
        }
    }
}

// What a connection that makes room hears: an empty line only is answered
// 503 as an idle one before its first request, an idle one after its
// requests is ended without a word, a request come to the kernel behind a
// reply is answered 503 rather than dropped, also when it came after the
// choice looked, a refusal being written is dropped with its connection,
// and a delayed reply still comes at its time, saying that the connection
// closes.
TEST(Connection, WhatAConnectionThatMakesRoomHears)
{
    const auto t0 = Clock::now();
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send("\r\n");
        giveWay(client, t0);
        const std::string said = client.received();
        EXPECT_EQ(said.compare(0, 12, "HTTP/1.1 503"), 0) << said;
        EXPECT_EQ(admission.open(), 0u);
    }
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        client.connection->takeJob();
        client.reply("first");
        EXPECT_EQ(client.received(), "first");
        ASSERT_EQ(::send(client.fds[1], "GET /b HTTP/1.1\r\n", 17, 0), 17);
        client.connection->evict(server::Heard::End, t0); // chosen as idle before it came
        const std::string said = client.received();
        EXPECT_EQ(said.compare(0, 12, "HTTP/1.1 503"), 0) << "a request come after the choice dropped: " << said;
        EXPECT_EQ(admission.open(), 0u);
    }
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        client.connection->takeJob();
        client.send("GET /b HTTP/1.1\r\n"); // told by the poll while the request before it ran
        client.reply("first");
        EXPECT_EQ(client.received(), "first");
        giveWay(client, t0);
        const std::string said = client.received();
        EXPECT_EQ(said.compare(0, 12, "HTTP/1.1 503"), 0) << "a request come dropped: " << said;
    }
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        client.connection->takeJob();
        client.reply("first");
        EXPECT_EQ(client.received(), "first");
        giveWay(client, t0);
        EXPECT_EQ(client.phase(), Phase::Gone);
        EXPECT_EQ(client.received(), "") << "idle after its request: ended without a word";
        EXPECT_TRUE(client.endSeen());
    }
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        client.connection->takeJob();
        client.reply(std::string(1 << 20, 'x'));
        ASSERT_EQ(client.phase(), Phase::Writing);
        giveWay(client, t0);
        EXPECT_EQ(client.phase(), Phase::Gone);
        EXPECT_EQ(admission.unwrittenOf(1), 0u);
    }
    {
        server::Admission admission(0, 0);
        Client client(&admission);
        client.send(get("/a"));
        client.connection->takeJob();
        client.reply("HTTP/1.1 401 Unauthorized\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\n\r\nheld", false, 0s,
                     std::chrono::microseconds(1000000));
        giveWay(client, client.t0);
        EXPECT_EQ(admission.open(), 0u) << "the slot not given up at once";
        EXPECT_EQ(client.received(), "");
        client.connection->onClock(client.t0 + 1s);
        EXPECT_EQ(client.received(), "HTTP/1.1 401 Unauthorized\r\nConnection: Close\r\nContent-Length: 4\r\n\r\nheld");
        EXPECT_EQ(client.phase(), Phase::Ending);
    }
}

// The reply to the last request a client sent before it ended its sending
// side says that the connection closes, the ones before it do not: its end
// read with the request, or told by the poll while the request before it
// was with the workers.
TEST(Connection, TheLastReplyBeforeTheClientsEndSaysItCloses)
{
    struct Row {
        const char *name;
        std::string sent;
        std::vector<bool> closes; // of each request's job
    };
    const std::string change = "POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok";
    const Row rows[] = {
        {"one request", get("/a"), {true}},
        {"two", get("/a") + get("/b"), {false, true}},
        {"a change", change, {true}},
        {"one and an unfinished one", get("/a") + "GET /b HTTP/1.1\r\n", {true}},
        {"one and an empty line", get("/a") + "\r\n", {true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Client client;
        ASSERT_EQ(::send(client.fds[1], row.sent.data(), row.sent.size(), 0), static_cast<ssize_t>(row.sent.size()));
        shutdown(client.fds[1], SHUT_WR);
        client.connection->onEvents(EPOLLIN | EPOLLRDHUP, client.t0);
        std::vector<bool> closes;
        while (auto job = client.connection->takeJob()) {
            closes.push_back(job->closes);
            client.reply("r", job->closes);
        }
        EXPECT_EQ(closes, row.closes);
    }
    // The end comes while the first request is with the workers.
    Client client;
    client.send(get("/a") + get("/b"));
    auto first = client.connection->takeJob();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->closes);
    shutdown(client.fds[1], SHUT_WR);
    client.connection->onEvents(EPOLLRDHUP, client.t0);
    client.reply("one");
    auto second = client.connection->takeJob();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->closes);
}

// The client's end read while its last request waits for a worker, runs or
// has its reply delayed makes that reply say the connection closes: the
// worker reads it as it writes the reply, and the connection says it of a
// reply no worker has written any of. A request behind the one with the
// workers keeps the reply before it open; half a request or a blank line
// sent after it, then the end, do not.
TEST(Connection, AnEndReadWhileTheLastRequestIsRoutedMakesItsReplySayClose)
{
    const std::string keepAlive = "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok";
    struct Row {
        const char *name;
        std::string sent;
        std::chrono::microseconds delay; // of the reply: delayed when not 0
        bool last;                       // the request with the workers was the last
        std::string after = "";          // sent once the request is routed, before the end
    };
    const Row rows[] = {
        {"a read waiting or running", get("/a"), std::chrono::microseconds(0), true},
        {"a change", "PUT /c HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok", std::chrono::microseconds(0), true},
        {"a reply delayed when the end comes", get("/a"), std::chrono::microseconds(1000000), true},
        {"a request behind it", get("/a") + get("/b"), std::chrono::microseconds(0), false},
        {"a request sent after it", get("/a"), std::chrono::microseconds(0), false, get("/b")},
        {"half a request sent after it", get("/a"), std::chrono::microseconds(0), true, "GET /b HTTP/1.1\r\nHo"},
        {"a blank line sent after it", get("/a"), std::chrono::microseconds(0), true, "\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Client client;
        client.send(row.sent);
        auto job = client.connection->takeJob();
        ASSERT_TRUE(job && job->share);
        EXPECT_FALSE(job->closes);
        EXPECT_NE(client.connection->events() & EPOLLRDHUP, 0u) << "the end is not watched while routing";
        if (row.delay.count() > 0)
            client.reply(keepAlive, false, 0s, row.delay);
        if (!row.after.empty()) {
            ASSERT_EQ(::send(client.fds[1], row.after.data(), row.after.size(), 0),
                      static_cast<ssize_t>(row.after.size()));
        }
        shutdown(client.fds[1], SHUT_WR);
        client.connection->onEvents(EPOLLRDHUP, client.t0);
        EXPECT_EQ(job->share->lastRequest.load(), row.last);
        EXPECT_EQ(client.connection->events() & EPOLLRDHUP, 0u) << "the end, once told, is watched still";
        if (row.delay.count() > 0)
            client.connection->onClock(client.t0 + 1s);
        else
            client.reply(keepAlive);
        const std::string said = client.received();
        EXPECT_NE(said.find(row.last ? "Connection: Close" : "Connection: Keep-Alive"), std::string::npos) << said;
        if (row.last) {
            EXPECT_EQ(client.phase(), Phase::Gone) << "the client's end read, the connection ended";
        } else {
            auto next = client.connection->takeJob();
            ASSERT_TRUE(next);
            EXPECT_TRUE(next->closes);
        }
    }
}
