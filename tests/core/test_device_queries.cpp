// Per-device adapter queries against simulated adapters: secure remote
// ports, LUN QoS and its flash image, private statistics and the PCI
// property.
#include <stdlib.h>

#include "adapters_util.h"
#include "sd_fake.h"

namespace {

const uint8_t kTargetA[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
const uint8_t kTargetB[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xb0, 0x01};
const uint8_t kTargetC[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xc0, 0x01};

class DeviceQueries : public AdapterListTest {
  protected:
    ScratchDir dir;
    std::vector<uint32_t> handles;

    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("tmp"));
        std::filesystem::create_directories(dir.file("var/tmp"));
        setenv("XOV_SIM_STATE", dir.file("sim.state").c_str(), 1);
        setenv("XOV_SIM_ADAPTERS", (std::string(FCM_FIXTURES) + "/core-adapters-sim.json").c_str(), 1);
    }
    void TearDown() override
    {
        sd_fake_reset();
        for (uint32_t h : handles)
            SDCloseDevice(h);
        AdapterListTest::TearDown();
        unsetenv("XOV_SIM_ADAPTERS");
        unsetenv("XOV_SIM_STATE");
        unsetenv("FCM_ROOT");
    }

    // A device record of the simulated port at this instance.
    CoreDevice *port(uint32_t instance, uint16_t device_id)
    {
        uint32_t h = 0;
        EXPECT_EQ(0u, SDOpenDevice(instance, &h));
        handles.push_back(h);
        PortSpec s;
        s.device_id = device_id;
        s.tag = (uint8_t)(instance + 1);
        CoreDevice *d = make_port(s);
        d->DeviceHandle = h;
        d->DeviceInstance = instance;
        return d;
    }

    static CoreTarget *target(CoreDevice *d, const uint8_t *wwpn, uint32_t port_id, uint32_t luns)
    {
        CoreTarget *t = CreateNewTarget();
        memcpy(t->DiscTargetProperty.WWPN, wwpn, 8);
        t->DiscTargetProperty.WWNN[0] = 0x50;
        t->DiscTargetProperty.WWNN[7] = wwpn[6];
        t->DiscTargetProperty.PortId[0] = (uint8_t)(port_id >> 16);
        t->DiscTargetProperty.PortId[1] = (uint8_t)(port_id >> 8);
        t->DiscTargetProperty.PortId[2] = (uint8_t)port_id;
        t->LunCount = luns;
        EXPECT_EQ(0u, AddTargetToTargetList(d, t));
        return t;
    }

    static void free_port(CoreDevice *d)
    {
        for (CoreTarget *t = d->TargetHead; t != nullptr;) {
            CoreTarget *n = t->Next;
            t->LunHead = nullptr; // the tests give counts, not LUN records
            CoreFree(t);
            t = n;
        }
        CoreFree(d);
    }
};

} // namespace

TEST_F(DeviceQueries, SecurePortListGrowsToItsCount)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    uint8_t *list = nullptr;
    capture([&] { EXPECT_EQ(0u, CoreGetSecurePortInfo(d, &list)); });
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(5, list[0]);
    const uint8_t *e = list + 40 + 2 * 72;
    EXPECT_EQ(0, memcmp(e, "\x01\x04\x00", 3));
    EXPECT_EQ(0, memcmp(e + 4, kTargetC, 8));
    EXPECT_EQ(0, memcmp(e + 12, "\x02\x01\x01\x04", 4));
    CoreFree(list);
    EXPECT_EQ(0xFFFFFFFFu, CoreGetSecurePortInfo(nullptr, &list));
    free_port(d);
}

TEST_F(DeviceQueries, TargetsTakeTheirSecureEntry)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    CoreTarget *a = target(d, kTargetA, 0x010200, 1);
    CoreTarget *b = target(d, kTargetB, 0x010300, 1); // listed twice, once with another port id
    CoreTarget *x = target(d, kTargetC, 0x010999, 1); // port id does not match
    capture([&] { EXPECT_EQ(0u, RetrieveSecureInfoForTargets(d)); });
    EXPECT_EQ(0, memcmp(a->TargetSecureInfo + 4, kTargetA, 8));
    EXPECT_EQ(2, a->TargetSecureInfo[14]);
    EXPECT_EQ(0, memcmp(b->TargetSecureInfo, "\x01\x03\x00", 3));
    EXPECT_EQ(3, b->TargetSecureInfo[14]);
    EXPECT_EQ(std::vector<uint8_t>(72, 0), std::vector<uint8_t>(x->TargetSecureInfo, x->TargetSecureInfo + 72));
    free_port(d);

    // A port of another chip family is refused.
    CoreDevice *other = port(1, ZDEV_16G_A);
    capture([&] { EXPECT_EQ(0xFFFFFFFFu, RetrieveSecureInfoForTargets(other)); });
    EXPECT_EQ(0xFFFFFFFFu, RetrieveSecureInfoForTargets(nullptr));
    free_port(other);
}

TEST_F(DeviceQueries, LunQosReadAndChange)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    CoreDevice *off = port(1, ZDEV_16G_A);
    capture([&] {
        EXPECT_EQ(0u, CoreIsLunQoSEnable(d));
        EXPECT_EQ(0xFFFFFFCCu, CoreIsLunQoSEnable(off));
    });
    SDLunQos rec;
    memset(&rec, 0, sizeof(rec));
    memcpy(rec.wwpn, kTargetA, 8);
    capture([&] { EXPECT_EQ(0u, CoreGetTargetLunQoSData(d, &rec)); });
    EXPECT_EQ(0, memcmp(rec.qos, "\x01\x02\x03\x04", 4));

    rec.qos[0] = 7;
    rec.qos[255] = 9;
    capture([&] { EXPECT_EQ(0u, CoreSetTargetLunQoSConfig(d, &rec)); });
    SDLunQos back;
    memset(&back, 0, sizeof(back));
    memcpy(back.wwpn, kTargetA, 8);
    capture([&] { EXPECT_EQ(0u, CoreGetTargetLunQoSData(d, &back)); });
    EXPECT_EQ(7, back.qos[0]);
    EXPECT_EQ(9, back.qos[255]);
    capture([&] {
        EXPECT_EQ(0xFFFFFFCCu, CoreSetTargetLunQoSConfig(off, &rec));
        EXPECT_EQ(0xFFFFFFFFu, CoreSetTargetLunQoSConfig(nullptr, &rec));
    });
    free_port(d);
    free_port(off);
}

TEST_F(DeviceQueries, LunQosImageIsRebuiltFromTheTargets)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    target(d, kTargetA, 0x010200, 4);
    target(d, kTargetB, 0x010300, 0); // no LUNs: its slot stays zero
    target(d, kTargetC, 0x010400, 2);
    std::vector<uint8_t> written;
    uint32_t read_at = 0, written_at = 0;
    sd_fake().rom_read = [&](uint8_t *buf, uint32_t offset, uint32_t size) {
        read_at = offset;
        memset(buf, 0x5A, size); // old flash contents are not kept
        return (SDStatus)0;
    };
    sd_fake().rom_write = [&](const uint8_t *buf, uint32_t offset, uint32_t size) {
        written_at = offset;
        written.assign(buf, buf + size);
        return (SDStatus)0;
    };
    capture([&] { EXPECT_EQ(0u, CoreSaveTargetLunQoSConfig(d, 2)); });
    ASSERT_EQ(0x20000u, written.size());
    EXPECT_EQ(0xCE0000u + 2 * 0x20000u, read_at);
    EXPECT_EQ(read_at, written_at);
    uint32_t length = written[4] | written[5] << 8 | written[6] << 16 | (uint32_t)written[7] << 24;
    EXPECT_EQ(16u + 3 * 272, length);
    EXPECT_EQ(1, written[0] | written[1] << 8);
    EXPECT_EQ(3, written[8] | written[9] << 8);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < length; i += 2)
        sum = (uint16_t)(sum + (written[i] | written[i + 1] << 8));
    EXPECT_EQ(0, sum);
    EXPECT_EQ(0, memcmp(&written[16], kTargetA, 8));
    EXPECT_EQ(0x01, written[16 + 16]);
    EXPECT_EQ(std::vector<uint8_t>(272, 0), std::vector<uint8_t>(&written[16 + 272], &written[16 + 544]));
    EXPECT_EQ(0, memcmp(&written[16 + 544], kTargetC, 8));
    EXPECT_EQ(0x08, written[16 + 544 + 17]);
    EXPECT_EQ(std::vector<uint8_t>(0x20000 - length, 0), std::vector<uint8_t>(written.begin() + length, written.end()));

    // Start addresses by chip kind and port.
    struct Case {
        uint16_t device_id;
        uint32_t port, want;
    } cases[] = {
        {ZDEV_32G_B1, 1, 0x440000}, {ZDEV_32G_B1, 3, 0x480000}, {ZDEV_16G_A, 2, 0xFE0000},
        {ZDEV_16G_A, 1, 0xFC0000},  {ZDEV_64G_T1, 0, 0xCE0000}, {ZDEV_64G_T1, 4, 0xD60000},
    };
    for (const Case &c : cases) {
        d->DeviceChipProperty.DeviceId = c.device_id;
        capture([&] { EXPECT_EQ(0u, CoreSaveTargetLunQoSConfig(d, c.port)); });
        EXPECT_EQ(c.want, written_at) << std::hex << c.device_id << " port " << c.port;
    }

    // A failed write is reported; without the fake the access library
    // cannot read the region.
    sd_fake().rom_write = [](const uint8_t *, uint32_t, uint32_t) { return (SDStatus)SD_ERR_UNKNOWN; };
    capture([&] { EXPECT_EQ(0xFFFFFFEDu, CoreSaveTargetLunQoSConfig(d, 1)); });
    sd_fake_reset();
    capture([&] { EXPECT_EQ(0xFFFFFFEEu, CoreSaveTargetLunQoSConfig(d, 1)); });
    free_port(d);
}

TEST_F(DeviceQueries, PrivateStatisticsOfNewerChips)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    uint32_t words[CORE_PRIV_STATS_WORDS + 1];
    memset(words, 0xEE, sizeof(words));
    capture([&] { EXPECT_EQ(0u, CoreGetAdapterFwPrivateStatsData(d, words, sizeof(words))); });
    EXPECT_EQ(100u, words[0]);
    EXPECT_EQ(161u, words[61]);
    EXPECT_EQ(0xEEEEEEEEu, words[62]) << "62 words only";
    d->DeviceChipProperty.DeviceId = ZDEV_16G_A;
    EXPECT_EQ(0xFFFFFFFFu, CoreGetAdapterFwPrivateStatsData(d, words, sizeof(words)));
    free_port(d);
}

TEST_F(DeviceQueries, PciPropertyPortClass)
{
    CoreDevice *d = port(0, ZDEV_64G_T1);
    d->DeviceChipProperty.PciBus = 0x81;
    struct Case {
        uint16_t fn, cls;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {7, 2}};
    for (const Case &c : cases) {
        d->DeviceChipProperty.PciDevFn = (uint16_t)(5 << 3 | c.fn);
        CorePciProperty p;
        memset(&p, 0, sizeof(p));
        capture([&] { EXPECT_EQ(0u, CoreGetAdapterPCIProperty(d, &p)); });
        EXPECT_EQ(c.cls, p.PortClass) << "function " << c.fn;
        EXPECT_EQ(c.fn, p.PciFunction);
        EXPECT_EQ(5, p.PciDevice);
        EXPECT_EQ(0x81, p.PciBus);
        EXPECT_EQ(ZDEV_64G_T1, p.DeviceId);
    }
    EXPECT_EQ(0xFFFFFFFFu, CoreGetAdapterPCIProperty(nullptr, nullptr));
    free_port(d);
}
