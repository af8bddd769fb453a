// Driver kind, version text and pending-parameter checks.
#include "inv_fixture.h"

namespace {

struct TextCase {
    const char *text;
    uint32_t expect;
};

// User_NVRam_Entry is a global table, so values a test leaves there would reach the next one.
// TearDown sets the whole table back to -1, which stands for "nothing pending".
class PendingValues : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (UserNVRamEntry &e : User_NVRam_Entry)
            e.Value = -1;
    }
    // A name that matches no entry changes nothing and reports nothing, so a misspelt name leaves
    // the table as it was.
    static void give(const char *name, int32_t value)
    {
        for (UserNVRamEntry &e : User_NVRam_Entry)
            if (strcmp(e.Name, name) == 0)
                e.Value = value;
    }
};

} // namespace

TEST(DriverChecks, VMwareInboxDriverTexts)
{
    // The first text is the one match; the others differ from it in a part or lack one. "7.8"
    // fails against "7.08", so the parts are compared as text, not as numbers.
    const TextCase cases[] = {
        {"7.08.2033.1-vmw", 1}, {"7.8.2033.1-vmw", 0}, {"7.08.2044.1-vmw", 0}, {"7.08.2033.2-vmw", 0},
        {"8.08.2033.1-vmw", 0}, {"7.08.2033.1", 0},    {"vmw", 0},             {"7.08-vmw", 0},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(isVMwareSpecificInboxDriver(c.text), c.expect) << c.text;
    EXPECT_EQ(isVMwareSpecificInboxDriver(""), 0xFFFFFFFFu);
    EXPECT_EQ(isVMwareSpecificInboxDriver(nullptr), 0xFFFFFFFFu);
}

TEST(DriverChecks, WindowsInboxDriverTexts)
{
    // The fourth part counts by its first digit: 51, 55 and "6x, 2" pass, 7 does not. "9.1" ends
    // before that part and still passes.
    const TextCase cases[] = {
        {"9.1.4.5", 1}, {"9.1.4.6", 1}, {"9.1.4.55", 1}, {"9.1.4.6x, 2", 1}, {"9.1.4.7", 0},
        {"9.1.4.51", 1}, {"9.2.4.51", 0}, {"9.1", 1},     {"8.1.4.51", 0},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(isWindowsServer2k8InboxDriver(c.text), c.expect) << c.text;
    EXPECT_EQ(isWindowsServer2k8InboxDriver(""), 0xFFFFFFFFu);
}

TEST(DriverChecks, VersionForms)
{
    // Three filled parts are needed: "1..2" has two dots but an empty middle part, so it fails.
    const TextCase fcode[] = {{"1.2", 0}, {"1.2.3", 1}, {"1..2", 0}, {"", 0}, {"4.00.17.01", 1}};
    for (const TextCase &c : fcode)
        EXPECT_EQ(isFcodeVersion(c.text), c.expect) << c.text;
    EXPECT_EQ(isFcodeVersion(nullptr), 0u);

    // The check modifies its argument, so it needs a writable array; a string literal must not be
    // passed.
    char v1[] = "6.3.1";
    EXPECT_EQ(isFlashFixedLinuxVersion(v1), 1u);
    EXPECT_EQ(strchr(v1, '.'), nullptr); // the dots are gone
    char v2[] = "6.2";
    EXPECT_EQ(isFlashFixedLinuxVersion(v2), 0u);
    char v3[] = "7";
    EXPECT_EQ(isFlashFixedLinuxVersion(v3), 0u);
    EXPECT_EQ(DetectMiniPortDriverType(), 0xFFFFFFFFu);
    EXPECT_EQ(DetectMiniPortDriverTypeForSingleAdapter(), 0xFFFFFFFFu);
}

TEST(DriverChecks, EmptyDeviceListsAnswerNo)
{
    EXPECT_EQ(DetectLinuxSysFSDriver(), 0u);
    EXPECT_EQ(DetectLinuxIOCTLModuleDriver(), 0u);
    EXPECT_EQ(DetectLinuxVmWareDriver(), 0u);
}

TEST_F(PendingValues, RebootNeededForAllButTheThrottle)
{
    EXPECT_EQ(CheckForRebootMsg(0, 39), 0u);
    give("ExecutionThrottle", 64);
    EXPECT_EQ(CheckForRebootMsg(0, 39), 0u);
    give("FrameSize", 2048);
    EXPECT_EQ(CheckForRebootMsg(0, 39), 1u);
    // The second argument limits how far the table is searched.
    EXPECT_EQ(CheckForRebootMsg(0, 6), 0u); // FrameSize is entry 7
    EXPECT_EQ(CheckForRebootMsg(0, 0), 0u);
    EXPECT_EQ(CheckForRebootMsg(0, 0xFFFF), 0u); // -1 entries
    EXPECT_EQ(CheckForRebootMsg(0, 1000), 1u);   // bounded by the table
}

TEST_F(PendingValues, ConfigChangedOnlyForADifferentValue)
{
    CoreDevice *d = CreateNewDevice();
    d->DeviceChipProperty.DeviceId = ZDEV_8G_A;
    HbaParamsInfo p = {};
    p.FrameSize = 2048;
    p.DisableBIOS = 1;
    p.EnableVirtualLane = 1;
    EXPECT_EQ(IsConfigChanged(d, &p), 0u);
    give("FrameSize", 2048);
    // The pending EnableBIOS must not be inverted before it meets DisableBIOS: 1 against 1 is no
    // change.
    give("EnableBIOS", 1);
    give("VirtualLane", 1);
    EXPECT_EQ(IsConfigChanged(d, &p), 0u);
    give("LinkDownError", 1); // never compared
    EXPECT_EQ(IsConfigChanged(d, &p), 0u);
    // Zero is a real pending value, unlike -1, and differs from the record's 1.
    give("VirtualLane", 0);
    EXPECT_EQ(IsConfigChanged(d, &p), 1u);
    // Putting this back to 1 makes the next result depend on the out-of-order entry alone.
    give("VirtualLane", 1);
    give("EnableReceiveOutOfOrderFrame", 1); // compared from chip kind 12 on
    EXPECT_EQ(IsConfigChanged(d, &p), 1u);
    d->DeviceChipProperty.DeviceId = ZDEV_4G_PCIE; // kind 11
    EXPECT_EQ(IsConfigChanged(d, &p), 0u);
    EXPECT_EQ(IsConfigChanged(nullptr, &p), 0u);
    CoreFree(d);
}
