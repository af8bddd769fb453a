// The command line's pending HBA parameter values carried into a port's
// parameter record: the per-parameter rules, the data-rate and connection
// option rules, the refusals and their result codes.
#include <functional>
#include <utility>

#include "cli/cli_parse.h"
#include "config/config.h"
#include "reports_fixture.h"

namespace {

// With this version the port's SupportedSpeed mask decides which rates kinds 25 and 27 take. With
// the other one the mask is not consulted: a kind 27 row below takes 64G with a mask of 0.
const char kDriverWithSpeeds[] = "4.1.30.0";
const char kDriverWithoutSpeeds[] = "2.1.10.0";
const char kNotPermitted[] = "Unable to apply new settings to HBA HBA 30 (ZBARE). Change is not permitted!";

// One row of the tables: the values given, the port they meet and what must come out. Rows are
// filled by position, so the order of the members matters, and a row that needs a late member such
// as supported has to spell out before, after and driver too. Members with a default can be left
// off the end.
struct Case {
    const char *what;
    uint16_t device_id;
    // Names as typed on the command line, aliases such as DR included, added to the parameter
    // table in this order.
    std::vector<std::pair<const char *, int32_t>> values;
    uint32_t rc;
    std::vector<std::string> messages;
    // Seeds the zeroed record before the update, to stand for what the port already holds; after
    // then looks at the result.
    std::function<void(HbaParamsInfo &)> before = [](HbaParamsInfo &) {};
    std::function<void(const HbaParamsInfo &)> after = [](const HbaParamsInfo &) {};
    const char *driver = kDriverWithSpeeds;
    // Driver capability bits. Bit 30 is the one that lets a kind 27 port take virtual lanes.
    uint32_t attributes = 0;
    // Mask of the rates the port reports. The rows treat 0x70 as having 32G but not 64G, 0xF0 as
    // having 64G as well, and 0x10 as a single rate, which is too few for auto.
    uint8_t supported = 0;
    uint16_t ssvid = 0, ssdid = 0; // subsystem ids of an OEM card
};

// Builds the refusal for a value outside a parameter's rule: invalid("DataRate", 3) gives "Invalid
// HBA parameter setting for HBA 30 (DataRate=3)!". The 30 is fixed, as it is the number these
// ports print.
std::string invalid(const char *name, int v)
{
    return "Invalid HBA parameter setting for HBA 30 (" + std::string(name) + "=" + std::to_string(v) + ")!";
}

// Used when the rate and the option are each acceptable but not together, so the text names the
// pair and not one parameter.
const char kLoop16[] = "Connection Option of Loop Only and Data Rate of 16Gbit/s is not supported!";
const char kLoop32[] = "Connection Option of Loop Only and Data Rate of 32Gbit/s is not supported!";
// A format with one number in it, the delay asked for. The mode is plain text because a delay is
// refused this way in mode 0.
const char kIdt[] = "Unable to change Interrupt Delay setting to %d with current Operation Mode set to 0";

// Without the number the text has 81 characters and an int adds at most 11, so 128 bytes hold it
// with its terminator.
std::string idt(int v)
{
    char t[128];
    snprintf(t, sizeof(t), kIdt, v);
    return t;
}

// Works on a parameter table shared by the whole process: AddUserNVRAMConfig fills it and
// UpdateUserNVRAMConfig reads it into a port's record. The table is therefore emptied on both
// sides of each test, or a value left behind would be applied to the next port.
class UserNvram : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        InitializeParamTable();
    }
    void TearDown() override
    {
        InitializeParamTable();
        ReportTest::TearDown();
    }

    // Plays one row from a clean start: fills the table, runs the update on a seeded record, then
    // checks result code, printed lines and record in that order. A plain EXPECT is used
    // throughout, so one bad row doesn't hide the ones after it.
    void run(const Case &c)
    {
        // The rows share the same checks, so the label is what tells which row a failure belongs
        // to.
        SCOPED_TRACE(c.what);
        // SetUp runs once for a whole table of rows, so the values of the previous row have to be
        // dropped here.
        InitializeParamTable();
        printed().clear();
        SetNoRebootRequired(1);
        CoreDevice *d = bare_dev(c.device_id, c.driver);
        // These four are written for every row, so a row that leaves them out gets zeros and not
        // what bare_dev may have put there.
        d->DeviceDriverProperty.DriverAttributes = c.attributes;
        d->DevicePortProperty.SupportedSpeed = c.supported;
        d->DeviceChipProperty.SubVendorId = c.ssvid;
        d->DeviceChipProperty.SubSystemId = c.ssdid;
        for (const auto &v : c.values)
            AddUserNVRAMConfig(v.first, v.second);
        HbaParamsInfo p;
        // Zeroes the padding too, which the "nothing given" row needs because it compares whole
        // records with memcmp. It has to come before the seeding.
        memset(&p, 0, sizeof(p));
        c.before(p);
        // The last argument is how many table entries are walked. CountAndDeviceEdges shows that
        // with 1 just the first is looked at.
        EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), c.rc);
        // The whole list is compared, so an extra line fails a row as surely as a missing one.
        EXPECT_EQ(printed(), c.messages);
        c.after(p);
    }
};

TEST_F(UserNvram, RulesOverATableOfCases)
{
    // The codes follow a pattern: 60 is a value that breaks a rule, 65 a setting this port doesn't
    // permit. A setting that is not permitted prints its message but is passed over, so the result
    // is 0 as soon as another value of the row was applied. EnablePLWT is stored inverted: 1
    // clears DisableSCM and 0 sets it.
    const Case cases[] = {
        {"nothing given", ZDEV_32G_F1, {}, 0, {}, [](HbaParamsInfo &p) { p.FrameSize = 2048; },
         [](const HbaParamsInfo &p) {
             // A twin record with nothing but the seeded frame size. Byte equality shows that the
             // update leaves every other field alone when nothing was given.
             HbaParamsInfo z;
             memset(&z, 0, sizeof(z));
             z.FrameSize = 2048;
             EXPECT_EQ(memcmp(&p, &z, sizeof(z)), 0);
         }},
        {"data rate 3 on kind 5", ZDEV_2G_PCIX_B, {{"DataRate", 3}}, 60, {invalid("DataRate", 3)}},
        {"data rate 2 on kind 5", ZDEV_2G_PCIX_B, {{"DR", 2}}, 0, {},
         [](HbaParamsInfo &) {}, [](const HbaParamsInfo &p) { EXPECT_EQ(p.DataRate, 2u); }},
        {"kind 24: loop only meets 16G at the data rate", ZDEV_16G_A, {{"DataRate", 5}, {"ConnectionOption", 0}}, 60,
         {kLoop16}, [](HbaParamsInfo &p) { p.ConnectionOptions = 2; },
         [](const HbaParamsInfo &p) {
             // The two values are checked against each other before either is stored: the rate
             // keeps its 0 and the option its seeded 2, not the 0 asked for.
             EXPECT_EQ(p.DataRate, 0u);
             EXPECT_EQ(p.ConnectionOptions, 2u);
         }},
        {"kind 24: the record's data rate 5 refuses loop only", ZDEV_16G_A, {{"ConnectionOption", 0}}, 60, {kLoop16},
         [](HbaParamsInfo &p) { p.DataRate = 5; }},
        {"kind 24: point to point with 16G", ZDEV_16G_A, {{"DataRate", 5}, {"ConnectionOption", 1}}, 0, {},
         [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) {
             // The same rate 5 as in the refused rows, so it is the loop-only option that makes
             // the difference.
             EXPECT_EQ(p.DataRate, 5u);
             EXPECT_EQ(p.ConnectionOptions, 1u);
         }},
        {"kind 25: loop only meets a supported 32G", ZDEV_32G_F1, {{"DataRate", 6}, {"ConnectionOption", 0}}, 60,
         {kLoop32}, [](HbaParamsInfo &) {}, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0x70},
        {"kind 25: a rate the driver does not report", ZDEV_32G_F1, {{"DataRate", 3}}, 60, {invalid("DataRate", 3)},
         [](HbaParamsInfo &) {}, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0x70},
        {"kind 25: auto needs two reported rates", ZDEV_32G_F1, {{"DataRate", 2}}, 60, {invalid("DataRate", 2)},
         [](HbaParamsInfo &) {}, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0x10},
        {"kind 25: loop only with the record's 32G", ZDEV_32G_F1, {{"ConnectionOption", 0}}, 60, {kLoop32},
         [](HbaParamsInfo &p) { p.DataRate = 6; }, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0x70},
        {"kind 2: operation mode first", ZDEV_2G_A, {{"OperationMode", 5}}, 65, {kNotPermitted}},
        {"kind 2: operation mode after an applied frame size", ZDEV_2G_A, {{"FrameSize", 1024}, {"OperationMode", 5}},
         0, {kNotPermitted}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) {
             // On its own the refused mode gives 65. Here the frame size went in first, so the
             // result is 0 and the message alone tells of the refusal.
             EXPECT_EQ(p.FrameSize, 1024u);
             EXPECT_EQ(p.OperationMode, 0u);
         }},
        {"mode 0 refuses a delay", ZDEV_16G_A, {{"OperationMode", 0}, {"InterruptDelayTimer", 5}}, 60, {idt(5)}},
        {"mode 0 passes a zero delay", ZDEV_16G_A, {{"OperationMode", 0}, {"InterruptDelayTimer", 0}}, 0, {},
         [](HbaParamsInfo &p) { p.InterruptDelayTimer = 9; },
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.InterruptDelayTimer, 0u); }},
        {"mode 5 takes the delay", ZDEV_16G_A, {{"OperationMode", 5}, {"InterruptDelayTimer", 7}}, 0, {},
         [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) {
             // The record starts in mode 0, which would refuse the delay. It passes because the
             // mode given in the same command counts ahead of the record's; without one, the
             // record's mode decides, as the next two rows show.
             EXPECT_EQ(p.OperationMode, 5u);
             EXPECT_EQ(p.InterruptDelayTimer, 7u);
         }},
        {"the record's mode 0 refuses a delay", ZDEV_16G_A, {{"InterruptDelayTimer", 3}}, 60, {idt(3)}},
        {"the record's mode 6 takes a delay", ZDEV_16G_A, {{"InterruptDelayTimer", 3}}, 0, {},
         [](HbaParamsInfo &p) { p.OperationMode = 6; },
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.InterruptDelayTimer, 3u); }},
        {"frame size above 2048 without encryption", ZDEV_32G_F1, {{"FrameSize", 2112}}, 60,
         {invalid("FrameSize", 2112)}},
        {"frame size 2048", ZDEV_32G_F1, {{"FrameSize", 2048}}, 0, {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.FrameSize, 2048u); }},
        {"PLWT on a congestion-capable port", ZDEV_32G_F1, {{"EnablePLWT", 1}}, 0, {},
         [](HbaParamsInfo &p) { p.DisableSCM = 1; }, [](const HbaParamsInfo &p) { EXPECT_EQ(p.DisableSCM, 0u); }},
        {"PLWT off", ZDEV_32G_F1, {{"EC", 0}}, 0, {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.DisableSCM, 1u); }},
        {"PLWT on kind 24", ZDEV_16G_A, {{"EnablePLWT", 1}}, 65, {kNotPermitted}},
        {"D-Port alone on kind 21", ZDEV_CNA_G3_FC, {{"EnableDPort", 1}}, 65, {kNotPermitted},
         [](HbaParamsInfo &) {}, [](const HbaParamsInfo &p) { EXPECT_EQ(p.EnableDport, 0u); }},
        {"D-Port refused, target reset applied", ZDEV_CNA_G3_FC, {{"EnableTargetReset", 1}, {"EnableDPort", 1}}, 0,
         {kNotPermitted}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) {
             // The same rule as for kind 2: the target reset is stored, the D-Port setting keeps
             // its 0, and the result is 0 in spite of the message.
             EXPECT_EQ(p.EnableTargetReset, 1u);
             EXPECT_EQ(p.EnableDport, 0u);
         }},
        {"D-Port on kind 25", ZDEV_32G_F1, {{"EnableDPort", 1}}, 0, {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.EnableDport, 1u); }},
        {"hard loop id while disabled", ZDEV_32G_F1, {{"HardLoopID", 5}}, 60,
         {"Invalid input, hard loop ID setting is not allowed when hard loop ID option is disabled)!"}},
        {"hard loop id enabled with it", ZDEV_32G_F1, {{"EnableHardLoopID", 1}, {"HardLoopID", 5}}, 0, {},
         [](HbaParamsInfo &) {}, [](const HbaParamsInfo &p) { EXPECT_EQ(p.HardLoopId, 5u); }},
        {"execution throttle on kind 25", ZDEV_32G_F1, {{"ExecutionThrottle", 64}}, 60,
         {invalid("ExecutionThrottle", 64)}},
        {"extended logging past the 2G chips", ZDEV_32G_F1, {{"EnableExtendedLogging", 1}}, 60,
         {"Selected HBA parameter EnableExtendedLogging is only available with 2G HBAs!"}},
        {"a parameter without a rule", ZDEV_32G_F1, {{"LinkDownError", 1}}, 60,
         {"HBA parameter LinkDownError is not supported with HBA 30 (ZBARE)!"}},
        {"virtual lanes below kind 27", ZDEV_32G_F1, {{"VirtualLane", 1}}, 65,
         {"Virtual lane feature is unsupported with HBA 30 (ZBARE)!"}},
        {"virtual lanes without driver support", ZDEV_64G_T1, {{"VirtualLane", 1}}, 65,
         {"Virtual lane feature is unsupported with current driver!"}},
        {"virtual lanes on kind 27", ZDEV_64G_T1, {{"VirtualLane", 1}}, 0, {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.EnableVirtualLane, 1u); }, kDriverWithSpeeds, 1u << 30},
        {"small-form-factor, first kind", ZDEV_STRANDVEL_A1, {{"EnableExtendedLogging", 1}, {"EnableBIOS", 1}}, 0,
         {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) {
             // This kind takes the extended logging setting that the second small-form-factor kind
             // refuses with 65 in the next row.
             EXPECT_EQ(p.EnableExtendedLogging, 1u);
             EXPECT_EQ(p.DisableBIOS, 1u);
         }},
        {"small-form-factor, second kind", ZDEV_STRANDVEL_B1, {{"EnableExtendedLogging", 1}}, 65, {kNotPermitted}},
        {"small-form-factor refuses a data rate, applies the BIOS", ZDEV_STRANDVEL_B1,
         {{"DataRate", 2}, {"EnableBIOS", 0}}, 0, {kNotPermitted}, [](HbaParamsInfo &p) { p.DisableBIOS = 1; },
         [](const HbaParamsInfo &p) {
             // The BIOS value replaces the seeded 1 while the refused rate leaves its field at 0,
             // so a refusal doesn't stop the values after it.
             EXPECT_EQ(p.DisableBIOS, 0u);
             EXPECT_EQ(p.DataRate, 0u);
         }},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(UserNvram, DataRateAndConnectionOptionFamilies)
{
    // Makes a check for one expected rate. The inner lambda copies v because it is called long
    // after this one has returned.
    auto rate = [](uint32_t v) { return [v](const HbaParamsInfo &p) { EXPECT_EQ(p.DataRate, v); }; };
    // The same for the connection option. option(0) after a refused 2 shows that the zeroed record
    // was not touched.
    auto option = [](uint32_t v) { return [v](const HbaParamsInfo &p) { EXPECT_EQ(p.ConnectionOptions, v); }; };
    // Fills the place of before in rows that need no seeding but go on to give a later member.
    auto none = [](HbaParamsInfo &) {};
    // The rate codes in these rows run 3 for 4G, 4 for 8G, 5 for 16G, 6 for 32G and 7 for 64G.
    // Subsystem ids can override the rules of the chip: ZDEV_16G_A takes option 1 but answers 65
    // to option 2 on the 0x3031 card, and answers 60 to rate 4 on the 0x3032 card. On kind 27 a
    // mask of 0xF0 makes loop only invalid by itself, while with 0x70 it is refused because the
    // record's rate is 6.
    const Case cases[] = {
        {"kind 12 starts at 2G", ZDEV_8G_A, {{"DataRate", 0}}, 60, {invalid("DataRate", 0)}},
        {"kind 12 takes 8G", ZDEV_8G_A, {{"DataRate", 4}}, 0, {}, none, rate(4)},
        {"kind 10 takes 4G", ZDEV_4G_PCIX, {{"DataRate", 3}}, 0, {}, none, rate(3)},
        {"kind 13 refuses any rate", ZDEV_CNA_GEN1, {{"DataRate", 2}}, 65, {kNotPermitted}},
        {"Pilbet card takes no rate", ZDEV_16G_A, {{"DataRate", 4}}, 60, {invalid("DataRate", 4)}, none,
         [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0, ZSSVID_HP, 0x3032},
        {"Mordale card keeps point to point", ZDEV_16G_A, {{"ConnectionOption", 2}}, 65, {kNotPermitted}, none,
         option(0), kDriverWithSpeeds, 0, 0, ZSSVID_HP, 0x3031},
        {"Mordale card point to point", ZDEV_16G_A, {{"ConnectionOption", 1}}, 0, {}, none, option(1),
         kDriverWithSpeeds, 0, 0, ZSSVID_HP, 0x3031},
        {"kind 24 option above 2", ZDEV_16G_A, {{"ConnectionOption", 3}}, 60, {invalid("ConnectionOption", 3)}},
        {"kind 21 keeps its option", ZDEV_CNA_G3_FC, {{"ConnectionOption", 1}}, 65, {kNotPermitted}},
        {"kind 27 with 64G: no loop only", ZDEV_64G_T1, {{"ConnectionOption", 0}}, 60,
         {invalid("ConnectionOption", 0)}, none, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0xF0},
        {"kind 27 without 64G: loop only meets 32G", ZDEV_64G_T1, {{"ConnectionOption", 0}}, 60, {kLoop32},
         [](HbaParamsInfo &p) { p.DataRate = 6; }, [](const HbaParamsInfo &) {}, kDriverWithSpeeds, 0, 0x70},
        {"kind 27 without speed report takes 64G", ZDEV_64G_T1, {{"DataRate", 7}, {"ConnectionOption", 2}}, 0, {},
         none, rate(7), kDriverWithoutSpeeds},
        {"kind 5 option 3", ZDEV_2G_PCIX_B, {{"ConnectionOption", 3}}, 60, {invalid("ConnectionOption", 3)}},
        {"kind 0 option 3", ZDEV_1G_A, {{"ConnectionOption", 3}}, 0, {}, none, option(3)},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(UserNvram, FrameSizeAboveTwoKilobytesOnAnEncryptionAdapter)
{
    // The hook is the one thing that differs from the table row in which the same port and the
    // same 2112 are refused with 60.
    report_hooks().encryption = [](const CoreDevice *) -> uint32_t { return 1; };
    run({"encryption adapter", ZDEV_32G_F1, {{"FrameSize", 2112}}, 0, {}, [](HbaParamsInfo &) {},
         [](const HbaParamsInfo &p) { EXPECT_EQ(p.FrameSize, 2112u); }});
}

TEST_F(UserNvram, BootSettingsAskForAReboot)
{
    CoreDevice *d = bare_dev(ZDEV_32G_F1);
    AddUserNVRAMConfig("EnableSelectableBoot", 1);
    // The flag starts at 1, so the 0 read after the update can come from nothing but the applied
    // boot setting.
    SetNoRebootRequired(1);
    HbaParamsInfo p;
    memset(&p, 0, sizeof(p));
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), 0u);
    EXPECT_EQ(p.EnableSelectableBoot, 1u);
    EXPECT_EQ(IsNoRebootRequired(), 0u);

    // Without this the boot setting would still be in the table and would clear the flag a second
    // time, hiding that the LUN count leaves it at 1.
    InitializeParamTable();
    AddUserNVRAMConfig("MaximumLunsPerTarget", 64);
    SetNoRebootRequired(1);
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), 0u);
    EXPECT_EQ(p.MaxLunsPerTarget, 64u);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
}

TEST_F(UserNvram, PortDownRetryAliasNeverReachesPortDisable)
{
    CoreDevice *d = bare_dev(ZDEV_32G_F1);
    AddUserNVRAMConfig("PD", 30);
    // The search answers the pending value, or -1 for a parameter that was not given; the cast
    // makes that -1 comparable. The alias and the full name must find the same entry.
    EXPECT_EQ((int32_t)SearchUserNVRAMConfig("PD"), 30);
    EXPECT_EQ((int32_t)SearchUserNVRAMConfig("PortDownRetryCount"), 30);
    EXPECT_EQ((int32_t)SearchUserNVRAMConfig("portdisable"), -1);
    // An alias has to match as a whole, so a longer name that starts with PD finds nothing.
    EXPECT_EQ((int32_t)SearchUserNVRAMConfig("PDX"), -1);
    HbaParamsInfo p;
    memset(&p, 0, sizeof(p));
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), 0u);
    EXPECT_EQ(p.PortDownRetryCount, 30u);
    // PD could be taken for the initials of PortDisable. A mix-up would disable the port, so the
    // field must stay 0 here.
    EXPECT_EQ(p.PortDisableState, 0u);

    // PS is the alias that does mean PortDisable. The table still holds PD=30, so this update
    // carries both values.
    AddUserNVRAMConfig("PS", 1);
    EXPECT_EQ((int32_t)SearchUserNVRAMConfig("PortDisable"), 1);
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), 0u);
    EXPECT_EQ(p.PortDisableState, 1u);
}

TEST_F(UserNvram, CountAndDeviceEdges)
{
    // Kind 5 refuses this rate with 60, so each 0 below proves that the entry was never looked at.
    AddUserNVRAMConfig("DataRate", 3);
    HbaParamsInfo p;
    memset(&p, 0, sizeof(p));
    // A null device is turned away with 8, and the empty output checked below shows that nothing
    // is printed for it.
    EXPECT_EQ(UpdateUserNVRAMConfig(nullptr, &p, 39), 8u);
    CoreDevice *d = bare_dev(ZDEV_2G_PCIX_B);
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 0), 0u);
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 0xFFFF), 0u); // -1 as a 16-bit count
    EXPECT_TRUE(printed().empty());
    // Only the first entry is walked: the data rate.
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 1), 60u);
}

TEST_F(UserNvram, XmlModeReportsTheRefusalAsAStatus)
{
    bXmlOutPut = 1;
    CoreDevice *d = bare_dev(ZDEV_2G_PCIX_B);
    AddUserNVRAMConfig("DataRate", 3);
    HbaParamsInfo p;
    memset(&p, 0, sizeof(p));
    // The result code is the same as in text mode; what changes is that the message becomes part
    // of an XML document.
    EXPECT_EQ(UpdateUserNVRAMConfig(d, &p, 39), 60u);
    std::string xml = xml_document();
    EXPECT_NE(xml.find("Invalid HBA parameter setting for HBA 30 (DataRate=3)!"), std::string::npos) << xml;
    // Found at position 0, so no plain text line may come out ahead of the document.
    EXPECT_EQ(xml.find("<?xml"), 0u) << xml;
}

} // namespace
