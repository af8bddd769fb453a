// Which connections the daemon takes: at most bound() at once whatever the
// descriptor limit (so what they hold does not grow with it), never more
// than the limit leaves beside kDescriptorReserve, and at most share() from
// one client address, so that no client can take the slots of the others.
//
// A connection holds a Ticket from the moment it is made until it is
// destroyed: first a slot, counted in the bound and its address's share;
// once its last reply is written and its end shut, only its descriptor
// (lingering), so that it keeps no other connection out while it closes;
// one refused a slot holds only its descriptor while it is told so.
// Tickets are taken and given back on the endpoint's own thread;
// shortOfDescriptors() may be asked from any thread.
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
    struct Address {
        size_t slots = 0;
        size_t lingering = 0;
        size_t unwritten = 0; // reply bytes its connections have not written yet
    };

public:
    // `descriptorLimit`: the soft limit of open descriptors the bound is
    // reckoned from (0: none); `inUse`: the descriptors open before any
    // connection.
    Admission(size_t descriptorLimit, size_t inUse);
    Admission(const Admission &) = delete;
    Admission &operator=(const Admission &) = delete;

    // kConnectionLimit, and under a descriptor limit at most the limit less
    // kDescriptorReserve, never fewer than a quarter of the limit.
    static size_t boundFor(size_t descriptorLimit);
    // A quarter of the bound, at least one.
    static size_t shareOf(size_t bound);

    size_t bound() const { return bound_; }
    size_t share() const { return share_; }
    // Slots held, and connections that hold only their descriptor.
    size_t open() const { return open_.load(std::memory_order_relaxed); }
    size_t lingering() const { return lingering_.load(std::memory_order_relaxed); }
    size_t slotsOf(uint32_t address) const;
    size_t lingeringOf(uint32_t address) const;
    size_t unwrittenOf(uint32_t address) const;

    // One connection's hold; given back when it is destroyed.
    class Ticket {
    public:
        Ticket() = default;
        ~Ticket() { release(); }
        Ticket(Ticket &&other) noexcept { *this = std::move(other); }
        Ticket &operator=(Ticket &&other) noexcept;
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

        explicit operator bool() const { return owner_ != nullptr; }
        bool holdsSlot() const { return owner_ != nullptr && slot_; }
        // Gives the slot back; the descriptor still counts until release().
        void linger();
        void release();
        // Where the connection's unwritten reply bytes are counted; null
        // without a ticket.
        size_t *unwritten() const { return owner_ != nullptr ? &record_->unwritten : nullptr; }

    private:
        friend class Admission;
        Admission *owner_ = nullptr;
        uint32_t address_ = 0;
        Address *record_ = nullptr;
        bool slot_ = false;
    };

    enum class Verdict { Admitted, OverBound, OverShare };
    // A slot for a connection from `address` (IPv4, network order) when one
    // is free to it: then `ticket` holds it.
    Verdict admit(uint32_t address, Ticket &ticket);
    // For a connection from `address` refused a slot, that is told so as
    // it closes: `ticket` holds its descriptor only (lingering).
    void refuse(uint32_t address, Ticket &ticket);

    // Fewer than kPamDescriptors would be free beside the descriptors open
    // at the start and the connections held, under the process's limit as
    // it is now: a check PAM failed then may have failed for want of them.
    bool shortOfDescriptors() const;

private:
    // `ticket` holds a slot or, without one, the descriptor of `address`.
    void hand(uint32_t address, Ticket &ticket, bool slot);
    void drop(const Ticket &ticket);

    const size_t limit_;
    const size_t inUse_;
    const size_t bound_;
    const size_t share_;
    std::atomic<size_t> open_{0};
    std::atomic<size_t> lingering_{0};
    std::unordered_map<uint32_t, Address> addresses_; // element addresses stay put while it grows
};

// The process's soft limit of open descriptors now; 0 for none.
size_t descriptorLimitNow();

// The admission whose endpoint the calling thread serves (a route worker
// of it), for the credential check's question; null for none.
void serveAdmissionOnThisThread(const Admission *admission);

// The answer of the calling thread's admission; false without one.
bool shortOfDescriptors();

} // namespace server
