// Target link speed: the read with its retries, and the set within the
// chip kind's limits.
#include <chrono>
#include <vector>

#include "hooks.h"
#include "inv_fixture.h"

namespace {

struct Tgt {
    int instance;
    const char *wwpn;
};

const Tgt k8G = {InvTest::P8G, "50:0a:f5:c1:00:00:08:01"};

} // namespace

TEST_F(InvTest, LinkSpeedRead)
{
    CoreDevice *d = open_dev(k8G.instance);
    CoreTarget t = target_with(k8G.wwpn);
    uint32_t speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(d, &t, &speed), 0u);
    EXPECT_EQ(speed, 0x04u);

    speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(d, nullptr, &speed), 232u);
    EXPECT_EQ(speed, 0u);
    speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(nullptr, &t, &speed), 230u);
    EXPECT_EQ(speed, 0xAAu);

    // Chip kind 9 and below have no target link speed.
    CoreDevice *old = open_dev(P4G);
    CoreTarget t4 = target_with("50:0a:f5:c1:00:00:04:01");
    speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(old, &t4, &speed), 235u);
    EXPECT_EQ(speed, 0u);

    // An unknown target is a plain failure.
    CoreTarget unknown = target_with("50:0a:f5:c1:00:00:99:99");
    speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(d, &unknown, &speed), 230u);
    EXPECT_EQ(speed, 0u);
    EXPECT_EQ(GetFCTargetIIDMA(nullptr, &t, &speed), SD_ERR_NOT_SUPPORTED);
}

TEST_F(InvTest, LinkSpeedReadRetriesTargetGetFailures)
{
    CoreDevice *d = open_dev(k8G.instance);
    CoreTarget t = target_with(k8G.wwpn);
    int calls = 0;
    int fail_first = 3;
    inv_hooks().iidma_read = [&](uint32_t h, uint32_t u, const FcAddress *a, uint32_t *s) -> SDStatus {
        if (calls++ < fail_first)
            return SD_ERR_TARGET_GET_FAILED;
        return inv_real_iidma_read(h, u, a, s);
    };
    uint32_t speed = 0xAA;
    EXPECT_EQ(GetFCTargetLinkSpeed(d, &t, &speed), 0u);
    EXPECT_EQ(speed, 0x04u);
    EXPECT_EQ(calls, 4);

    // Ten failures, 5 seconds apart (scaled here), end with the driver's code.
    calls = 0;
    fail_first = 100;
    speed = 0xAA;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetFCTargetLinkSpeed(d, &t, &speed), SD_ERR_TARGET_GET_FAILED);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(speed, 0xAAu);
    EXPECT_GE(ms, 45); // 10 x 5 s at a scale of 0.001
    inv_hooks().iidma_read = nullptr;
}

// A paced read makes one try per call and leaves the waits between them to
// its caller: the tries, the waits and the answer of a read that waits itself.
TEST_F(InvTest, PacedLinkSpeedReadLeavesTheWaitsToItsCaller)
{
    CoreDevice *d = open_dev(k8G.instance);
    CoreTarget t = target_with(k8G.wwpn);
    const struct {
        int failFirst;
        uint32_t result, speed;
        int calls;
        size_t waits;
    } cases[] = {
        {3, 0, 0x04, 4, 3},
        {100, SD_ERR_TARGET_GET_FAILED, 0xAA, 10, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failFirst);
        int calls = 0;
        inv_hooks().iidma_read = [&](uint32_t h, uint32_t u, const FcAddress *a, uint32_t *s) -> SDStatus {
            if (calls++ < c.failFirst)
                return SD_ERR_TARGET_GET_FAILED;
            return inv_real_iidma_read(h, u, a, s);
        };
        uint32_t speed = 0xAA;
        ZeltaStatsPace pace = {};
        std::vector<uint32_t> waits;
        uint32_t result = 0;
        for (int n = 0; n < 20; n++) {
            result = GetFCTargetLinkSpeedPaced(d, &t, &speed, &pace);
            if (pace.Wait == 0)
                break;
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(speed, 0xAAu) << "answered before the last try";
            waits.push_back(pace.Wait);
            pace.Waited++;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(waits, std::vector<uint32_t>(c.waits, 5u));
    }
    inv_hooks().iidma_read = nullptr;
}

TEST_F(InvTest, LinkSpeedSetWithinTheChipLimits)
{
    struct Case {
        int instance;
        const char *wwpn;
        uint32_t code;
        uint32_t result;
    };
    const Case cases[] = {
        {P8G, "50:0a:f5:c1:00:00:08:01", 0x16, 233},  {P8G, "50:0a:f5:c1:00:00:08:01", 0x08, 0},
        {P16G, "50:0a:f5:c1:00:00:16:01", 0x10, 233}, {P16G, "50:0a:f5:c1:00:00:16:01", 0x32, 233},
        {P16G, "50:0a:f5:c1:00:00:16:01", 0x08, 0},   {P32G, "50:0a:f5:c1:00:00:32:01", 0x10, 233},
        {P32G, "50:0a:f5:c1:00:00:32:01", 0x64, 233}, {P32G, "50:0a:f5:c1:00:00:32:01", 0x16, 0},
        {P64G, "50:0a:f5:c1:00:00:64:01", 0x64, 0},   {P64G, "50:0a:f5:c1:00:00:64:01", 0x10, 233},
        // Below the limit but not a code the driver takes.
        {P8G, "50:0a:f5:c1:00:00:08:01", 0x03, 231},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        SCOPED_TRACE(c.code);
        CoreDevice *d = open_dev((uint32_t)c.instance);
        CoreTarget t = target_with(c.wwpn);
        uint32_t before = 0;
        ASSERT_EQ(GetFCTargetLinkSpeed(d, &t, &before), 0u);
        EXPECT_EQ(SetFCTargetIIDMA(d, &t, c.code), c.result);
        uint32_t after = 0;
        ASSERT_EQ(GetFCTargetLinkSpeed(d, &t, &after), 0u);
        EXPECT_EQ(after, c.result == 0 ? c.code : before);
    }
    // Without the 64 Gb/s rate the 64G port stops at 0x32.
    CoreDevice *d = open_dev(P64G);
    d->DevicePortProperty.SupportedSpeed = 0x60;
    CoreTarget t = target_with("50:0a:f5:c1:00:00:64:01");
    EXPECT_EQ(SetFCTargetIIDMA(d, &t, 0x64), 233u);
    EXPECT_EQ(SetFCTargetIIDMA(d, nullptr, 0x08), 8u);
    EXPECT_EQ(SetFCTargetIIDMA(nullptr, &t, 0x08), 8u);
}
