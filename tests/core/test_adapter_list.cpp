// The command-line adapter list: sorted insertion, duplicates, removal,
// lookups, virtual-port ties, node states and the QoS texts.
#include "adapters_util.h"

static void expect_consistent()
{
    CoreAdapterList *l = GetAdapterList();
    uint32_t n = 0;
    CoreAdapter *prev = nullptr;
    for (CoreAdapter *a = l->AdapterHead; a != nullptr; a = a->Next) {
        EXPECT_EQ(prev, a->Prev);
        prev = a;
        n++;
    }
    EXPECT_EQ(l->AdapterCount, n);
    EXPECT_EQ(prev, l->AdapterTail);
}

static CoreAdapter *entry(uint16_t device_id, uint16_t type, uint8_t wwpn_last, const char *serial = "ZSN1")
{
    CoreAdapter *a = CreateNewAdapter();
    a->DeviceID = device_id;
    a->InterfaceType = type;
    a->WWNN[0] = 0x20;
    a->WWNN[7] = wwpn_last;
    a->WWPN[0] = 0x21;
    a->WWPN[7] = wwpn_last;
    core_copy(a->SerialNo, 32, serial);
    return a;
}

static std::vector<uint8_t> order()
{
    std::vector<uint8_t> v;
    for (CoreAdapter *a = GetAdapterList()->AdapterHead; a != nullptr; a = a->Next)
        v.push_back(a->WWPN[7]);
    return v;
}

TEST_F(AdapterListTest, SortedInsertionOrdersConvergedPortsDescending)
{
    // FC ports and a virtual port of a converged adapter ascend; the
    // physical converged ports descend among themselves.
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_32G_F1, 1, 0x30)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_CNA_G2_V9M, 1, 0x52)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_32G_F1, 1, 0x10)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_CNA_G2_V9M, 1, 0x50)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_CNA_G2_A, 1, 0x51)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_CNA_G2_V9M, 3, 0x40)));
    ASSERT_EQ(0u, AddAdapterToAdapterList(entry(ZDEV_32G_F1, 1, 0x20)));
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x52, 0x51, 0x50}), order());
    expect_consistent();
}

TEST_F(AdapterListTest, DuplicatesAreRefusedByBothAdds)
{
    CoreAdapter *a = entry(ZDEV_32G_F1, 1, 0x10);
    a->vPortWWPN[3] = static_cast<uint8_t *>(CoreZMalloc(8));
    ASSERT_EQ(0u, AddNewAdapterToAdapterList(a));
    // The copy owns the slot buffers now; the caller frees its record only.
    CoreFree(a);
    CoreAdapter *first = GetAdapterList()->AdapterHead;
    ASSERT_NE(nullptr, first->vPortWWPN[3]);

    CoreAdapter *dup = entry(ZDEV_32G_F1, 1, 0x10, "OTHER");
    EXPECT_EQ(0xFFFFFFFFu, AddNewAdapterToAdapterList(dup));
    EXPECT_EQ(0xFFFFFFFFu, AddAdapterToAdapterList(dup));
    EXPECT_EQ(0xFFFFFFFFu, AddAdapterToAdapterList(nullptr));
    EXPECT_EQ(0xFFFFFFFFu, AddNewAdapterToAdapterList(nullptr));
    EXPECT_EQ(1u, GetCountOfEntryInAdapterList());
    EXPECT_EQ(first, GetAdapterList()->AdapterHead);
    DeleteAdapter(dup);
}

TEST_F(AdapterListTest, RemovalKeepsEndsAndLinks)
{
    for (uint8_t t : {0x10, 0x20, 0x30, 0x40})
        AddAdapterToAdapterList(entry(ZDEV_32G_F1, 1, t));
    CoreAdapter *key = entry(ZDEV_32G_F1, 1, 0x40); // the tail, by keys only
    EXPECT_EQ(0u, DeleteAdapterNodeFromAdapterList(key));
    EXPECT_EQ(0xFFFFFFFFu, DeleteAdapterNodeFromAdapterList(key));
    expect_consistent();
    key->WWPN[7] = 0x10; // the head
    key->WWNN[7] = 0x10;
    EXPECT_EQ(0u, DeleteAdapterNodeFromAdapterList(key));
    expect_consistent();
    EXPECT_EQ((std::vector<uint8_t>{0x20, 0x30}), order());
    DeleteAdapter(key);
    EXPECT_EQ(8u, DeleteAdapter(nullptr));
    RemoveAllAdaptersFromAdapterList();
    CoreAdapter *none = entry(0, 1, 1);
    EXPECT_EQ(0xFFFFFFFFu, DeleteAdapterNodeFromAdapterList(none)); // empty list
    DeleteAdapter(none);
    EXPECT_EQ(nullptr, GetAdapterList()->AdapterHead);
}

TEST_F(AdapterListTest, LookupsByNamesAndVirtualPortId)
{
    CoreAdapter *phys = entry(ZDEV_32G_F1, 1, 0x10);
    phys->vPortId = 7;
    CoreAdapter *vport = entry(ZDEV_32G_F1, 3, 0x11);
    vport->vPortId = 7;
    AddAdapterToAdapterList(phys);
    AddAdapterToAdapterList(vport);
    EXPECT_EQ(vport, FindVirtualPortInAdapterListByVPortID(7));
    EXPECT_EQ(nullptr, FindVirtualPortInAdapterListByVPortID(8));
    EXPECT_EQ(vport, FindAdapterInAdapterListByWWN(vport->WWPN));
    EXPECT_EQ(nullptr, FindAdapterInAdapterListByWWN(nullptr));
    EXPECT_EQ(phys, FindPhysicalAdapterEntryByVirtualPortInAdapterList(vport));

    // The physical port's core device is found through the record.
    CoreDevice *d = make_device(0x10);
    memcpy(d->DevicePortProperty.WWPN, phys->WWPN, 8);
    memcpy(d->DeviceNodeProperty.WWNN, phys->WWNN, 8);
    AddDeviceToDeviceList(d);
    capture([&] { EXPECT_EQ(d, FindPhysicalPortByVirtualPortInAdapterList(vport)); });
    EXPECT_EQ(phys, FindAdapterInAdapterListByNLXDevice(d));
    EXPECT_EQ(d, FindNLXDeviceInNLXDeviceList(0x10));
    EXPECT_EQ(nullptr, FindNLXDeviceInNLXDeviceList(0x99));
}

TEST_F(AdapterListTest, PortsOfOneAdapter)
{
    // A dual-port adapter with two virtual ports, and another adapter.
    PortSpec s;
    s.serial = "zsn-a";
    CoreDevice *p1 = make_port(s);
    s.tag = 2, s.port_number = 2, s.serial = "ZSN-A";
    CoreDevice *p2 = make_port(s);
    s.tag = 3, s.port_type = 3, s.serial = "ZSN-A";
    CoreDevice *v1 = make_port(s);
    s.tag = 4;
    CoreDevice *v2 = make_port(s);
    s.tag = 5, s.port_type = 1, s.serial = "ZSN-B";
    CoreDevice *other = make_port(s);
    for (CoreDevice *d : {p1, p2, v1, v2, other})
        add_to_my_list(d);
    capture([&] {
        EXPECT_EQ(2u, GetNumberOfPortsOnThisHBA(p1));
        EXPECT_EQ(2u, GetNumberOfPortsOnThisHBA(v2));
        EXPECT_EQ(1u, GetNumberOfPortsOnThisHBA(other));
        EXPECT_EQ(0u, GetNumberOfPortsOnThisHBA(nullptr));
    });
    CoreAdapter *e = make_entry(p2);
    EXPECT_EQ(p2, FindDeviceInDeviceListByAdapterEntry(e));
    e->WWNN[0] ^= 1;
    EXPECT_EQ(nullptr, FindDeviceInDeviceListByAdapterEntry(e));
    DeleteAdapter(e);
}

TEST_F(AdapterListTest, NodeStatesOfVirtualPorts)
{
    PortSpec s;
    CoreDevice *phys = make_port(s);
    CoreAdapter *pa = make_entry(phys);
    AddAdapterToAdapterList(pa);
    CoreAdapter *va[2];
    for (int i = 0; i < 2; i++) {
        va[i] = entry(ZDEV_32G_F1, 3, (uint8_t)(0x60 + i));
        AddAdapterToAdapterList(va[i]);
        pa->vPortWWPN[5 + i] = static_cast<uint8_t *>(CoreZMalloc(8));
        memcpy(pa->vPortWWPN[5 + i], va[i]->WWPN, 8);
    }
    pa->vPortWWPN[9] = static_cast<uint8_t *>(CoreZMalloc(8)); // all zero: empty

    EXPECT_EQ(0u, CheckAdapterEntryConfigStatusInAdapterList(phys));
    EXPECT_EQ(0u, UpdateAllAdapterEntryNodesInAdapterList(phys, 0x101));
    EXPECT_EQ(1, va[0]->ConfigState);
    EXPECT_EQ(1, va[1]->ConfigState);
    EXPECT_EQ(1u, CheckAdapterEntryConfigStatusInAdapterList(phys));
    EXPECT_EQ(0u, CheckvPortConfigStatusInAdapterList(phys, 1));
    va[1]->ConfigState = 0;
    EXPECT_EQ(1u, CheckvPortConfigStatusInAdapterList(phys, 1));
    EXPECT_EQ(8u, CheckvPortConfigStatusInAdapterList(nullptr, 1));

    // Flag 0 toggles against the argument's state.
    CoreAdapter arg = *va[0];
    arg.ConfigState = 1;
    arg.QoSVal = 42;
    EXPECT_EQ(0u, UpdateAdapterEntryNodeInAdapterList(&arg, 0, 0));
    EXPECT_EQ(0, va[0]->ConfigState);
    EXPECT_EQ(42, va[0]->QoSVal);
    EXPECT_EQ(0u, UpdateAdapterEntryNodeInAdapterList(&arg, 0x2A05, 1));
    EXPECT_EQ(5, va[0]->ConfigState);
    expect_consistent();

    // A virtual port's device is refused and its record left as it was.
    s.tag = 0x60, s.port_type = 3;
    CoreDevice *vdev = make_port(s);
    CoreAdapter before = *pa;
    EXPECT_EQ(286u, UpdatePhysicalAdapterEntryVportArray(vdev, pa));
    EXPECT_EQ(0, memcmp(&before, pa, sizeof(before)));
    EXPECT_EQ(8u, UpdatePhysicalAdapterEntryVportArray(nullptr, pa));

    EXPECT_EQ(0u, UpdateFlashAccessAdapterEntry(phys, 3));
    EXPECT_EQ(3u, pa->FlashAccess);
    EXPECT_EQ(8u, UpdateFlashAccessAdapterEntry(vdev, 3));
    CoreFree(phys);
    CoreFree(vdev);
}

TEST_F(AdapterListTest, QoSTexts)
{
    char buf[32];
    struct Case {
        uint32_t type, bw, value, speed;
        const char *want;
    } cases[] = {
        {0, 0, 1, 8, "[Low]"},          {0, 0, 3, 8, "[Medium]"},           {0, 0, 2, 8, "[High]"},
        {1, 1, 40, 8, "[40%]"},         {1, 2, 50, 8, "[4.25 Gbps]"},       {1, 2, 5, 8, "[435.20 Mbps]"},
        {1, 2, 0, 8, "[0.00 Gbps]"},    {7, 0, 1, 8, "[Unspecified]"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.want, GetAdapterQoSValue(c.type, c.bw, c.value, c.speed, buf, sizeof(buf))) << c.value;
    EXPECT_STREQ("[Bandwidth]", GetAdapterQoSType(0x10001, buf, sizeof(buf)));
    EXPECT_STREQ("[Unspecified]", GetAdapterQoSType(2, buf, sizeof(buf)));
    EXPECT_STREQ("[Unlocked]", GetAdapterLock(0x10000, buf, sizeof(buf)));
    EXPECT_STREQ("[Enabled]", GetAdapterEnable(1, buf, sizeof(buf)));
    EXPECT_STREQ("[Pri", GetAdapterQoSType(0, buf, 5));
    EXPECT_EQ(nullptr, GetAdapterLock(0, nullptr, 8));
}

TEST_F(AdapterListTest, SortVirtualPortArrayByKey)
{
    CoreVPortElement v[3] = {};
    const uint8_t wwpn_last[3] = {0x90, 0x10, 0x50};
    const uint8_t pid_mid[3] = {0x02, 0x03, 0x01};
    const uint32_t ids[3] = {10, 12, 11};
    for (int i = 0; i < 3; i++) {
        v[i].Instance = (uint32_t)(3 - i);
        v[i].vPortId = ids[i];
        v[i].WWPN[0] = 0x80; // above 0x7F: compared unsigned
        v[i].WWPN[7] = wwpn_last[i];
        v[i].PortId[1] = pid_mid[i];
    }
    auto first = [&](uint32_t key) {
        CoreVPortElement c[3];
        memcpy(c, v, sizeof(c));
        SortVirtualPortArray(c, 3, key);
        return std::vector<uint32_t>{c[0].Instance, c[1].Instance, c[2].Instance};
    };
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3}), first(1));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 2}), first(2));
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2}), first(3));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), first(0));
}
