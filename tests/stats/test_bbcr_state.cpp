// Credit-recovery state: reason texts, the driver's state of one port, the
// configured settings with the running state of every port, and the
// command-line displays.
#include "stats/port_features.h"
#include "portstats_fixture.h"

namespace {

class BbcrState : public PortStatsTest {
protected:
    // The 32G adapter with its board configuration region (ports 1 and 2
    // enabled with BB_SC_N 14 unless given) and the driver's state replies
    // of its two ports.
    static json with_bbcr(const char *port0_reply, const char *port1_reply,
                          std::vector<int> settings = {0xE8, 0xE8})
    {
        json desc = base();
        json &a = desc["adapters"][0];
        a["flash"]["flt"]["regions"].push_back({{"code", 186}, {"start", "0x200000"}, {"size", "0xEE00"}});
        a["flash"]["blobs"].push_back(
            {{"region", 186},
             {"content", {{"kind", "board_config"}, {"signature", 0x27464243}, {"ports", settings}, {"size", 0xEE00}}}});
        if (port0_reply != nullptr)
            a["ports"][0]["bbcr"] = port0_reply;
        if (port1_reply != nullptr)
            a["ports"][1]["bbcr"] = port1_reply;
        a["ports"][0]["current_speed"] = 50;
        return desc;
    }

    static const BBCRPortGroup *group(AdapterBBCRInfo &info, uint32_t port) { return BBCRGroup(&info, port); }

    // The two ports in the command-line device list; returns port 1's.
    CoreDevice *list_adapter()
    {
        CoreDevice *p1 = open_dev(P32);
        list_dev(p1);
        list_dev(open_dev(P32_2));
        return p1;
    }
};

const char kOnline14[] = "01 01 0e 0e 00";
const char kOfflineSwitch[] = "01 00 0e 00 03";

TEST(BbcrTexts, OfflineReasons)
{
    struct Case {
        uint32_t code;
        const char *text;
    } cases[] = {{0, "Unknown"},        {1, "Unsupported Port Speed"}, {2, "Unsupported Peer Port"},
                 {3, "Unsupported Switch Port"}, {4, "Login Reject"}, {5, "Link Down"},
                 {6, "No Fabric"},      {7, "Firmware not ready"},   {8, "ID Not Found"},
                 {9, "Error"},          {0x105, "Link Down"},        {255, "Error"}};
    for (const Case &c : cases) {
        char buf[64];
        EXPECT_EQ(buf, GetBBCreditOfflineReasonCodeString(c.code, buf, sizeof buf));
        EXPECT_STREQ(c.text, buf) << c.code;
    }
    char small[8];
    memset(small, 'x', sizeof small);
    GetBBCreditOfflineReasonCodeString(1, small, sizeof small);
    EXPECT_STREQ("Unsuppo", small);
    EXPECT_EQ(nullptr, GetBBCreditOfflineReasonCodeString(1, nullptr, 8));
    EXPECT_EQ(nullptr, GetBBCreditOfflineReasonCodeString(1, small, 0));
}

TEST_F(BbcrState, StateOfOnePortFromTheDriver)
{
    struct Case {
        const char *reply; // null: the driver does not know the request
        uint32_t result;
        BBCreditData want;
    } cases[] = {
        {kOnline14, 0, {1, 1, 14, 14, 0, {}}},
        {kOfflineSwitch, 248, {1, 0, 14, 0, 3, {}}},
        {"02 00 00 00 00 1b 00", 248, {2, 0, 0, 0, 8, {}}}, // recovery not running, driver reason 27
        {nullptr, 247, {0, 0, 0, 0, 0, {}}},
    };
    for (const Case &c : cases) {
        use(with_bbcr(c.reply, nullptr));
        CoreDevice *d = open_dev(P32);
        BBCreditData data = {};
        EXPECT_EQ(c.result, GetAdapterBBCreditInfo(d, &data)) << (c.reply ? c.reply : "none");
        EXPECT_EQ(0, memcmp(&c.want, &data, sizeof data)) << (c.reply ? c.reply : "none");
        unload();
    }
    BBCreditData data = {};
    EXPECT_EQ(8u, GetAdapterBBCreditInfo(nullptr, &data));
    EXPECT_EQ(8u, GetAdapterBBCreditInfo(bare_dev(ZDEV_16G_A), &data));
    EXPECT_EQ(8u, GetAdapterBBCreditInfo(bare_dev(ZDEV_32G_F1), nullptr));
}

TEST_F(BbcrState, SettingsWithTheRunningStateOfEveryPort)
{
    use(with_bbcr(kOnline14, kOfflineSwitch));
    CoreDevice *p1 = list_adapter();
    AdapterBBCRInfo info = {};
    EXPECT_EQ(0u, GetAdapterBBCRInfo(p1, &info, 0));
    EXPECT_EQ(1, group(info, 1)->Enable);
    EXPECT_EQ(1, group(info, 1)->State);
    EXPECT_EQ(14, group(info, 1)->Configured);
    EXPECT_EQ(14, group(info, 1)->Negotiated);
    // The offline port keeps the driver's reason, not the configuration
    // read's placeholder.
    EXPECT_EQ(1, group(info, 2)->Enable);
    EXPECT_EQ(0, group(info, 2)->State);
    EXPECT_EQ(3, group(info, 2)->OfflineReason);

    AdapterBBCRInfo second = {};
    EXPECT_EQ(248u, GetAdapterBBCRInfo(GetMyDeviceList()->DeviceTail, &second, 0));
    EXPECT_EQ(3, group(second, 2)->OfflineReason);
}

// Inside a read scope the settings are read from the region as the scope
// keeps it; a change command handed to the read changes a copy of its
// own: the reads after it see the flash as it is, and nothing is written.
TEST_F(BbcrState, AReadGivenAChangeCommandLeavesTheKeptRegionAsItWas)
{
    use(with_bbcr(kOnline14, kOnline14));
    CoreDevice *p1 = list_adapter();
    CoreReadScope scope;
    AdapterBBCRInfo info = {};
    ASSERT_EQ(0u, GetAdapterBBCRInfo(p1, &info, 0));
    clear_trace();
    AdapterBBCRInfo change = {};
    change.Command = 1;
    change.PortNumber = 1;
    BBCRGroup(&change, 1)->Configured = 3;
    EXPECT_EQ(0u, GetAdapterBBCRInfo(p1, &change, 0));
    AdapterBBCRInfo again = {};
    ASSERT_EQ(0u, GetAdapterBBCRInfo(p1, &again, 0));
    EXPECT_EQ(1, group(again, 1)->Enable);
    EXPECT_EQ(14, group(again, 1)->Configured);
    for (const std::string &l : trace_lines()) {
        EXPECT_NE(0u, l.compare(0, 6, "fc 21 ")) << "the region is read once in the scope";
        EXPECT_NE(0u, l.compare(0, 6, "fc 22 ")) << "nothing is written";
    }
}

TEST_F(BbcrState, PortsNotEnabledAreNotAsked)
{
    use(with_bbcr(kOnline14, kOnline14, {0xE0, 0xE8}));
    CoreDevice *p1 = list_adapter();
    clear_trace();
    AdapterBBCRInfo info = {};
    EXPECT_EQ(0u, GetAdapterBBCRInfo(p1, &info, 0));
    EXPECT_EQ(0, group(info, 1)->Enable);
    EXPECT_EQ(14, group(info, 1)->Configured);
    EXPECT_EQ(1, group(info, 2)->State);
    std::vector<std::string> asked;
    for (const std::string &l : trace_lines())
        if (l.compare(0, 6, "fc 59 ") == 0)
            asked.push_back(l.substr(6));
    EXPECT_EQ((std::vector<std::string>{"1"}), asked);
}

TEST_F(BbcrState, ReadFailuresAndRefusals)
{
    use(with_bbcr(kOnline14, nullptr)); // port 2 enabled, its state unreadable
    CoreDevice *p1 = list_adapter();
    AdapterBBCRInfo info = {};
    EXPECT_EQ(247u, GetAdapterBBCRInfo(p1, &info, 0));
    EXPECT_EQ(1, group(info, 1)->State);

    EXPECT_EQ(8u, GetAdapterBBCRInfo(nullptr, &info, 0));
    EXPECT_EQ(121u, GetAdapterBBCRInfo(open_dev(P8), &info, 0));
    EXPECT_EQ(121u, GetAdapterBBCreditData(open_dev(P16), &info, 0));
    EXPECT_EQ(8u, GetAdapterBBCreditData(nullptr, &info, 0));
    BBCreditData data = {1, 1, 2, 3, 4, {}};
    EXPECT_EQ(8u, CopyBBCreditData(p1, &data, nullptr));
    EXPECT_EQ(0u, CopyBBCreditData(p1, &data, &info));
    EXPECT_EQ(4, group(info, 1)->OfflineReason);
}

TEST_F(BbcrState, DisplayOfSettingsAndState)
{
    use(with_bbcr(kOnline14, kOfflineSwitch));
    CoreDevice *p1 = list_adapter();
    EXPECT_EQ(0u, DisplayAdapterBBCreditsInfo(p1, 1, 1, 0, 0));
    const std::string dashes(27, '-'), equals(7, '=');
    std::vector<std::string> want = {dashes, "ZS3202 (SN STA32A) ", "Link Speed: 32 Gbps", dashes, equals};
    char port[16];
    snprintf(port, sizeof port, "Port %d: ", GetPortIndex(p1));
    want.push_back(port);
    want.insert(want.end(), {equals, "BBCR Recovery Status        : Enabled", "BBCR Recovery Configured    : 14",
                             "BBCR Recovery State         : Online", "BBCR Recovery Negotiated    : 14"});
    ASSERT_GE(lines().size(), want.size());
    EXPECT_EQ(want, std::vector<std::string>(lines().begin(), lines().begin() + want.size()));
    EXPECT_TRUE(printed("BBCR Recovery State         : Offline"));
    EXPECT_TRUE(printed("BBCR Recovery Offline Reason: Unsupported Switch Port"));

    lines().clear();
    snprintf(p1->DeviceNodeProperty.FirmwareVersion, sizeof p1->DeviceNodeProperty.FirmwareVersion, "8.2.0");
    EXPECT_EQ(300u, DisplayAdapterBBCreditsInfo(p1, 1, 1, 0, 0));
    EXPECT_TRUE(printed("Unsupported firmware on HBA 0 (ZS3202)"));

    // A firmware text filling its field is read within it.
    lines().clear();
    unterminated_firmware(p1, "8.2.0");
    EXPECT_EQ(300u, DisplayAdapterBBCreditsInfo(p1, 1, 1, 0, 0));
    EXPECT_TRUE(printed("Unsupported firmware on HBA 0 (ZS3202)"));
}

TEST_F(BbcrState, DisabledPortIsShownDisabled)
{
    use(with_bbcr(kOnline14, kOnline14, {0xE0, 0xE0}));
    CoreDevice *p1 = list_adapter();
    clear_trace();
    EXPECT_EQ(0u, DisplayAdapterBBCreditsInfo(p1, 0, 1, 0, 0));
    EXPECT_TRUE(printed("BBCR Recovery Status        : Disabled"));
    EXPECT_EQ(0u, calls_of(XOV_CB_BBCR));
}

TEST_F(BbcrState, CreditLossCounts)
{
    json desc = with_bbcr(kOnline14, kOfflineSwitch);
    std::vector<uint32_t> words(62, 0);
    words[60] = 5;
    words[61] = 9;
    desc["adapters"][0]["ports"][0]["private_statistics"] = words;
    use(desc);
    CoreDevice *p1 = list_adapter();
    EXPECT_EQ(0u, DisplayAdapterBBCreditsStats(p1, 0, 0, 0));
    EXPECT_TRUE(printed("Transmitted Credits Loss: 9"));
    EXPECT_TRUE(printed("Received Credits Loss   : 5"));

    lines().clear();
    EXPECT_EQ(248u, DisplayAdapterBBCreditsStats(GetMyDeviceList()->DeviceTail, 0, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"Transmitted Credits Loss: Disabled", "Received Credits Loss   : Disabled"}),
              lines());
}

TEST_F(BbcrState, PrintOfOneStateRecord)
{
    BBCreditData online = {1, 1, 8, 4, 0, {}};
    PrintBBCrData(&online);
    EXPECT_EQ((std::vector<std::string>{"Status: Enabled", "State: Online", "Configured BBSCN: 0x8",
                                        "Negotiated BBSCN: 0x4"}),
              lines());
    lines().clear();
    BBCreditData offline = {1, 0, 8, 0, 6, {}};
    PrintBBCrData(&offline);
    EXPECT_EQ((std::vector<std::string>{"Status: Enabled", "Configured BBSCN: 0x8", "Offline Reason:", "Unknown (0x6)"}),
              lines());
    lines().clear();
    BBCreditData off = {0, 0, 0, 0, 0, {}};
    PrintBBCrData(&off);
    PrintBBCrData(nullptr);
    EXPECT_TRUE(lines().empty());
}

} // namespace
