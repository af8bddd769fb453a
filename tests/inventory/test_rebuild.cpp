// Device rebuild, release and target lookup over a real device discovery
// of the simulated driver (tests/fixtures/inventory-rebuild.json).
#include <map>

#include "discovery_fixture.h"
#include "hooks.h"
#include "inventory/inventory.h"

namespace {

// The device database discovered from a description, and the
// command-line device list freed at the end.
class Discovered : public DiscoveryTest {
  protected:
    explicit Discovered(const char *description) : description_(description) {}
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        use(fixture(description_));
        capture([] { CoreInitializeDevices(); });
    }
    void TearDown() override
    {
        FreeMyDeviceList(1);
        DiscoveryTest::TearDown();
    }

  private:
    const char *description_;
};

class Rebuild : public Discovered {
  protected:
    Rebuild() : Discovered("inventory-rebuild.json") {}

    static std::vector<std::string> device_wwpns()
    {
        std::vector<std::string> out;
        for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            out.push_back(wwn(d->DevicePortProperty.WWPN));
        return out;
    }
    static std::vector<std::string> adapter_wwpns()
    {
        std::vector<std::string> out;
        for (CoreAdapter *a = GetAdapterList()->AdapterHead; a != nullptr; a = a->Next)
            out.push_back(wwn(a->WWPN));
        return out;
    }
    static CoreDevice *port(const std::string &w)
    {
        for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            if (wwn(d->DevicePortProperty.WWPN) == w)
                return d;
        return nullptr;
    }
    static void wwn_bytes(const std::string &text, uint8_t *out)
    {
        for (int i = 0; i < 8; i++)
            out[i] = (uint8_t)strtoul(text.substr(3 * i, 2).c_str(), nullptr, 16);
    }
};

// The shipped default host, read where it stands: a VMware driver,
// virtual ports and the VPD of every port.
class DefaultHostRebuild : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        setenv("XOV_SIM_ADAPTERS", FCM_FIXTURES "/../../sim/adapters/default.json", 1);
        capture([] { CoreInitializeDevices(); });
    }
    void TearDown() override
    {
        inv_hooks().vpd_read = nullptr;
        FreeMyDeviceList(1);
        DiscoveryTest::TearDown();
    }
};

const char *kA1 = "21:00:00:0a:f5:c1:81:01";
const char *kA2 = "21:00:00:0a:f5:c1:81:02";
const char *kVPort = "29:00:00:0a:f5:c1:81:02";
const char *kB1 = "21:00:00:0a:f5:c1:60:01";

} // namespace

TEST_F(Rebuild, SerialOrderWithPortNameOrderAndVirtualPortsBehind)
{
    ASSERT_EQ(4u, GetDeviceList()->DeviceCount);
    BuildWEXODevices();
    // Adapter ZCD0100 (ports by name, the virtual port behind them) before
    // ZCD0900, whose port name sorts first.
    EXPECT_EQ((std::vector<std::string>{kA1, kA2, kVPort, kB1}), device_wwpns());
    WexoDeviceList *l = GetMyDeviceList();
    EXPECT_EQ(4u, l->DeviceCount);
    EXPECT_EQ(nullptr, l->DeviceHead->Prev);
    EXPECT_EQ(nullptr, l->DeviceTail->Next);
    EXPECT_EQ(kB1, wwn(l->DeviceTail->DevicePortProperty.WWPN));
    EXPECT_EQ(l->DeviceTail, l->DeviceHead->Next->Next->Next);
    EXPECT_EQ(l->DeviceHead->Next, l->DeviceHead->Next->Next->Prev);
    // One adapter entry per listed port, in the device list's order.
    EXPECT_EQ(device_wwpns(), adapter_wwpns());
    CoreAdapter *phys = FindAdapterInAdapterListByWWN(port(kA2)->DevicePortProperty.WWPN);
    ASSERT_NE(nullptr, phys);
    EXPECT_EQ("ZCD0100", std::string(phys->SerialNo));
    EXPECT_EQ(1u, phys->InterfaceType);
    CoreAdapter *v = FindAdapterInAdapterListByWWN(port(kVPort)->DevicePortProperty.WWPN);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(3u, v->InterfaceType);
    EXPECT_EQ(0xFFFFu, v->vSANId);
    // The physical port's entry names its virtual port in a slot.
    std::vector<std::string> slots;
    for (uint8_t *s : phys->vPortWWPN)
        if (s != nullptr && IsWwpnValid(s))
            slots.push_back(wwn(s));
    EXPECT_EQ((std::vector<std::string>{kVPort}), slots);
}

TEST_F(Rebuild, CopiesOwnTheirTargetsAndSurviveTheCoreRediscovering)
{
    BuildWEXODevices();
    CoreDevice *b = port(kB1);
    ASSERT_NE(nullptr, b);
    CoreDevice *core = FindNLXAPIAdapterByWWPN(b->DevicePortProperty.WWPN);
    ASSERT_NE(nullptr, core);
    ASSERT_EQ(2u, b->TargetCount);
    EXPECT_NE(core->TargetHead, b->TargetHead);
    EXPECT_EQ(2u, b->TargetHead->LunCount);
    // The core frees and rebuilds its own lists; the copies stay readable.
    capture([] {
        CoreUninitialize();
        CoreInitializeDevices();
    });
    EXPECT_EQ(2u, b->TargetHead->LunCount);
    EXPECT_EQ("50:0a:f5:c1:00:00:a0:01", wwn(b->TargetHead->DiscTargetProperty.WWPN));
}

TEST_F(Rebuild, RepeatedRebuildsAndReleaseFreeEverything)
{
    for (int i = 0; i < 4; i++) {
        BuildWEXODevices();
        CoreInitializeTargets();
        EXPECT_EQ(4u, GetMyDeviceList()->DeviceCount);
        EXPECT_EQ(4u, GetAdapterList()->AdapterCount);
    }
    FreeMyDeviceList(1);
    EXPECT_EQ(0u, GetMyDeviceList()->DeviceCount);
    EXPECT_EQ(nullptr, GetMyDeviceList()->DeviceHead);
    EXPECT_EQ(nullptr, GetMyDeviceList()->DeviceTail);
    EXPECT_EQ(0u, GetAdapterList()->AdapterCount);
    // A second release finds everything empty.
    FreeMyDeviceList(0);
    EXPECT_EQ(0u, GetMyDeviceList()->DeviceCount);
}

TEST_F(Rebuild, PortWithoutNamesIsLeftOut)
{
    CoreDevice *a1 = nullptr;
    for (CoreDevice *d = GetDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (wwn(d->DevicePortProperty.WWPN) == kA1)
            a1 = d;
    ASSERT_NE(nullptr, a1);
    memset(a1->DevicePortProperty.WWPN, 0, 8);
    memset(a1->DeviceNodeProperty.WWNN, 0, 8);
    BuildWEXODevices();
    EXPECT_EQ((std::vector<std::string>{kA2, kVPort, kB1}), device_wwpns());
    EXPECT_EQ(device_wwpns(), adapter_wwpns());
}

TEST_F(Rebuild, EmptyCoreListGivesEmptyLists)
{
    capture([] { CoreUninitialize(); });
    BuildWEXODevices();
    EXPECT_EQ(0u, GetMyDeviceList()->DeviceCount);
    EXPECT_EQ(nullptr, GetMyDeviceList()->DeviceHead);
    EXPECT_EQ(0u, GetAdapterList()->AdapterCount);
}

TEST_F(Rebuild, ReinitializeRebuildsWhetherOrNotResourcesWereFreed)
{
    for (uint32_t freed : {0u, 1u}) {
        if (freed != 0) // as the command-line clean-up leaves things
            capture([] {
                CoreUninitialize();
                FreeMyDeviceList(1);
            });
        g_ResourcesDeallocated = freed;
        capture([] { EXPECT_EQ(0u, WEXOReinitializeDevices()); });
        EXPECT_EQ(0u, g_ResourcesDeallocated);
        EXPECT_EQ((std::vector<std::string>{kA1, kA2, kVPort, kB1}), device_wwpns()) << freed;
    }
}

// The lookup compares the targets' properties as the adapter answers them
// now, in copies of its own: stale records are found by their fresh names
// and keep what the last rebuild read (other threads read them meanwhile).
TEST_F(Rebuild, TargetLookupByWWPNReadsTheRecordsAfresh)
{
    BuildWEXODevices();
    CoreDevice *b = port(kB1);
    ASSERT_NE(nullptr, b);
    CoreTarget *first = b->TargetHead, *second = first->Next;
    uint8_t want[8];
    wwn_bytes("50:0a:f5:c1:00:00:b0:01", want);
    const std::string node = wwn(second->DiscTargetProperty.WWNN);
    memset(first->DiscTargetProperty.WWPN, 0, 8);
    memset(second->DiscTargetProperty.WWPN, 0, 8);
    memset(second->DiscTargetProperty.WWNN, 0, 8);
    DiscTargetProperty fresh = {};
    EXPECT_EQ(second, inv_find_target_by_wwpn(b, want, &fresh));
    EXPECT_EQ("50:0a:f5:c1:00:00:b0:01", wwn(fresh.WWPN));
    EXPECT_EQ(node, wwn(fresh.WWNN));
    EXPECT_EQ(second, FindTargetInTargetListByWWPN(b, want));
    EXPECT_EQ(second, FindTargetInAllDeviceList(want));
    for (const CoreTarget *t : {first, second})
        EXPECT_EQ("00:00:00:00:00:00:00:00", wwn(t->DiscTargetProperty.WWPN));
    EXPECT_EQ("00:00:00:00:00:00:00:00", wwn(second->DiscTargetProperty.WWNN));
    // Only the first discovered-target-count records are read and compared.
    b->TargetCount = 1;
    EXPECT_EQ(nullptr, FindTargetInTargetListByWWPN(b, want));
    b->TargetCount = 2;
    uint8_t none[8] = {0x50, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(nullptr, FindTargetInTargetListByWWPN(b, none));
    EXPECT_EQ(nullptr, FindTargetInTargetListByWWPN(nullptr, want));
}

TEST_F(Rebuild, InitializeTargetsCopiesTheDriverLunData)
{
    BuildWEXODevices();
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next) {
                l->LunData = (uint8_t)(0x80 | l->LunID);
                l->LunMaskState = 0x11;
            }
    CoreInitializeTargets();
    int luns = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            for (CoreLun *l = t->LunHead; l != nullptr; l = l->Next, luns++)
                EXPECT_EQ(l->LunData, l->LunMaskState);
    EXPECT_EQ(4, luns);
}

TEST(TargetTypeText, TextsAndCuts)
{
    struct Case {
        uint32_t type, flags, size;
        const char *text;
        int32_t len;
    } cases[] = {
        {0, 0, 32, "FCP Disk ", 9}, {0, 0x800, 32, "NVMe Disk ", 10}, {1, 0, 32, "Tape ", 5},
        {1, 0, 4, "Tap", 5},        {4, 0, 32, "Optical ", 8},        {5, 0, 32, "CDROM ", 6},
        {8, 0, 32, "Changer ", 8},  {12, 0, 32, "Raid ", 5},           {13, 0, 32, "SAF-TE ", 7},
        {3, 0, 32, "Device ", 7},   {999, 0, 32, "Device ", 7},
    };
    for (const Case &c : cases) {
        CoreTarget t{};
        t.TargetType = c.type;
        t.TargetFlags = c.flags;
        char buf[32];
        memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(c.len, GetDeviceTypeStr(&t, buf, c.size)) << c.type;
        EXPECT_STREQ(c.text, buf) << c.type;
    }
    CoreTarget t{};
    EXPECT_EQ(0, GetDeviceTypeStr(&t, nullptr, 8));
}

namespace {

class Ordering : public Discovered {
  protected:
    Ordering() : Discovered("inventory-order.json") {}
};

} // namespace

TEST_F(Ordering, SunBoardModelGetsSuffixAndMSA2ArraysAreRetyped)
{
    ASSERT_EQ(1u, GetDeviceList()->DeviceCount);
    BuildWEXODevices();
    CoreAdapter *a = GetAdapterList()->AdapterHead;
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("ZE0802-S", std::string(a->Model));
    CoreDevice *d = GetMyDeviceList()->DeviceHead;
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, d->TargetHead);
    EXPECT_EQ(12u, d->TargetHead->TargetType);
    std::vector<int> peripheral;
    for (CoreLun *l = d->TargetHead->LunHead; l != nullptr; l = l->Next)
        peripheral.push_back(l->LunInquiryData[0]);
    // Only the qualifier bits stay.
    EXPECT_EQ((std::vector<int>{0x20, 0x00}), peripheral);
    // A second rebuild keeps one suffix.
    BuildWEXODevices();
    EXPECT_EQ("ZE0802-S", std::string(GetAdapterList()->AdapterHead->Model));
}

// With a VMware driver the ordering step looks for each physical port's
// virtual ports in the core list, asking every virtual port's serial
// number (from its VPD) for each of the 126 slots: one build reads each
// port's VPD once, and the next build reads it again.
TEST_F(DefaultHostRebuild, ABuildReadsEachPortsVpdOnce)
{
    ASSERT_NE(0u, DetectLinuxVmWareDriver());
    std::map<uint32_t, int> reads;
    inv_hooks().vpd_read = [&](uint32_t handle) { reads[handle]++; };
    std::vector<std::string> first;
    for (int build = 0; build < 2; build++) {
        reads.clear();
        BuildWEXODevices();
        std::vector<std::string> found;
        for (CoreAdapter *a = GetAdapterList()->AdapterHead; a != nullptr; a = a->Next)
            for (uint8_t *slot : a->vPortWWPN)
                if (slot != nullptr && IsWwpnValid(slot))
                    found.push_back(wwn(a->WWPN) + " " + wwn(slot));
        EXPECT_FALSE(found.empty());
        if (build == 0)
            first = found;
        EXPECT_EQ(first, found);
        EXPECT_FALSE(reads.empty());
        for (const auto &r : reads)
            EXPECT_EQ(1, r.second) << "handle " << r.first << ", build " << build;
    }
}
