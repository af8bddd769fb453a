// The router's request handler and the connection rules of the daemon.
//
// Each request's framing is checked (RequestFraming.h) before the HTTP
// library's parser reads it. The library reserves a body of the declared
// size before it reads it, so a request whose Content-Length is larger than
// the request limit (413) or no plain decimal number (400) is refused while
// its headers are parsed. A client that asks for 100 Continue is sent it
// once the head is read, while the body has yet to come.
//
// A connection's requests are served one after the other, in the order they
// came: every complete request in the bytes read is answered, a partial one
// waits for its rest. While a reply is held back (PAM's failure delay), the
// requests behind it wait, and are served once it is written. Input that
// cannot begin a request (no method, target and version in the request
// line, a line ended by a line feed alone) is refused 400.
//
// Replies are written by the handler itself, never by the HTTP library,
// whose write loop tries a full socket again at once. A reply goes into its
// connection's own queue and from there to the socket once its route has
// returned, on the worker's thread while the connection is known to hold
// its descriptor; the kernel
// keeps little of it unsent (16 KB), and what the socket does not take waits
// until it takes bytes again (the library is asked for a write of nothing,
// which it makes once the socket is writable). Meanwhile the connection
// takes no further request from its input, and the input kept behind the
// reply is bounded as behind a held one. A reply that makes no progress for
// kWriteLimit ends its connection. A refusal held back for PAM's failure
// delay is sent on the worker's own thread once the delay is over, if its
// connection is still there. Each worker has a clock of its own for that
// and for its periodic look at its connections (idle and write limits),
// made when the worker starts, so no descriptor is needed while it serves.
//
// A HEAD request is served as the GET of its target, and its reply leaves
// the body out (the Content-Length stays the GET's).
//
// Descriptors: at most connectionBound() connections are served at once;
// one over it is answered 503 and ended at once, so that what PAM, the
// libraries and the logs need stays free. The accept thread waits a little
// after an accept that failed (backOffFailedAccepts) instead of trying
// again at once.
//
// Connections end as their replies say: a request that asks to close, or an
// HTTP/1.0 request without keep-alive, is answered "Connection: Close" and
// its connection is ended once the reply is written; any other is answered
// "Connection: Keep-Alive". A connection is ended as idle after
// kIdleConnectionLimit with nothing pending on it: counted from its opening
// or its last reply written, never while a reply is held or waits to be
// written or a request waits to be read. A request refused while it is
// parsed (too large, malformed) leaves the stream at an unknown point: its
// reply says "Connection: Close" and nothing more is read from the
// connection. Every end goes through the library's reading of the end of
// the stream, so a connection ends once.
//
// A read (GET) whose client has ended the connection before the read starts
// is not run; a change sent whole is carried out all the same. Once
// stopServing() is called, no request starts.
#pragma once

#include <pistache/endpoint.h>
#include <pistache/http.h>
#include <pistache/router.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

// How long a connection may stay with nothing pending on it.
constexpr std::chrono::seconds kIdleConnectionLimit{10};

// How long a reply may wait for its socket to take any of it.
constexpr std::chrono::seconds kWriteLimit{30};

// Descriptors no connection takes: the daemon's own (listening socket, the
// workers' polls, queues and clocks, standard streams, system log), what PAM
// opens during a check on each worker, and the files of the libraries and
// logs.
constexpr size_t kDescriptorReserve = 96;

// The most connections served at once under a limit of `limit` open
// descriptors: the limit less kDescriptorReserve, and never less than a
// quarter of the limit.
size_t connectionBound(size_t limit);

// What a 503 says when descriptors are short: to a connection over the
// bound, and for a credential check that failed with few descriptors left.
inline constexpr char kTooManyConnections[] = "Too many connections";

// Fewer descriptors than a credential check needs are free in the process
// (kPamDescriptors), or none is left to count them with.
constexpr size_t kPamDescriptors = 16;
bool shortOfDescriptors();

class WorkerClock;
struct ConnectionCount;

class GuardedRouterHandler : public Pistache::Rest::Private::RouterHandler {
public:
    HTTP_PROTOTYPE(GuardedRouterHandler)

    GuardedRouterHandler(const Pistache::Rest::Router &router, std::chrono::milliseconds idleLimit,
                         std::chrono::milliseconds writeLimit, size_t connectionBound);
    // A worker's copy, with a clock of its own.
    GuardedRouterHandler(const GuardedRouterHandler &other);
    GuardedRouterHandler &operator=(const GuardedRouterHandler &) = delete;

    void onRequest(const Pistache::Http::Request &request, Pistache::Http::ResponseWriter response) override;
    void onDisconnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;

    // Writes what waits to be written on the connection and serves what
    // waits on it: its complete requests in order, until one holds its
    // reply back, a reply waits for the socket or the connection ends.
    void serve(const std::shared_ptr<Pistache::Tcp::Peer> &peer);

    // Runs `action` on this worker's thread once `at` is reached; false when
    // the worker's clock does not run.
    bool runAt(std::chrono::steady_clock::time_point at, std::function<void()> action);

private:
    // Gives each connection the checking parser in place of the library's.
    void onConnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;
    void onInput(const char *buffer, size_t len, const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;

    void runRequest(const std::shared_ptr<Pistache::Tcp::Peer> &peer);
    void refuse(const std::shared_ptr<Pistache::Tcp::Peer> &peer, int code, const std::string &reason);
    // The worker's periodic look at its connections: ends those idle past
    // the idle limit and those whose reply made no progress for the write
    // limit, and writes to sockets that take bytes again.
    void checkConnections();

    std::chrono::milliseconds idleLimit_;
    std::chrono::milliseconds writeLimit_;
    std::shared_ptr<WorkerClock> clock_;          // a worker's; none in the endpoint's own copy
    std::shared_ptr<ConnectionCount> connections_; // shared by the workers
    // Connections the library has let go, kept until no one else holds
    // their peer (swept by checkConnections()): the peer and the daemon's
    // state in it, made and used on the worker's thread, are then let go on
    // it, not on the library's accept thread, whose reference to a new peer
    // can otherwise be the last.
    std::vector<std::shared_ptr<Pistache::Tcp::Peer>> retired_;
};

// Sends a reply (no Content-Type header for an empty media type), on the
// worker's thread that runs its request; when the reply says "Connection:
// Close", the connection ends once it is written.
void sendReply(Pistache::Http::ResponseWriter &response, Pistache::Http::Code code, const std::string &body,
               const Pistache::Http::Mime::MediaType &mime = Pistache::Http::Mime::MediaType());

// Sends the reply after the delay from the worker thread that runs this
// request, if its connection is still there then; the worker is free
// meanwhile, and the later requests of the connection wait behind it.
// For no delay, or when the worker's clock does not run, it sends at once.
// A reply still held when the endpoint shuts down is dropped with it.
void sendReplyAfter(std::chrono::microseconds delay, Pistache::Http::ResponseWriter response,
                    Pistache::Http::Code code, const std::string &body);

// The endpoint's handler for the routes registered so far, its connections
// bounded by connectionBound() of the process's descriptor limit now;
// idleLimit is kIdleConnectionLimit and writeLimit kWriteLimit but in tests.
std::shared_ptr<Pistache::Http::Handler>
requestHandler(const Pistache::Rest::Router &router,
               std::chrono::milliseconds idleLimit = std::chrono::milliseconds(kIdleConnectionLimit),
               std::chrono::milliseconds writeLimit = std::chrono::milliseconds(kWriteLimit));

// The endpoint's options for the handler with `threads` workers: the
// library's own time limits stay far beyond the handler's.
Pistache::Http::Endpoint::Options endpointOptions(int threads);

// How long the accept thread waits after an accept that failed.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

// Called after the endpoint's init, with the workers and flags given to it:
// its accept thread then waits kAcceptBackoff after an accept that failed
// (no descriptor left) rather than trying again at once.
void backOffFailedAccepts(Pistache::Http::Endpoint &endpoint, int threads,
                          Pistache::Flags<Pistache::Tcp::Options> flags = Pistache::Flags<Pistache::Tcp::Options>());

// From now on no request starts (the daemon is shutting down); the ones
// running finish.
void stopServing();

} // namespace server
