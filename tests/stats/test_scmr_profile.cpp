// Congestion-profile parameters: names, checks and their messages, the
// merge into a profile record, the configure command over a simulated
// port, the profile display and the NVRAM disable option.
#include "monitor_fixture.h"

namespace {

// Takes congestion-profile parameters from text to a stored and displayed profile. A name and
// value are checked, kept in a shared parameter table, merged into a 16-byte record and written by
// the configure command, after which the display reads the profile back. The table outlives a
// single call, so InitializeScmrProfile has to run before a new set of values is added. The merge
// and the configure command also depend on bit 28 of DriverAttributes, which the tests set by hand
// on the opened device.
class ScmrProfile : public MonitorTest {
protected:
    // The first adapter's NVRAM with a valid signature, so that profile
    // changes can be stored.
    static json signed_nvram()
    {
        json d = base();
        d["adapters"][0]["flash"]["blobs"][0]["content"] = {{"kind", "nvram"}, {"hex", "4b 5a 50 20"}};
        return d;
    }
};

TEST_F(ScmrProfile, NamesChecksAndMessages)
{
    // The lookup ignores case and returns the parameter's index: 0 for RevertToDrv, 1 for AC. An
    // unknown name and a null one both give all ones.
    EXPECT_EQ(0u, ValidateScmrProfileParamName("revertToDrv"));
    EXPECT_EQ(1u, ValidateScmrProfileParamName("ac"));
    EXPECT_EQ(0xFFFFFFFFu, ValidateScmrProfileParamName("xx"));
    EXPECT_EQ(0xFFFFFFFFu, ValidateScmrProfileParamName(nullptr));
    struct Case {
        const char *name, *value;
        uint32_t rc;
        const char *msg;
    } cases[] = {
        {"RD", "1", 0, ""},
        {"AC", "3", 0, ""},
        {"AC", "4", 60,
         "Unsupported congestion management profile setting! Valid input is 0 (Monitor only), 1 (Conservative), 2 "
         "(Moderate) or 3 (Aggressive)!"},
        {"RD", "2", 60,
         "Unsupported congestion management profile setting! Valid input is 0 (driver default) or 1 (NVRAM)!"},
        {"AC", "-1", 60, "Invalid/unsupported congestion management profile setting!"},
        {"AC", "x", 60, "Invalid/unsupported congestion management profile setting!"},
        {"ZZ", "1", 60, "Invalid/unsupported congestion management profile setting!"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that a text left by an earlier failure cannot satisfy a later
        // check. The accepted values expect it to stay empty.
        char msg[256] = "";
        EXPECT_EQ(c.rc, ParseScmrProfileParams(c.name, c.value, msg)) << c.name << c.value;
        EXPECT_STREQ(c.msg, msg) << c.name << c.value;
    }
    char msg[256];
    // An index outside the known parameters is refused with the general message, since there is no
    // range text to choose for it.
    EXPECT_EQ(60u, ValidateScmrProfileParamValue(7, 0, msg));
    EXPECT_STREQ("Invalid/unsupported congestion management profile setting!", msg);
    // A null name gives all ones instead of 60, so a missing argument differs from a bad one.
    EXPECT_EQ(0xFFFFFFFFu, ParseScmrProfileParams(nullptr, "1", msg));
}

TEST_F(ScmrProfile, MergeOfTheUserValues)
{
    CoreDevice *d = open_dev(P32);
    d->DeviceDriverProperty.DriverAttributes |= 1u << 28;
    // A null pointer means that the parameter is not given. A given AC wins over RD: "0" with "0"
    // ends as control 1 and profile 0, while RD "0" alone ends as control 0 and profile 1.
    struct Case {
        const char *rd, *ac;
        uint32_t rc;
        uint8_t control, profile;
    } cases[] = {
        {nullptr, "2", 0, 1, 2}, {"0", nullptr, 0, 0, 1}, {"1", "3", 0, 1, 3}, {"0", "0", 0, 1, 0},
        {nullptr, nullptr, 265, 9, 9},
    };
    for (const Case &c : cases) {
        // Without this reset the AC value 2 of the first case would still be set in the second,
        // which would then give control 1 instead of 0.
        InitializeScmrProfile();
        if (c.rd != nullptr) {
            EXPECT_EQ(0u, AddScmrProfileParamValue("RevertToDrv", c.rd));
        }
        if (c.ac != nullptr) {
            EXPECT_EQ(0u, AddScmrProfileParamValue("ac", c.ac));
        }
        uint8_t rec[16];
        // The filler 9 shows whether the record was written. In the last case nothing was given,
        // so 265 comes back and both bytes keep their 9.
        memset(rec, 9, sizeof(rec));
        EXPECT_EQ(c.rc, UpdateSCMRProfileUserSettings(d, rec));
        EXPECT_EQ(c.control, rec[1]);
        EXPECT_EQ(c.profile, rec[2]);
    }
    EXPECT_EQ(0xFFFFFFFFu, AddScmrProfileParamValue("none", "1"));
    EXPECT_EQ(0xFFFFFFFFu, GetScmrProfileParamValue("none"));
    EXPECT_EQ(0xFFFFFFFFu, UpdateSCMRProfileUserSettings(d, nullptr));
    // With the driver bit gone the answer is 265 even for a null record, so this check comes
    // before the one on the record.
    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 28);
    EXPECT_EQ(265u, UpdateSCMRProfileUserSettings(d, nullptr));
    CoreDevice *d16 = open_dev(P16);
    EXPECT_EQ(0xFFFFFFFFu, UpdateSCMRProfileUserSettings(d16, nullptr));
}

TEST_F(ScmrProfile, ConfigureAndDisplay)
{
    use(signed_nvram());
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(120u, ConfigureAdapterSCMRProfile(d, 0)) << "driver without profiles";
    d->DeviceDriverProperty.DriverAttributes |= 1u << 28;
    InitializeScmrProfile();
    lines().clear();
    // The merge's 265 for an empty parameter table comes through unchanged and is reported as an
    // aborted command.
    EXPECT_EQ(265u, ConfigureHBAPortSCMRProfile(d));
    EXPECT_TRUE(printed("Command aborted. No change in congestion management profile!"));

    AddScmrProfileParamValue("AC", "2");
    EXPECT_EQ(0u, ConfigureAdapterSCMRProfile(d, 0));
    EXPECT_TRUE(printed("HBA 0 (ZS3202) configuration has been updated. System reboot not required."));
    // Dropped so that the checks below can only match lines of the display.
    lines().clear();
    EXPECT_EQ(0u, DisplayHBAPortSCMRProfile(d, 0, 0));
    EXPECT_TRUE(printed("PLWT Configuration Status      : Enable"));
    EXPECT_TRUE(printed("PLWT Profile Management        : NVRAM"));
    EXPECT_TRUE(printed("PLWT Profile Activation        : Moderate"));
    EXPECT_TRUE(printed("HBA Model                      : ZS3202"));
    EXPECT_TRUE(printed("Port Name                      : 21:00:00:0a:f5:c1:32:01"));

    CoreDevice *d16 = open_dev(P16);
    // A P16 adapter is refused with 121, distinct from the 120 of a P32 whose driver lacks the
    // profile bit.
    EXPECT_EQ(121u, ConfigureAdapterSCMRProfile(d16, 0));
    EXPECT_EQ(121u, DisplayAdapterSANCongMgmtOption(d16, 0));
    EXPECT_EQ(264u, DisplayHBAPortSCMRProfile(d16, 0, 0));
    EXPECT_TRUE(printed("Operation not supported or disabled with current HBA 4 (ZS1601)!"));
    EXPECT_EQ(8u, ConfigureAdapterSCMRProfile(nullptr, 1));
    EXPECT_EQ(8u, DisplayAdapterSANCongMgmtOption(nullptr, 1));
}

TEST_F(ScmrProfile, ProfileTextsAndDisableOption)
{
    // The display reads the profile byte the core hands back.
    struct Case {
        uint8_t policy;
        const char *text;
    } cases[] = {{4, "Defensive"}, {7, "Unknown"}, {0, "Monitor Only"}};
    use(signed_nvram());
    CoreDevice *d = open_dev(P32);
    d->DeviceDriverProperty.DriverAttributes |= 1u << 28;
    for (const Case &c : cases) {
        // Byte 1 is the control and byte 2 the profile, as in the merged record. Storing the
        // record directly goes round the 0 to 3 limit of the AC parameter, so 4 and 7 can reach
        // the display.
        uint8_t rec[16] = {0, 1, c.policy};
        ASSERT_EQ(0u, CoreSetSCMRProfile(d, rec));
        lines().clear();
        EXPECT_EQ(0u, DisplayHBAPortSCMRProfile(d, 0, 0));
        EXPECT_TRUE(printed(std::string("PLWT Profile Activation        : ") + c.text)) << (int)c.policy;
    }
    EXPECT_EQ(0u, GetAdapterNvramScmDisableOpt(d));
    // A P16 adapter and a null device both answer 1, so that value alone does not tell them apart.
    EXPECT_EQ(1u, GetAdapterNvramScmDisableOpt(open_dev(P16)));
    EXPECT_EQ(1u, GetAdapterNvramScmDisableOpt(nullptr));
}

} // namespace
