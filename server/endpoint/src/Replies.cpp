// The framing of a route's reply, on the worker that runs the route.
#include "Replies.h"
#include "RouteCall.h"

#include <algorithm>
#include <sstream>

namespace server {

using namespace Pistache;

namespace {

thread_local RouteCall *t_call = nullptr;

bool saysClose(const Http::ResponseWriter &response)
{
    auto connection = response.headers().tryGet<Http::Header::Connection>();
    return connection && connection->control() == Http::ConnectionControl::Close;
}

// The reply of the call, unless the route has already given one.
void answer(Http::ResponseWriter &response, Http::Code code, const std::string &body,
            const Http::Mime::MediaType &mime, std::chrono::microseconds delay)
{
    RouteCall *call = t_call;
    if (call == nullptr || call->replied)
        return;
    if (mime.isValid())
        response.setMime(mime);
    call->replied = true;
    call->outcome.bytes =
        replyBytes(call->http11, call->head, code, response.headers(), response.cookies(), body);
    call->outcome.closes = saysClose(response);
    call->outcome.delay = delay;
}

} // namespace

void setCurrentCall(RouteCall *call)
{
    t_call = call;
}

void markSignedIn()
{
    if (t_call != nullptr && t_call->share != nullptr)
        t_call->share->signedIn.store(true, std::memory_order_release);
}

void refuseCall(RouteCall &call, int code, const std::string &text)
{
    call.replied = true;
    call.outcome.bytes = refusalBytes(call.http11, call.head, code, text);
    call.outcome.closes = true;
    call.outcome.delay = std::chrono::microseconds(0);
}

std::string replyBytes(bool http11, bool head, Http::Code code, const Http::Header::Collection &headers,
                       const Http::CookieJar &cookies, const std::string &body)
{
    // A stream a thread, made once: making one costs more than framing a small reply.
    thread_local std::ostringstream os;
    os.str(std::string());
    os.clear();
    os << (http11 ? Http::Version::Http11 : Http::Version::Http10) << ' ' << static_cast<int>(code) << ' ' << code
       << "\r\n";
    for (const auto &header : headers.list()) {
        os << header->name() << ": ";
        header->write(os);
        os << "\r\n";
    }
    for (const auto &cookie : cookies)
        os << "Set-Cookie: " << cookie << "\r\n";
    os << "Content-Length: " << body.size() << "\r\n\r\n";
    if (!head)
        os << body;
    return os.str();
}

std::string refusalBytes(bool http11, bool head, int code, const std::string &text)
{
    Http::Header::Collection headers;
    headers.add<Http::Header::Connection>(Http::ConnectionControl::Close);
    return replyBytes(http11, head, static_cast<Http::Code>(code), headers, Http::CookieJar(), text);
}

std::string sayingClose(const std::string &reply)
{
    static const std::string kClose = "Connection: Close\r\n";
    const size_t headEnd = reply.find("\r\n\r\n");
    const size_t statusEnd = reply.find("\r\n");
    if (headEnd == std::string::npos || statusEnd == std::string::npos)
        return reply;
    std::string out = reply;
    for (size_t line = statusEnd + 2; line <= headEnd; ) {
        const size_t end = out.find("\r\n", line);
        const std::string name = "Connection:";
        if (out.compare(line, name.size(), name) == 0) {
            out.replace(line, end + 2 - line, kClose);
            return out;
        }
        line = end + 2;
    }
    out.insert(statusEnd + 2, kClose);
    return out;
}

void sendReply(Http::ResponseWriter &response, Http::Code code, const std::string &body,
               const Http::Mime::MediaType &mime)
{
    answer(response, code, body, mime, std::chrono::microseconds(0));
}

void sendReplyAfter(std::chrono::microseconds delay, Http::ResponseWriter response, Http::Code code,
                    const std::string &body)
{
    answer(response, code, body, Http::Mime::MediaType(), std::max(delay, std::chrono::microseconds(0)));
}

} // namespace server
