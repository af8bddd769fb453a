// The endpoint's bounds on connections, per client address and in all.
#include "Admission.h"

#include <algorithm>

namespace server {

namespace {

thread_local const Admission *t_admission = nullptr;

} // namespace

Admission::Admission(size_t descriptorLimit, size_t inUse)
    : limit_(descriptorLimit), inUse_(inUse), bound_(boundFor(descriptorLimit)), share_(shareOf(bound_))
{
}

size_t Admission::boundFor(size_t descriptorLimit)
{
    if (descriptorLimit == 0)
        return kConnectionLimit;
    const size_t left = descriptorLimit > kDescriptorReserve ? descriptorLimit - kDescriptorReserve : 0;
    return std::min(kConnectionLimit, std::max(left, descriptorLimit / 4));
}

size_t Admission::shareOf(size_t bound)
{
    return std::max<size_t>(1, bound / 4);
}

Admission::Verdict Admission::admit(uint32_t address)
{
    if (open() >= bound_)
        return Verdict::OverBound;
    size_t &held = perAddress_[address];
    if (held >= share_)
        return Verdict::OverShare;
    held++;
    open_.fetch_add(1, std::memory_order_relaxed);
    return Verdict::Admitted;
}

void Admission::release(uint32_t address)
{
    auto it = perAddress_.find(address);
    if (it == perAddress_.end() || it->second == 0)
        return;
    if (--it->second == 0)
        perAddress_.erase(it);
    open_.fetch_sub(1, std::memory_order_relaxed);
}

bool Admission::shortOfDescriptors() const
{
    if (limit_ == 0)
        return false;
    const size_t taken = inUse_ + open();
    return taken + kPamDescriptors > limit_;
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
