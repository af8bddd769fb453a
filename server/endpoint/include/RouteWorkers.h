// The threads that run the route handlers, apart from the endpoint's own
// thread that reads and writes the sockets: a request framed whole on a
// connection becomes a Job, a worker runs it (runRequest, RouteCall.h: the
// HTTP library's parse and route) and hands the framed reply back as an
// Outcome.
// While both workers are inside long routes the endpoint goes on reading,
// writing and ending connections on time.
//
// Every job not begun waits here, in one queue: held back for its address
// (its address's replies unwritten past their share, until the endpoint
// releases it), or waiting for a worker. A job goes to a worker that waits
// with nothing it may take, and so only when none is queued: the one that
// ran its connection's last job when that one is free (its caches hold what
// the route touched), else the one that has waited the shortest; only that
// worker is woken. Else the job queues, and a worker done with a job takes
// the next one before it would wait, so that while jobs queue none is
// handed over with a wake. A worker sleeps only when it has found, under
// the queue's lock, nothing it may take (no job handed to it, none queued,
// or the workers paused); whatever gives it one since (a hand-off, the
// resume, the stop) wakes it, and a job taken back leaves it waiting, free
// for the next. The queue takes jobs of every client address in turn (an
// address's k-th job waiting goes after the others' k-th, in the order
// they came within a turn; an address with no job waiting comes in the turn
// after the one being taken), so that one address's many requests or long
// routes never hold back another's; a job taken back gives up its turn to
// its address's later ones. A reply not held back is written by its worker
// as far as the socket takes it at once, so that the client has it without
// waiting for the endpoint; the endpoint is woken for such an outcome only
// when it asked to be (JobShare::wakeForReply), else it takes it at its next
// poll round, which the client's next request or end brings.
#pragma once

#include <pistache/http.h>
#include <pistache/net.h>
#include <pistache/router.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

class Admission;

// A connection's socket as a route worker writes a reply to it: the
// endpoint closes it under its lock, so that a worker never writes to a
// descriptor number another connection has taken over.
class ReplySocket {
public:
    explicit ReplySocket(int fd) : fd_(fd) {}
    ReplySocket(const ReplySocket &) = delete;
    ReplySocket &operator=(const ReplySocket &) = delete;

    // Writes what the socket takes of [bytes, bytes + length) at once,
    // without waiting: the count written. A failure writes nothing more
    // and is left to the endpoint's own write, which sees it.
    size_t write(const char *bytes, size_t length);
    void close();

private:
    std::mutex mutex_;
    int fd_;
};

// What a connection and the worker running its request tell each other
// while the request runs; shared by the connection and its jobs.
struct JobShare {
    // A request of the connection has passed the credential check: set by
    // the worker at the check, read by the endpoint's choice of a
    // connection to make room (Standing.h).
    std::atomic<bool> signedIn{false};
    // Credentials sent on the connection have failed the check: set and
    // read as signedIn.
    std::atomic<bool> credentialsFailed{false};
    // The client has ended its sending side and the request with the
    // workers is its last: set by the endpoint, read by the worker as it
    // writes the reply, which then says the connection closes.
    std::atomic<bool> lastRequest{false};
    // The endpoint is to be woken for the reply even when the worker writes
    // it whole to the socket: set by the endpoint (Connection::awaitReply),
    // read by the worker as it marks its outcome pending, under the lock
    // the endpoint looks for outcomes pending under.
    std::atomic<bool> wakeForReply{true};
};

// One request of a connection, framed whole.
struct Job {
    uint64_t connection = 0;
    uint32_t address = 0; // the client's (IPv4, network order)
    std::string bytes;   // what the library's parser reads: the head in its form, then the body
    bool head = false;   // came as HEAD: the reply leaves the body out
    bool http11 = true;
    bool closes = false; // the reply ends the connection
    bool read = false;   // a GET or HEAD: not run for a client that has gone
    Pistache::Address peer;
    // Set when nothing else waits to be written on the connection: the
    // worker writes the reply there at once, as far as the socket takes it,
    // and the endpoint writes the rest.
    std::shared_ptr<ReplySocket> socket;
    std::shared_ptr<JobShare> share; // the connection's; null: none (tests)
};

// The reply to a job, framed.
struct Outcome {
    uint64_t connection = 0;
    uint32_t address = 0;                 // the job's
    std::string bytes;
    bool closes = false;                  // the connection ends once it is written
    std::chrono::microseconds delay{0};   // held back this long first (PAM's failure delay)
    size_t written = 0;                   // of bytes, written by the worker already
    std::chrono::steady_clock::time_point done; // its worker handed it back
};

class RouteWorkers {
public:
    // `wake` is called (from a worker) when an outcome the endpoint is to
    // hear of at once is added, unless a wake is posted already and the
    // outcomes not taken since; the workers' credential checks ask
    // `admission` (may be null) whether descriptors are short.
    RouteWorkers(const Pistache::Rest::Router &router, int threads, size_t requestLimit, std::function<void()> wake,
                 const Admission *admission = nullptr);
    ~RouteWorkers() { stop(); }
    RouteWorkers(const RouteWorkers &) = delete;
    RouteWorkers &operator=(const RouteWorkers &) = delete;

    // `heldBack`: its address's replies are unwritten past their share; it
    // waits until release() finds the address may run.
    void submit(Job job, bool heldBack = false);
    // The jobs held back whose address `mayRun` (asked on the calling
    // thread, under the queue's lock) go to the workers, in the order they
    // came.
    void release(const std::function<bool(uint32_t address)> &mayRun);
    bool holdsBack() const { return holding_.load(std::memory_order_relaxed); }
    // Takes back a job not begun; false when none of the connection waits
    // (its job has begun, or there is none).
    bool cancel(uint64_t connection);
    // The jobs not begun: by connection, whether each is held back.
    using NotBegun = std::unordered_map<uint64_t, bool>;
    // The same in order: those held back, then those waiting for a worker
    // in the order they are to be taken (handed to a worker first).
    std::vector<std::pair<uint64_t, bool>> notBegun() const;
    // Runs `choose` on the calling thread under the queue's lock, so that
    // no job begins meanwhile: it is given the jobs not begun, and may take
    // jobs back with `takeBack` (false when the connection has none not
    // begun). A job taken back from a worker's hands leaves that worker
    // waiting, free for the next.
    void choose(const std::function<void(const NotBegun &, const std::function<bool(uint64_t)> &takeBack)> &choose);
    // No job begins from pause() to resume(): jobs submitted meanwhile
    // wait, the running ones go on. So a choice made after the outcomes are
    // taken finds every connection's request as it is, not done behind it.
    void pause();
    void resume();
    // The outcomes come so far; `withRepliesBeingWritten`: also those whose
    // worker is writing the reply now (it waits for the writes), so that
    // those of replies a client may have read are among them.
    std::vector<Outcome> takeOutcomes(bool withRepliesBeingWritten = false);
    // Some have come since they were last taken, with a wake or not. Read
    // after the endpoint last set a wakeForReply before it waits, it sees
    // every outcome whose worker did not wake it.
    bool outcomesPending() const;

    // No job starts any more: those waiting are dropped, the running ones
    // finish, then the threads end.
    void stop();

    // The times a worker has gone to sleep for want of a job (tests).
    uint64_t sleeps() const { return sleeps_.load(std::memory_order_relaxed); }
    // The times a worker has woken the endpoint for outcomes (tests).
    uint64_t wakes() const { return wakes_.load(std::memory_order_relaxed); }

private:
    // Where a worker sleeps: a wake posted before it sleeps is kept, so
    // that one wake and one sleep make a hand-off, and a wake posted after
    // the worker last looked at the queue is never lost.
    class Wakeup {
    public:
        void post();
        // Until posted; counts in `sleeps` when it goes to sleep.
        void wait(std::atomic<uint64_t> &sleeps);

    private:
        std::atomic<uint32_t> state_{0}; // 0, 1 posted, 2 asleep
    };
    // A worker's state is the queue's (under its lock): it waits from the
    // moment it finds nothing it may take (nextFor, the one place that
    // marks it) until it takes a job; a job is handed to one that waits
    // and may take none (mayTake). Whatever gives a waiting worker a job it
    // may take (a hand-off, the resume, the stop) posts its wakeup; a job
    // taken back leaves it waiting, free for the next.
    struct Worker {
        Wakeup wakeup;
        std::optional<Job> job;   // handed to it, not begun
        bool waiting = false;     // found nothing it may take, and has taken no job since
        uint64_t waitingSince = 0;
        std::thread thread;
        // Its outcomes not taken yet, under a lock of its own: the two
        // workers' replies are written side by side, each under a lock of
        // its worker's own held until its outcome is added.
        std::mutex writingMutex;
        std::mutex outcomesMutex;
        std::vector<Outcome> outcomes;
    };
    // The worker that last ran a job of a connection, by the connection's
    // id: a hint, which a connection of the same slot replaces.
    struct LastWorker {
        uint64_t connection = 0;
        size_t worker = 0;
    };
    // A job waiting for a worker, with its turn: the queue is in the order
    // of the turns, and of coming within a turn.
    struct Queued {
        Job job;
        uint64_t turn = 0;
        uint64_t came = 0; // its number in the order of queueing
    };
    static bool before(const Queued &a, const Queued &b)
    {
        return a.turn != b.turn ? a.turn < b.turn : a.came < b.came;
    }

    void work(size_t index);
    // Whether the worker may take a job now: one handed to it, or the
    // first queued, unless paused.
    bool mayTake(const Worker &worker) const { return !paused_ && (worker.job || !jobs_.empty()); }
    Worker *waitingWorkerFor(uint64_t connection);
    void queue(Job job);
    bool cancelLocked(uint64_t connection);
    std::vector<std::pair<uint64_t, bool>> notBegunLocked() const;
    // To a worker that waits and may take none (so none is queued), which
    // is returned to be woken, else into the queue (null); into the queue
    // while paused.
    Worker *place(Job job);
    // The job the worker takes next, its own or the first queued (none
    // while paused); none: it waits from now on.
    std::optional<Job> nextFor(size_t index);
    void deliver(Worker &me, Job &job, Outcome outcome);

    // What the jobs run with (runRequest).
    std::shared_ptr<Pistache::Rest::Router> router_;
    Pistache::Rest::Private::RouterHandler handler_; // what a response writer asks its limits of
    const size_t requestLimit_;
    std::function<void()> wake_;
    const Admission *admission_;
    mutable std::mutex mutex_; // the jobs, the workers' state and the hints
    std::deque<Queued> jobs_;  // waiting for a worker, in the order they are to be taken
    std::deque<Job> held_;     // held back for their addresses, in order
    std::atomic<bool> holding_{false}; // held_ is not empty
    std::unordered_map<uint32_t, uint64_t> lastTurn_; // by address: the turn of its last job queued
    uint64_t turn_ = 0;        // of the last job taken from the queue
    uint64_t queued_ = 0;      // jobs queued so far
    std::vector<std::unique_ptr<Worker>> workers_;
    std::array<LastWorker, 64> lastWorker_{};
    uint64_t waits_ = 0;
    bool stopping_ = false;
    bool paused_ = false;
    std::atomic<uint64_t> sleeps_{0};
    std::atomic<uint64_t> wakes_{0};
    // The outcomes added since the endpoint last took them, and whether a
    // wake is posted for them: one state under one lock, changed together,
    // so that a wake is posted only while none is, and one posted is always
    // for outcomes still to be taken, which the woken endpoint takes.
    mutable std::mutex wakeMutex_;
    bool outcomesPending_ = false;
    bool wakePosted_ = false; // only while outcomesPending_
};

} // namespace server
