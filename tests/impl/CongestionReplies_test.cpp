// The counter keys of the congestion statistics replies: which record
// counter each key shows, and the words that stand in for all of them.
#include "impl/CongestionReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using server::impl::setPortPLWTCounters;
using server::impl::setTargetPLWTCounters;

namespace {

// Every counter of the record gets its own value: 100 + its position.
template <typename T, size_t First, size_t Count>
void number(T &record)
{
    auto *c = reinterpret_cast<uint64_t *>(reinterpret_cast<char *>(&record) + First);
    for (size_t i = 0; i < Count; i++)
        c[i] = 100 + i;
}

TSSR_ZELTA_PORT_PLWT_STATS portStats(const char *state)
{
    TSSR_ZELTA_PORT_PLWT_STATS s;
    memset(&s, 0, sizeof s);
    number<TSSR_ZELTA_PORT_PLWT_STATS, offsetof(TSSR_ZELTA_PORT_PLWT_STATS, CongestionAlarm), 24>(s);
    snprintf(s.CongestionCurrentState, sizeof s.CongestionCurrentState, "%s", state);
    return s;
}

} // namespace

TEST(PortPLWTCounters, EachKeyTakesItsCounterAndTheSevenRenamedOnesTheirs)
{
    server::model::FcPortPLWTStatisticsReply reply;
    setPortPLWTCounters(reply, portStats("Healthy"), 0);
    const struct {
        std::string got;
        int want;
    } cases[] = {
        {reply.getCongestionAlarmCount(), 100},
        {reply.getCongestionWarningCount(), 101},
        {reply.getClearedCongestionCount(), 102},
        {reply.getThrottledUpCount(), 103},
        {reply.getThrottledDownCount(), 104},
        {reply.getBottomOutCount(), 105},
        {reply.getReturnedBusyCount(), 106},
        {reply.getLinkFailureCount(), 107},
        {reply.getLinkUnknownEvent(), 108},
        {reply.getLossOfSyncCount(), 109},
        {reply.getLossOfSignalCount(), 110},
        {reply.getLinkDeviceSpecificEvent(), 111},
        {reply.getPrimitiveSeqProtocolErrorCount(), 112},
        {reply.getInvalidTransmissionWordCount(), 113},
        {reply.getInvalidCRCCount(), 114},
        {reply.getDeliveryFailureUnknownCount(), 115},
        {reply.getDeliveryTimeoutCount(), 116},
        {reply.getDeliveryUnableToRouteCount(), 117},
        {reply.getDeliveryFailureDeviceSpecificCount(), 118},
        {reply.getCongestionClearCount(), 119},
        {reply.getCongestionLostCreditCount(), 120},
        {reply.getCongestionCreditStallCount(), 121},
        {reply.getCongestionOversubscriptionCount(), 122},
        {reply.getCongestionDeviceSpecificCount(), 123},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, std::to_string(c.want));

    // Counters are unsigned 64-bit in decimal.
    TSSR_ZELTA_PORT_PLWT_STATS big = portStats("Congested");
    big.BottomOutCount = 18446744073709551615ull;
    setPortPLWTCounters(reply, big, 0);
    EXPECT_EQ(reply.getBottomOutCount(), "18446744073709551615");
}

TEST(PortPLWTCounters, WordsInPlaceOfTheCounters)
{
    const struct {
        const char *state;
        uint32_t status;
        const char *word;
    } cases[] = {
        {"Healthy", 503, "Unknown"}, // feature switched off
        {"Healthy", 301, "Unknown"}, // registration refused by the fabric
        {"N/A", 503, "Unknown"},     // the status decides first
        {"N/A", 0, "N/A"},
        {"N/A", 0xFFFFFFFFu, "N/A"},
    };
    for (const auto &c : cases) {
        server::model::FcPortPLWTStatisticsReply reply;
        setPortPLWTCounters(reply, portStats(c.state), c.status);
        const nlohmann::json doc = reply.toJsonObject();
        for (const char *key : {"CongestionAlarmCount", "ClearedCongestionCount", "BottomOutCount",
                                "DeliveryFailureDeviceSpecificCount", "CongestionDeviceSpecificCount"})
            EXPECT_EQ(doc[key], c.word) << c.state << " " << c.status << " " << key;
    }
    // A state that only begins with "N/A" is a state.
    server::model::FcPortPLWTStatisticsReply reply;
    setPortPLWTCounters(reply, portStats("N/A2"), 0);
    EXPECT_EQ(reply.getCongestionAlarmCount(), "100");
}

TEST(TargetPLWTCounters, PeerCongestionAndPunKeysWithoutTheDeliveryCounters)
{
    TSSR_ZELTA_TARGET_PLWT_STATS node;
    memset(&node, 0, sizeof node);
    number<TSSR_ZELTA_TARGET_PLWT_STATS, offsetof(TSSR_ZELTA_TARGET_PLWT_STATS, ClearedCongestionCount), 24>(node);
    server::model::FcTargetPLWTStatisticsReply reply;
    setTargetPLWTCounters(reply, &node);
    EXPECT_EQ(reply.getClearedCongestionCount(), "100");
    EXPECT_EQ(reply.getThrottledUpCount(), "101");
    EXPECT_EQ(reply.getInvalidCRCCount(), "112");
    // 113 to 116 are the delivery counters, not reported.
    EXPECT_EQ(reply.getCongestionClearCount(), "117");
    EXPECT_EQ(reply.getCongestionDeviceSpecificCount(), "121");
    EXPECT_EQ(reply.getPUNCount(), "122");
    EXPECT_EQ(reply.getPUNClearCount(), "123");

    setTargetPLWTCounters(reply, nullptr);
    EXPECT_EQ(reply.getClearedCongestionCount(), "N/A");
    EXPECT_EQ(reply.getPUNClearCount(), "N/A");
}
