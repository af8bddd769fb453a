// The target information report: detail and link-speed views, selectors,
// menu paging, the congestion block and the slow-device list.
#include "target_fixture.h"

namespace {

const uint8_t kOnlineWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
const uint8_t kOfflinePortId[3] = {0x01, 0x03, 0x00};
// Belongs to neither a port nor a target, so it serves as an unknown name for both; its first
// three bytes also serve as an unknown port ID.
const uint8_t kUnknownWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xee, 0x01};
const uint8_t kPortWWPN[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x48, 0x01};

} // namespace

class TargetReport : public TargetReportTest {};

TEST_F(TargetReport, DetailViewOfTheFixtureTargets)
{
    CoreDevice *d = port_with_targets();
    // The second argument picks the view: 1 for the details, 0 for the link speeds.
    EXPECT_EQ(0u, PrintTargetInformation(d, 1));
    expect_golden("targets-detail");
    // Path 300 and target id 255 show as 0; the secure session of the
    // online target, none for the offline one whose copy is another's.
    EXPECT_EQ(4u, count_lines(field("Path", "0")));
    EXPECT_EQ(1u, count_lines(field("Target", "0")));
    EXPECT_TRUE(has_line(field("Target", "3")));
    EXPECT_TRUE(has_line(field("Remote Type", "Target-Initiator")));
    EXPECT_TRUE(has_line(field("Session State", "Auth complete")));
    EXPECT_EQ(1u, count_lines(field("Secure Mode", "Enabled")));
    EXPECT_TRUE(has_line(field("Status", "Unconfigured")));
    EXPECT_TRUE(has_line(field("Namespace Count(s)", "0")));
    // Every target below the count was read again, once.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 2, 3}), target_hooks().target_reads);
}

TEST_F(TargetReport, LinkSpeedViewAndItsChipKinds)
{
    CoreDevice *d = port_with_targets();
    EXPECT_EQ(0u, PrintTargetInformation(d, 0));
    expect_golden("targets-speed");
    EXPECT_TRUE(has_line(field("Intelligent Interleave Factor", "16 Gbps")));

    printed().clear();
    CoreDevice *sun = sun17();
    // The speed view refuses this chip kind with 121 before it looks at targets. The detail view
    // accepts the chip and gets as far as finding none, which gives 119.
    EXPECT_EQ(121u, PrintTargetInformation(sun, 0));
    EXPECT_EQ("Operation not supported or disabled with current HBA 30 (ZC1702-S)!", printed().back());
    EXPECT_EQ(119u, PrintTargetInformation(sun, 1));
    EXPECT_EQ("No fabric attached devices on selected HBA 30!", printed().back());
}

TEST_F(TargetReport, MenuPagingAfterTheSixthOfElevenTargets)
{
    json &targets = desc_["adapters"][0]["ports"][0]["targets"];
    // This must be a copy: targets refers into the description, and the next line empties it.
    json one = targets[ONLINE];
    targets = json::array();
    for (int i = 0; i < 11; i++) {
        json t = one;
        char wwpn[32];
        // The index makes each port name unique; in hex the last one, 10, is 0a.
        snprintf(wwpn, sizeof(wwpn), "50:0a:f5:c1:00:01:%02x:01", i);
        t["wwpn"] = wwpn;
        t["target_id"] = i;
        t.erase("scm_v2");
        targets.push_back(t);
    }
    // The changed description has to be written out before the ports are listed from it.
    rewrite();
    CoreDevice *d = list_ports({T64})[0];
    for (uint16_t i = 0; i < 11; i++)
        add_target(d, i);
    // The sinks below capture nothing, so they can use this variable only because it is static. A
    // static also outlives the test, hence the clear before use.
    static std::vector<size_t> prompts_at;
    prompts_at.clear();
    core_set_print_sinks([](const char *l) { printed().push_back(l); },
                         [](const char *l) {
                             diagnostics().push_back(l);
                             // A target's block has one line that starts with "Status", so
                             // counting those lines tells how many targets had been printed when
                             // the prompt came.
                             size_t blocks = 0;
                             for (const std::string &p : printed())
                                 blocks += p.rfind("Status", 0) == 0 ? 1 : 0;
                             prompts_at.push_back(blocks);
                         });
    bMenu = 1;
    EXPECT_EQ(0u, PrintTargetInformation(d, 1));
    // Eleven targets give a single prompt, after the sixth; none follows the last one.
    EXPECT_EQ(std::vector<size_t>{6}, prompts_at);
    EXPECT_EQ(std::vector<std::string>{"\n\t\tPress <Enter> to continue: "}, diagnostics());
}

TEST_F(TargetReport, SelectorsAndTheirNotFoundTexts)
{
    CoreDevice *d = port_with_targets();
    // An unknown port gives 8 and an unknown target 119. The text shows what was asked for: a name
    // with all eight bytes, a port ID with three, as in 50:0a:f5.
    EXPECT_EQ(8u, DisplayHBATargetInfoByDevWWPN(kUnknownWWPN, 1));
    EXPECT_EQ("Adapter not found (WWPN=50:0a:f5:c1:00:00:ee:01)!", printed().back());
    EXPECT_EQ(8u, DisplayHBATargetInfoByDevNum(9, 1));
    EXPECT_EQ("Unable to locate the specified HBA (Instance 9)!", printed().back());
    EXPECT_EQ(119u, DisplaySingleTargetInformationByDevNumAndTargetWWPN(0, kUnknownWWPN));
    EXPECT_EQ("Specified device not found (50:0a:f5:c1:00:00:ee:01)!", printed().back());
    EXPECT_EQ(119u, DisplaySingleTargetInformationByDevWWPNAndTargetPortID(kPortWWPN, kUnknownWWPN));
    EXPECT_EQ("Specified device not found (50:0a:f5)!", printed().back());

    printed().clear();
    EXPECT_EQ(0u, DisplaySingleTargetInformationByDevWWPNAndTargetWWPN(kPortWWPN, kOnlineWWPN));
    EXPECT_TRUE(has_line(field("Port Name", "50:0a:f5:c1:00:00:a0:01")));
    // Exactly one such line, as the selector prints the asked target alone.
    EXPECT_EQ(1u, count_lines(field("Status", "Online")));
    printed().clear();
    EXPECT_EQ(0u, DisplaySingleTargetInformationByDevNumAndTargetPortID(0, kOfflinePortId));
    EXPECT_TRUE(has_line(field("Device ID", "N/A")));
    EXPECT_EQ(119u, DisplaySpecificTargetInfo(d, kUnknownWWPN, 1, 1));

    // The result stays 119 but the text changes: the port now has no targets at all, where before
    // the asked one was not among them.
    free_targets(d);
    EXPECT_EQ(119u, DisplaySingleTargetInformationByDevNumAndTargetWWPN(0, kOnlineWWPN));
    EXPECT_EQ("No fabric attached devices on selected HBA 0!", printed().back());
}

TEST_F(TargetReport, CongestionBlockOfAnUnconfiguredOfflineTarget)
{
    CoreDevice *d = port_with_targets();
    // The result is 119 although the block is printed, so the call reports the target's state and
    // not a lack of output.
    EXPECT_EQ(119u, SANCongestionTargetInfo(d, target_at(d, UNCONFIGURED)));
    expect_golden("congestion-offline-target");
    EXPECT_TRUE(has_line(field("Congestion Current State", "Offline")));
    EXPECT_TRUE(has_line(field("Status", "Offline")));
}

TEST_F(TargetReport, SlowDeviceList)
{
    CoreDevice *d = port_with_targets();
    // The list needs PLWT to be on; with 0 the call is refused with 267, as the next test shows.
    target_hooks().plwt = 1;
    // Mode 0 finds nothing to list on this port and says so, while mode 1 lists a target on the
    // same port. Both return 0.
    EXPECT_EQ(0u, ListAdapterSanCongMgmtSlowDevices(d, 0));
    EXPECT_EQ("Congestion not detected with HBA 0 (ZT6402-TGT)", printed().back());
    printed().clear();
    // Only the online target is congested.
    EXPECT_EQ(0u, ListAdapterSanCongMgmtSlowDevices(d, 1));
    EXPECT_EQ(1u, count_lines(field("Congestion Current State", "Congested")));
    EXPECT_TRUE(has_line(field("Virtual Lane", "Normal")));
    EXPECT_TRUE(has_line(field("I/O Throttling", "Active")));
}

TEST_F(TargetReport, SlowDeviceListRefusals)
{
    // One condition is broken at a time and mended before the next, so that each result comes from
    // its own check and not from an earlier one.
    CoreDevice *d = port_with_targets();
    CoreDevice *sun = sun17();
    EXPECT_EQ(8u, ListAdapterSanCongMgmtSlowDevices(nullptr, 1));
    EXPECT_EQ(121u, ListAdapterSanCongMgmtSlowDevices(sun, 1));
    EXPECT_EQ("Operation is not supported with current HBA 30 (ZC1702-S)!", printed().back());
    target_hooks().plwt = 0;
    EXPECT_EQ(267u, ListAdapterSanCongMgmtSlowDevices(d, 1));
    EXPECT_EQ("PLWT feature is currently disabled with HBA 0 (ZT6402-TGT)!", printed().back());
    target_hooks().plwt = 1;
    // The port's properties pass through this hook when they are read, which makes the fabric look
    // as if it had no congestion management.
    report_hooks().port_edit = [](DevicePortProperty *p) { p->ScmFabricConnection = 0; };
    EXPECT_EQ(261u, ListAdapterSanCongMgmtSlowDevices(d, 1));
    EXPECT_EQ("Congestion Management not available on connected fabric", printed().back());
    report_hooks().port_edit = nullptr;
    d->DeviceDriverProperty.DriverAttributes = 0;
    EXPECT_EQ(120u, ListAdapterSanCongMgmtSlowDevices(d, 1));
    EXPECT_EQ("Command aborted! Please update existing driver(4.1.30.0) and try again.", printed().back());
    // A version filling its field is printed up to the field's end, not into the next one.
    memset(d->DeviceDriverProperty.DriverVersion, '9', sizeof d->DeviceDriverProperty.DriverVersion);
    // These four bytes are the letters AAAA. The version above has no terminating zero, so reading
    // on past its 32 characters could bring them into the message.
    d->DeviceDriverProperty.DriverBusNumber = 0x41414141u;
    EXPECT_EQ(120u, ListAdapterSanCongMgmtSlowDevices(d, 1));
    EXPECT_EQ("Command aborted! Please update existing driver(" + std::string(32, '9') + ") and try again.",
              printed().back());
    // A newly listed port without targets passes the driver check that refused d and stops at the
    // empty target list.
    CoreDevice *bare = list_ports({T64})[0];
    EXPECT_EQ(119u, ListAdapterSanCongMgmtSlowDevices(bare, 1));
    EXPECT_EQ("No fabric attached devices on selected HBA 0!", printed().back());
}
