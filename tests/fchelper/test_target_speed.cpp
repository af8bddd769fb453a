// Property refreshes, target link speed read and set (per target and for
// all targets) against the per-chip table, and QoS refusals.
#include "fc_fixture.h"

namespace {

using TargetSpeed = FcTest;

const uint64_t kHost32 = 1, kHost8 = 4;

std::string wwn_of(const uint8_t *w)
{
    char t[24];
    snprintf(t, sizeof(t), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    return t;
}

TEST_F(TargetSpeed, PortPropertyRefreshWritesTheRecordAndAVanishedDeviceLeavesIt)
{
    init();
    ZeltaDevice *r = port(kP32);
    memset(r->DevicePortProperty.PortId, 0xEE, sizeof(r->DevicePortProperty.PortId));
    EXPECT_EQ(0u, ZELTA_UpdatePortProperty(r));
    EXPECT_EQ(0, memcmp(r->DevicePortProperty.PortId, live(kP32)->DevicePortProperty.PortId, 3));
    EXPECT_EQ(kP32, wwn_of(r->DevicePortProperty.WWPN));

    ZeltaDevice gone = stranger();
    ZeltaDevice before = gone;
    EXPECT_EQ(2u, ZELTA_UpdatePortProperty(&gone));
    EXPECT_EQ(0, memcmp(&before, &gone, sizeof(gone)));
    EXPECT_EQ(2u, ZELTA_UpdatePortProperty(nullptr));
}

TEST_F(TargetSpeed, TargetPropertyRefreshByNumberAnd139PastTheLast)
{
    init();
    ZeltaDevice *r = port(kP32);
    ASSERT_EQ(3u, r->TargetList.Count);
    ZeltaTarget *second = r->TargetList.pFirst->pNext;
    const std::string name = wwn_of(second->DiscTargetProperty.WWPN);
    memset(second->DiscTargetProperty.WWPN, 0, 8);
    EXPECT_EQ(0u, ZELTA_UpdateDiscTargetProperty(r, 1));
    EXPECT_EQ(name, wwn_of(second->DiscTargetProperty.WWPN));
    EXPECT_EQ(139u, ZELTA_UpdateDiscTargetProperty(r, 3));
    EXPECT_EQ(139u, ZELTA_UpdateDiscTargetProperty(port(kP32b), 0));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_UpdateDiscTargetProperty(&gone, 0));
}

TEST_F(TargetSpeed, LinkSpeedReadRetriesWhileTheTargetCannotBeRead)
{
    init();
    int calls = 0;
    fc_hooks().iidma_read = [&](uint32_t h, uint32_t u, const FcAddress *a, uint32_t *s) {
        return ++calls <= 2 ? SD_ERR_TARGET_GET_FAILED : fc_real_iidma_read(h, u, a, s);
    };
    uint32_t speed = 0;
    EXPECT_EQ(0u, ZELTA_GetTargetLinkSpeed(port(kP32), 0, &speed));
    EXPECT_EQ(0x32u, speed);
    EXPECT_EQ(3, calls);

    // Ten attempts, then the access library's status has no translation.
    calls = 0;
    fc_hooks().iidma_read = [&](uint32_t, uint32_t, const FcAddress *, uint32_t *) {
        ++calls;
        return SD_ERR_TARGET_GET_FAILED;
    };
    EXPECT_EQ(0xFFFFFFFFu, ZELTA_GetTargetLinkSpeed(port(kP32), 0, &speed));
    EXPECT_EQ(10, calls);
    fc_hooks().iidma_read = [&](uint32_t, uint32_t, const FcAddress *, uint32_t *) { return SD_ERR_UNKNOWN; };
    EXPECT_EQ(140u, ZELTA_GetTargetLinkSpeed(port(kP32), 0, &speed));
    fc_hooks().iidma_read = nullptr;

    EXPECT_EQ(139u, ZELTA_GetTargetLinkSpeed(port(kP32), 3, &speed));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_GetTargetLinkSpeed(&gone, 0, &speed));
}

TEST_F(TargetSpeed, SetIsCheckedAgainstTheChipKindBeforeTheDriverIsAsked)
{
    init();
    const struct {
        const char *port;
        uint64_t host;
        uint32_t speed;
        uint32_t result;
    } cases[] = {
        {kP32, kHost32, 0x10, 143}, {kP32, kHost32, 0x64, 143}, {kP32, kHost32, 0x32, 0},
        {kP8, kHost8, 0x16, 143},   {kP8, kHost8, 0x8, 0},
    };
    for (const auto &c : cases) {
        json before = speeds_set(c.host);
        EXPECT_EQ(c.result, ZELTA_SetTargetLinkSpeed(port(c.port), 0, c.speed)) << c.port << " " << c.speed;
        json after = speeds_set(c.host);
        if (c.result == 0) {
            ASSERT_EQ(1u, after.size()) << c.port;
            EXPECT_EQ(c.speed, after.begin()->get<uint32_t>()) << c.port;
        } else {
            EXPECT_EQ(before, after) << c.port << " " << c.speed;
        }
        EXPECT_EQ(0u, CountTargetInBeaconList());
    }
    EXPECT_EQ(100u, ZELTA_SetTargetLinkSpeed(port(kV32), 0, 0x8));
    EXPECT_EQ(139u, ZELTA_SetTargetLinkSpeed(port(kP32), 3, 0x8));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_SetTargetLinkSpeed(&gone, 0, 0x8));
    EXPECT_EQ(114u, ZELTA_SetTargetLinkSpeed(nullptr, 0, 0x8));
    EXPECT_EQ(0u, CountTargetInBeaconList());
}

TEST_F(TargetSpeed, AllTargetsSkipsNvmeTargetsAndReportsTheFailingTarget)
{
    init();
    uint8_t buf[12];
    memset(buf, 0xAA, sizeof(buf));
    // Two FCP targets set, the NVMe target skipped: 143 with a cleared buffer.
    EXPECT_EQ(143u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kP32), 0x16, buf, sizeof(buf)));
    EXPECT_EQ(std::vector<uint8_t>(sizeof(buf), 0), std::vector<uint8_t>(buf, buf + sizeof(buf)));
    json set = speeds_set(kHost32);
    EXPECT_EQ(2u, set.size());
    for (auto &v : set)
        EXPECT_EQ(0x16u, v.get<uint32_t>());

    // The second FCP target refuses: its name in the buffer, the first keeps the speed.
    int writes = 0;
    fc_hooks().iidma_write = [&](uint32_t h, uint32_t u, uint16_t op, const FcAddress *a, uint32_t s) {
        return ++writes == 2 ? SD_ERR_UNKNOWN : fc_real_iidma_write(h, u, op, a, s);
    };
    memset(buf, 0xAA, sizeof(buf));
    EXPECT_EQ(143u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kP32), 0x8, buf, sizeof(buf)));
    const CoreTarget *second = live(kP32)->TargetHead->Next;
    EXPECT_EQ(0, memcmp(buf, second->DiscTargetProperty.WWPN, 8));
    EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(buf + 8, buf + 12));
    int eights = 0;
    for (auto &v : speeds_set(kHost32))
        eights += v.get<uint32_t>() == 0x8;
    EXPECT_EQ(1, eights);
    fc_hooks().iidma_write = nullptr;

    // A buffer below 8 bytes is cleared only.
    uint8_t small[4] = {1, 2, 3, 4};
    EXPECT_EQ(143u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kP32), 0x10, small, sizeof(small)));
    EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(small, small + 4));

    // One FCP target only: success, the buffer untouched.
    memset(buf, 0xAA, sizeof(buf));
    EXPECT_EQ(0u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kP8), 0x4, buf, sizeof(buf)));
    EXPECT_EQ(std::vector<uint8_t>(sizeof(buf), 0xAA), std::vector<uint8_t>(buf, buf + sizeof(buf)));
    EXPECT_EQ(139u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kP32b), 0x4, buf, sizeof(buf)));
    EXPECT_EQ(100u, ZELTA_SetTargetLinkSpeedToAlltargets(port(kV32), 0x4, buf, sizeof(buf)));
    EXPECT_EQ(0u, CountTargetInBeaconList());
}

TEST_F(TargetSpeed, QoSIsRefusedOnAVirtualPortAndBufferTooSmallIsFour)
{
    init();
    int reads = 0;
    fc_hooks().qos_read = [&](uint32_t, SDQosTable *) {
        ++reads;
        return SD_ERR_BUFFER_TOO_SMALL;
    };
    SDQosTable table;
    memset(&table, 0, sizeof(table));
    table.count = 1;
    EXPECT_EQ(2u, ZELTA_SDGetQoS(port(kV32), &table));
    EXPECT_EQ(2u, ZELTA_SDSetQoS(port(kV32), &table));
    EXPECT_EQ(0, reads);
    EXPECT_EQ(4u, ZELTA_SDGetQoS(port(kP32), &table));
    EXPECT_EQ(1, reads);
    fc_hooks().qos_read = [&](uint32_t, SDQosTable *) { return SD_ERR_DEVICE_NOT_FOUND; };
    EXPECT_EQ(SD_ERR_DEVICE_NOT_FOUND, ZELTA_SDGetQoS(port(kP32), &table));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_SDGetQoS(&gone, &table));
}

} // namespace
