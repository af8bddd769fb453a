// The route workers' pool and its queue: the jobs not begun, the workers'
// sleep and hand-off, the outcomes handed back. A job's run is RouteCall's.
#include "RouteWorkers.h"
#include "Admission.h"
#include "Replies.h"
#include "RouteCall.h"

#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <iterator>

namespace server {

using namespace Pistache;

void RouteWorkers::Wakeup::post()
{
    if (state_.exchange(1) == 2)
        syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void RouteWorkers::Wakeup::wait(std::atomic<uint64_t> &sleeps)
{
    uint32_t expected = 0;
    if (state_.compare_exchange_strong(expected, 2)) {
        sleeps.fetch_add(1, std::memory_order_relaxed);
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
    // One that waits with nothing it may take, so none while a job is
    // queued (a worker posted for it is not free).
    auto free = [this](const Worker &worker) { return worker.waiting && !mayTake(worker); };
    const LastWorker &last = lastWorker_[connection % lastWorker_.size()];
    if (last.connection == connection && free(*workers_[last.worker]))
        return workers_[last.worker].get();
    Worker *chosen = nullptr;
    for (auto &worker : workers_)
        if (free(*worker) && (chosen == nullptr || worker->waitingSince > chosen->waitingSince))
            chosen = worker.get();
    return chosen;
}

RouteWorkers::Worker *RouteWorkers::place(Job job)
{
    Worker *worker = paused_ ? nullptr : waitingWorkerFor(job.connection);
    if (worker == nullptr) {
        queue(std::move(job));
        return nullptr;
    }
    worker->job = std::move(job);
    return worker;
}

void RouteWorkers::submit(Job job, bool heldBack)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    if (heldBack) {
        held_.push_back(std::move(job));
        holding_.store(true, std::memory_order_relaxed);
        return;
    }
    Worker *worker = place(std::move(job));
    lock.unlock();
    if (worker != nullptr)
        worker->wakeup.post();
}

void RouteWorkers::release(const std::function<bool(uint32_t)> &mayRun)
{
    std::vector<Worker *> woken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = held_.begin(); it != held_.end();) {
            if (!mayRun(it->address)) {
                ++it;
                continue;
            }
            if (Worker *worker = place(std::move(*it)))
                woken.push_back(worker);
            it = held_.erase(it);
        }
        holding_.store(!held_.empty(), std::memory_order_relaxed);
    }
    for (Worker *worker : woken)
        worker->wakeup.post();
}

void RouteWorkers::queue(Job job)
{
    // The address's turn after its last job waiting, and not before the
    // turn being taken: an address without a job waiting comes next.
    uint64_t &last = lastTurn_[job.address];
    last = std::max(last, turn_) + 1;
    Queued queued{std::move(job), last, ++queued_};
    jobs_.insert(std::upper_bound(jobs_.begin(), jobs_.end(), queued, before), std::move(queued));
}

std::optional<Job> RouteWorkers::nextFor(size_t index)
{
    Worker &me = *workers_[index];
    std::optional<Job> next;
    if (!mayTake(me)) {
        // While paused a job handed to it stays its own until the resume,
        // or until it is taken back.
    } else if (me.job) {
        next = std::move(me.job);
        me.job.reset();
    } else {
        next = std::move(jobs_.front().job);
        turn_ = std::max(turn_, jobs_.front().turn);
        jobs_.pop_front();
        // The turns of addresses with no job waiting any more are the
        // queue's own from now on.
        if (jobs_.empty())
            lastTurn_.clear();
        else if (lastTurn_.size() > 2 * jobs_.size() + 16)
            for (auto it = lastTurn_.begin(); it != lastTurn_.end();)
                it = it->second <= turn_ ? lastTurn_.erase(it) : std::next(it);
    }
    if (!next) {
        if (!me.waiting) {
            me.waiting = true;
            me.waitingSince = ++waits_;
        }
        return next;
    }
    me.waiting = false;
    lastWorker_[next->connection % lastWorker_.size()] = LastWorker{next->connection, index};
    return next;
}

bool RouteWorkers::cancel(uint64_t connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelLocked(connection);
}

void RouteWorkers::choose(const std::function<void(const NotBegun &, const std::function<bool(uint64_t)> &)> &choose)
{
    std::lock_guard<std::mutex> lock(mutex_);
    NotBegun notBegun;
    for (const auto &job : notBegunLocked())
        notBegun.insert(job);
    choose(notBegun, [this](uint64_t connection) { return cancelLocked(connection); });
}

void RouteWorkers::pause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
}

void RouteWorkers::resume()
{
    std::vector<Worker *> woken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
        // Every worker that waits and may take a job now: the one handed
        // to it before the pause, or one queued meanwhile. Each takes it
        // or waits again.
        for (auto &worker : workers_)
            if (worker->waiting && mayTake(*worker))
                woken.push_back(worker.get());
    }
    for (Worker *worker : woken)
        worker->wakeup.post();
}

bool RouteWorkers::cancelLocked(uint64_t connection)
{
    auto held = std::find_if(held_.begin(), held_.end(), [&](const Job &job) { return job.connection == connection; });
    if (held != held_.end()) {
        held_.erase(held);
        holding_.store(!held_.empty(), std::memory_order_relaxed);
        return true;
    }
    for (auto &worker : workers_)
        if (worker->job && worker->job->connection == connection) {
            // Its worker still waits, free for the next job; woken for
            // this one, it takes one queued or sleeps again.
            worker->job.reset();
            return true;
        }
    auto it = std::find_if(jobs_.begin(), jobs_.end(),
                           [&](const Queued &queued) { return queued.job.connection == connection; });
    if (it == jobs_.end())
        return false;
    // Its address's later jobs move up a turn each; an address left with
    // none waiting keeps no turn, its next comes in the turn after the one
    // being taken.
    const uint32_t address = it->job.address;
    const uint64_t turn = it->turn;
    jobs_.erase(it);
    uint64_t last = 0;
    for (Queued &queued : jobs_)
        if (queued.job.address == address) {
            if (queued.turn > turn)
                queued.turn--;
            last = std::max(last, queued.turn);
        }
    if (last == 0)
        lastTurn_.erase(address);
    else {
        lastTurn_[address] = last;
        std::sort(jobs_.begin(), jobs_.end(), before);
    }
    return true;
}

std::vector<std::pair<uint64_t, bool>> RouteWorkers::notBegun() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return notBegunLocked();
}

std::vector<std::pair<uint64_t, bool>> RouteWorkers::notBegunLocked() const
{
    std::vector<std::pair<uint64_t, bool>> jobs;
    for (const Job &job : held_)
        jobs.emplace_back(job.connection, true);
    for (const auto &worker : workers_)
        if (worker->job)
            jobs.emplace_back(worker->job->connection, false);
    for (const Queued &queued : jobs_)
        jobs.emplace_back(queued.job.connection, false);
    return jobs;
}

bool RouteWorkers::outcomesPending() const
{
    std::lock_guard<std::mutex> lock(wakeMutex_);
    return outcomesPending_;
}

std::vector<Outcome> RouteWorkers::takeOutcomes(bool withRepliesBeingWritten)
{
    {
        // Cleared before they are taken: an outcome added after a worker's
        // list was taken is pending again, and wakes the endpoint again.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        outcomesPending_ = false;
        wakePosted_ = false;
    }
    std::vector<Outcome> taken;
    for (auto &worker : workers_) {
        std::unique_lock<std::mutex> writing(worker->writingMutex, std::defer_lock);
        if (withRepliesBeingWritten)
            writing.lock();
        std::lock_guard<std::mutex> lock(worker->outcomesMutex);
        if (taken.empty())
            taken.swap(worker->outcomes);
        else {
            std::move(worker->outcomes.begin(), worker->outcomes.end(), std::back_inserter(taken));
            worker->outcomes.clear();
        }
    }
    return taken;
}

void RouteWorkers::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        held_.clear();
        holding_.store(false, std::memory_order_relaxed);
        lastTurn_.clear();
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
    for (;;) {
        std::optional<Job> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            job = nextFor(index);
        }
        while (job) {
            Outcome outcome = runRequest(*router_, handler_, requestLimit_, *job);
            std::optional<Job> next;
            {
                // The next job taken, or this worker waiting, before the
                // endpoint hears of the outcome: the connection's next job
                // finds it free then.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!stopping_)
                    next = nextFor(index);
            }
            deliver(me, *job, std::move(outcome));
            job = std::move(next);
        }
        // It found nothing it may take under the lock (or the stop came):
        // whatever has changed that since has posted it, and a post before
        // the sleep is kept, so it looks again at once.
        me.wakeup.wait(sleeps_);
    }
}

void RouteWorkers::deliver(Worker &me, Job &job, Outcome outcome)
{
    bool whole = false;
    {
        // Written and added under one lock, which the endpoint waits for
        // only when it must know of every reply a client may have read
        // (takeOutcomes); the list's own lock is held for the adding.
        std::lock_guard<std::mutex> writing(me.writingMutex);
        // The client's end, read while the request ran, said as late as can be.
        if (!outcome.closes && job.share && job.share->lastRequest.load(std::memory_order_acquire)) {
            outcome.bytes = sayingClose(outcome.bytes);
            outcome.closes = true;
        }
        if (job.socket && outcome.delay.count() == 0)
            outcome.written = job.socket->write(outcome.bytes.data(), outcome.bytes.size());
        whole = job.socket && outcome.delay.count() == 0 && !outcome.closes &&
                outcome.written == outcome.bytes.size();
        outcome.done = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> outcomes(me.outcomesMutex);
        me.outcomes.push_back(std::move(outcome));
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        outcomesPending_ = true;
        // A reply on the socket whole leaves nothing to the endpoint but
        // its bookkeeping, which waits for its next round unless it asked:
        // the wish is read under the lock that the endpoint, once it has
        // stated its wish, looks for outcomes pending under, so one of the
        // two sees the other's.
        const bool wanted = !whole || !job.share || job.share->wakeForReply.load();
        // The endpoint takes every outcome once woken: one wake serves
        // those that come before it does.
        post = wanted && !wakePosted_;
        wakePosted_ = wakePosted_ || wanted;
    }
    if (post) {
        wakes_.fetch_add(1, std::memory_order_relaxed);
        wake_();
    }
}

} // namespace server
