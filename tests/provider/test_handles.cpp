#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include "library_double.h"

namespace {

using libdouble::Tree;

constexpr uint8_t kWwpnA[8] = {0x20, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

TEST(Handles, BuildersFollowTheHandleFormats)
{
    Tree tree;
    AdapterEntry *a = tree.adapter("S1");
    PhyPortEntry *p = tree.port(a, 0, 0x3b, 0);
    ProtocolEntry *e = tree.protocol(p, ZDEV_32G_F1, 3, 2, kWwpnA);

    uint64_t adapter = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetAdapterHandle(&adapter, p, &e->ZeltaDevice));
    EXPECT_EQ(0x3B00000002ull, adapter);
    EXPECT_EQ(253403070466ull, adapter);
    p->DeviceNumber = 0x1f;
    KRBN_FC_PRVDR_GetAdapterHandle(&adapter, p, &e->ZeltaDevice);
    EXPECT_EQ(0x1F3B00000002ull, adapter);

    EXPECT_EQ(0x0000000355443322ull, KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice));
    e->ZeltaDevice.DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(0x0000000320004455ull, KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice));

    uint32_t vport = 7;
    KRBN_FC_PRVDR_GetVirtualPortHandle(&vport, kWwpnA, 8);
    EXPECT_EQ(0x20004455u, vport);
    vport = 7;
    KRBN_FC_PRVDR_GetVirtualPortHandle(&vport, kWwpnA, 7);
    EXPECT_EQ(7u, vport);

    const uint8_t id[3] = {1, 2, 3};
    uint32_t target = 9;
    KRBN_FC_PRVDR_GetTargetHandle(&target, id, 3);
    EXPECT_EQ(66051u, target);
    target = 9;
    KRBN_FC_PRVDR_GetTargetHandle(&target, id, 1);
    EXPECT_EQ(9u, target);
}

// Two adapters; the second one's ports share WWPN bytes 4 to 7 with each other.
class Resolver : public ::testing::Test {
protected:
    Tree tree;
    AdapterEntry *a1 = nullptr, *a2 = nullptr;
    ProtocolEntry *nic = nullptr, *p1 = nullptr, *v1 = nullptr, *twinA = nullptr, *twinB = nullptr;

    void SetUp() override
    {
        a1 = tree.adapter("S1");
        PhyPortEntry *port = tree.port(a1, 0, 0x3b, 0);
        const uint8_t nicWwpn[8] = {0x10, 0, 0, 0, 0x10, 0x20, 0x30, 0x40};
        const uint8_t phys[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x81, 0x01};
        const uint8_t virt[8] = {0x29, 0x01, 0, 0x0a, 0xf5, 0xc1, 0x81, 0x02};
        nic = tree.protocol(port, ZDEV_32G_F1, 1, 2, nicWwpn, 1, ZELTA_PROTOCOL_NIC);
        p1 = tree.protocol(port, ZDEV_32G_F1, 1, 2, phys);
        v1 = tree.protocol(port, ZDEV_32G_F1, 9, 5, virt, 3);

        a2 = tree.adapter("S2");
        const uint8_t twin1[8] = {0x21, 0, 0, 0x0a, 0xaa, 0xbb, 0xcc, 0xdd};
        const uint8_t twin2[8] = {0x22, 0, 0, 0x0b, 0xaa, 0xbb, 0xcc, 0xdd};
        twinA = tree.protocol(tree.port(a2, 0, 0x5e, 0), ZDEV_8G_A, 4, 7, twin1);
        twinB = tree.protocol(tree.port(a2, 1, 0x5e, 0), ZDEV_8G_A, 5, 8, twin2);
        tree.install();
    }

    ProtocolEntry *resolve(uint64_t handle, bool adapterMode, KRBN_FC_PRVDR_STATUS want = 0)
    {
        AdapterEntry *a = nullptr;
        PhyPortEntry *p = nullptr;
        ProtocolEntry *e = nullptr;
        EXPECT_EQ(want, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(handle, &a, &p, &e, adapterMode));
        return e;
    }
};

TEST_F(Resolver, AdapterHandleGivesTheAdapterFirstFibreChannelEntry)
{
    uint64_t handle = 0;
    ASSERT_TRUE(PrvdrAdapterHandleOf(a1, &handle));
    EXPECT_EQ(p1, resolve(handle, true));
    // Bits 48 to 63 take part in the compare.
    EXPECT_EQ(nullptr, resolve(handle | 1ull << 48, true, KRBN_FC_PRVDR_NO_HBA));
    ASSERT_TRUE(PrvdrAdapterHandleOf(a2, &handle));
    EXPECT_EQ(twinA, resolve(handle, true));
}

TEST_F(Resolver, PortHandlesResolveByTheWholeHandleFirst)
{
    EXPECT_EQ(p1, resolve(KRBN_FC_PRVDR_GetPortHandle(&p1->ZeltaDevice), false));
    EXPECT_EQ(v1, resolve(KRBN_FC_PRVDR_GetPortHandle(&v1->ZeltaDevice), false));
    // A NIC entry is passed over even when its handle matches.
    EXPECT_EQ(nullptr, resolve(KRBN_FC_PRVDR_GetPortHandle(&nic->ZeltaDevice), false, KRBN_FC_PRVDR_NO_HBA));

    // Both twins resolve to themselves, the second one included.
    EXPECT_EQ(twinA, resolve(KRBN_FC_PRVDR_GetPortHandle(&twinA->ZeltaDevice), false));
    EXPECT_EQ(twinB, resolve(KRBN_FC_PRVDR_GetPortHandle(&twinB->ZeltaDevice), false));
}

TEST_F(Resolver, LowHalfAloneResolvesOnlyWhenUnambiguous)
{
    const uint64_t low = KRBN_FC_PRVDR_GetPortHandle(&p1->ZeltaDevice) & 0xFFFFFFFFull;
    EXPECT_EQ(p1, resolve(low | 0x77ull << 32, false));
    EXPECT_EQ(p1, resolve(low, false));

    // The twins' low half names two ports: refused, outputs untouched.
    const uint64_t twinLow = KRBN_FC_PRVDR_GetPortHandle(&twinA->ZeltaDevice) & 0xFFFFFFFFull;
    AdapterEntry *a = reinterpret_cast<AdapterEntry *>(0x1);
    PhyPortEntry *p = reinterpret_cast<PhyPortEntry *>(0x2);
    ProtocolEntry *e = reinterpret_cast<ProtocolEntry *>(0x3);
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(twinLow | 0x77ull << 32, &a, &p, &e, false));
    EXPECT_EQ(reinterpret_cast<ProtocolEntry *>(0x3), e);
}

TEST_F(Resolver, HandsBackTheWalkedTree)
{
    AdapterEntryList *root = nullptr;
    ProtocolEntry *e = nullptr;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(KRBN_FC_PRVDR_GetPortHandle(&v1->ZeltaDevice), nullptr,
                                                          nullptr, &e, false, &root));
    EXPECT_EQ(tree.root(), root);
}

TEST(ResolverEmpty, NoTreeOrNoAdapterGives114)
{
    Tree tree;
    ProtocolEntry *e = nullptr;
    libdouble::hooks().treeSet = true; // the library hands back no tree
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(1, nullptr, nullptr, &e, false));
    tree.install();
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(1, nullptr, nullptr, &e, true));
    EXPECT_EQ(nullptr, e);
}

TEST_F(Resolver, ByHandleTexts)
{
    const uint64_t handle = KRBN_FC_PRVDR_GetPortHandle(&p1->ZeltaDevice);
    p1->ZeltaDevice.DevicePortProperty.PortState = 1;
    p1->ZeltaDevice.DevicePortProperty.SupportedSpeed = 0x38;
    char text[64] = "untouched";
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortStatus(0, handle, text, sizeof text));
    EXPECT_STREQ("Online", text);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortWWPN(0, handle, text, sizeof text));
    EXPECT_STREQ("21:00:00:0a:f5:c1:81:01", text);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortWWPN(0, handle, text, 9));
    EXPECT_STREQ("21:00:00", text);

    uint32_t speed = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetSupportedSpeedFromPortHandle(0, handle, &speed));
    EXPECT_NE(0u, speed);

    strcpy(text, "untouched");
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetPortStatus(0, 0x1234, text, sizeof text));
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetPortWWPN(0, 0x1234, text, sizeof text));
    EXPECT_STREQ("untouched", text);
    speed = 5;
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetSupportedSpeedFromPortHandle(0, 0x1234, &speed));
    EXPECT_EQ(5u, speed);
}

} // namespace

// A port the last sync kept without a device of the driver (the high half
// of its handle 0) is refused, by its handle and by the low half alone; an
// adapter is reached through its first port that has a device.
TEST(ResolverKept, EntriesWithoutADeviceAreRefused)
{
    Tree tree;
    AdapterEntry *half = tree.adapter("S1");
    const uint8_t keptWwpn[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x91, 0x01};
    const uint8_t liveWwpn[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x91, 0x02};
    ProtocolEntry *kept = tree.protocol(tree.port(half, 0, 0x3b, 0), ZDEV_32G_F1, 0, 2, keptWwpn);
    ProtocolEntry *live = tree.protocol(tree.port(half, 1, 0x3b, 0), ZDEV_32G_F1, 4, 3, liveWwpn);
    AdapterEntry *gone = tree.adapter("S2");
    const uint8_t goneWwpn[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x92, 0x01};
    tree.protocol(tree.port(gone, 0, 0x5e, 0), ZDEV_8G_A, 0, 5, goneWwpn);
    tree.install();

    ProtocolEntry *e = nullptr;
    const uint64_t keptHandle = KRBN_FC_PRVDR_GetPortHandle(&kept->ZeltaDevice);
    ASSERT_EQ(0u, keptHandle >> 32);
    for (const uint64_t handle : {keptHandle, keptHandle | uint64_t{9} << 32}) {
        SCOPED_TRACE(handle);
        e = nullptr;
        EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(handle, nullptr, nullptr, &e, false));
        EXPECT_EQ(nullptr, e);
        KRBN_FC_PRVDR_STATUS answer = 0;
        EXPECT_FALSE(PrvdrResolvePort("test", handle, &e, &answer));
        EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, answer);
    }
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(KRBN_FC_PRVDR_GetPortHandle(&live->ZeltaDevice), nullptr,
                                                          nullptr, &e, false));
    EXPECT_EQ(live, e);

    uint64_t adapter = 0;
    ASSERT_TRUE(PrvdrAdapterHandleOf(half, &adapter));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(adapter, nullptr, nullptr, &e, true));
    EXPECT_EQ(live, e);
    ASSERT_TRUE(PrvdrAdapterHandleOf(gone, &adapter));
    EXPECT_EQ(KRBN_FC_PRVDR_FAILURE, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(adapter, nullptr, nullptr, &e, true));
}

namespace {

constexpr uint8_t kFirst[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x30, 0x01};
constexpr uint8_t kSecond[8] = {0x21, 0x01, 0, 0x0a, 0xf5, 0xc1, 0x30, 0x01}; // bytes 4-7 of kFirst
constexpr uint8_t kAdded[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x40, 0x01};
constexpr uint8_t kOther[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x50, 0x01};
constexpr uint8_t kNewcomer[8] = {0x22, 0, 0, 0x0b, 0xf5, 0xc1, 0x30, 0x01}; // bytes 4-7 of kFirst
constexpr uint8_t kTargetA[8] = {0x50, 0x0a, 0, 0, 0, 0, 0x01, 0x04};
constexpr uint8_t kTargetB[8] = {0x50, 0x0b, 0, 0, 0, 0, 0x01, 0x04};

// The trees of a driver whose syncs renumber its list: each sync installs
// the next one, as a refresh rebuilds the library's tree.
class Renumbering : public ::testing::Test {
protected:
    Tree start, reordered, secondGone, newcomer;
    ProtocolEntry *first0 = nullptr, *second0 = nullptr, *other0 = nullptr;
    ProtocolEntry *added1 = nullptr, *first1 = nullptr, *second1 = nullptr, *other1 = nullptr;
    ProtocolEntry *first2 = nullptr, *new3 = nullptr;
    AdapterEntry *s1At0 = nullptr, *s1At1 = nullptr, *s2At1 = nullptr;

    void SetUp() override
    {
        // S1 (two ports sharing WWPN bytes 4-7), S3.
        s1At0 = start.adapter("S1");
        first0 = start.protocol(start.port(s1At0, 0, 0x3b, 0), ZDEV_32G_F1, 1, 2, kFirst);
        second0 = start.protocol(start.port(s1At0, 1, 0x3b, 0), ZDEV_32G_F1, 2, 3, kSecond);
        start.target(second0, 0x010400, kTargetA);
        other0 = start.protocol(start.port(start.adapter("S3"), 0, 0x5e, 0), ZDEV_8G_A, 3, 4, kOther);

        // S2 added before S1 on S1's bus: S2 takes S1's adapter handle, S1's
        // first port the second's port handle.
        s2At1 = reordered.adapter("S2");
        added1 = reordered.protocol(reordered.port(s2At1, 0, 0x3b, 0), ZDEV_32G_F1, 1, 2, kAdded);
        s1At1 = reordered.adapter("S1");
        first1 = reordered.protocol(reordered.port(s1At1, 0, 0x3c, 0), ZDEV_32G_F1, 2, 3, kFirst);
        second1 = reordered.protocol(reordered.port(s1At1, 1, 0x3c, 0), ZDEV_32G_F1, 3, 4, kSecond);
        reordered.target(second1, 0x010400, kTargetB); // another target at that address
        other1 = reordered.protocol(reordered.port(reordered.adapter("S3"), 0, 0x5e, 0), ZDEV_8G_A, 4, 5, kOther);

        // S1's second port removed; its first back at the front.
        first2 = secondGone.protocol(secondGone.port(secondGone.adapter("S1"), 0, 0x3b, 0), ZDEV_32G_F1, 1, 2,
                                     kFirst);
        // A port of other names in the second port's old place.
        AdapterEntry *s1 = newcomer.adapter("S1");
        newcomer.protocol(newcomer.port(s1, 0, 0x3b, 0), ZDEV_32G_F1, 1, 2, kFirst);
        new3 = newcomer.protocol(newcomer.port(s1, 1, 0x3b, 0), ZDEV_32G_F1, 2, 3, kNewcomer);
        start.install();
    }
    static void sync(Tree &next)
    {
        KrbnFcTreeWriteGuard hold;
        next.install();
    }
    static ProtocolEntry *port(uint64_t handle, KRBN_FC_PRVDR_STATUS want = 0)
    {
        ProtocolEntry *e = nullptr;
        EXPECT_EQ(want, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(handle, nullptr, nullptr, &e, false)) << handle;
        return e;
    }
    static AdapterEntry *adapter(uint64_t handle, KRBN_FC_PRVDR_STATUS want = 0)
    {
        AdapterEntry *a = nullptr;
        EXPECT_EQ(want, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(handle, &a, nullptr, nullptr, true)) << handle;
        return a;
    }
    static ZeltaTarget *target(ProtocolEntry *port, uint32_t handle)
    {
        ProtocolEntry *entry = nullptr;
        uint16_t position = 0;
        return PrvdrFindTarget(port, handle, &entry, &position);
    }
};

} // namespace

// A value handed out names its device through every sync, whoever lists
// meanwhile; a listing hands out another value for a device whose usual
// value names another; a value never handed out resolves while one device
// alone has it.
TEST_F(Renumbering, AValueHandedOutNamesItsDeviceThroughEverySync)
{
    const uint64_t firstHandle = KRBN_FC_PRVDR_GetPortHandle(&first0->ZeltaDevice);
    const uint64_t secondHandle = KRBN_FC_PRVDR_GetPortHandle(&second0->ZeltaDevice);
    const uint64_t otherHandle = KRBN_FC_PRVDR_GetPortHandle(&other0->ZeltaDevice);
    uint64_t s1Handle = 0;
    ASSERT_TRUE(PrvdrHandOutAdapterHandle(s1At0, &s1Handle));
    ASSERT_EQ(0x3B00000002ull, s1Handle);
    const uint32_t targetHandle = PrvdrHandOutTargetHandle(&second0->ZeltaDevice, second0->ZeltaDevice.TargetList.pFirst);
    ASSERT_EQ(0x010400u, targetHandle);
    // A value no listing gave, which names S2's port after the sync.
    const uint64_t madeUp = PrvdrPortHandleOf(&added1->ZeltaDevice);
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_CheckPhyPortHandle(madeUp)); // no port has it yet

    sync(reordered);
    ASSERT_EQ(secondHandle, PrvdrPortHandleOf(&first1->ZeltaDevice));
    uint64_t usual = 0;
    ASSERT_TRUE(PrvdrAdapterHandleOf(s2At1, &usual));
    ASSERT_EQ(s1Handle, usual);

    // Each value reaches the device it was handed out for, under its place now.
    EXPECT_EQ(first1, port(firstHandle));
    EXPECT_EQ(second1, port(secondHandle));
    EXPECT_EQ(other1, port(otherHandle));
    EXPECT_EQ(s1At1, adapter(s1Handle));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CheckPhyPortHandle(secondHandle));
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CheckAdapterHandle(s1Handle));
    // The target handed out is gone from its address; another is there now.
    EXPECT_EQ(nullptr, target(second1, targetHandle));
    EXPECT_EQ(139u, KRBN_FC_PRVDR_CheckTargetHandle(secondHandle, targetHandle));

    // A listing now: the first port's usual value names the second port, S2's
    // usual value S1, the new target's usual value the old one: each gets a
    // value of its own, the same at every listing, which names it.
    const uint64_t firstNow = KRBN_FC_PRVDR_GetPortHandle(&first1->ZeltaDevice);
    EXPECT_NE(secondHandle, firstNow);
    EXPECT_EQ(uint64_t{1} << 62, firstNow & uint64_t{3} << 62);
    EXPECT_EQ(secondHandle & 0xFFFFFFFFull, firstNow & 0xFFFFFFFFull);
    EXPECT_EQ(firstNow, KRBN_FC_PRVDR_GetPortHandle(&first1->ZeltaDevice));
    EXPECT_EQ(first1, port(firstNow));
    EXPECT_EQ(second1, port(secondHandle));
    EXPECT_EQ(KRBN_FC_PRVDR_GetPortHandle(&second1->ZeltaDevice), PrvdrPortHandleOf(&second1->ZeltaDevice));
    // The value a client kept and the one listed now name one port.
    EXPECT_TRUE(KRBN_FC_PRVDR_SamePort(firstHandle, firstNow));
    EXPECT_FALSE(KRBN_FC_PRVDR_SamePort(secondHandle, firstNow));
    EXPECT_FALSE(KRBN_FC_PRVDR_SamePort(madeUp, firstNow));
    uint64_t s2Handle = 0;
    ASSERT_TRUE(PrvdrHandOutAdapterHandle(s2At1, &s2Handle));
    EXPECT_NE(s1Handle, s2Handle);
    EXPECT_EQ(s2At1, adapter(s2Handle));
    EXPECT_EQ(s1At1, adapter(s1Handle));
    const uint32_t targetNow = PrvdrHandOutTargetHandle(&second1->ZeltaDevice, second1->ZeltaDevice.TargetList.pFirst);
    EXPECT_EQ(0x01010400u, targetNow);
    EXPECT_EQ(second1->ZeltaDevice.TargetList.pFirst, target(second1, targetNow));
    EXPECT_EQ(nullptr, target(second1, targetHandle));

    // Never handed out: the port whose handle it is, alone; refused when two
    // ports share its low half.
    EXPECT_EQ(added1, port(madeUp));
    EXPECT_EQ(nullptr, port((secondHandle & 0xFFFFFFFFull) | uint64_t{9} << 32, KRBN_FC_PRVDR_NO_HBA));
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_CheckPhyPortHandle(uint64_t{1} << 62 | 5));

    // Two syncs: the second port removed, then a port of other names in its
    // old place, with its old value. That value is refused, never the newcomer's.
    sync(secondGone);
    EXPECT_EQ(nullptr, port(secondHandle, KRBN_FC_PRVDR_NO_HBA));
    EXPECT_EQ(first2, port(firstHandle));
    EXPECT_EQ(first2, port(firstNow));
    sync(newcomer);
    ASSERT_EQ(secondHandle, PrvdrPortHandleOf(&new3->ZeltaDevice));
    EXPECT_EQ(nullptr, port(secondHandle, KRBN_FC_PRVDR_NO_HBA));
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_CheckPhyPortHandle(secondHandle));
    const uint64_t newHandle = KRBN_FC_PRVDR_GetPortHandle(&new3->ZeltaDevice);
    EXPECT_NE(secondHandle, newHandle);
    EXPECT_EQ(new3, port(newHandle));
    EXPECT_EQ(nullptr, port(secondHandle, KRBN_FC_PRVDR_NO_HBA));
}

// A check hands nothing out: a value checked before a sync names, after it,
// the port whose handle it is then.
TEST_F(Renumbering, ACheckHandsNothingOut)
{
    const uint64_t secondUsual = PrvdrPortHandleOf(&second0->ZeltaDevice);
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CheckPhyPortHandle(secondUsual));
    sync(reordered);
    EXPECT_EQ(first1, port(secondUsual));
    EXPECT_EQ(secondUsual, KRBN_FC_PRVDR_GetPortHandle(&first1->ZeltaDevice));
}
