// The endpoint's bounds on connections, per client address and in all.
#include "Admission.h"

#include <sys/resource.h>

#include <algorithm>

namespace server {

namespace {

// Not owned: the Admission set here must outlive this thread's use of it. While null, this
// thread's shortOfDescriptors() answers false.
thread_local const Admission *t_admission = nullptr;

} // namespace

size_t descriptorLimitNow()
{
    rlimit limit{};
    // 0 stands for "no limit known", whether the call failed or the limit is infinite; boundFor()
    // and shortOfDescriptors() both read it so.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

Admission::Admission(size_t descriptorLimit, size_t inUse)
    : limit_(descriptorLimit), inUse_(inUse), bound_(boundFor(descriptorLimit)), share_(shareOf(bound_))
{
}

size_t Admission::boundFor(size_t descriptorLimit)
{
    if (descriptorLimit == 0)
        return kConnectionLimit;
    // The comparison keeps the unsigned subtraction from wrapping when the limit is below the
    // reserve; a quarter of the limit is then the floor.
    const size_t left = descriptorLimit > kDescriptorReserve ? descriptorLimit - kDescriptorReserve : 0;
    return std::min(kConnectionLimit, std::max(left, descriptorLimit / 4));
}

size_t Admission::shareOf(size_t bound)
{
    // A bound of 10 gives a share of 2; a bound of 3 would give 0, which is raised to 1 so that an
    // address can be admitted at all.
    return std::max<size_t>(1, bound / 4);
}

size_t Admission::slotsOf(uint32_t address) const
{
    auto it = addresses_.find(address);
    return it == addresses_.end() ? 0 : it->second.slots;
}

size_t Admission::lingeringOf(uint32_t address) const
{
    auto it = addresses_.find(address);
    return it == addresses_.end() ? 0 : it->second.lingering;
}

size_t Admission::unwrittenOf(uint32_t address) const
{
    auto it = addresses_.find(address);
    return it == addresses_.end() ? 0 : it->second.unwritten;
}

Admission::Verdict Admission::admit(uint32_t address, Ticket &ticket)
{
    if (open() >= bound_)
        return Verdict::OverBound;
    // Looked up with find(), as operator[] would leave an empty record behind for an address that
    // is then refused.
    auto it = addresses_.find(address);
    if (it != addresses_.end() && it->second.slots >= share_)
        return Verdict::OverShare;
    hand(address, ticket, true);
    return Verdict::Admitted;
}

void Admission::refuse(uint32_t address, Ticket &ticket)
{
    hand(address, ticket, false);
}

void Admission::hand(uint32_t address, Ticket &ticket, bool slot)
{
    // Must come before the lookup: giving back what the ticket held may erase this same address's
    // record, and a reference taken earlier would dangle.
    ticket.release();
    Address &record = addresses_[address];
    if (slot) {
        record.slots++;
        open_.fetch_add(1, std::memory_order_relaxed);
    } else {
        record.lingering++;
        lingering_.fetch_add(1, std::memory_order_relaxed);
    }
    ticket.owner_ = this;
    ticket.address_ = address;
    // The ticket keeps a pointer into addresses_, so records must stay where they are while others
    // come and go.
    ticket.record_ = &record;
    ticket.slot_ = slot;
}

void Admission::drop(const Ticket &ticket)
{
    if (ticket.slot_) {
        ticket.record_->slots--;
        open_.fetch_sub(1, std::memory_order_relaxed);
    } else {
        ticket.record_->lingering--;
        lingering_.fetch_sub(1, std::memory_order_relaxed);
    }
    // One slot and one lingering: dropping the slot leaves the record for the other ticket. After
    // the erase record_ dangles, which is why release() clears it.
    if (ticket.record_->slots == 0 && ticket.record_->lingering == 0)
        addresses_.erase(ticket.address_);
}

Admission::Ticket &Admission::Ticket::operator=(Ticket &&other) noexcept
{
    if (this != &other) {
        // Gives back this ticket's own hold first. If both tickets share an address, the other's
        // count keeps the record alive. The counts do not change for the move itself.
        release();
        owner_ = other.owner_;
        address_ = other.address_;
        record_ = other.record_;
        slot_ = other.slot_;
        other.owner_ = nullptr;
        other.record_ = nullptr;
    }
    return *this;
}

void Admission::Ticket::linger()
{
    if (!holdsSlot())
        return;
    // Moves one count across, so the record's sum stays above zero and needs no erase. The slot is
    // free for admit() at once, while shortOfDescriptors() still counts the descriptor.
    record_->slots--;
    record_->lingering++;
    owner_->open_.fetch_sub(1, std::memory_order_relaxed);
    owner_->lingering_.fetch_add(1, std::memory_order_relaxed);
    slot_ = false;
}

void Admission::Ticket::release()
{
    if (owner_ == nullptr)
        return;
    owner_->drop(*this);
    owner_ = nullptr;
    record_ = nullptr;
}

bool Admission::shortOfDescriptors() const
{
    size_t limit = descriptorLimitNow();
    // The smaller known limit holds: 512 now against 1024 at the start gives 512, and 0 now gives
    // 1024. With neither known, nothing is ever short.
    if (limit_ != 0)
        limit = limit == 0 ? limit_ : std::min(limit, limit_);
    if (limit == 0)
        return false;
    const size_t taken = inUse_ + open() + lingering();
    return taken + kPamDescriptors > limit;
}

void serveAdmissionOnThisThread(const Admission *admission)
{
    t_admission = admission;
}

bool shortOfDescriptors()
{
    return t_admission != nullptr && t_admission->shortOfDescriptors();
}

} // namespace server
