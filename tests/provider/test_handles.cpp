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

// A sync that adds an adapter before the others renumbers the driver's
// list: the second of two ports sharing WWPN bytes 4-7 has its handle given
// to the first. That handle is refused as unknown until a listing hands it
// out for the first port; a handle that still names its own port is not.
TEST(MovedHandles, AHandleASyncGaveToAnotherPortIsRefusedUntilListedAgain)
{
    const uint8_t first[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x30, 0x01};
    const uint8_t second[8] = {0x21, 0x01, 0, 0x0a, 0xf5, 0xc1, 0x30, 0x01};
    const uint8_t added[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x40, 0x01};
    const uint8_t other[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x50, 0x01};
    Tree before, after;
    AdapterEntry *a = before.adapter("S1");
    before.protocol(before.port(a, 0, 0x3b, 0), ZDEV_32G_F1, 1, 2, first);
    ProtocolEntry *secondBefore = before.protocol(before.port(a, 1, 0x3b, 0), ZDEV_32G_F1, 2, 3, second);
    ProtocolEntry *otherBefore = before.protocol(before.port(before.adapter("S3"), 0, 0x5e, 0), ZDEV_8G_A, 3, 4, other);
    before.install();
    const uint64_t secondHandle = KRBN_FC_PRVDR_GetPortHandle(&secondBefore->ZeltaDevice);
    const uint64_t otherHandle = KRBN_FC_PRVDR_GetPortHandle(&otherBefore->ZeltaDevice);

    after.protocol(after.port(after.adapter("S2"), 0, 0x1a, 0), ZDEV_32G_F1, 1, 2, added);
    AdapterEntry *b = after.adapter("S1");
    ProtocolEntry *firstAfter = after.protocol(after.port(b, 0, 0x3b, 0), ZDEV_32G_F1, 2, 3, first);
    after.protocol(after.port(b, 1, 0x3b, 0), ZDEV_32G_F1, 3, 4, second);
    ProtocolEntry *otherAfter = after.protocol(after.port(after.adapter("S3"), 0, 0x5e, 0), ZDEV_8G_A, 4, 5, other);
    {
        KrbnFcTreeWriteGuard hold;
        PrvdrNoteMovedHandles([&] { after.install(); });
    }
    ASSERT_EQ(secondHandle, PrvdrPortHandleOf(&firstAfter->ZeltaDevice));

    ProtocolEntry *e = nullptr;
    EXPECT_EQ(KRBN_FC_PRVDR_NO_HBA, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(secondHandle, nullptr, nullptr, &e, false));
    EXPECT_EQ(nullptr, e);
    // The other adapter's port kept its names under a new driver's handle:
    // its old handle still reaches it by the low half.
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(otherHandle, nullptr, nullptr, &e, false));
    EXPECT_EQ(otherAfter, e);

    EXPECT_EQ(secondHandle, KRBN_FC_PRVDR_GetPortHandle(&firstAfter->ZeltaDevice)); // a listing hands it out
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(secondHandle, nullptr, nullptr, &e, false));
    EXPECT_EQ(firstAfter, e);
    PrvdrForgetMovedHandles();
}
