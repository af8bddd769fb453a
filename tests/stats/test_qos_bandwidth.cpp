// The bandwidth arithmetic of one physical port's vPorts: raises that take
// from the others, the overflow refusal, value checks, line rates and the
// speed conversions.
#include "qos_fixture.h"

namespace {

class Bandwidth : public QoSListTest {
  protected:
    CoreAdapter *p_ = nullptr;
    // Points into the QoS model that InitializeQoSList builds; the fixture does not free it here.
    QoSvPortList *list_ = nullptr;

    struct Port {
        int16_t value;
        uint16_t lock;
        uint16_t enable;
    };

    // One physical port whose vPorts (ids 1, 2, ...) share by percent.
    void shares(std::initializer_list<Port> ports)
    {
        p_ = phys(1);
        int slot = 0;
        for (const Port &q : ports) {
            vport(p_, slot, (uint16_t)(slot + 1), 1, q.value, q.lock, q.enable);
            slot++;
        }
        // The model is built from the adapter list, so the vPorts must be in place before this
        // call and the lookup must follow it.
        InitializeQoSList();
        list_ = GetPhysicalPortList(p_->WWPN);
        ASSERT_NE(nullptr, list_);
        ASSERT_EQ(0u, SetListQoSType(list_, 1));
        ASSERT_EQ(0u, SetListBwType(list_, 1));
    }
    // Walks from the head without an end check, so i must be below the number of vPorts given to
    // shares().
    QoSvPortEntry *entry(int i)
    {
        QoSvPortEntry *e = list_->pHead;
        while (i-- > 0)
            e = e->pNext;
        return e;
    }
    std::vector<int> values()
    {
        std::vector<int> v;
        for (QoSvPortEntry *e = list_->pHead; e != nullptr; e = e->pNext)
            v.push_back(e->QoSVal);
        return v;
    }
};

} // namespace

// Raising 30 to 50 needs 20 points, and the two others give 10 each. Raising it to 51 needs 21:
// the first in the list gives 11 and the second 10, which leaves 19 and 30.
TEST_F(Bandwidth, RaiseTakesFromTheOthersOnePointPerPassInListOrder)
{
    struct Case {
        int raise_to;
        std::vector<int> after;
    } cases[] = {{50, {50, 20, 30}}, {51, {51, 19, 30}}};
    for (const Case &c : cases) {
        // The raise changes the shares, so each case builds its own list and drops it again at the
        // end of the loop.
        SetUp();
        shares({{30, 0, 1}, {30, 0, 1}, {40, 0, 1}});
        EXPECT_EQ(100, list_->MaxPercentageBW);
        uint32_t changed = 0;
        EXPECT_EQ(0u, SetPercentBwFor(entry(0), list_, c.raise_to, &changed)) << c.raise_to;
        EXPECT_EQ(c.after, values()) << c.raise_to;
        EXPECT_EQ(1u, changed);
        TearDown();
    }
}

TEST_F(Bandwidth, IntegerStealFactorScalesOthersToNothing)
{
    shares({{60, 0, 1}, {40, 0, 1}});
    // The changed flag is optional; null is accepted.
    EXPECT_EQ(0u, SetPercentBwFor(entry(0), list_, 80, nullptr));
    // The other vPort gives up its whole 40 although the raise needs 20, so the shares add up to
    // 80 afterwards.
    EXPECT_EQ((std::vector<int>{80, 0}), values());
}

TEST_F(Bandwidth, RaiseBeyondTheFreeShareIsRefused)
{
    shares({{60, 0, 1}, {40, 1, 1}});
    uint32_t changed = 0;
    // The locked 40 cannot be taken, which leaves 100 - 40 = 60 as the most this vPort can get. A
    // request for 80 is refused before anything is changed.
    EXPECT_EQ(378u, SetPercentBwFor(entry(0), list_, 80, &changed));
    EXPECT_EQ((std::vector<int>{60, 40}), values());
    EXPECT_EQ(0u, changed);
    EXPECT_EQ(60, GetMaxQoSBandWidthValue(entry(0)->WWPN, 1));
    EXPECT_EQ(0, GetMaxQoSBandWidthValue(entry(0)->WWPN, 0xFFFF));
    EXPECT_EQ(0, GetMaxQoSBandWidthValue(entry(0)->WWPN, 0));
}

TEST_F(Bandwidth, DecreaseLeavesTheOthersAlone)
{
    shares({{50, 0, 1}, {30, 0, 1}, {20, 0, 1}});
    uint32_t changed = 0;
    EXPECT_EQ(0u, SetPercentBwFor(entry(0), list_, 30, &changed));
    EXPECT_EQ((std::vector<int>{30, 30, 20}), values());
    // The flag tells whether other vPorts were changed, not the one being set. The 20 points given
    // up here are not handed out.
    EXPECT_EQ(0u, changed);
    EXPECT_EQ(100, list_->MaxRemainingPercentageBW); // unlocked shares are not subtracted
}

TEST_F(Bandwidth, FailedFinalStoreRestoresTheOthers)
{
    shares({{10, 0, 1}, {50, 0, 1}, {50, 0, 1}});
    // The raised vPort is by priority, so its own store is refused after
    // the others were trimmed.
    entry(0)->QoSType = 0;
    // The shares start at 110, so a raise to 40 has to trim the others first. When the last store
    // fails, their earlier values are written back.
    EXPECT_EQ(374u, SetPercentBwFor(entry(0), list_, 40, nullptr));
    EXPECT_EQ((std::vector<int>{10, 50, 50}), values());
}

TEST_F(Bandwidth, ValueAndTypeChecks)
{
    shares({{30, 0, 1}, {20, 0, 1}});
    QoSvPortEntry *e = entry(0);
    EXPECT_EQ(376u, SetQoSValType(e, list_, 101));
    EXPECT_EQ(376u, SetQoSValType(e, list_, -1));
    EXPECT_EQ(30, e->QoSVal);
    // This setter checks the range 0 to 100 and not the sum: 100 is accepted beside the other
    // vPort's 20.
    EXPECT_EQ(0u, SetQoSValType(e, list_, 100));
    EXPECT_EQ(374u, SetQosType(e, 2));
    EXPECT_EQ(374u, SetBwType(e, 3));
    EXPECT_EQ(374u, SetPriority(e, 3)); // by bandwidth
    EXPECT_EQ(374u, SetListQoSType(list_, 2));
    EXPECT_EQ(374u, SetListBwType(list_, 0));
    EXPECT_EQ(376u, SetMaxPercentageBW(list_, 101));
    // Turning the list to priority also turns its entries, which is why SetPriority gets past the
    // type check from here on and SetQoSValType no longer does.
    ASSERT_EQ(0u, SetListQoSType(list_, 0));
    EXPECT_EQ(1, list_->QoSVal);
    EXPECT_EQ(375u, SetPriority(e, 2));
    EXPECT_EQ(0u, SetPriority(e, 5));
    EXPECT_EQ(374u, SetQoSValType(e, list_, 10)); // by priority
    QoSvPortList other;
    memset(&other, 0, sizeof(other));
    EXPECT_EQ(10u, SetListQoSType(&other, 1));
    EXPECT_EQ(10u, LockVirtualPort(e, &other));
    EXPECT_EQ(10u, CalculateRemainingPercentageBW(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, InitializePortListValues(nullptr));
}

TEST_F(Bandwidth, LockEnableAndVPortsOutsideQoS)
{
    shares({{30, 0, 0}, {20, 0, 1}});
    QoSvPortEntry *e = entry(0);
    // A disabled vPort's share is reserved, so the free share can go negative.
    list_->MaxPercentageBW = 20;
    EXPECT_EQ(0u, CalculateRemainingPercentageBW(list_));
    EXPECT_EQ(-10, list_->MaxRemainingPercentageBW);
    list_->MaxPercentageBW = 100;
    EXPECT_EQ(0u, LockVirtualPort(entry(1), list_));
    // 100 less the disabled vPort's 30 and the locked vPort's 20 leaves 50.
    EXPECT_EQ(50, list_->MaxRemainingPercentageBW);
    EXPECT_EQ(1u, GetNumOfLockedPorts(list_));
    EXPECT_EQ(1, GetNumOfUnlockedPorts(list_));
    EXPECT_EQ(20, GetLockedPercentBw(list_));
    EXPECT_EQ(30, GetUnlockedPercentBw(list_));
    EXPECT_EQ(1u, GetUnlockedReservedPercentBw(entry(1), list_));
    // The second argument is added to the shares in the list: 30 + 20 + 20 is 70. Once the first
    // entry is outside QoS, its 30 drops out and 40 remains.
    EXPECT_EQ(70, GetTotalPercentageBW(list_, 20));
    EXPECT_EQ(0u, EnableVirtualPort(e, list_));
    EXPECT_EQ(1u, IsVirtualPortEnabled(e));
    EXPECT_EQ(0u, DisableVirtualPort(e, list_));
    e->vPortId = 15;
    EXPECT_EQ(379u, EnableVirtualPort(e, list_));
    EXPECT_EQ(381u, LockAndEnableVirtualPort(e, list_));
    EXPECT_EQ(381u, UnlockAndEnableVirtualPort(nullptr, list_));
    // The refused calls leave the entry locked but not enabled.
    EXPECT_EQ(1u, IsVirtualPortLocked(e));
    EXPECT_EQ(0u, IsVirtualPortEnabled(e));
    // Entries outside QoS do not count in the running total.
    e->QoSSettingEnable = 2;
    EXPECT_EQ(40, GetTotalPercentageBW(list_, 20));
}

TEST_F(Bandwidth, EnableOverflowZeroesTheShare)
{
    shares({{70, 1, 1}, {40, 1, 0}});
    list_->MaxPercentageBW = 100;
    // Enabling the second locked vPort lifts the locked share to 110.
    EXPECT_EQ(0u, EnableVirtualPort(entry(1), list_));
    // 70 + 40 is above 100, so the newly enabled vPort loses its share. The call still returns 0,
    // and the value has to be read back to notice.
    EXPECT_EQ(0, entry(1)->QoSVal);
}

TEST(QoSRates, LineRatesAndConversions)
{
    struct Rate {
        uint32_t speed;
        float rate;
    } rates[] = {{1, 1.0625f}, {2, 2.125f}, {4, 4.25f},   {8, 8.5f},    {10, 10.52f}, {16, 14.025f},
                 {32, 28.05f}, {64, 57.8f}, {128, 231.2f}, {256, 231.2f}, {20, 21.04f}, {0, 21.04f}};
    for (const Rate &r : rates)
        EXPECT_FLOAT_EQ(r.rate, GetQoSMaxLineRate(r.speed)) << r.speed;
    // 5 percent of 8.5 is 0.425, and the result is that times 1.024; 50 percent gives the plain
    // 4.25.
    EXPECT_NEAR(0.4352f, PercentageToSpeed(5, 8), 1e-6);
    EXPECT_FLOAT_EQ(4.25f, PercentageToSpeed(50, 8));
    // Percentages are cut, not rounded: 7.0 / 14.025 is 49.9 percent and gives 49.
    EXPECT_EQ(49, SpeedToPercentage(16, 7.0f));
    EXPECT_EQ(47, SpeedToPercentage(8, 4.0f));
    EXPECT_EQ(3, SpeedToPercentage(16, 0.5f));
}

TEST(QoSRates, CompareBwPutsLargerSharesAndIdsFirst)
{
    // The larger share goes first, and between the two shares of 20 the larger id, 5. Without that
    // second key qsort could leave equal shares in either order.
    QoSBwCandidate c[] = {{3, 20}, {5, 20}, {1, 40}};
    qsort(c, 3, sizeof(c[0]), CompareBw);
    EXPECT_EQ(1, c[0].vPortId);
    EXPECT_EQ(5, c[1].vPortId);
    EXPECT_EQ(3, c[2].vPortId);
}
