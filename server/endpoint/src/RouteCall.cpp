// A request's run on a route worker: the HTTP library's parse and route,
// and the state of the route call while it runs, which the route's reply
// (sendReply, sendReplyAfter) and its credential check fill.
#include "RouteCall.h"
#include "KrbnFcLog.h"
#include "Replies.h"
#include "RequestFraming.h"

#include <pistache/peer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace server {

using namespace Pistache;

namespace {

// The request a worker runs now and the reply its route sends.
struct RouteCall {
    bool http11 = true;
    bool head = false;
    bool replied = false;
    JobShare *share = nullptr; // its connection's
    Outcome outcome;
};

thread_local RouteCall *t_call = nullptr;

// Makes `call` the calling thread's current call for as long as it lives.
class CurrentCall {
public:
    explicit CurrentCall(RouteCall &call) { t_call = &call; }
    ~CurrentCall() { t_call = nullptr; }
    CurrentCall(const CurrentCall &) = delete;
    CurrentCall &operator=(const CurrentCall &) = delete;
};

// Answers the call with a refusal that ends its connection.
void refuseCall(RouteCall &call, int code, const std::string &text)
{
    call.replied = true;
    call.outcome.bytes = refusalBytes(call.http11, call.head, code, text);
    call.outcome.closes = true;
    call.outcome.delay = std::chrono::microseconds(0);
}

bool saysClose(const Http::ResponseWriter &response)
{
    auto connection = response.headers().tryGet<Http::Header::Connection>();
    return connection && connection->control() == Http::ConnectionControl::Close;
}

// The reply of the current call, unless the route has already given one.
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

Outcome runRequest(Rest::Router &router, Rest::Private::RouterHandler &handler, size_t requestLimit, const Job &job)
{
    RouteCall call;
    call.http11 = job.http11;
    call.head = job.head;
    call.outcome.connection = job.connection;
    call.outcome.address = job.address;
    call.share = job.share.get();
    // The framing has kept the request within the limit; the form the
    // parser reads may differ from it by a few bytes.
    Http::RequestParser parser(2 * requestLimit + 1024);
    try {
        if (!parser.feed(job.bytes.data(), job.bytes.size()) ||
            parser.parse() != Http::Private::State::Done) {
            refuseCall(call, 400, kMalformedRequest);
            return std::move(call.outcome);
        }
    } catch (const Http::HttpError &e) {
        refuseCall(call, e.code(), e.reason());
        return std::move(call.outcome);
    } catch (const std::exception &) {
        refuseCall(call, 400, kMalformedRequest); // the client's head, not a fault of the server
        return std::move(call.outcome);
    }
    Http::Request &request = parser.request;
    request.copyAddress(job.peer);
    // No peer: the reply goes through sendReply, never the library's own
    // write, which fails at once for want of one.
    Http::ResponseWriter response(request.version(), nullptr, &handler, std::weak_ptr<Tcp::Peer>());
    response.headers().add<Http::Header::Connection>(job.closes ? Http::ConnectionControl::Close
                                                                : Http::ConnectionControl::KeepAlive);
    {
        CurrentCall current(call);
        FollowSystemLog();
        try {
            const Rest::Route::Status status = router.route(request, response.clone());
            if (status == Rest::Route::Status::NotFound && router.hasNotFoundHandler())
                router.invokeNotFoundHandler(request, response.clone());
            if (!call.replied && status != Rest::Route::Status::Match)
                sendReply(response, status == Rest::Route::Status::NotAllowed ? Http::Code::Method_Not_Allowed
                                                                               : Http::Code::Not_Found,
                          status == Rest::Route::Status::NotAllowed ? "Method Not Allowed"
                                                                     : "Could not find a matching route");
        } catch (const Http::HttpError &e) {
            if (!call.replied)
                refuseCall(call, e.code(), e.reason());
        } catch (const std::exception &e) {
            if (!call.replied)
                refuseCall(call, static_cast<int>(Http::Code::Internal_Server_Error), e.what());
        }
    }
    if (!call.replied)
        refuseCall(call, static_cast<int>(Http::Code::Internal_Server_Error), "No reply");
    return std::move(call.outcome);
}

void markSignedIn()
{
    if (t_call != nullptr && t_call->share != nullptr)
        t_call->share->signedIn.store(true, std::memory_order_release);
}

void markCredentialsFailed()
{
    if (t_call != nullptr && t_call->share != nullptr)
        t_call->share->credentialsFailed.store(true, std::memory_order_release);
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
