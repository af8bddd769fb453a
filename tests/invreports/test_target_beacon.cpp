// The target beacon: its options, the LED indicator, the marking of the
// requested targets and the beacon thread over the simulated targets.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "target_fixture.h"
#include "time_bound.h"

namespace {

const uint8_t kOnlineWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
const uint8_t kOfflineWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xb0, 0x01};
// The same two names as plain hex digits, the form by which the inquiries are counted.
const char kOnlineHex[] = "500af5c10000a001";
const char kOfflineHex[] = "500af5c10000b001";

} // namespace

class TargetBeacon : public TargetReportTest {
protected:
    // The option table and the LED counter are globals that keep their values between tests, so
    // they are set anew after the base set-up. The rate of 1 is below the 5 that
    // ValidateTargetBeaconParamValue accepts; the row takes it without that check. With fake keys
    // the beacon reads the scripted keys instead of the real standard input.
    void SetUp() override
    {
        TargetReportTest::SetUp();
        AddUserDataForTargetBeacon("FC", "1");
        AddUserDataForTargetBeacon("SR", "1");
        AddUserDataForTargetBeacon("LF", "N/A");
        LEDCounter = 0;
        target_hooks().fake_keys = true;
    }

    // The port with both FCP targets requested, the first with this value.
    CoreDevice *requested(const char *value)
    {
        CoreDevice *d = port_with_targets();
        EXPECT_EQ(0u, AddTargetToBeaconTargetList(d, kOnlineWWPN, value, 1, 0));
        EXPECT_EQ(0u, AddTargetToBeaconTargetList(d, kOfflineWWPN, value, 2, 0));
        // The requests must be in the list before this call, which carries them over to the
        // targets' beacon states; with an empty list it returns 240.
        EXPECT_EQ(0u, UpdateTargetBeaconControlFlag(d));
        return d;
    }
};

TEST_F(TargetBeacon, Options)
{
    // Names match in any letter case, in short or long form, and give the row in the option table:
    // 0 for the flash count, 1 for the rate, 2 for the log file. An unknown name gives 0xFFFFFFFF.
    EXPECT_EQ(1u, ValidateTargetBeaconParamName("sr"));
    EXPECT_EQ(0u, ValidateTargetBeaconParamName("flashcount"));
    EXPECT_EQ(2u, ValidateTargetBeaconParamName("LF"));
    EXPECT_EQ(0xFFFFFFFFu, ValidateTargetBeaconParamName("Rate"));
    // The values sit on both sides of the limits: 0 to 256 for the flash count and 5 to 30 for the
    // rate. Row 2 takes 9999 because it has no range, and row 3 does not exist, which gives 244
    // without a message.
    const struct {
        uint32_t row, value, rc;
        const char *msg;
    } cases[] = {
        {0, 0, 0, ""},
        {0, 256, 0, ""},
        {0, 257, 244, "Invalid input. Set interations to 0 for infinite run or from 1 to 256 for count-based! "},
        {1, 4, 244, "Error: Valid polling rate interval is from 5 to 30 (seconds)!"},
        {1, 30, 0, ""},
        {1, 31, 244, "Error: Valid polling rate interval is from 5 to 30 (seconds)!"},
        {2, 9999, 0, ""},
        {3, 0, 244, ""},
    };
    for (const auto &c : cases) {
        char msg[256] = "";
        EXPECT_EQ(c.rc, ValidateTargetBeaconParamValue(c.row, c.value, msg, sizeof(msg))) << c.row << " " << c.value;
        EXPECT_STREQ(c.msg, msg);
    }
    // "setrate" is the long name of the SR row, so the value is read back under "SR", both as a
    // number and as text.
    AddUserDataForTargetBeacon("setrate", "12");
    char buf[256] = "";
    EXPECT_EQ(12, GetTargetBeaconUserConfig("SR", buf));
    EXPECT_STREQ("12", buf);
    EXPECT_EQ(-1, GetTargetBeaconUserConfig("Rate", buf));
}

TEST_F(TargetBeacon, LogFileNames)
{
    // A name without a dot gets ".csv". One with a dot but another ending gets just "csv", so
    // beacon.log becomes beacon.logcsv. An ending of csv in any letter case is kept. A leading
    // blank is skipped and the next blank ends the name; "n/a" means no log file.
    const struct {
        const char *value, *name;
    } cases[] = {
        {"/var/log/beacon", "/var/log/beacon.csv"},  {"/var/log/beacon.", "/var/log/beacon.csv"},
        {"/var/log/beacon.CSV", "/var/log/beacon.CSV"}, {"/var/log/beacon.log", "/var/log/beacon.logcsv"},
        {" /var/log/b.csv more", "/var/log/b.csv"},  {"n/a", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.name, inv_beacon_log_name(c.value)) << c.value;
}

TEST_F(TargetBeacon, IndicatorBlinksAndWrapsAtTwelve)
{
    // Odd counters show the star, even ones a blank. From 12 on the counter goes back to 0 before
    // the mark is chosen, which is why 13 shows a blank although it is odd. The call does not
    // advance the counter itself.
    const struct {
        int32_t counter, after;
        char mark;
    } cases[] = {{0, 0, ' '}, {11, 11, '*'}, {12, 0, ' '}, {13, 0, ' '}, {5, 5, '*'}};
    for (const auto &c : cases) {
        LEDCounter = c.counter;
        UpdateBeaconLED(nullptr);
        EXPECT_EQ(c.after, LEDCounter);
        // The backspace in front lets each mark overwrite the one before it on the terminal.
        EXPECT_EQ(std::string({'\b', c.mark}), BeaconStatusIndicator);
    }
    // A negative counter is below the range; the star planted here must still be there after the
    // call.
    LEDCounter = -1;
    BeaconStatusIndicator[1] = '*';
    UpdateBeaconLED(nullptr);
    EXPECT_EQ('*', BeaconStatusIndicator[1]);
}

TEST_F(TargetBeacon, RequestsMarkTheTargets)
{
    CoreDevice *d = requested("preset");
    EXPECT_EQ(1u, target_at(d, ONLINE)->TargetBeaconState);
    // The requested value has replaced the flash count in row 0, while the rate in row 1 is still
    // the one from SetUp.
    EXPECT_STREQ("preset", UserTargetBeaconTable[0].Value);
    EXPECT_STREQ("1", UserTargetBeaconTable[1].Value);
    // The entry takes the target's node name and port ID.
    EXPECT_EQ(0, memcmp(g_BeaconTargetList->TargetWWNN, target_at(d, ONLINE)->DiscTargetProperty.WWNN, 8));
    // The head of the list is the first request, the online target with port ID 01:02:00.
    EXPECT_EQ(0x02, g_BeaconTargetList->TargetPortId[1]);
    // The old requests are dropped first, so that "Off" is the one request left and takes the
    // state from 1 back to 0.
    FreeBeaconTargetList();
    EXPECT_EQ(0u, AddTargetToBeaconTargetList(d, kOnlineWWPN, "Off", 1, 0));
    EXPECT_EQ(0u, UpdateTargetBeaconControlFlag(d));
    EXPECT_EQ(0u, target_at(d, ONLINE)->TargetBeaconState);
    FreeBeaconTargetList();
    EXPECT_EQ(240u, UpdateTargetBeaconControlFlag(d));
    EXPECT_EQ("Unable to complete command. No device have been selected (HBA 0)!", printed().back());
    EXPECT_EQ(8u, UpdateTargetBeaconControlFlag(nullptr));
    free_targets(d);
    EXPECT_EQ(119u, UpdateTargetBeaconControlFlag(d));
}

TEST_F(TargetBeacon, CountedRoundsReachTheTargetsByPortName)
{
    CoreDevice *d = requested("Preset");
    // The call returns after the beacon has ended, so the checks below need no waiting.
    CreateThreadForTargetBeacon(d);
    // "Preset" stands for twelve rounds, and a round sends one inquiry to each requested target,
    // the offline one included.
    EXPECT_EQ(12u, inquiries(0, kOnlineHex));
    EXPECT_EQ(12u, inquiries(0, kOfflineHex));
    // The beacon is over: states cleared, requests gone.
    EXPECT_EQ(0u, target_at(d, ONLINE)->TargetBeaconState);
    // A run uses up its request list, so another run needs requested() again.
    EXPECT_EQ(nullptr, g_BeaconTargetList);
    EXPECT_EQ(0u, g_bFlashBeaconDone);
    EXPECT_TRUE(has_line("Press <Enter> to abort"));
    EXPECT_TRUE(has_line("50:0a:f5:c1:00:00:a0:01    On - Active  "));
    EXPECT_EQ(12u, diagnostics().size()); // the indicator once per round
}

TEST_F(TargetBeacon, RoundCountsOfTheFlashCountText)
{
    // A ~ lets one round pass without a key: "~\n" ends the beacon in round 2 and "~~\n" in round
    // 3. In "x\n~" the x is read first and takes the Enter behind it along, so all 6 rounds run.
    const struct {
        const char *value;
        const char *keys;
        uint64_t rounds;
    } cases[] = {
        {"Off", "", 6},      // any other text
        {"Off", "~\n", 2},   // Enter makes the round the last one
        {"Off", "x\n~", 6},  // another key is dropped with the rest
        {"1", "~~\n", 3},    // until Enter
    };
    for (const auto &c : cases) {
        rewrite();
        // Without its state file the simulation counts inquiries from zero again; otherwise the
        // rounds of the earlier cases would be added in.
        unlink(state_path().c_str());
        CoreDevice *d = requested(c.value);
        target_hooks().keys = c.keys;
        CreateThreadForTargetBeacon(d);
        EXPECT_EQ(c.rounds, inquiries(0, kOnlineHex)) << c.value << " " << c.keys;
        free_targets(d);
    }
}

// Run from a script or a service, standard input is at its end: no key
// will ever come. A run until Enter stops after its first round, a counted
// run makes its rounds.
TEST_F(TargetBeacon, StandardInputAtItsEnd)
{
    // Here the beacon must read the real descriptor 0, which is pointed at /dev/null below and so
    // reports its end at once.
    target_hooks().fake_keys = false;
    // Descriptor 0 belongs to the whole process; this copy lets the test put it back at the end.
    int saved = dup(0);
    int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    dup2(null, 0);
    close(null);
    const struct {
        const char *value;
        uint64_t rounds;
    } cases[] = {{"1", 1}, {"Off", 6}};
    for (const auto &c : cases) {
        rewrite();
        unlink(state_path().c_str());
        CoreDevice *d = requested(c.value);
        // A beacon that missed the end of input would run forever with "1"; the time limit turns
        // that into a failed test.
        within_seconds(120, "the target beacon", [&] { CreateThreadForTargetBeacon(d); });
        EXPECT_EQ(c.rounds, inquiries(0, kOnlineHex)) << c.value;
        EXPECT_EQ(nullptr, g_BeaconTargetList);
        free_targets(d);
    }
    dup2(saved, 0);
    close(saved);
}

TEST_F(TargetBeacon, LogFileIsKeptAndNeverFollowed)
{
    std::string name = dir_ + "/beacon.csv";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the beacon opens it.
    std::ofstream(name) << "kept";
    chmod(name.c_str(), 0644);
    CoreDevice *d = requested("Preset");
    // Given without an ending, the name becomes beacon.csv, the file made above. The run must
    // neither empty it nor report an error.
    AddUserDataForTargetBeacon("LogFile", (dir_ + "/beacon").c_str());
    CreateThreadForTargetBeacon(d);
    EXPECT_EQ("kept", read_file(name));
    EXPECT_EQ("", line_of("Unable to open log file"));

    // A new file is made 0600; a link is refused.
    std::string made = dir_ + "/made.csv";
    // The link points to a file that does not exist yet. The first round of the loop creates it,
    // so in the second round the link leads to a real file and must still be refused.
    ASSERT_EQ(0, symlink(made.c_str(), (dir_ + "/link.csv").c_str()));
    for (const char *base : {"/made", "/link.csv"}) {
        d = requested("Preset");
        AddUserDataForTargetBeacon("LF", (dir_ + base).c_str());
        CreateThreadForTargetBeacon(d);
        free_targets(d);
    }
    struct stat st;
    ASSERT_EQ(0, lstat(made.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Still empty after both runs, so nothing was written to it through the link.
    EXPECT_EQ(0, st.st_size);
    EXPECT_EQ("Unable to open log file (" + dir_ + "/link.csv)!", line_of("Unable to open log file"));
}

TEST_F(TargetBeacon, LogFileNamedAsTypedIsMadeInTheWorkingDirectory)
{
    // The working directory is shared by the whole process, so it is noted here and restored after
    // the loop.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(0, chdir(dir_.c_str()));
    const struct {
        const char *typed;
        const char *made;
    } kCases[] = {{"beacon", "beacon.csv"}, {"beacon.", "beacon.csv"}, {"b.CSV", "b.CSV"}, {"b.txt", "b.txtcsv"}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.typed);
        // "beacon" and "beacon." both lead to beacon.csv; without this the second case would find
        // the file of the first and prove nothing.
        unlink((dir_ + "/" + c.made).c_str());
        CoreDevice *d = requested("Preset");
        AddUserDataForTargetBeacon("LogFile", c.typed);
        CreateThreadForTargetBeacon(d);
        free_targets(d);
        struct stat st;
        EXPECT_EQ(0, lstat((dir_ + "/" + c.made).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777);
    }
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_EQ("", line_of("Unable to open log file"));
}

TEST_F(TargetBeacon, BeaconStateOfTheTargets)
{
    CoreDevice *d = requested("On");
    EXPECT_EQ(2u, DisplayTargetBeaconingSpecificHBA(d)); // the last target is offline
    // These lines name the target by the address ending in 00, not by the port name ending in 01
    // that the beacon run prints.
    EXPECT_TRUE(has_line("Target (50:0a:f5:c1:00:00:a0:00): Beacon On - Active  "));
    EXPECT_TRUE(has_line("Error: Device (50:0a:f5:c1:00:00:b0:00) status is unknown!"));
    EXPECT_EQ(0u, QueryTargetBeaconStatus(0, target_at(d, NVME)));
    EXPECT_EQ(8u, DisplayTargetBeaconingSpecificHBA(nullptr));
    EXPECT_EQ(0u, FlashTargetLED(d));
    // The count is 1 after the flash, so the state queries above sent no inquiry that is counted
    // here. SetTargetBeaconOn then adds one more, which makes 2.
    EXPECT_EQ(1u, inquiries(0, kOnlineHex));
    EXPECT_EQ(0u, SetTargetBeaconOn(d));
    EXPECT_EQ(2u, inquiries(0, kOnlineHex));
}
