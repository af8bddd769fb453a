// The QoS model built from a hand-made adapter list: port names, the
// device test, slots and limits, lookups and the write-back.
#include <thread>

#include "qos_fixture.h"

TEST(QoSPortName, ValidityAndText)
{
    struct Case {
        uint8_t w[8];
        uint32_t valid;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {{'0', '0', '0', '0', '0', '0', '0', '0'}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 1}, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.valid, IsWwpnValid(c.w)) << (int)c.w[0] << " " << (int)c.w[7];
    const uint8_t a[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0xAB, 1}, b[8] = {0x29, 0, 0, 0x0a, 0xf5, 0xc1, 0, 2};
    char *first = GetWwpn(a);
    char *second = GetWwpn(b);
    EXPECT_EQ(first, second);
    EXPECT_STREQ("29:00:00:0a:f5:c1:00:02", first);
    EXPECT_STREQ("", GetWwpn(nullptr));
}

TEST(QoSPortName, EachThreadHasItsOwnText)
{
    const uint8_t a[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0xAB, 1}, b[8] = {0x29, 0, 0, 0x0a, 0xf5, 0xc1, 0, 2};
    char *mine = GetWwpn(a);
    std::string theirs;
    char *their_buffer = nullptr;
    std::thread t([&] {
        their_buffer = GetWwpn(b);
        theirs = their_buffer;
    });
    t.join();
    EXPECT_NE(mine, their_buffer);
    EXPECT_STREQ("21:00:00:0a:f5:c1:ab:01", mine);
    EXPECT_EQ("29:00:00:0a:f5:c1:00:02", theirs);
}

TEST(QoSDevices, ListedIdsPassAndOthersAreRefused)
{
    // Exact rows, rows that ignore a variant bit, and ids of no row.
    for (uint32_t id : {ZDEV_8G_A, ZDEV_16G_B, ZDEV_32G_B1, ZDEV_32G_B1X, ZDEV_64G_T1, ZDEV_64G_T1C, ZDEV_64G_T3,
                        ZDEV_64G_SINGLE, ZDEV_64G_T3X})
        EXPECT_EQ(1u, IsQoSSupportedDevice((uint16_t)id)) << std::hex << id;
    for (uint32_t id : {ZDEV_4G_EXTRA, ZDEV_CNA_G2_A, ZDEV_CNA_G3_FCOE, ZDEV_CNA_G3_K901, 0x7280u, 0u})
        EXPECT_EQ(0u, IsQoSSupportedDevice((uint16_t)id)) << std::hex << id;
    EXPECT_EQ(15u, GetDeviceMaxVportsSupportQOS(nullptr));
    EXPECT_EQ(15u, GetMaxVportsSupportQOS(77));
}

TEST_F(QoSListTest, BuildsOneListPerSupportedPhysicalPort)
{
    CoreAdapter *p1 = phys(1);
    CoreAdapter *a = vport(p1, 0, 1, 1, 30);
    CoreAdapter *b = vport(p1, 6, 6, 1, 20, 1, 1);
    // A valid name in a slot whose record is gone: slot filled, no entry.
    name(p1->vPortWWPN[9], 0x77, 0x77);
    CoreAdapter *other = phys(2, ZDEV_CNA_G2_A); // no QoS on this chip
    vport(other, 0, 1, 1, 10);
    CoreAdapter *p3 = phys(3);
    EXPECT_EQ(0u, InitializeQoSList());
    EXPECT_EQ(1u, QoSListInitialized);
    ASSERT_EQ(2, masterList.portCount);
    QoSvPortList *l1 = masterList.index[0];
    EXPECT_EQ(l1, GetPhysicalPortList(p1->WWPN));
    EXPECT_EQ(masterList.index[1], GetPhysicalPortList(p3->WWPN));
    EXPECT_EQ(nullptr, GetPhysicalPortList(other->WWPN));
    EXPECT_EQ(2, l1->NumOfVirtualPorts);
    EXPECT_EQ(0, memcmp(l1->virtualWwpn[9], p1->vPortWWPN[9], 8));
    EXPECT_EQ(0, memcmp(l1->virtualWwpn[6], b->WWPN, 8));
    EXPECT_EQ(l1, GetVirtualPortList(a->WWPN));
    EXPECT_EQ(0, GetVirtualPortListIndex(b->WWPN));
    QoSvPortEntry *eb = GetVirtualPort(b->WWPN);
    ASSERT_NE(nullptr, eb);
    EXPECT_EQ(6, eb->vPortId);
    EXPECT_EQ(20, eb->QoSVal);
    EXPECT_EQ(1, eb->QoSSettingLock);
    EXPECT_EQ(0, eb->QoSBwType);
    EXPECT_EQ(106u, eb->Instance);
    EXPECT_EQ(1, GetVirtualPortIndex(b->WWPN));
    EXPECT_EQ(-1, GetVirtualPortIndex(p1->vPortWWPN[9]));
    EXPECT_EQ(nullptr, GetVirtualPort(p1->vPortWWPN[9]));
    EXPECT_EQ(0, FindTargetVirtualList(eb));
    EXPECT_EQ(1u, IsVirtualListValid(l1));
    EXPECT_EQ(1u, IsVirtualPortValid(eb));
    QoSvPortEntry stranger = *eb;
    EXPECT_EQ(0u, IsVirtualPortValid(&stranger));
    EXPECT_EQ(0, FindTargetVirtualList(&stranger)); // by name and slot, not by address
    EXPECT_EQ(0u, IsVirtualListValid(nullptr));
    // A list by priority has no cap until it turns to bandwidth.
    EXPECT_EQ(0, l1->MaxPercentageBW);
    FreeQoSList();
    EXPECT_EQ(0, masterList.portCount);
    EXPECT_EQ(0u, QoSListInitialized);
    EXPECT_EQ(nullptr, GetVirtualPortList(a->WWPN));
}

TEST_F(QoSListTest, EmptyAdapterListLeavesTheFlag)
{
    EXPECT_EQ(0u, InitializeQoSList());
    EXPECT_EQ(0u, QoSListInitialized);
    EXPECT_EQ(0u, CommitChangesToAdapterList());
}

TEST_F(QoSListTest, ListHoldsAtMost126Entries)
{
    phys(1);
    InitializeQoSList();
    QoSvPortList *l = masterList.index[0];
    QoSvPortEntry e;
    memset(&e, 0, sizeof(e));
    e.QoSSettingEnable = 1;
    for (int i = 0; i < 126; i++) {
        e.WWPN[7] = (uint8_t)i;
        ASSERT_EQ(0u, AddVirtualPortToVirtualList(l, &e)) << i;
    }
    EXPECT_EQ(11u, AddVirtualPortToVirtualList(l, &e));
    EXPECT_EQ(126, l->NumOfVirtualPorts);
    EXPECT_EQ(16u, AddVirtualPortToVirtualList(l, nullptr));
    EXPECT_EQ(16u, AddVirtualPortToVirtualList(nullptr, &e));
    EXPECT_EQ(13u, CreateVirtualPortList(&l, nullptr, nullptr));
}

TEST_F(QoSListTest, AtMost64PhysicalPortsInAdapterListOrder)
{
    for (uint8_t n = 1; n <= 66; n++)
        phys(n);
    InitializeQoSList();
    ASSERT_EQ(64, masterList.portCount);
    EXPECT_EQ(1, masterList.index[0]->WWPN[6]);
    EXPECT_EQ(64, masterList.index[63]->WWPN[6]);
}

TEST_F(QoSListTest, CommitWritesTheModelIntoTheAdapterList)
{
    CoreAdapter *p1 = phys(1);
    CoreAdapter *a = vport(p1, 0, 1, 0, 3);
    CoreAdapter *b = vport(p1, 1, 2, 0, 2);
    CoreAdapter *p2 = phys(2);
    CoreAdapter *c = vport(p2, 0, 1, 1, 40);
    InitializeQoSList();
    ASSERT_EQ(0u, SetListQoSType(GetPhysicalPortList(p2->WWPN), 1));
    ASSERT_EQ(0u, SetListBwType(GetPhysicalPortList(p2->WWPN), 1));
    p1->QoSType = 7; // a priority list sets the physical port's values
    p2->QoSVal = 9;
    EXPECT_EQ(0u, CommitChangesToAdapterList());
    EXPECT_EQ(0, p1->QoSType);
    EXPECT_EQ(1, val(p1));
    EXPECT_EQ(3, val(a));
    EXPECT_EQ(1, val(b)); // not a priority level
    EXPECT_EQ(1, p2->QoSType);
    EXPECT_EQ(0, val(p2));
    EXPECT_EQ(40, val(c));
    EXPECT_EQ(1, c->QoSBandwidthType);
}

TEST_F(QoSListTest, RebuildFlag)
{
    EXPECT_EQ(1u, GetUpdateQoSListStatus());
    SetUpdateQoSListStatus(0);
    EXPECT_EQ(0u, GetUpdateQoSListStatus());
}
