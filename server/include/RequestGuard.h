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
// Replies reach their own connection: the HTTP library queues a reply under
// the connection's descriptor number and writes it on the worker's next
// round, by which time the client may have gone and the number may belong
// to a new connection. So every reply is handed to the socket while its
// request's connection is known to be the one that holds the number: at the
// end of each request, before the library closes a connection, and for a
// refusal held back for PAM's failure delay, on the worker's own thread once
// the delay is over and only if its connection is still there.
//
// Connections end as their replies say: a request that asks to close, or an
// HTTP/1.0 request without keep-alive, is answered "Connection: Close" and
// its connection is ended once the reply is written; any other is answered
// "Connection: Keep-Alive". A connection is ended as idle after
// kIdleConnectionLimit with nothing pending on it: counted from its opening
// or its last reply, never while a reply is held or a request waits to be
// read. A request refused while it is parsed (too large, malformed) leaves
// the stream at an unknown point: its reply says "Connection: Close" and
// nothing more is read from the connection. Every end goes through the
// library's reading of the end of the stream, so a connection ends once.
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
#include <memory>
#include <string>

namespace server {

// How long a connection may stay with nothing pending on it.
constexpr std::chrono::seconds kIdleConnectionLimit{10};

class GuardedRouterHandler : public Pistache::Rest::Private::RouterHandler {
public:
    HTTP_PROTOTYPE(GuardedRouterHandler)

    GuardedRouterHandler(const Pistache::Rest::Router &router, std::chrono::milliseconds idleLimit);

    void onRequest(const Pistache::Http::Request &request, Pistache::Http::ResponseWriter response) override;
    void onDisconnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;

    // Serves what waits on the connection: its complete requests in order,
    // until one holds its reply back or the connection ends.
    void serve(const std::shared_ptr<Pistache::Tcp::Peer> &peer);

private:
    // Gives each connection the checking parser in place of the library's.
    void onConnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;
    void onInput(const char *buffer, size_t len, const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;

    void runRequest(const std::shared_ptr<Pistache::Tcp::Peer> &peer);
    void refuse(const std::shared_ptr<Pistache::Tcp::Peer> &peer, int code, const std::string &reason);
    // Ends the worker's connections that have been idle past the limit,
    // and comes back for the next look.
    void endIdleConnections();

    std::chrono::milliseconds idleLimit_;
    bool watchingIdle_ = false;
};

// Sends a reply (no Content-Type header for an empty media type); when the
// reply says "Connection: Close", the connection ends once it is written.
void sendReply(Pistache::Http::ResponseWriter &response, Pistache::Http::Code code, const std::string &body,
               const Pistache::Http::Mime::MediaType &mime = Pistache::Http::Mime::MediaType());

// Sends the reply after the delay from the worker thread that runs this
// request, if its connection is still there then; the worker is free
// meanwhile, and the later requests of the connection wait behind it.
// Called off a worker, or for no delay, it sends at once. A reply still
// held when the endpoint shuts down is dropped with it.
void sendReplyAfter(std::chrono::microseconds delay, Pistache::Http::ResponseWriter response,
                    Pistache::Http::Code code, const std::string &body);

// The endpoint's handler for the routes registered so far; idleLimit is
// kIdleConnectionLimit but in tests.
std::shared_ptr<Pistache::Http::Handler>
requestHandler(const Pistache::Rest::Router &router,
               std::chrono::milliseconds idleLimit = std::chrono::milliseconds(kIdleConnectionLimit));

// The endpoint's options for the handler with `threads` workers: the
// library's own time limits stay far beyond the handler's.
Pistache::Http::Endpoint::Options endpointOptions(int threads);

// From now on no request starts (the daemon is shutting down); the ones
// running finish.
void stopServing();

} // namespace server
