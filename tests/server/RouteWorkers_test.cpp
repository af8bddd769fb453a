// Which worker runs a job, in what order, and that no worker is lost: a
// pool of workers (two unless said), routes that say which thread runs
// them, and the endpoint's side played by the test (it submits, waits for
// the wake, takes the outcomes, pauses the pool for a choice and takes jobs
// back).
#include "RouteWorkers.h"
#include "RawConnection.h"
#include "Replies.h"

#include <gtest/gtest.h>
#include <pistache/router.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace Http = Pistache::Http;
namespace Rest = Pistache::Rest;

std::string threadName()
{
    return std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

class Workers {
public:
    explicit Workers(int threads = 2)
    {
        // GET /who answers the thread that runs it; GET /slow/MS holds it first.
        Rest::Routes::Get(router_, "/who", [](const Rest::Request &, Http::ResponseWriter response) {
            server::sendReply(response, Http::Code::Ok, threadName());
            return Rest::Route::Result::Ok;
        });
        Rest::Routes::Get(router_, "/slow/:ms", [this](const Rest::Request &request, Http::ResponseWriter response) {
            slowStarted++;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.param(":ms").as<std::string>())));
            server::sendReply(response, Http::Code::Ok, threadName());
            return Rest::Route::Result::Ok;
        });
        // GET /gate/ID records that it began, then holds its worker until
        // release(ID).
        Rest::Routes::Get(router_, "/gate/:id", [this](const Rest::Request &request, Http::ResponseWriter response) {
            const uint64_t id = std::stoull(request.param(":id").as<std::string>());
            std::unique_lock<std::mutex> lock(gateMutex_);
            begun_.push_back(id);
            gateChanged_.notify_all();
            gateChanged_.wait(lock, [&] { return gatesOpen_ || released_.count(id) != 0; });
            server::sendReply(response, Http::Code::Ok, threadName());
            return Rest::Route::Result::Ok;
        });
        // GET /run/ID/US counts that job ID ran, after US microseconds.
        Rest::Routes::Get(router_, "/run/:id/:us", [this](const Rest::Request &request, Http::ResponseWriter response) {
            const uint64_t id = std::stoull(request.param(":id").as<std::string>());
            std::this_thread::sleep_for(std::chrono::microseconds(std::stoi(request.param(":us").as<std::string>())));
            {
                std::lock_guard<std::mutex> lock(gateMutex_);
                runs_[id]++;
            }
            server::sendReply(response, Http::Code::Ok, std::to_string(id));
            return Rest::Route::Result::Ok;
        });
        workers_ = std::make_unique<server::RouteWorkers>(router_, threads, 4096, [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            wakes_++;
            woken_.notify_all();
        });
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(gateMutex_);
            gatesOpen_ = true;
            gateChanged_.notify_all();
        }
        workers_.reset(); // the workers end before the gates go
    }

    // Lets GET /gate/ID end.
    void release(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        released_.insert(id);
        gateChanged_.notify_all();
    }
    // The GET /gate runs begun, in the order they began, once `count` have
    // (or fewer at the deadline).
    std::vector<uint64_t> begun(size_t count)
    {
        std::unique_lock<std::mutex> lock(gateMutex_);
        gateChanged_.wait_until(lock, std::chrono::steady_clock::now() + 10s, [&] { return begun_.size() >= count; });
        return begun_;
    }

    // Whether every GET /gate of `ids` has begun within the timeout.
    bool allBegin(const std::vector<uint64_t> &ids, double timeoutSeconds)
    {
        std::unique_lock<std::mutex> lock(gateMutex_);
        return gateChanged_.wait_until(
            lock, std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds), [&] {
                return std::all_of(ids.begin(), ids.end(), [&](uint64_t id) {
                    return std::find(begun_.begin(), begun_.end(), id) != begun_.end();
                });
            });
    }
    // The times GET /run/ID ran.
    int runs(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(gateMutex_);
        auto it = runs_.find(id);
        return it == runs_.end() ? 0 : it->second;
    }

    server::RouteWorkers &pool() { return *workers_; }
    bool cancel(uint64_t connection) { return workers_->cancel(connection); }
    // The jobs not begun, but for those of connections 16 and 17 (whose
    // workers may not have begun them yet).
    std::vector<uint64_t> queued() const
    {
        std::vector<uint64_t> connections;
        for (const auto &job : workers_->notBegun())
            if (job.first >= 18)
                connections.push_back(job.first);
        return connections;
    }
    // The jobs not begun, and whether each is held back.
    std::vector<std::pair<uint64_t, bool>> notBegun() const { return workers_->notBegun(); }
    void release(const std::function<bool(uint32_t)> &mayRun) { workers_->release(mayRun); }
    bool holdsBack() const { return workers_->holdsBack(); }

    std::atomic<int> slowStarted{0}; // GET /slow runs begun

    // What the jobs share with their connection (none: null).
    std::shared_ptr<server::JobShare> share;

    void submit(uint64_t connection, const std::string &target,
                std::shared_ptr<server::ReplySocket> socket = nullptr, uint32_t address = 1, bool heldBack = false)
    {
        server::Job job;
        job.socket = std::move(socket);
        job.share = share;
        job.connection = connection;
        job.address = address;
        job.bytes = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
        job.read = true;
        job.peer = Pistache::Address("127.0.0.1", 1);
        workers_->submit(std::move(job), heldBack);
    }

    // The outcomes, in the order they come, once `count` have come: taken
    // at each wake, and when pending without one (a reply its worker wrote
    // whole to a socket that asked for none).
    std::vector<server::Outcome> await(size_t count)
    {
        std::vector<server::Outcome> got;
        const auto until = std::chrono::steady_clock::now() + 10s;
        std::unique_lock<std::mutex> lock(mutex_);
        while (got.size() < count) {
            lock.unlock();
            for (auto &outcome : workers_->takeOutcomes())
                got.push_back(std::move(outcome));
            lock.lock();
            if (got.size() >= count || std::chrono::steady_clock::now() >= until)
                break;
            woken_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + 5ms),
                              [&] { return wakes_ > seen_ || workers_->outcomesPending(); });
            seen_ = wakes_;
        }
        return got;
    }
    // The wakes so far.
    int wakes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return wakes_;
    }

    static std::string body(const server::Outcome &outcome)
    {
        return outcome.bytes.substr(outcome.bytes.find("\r\n\r\n") + 4);
    }

private:
    Rest::Router router_;
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    std::vector<uint64_t> begun_;
    std::set<uint64_t> released_;
    std::map<uint64_t, int> runs_;
    bool gatesOpen_ = false;
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
    int seen_ = 0;
    std::unique_ptr<server::RouteWorkers> workers_;
};

TEST(RouteWorkers, OneClientsRequestsInTurnStayOnOneWorker)
{
    Workers workers;
    std::set<std::string> threads;
    for (int i = 0; i < 20; i++) {
        workers.submit(16, "/who");
        const auto outcomes = workers.await(1);
        ASSERT_EQ(outcomes.size(), 1u) << "request " << i;
        threads.insert(Workers::body(outcomes[0]));
    }
    EXPECT_EQ(threads.size(), 1u);
}

TEST(RouteWorkers, AJobTakesTheFreeWorkerWhenItsConnectionsWorkerIsBusy)
{
    Workers workers;
    workers.submit(16, "/who");
    const auto first = workers.await(1);
    ASSERT_EQ(first.size(), 1u);
    // The connection's worker is held: its next job and another
    // connection's are not kept waiting behind it.
    workers.submit(16, "/slow/3000");
    ASSERT_TRUE(holdsWithin(5, [&] { return workers.slowStarted == 1; }));
    const auto start = std::chrono::steady_clock::now();
    workers.submit(16, "/who");
    auto outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms); // kept waiting behind it: 3 s
    EXPECT_NE(Workers::body(outcomes[0]), Workers::body(first[0]));
    outcomes = workers.await(1); // the slow one
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Workers::body(outcomes[0]), Workers::body(first[0]));
}

TEST(RouteWorkers, JobsBeyondTheWorkersWaitAndAreRunUnlessTakenBack)
{
    Workers workers;
    workers.submit(16, "/slow/200");
    workers.submit(17, "/slow/200");
    for (uint64_t connection = 18; connection < 24; connection++)
        workers.submit(connection, "/who");
    EXPECT_EQ(workers.queued(), (std::vector<uint64_t>{18, 19, 20, 21, 22, 23}));
    EXPECT_TRUE(workers.cancel(20));
    EXPECT_FALSE(workers.cancel(20));
    EXPECT_FALSE(workers.cancel(99));
    const auto outcomes = workers.await(7);
    ASSERT_EQ(outcomes.size(), 7u);
    std::set<uint64_t> connections;
    std::set<std::string> threads;
    for (const auto &outcome : outcomes) {
        connections.insert(outcome.connection);
        threads.insert(Workers::body(outcome));
    }
    EXPECT_EQ(connections, (std::set<uint64_t>{16, 17, 18, 19, 21, 22, 23}));
    EXPECT_EQ(threads.size(), 2u);
}

// The jobs waiting are taken by address in turn: one address's many jobs
// keep another's waiting behind one of theirs, not behind all, and each
// address's own stay in order. Every job holds its worker until the test
// lets it go, one at a time, so that one worker is free at each step and
// the order jobs begin in is the order the queue hands them out.
TEST(RouteWorkers, JobsWaitingAreTakenByAddressInTurn)
{
    Workers workers;
    auto gate = [](uint64_t connection) { return "/gate/" + std::to_string(connection); };
    workers.submit(16, gate(16), nullptr, 1);
    workers.submit(17, gate(17), nullptr, 1);
    ASSERT_EQ(workers.begun(2).size(), 2u);
    for (uint64_t connection = 18; connection < 28; connection++)
        workers.submit(connection, gate(connection), nullptr, 1);
    workers.submit(40, gate(40), nullptr, 2);
    workers.submit(41, gate(41), nullptr, 3);
    std::vector<uint64_t> expected{18, 40, 41};
    for (uint64_t connection = 19; connection < 28; connection++)
        expected.push_back(connection);
    EXPECT_EQ(workers.queued(), expected);
    // Each job let go frees its worker for the next one queued.
    std::vector<uint64_t> begun = workers.begun(2);
    for (size_t step = 0; step < expected.size(); step++) {
        workers.release(begun[step]);
        begun = workers.begun(step + 3);
        ASSERT_EQ(begun.size(), step + 3) << "no job began after " << begun[step] << " ended";
    }
    EXPECT_EQ(std::vector<uint64_t>(begun.begin() + 2, begun.end()), expected);
    for (uint64_t connection : expected)
        workers.release(connection);
    EXPECT_EQ(workers.await(14).size(), 14u);
}

// The queue's order holds after a resume and after a take-back. Each row
// plays a sequence on the pool (its jobs, GET /gate on connections 20 and
// on, hold their worker until let go), then lets one worker go at a time
// and checks the order its jobs begin in; those that begin at once on
// workers left free begin side by side, in either order. A row that plays
// a race (a job submitted between the resume and the workers' wake) is
// played in several rounds.
TEST(RouteWorkers, TheOrderHoldsAfterAResumeAndATakeBack)
{
    struct Step {
        enum Op { Hold, Pause, Resume, Submit, Cancel } op;
        uint64_t connection = 0;
        uint32_t address = 1;
    };
    using S = Step;
    struct Row {
        const char *name;
        int threads;
        int rounds;
        std::vector<Step> steps;
        std::vector<uint64_t> expected;
    };
    const Row rows[] = {
        {"a job submitted as the worker resumes goes after those queued in the pause", 1, 10,
         {{S::Pause}, {S::Submit, 20}, {S::Submit, 21}, {S::Resume}, {S::Submit, 30}},
         {20, 21, 30}},
        {"a job submitted as two workers resume goes after those queued in the pause", 2, 10,
         {{S::Pause}, {S::Submit, 20}, {S::Submit, 21}, {S::Submit, 22}, {S::Resume}, {S::Submit, 30}},
         {20, 21, 22, 30}},
        {"an address whose queued jobs were all taken back keeps none of their turns", 1, 1,
         {{S::Hold}, {S::Submit, 20, 2}, {S::Submit, 21, 2}, {S::Submit, 22, 2}, {S::Submit, 23, 3},
          {S::Submit, 24, 3}, {S::Submit, 25, 3}, {S::Cancel, 20}, {S::Cancel, 21}, {S::Cancel, 22},
          {S::Submit, 26, 2}},
         {23, 26, 24, 25}},
        {"an address's jobs after one taken back move up a turn", 1, 1,
         {{S::Hold}, {S::Submit, 20, 2}, {S::Submit, 21, 2}, {S::Submit, 22, 2}, {S::Submit, 23, 3},
          {S::Submit, 24, 3}, {S::Submit, 25, 3}, {S::Cancel, 21}},
         {20, 23, 22, 24, 25}},
    };
    auto gate = [](uint64_t connection) { return "/gate/" + std::to_string(connection); };
    for (const Row &row : rows)
        for (int round = 0; round < row.rounds; round++) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round));
            Workers workers(row.threads);
            ASSERT_TRUE(holdsWithin(5, [&] { return workers.pool().sleeps() >= uint64_t(row.threads); }));
            std::deque<uint64_t> running; // the gates begun, in that order
            for (const Step &step : row.steps)
                switch (step.op) {
                case S::Hold:
                    for (int i = 0; i < row.threads; i++) {
                        running.push_back(16 + i);
                        workers.submit(running.back(), gate(running.back()));
                    }
                    ASSERT_TRUE(workers.allBegin({running.begin(), running.end()}, 10));
                    break;
                case S::Pause:
                    workers.pool().pause();
                    break;
                case S::Resume:
                    workers.pool().resume();
                    break;
                case S::Submit:
                    workers.submit(step.connection, gate(step.connection), nullptr, step.address);
                    break;
                case S::Cancel:
                    ASSERT_TRUE(workers.cancel(step.connection));
                    break;
                }
            const size_t held = running.size();
            const size_t atOnce = held == 0 ? std::min(size_t(row.threads), row.expected.size()) : 0;
            auto began = [&](size_t count) {
                const auto all = workers.begun(held + count);
                return std::vector<uint64_t>(all.begin() + held, all.end());
            };
            std::vector<uint64_t> got = began(atOnce);
            ASSERT_EQ(got.size(), atOnce);
            std::sort(got.begin(), got.end());
            running.insert(running.end(), got.begin(), got.end());
            while (got.size() < row.expected.size()) {
                workers.release(running.front());
                running.pop_front();
                const auto now = began(got.size() + 1);
                ASSERT_EQ(now.size(), got.size() + 1) << "none began after a worker was let go";
                got.push_back(now.back());
                running.push_back(now.back());
            }
            EXPECT_EQ(got, row.expected);
        }
}

// A job held back for its address waits, among the jobs not begun, until
// its address may run; then it goes to a worker, or may be taken back
// before.
TEST(RouteWorkers, JobsHeldBackWaitUntilTheirAddressMayRun)
{
    Workers workers;
    workers.submit(16, "/who", nullptr, 1, true);
    workers.submit(17, "/who", nullptr, 2, true);
    workers.submit(18, "/who", nullptr, 1, true);
    using Job = std::pair<uint64_t, bool>;
    EXPECT_EQ(workers.notBegun(), (std::vector<Job>{{16, true}, {17, true}, {18, true}}));
    EXPECT_TRUE(workers.holdsBack());
    workers.release([](uint32_t address) { return address == 2; });
    auto outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].connection, 17u);
    EXPECT_EQ(workers.notBegun(), (std::vector<Job>{{16, true}, {18, true}}));
    EXPECT_TRUE(workers.cancel(16));
    workers.release([](uint32_t) { return true; });
    EXPECT_FALSE(workers.holdsBack());
    outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].connection, 18u);
    EXPECT_TRUE(workers.notBegun().empty());
}

// A reply not held back is on the client's socket by the time its outcome
// comes, so the client does not wait for the endpoint, which is woken for it
// only when it asked; a socket closed first takes nothing, even when its
// descriptor number is another's by then.
TEST(RouteWorkers, TheWorkerWritesTheReplyToItsSocketUnlessItIsClosed)
{
    Workers workers;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    auto socket = std::make_shared<server::ReplySocket>(fds[0]);
    workers.submit(16, "/who", socket);
    auto outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].written, outcomes[0].bytes.size());
    char buffer[4096];
    ssize_t n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), outcomes[0].bytes);

    // Written whole to a socket whose endpoint waits for its input: pending,
    // without a wake; asked, with one.
    ASSERT_TRUE(holdsWithin(5, [&] { return workers.wakes() == 1; })) << workers.wakes();
    workers.share = std::make_shared<server::JobShare>();
    workers.share->wakeForReply = false;
    const int wakes = workers.wakes();
    workers.submit(16, "/who", socket);
    outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].written, outcomes[0].bytes.size());
    EXPECT_EQ(workers.wakes(), wakes) << "woken for a reply on the socket whole";
    workers.share->wakeForReply = true;
    workers.submit(16, "/who", socket);
    ASSERT_EQ(workers.await(1).size(), 1u);
    EXPECT_TRUE(holdsWithin(5, [&] { return workers.wakes() == wakes + 1; })) << workers.wakes();
    while (recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }

    socket->close();
    close(fds[1]);
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, other), 0);
    workers.submit(16, "/who", socket);
    outcomes = workers.await(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].written, 0u);
    EXPECT_LT(recv(other[0], buffer, sizeof buffer, MSG_DONTWAIT), 0);
    EXPECT_LT(recv(other[1], buffer, sizeof buffer, MSG_DONTWAIT), 0);
    close(other[0]);
    close(other[1]);
}

// Every worker of the pool runs a fresh job: a GET /gate for each, on
// connections `first` and on, all begun at once (each holds its worker),
// then let go and answered. False when they did not all begin.
bool expectEveryWorkerRunsAgain(Workers &workers, int threads, uint64_t first = 40)
{
    std::vector<uint64_t> ids;
    for (int i = 0; i < threads; i++) {
        ids.push_back(first + i);
        workers.submit(ids.back(), "/gate/" + std::to_string(ids.back()));
    }
    const bool begun = workers.allBegin(ids, 5);
    size_t running = 0;
    for (uint64_t id : workers.begun(0))
        running += std::count(ids.begin(), ids.end(), id);
    EXPECT_TRUE(begun) << running << " of " << threads << " fresh jobs began";
    for (uint64_t id : ids)
        workers.release(id);
    if (begun) {
        EXPECT_EQ(workers.await(ids.size()).size(), ids.size());
    }
    return begun;
}

// A pool of `threads` workers asleep, a job handed to each (GET /run on
// connections 16 and on), and the pool paused before any of them began,
// each worker woken meanwhile and asleep again: the jobs are still in their
// hands. A worker may begin its job before the pause comes: a new pool is
// tried then. Null when none came out so.
std::unique_ptr<Workers> handedOverAndPaused(int threads)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        auto workers = std::make_unique<Workers>(threads);
        server::RouteWorkers &pool = workers->pool();
        if (!holdsWithin(5, [&] { return pool.sleeps() >= uint64_t(threads); }))
            return nullptr;
        const uint64_t asleep = pool.sleeps();
        for (int i = 0; i < threads; i++)
            workers->submit(16 + i, "/run/" + std::to_string(16 + i) + "/0");
        pool.pause();
        size_t notBegun = 0;
        pool.choose([&](const server::RouteWorkers::NotBegun &jobs, const std::function<bool(uint64_t)> &) {
            notBegun = jobs.size();
        });
        if (notBegun == size_t(threads) && holdsWithin(5, [&] { return pool.sleeps() >= asleep + threads; }))
            return workers;
        pool.resume();
        workers->await(threads);
    }
    return nullptr;
}

// Jobs handed to waiting workers and taken back while the pool is paused
// for a choice leave no worker asleep for good: fresh jobs run on every
// worker after the resume. (0 of 1 and 0 of 2 ran: each worker had woken in
// the pause, kept its job and slept again, and nothing woke it after.)
TEST(RouteWorkers, JobsHandedOverAndTakenBackInAPauseLoseNoWorker)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        auto workers = handedOverAndPaused(threads);
        ASSERT_TRUE(workers) << "every job began before the pause";
        int taken = 0;
        workers->pool().choose(
            [&](const server::RouteWorkers::NotBegun &jobs, const std::function<bool(uint64_t)> &takeBack) {
                for (const auto &job : jobs)
                    taken += takeBack(job.first) ? 1 : 0;
            });
        EXPECT_EQ(taken, threads);
        workers->pool().resume();
        expectEveryWorkerRunsAgain(*workers, threads);
        for (int i = 0; i < threads; i++)
            EXPECT_EQ(workers->runs(16 + i), 0) << "a job taken back ran";
    }
}

// Kept, the jobs handed over run after the resume, each once.
TEST(RouteWorkers, JobsHandedOverAndKeptInAPauseRunAfterIt)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        auto workers = handedOverAndPaused(threads);
        ASSERT_TRUE(workers) << "every job began before the pause";
        workers->pool().resume();
        const auto outcomes = workers->await(threads);
        EXPECT_EQ(outcomes.size(), size_t(threads));
        for (int i = 0; i < threads; i++)
            EXPECT_EQ(workers->runs(16 + i), 1);
        expectEveryWorkerRunsAgain(*workers, threads);
    }
}

// A job queued behind busy workers, taken back in a pause in which those
// workers end their jobs: it never runs, and every worker runs again.
TEST(RouteWorkers, AJobQueuedAndTakenBackInAPauseLosesNoWorker)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        Workers workers(threads);
        std::vector<uint64_t> gates;
        for (int i = 0; i < threads; i++) {
            gates.push_back(16 + i);
            workers.submit(gates.back(), "/gate/" + std::to_string(gates.back()));
        }
        ASSERT_TRUE(workers.allBegin(gates, 10));
        workers.submit(30, "/run/30/0");
        workers.pool().pause();
        for (uint64_t id : gates)
            workers.release(id);
        ASSERT_EQ(workers.await(gates.size()).size(), gates.size());
        bool taken = false;
        workers.pool().choose(
            [&](const server::RouteWorkers::NotBegun &, const std::function<bool(uint64_t)> &takeBack) {
                taken = takeBack(30);
            });
        EXPECT_TRUE(taken);
        workers.pool().resume();
        expectEveryWorkerRunsAgain(workers, threads);
        EXPECT_EQ(workers.runs(30), 0) << "the job taken back ran";
    }
}

// A job held back for its address and released in a pause waits for the
// resume, then runs; every worker runs again.
TEST(RouteWorkers, AJobReleasedInAPauseRunsAfterIt)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        Workers workers(threads);
        ASSERT_TRUE(holdsWithin(5, [&] { return workers.pool().sleeps() >= uint64_t(threads); }));
        workers.submit(30, "/run/30/0", nullptr, 5, true);
        workers.pool().pause();
        workers.release([](uint32_t address) { return address == 5; });
        EXPECT_FALSE(workers.holdsBack());
        using Job = std::pair<uint64_t, bool>;
        EXPECT_EQ(workers.notBegun(), (std::vector<Job>{{30, false}})) << "it began in the pause";
        workers.pool().resume();
        const auto outcomes = workers.await(1);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].connection, 30u);
        expectEveryWorkerRunsAgain(workers, threads);
    }
}

// The seed of the random schedules: ROUTE_WORKERS_SEED when set, to replay
// one, else a fresh one.
unsigned scheduleSeed()
{
    if (const char *seed = std::getenv("ROUTE_WORKERS_SEED"))
        return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
    return std::random_device()();
}

// A job of a random schedule not answered yet: `came` orders the jobs as
// they went to the workers (submitted, or released when held back).
struct Outstanding {
    uint64_t job = 0;
    uint32_t address = 0; // 1-3
    bool held = false;
    uint64_t came = 0;
};
using Listing = std::vector<std::pair<uint64_t, bool>>; // notBegun()

// Whether the listings of the jobs not begun, taken in one pause, are in the
// queue's order: those handed to a worker first, each come before every job
// queued; then the queue by turns, an address's k-th job waiting in the turn
// after its (k-1)-th, its first in the turn being taken or, when it has had
// its job of that turn, the next; within a turn in the order they came. A
// take-back moves no address's first job to another turn, so one choice of
// those turns fits every listing of the pause.
bool inQueueOrder(const std::vector<Listing> &listings, const std::map<uint64_t, Outstanding> &jobs, size_t threads)
{
    auto fits = [](const std::vector<const Outstanding *> &waiting, size_t handed, unsigned later) {
        for (size_t i = 0; i < handed; i++)
            for (size_t j = handed; j < waiting.size(); j++)
                if (waiting[i]->came > waiting[j]->came)
                    return false;
        std::map<uint32_t, uint64_t> turns, lastCame;
        std::pair<uint64_t, uint64_t> previous{0, 0};
        for (size_t j = handed; j < waiting.size(); j++) {
            const Outstanding &job = *waiting[j];
            uint64_t &turn = turns[job.address];
            turn = turn == 0 ? 1 + ((later >> (job.address - 1)) & 1u) : turn + 1;
            const std::pair<uint64_t, uint64_t> key{turn, job.came};
            if (lastCame[job.address] > job.came || !(previous < key))
                return false;
            lastCame[job.address] = job.came;
            previous = key;
        }
        return true;
    };
    // `later`: a bit for each address that has had its job of the turn.
    for (unsigned later = 0; later < 8; later++) {
        bool all = true;
        for (const Listing &listing : listings) {
            std::vector<const Outstanding *> waiting;
            for (const auto &entry : listing)
                if (!entry.second)
                    waiting.push_back(&jobs.at(entry.first));
            bool some = false;
            for (size_t handed = 0; handed <= std::min(threads, waiting.size()) && !some; handed++)
                some = fits(waiting, handed, later);
            all = all && some;
        }
        if (all)
            return true;
    }
    return false;
}

std::string describe(const std::vector<Listing> &listings, const std::map<uint64_t, Outstanding> &jobs)
{
    std::string text;
    for (const Listing &listing : listings) {
        text += "\n ";
        for (const auto &entry : listing) {
            const Outstanding &job = jobs.at(entry.first);
            text += " " + std::to_string(entry.first) + (entry.second ? " held" : "") + " address " +
                    std::to_string(job.address) + " came " + std::to_string(job.came) + ";";
        }
    }
    return text;
}

// Rounds of submits (some held back), pauses with a choice that takes some
// jobs back (the workers looking meanwhile, jobs submitted and released in
// it), releases and cancels, in a random order, beside short jobs on one
// and two workers. At each choice the jobs not begun are in the queue's
// order, before and after its take-backs. At the end of each round every
// job held back is let go, every one not taken back is answered and every
// worker runs a fresh job; at the end every job not taken back has run once
// and been answered once, and none taken back has run.
TEST(RouteWorkers, ARandomScheduleRunsEveryJobNotTakenBackOnceAndLosesNoWorker)
{
    const unsigned seed = scheduleSeed();
    std::printf("seed %u (ROUTE_WORKERS_SEED=%u replays it)\n", seed, seed);
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        std::mt19937 random(seed + threads);
        auto pick = [&](size_t n) { return static_cast<unsigned>(random() % n); };
        Workers workers(threads);
        server::RouteWorkers &pool = workers.pool();
        // As the endpoint does: one job of a connection at a time, a few
        // connections of three addresses.
        std::map<uint64_t, Outstanding> outstanding; // by connection
        std::set<uint64_t> submitted, takenBack;
        std::map<uint64_t, int> answered;
        uint64_t nextJob = 1000;
        uint64_t came = 0;
        auto takeOutcomes = [&] {
            for (const auto &outcome : pool.takeOutcomes()) {
                answered[std::stoull(Workers::body(outcome))]++;
                outstanding.erase(outcome.connection);
            }
        };
        auto submit = [&] {
            const uint64_t connection = 16 + pick(8);
            if (outstanding.count(connection) != 0)
                return;
            const uint64_t job = nextJob++;
            const unsigned us = 50 * pick(4);
            const uint32_t address = 1 + pick(3);
            const bool held = pick(4) == 0;
            outstanding[connection] = Outstanding{job, address, held, held ? 0 : ++came};
            submitted.insert(job);
            workers.submit(connection, "/run/" + std::to_string(job) + "/" + std::to_string(us), nullptr, address,
                           held);
        };
        // Those held back of the addresses in `mayRun` go to the workers in
        // the order they were submitted.
        auto release = [&](unsigned mayRun) {
            pool.release([mayRun](uint32_t address) { return (mayRun & (1u << (address - 1))) != 0; });
            std::vector<Outstanding *> released;
            for (auto &entry : outstanding)
                if (entry.second.held && (mayRun & (1u << (entry.second.address - 1))) != 0)
                    released.push_back(&entry.second);
            std::sort(released.begin(), released.end(),
                      [](const Outstanding *a, const Outstanding *b) { return a->job < b->job; });
            for (Outstanding *job : released) {
                job->held = false;
                job->came = ++came;
            }
        };
        auto tookBack = [&](uint64_t connection) {
            takenBack.insert(outstanding.at(connection).job);
            outstanding.erase(connection);
        };
        uint64_t fresh = 100000; // the connections of the fresh jobs
        for (int round = 0; round < 200; round++) {
            for (unsigned step = 0, steps = 1 + pick(10); step < steps; step++) {
                switch (pick(6)) {
                case 0:
                case 1:
                    submit();
                    break;
                case 2: // a choice, as the endpoint makes one
                    pool.pause();
                    if (pick(2) != 0)
                        takeOutcomes();
                    if (pick(2) != 0) // the workers look meanwhile
                        std::this_thread::sleep_for(std::chrono::microseconds(pick(300)));
                    if (pick(4) == 0)
                        submit();
                    if (pick(4) == 0)
                        release(pick(8));
                    {
                        const auto known = outstanding;
                        std::vector<Listing> listings{pool.notBegun()};
                        pool.choose([&](const server::RouteWorkers::NotBegun &jobs,
                                        const std::function<bool(uint64_t)> &takeBack) {
                            for (const auto &job : jobs)
                                if (pick(2) != 0 && takeBack(job.first))
                                    tookBack(job.first);
                        });
                        listings.push_back(pool.notBegun());
                        ASSERT_TRUE(inQueueOrder(listings, known, threads))
                            << "round " << round << ", before and after the take-backs:" << describe(listings, known);
                    }
                    pool.resume();
                    break;
                case 3:
                    release(pick(8));
                    break;
                case 4:
                    if (!outstanding.empty()) {
                        auto it = std::next(outstanding.begin(), pick(outstanding.size()));
                        if (pool.cancel(it->first))
                            tookBack(it->first);
                    }
                    break;
                default:
                    takeOutcomes();
                    if (pick(4) == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(pick(200)));
                    break;
                }
            }
            release(7);
            const auto until = std::chrono::steady_clock::now() + 5s;
            for (takeOutcomes(); !outstanding.empty() && std::chrono::steady_clock::now() < until; takeOutcomes())
                std::this_thread::sleep_for(100us);
            ASSERT_TRUE(outstanding.empty()) << "round " << round << ": " << outstanding.size() << " jobs never answered";
            ASSERT_TRUE(expectEveryWorkerRunsAgain(workers, threads, fresh)) << "round " << round;
            fresh += threads;
        }
        for (uint64_t job : submitted) {
            const int expected = takenBack.count(job) != 0 ? 0 : 1;
            EXPECT_EQ(workers.runs(job), expected) << "job " << job;
            EXPECT_EQ(answered[job], expected) << "job " << job;
        }
    }
}

} // namespace
