// Replies: how a route handler answers, and a reply's bytes. A route's reply
// is framed on the worker that runs it into the route call it answers
// (sendReply and sendReplyAfter, RouteCall.cpp), written by that worker at
// once when nothing waits before it on the connection, and handed to the
// endpoint, which writes what is left of it once the replies before it on
// the connection are written. The bytes are framed here (Replies.cpp).
#pragma once

#include <pistache/http.h>

#include <chrono>
#include <string>

namespace server {

// Sends a reply (no Content-Type header for an empty media type); when the
// reply says "Connection: Close", the connection ends once it is written.
// Only the first reply of a request counts. On a route worker's thread only,
// inside the route it answers: anywhere else it does nothing.
void sendReply(Pistache::Http::ResponseWriter &response, Pistache::Http::Code code, const std::string &body,
               const Pistache::Http::Mime::MediaType &mime = Pistache::Http::Mime::MediaType());

// Sends the reply after the delay: the worker is free meanwhile, and the
// later requests of the connection wait behind it. A reply still held when
// the endpoint shuts down or its client goes is dropped. On a route worker's
// thread only, as sendReply().
void sendReplyAfter(std::chrono::microseconds delay, Pistache::Http::ResponseWriter response,
                    Pistache::Http::Code code, const std::string &body);

// The reply as the HTTP library frames one: status line, headers, cookies,
// Content-Length, then the body, left out for a HEAD.
std::string replyBytes(bool http11, bool head, Pistache::Http::Code code,
                       const Pistache::Http::Header::Collection &headers, const Pistache::Http::CookieJar &cookies,
                       const std::string &body);

// A refusal that ends its connection: "Connection: Close" and the text.
std::string refusalBytes(bool http11, bool head, int code, const std::string &text);

// A framed reply (replyBytes) that says its connection closes after it:
// its Connection header made "Close", or one added after the status line.
std::string sayingClose(const std::string &reply);

} // namespace server
