// The device, target and LUN lists.
#include "test_util.h"

// Checks the list invariants: count, ends and both directions of links.
template <typename T>
static void expect_linked(uint32_t count, T *head, T *tail)
{
    uint32_t n = 0;
    T *prev = nullptr;
    for (T *r = head; r != nullptr; r = r->Next) {
        EXPECT_EQ(prev, r->Prev);
        prev = r;
        n++;
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(prev, tail);
}

class DevList : public testing::Test {
  protected:
    void TearDown() override
    {
        capture([] { RemoveAllDevicesFromDeviceList(); });
    }
};

TEST_F(DevList, AddRefusesDuplicatesByAllThreeKeys)
{
    CoreDevice *a = make_device(1);
    ASSERT_EQ(0u, AddDeviceToDeviceList(a));

    struct Case {
        const char *what;
        int field; // 0 wwnn, 1 wwpn, 2 port id, -1 none
        uint32_t want;
    } cases[] = {
        {"same device", -1, 0xFFFFFFFFu},
        {"other WWNN", 0, 0},
        {"other WWPN", 1, 0},
        {"other port id", 2, 0},
    };
    uint32_t expected_count = 1;
    for (const Case &c : cases) {
        CoreDevice *d = make_device(1);
        if (c.field == 0)
            d->DeviceNodeProperty.WWNN[0] ^= 0xFF;
        if (c.field == 1)
            d->DevicePortProperty.WWPN[0] ^= 0xFF;
        if (c.field == 2)
            d->DevicePortProperty.PortId[1] ^= 0xFF;
        uint32_t rc = AddDeviceToDeviceList(d);
        EXPECT_EQ(c.want, rc) << c.what;
        if (rc == 0)
            expected_count++;
        else
            CoreFree(d); // a refused record stays the caller's
        EXPECT_EQ(expected_count, GetDeviceList()->DeviceCount) << c.what;
    }
    CoreDeviceList *l = GetDeviceList();
    expect_linked(l->DeviceCount, l->DeviceHead, l->DeviceTail);
    EXPECT_EQ(a, l->DeviceHead);
    EXPECT_EQ(0xFFFFFFFFu, AddDeviceToDeviceList(nullptr));
}

TEST_F(DevList, FindDevice)
{
    CoreDevice *a = make_device(1), *b = make_device(2);
    AddDeviceToDeviceList(a);
    AddDeviceToDeviceList(b);
    CoreDevice key = *b; // a record of another origin
    key.Next = key.Prev = nullptr;
    EXPECT_EQ(b, FindDeviceInDeviceList(&key));
    key.DevicePortProperty.PortId[2] ^= 1;
    EXPECT_EQ(nullptr, FindDeviceInDeviceList(&key));
    EXPECT_EQ(nullptr, FindDeviceInDeviceList(nullptr));

    uint8_t wwpn[8];
    memcpy(wwpn, b->DevicePortProperty.WWPN, 8);
    Captured got = capture([&] { EXPECT_EQ(b, FindNLXAPIAdapterByWWPN(wwpn)); });
    wwpn[0] = 0;
    capture([&] { EXPECT_EQ(nullptr, FindNLXAPIAdapterByWWPN(wwpn)); });
}

TEST_F(DevList, CloneCopiesOnlyTheChain)
{
    CoreDeviceList empty = {0, nullptr, nullptr};
    EXPECT_EQ(nullptr, CloneCopyNLXDeviceList(&empty));
    EXPECT_EQ(nullptr, CloneCopyNLXDeviceList(nullptr));

    for (uint8_t i = 1; i <= 3; i++)
        AddDeviceToDeviceList(make_device(i));
    GetDeviceList()->DeviceHead->DeviceState = 0x1001;
    CoreDevice *c = CloneCopyNLXDeviceList(GetDeviceList());
    ASSERT_NE(nullptr, c);
    int n = 0;
    CoreDevice *prev = nullptr;
    for (CoreDevice *d = c, *s = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next, s = s->Next) {
        EXPECT_NE(s, d);
        EXPECT_EQ(prev, d->Prev);
        EXPECT_EQ(0, memcmp(d->DevicePortProperty.WWPN, s->DevicePortProperty.WWPN, 8));
        prev = d;
        n++;
    }
    EXPECT_EQ(3, n);
    EXPECT_EQ(0x1001u, c->DeviceState);
    EXPECT_EQ(0u, CloneFreeNLXDeviceList(c));
}

TEST_F(DevList, DeleteAndRemoveFreeEverything)
{
    // Runs under the leak checker: devices with targets with LUNs.
    for (uint8_t i = 1; i <= 2; i++) {
        CoreDevice *d = make_device(i);
        for (uint8_t t = 0; t < 3; t++) {
            CoreTarget *tg = CreateNewTarget();
            tg->DiscTargetProperty.WWPN[0] = t;
            ASSERT_EQ(0u, AddTargetToTargetList(d, tg));
            for (uint16_t l = 0; l < 4; l++) {
                CoreLun *lun = CreateNewLun();
                lun->LunID = l;
                ASSERT_EQ(0u, AddLunToLunList(tg, lun));
            }
        }
        d->DeviceCoreFlags = CORE_DEVFLAG_AEN_ENABLED;
        ASSERT_EQ(0u, AddDeviceToDeviceList(d));
    }
    // Closing handles that were never opened is reported and the records
    // are freed all the same.
    Captured got = capture([] { EXPECT_EQ(0u, RemoveAllDevicesFromDeviceList()); });
    EXPECT_NE(std::string::npos, got.err.find("SDDisableAen: Failed on device[1]: (0x20000065)"));
    EXPECT_NE(std::string::npos, got.err.find("SDCloseDevice: Unable to close device[2]: (0x"));
    CoreDeviceList *l = GetDeviceList();
    EXPECT_EQ(0u, l->DeviceCount);
    EXPECT_EQ(nullptr, l->DeviceHead);
    EXPECT_EQ(nullptr, l->DeviceTail);
    EXPECT_EQ(0u, RemoveAllDevicesFromDeviceList()); // empty: header reset only
    EXPECT_EQ(0xFFFFFFFFu, DeleteDevice(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, DeleteTarget(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, DeleteLun(nullptr));
}

class TargetList : public testing::Test {
  protected:
    CoreDevice *dev = nullptr;
    void SetUp() override { dev = make_device(1); }
    void TearDown() override
    {
        capture([&] {
            if (FindDeviceInDeviceList(dev) == dev)
                RemoveAllDevicesFromDeviceList();
            else
                DeleteDevice(dev);
        });
    }

    // A target with node name n, port name p, port id id and kinds.
    CoreTarget *add(uint8_t n, uint8_t p, uint8_t id, uint8_t type = 1, uint8_t port_type = 0)
    {
        CoreTarget *t = CreateNewTarget();
        t->DiscTargetProperty.WWNN[7] = n;
        t->DiscTargetProperty.WWPN[7] = p;
        t->DiscTargetProperty.PortId[2] = id;
        t->DiscTargetProperty.TargetType = type;
        t->DiscTargetProperty.PortType = port_type;
        EXPECT_EQ(0u, AddTargetToTargetList(dev, t));
        return t;
    }
};

static const uint8_t *wwn(uint8_t last)
{
    static uint8_t buf[4][8];
    static int k = 0;
    uint8_t *b = buf[k++ % 4];
    memset(b, 0, 8);
    b[7] = last;
    return b;
}

TEST_F(TargetList, CreateSetsUnknownType)
{
    CoreTarget *t = CreateNewTarget();
    EXPECT_EQ(999u, t->TargetType);
    EXPECT_EQ(0u, t->LunCount);
    CoreFree(t);
}

TEST_F(TargetList, AddAndFindByEachKey)
{
    CoreTarget *t1 = add(1, 1, 1);
    CoreTarget *t2 = add(1, 2, 2);
    CoreTarget *t3 = add(2, 3, 3);
    expect_linked(dev->TargetCount, dev->TargetHead, dev->TargetTail);

    CoreTarget dup;
    memset(&dup, 0, sizeof(dup));
    dup.DiscTargetProperty = t2->DiscTargetProperty;
    EXPECT_EQ(t2, FindTargetInTargetList(dev, &dup));
    CoreTarget *again = CreateNewTarget();
    again->DiscTargetProperty = t2->DiscTargetProperty;
    EXPECT_EQ(0xFFFFFFFFu, AddTargetToTargetList(dev, again));
    EXPECT_EQ(3u, dev->TargetCount);
    CoreFree(again);

    struct Case {
        const char *what;
        CoreTarget *got;
        CoreTarget *want;
    } cases[] = {
        {"by node name, first", FindTargetByWWNNInTargetList(dev, wwn(1)), t1},
        {"by node name", FindTargetByWWNNInTargetList(dev, wwn(2)), t3},
        {"by node name, none", FindTargetByWWNNInTargetList(dev, wwn(9)), nullptr},
        {"by both names", FindTargetByWWNNAndWWPNInTargetList(dev, wwn(1), wwn(2)), t2},
        {"by both names, crossed", FindTargetByWWNNAndWWPNInTargetList(dev, wwn(2), wwn(2)), nullptr},
        // The binding query fails in this system: names decide.
        {"binding: names", FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, wwn(2), wwn(3), wwn(0)), t3},
        {"binding: port id alone is not enough",
         FindTargetByWWNNAndWWPNOrPortIdInTargetList(dev, wwn(9), wwn(9), t1->DiscTargetProperty.PortId), nullptr},
        {"null device", FindTargetByWWNNInTargetList(nullptr, wwn(1)), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, c.got) << c.what;
}

TEST_F(TargetList, KindRestrictedFinders)
{
    CoreTarget *nvme = add(5, 5, 1, 2, 1);
    CoreTarget *fcp = add(5, 5, 2, 1, 0);
    CoreTarget *legacy_nvme = add(6, 6, 3, 0, 1); // kind from the port type alone
    EXPECT_EQ(fcp, FindFCPTargetByWWNNAndWWPNInTargetList(dev, wwn(5), wwn(5)));
    EXPECT_EQ(nvme, FindNVMeTargetByWWNNAndWWPNInTargetList(dev, wwn(5), wwn(5)));
    EXPECT_EQ(legacy_nvme, FindNVMeTargetByWWNNAndWWPNInTargetList(dev, wwn(6), wwn(6)));
    EXPECT_EQ(nullptr, FindFCPTargetByWWNNAndWWPNInTargetList(dev, wwn(6), wwn(6)));
}

TEST_F(TargetList, PrimSearchesEveryDevice)
{
    add(1, 7, 1);
    ASSERT_EQ(0u, AddDeviceToDeviceList(dev));
    CoreDevice *other = make_device(2);
    CoreTarget *t = CreateNewTarget();
    t->DiscTargetProperty.WWNN[7] = 2;
    t->DiscTargetProperty.WWPN[7] = 7;
    AddTargetToTargetList(other, t);
    CoreTarget *t8 = CreateNewTarget();
    t8->DiscTargetProperty.WWPN[7] = 8;
    AddTargetToTargetList(other, t8);
    ASSERT_EQ(0u, AddDeviceToDeviceList(other));

    EXPECT_EQ(dev->TargetHead, FindTargetInTargetListPrim(nullptr, wwn(7))); // first device first
    EXPECT_EQ(t, FindTargetInTargetListPrim(wwn(2), wwn(7)));
    EXPECT_EQ(t8, FindTargetInTargetListPrim(nullptr, wwn(8)));
    EXPECT_EQ(nullptr, FindTargetInTargetListPrim(wwn(1), wwn(8)));
}

TEST_F(TargetList, BindingQueryFailureIsReported)
{
    uint32_t flag = 77;
    Captured got = capture([&] { EXPECT_EQ(0x20000064u, isBindByPortName(dev, &flag)); });
    EXPECT_EQ(77u, flag);
    EXPECT_EQ("Debug: GetFeatures: SDGetHbaSupportedFeatureList failed with error:  536871012.\n\n", got.out);
    got = capture([&] { EXPECT_EQ(0x20000064u, isBindByPortName(nullptr, &flag)); });
    EXPECT_EQ("Error: GetFeatures: Adapter not found.\n\n", got.err);
}

TEST_F(TargetList, LunsByNumber)
{
    CoreTarget *a = add(1, 1, 1);
    CoreTarget *b = add(2, 2, 2);
    for (uint16_t id : {0, 5, 3}) {
        CoreLun *l = CreateNewLun();
        l->LunID = id;
        ASSERT_EQ(0u, AddLunToLunList(a, l));
    }
    CoreLun *dup = CreateNewLun();
    dup->LunID = 5;
    EXPECT_EQ(0xFFFFFFFFu, AddLunToLunList(a, dup));
    EXPECT_EQ(3u, a->LunCount);
    EXPECT_EQ(0u, AddLunToLunList(b, dup)); // same number, other target
    expect_linked(a->LunCount, a->LunHead, a->LunTail);

    CoreLun key;
    memset(&key, 0, sizeof(key));
    key.LunID = 3;
    EXPECT_EQ(a->LunTail, FindLunInLunList(a, &key));
    key.LunID = 4;
    EXPECT_EQ(nullptr, FindLunInLunList(a, &key));

    EXPECT_EQ(0u, RemoveAllLunsFromLunList(a));
    EXPECT_EQ(0u, a->LunCount);
    EXPECT_EQ(nullptr, a->LunHead);
    EXPECT_EQ(nullptr, a->LunTail);
    EXPECT_EQ(0u, RemoveAllTargetsFromTargetList(dev));
    EXPECT_EQ(0u, dev->TargetCount);
    EXPECT_EQ(nullptr, dev->TargetHead);
}

TEST(StrCat, BoundedAppends)
{
    char buf[8] = "ab";
    s_strcat(buf, sizeof(buf), "cdef");
    EXPECT_STREQ("abcdef", buf);
    s_strcat(buf, sizeof(buf), "ghij"); // only what fits
    EXPECT_STREQ("abcdefg", buf);
    s_strcat(buf, sizeof(buf), nullptr);
    s_strcat(nullptr, 8, "x");
    EXPECT_STREQ("abcdefg", buf);

    char n[16] = "xy";
    s_strncat(n, "abcdef", 3);
    EXPECT_STREQ("xyabc", n);
    s_strncat(n, "abcdef", 0);
    s_strncat(n, nullptr, 3);
    EXPECT_STREQ("xyabc", n);
}
