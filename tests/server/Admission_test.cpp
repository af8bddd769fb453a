// The endpoint's bounds: fixed whatever the descriptor limit, within what
// the limit leaves, and a share per client address.
#include "Admission.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <vector>

namespace {

uint32_t ip(const char *text)
{
    in_addr addr{};
    inet_pton(AF_INET, text, &addr);
    return addr.s_addr;
}

} // namespace

TEST(Admission, TheBoundIsFixedAndWithinWhatTheDescriptorLimitLeaves)
{
    struct Case {
        size_t limit;
        size_t bound;
        size_t share;
    };
    for (const Case &c : {Case{0, 100, 25}, Case{20000, 100, 25}, Case{1048576, 100, 25}, Case{256, 100, 25},
                          Case{196, 100, 25}, Case{160, 64, 16}, Case{128, 32, 8}, Case{100, 25, 6},
                          Case{17, 4, 1}, Case{3, 0, 1}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(server::Admission::boundFor(c.limit), c.bound);
        EXPECT_EQ(server::Admission::shareOf(c.bound), c.share);
    }
}

TEST(Admission, EachAddressHasItsShareAndAllTogetherTheBound)
{
    server::Admission admission(128, 10); // bound 32, share 8
    using Verdict = server::Admission::Verdict;
    using Ticket = server::Admission::Ticket;
    std::vector<Ticket> tickets(8);
    for (Ticket &ticket : tickets)
        ASSERT_EQ(admission.admit(ip("127.0.0.2"), ticket), Verdict::Admitted);
    Ticket more;
    EXPECT_EQ(admission.admit(ip("127.0.0.2"), more), Verdict::OverShare);
    EXPECT_FALSE(more);
    Ticket other;
    EXPECT_EQ(admission.admit(ip("127.0.0.3"), other), Verdict::Admitted);
    tickets.pop_back(); // a ticket destroyed gives its slot back
    EXPECT_EQ(admission.admit(ip("127.0.0.2"), more), Verdict::Admitted);
    EXPECT_EQ(admission.open(), 9u);

    std::vector<Ticket> rest;
    for (const char *address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        for (;;) {
            Ticket ticket;
            if (admission.admit(ip(address), ticket) != Verdict::Admitted)
                break;
            rest.push_back(std::move(ticket));
        }
    EXPECT_EQ(admission.open(), 32u);
    Ticket late;
    EXPECT_EQ(admission.admit(ip("10.0.0.9"), late), Verdict::OverBound);
    // A ticket moved counts once; one released twice gives back once.
    Ticket moved = std::move(rest.back());
    rest.pop_back();
    moved.release();
    moved.release();
    EXPECT_EQ(admission.open(), 31u);
    EXPECT_EQ(admission.admit(ip("10.0.0.9"), late), Verdict::Admitted);
    EXPECT_EQ(admission.admit(ip("10.0.0.9"), late), Verdict::OverBound) << "a slot taken twice";
}

// A ticket that lingers keeps no address out and no slot of the bound, but
// its descriptor still counts until it goes.
TEST(Admission, ALingeringTicketHoldsItsDescriptorNotItsSlot)
{
    server::Admission admission(64, 40); // bound 16, share 4
    using Ticket = server::Admission::Ticket;
    std::vector<Ticket> tickets(4);
    for (Ticket &ticket : tickets)
        ASSERT_EQ(admission.admit(ip("127.0.0.2"), ticket), server::Admission::Verdict::Admitted);
    size_t unwritten = 0;
    *tickets[0].unwritten() += 100;
    unwritten = admission.unwrittenOf(ip("127.0.0.2"));
    EXPECT_EQ(unwritten, 100u);
    *tickets[0].unwritten() -= 100;
    tickets[0].linger();
    tickets[0].linger();
    EXPECT_FALSE(tickets[0].holdsSlot());
    EXPECT_EQ(admission.open(), 3u);
    EXPECT_EQ(admission.lingering(), 1u);
    EXPECT_EQ(admission.slotsOf(ip("127.0.0.2")), 3u);
    EXPECT_EQ(admission.lingeringOf(ip("127.0.0.2")), 1u);
    Ticket fourth;
    EXPECT_EQ(admission.admit(ip("127.0.0.2"), fourth), server::Admission::Verdict::Admitted);
    tickets.clear();
    fourth.release();
    EXPECT_EQ(admission.open(), 0u);
    EXPECT_EQ(admission.lingering(), 0u);
    EXPECT_EQ(admission.lingeringOf(ip("127.0.0.2")), 0u);
}

// Short of descriptors: the start's descriptors, the connections held and
// what a check needs would not fit under the limit, the configured one or
// the process's as it is when asked, whichever is lower.
TEST(Admission, DescriptorsAreShortWhenACheckWouldNotFitBesideTheConnections)
{
    server::Admission admission(64, 40); // bound 16
    std::vector<server::Admission::Ticket> tickets;
    EXPECT_FALSE(admission.shortOfDescriptors());
    for (const char *address : {"127.0.0.2", "127.0.0.3"})
        for (int i = 0; i < 4; i++) {
            tickets.emplace_back();
            admission.admit(ip(address), tickets.back());
        }
    EXPECT_FALSE(admission.shortOfDescriptors()); // 40 + 8 + 16 = 64
    tickets.emplace_back();
    admission.admit(ip("127.0.0.4"), tickets.back());
    EXPECT_TRUE(admission.shortOfDescriptors());
    tickets.back().linger();
    EXPECT_TRUE(admission.shortOfDescriptors()) << "a lingering connection's descriptor not counted";
    tickets.pop_back();
    EXPECT_FALSE(admission.shortOfDescriptors());
    EXPECT_FALSE(server::Admission(0, 1000).shortOfDescriptors()) << "no limit";

    // The process's limit lowered since: judged by the limit now.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    server::Admission unbounded(saved.rlim_cur == RLIM_INFINITY ? 0 : saved.rlim_cur, 40);
    EXPECT_FALSE(unbounded.shortOfDescriptors());
    rlimit lowered = saved;
    lowered.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const bool shortThen = unbounded.shortOfDescriptors();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(shortThen) << "judged by the limit read at the start";
}
