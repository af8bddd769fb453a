// The endpoint's bounds: fixed whatever the descriptor limit, within what
// the limit leaves, and a share per client address.
#include "Admission.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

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
    for (int i = 0; i < 8; i++)
        ASSERT_EQ(admission.admit(ip("127.0.0.2")), Verdict::Admitted);
    EXPECT_EQ(admission.admit(ip("127.0.0.2")), Verdict::OverShare);
    EXPECT_EQ(admission.admit(ip("127.0.0.3")), Verdict::Admitted);
    admission.release(ip("127.0.0.2"));
    EXPECT_EQ(admission.admit(ip("127.0.0.2")), Verdict::Admitted);
    EXPECT_EQ(admission.open(), 9u);

    for (const char *other : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        while (admission.admit(ip(other)) == Verdict::Admitted) {
        }
    EXPECT_EQ(admission.open(), 32u);
    EXPECT_EQ(admission.admit(ip("10.0.0.9")), Verdict::OverBound);
    // A release of what was never admitted counts nothing.
    admission.release(ip("192.168.1.1"));
    EXPECT_EQ(admission.open(), 32u);
    admission.release(ip("10.0.0.1"));
    EXPECT_EQ(admission.admit(ip("10.0.0.9")), Verdict::Admitted);
}

// Short of descriptors: the start's descriptors, the connections held and
// what a check needs would not fit under the limit.
TEST(Admission, DescriptorsAreShortWhenACheckWouldNotFitBesideTheConnections)
{
    server::Admission admission(64, 40); // bound 16
    EXPECT_FALSE(admission.shortOfDescriptors());
    for (const char *address : {"127.0.0.2", "127.0.0.3"})
        for (int i = 0; i < 4; i++)
            admission.admit(ip(address));
    EXPECT_FALSE(admission.shortOfDescriptors()); // 40 + 8 + 16 = 64
    admission.admit(ip("127.0.0.4"));
    EXPECT_TRUE(admission.shortOfDescriptors());
    admission.release(ip("127.0.0.4"));
    EXPECT_FALSE(admission.shortOfDescriptors());
    EXPECT_FALSE(server::Admission(0, 1000).shortOfDescriptors()); // no limit
}
