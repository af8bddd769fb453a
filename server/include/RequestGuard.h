// The router's request handler and the connection rules of the daemon.
//
// A check of the declared body length: the HTTP library reserves a body of
// the declared size before it reads it, so a request whose Content-Length
// is larger than the request limit (413) or no plain decimal number (400)
// is refused while its headers are parsed.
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
// "Connection: Keep-Alive" and is ended after kIdleConnectionLimit without
// a request. A request refused while it is parsed (too large, malformed)
// leaves the stream at an unknown point: its reply says "Connection: Close"
// and nothing more is read from the connection.
#pragma once

#include <pistache/http.h>
#include <pistache/router.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace server {

// How long a keep-alive connection may stay without a request.
constexpr std::chrono::seconds kIdleConnectionLimit{10};

// 0 when every complete header line in [text, text + length) up to the end
// of the header block declares an acceptable length (or none); else the
// HTTP status that refuses the request (400 or 413). Lines the text does
// not yet hold whole are left for a later call.
int declaredLengthRefusal(const char *text, size_t length, size_t limit);

class GuardedRouterHandler : public Pistache::Rest::Private::RouterHandler {
public:
    HTTP_PROTOTYPE(GuardedRouterHandler)

    explicit GuardedRouterHandler(const Pistache::Rest::Router &router);

    void onRequest(const Pistache::Http::Request &request, Pistache::Http::ResponseWriter response) override;
    void onDisconnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;

private:
    // Gives each connection the checking parser in place of the library's.
    void onConnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;
    void onInput(const char *buffer, size_t len, const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;
};

// Sends a reply (no Content-Type header for an empty media type); when the
// reply says "Connection: Close", the connection ends once it is written.
void sendReply(Pistache::Http::ResponseWriter &response, Pistache::Http::Code code, const std::string &body,
               const Pistache::Http::Mime::MediaType &mime = Pistache::Http::Mime::MediaType());

// Sends the reply after the delay from the worker thread that runs this
// request, if its connection is still there then; the worker is free
// meanwhile. Called off a worker, or for no delay, it sends at once. A
// reply still held when the endpoint shuts down is dropped with it.
void sendReplyAfter(std::chrono::microseconds delay, Pistache::Http::ResponseWriter response,
                    Pistache::Http::Code code, const std::string &body);

// The endpoint's handler for the routes registered so far.
std::shared_ptr<Pistache::Http::Handler> requestHandler(const Pistache::Rest::Router &router);

} // namespace server
