// Firmware private statistics by chip kind, with and without a record,
// and a failed read.
#include "portstats_fixture.h"

namespace {

class PrivateStats : public PortStatsTest {
protected:
    // Word i holds 0x1000 + i, so a value read back tells which word it came from. The description
    // is taken by value and returned, so calls can be nested to fill several ports.
    static json with_private_stats(json desc, int port)
    {
        std::vector<uint32_t> words(64, 0);
        for (uint32_t i = 0; i < 64; i++)
            words[i] = 0x1000 + i;
        // P64 is port 0 of the second adapter; the other ports sit on the first adapter under
        // their own number.
        desc["adapters"][port == P64 ? 1 : 0]["ports"][port == P64 ? 0 : port]["private_statistics"] = words;
        return desc;
    }
};

TEST_F(PrivateStats, RecordByChipKind)
{
    use(with_private_stats(with_private_stats(base(), P32), P64));
    for (int port : {P32, P64}) {
        CoreDevice *d = open_dev(port);
        FwPrivStatsRecord rec;
        // The fill makes untouched bytes visible: Words62 reads zero afterwards, so the call
        // cleared it and did not just skip it.
        memset(&rec, 0xEE, sizeof(rec));
        EXPECT_EQ(0u, GetAdapterFwPrivateStatsData(d, &rec, sizeof(rec))) << port;
        // 0x1018 is word 24. The highest field checked, 0x103D, is word 61, the last of the 62
        // taken from the firmware.
        EXPECT_EQ(0x1018u, rec.SyStatProtocolErr);
        EXPECT_EQ(0x101Fu, rec.SyStatELSProtoErr);
        EXPECT_EQ(0x103Au, rec.SyStatFECCorrErr);
        EXPECT_EQ(0x103Bu, rec.SyStatFECUncorrErr);
        EXPECT_EQ(0x103Cu, rec.SyStatFpmRcvdBufCrLostDrv);
        EXPECT_EQ(0x103Du, rec.SyStatFpmXmitCrLostDrv);
        EXPECT_EQ(0x1000u, rec.Words0[0]);
        // Only the first 62 words come from the firmware.
        EXPECT_EQ(0u, rec.Words62[0]);
        EXPECT_EQ(0u, rec.Words62[65]);
        // This read moves the same StatPrevPollTime that the port statistics poll uses.
        EXPECT_EQ(1700000000u, d->StatPrevPollTime);
    }
}

TEST_F(PrivateStats, OtherChipKindsWithoutADriverCall)
{
    struct Case {
        int port;
        uint16_t device_id; // 0: the fixture's port
        uint32_t result;
    } cases[] = {{P16, 0, 7}, {P8, 0, 7}, {-1, ZDEV_CNA_G4_A, 7}, {-1, ZDEV_CNA_G3_C, 7}};
    for (const Case &c : cases) {
        CoreDevice *d = c.port >= 0 ? open_dev(c.port) : bare_dev(c.device_id);
        clear_trace();
        FwPrivStatsRecord rec = {};
        EXPECT_EQ(c.result, GetAdapterFwPrivateStatsData(d, &rec, sizeof(rec)));
        // The chip kind is checked before the driver is reached, so a refused device costs no
        // call.
        EXPECT_EQ(0u, calls_of(XOV_CB_PRIV_STATS));
    }
    EXPECT_EQ(8u, GetAdapterFwPrivateStatsData(nullptr, nullptr, 0));
}

// Without a buffer the read still goes to the driver and still counts as a poll for the pacing.
TEST_F(PrivateStats, NullRecordOnlyMovesThePollTime)
{
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsData(d, nullptr, 512));
    EXPECT_EQ(1700000000u, d->StatPrevPollTime);
    EXPECT_EQ(1u, calls_of(XOV_CB_PRIV_STATS));
}

TEST_F(PrivateStats, SecondReadInTheSameSecondWaitsSetRate)
{
    AddUserDataForHBAStatistics("SR", "7", USER_STAT_OPTIONS);
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsData(d, nullptr, 512));
    // StatPrevPollTime equals the current second, so this call sleeps 7 seconds on the standing
    // clock before it reads.
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsData(d, nullptr, 512));
    // The poll time is the one read before the wait.
    EXPECT_EQ(1700000000u, d->StatPrevPollTime);
    EXPECT_EQ(1700000007, (long long)fcm::now());
}

// A paced read in the same second answers the wait without reading or
// sleeping; after its caller's wait it reads without another and keeps the
// time the wait was found at, as the read that waits itself.
TEST_F(PrivateStats, PacedSecondReadLeavesTheWaitToItsCaller)
{
    use(with_private_stats(base(), P32));
    AddUserDataForHBAStatistics("SR", "7", USER_STAT_OPTIONS);
    CoreDevice *d = open_dev(P32);
    ZeltaStatsPace pace = {};
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsDataPaced(d, nullptr, 512, &pace));
    EXPECT_EQ(0u, pace.Wait);

    clear_trace();
    pace = {};
    FwPrivStatsRecord rec;
    memset(&rec, 0xEE, sizeof(rec));
    // The result is 0 although nothing was read, so the caller must check Wait before it uses the
    // record.
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsDataPaced(d, &rec, 512, &pace));
    EXPECT_EQ(7u, pace.Wait);
    EXPECT_EQ(0u, calls_of(XOV_CB_PRIV_STATS));
    EXPECT_EQ(0xEEEEEEEEu, rec.SyStatFECCorrErr);
    EXPECT_EQ(1700000000, (long long)fcm::now()) << "slept";

    fcm::sleep_us(7000000ULL);
    pace.Waited = 1;
    EXPECT_EQ(0u, GetAdapterFwPrivateStatsDataPaced(d, &rec, 512, &pace));
    EXPECT_EQ(0u, pace.Wait);
    EXPECT_EQ(1u, calls_of(XOV_CB_PRIV_STATS));
    EXPECT_EQ(0x103Au, rec.SyStatFECCorrErr);
    EXPECT_EQ(1700000007, (long long)fcm::now()) << "waited again";
    EXPECT_EQ(1700000000u, d->StatPrevPollTime);
}

TEST_F(PrivateStats, FailedReadLeavesTheRecord)
{
    use(fault(base(), XOV_CB_PRIV_STATS, P32, 5));
    CoreDevice *d = open_dev(P32);
    FwPrivStatsRecord rec;
    memset(&rec, 0xEE, sizeof(rec));
    EXPECT_EQ(246u, GetAdapterFwPrivateStatsData(d, &rec, sizeof(rec)));
    EXPECT_EQ(0xEEEEEEEEu, rec.SyStatFECCorrErr);
    // A failed read does not count as a poll: the time stays at zero.
    EXPECT_EQ(0u, d->StatPrevPollTime);
}

} // namespace
