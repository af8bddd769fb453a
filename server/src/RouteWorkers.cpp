// The route workers: each parses a framed request with the HTTP library's
// parser, runs its route and frames the reply the route sends.
#include "RouteWorkers.h"
#include "Admission.h"
#include "RequestFraming.h"
#include "Replies.h"
#include "RouteCall.h"

#include <pistache/peer.h>

#include <algorithm>

namespace server {

using namespace Pistache;

RouteWorkers::RouteWorkers(const Rest::Router &router, int threads, size_t requestLimit, std::function<void()> wake,
                           const Admission *admission)
    : router_(std::make_shared<Rest::Router>(router)), handler_(router), requestLimit_(requestLimit),
      wake_(std::move(wake)), admission_(admission)
{
    for (int i = 0; i < threads; i++)
        threads_.emplace_back([this] { work(); });
}

void RouteWorkers::submit(Job job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

bool RouteWorkers::cancel(uint64_t connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job &job) { return job.connection == connection; });
    if (it == jobs_.end())
        return false;
    jobs_.erase(it);
    return true;
}

std::vector<Outcome> RouteWorkers::takeOutcomes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Outcome> taken;
    taken.swap(outcomes_);
    return taken;
}

void RouteWorkers::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    ready_.notify_all();
    for (auto &thread : threads_)
        if (thread.joinable())
            thread.join();
    threads_.clear();
}

void RouteWorkers::work()
{
    serveAdmissionOnThisThread(admission_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        if (jobs_.empty()) {
            ready_.wait(lock);
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        Outcome outcome = run(job);
        lock.lock();
        outcomes_.push_back(std::move(outcome));
        lock.unlock();
        wake_();
        lock.lock();
    }
}

Outcome RouteWorkers::run(Job &job)
{
    RouteCall call;
    call.http11 = job.http11;
    call.head = job.head;
    call.outcome.connection = job.connection;
    call.outcome.address = job.address;
    // The framing has kept the request within the limit; the form the
    // parser reads may differ from it by a few bytes.
    Http::RequestParser parser(2 * requestLimit_ + 1024);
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
    Http::ResponseWriter response(request.version(), nullptr, &handler_, std::weak_ptr<Tcp::Peer>());
    response.headers().add<Http::Header::Connection>(job.closes ? Http::ConnectionControl::Close
                                                                : Http::ConnectionControl::KeepAlive);
    setCurrentCall(&call);
    try {
        const Rest::Route::Status status = router_->route(request, response.clone());
        if (status == Rest::Route::Status::NotFound && router_->hasNotFoundHandler())
            router_->invokeNotFoundHandler(request, response.clone());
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
    setCurrentCall(nullptr);
    if (!call.replied)
        refuseCall(call, static_cast<int>(Http::Code::Internal_Server_Error), "No reply");
    return std::move(call.outcome);
}

} // namespace server
