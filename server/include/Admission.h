// Which connections the daemon takes: at most bound() at once whatever the
// descriptor limit (so what they hold does not grow with it), never more
// than the limit leaves beside kDescriptorReserve, and at most share() from
// one client address, so that no client can take the slots of the others.
// Counted where connections are accepted and closed, on the endpoint's own
// thread; shortOfDescriptors() may be asked from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace server {

// The most connections the daemon serves at once: a management daemon of a
// host has a few clients.
constexpr size_t kConnectionLimit = 100;

// Descriptors no connection takes: the daemon's own (listening socket, its
// poll, wake and signal descriptors, standard streams, system log), what
// PAM opens during a check on each worker, and the files of the libraries
// and logs.
constexpr size_t kDescriptorReserve = 96;

// Descriptors a credential check needs free.
constexpr size_t kPamDescriptors = 16;

// What a 503 says to a connection refused here, and for a credential check
// that failed with few descriptors left.
inline constexpr char kTooManyConnections[] = "Too many connections";

class Admission {
public:
    // `descriptorLimit`: the process's soft limit of open descriptors (0:
    // none); `inUse`: the descriptors open before any connection.
    Admission(size_t descriptorLimit, size_t inUse);

    // kConnectionLimit, and under a descriptor limit at most the limit less
    // kDescriptorReserve, never fewer than a quarter of the limit.
    static size_t boundFor(size_t descriptorLimit);
    // A quarter of the bound, at least one.
    static size_t shareOf(size_t bound);

    size_t bound() const { return bound_; }
    size_t share() const { return share_; }
    size_t open() const { return open_.load(std::memory_order_relaxed); }

    enum class Verdict { Admitted, OverBound, OverShare };
    // Takes a slot for a connection from `address` (IPv4, network order)
    // when one is free to it.
    Verdict admit(uint32_t address);
    void release(uint32_t address);

    // Fewer than kPamDescriptors would be free beside the descriptors open
    // at the start and the connections held: a check PAM failed then may
    // have failed for want of them. Costs the same whatever is open.
    bool shortOfDescriptors() const;

private:
    const size_t limit_;
    const size_t inUse_;
    const size_t bound_;
    const size_t share_;
    std::atomic<size_t> open_{0};
    std::unordered_map<uint32_t, size_t> perAddress_;
};

// The admission whose endpoint the calling thread serves (a route worker
// of it), for the credential check's question; null for none.
void serveAdmissionOnThisThread(const Admission *admission);

// The answer of the calling thread's admission; false without one.
bool shortOfDescriptors();

} // namespace server
