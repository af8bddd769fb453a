// The congestion operations of the provider: the target entries built from
// the library's statistics list, and, over the simulated adapters, the
// state queries that refresh the library's records racing profile changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "provider_sim_fixture.h"

namespace {

// A statistics list of the port's entry and `targets` target entries.
struct StatsList {
    // Sized once in the constructor and not changed after it: the Next pointers lead into this
    // storage, so growing the vector would break the chain, and a copied StatsList would still
    // point into the first one.
    std::vector<ScmrStatisticsEntry> entries;
    explicit StatsList(size_t targets) : entries(targets + 1)
    {
        for (size_t i = 0; i < entries.size(); i++) {
            ScmrStatisticsEntry &e = entries[i];
            memset(&e, 0, sizeof e);
            // Entry 0 is the port with id 128; targets carry their index, so two targets give 128,
            // 1, 2.
            e.EntryId = i == 0 ? 128 : static_cast<uint32_t>(i);
            e.WWPN[7] = static_cast<uint8_t>(i);
            e.PortId[2] = static_cast<uint8_t>(i);
            // Fills 26 counters in a row, which needs them to lie together from
            // CongestionAlarmCount on. No value repeats within a small list: in entry 2 the
            // counter at k = 3 holds 2003, so a copy from a wrong field or entry shows up.
            uint64_t *c = &e.CongestionAlarmCount;
            for (size_t k = 0; k < 26; k++)
                c[k] = 1000 * i + k;
            snprintf(e.Time, sizeof e.Time, "12/27/2026 07:%02u:00", static_cast<unsigned>(i % 60));
            // The last entry keeps the null Next from the memset, which ends the list.
            if (i + 1 < entries.size())
                e.Next = &entries[i + 1];
        }
    }
    const ScmrStatisticsEntry *head() const { return entries.data(); }
};

} // namespace

TEST(TargetPLWTStatsList, SkipsThePortAndCopiesEachTargetByName)
{
    StatsList stats(2);
    // The last byte stays 0, so the source text is terminated and longer than the room in the
    // result.
    memset(stats.entries[1].Message, 'm', sizeof stats.entries[1].Message - 1);
    snprintf(stats.entries[2].Message, sizeof stats.entries[2].Message, "%s", "Failed");

    TSSR_ZELTA_TARGET_PLWT_STATS *list = nullptr;
    uint32_t count = 99;
    KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(stats.head(), &list, &count);
    ASSERT_EQ(2u, count);
    ASSERT_NE(nullptr, list);
    const TSSR_ZELTA_TARGET_PLWT_STATS *t = list;
    for (uint32_t i = 1; i <= 2; i++, t = t->pNext) {
        // Stops before a null entry is read, should the list be shorter than its count.
        ASSERT_NE(nullptr, t);
        const ScmrStatisticsEntry &e = stats.entries[i];
        EXPECT_EQ(0, memcmp(t->PortName, e.WWPN, 8)) << i;
        EXPECT_EQ(e.PortId[2], t->PortID[2]);
        EXPECT_STREQ(e.Time, t->TimeStamp);
        // The library keeps throttled down before up, delivery after the
        // link integrity counters.
        EXPECT_EQ(e.ThrottledUpCount, t->ThrottledUpCount);
        EXPECT_EQ(e.ThrottledDownCount, t->ThrottledDownCount);
        EXPECT_EQ(e.LinkDeviceSpecificEvent, t->LinkDeviceSpecificEvent);
        EXPECT_EQ(e.DeliveryFailureDeviceSpecificCount, t->DeliveryFailureDeviceSpecificCount);
        EXPECT_EQ(e.CongestionClearCount, t->PeerCongestionClearCount);
        EXPECT_EQ(e.CongestionDeviceSpecificCount, t->PeerCongestionDeviceSpecificCount);
        EXPECT_EQ(e.PunCount, t->PUNCount);
        EXPECT_EQ(e.PunClearCount, t->PUNClearCount);
    }
    EXPECT_EQ(nullptr, t);
    // The message is cut to the entry's 128 bytes.
    EXPECT_EQ(127u, strlen(list->Message));
    EXPECT_STREQ("Failed", list->pNext->Message);
    // The caller frees the result, and does so before list is used again, since the next call
    // overwrites the pointer.
    KRBN_FC_PRVDR_FreeTargetPLWTStatsList(list);

    // Only the port, or no list: an empty result.
    StatsList alone(0);
    // list still holds the freed pointer and count the 2 from before, so the call has to write
    // both even when there is nothing to return.
    KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(alone.head(), &list, &count);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count);
    KRBN_FC_PRVDR_PerapareTargetPLWTStatsList(nullptr, &list, &count);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count);
    KRBN_FC_PRVDR_FreeTargetPLWTStatsList(nullptr);
}

namespace {

class SimCongestion : public ProviderSimTest {
protected:
    void SetUp() override
    {
        // The simulated adapters are chosen after the base is set up and before the provider loads
        // its library; a failed load ends the test before its body runs.
        ProviderSimTest::SetUp();
        use(fixture("e2e-congestion.json"));
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    }

    // Finds a port by the last two bytes of its name, 0x32 and the given one. Returns 0 when the
    // list can't be read or no port matches, so callers check for 0 first.
    static uint64_t portHandle(uint8_t last)
    {
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        uint32_t count = 0;
        uint64_t handle = 0;
        if (KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0) == 0)
            for (const TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext)
                if (p->PortName[6] == 0x32 && p->PortName[7] == last)
                    handle = p->PhyPortHandle;
        KRBN_FC_PRVDR_FreePortList(ports);
        return handle;
    }
};

} // namespace

// One thread switches the profile while the other reads the port's and the target's state; each
// query must succeed and still read Congested.
TEST_F(SimCongestion, StateQueriesRaceProfileChanges)
{
    const uint64_t port = portHandle(0x01);
    ASSERT_NE(0u, port);
    const uint32_t target = 0x010601;
    // Both threads count here, hence the atomic. The loops count failures and don't assert,
    // because an ASSERT would leave the test before the join and destroy a running thread.
    std::atomic<int> failures{0};
    std::thread writer([&] {
        // Even rounds write 1 and odd rounds 3. The last round is 19, so the profile left behind
        // is 3, read back below as Aggressive.
        for (int i = 0; i < 20; i++)
            if (KRBN_FC_PRVDR_SetPortPLWTProfileActivation(0, port, i % 2 ? 3 : 1) != 0)
                failures++;
    });
    for (int i = 0; i < 20; i++) {
        TSSR_ZELTA_PORT_PLWT_CHECK check;
        // Cleared in each round, or the Congested of the round before could hide a text that was
        // not written.
        memset(&check, 0, sizeof check);
        if (KRBN_FC_PRVDR_GetPortPLWTCheck(0, port, &check) != 0 || strcmp(check.CongestionCurrentState, "Congested"))
            failures++;
        TSSR_ZELTA_TARGET_PLWT_STATE state;
        memset(&state, 0, sizeof state);
        if (KRBN_FC_PRVDR_GetTargetPLWTCheck(0, port, target, &state) != 0 || strcmp(state.CurrentState, "Congested"))
            failures++;
    }
    // Joined before the count and the profile are read, so that the writer's last change is done.
    writer.join();
    EXPECT_EQ(0, failures.load());

    TSSR_ZELTA_PORT_PLWT_PROFILE profile;
    ASSERT_EQ(0u, KRBN_FC_PRVDR_GetPortPLWTProfile(0, port, &profile));
    EXPECT_STREQ("Aggressive", profile.ProfileActivation);
    EXPECT_STREQ("NVRAM", profile.ProfileManagement);
    EXPECT_STREQ("01:01:00", profile.PortID);
    EXPECT_STREQ("21:00:00:0a:f5:c1:32:01", profile.PortName);

    // A target the port does not see.
    TSSR_ZELTA_TARGET_PLWT_STATE state;
    // The pattern shows that a refusal with 139 leaves the caller's structure as it was; 0x5a is
    // still there afterwards.
    memset(&state, 0x5a, sizeof state);
    EXPECT_EQ(139u, KRBN_FC_PRVDR_GetTargetPLWTCheck(0, port, 0x010699, &state));
    EXPECT_EQ(0x5a, state.NodeName[0]);
}
