// The router's request handler with a check of the declared body length:
// the HTTP library reserves a body of the declared size before it reads it,
// so a request whose Content-Length is larger than the request limit (413)
// or no plain decimal number (400) is refused while its headers are parsed.
#pragma once

#include <pistache/http.h>
#include <pistache/router.h>

#include <cstddef>
#include <memory>
#include <string>

namespace server {

// 0 when every complete header line in [text, text + length) up to the end
// of the header block declares an acceptable length (or none); else the
// HTTP status that refuses the request (400 or 413). Lines the text does
// not yet hold whole are left for a later call.
int declaredLengthRefusal(const char *text, size_t length, size_t limit);

class GuardedRouterHandler : public Pistache::Rest::Private::RouterHandler {
public:
    HTTP_PROTOTYPE(GuardedRouterHandler)

    explicit GuardedRouterHandler(const Pistache::Rest::Router &router);

private:
    // Gives each connection the checking parser in place of the library's.
    void onConnection(const std::shared_ptr<Pistache::Tcp::Peer> &peer) override;
};

// The endpoint's handler for the routes registered so far.
std::shared_ptr<Pistache::Http::Handler> requestHandler(const Pistache::Rest::Router &router);

} // namespace server
