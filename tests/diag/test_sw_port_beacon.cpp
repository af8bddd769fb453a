// The switch-port beacon: its option table and checks, and the LCB request
// with the switch's answers over the simulated fabric.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diag_fixture.h"
#include "hooks.h"

namespace {

// Checks the switch-port beacon from its option table, through the request made from it, to the
// reading of the switch's eight-byte answer. The table is global, so the fixture fills it again
// before each of its tests, after the base set-up; an option changed in one test does not reach
// the next. The fabric tests load a description first and open the device from it afterwards,
// since the device's answers come from there.
class SwPortBeacon : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        InitializUserSwPortBeaconTable();
    }
    std::string printed(const std::function<void()> &fn)
    {
        return capture_printed(fn);
    }
};

TEST(SwPortBeaconTable, ValuesBeforeTheFirstInitialization)
{
    // A plain TEST, so the fixture has not filled the table: the duration is "1" here and "20"
    // after the initialization. This holds only while nothing earlier in the process has filled
    // it.
    const char *want[5] = {"2", "1", "3", "5", "1"};
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(UserSwPortBeaconParam[i].Value, want[i]);
}

TEST_F(SwPortBeacon, NamesValuesAndChecks)
{
    // The result is the option's index, not a yes or no: both spellings of the flash mode give 1,
    // in any case of letters shown here. All ones means no such option.
    EXPECT_EQ(ValidateSwPortBeaconParamName("--flashmode"), 1u);
    EXPECT_EQ(ValidateSwPortBeaconParamName("-fm"), 1u);
    EXPECT_EQ(ValidateSwPortBeaconParamName("-XX"), 0xFFFFFFFFu);
    EXPECT_EQ(ValidateSwPortBeaconParamName(nullptr), 0xFFFFFFFFu);
    AddUserSwPortBeaconParam("--FlashMode", "3");
    EXPECT_STREQ(UserSwPortBeaconParam[1].Value, "3");
    struct Stored {
        const char *given, *kept;
    } stored[] = {{"ON", "1"}, {"Off", "2"}, {"7", "7"}};
    for (const Stored &s : stored) {
        AddUserSwPortBeaconParam("-BC", s.given);
        EXPECT_STREQ(UserSwPortBeaconParam[0].Value, s.kept) << s.given;
    }
    EXPECT_EQ(GetUserSwPortBeaconParamValue("-BC"), 7u);
    EXPECT_EQ(GetUserSwPortBeaconParamValue("--Nothing"), 0xFFFFFFFFu);
    char out[32];
    EXPECT_EQ(GetUserSwPortBeaconParamStr("-DR", out), 2u);
    EXPECT_STREQ(out, "20");
    EXPECT_EQ(GetUserSwPortBeaconParamStr("--Duration", out), 0xFFFFFFFFu);

    // Frequency and duration are tried on both sides of their limits: 60 passes and 61 gives 244.
    // Index 5 lies past the five entries and has its own code, 60.
    struct Check {
        uint32_t index, value, rc;
        const char *text;
    } checks[] = {
        {3, 61, 244, "Invalid frequency option. Valid value must be from 0-60!"},
        {3, 60, 0, nullptr},
        {4, 120, 0, nullptr},
        {4, 121, 244, "Invalid duration input. Valid value must be from 0-120!"},
        {2, 4, 244, "Invalid capability input. Valid value must be from 0-3!"},
        {0, 0, 244, "Invalid beacon command input!"},
        {5, 1, 60, "Invalid diagnostics option (value)!"},
    };
    for (const Check &c : checks) {
        char message[128];
        // The check is given no buffer size. The fill makes the old text 127 characters long; the
        // three-character text further down gets its message cut to "Inv".
        memset(message, '.', sizeof message - 1);
        message[sizeof message - 1] = '\0';
        EXPECT_EQ(ValidateSwPortBeaconParamVal(c.index, c.value, message), c.rc) << c.index << " " << c.value;
        if (c.text != nullptr) {
            EXPECT_STREQ(message, c.text);
        }
    }
    EXPECT_EQ(ValidateSwPortBeaconParamVal(3, 61, nullptr), 244u);
    char tiny[4] = "abc"; // room for three bytes only
    EXPECT_EQ(ValidateSwPortBeaconParamVal(3, 61, tiny), 244u);
    EXPECT_STREQ(tiny, "Inv");
    EXPECT_EQ(DisplaySwPortBeaconConfig(), 0u);
}

TEST_F(SwPortBeacon, AcceptsAndFailures)
{
    // The switch answers by the request: sub-command, 0, 0, capability,
    // flash mode, frequency, duration.
    json d = base();
    // The first accept differs from its request on purpose: mode 1, 6 blinks and 20 seconds (0x14)
    // are asked for, mode 2, 5 and 30 (0x1e) come back, so the printed text proves which side it
    // was read from. The last entry names no request and takes what the others do not match.
    d["adapters"][0]["ports"][0]["fabric"] = {
        {"els",
         {{{"command", "0x81"}, {"request", "01 00 00 03 01 06 00 14"}, {"accept", "01 00 00 03 02 05 00 1e"}},
          {{"command", "0x81"}, {"request", "02"}, {"accept", "02 00 00 00 00 00 00 00"}},
          {{"command", "0x81"}, {"request", "01 00 00 03 02"}, {"accept", "00 00 00 03 02 05 00 1e"}},
          {{"command", "0x81"}, {"reject", {9, 0, 0}}}}}};
    use(d);
    CoreDevice *dev = open_dev(LOOP_PORT);
    std::string got = printed([&] { EXPECT_EQ(SendLinkCableBeaconFromAdapterToSwitch(dev), 0u); });
    EXPECT_EQ(got, "Switch port beacon (Warning) is enabled (5 blinks/10 secs for 30 secs).");

    got = printed([&] { EXPECT_EQ(SendLCBCmdFromAdapterToSwitch(dev, 2, 1, 3, 6, 20), 0u); });
    EXPECT_EQ(got, "Switch port beacon is disabled.");

    AddUserSwPortBeaconParam("-FM", "2");
    // Mode 2 meets the third rule, whose accept starts with 00 where the sub-command 01 was sent:
    // an accept by itself is not yet a success.
    got = printed([&] { EXPECT_EQ(SendLinkCableBeaconFromAdapterToSwitch(dev), 105u); });
    EXPECT_EQ(got.rfind("Failed to enable/disable switch port beacon from HBA 0 (", 0), 0u) << got;

    AddUserSwPortBeaconParam("-FM", "3");
    EXPECT_EQ(SendLinkCableBeaconFromAdapterToSwitch(dev), 105u); // rejected
    EXPECT_EQ(SendLinkCableBeaconFromAdapterToSwitch(nullptr), 8u);
    EXPECT_EQ(SendLCBCmdFromAdapterToSwitch(nullptr, 1, 1, 3, 6, 20), 105u);
    EXPECT_EQ(CheckSwitchPortBeaconRetBuffer(nullptr, nullptr), 105u);
    const uint8_t critical[8] = {1, 0, 0, 3, 3, 6, 0, 20};
    got = printed([&] { EXPECT_EQ(CheckSwitchPortBeaconRetBuffer(dev, critical), 0u); });
    EXPECT_EQ(got, "Switch port beacon (Critical) is enabled (6 blinks/10 secs for 20 secs).");
}

TEST_F(SwPortBeacon, MezzanineAdapterIsRefused)
{
    json d = base();
    d["adapters"][0]["pci"]["subvendor"] = "0x193D"; // a 16Gb FC mezzanine board
    d["adapters"][0]["pci"]["subsystem"] = "0x3061";
    use(d);
    CoreDevice *dev = open_dev(LOOP_PORT);
    // Makes sure the two ids are taken for a mezzanine board, so that the 7 below is not some
    // other failure.
    ASSERT_NE(isMezzHBA(dev), 0u);
    EXPECT_EQ(SendLinkCableBeaconFromAdapterToSwitch(dev), 7u);
}

} // namespace
