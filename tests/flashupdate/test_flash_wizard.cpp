// The flash wizard: the version file's entry and policy per port, the
// dispatcher called through the path hooks, and the tally of the all-port
// run.
#include <fstream>

#include "cli/state/option_state.h"
#include "config/config.h"
#include "flashimage/flashctl.h"
#include "fu_fixture.h"

namespace {

class FlashWizard : public FlashUpdateTest {
protected:
    CoreDevice *d_ = nullptr;
    std::string file_;

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        d_ = open_dev(K8);
        d_->DeviceChipProperty.DeviceId = ZDEV_4G_OEM_A; // update kind 1
        path_hooks().armed = true;
        path_hooks().port_status = [](const CoreDevice *) { return 1u; };
        file_ = dir_ + "/flash.ctl";
        snprintf(g_FlashVersionCfgFileName, 260, "%s", file_.c_str());
        ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    }
    void TearDown() override
    {
        g_FlashVersionCfgFileName[0] = '\0';
        DeleteFlashCtrVersionList();
        FlashUpdateTest::TearDown();
    }
    // A version file with one entry for the port's subsystem ids.
    void entry(const char *versions)
    {
        uint16_t ssdid = (uint16_t)SDGetVariableValue(d_->DeviceHandle, d_->DeviceCurrentNVRAM, 128);
        uint16_t ssvid = (uint16_t)SDGetVariableValue(d_->DeviceHandle, d_->DeviceCurrentNVRAM, 127);
        char line[256];
        snprintf(line, sizeof line, "0x%04x,0x%04x,Board,%s,%s/new.bin\n", ssdid, ssvid, versions, dir_.c_str());
        std::ofstream(file_) << "; versions\n" << line;
    }
    std::string model()
    {
        char m[64];
        cfg_model_text(d_, m, sizeof m);
        return m;
    }
};

const char *kNewer = "99.99,99.99,99.99,99.99.99";
const char *kOlder = "0.00,0.00,0.00,0.00.00";

TEST_F(FlashWizard, SinglePort)
{
    EXPECT_EQ(updateFlashWizardSingleHBA(nullptr), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    // No version file.
    EXPECT_EQ(updateFlashWizardSingleHBA(d_), 330u);
    EXPECT_TRUE(printed_line("Unable to open file '" + file_ + "' for reading!"));
    // No entry for the port.
    std::ofstream(file_) << "0x0001,0x0002,Other,1.00\n";
    EXPECT_EQ(updateFlashWizardSingleHBA(d_), 334u);
    EXPECT_TRUE(printed_line("Unable to find matching entry in config file for this HBA 0 (" + model() + ")!"));
    EXPECT_TRUE(path_hooks().calls.empty());
    // A newer image goes to the dispatcher, reset not disabled.
    entry(kNewer);
    EXPECT_EQ(updateFlashWizardSingleHBA(d_), 0u);
    ASSERT_EQ(path_hooks().calls.size(), 1u);
    EXPECT_EQ(path_hooks().calls[0], "OptionROMRegionUpdate 0 0");
    // Nothing newer: no update.
    path_hooks().calls.clear();
    entry(kOlder);
    EXPECT_EQ(updateFlashWizardSingleHBA(d_), 331u);
    EXPECT_TRUE(printed_line("HBA 0 (" + model() + ") does not need to be upgraded."));
    EXPECT_TRUE(path_hooks().calls.empty());
}

TEST_F(FlashWizard, AllPortsTally)
{
    entry(kNewer);
    EXPECT_EQ(updateFlashWizardAllHBAs(), 0u);
    EXPECT_TRUE(printed_line("Flash update completed successfully (1 out of 1)."));
    EXPECT_EQ(path_hooks().calls.size(), 1u);
    entry(kOlder);
    EXPECT_EQ(updateFlashWizardAllHBAs(), 331u);
    EXPECT_TRUE(printed_line("Flash update not required."));
    // A port without an entry is skipped; a failing path updates nothing.
    std::ofstream(file_) << "0x0001,0x0002,Other,1.00\n";
    EXPECT_EQ(updateFlashWizardAllHBAs(), 331u);
    EXPECT_TRUE(printed_line("Unable to find matching entry in config file for this HBA 0 (" + model() + ")!"));
    entry(kNewer);
    path_hooks().answers["OptionROMRegionUpdate"] = 34;
    EXPECT_EQ(updateFlashWizardAllHBAs(), 331u);
}

TEST_F(FlashWizard, NoPorts)
{
    RemoveAllAdaptersFromAdapterList();
    WexoDeviceList *l = GetMyDeviceList();
    CoreDevice *head = l->DeviceHead, *tail = l->DeviceTail;
    uint32_t count = l->DeviceCount;
    l->DeviceHead = l->DeviceTail = nullptr;
    l->DeviceCount = 0;
    EXPECT_EQ(updateFlashWizardAllHBAs(), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    l->DeviceHead = head;
    l->DeviceTail = tail;
    l->DeviceCount = count;
}

} // namespace
