// Port features through the provider over a tree built in the test: the
// FEC rules by speed and chip kind, the D-Port answer kept apart from its
// status, the link speed toward a target with its chip-kind limits, and
// the speed texts.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <cstring>
#include <string>

#include "library_double.h"

namespace {

using libdouble::Tree;

// The port and the target have different names, so an entry built with one cannot be taken for the
// other.
constexpr uint8_t kWwpn[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x55, 0x01};
constexpr uint8_t kTargetWwpn[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0x55, 0x01};

// One port of one chip on a tree of its own.
class Features : public ::testing::Test {
protected:
    // The hooks are shared by all tests and hold lambdas that refer to local variables of the test
    // that set them. They must be dropped before the next test, which could otherwise call into
    // variables that are gone.
    void TearDown() override { libdouble::reset(); }

    // Builds one adapter, port and protocol entry and then installs the tree. The entry returned
    // is the live one: tests change its speed, state or chip id in place, and the next provider
    // call sees the change.
    ProtocolEntry *port(uint16_t deviceId)
    {
        AdapterEntry *a = tree.adapter("F1");
        PhyPortEntry *p = tree.port(a, 0, 0x41, 0);
        ProtocolEntry *e = tree.protocol(p, deviceId, 7, 1, kWwpn);
        tree.install();
        return e;
    }
    // Asks the provider for the handle of this very device. A made-up number such as 0x1234
    // belongs to no port and gives status 114.
    uint64_t handle(ProtocolEntry *e) { return KRBN_FC_PRVDR_GetPortHandle(&e->ZeltaDevice); }

    Tree tree;
};

TEST_F(Features, FecReadBySpeed)
{
    ProtocolEntry *e = port(ZDEV_32G_F1);
    int asked = 0;
    libdouble::hooks().fec = [&](ZeltaDevice *, uint32_t *o) {
        asked++;
        *o = 7;
        return ZeltaStatus(0);
    };
    ZeltaDevice &d = e->ZeltaDevice;
    d.DevicePortProperty.PortState = 1; // online
    const struct {
        // Speed codes spell the number of Gbps in hex digits: 0x32 means 32 Gbps, not 50.
        uint32_t speed;
        uint32_t mode;
        // How often the library must be asked. Online, only 0x16 needs it and takes over its
        // answer 7; for the other speeds the mode follows from the speed alone, 0 at 4 and 8 Gbps
        // and 1 at 32 and 64.
        int asked;
    } cases[] = {{0x8, 0, 0}, {0x4, 0, 0}, {0x32, 1, 0}, {0x64, 1, 0}, {0x16, 7, 1}};
    for (const auto &c : cases) {
        asked = 0;
        d.DevicePortProperty.PortSpeed = c.speed;
        // 99 is no answer any row expects, so a mode left unwritten cannot pass for a result.
        uint32_t mode = 99;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFECSupportInfo(0, handle(e), &mode)) << c.speed;
        EXPECT_EQ(c.mode, mode) << c.speed;
        EXPECT_EQ(c.asked, asked) << c.speed;
    }
    // Not online: the library decides, and its failure reads mode 2.
    d.DevicePortProperty.PortState = 3;
    // Online this speed gave mode 0 without a library call. Here the failure 36 comes back as the
    // status, which shows that the state is looked at before the speed.
    d.DevicePortProperty.PortSpeed = 0x8;
    libdouble::hooks().fec = [](ZeltaDevice *, uint32_t *) { return ZeltaStatus(36); };
    uint32_t mode = 99;
    EXPECT_EQ(36u, KRBN_FC_PRVDR_GetFECSupportInfo(0, handle(e), &mode));
    EXPECT_EQ(2u, mode);
}

TEST_F(Features, FecChangeRefusedAtFixedSpeedsAndOnOtherChips)
{
    ProtocolEntry *e = port(ZDEV_32G_F1);
    // Stays 99 for as long as the library is not called, which shows that a refused change does
    // not reach the hardware.
    uint32_t passed = 99;
    libdouble::hooks().fecSet = [&](ZeltaDevice *, uint32_t o) {
        passed = o;
        return ZeltaStatus(0);
    };
    e->ZeltaDevice.DevicePortProperty.PortState = 3; // the state does not matter
    e->ZeltaDevice.DevicePortProperty.PortSpeed = 0x64;
    EXPECT_EQ(131u, KRBN_FC_PRVDR_SetFECSupportInfo(0, handle(e), 1));
    EXPECT_EQ(99u, passed);
    e->ZeltaDevice.DevicePortProperty.PortSpeed = 0; // "Unknown"
    EXPECT_EQ(0u, KRBN_FC_PRVDR_SetFECSupportInfo(0, handle(e), 1));
    EXPECT_EQ(1u, passed);

    // Kind 24 reads and changes FEC but has no counters nor credit recovery.
    e->ZeltaDevice.DeviceChipProperty.DeviceId = ZDEV_16G_A;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_SetFECSupportInfo(0, handle(e), 0));
    EXPECT_EQ(121u, KRBN_FC_PRVDR_ResetFECCounters(0, handle(e)));
    EXPECT_EQ(121u, KRBN_FC_PRVDR_SetBBCSupportInfo(0, handle(e), 1, 8));
    e->ZeltaDevice.DeviceChipProperty.DeviceId = ZDEV_8G_A;
    EXPECT_EQ(121u, KRBN_FC_PRVDR_SetFECSupportInfo(0, handle(e), 0));
    uint32_t mode = 5;
    EXPECT_EQ(121u, KRBN_FC_PRVDR_GetFECSupportInfo(0, handle(e), &mode));
    // A refused read leaves the caller's variable as it was.
    EXPECT_EQ(5u, mode);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetFECSupportInfo(0, 0x1234, &mode));
}

TEST_F(Features, DPortSettingAndStatusApart)
{
    ProtocolEntry *e = port(ZDEV_32G_F1);
    uint32_t answer = 1;
    // Captured by reference, so that a new value of answer changes the next reply without setting
    // the hook again.
    libdouble::hooks().dportOption = [&](ZeltaDevice *) { return answer; };
    // 77 is not a value the library gives here, so it shows whether the call has written a
    // setting.
    uint32_t setting = 77;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CheckAdapterDPortOption(0, handle(e), &setting));
    EXPECT_EQ(1u, setting);
    answer = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_CheckAdapterDPortOption(0, handle(e), &setting));
    EXPECT_EQ(0u, setting);
    // An unreadable setting is a failure, not a value.
    answer = 0xFFFFFFFFu;
    setting = 77;
    EXPECT_EQ(0xFFFFFFFFu, KRBN_FC_PRVDR_CheckAdapterDPortOption(0, handle(e), &setting));
    EXPECT_EQ(77u, setting);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_CheckAdapterDPortOption(0, 0x1234, &setting));
    EXPECT_EQ(77u, setting);
    // Outside the D-Port families.
    e->ZeltaDevice.DeviceChipProperty.DeviceId = ZDEV_8G_A;
    EXPECT_EQ(121u, KRBN_FC_PRVDR_CheckAdapterDPortOption(0, handle(e), &setting));
    EXPECT_EQ(121u, KRBN_FC_PRVDR_ConfigureAdapterDPortSettings(0, handle(e), 1, 0));
    EXPECT_EQ(77u, setting);
}

TEST(LinkSpeedText, CodesAndUnknown)
{
    const struct {
        uint32_t code;
        // Code 0x3 is a setting and not 3 Gbps. Codes outside the table, 0 among them, read
        // "Unknown".
        const char *text;
    } cases[] = {{0x128, "128 Gbps"}, {0x3, "Auto"}, {0x10, "10 Gbps"}, {0x5, "Unknown"}, {0, "Unknown"}};
    for (const auto &c : cases) {
        char text[32] = {};
        KRBN_FC_PRVDR_GetLinkSpeedString(c.code, text, sizeof text);
        EXPECT_STREQ(c.text, text) << c.code;
    }
}

class TargetSpeed : public Features {
protected:
    // A port with an invalid target first (it still counts) and the target
    // of handle 0x010200 second.
    ProtocolEntry *withTargets(uint16_t deviceId)
    {
        ProtocolEntry *e = port(deviceId);
        // The last argument 0 makes this target invalid. It still takes position 0, which puts the
        // next one at position 1.
        tree.target(e, 0x010100, kTargetWwpn, 0);
        tree.target(e, 0x010200, kTargetWwpn);
        return e;
    }
};

TEST_F(TargetSpeed, ReadFindsTheTargetAndCapsAtThePortsMaximum)
{
    ProtocolEntry *e = withTargets(ZDEV_16G_A); // highest speed 16 Gbps
    uint32_t asked = 99, speed = 0x8;
    libdouble::hooks().targetSpeedGet = [&](ZeltaDevice *, uint32_t n, uint32_t *s) {
        asked = n;
        *s = speed;
        return ZeltaStatus(0);
    };
    char text[64] = {};
    char message[128] = {};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetTargetLinkSpeed(0, handle(e), 0x010200, text, sizeof text, message,
                                                   sizeof message));
    // The library is given the target's position with invalid ones counted. Skipping them would
    // give 0 and read the speed of the wrong target.
    EXPECT_EQ(1u, asked);
    EXPECT_STREQ("8 Gbps", text);
    speed = 0x32;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetTargetLinkSpeed(0, handle(e), 0x010200, text, sizeof text, message,
                                                   sizeof message));
    // The library says 0x32, but this port reaches 16 Gbps at most, so the reported speed is cut
    // to that.
    EXPECT_STREQ("16 Gbps", text);

    // No valid target with the handle: 139, nothing read.
    asked = 99;
    strcpy(text, "kept");
    // This handle is in the tree, but its target is invalid, so it is treated like an unknown one.
    EXPECT_EQ(139u, KRBN_FC_PRVDR_GetTargetLinkSpeed(0, handle(e), 0x010100, text, sizeof text, message,
                                                     sizeof message));
    EXPECT_EQ(99u, asked);
    EXPECT_STREQ("kept", text);
    EXPECT_EQ(114u, KRBN_FC_PRVDR_GetTargetLinkSpeed(0, 0x1234, 0x010200, text, sizeof text, message,
                                                     sizeof message));
}

TEST_F(TargetSpeed, ChangeLimitsByChipKind)
{
    // A speed of 10 Gbps is refused with 142 and a message of its own, and a speed above the
    // chip's maximum with 2. The rows that pass expect an empty message.
    const struct {
        uint16_t deviceId;
        uint16_t speed;
        uint32_t status;
        const char *message;
    } cases[] = {
        // 16 Gbps chip (kind 24): no 10 Gbps, nothing above its maximum.
        {ZDEV_16G_A, 0x10, 142, "Speed 10 Gbps is not supported"},
        {ZDEV_16G_A, 0x32, 2, "Error ! Invalid Input ! Maximum supported speed is 16 Gbps !"},
        {ZDEV_16G_A, 0x8, 0, ""},
        // 8 Gbps chip (kind 12).
        {ZDEV_8G_A, 0x16, 2, "Error ! Invalid Input ! Maximum supported speed is 8 Gbps !"},
        {ZDEV_8G_A, 0x4, 0, ""},
        // 32 Gbps chip (kind 25) on a driver without speed data: 16 at most.
        {ZDEV_32G_F1, 0x10, 142, "Speed 10 Gbps is not supported"},
        {ZDEV_32G_F1, 0x16, 0, ""},
    };
    for (const auto &c : cases) {
        // Each row starts from a fresh tree and fresh hooks. The hook below refers to set, which
        // lives for one pass only, so it must not outlast the row.
        libdouble::reset();
        Tree fresh;
        AdapterEntry *a = fresh.adapter("F1");
        PhyPortEntry *p = fresh.port(a, 0, 0x41, 0);
        ProtocolEntry *e = fresh.protocol(p, c.deviceId, 7, 1, kWwpn);
        fresh.target(e, 0x010200, kTargetWwpn);
        fresh.install();
        uint32_t set = 0;
        libdouble::hooks().targetSpeedSet = [&](ZeltaDevice *, uint32_t, uint32_t s) {
            set = s;
            return ZeltaStatus(0);
        };
        char message[128] = {};
        EXPECT_EQ(c.status, KRBN_FC_PRVDR_UpdateTargetLinkSpeed(0, handle(e), 0x010200, c.speed, message,
                                                                sizeof message))
            << c.deviceId << " " << c.speed;
        EXPECT_STREQ(c.message, message) << c.deviceId << " " << c.speed;
        // 0 stands for "the library was not called". A refused speed must leave it there, and an
        // accepted one must arrive unchanged.
        EXPECT_EQ(c.status == 0 ? c.speed : 0u, set) << c.deviceId << " " << c.speed;
    }
    // Unknown target after the speed checks: 139.
    libdouble::reset();
    ProtocolEntry *e = withTargets(ZDEV_16G_A);
    char message[128] = {};
    // The speed 0x8 passed for this chip in the table above, so the refusal can only come from the
    // unknown target. It comes as a status without a message.
    EXPECT_EQ(139u, KRBN_FC_PRVDR_UpdateTargetLinkSpeed(0, handle(e), 0x0A0A0A, 0x8, message, sizeof message));
    EXPECT_STREQ("", message);
}

} // namespace
