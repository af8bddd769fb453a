// The route workers: each parses a framed request with the HTTP library's
// parser, runs its route and frames the reply the route sends.
#include "RouteWorkers.h"
#include "Admission.h"
#include "KrbnFcLog.h"
#include "RequestFraming.h"
#include "Replies.h"
#include "RouteCall.h"

#include <pistache/peer.h>

#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

namespace server {

using namespace Pistache;

void RouteWorkers::Wakeup::post()
{
    if (state_.exchange(1) == 2)
        syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void RouteWorkers::Wakeup::wait()
{
    uint32_t expected = 0;
    if (state_.compare_exchange_strong(expected, 2)) {
        // Returns when posted (the state is no longer 2) or at a signal;
        // the caller looks at what it waits for either way.
        syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
    }
    state_.store(0);
}

size_t ReplySocket::write(const char *bytes, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t written = 0;
    while (fd_ >= 0 && written < length) {
        const ssize_t n = ::send(fd_, bytes + written, length - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return written;
}

void ReplySocket::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RouteWorkers::RouteWorkers(const Rest::Router &router, int threads, size_t requestLimit, std::function<void()> wake,
                           const Admission *admission)
    : router_(std::make_shared<Rest::Router>(router)), handler_(router), requestLimit_(requestLimit),
      wake_(std::move(wake)), admission_(admission)
{
    for (int i = 0; i < threads; i++)
        workers_.push_back(std::make_unique<Worker>());
    for (size_t i = 0; i < workers_.size(); i++)
        workers_[i]->thread = std::thread([this, i] { work(i); });
}

RouteWorkers::Worker *RouteWorkers::waitingWorkerFor(uint64_t connection)
{
    const LastWorker &last = lastWorker_[connection % lastWorker_.size()];
    if (last.connection == connection && workers_[last.worker]->waiting)
        return workers_[last.worker].get();
    Worker *chosen = nullptr;
    for (auto &worker : workers_)
        if (worker->waiting && (chosen == nullptr || worker->waitingSince > chosen->waitingSince))
            chosen = worker.get();
    return chosen;
}

void RouteWorkers::submit(Job job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    Worker *worker = waitingWorkerFor(job.connection);
    if (worker == nullptr) {
        jobs_.push_back(std::move(job));
        return;
    }
    worker->job = std::move(job);
    worker->waiting = false;
    lock.unlock();
    worker->wakeup.post();
}

bool RouteWorkers::cancel(uint64_t connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &worker : workers_)
        if (worker->job && worker->job->connection == connection) {
            worker->job.reset(); // its worker, woken already or soon, takes the next job or waits
            return true;
        }
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job &job) { return job.connection == connection; });
    if (it == jobs_.end())
        return false;
    jobs_.erase(it);
    return true;
}

std::vector<Outcome> RouteWorkers::takeOutcomes()
{
    std::lock_guard<std::mutex> lock(outcomesMutex_);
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
        for (auto &worker : workers_)
            worker->job.reset();
    }
    for (auto &worker : workers_)
        worker->wakeup.post();
    for (auto &worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
}

void RouteWorkers::work(size_t index)
{
    serveAdmissionOnThisThread(admission_);
    Worker &me = *workers_[index];
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        if (!me.job && !jobs_.empty()) {
            me.job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (!me.job) {
            if (!me.waiting) {
                me.waiting = true;
                me.waitingSince = ++waits_;
            }
            lock.unlock();
            me.wakeup.wait();
            lock.lock();
            continue;
        }
        me.waiting = false;
        Job job = std::move(*me.job);
        me.job.reset();
        lastWorker_[job.connection % lastWorker_.size()] = LastWorker{job.connection, index};
        lock.unlock();
        Outcome outcome = run(job);
        lock.lock();
        // Waiting before the endpoint hears of the outcome: the connection's
        // next job finds this worker free.
        if (!stopping_ && jobs_.empty()) {
            me.waiting = true;
            me.waitingSince = ++waits_;
        }
        lock.unlock();
        bool first;
        {
            // Written and added under one lock: the outcomes taken once a
            // client has read its reply hold that reply's.
            std::lock_guard<std::mutex> outcomes(outcomesMutex_);
            if (job.socket && outcome.delay.count() == 0)
                outcome.written = job.socket->write(outcome.bytes.data(), outcome.bytes.size());
            first = outcomes_.empty();
            outcomes_.push_back(std::move(outcome));
        }
        // The endpoint takes every outcome once woken: one wake serves
        // those that come before it does.
        if (first)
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
    FollowSystemLog();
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
