// The target link speed commands over the simulated targets' iIDMA rates.
#include "target_fixture.h"

namespace {

// The same eight bytes that the messages below print as 50:0a:f5:c1:00:00:a0:01. They must match
// the name of the target at index ONLINE, because the tests list this name and then read the rate
// back by that index.
const uint8_t kOnlineWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};

} // namespace

class TargetSpeedCmds : public TargetReportTest {
protected:
    // Reads the rate back through GetFCTargetIIDMA, so a test checks what the target holds and not
    // just the printed line. The fixture comes in as self because a static method has no this. A
    // failed read is recorded and the method still returns.
    static uint32_t speed_of(CoreDevice *d, int index, TargetSpeedCmds *self)
    {
        uint32_t speed = 0;
        EXPECT_EQ(0u, GetFCTargetIIDMA(d, self->target_at(d, index), &speed));
        return speed;
    }
};

TEST_F(TargetSpeedCmds, SelectedTargetsTakeTheirListedRates)
{
    CoreDevice *d = port_with_targets();
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, kOnlineWWPN, "8", 1, 0));
    EXPECT_EQ(0u, SetFCTargetLinkSpeedSelectedTargets(d));
    EXPECT_EQ("New iiDMA setting (8 Gbps) has been applied to target 50:0a:f5:c1:00:00:a0:01 (HBA  0).",
              printed().back());
    // The digits of the speed are read as hex: 8 Gbps is 0x08, and further down 16 is 0x16 and 32
    // is 0x32, not 0x10 and 0x20.
    EXPECT_EQ(0x08u, speed_of(d, ONLINE, this));
    // The handler empties the list once it has run, which is why the same call answers 234
    // straight after.
    EXPECT_EQ(nullptr, g_BeaconTargetList);
    // Nothing listed for this port's targets.
    EXPECT_EQ(234u, SetFCTargetLinkSpeedSelectedTargets(d));
    EXPECT_EQ("Configuration aborted. Unable to find specified target(s) on this HBA 0)!", printed().back());
}

TEST_F(TargetSpeedCmds, SixtyFourGbpsOnAKind27PortWithoutTheRate)
{
    CoreDevice *d = port_with_targets();
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, kOnlineWWPN, "64", 1, 0));
    EXPECT_EQ(233u, SetFCTargetLinkSpeedSelectedTargets(d));
    EXPECT_EQ("Unsupported iiDMA setting (64 Gbps) for target 50:0a:f5:c1:00:00:a0:01 (HBA 0)!", printed().back());
    // A refused rate uses up the list as well, so the next part has to add its entry again.
    EXPECT_EQ(nullptr, g_BeaconTargetList);
    // The all-targets handler passes it on; each target refuses it in turn.
    printed().clear();
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, nullptr, "64", 1, 0));
    EXPECT_EQ(233u, SetFCTargetLinkSpeedAllTargets(d));
    // One entry without a name reaches all four targets of the port, and each prints its own
    // refusal.
    EXPECT_EQ(4u, printed().size());
    EXPECT_EQ("Unsupported iiDMA setting (64 Gbps) for target 50:0a:f5:c1:00:00:d0:01 (HBA 0)!", printed().back());
}

TEST_F(TargetSpeedCmds, AllTargetsFallBackToFourGbps)
{
    CoreDevice *d = port_with_targets();
    // Nothing is listed here, so the rate comes from the handler's own default.
    EXPECT_EQ(0u, SetFCTargetLinkSpeedAllTargets(d));
    EXPECT_EQ(0x04u, speed_of(d, ONLINE, this));
    EXPECT_EQ(0x04u, speed_of(d, UNCONFIGURED, this));
    // An entry of its own wins over the all-targets entry.
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, nullptr, "16", 1, 0));
    // The named entry is added second, yet ONLINE gets 32 while OFFLINE, without an entry of its
    // own, gets the 16 of the entry for all.
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, kOnlineWWPN, "32", 2, 0));
    EXPECT_EQ(0u, SetFCTargetLinkSpeedAllTargets(d));
    EXPECT_EQ(0x32u, speed_of(d, ONLINE, this));
    EXPECT_EQ(0x16u, speed_of(d, OFFLINE, this));
}

TEST_F(TargetSpeedCmds, RefusalsByPortKind)
{
    CoreDevice *sun = sun17();
    EXPECT_EQ(121u, SetFCTargetLinkSpeedSelectedTargets(sun));
    EXPECT_EQ("Operation not supported or disabled with current HBA 30 (ZC1702-S)!", printed().back());
    CoreDevice *old = bare_dev(ZDEV_4G_OEM_A);
    EXPECT_EQ(232u, SetFCTargetLinkSpeedSelectedTargets(old));
    EXPECT_EQ("Target link speed (iiDMA) option is unsupported with current HBA 30 (ZBARE)!", printed().back());
    EXPECT_EQ(232u, SetFCTargetLinkSpeedAllTargets(old));
    EXPECT_EQ(8u, SetFCTargetLinkSpeedSelectedTargets(nullptr));
    EXPECT_EQ(8u, SetFCTargetLinkSpeedAllTargets(nullptr));
    // A listed port without targets shares code 8 with a null device, but it also prints a reason.
    CoreDevice *empty = list_ports({T64})[0];
    EXPECT_EQ(8u, SetFCTargetLinkSpeedAllTargets(empty));
    EXPECT_EQ("No fabric attached devices on selected HBA 0!", printed().back());
}

TEST_F(TargetSpeedCmds, AllPortsAndTheirCount)
{
    CoreDevice *d = port_with_targets();
    list_on_device_list(sun17());
    // One port refuses and the sweep still answers 0, with the refusal printed and the other
    // port's targets set.
    EXPECT_EQ(0u, SetFCTargetLinkSpeedAllTargetsAllHBAs());
    EXPECT_TRUE(has_line("Operation not supported or disabled with current HBA 30 (ZC1702-S)!"));
    EXPECT_EQ(0x04u, speed_of(d, ONLINE, this));

    // In XML mode a port that fails is counted out of the device list.
    bXmlOutPut = 1;
    printed().clear();
    ASSERT_EQ(0u, AddTargetToBeaconTargetList(d, nullptr, "64", 1, 0));
    EXPECT_EQ(231u, SetFCTargetLinkSpeedAllTargetsAllHBAs());
    std::string xml = joined(printed());
    EXPECT_NE(std::string::npos,
              xml.find("Failed to apply new iiDMA setting to all available targets (0 of 2 HBA completed)!"))
        << xml;
    EXPECT_EQ(nullptr, g_BeaconTargetList);
}

TEST_F(TargetSpeedCmds, RatesOfEveryPort)
{
    port_with_targets();
    list_on_device_list(sun17());
    // The sweep answers the 121 that sun17 gives when called alone, but a rate line is printed all
    // the same.
    EXPECT_EQ(121u, DisplayAllFCTargetLinkSpeedsAllHBAs());
    EXPECT_TRUE(has_line(field("Intelligent Interleave Factor", "16 Gbps")));
}
