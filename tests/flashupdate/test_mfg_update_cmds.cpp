// Manufacturing update commands: the per-port family checks of the
// whole-flash and firmware commands, their dispatchers, and the walks
// over every port (filter, admission, what counts as a failure), with the
// dispatcher's update paths and the region writer answered by the path
// hooks.
#include <fstream>

#include "cli_fixture.h"

namespace {

class MfgUpdateCmds : public FuCliTest {
protected:
    std::string image_;

    void SetUp() override
    {
        FuCliTest::SetUp();
        if (HasFatalFailure())
            return;
        // The Drune path needs the flash preference on.
        std::ofstream(dir_ + "/vgcli.properties") << "node.hba.utility.flash.enable=1\n";
        WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
        WEXOSetReferenceFile();
        arm_paths();
        image_ = write_file("image.bin", Bytes(64, 0xA5));
    }
    void TearDown() override
    {
        WEXOSetInstallationDir("", 0);
        WEXOSetReferenceFile();
        FuCliTest::TearDown();
    }
};

using PortCmd = uint32_t (*)(CoreDevice *, const char *, uint32_t);

TEST_F(MfgUpdateCmds, PerPortFamilies)
{
    auto d = list({A1, C1, D1});
    CoreDevice *v = vport(d[0]);
    struct Case {
        const char *name;
        PortCmd cmd;
        CoreDevice *dev;
        uint32_t selector;
        uint32_t status;
        const char *path; // the update path run, or null
    } cases[] = {
        {"pomet", PDWKUpdateFlashFromFileToPometHBAPort, d[0], 3, 0, "CNAPometOptionROMRegionUpdate 0 1"},
        {"pomet selector 7 on kind 24", PDWKUpdateFlashFromFileToPometHBAPort, d[0], 7, 34, nullptr},
        {"pomet selector 7 on kind 25", PDWKUpdateFlashFromFileToPometHBAPort, d[2], 7, 0, "Fenok"},
        {"pomet virtual", PDWKUpdateFlashFromFileToPometHBAPort, v, 3, 34, nullptr},
        {"drune", PDWKUpdateFlashFromFileToDruneHBAPort, d[1], 6, 0, "CNADruneOptionROMRegionUpdate 4 1"},
        {"drune on kind 24", PDWKUpdateFlashFromFileToDruneHBAPort, d[0], 6, 360, nullptr},
        {"v9m on kind 24", PDWKUpdateFlashFromFileToV9MHBAPort, d[0], 2, 360, nullptr},
        {"fc on kind 24", PDWKUpdateFlashFromFileToFCHBAPort, d[0], 5, 360, nullptr},
        {"dispatch 3", PDWKUpdateFlashFromFileToHBAPort, d[0], 3, 0, "CNAPometOptionROMRegionUpdate 0 1"},
        {"dispatch 6", PDWKUpdateFlashFromFileToHBAPort, d[1], 6, 0, "CNADruneOptionROMRegionUpdate 4 1"},
        {"dispatch 9 on kind 25", PDWKUpdateFlashFromFileToHBAPort, d[2], 9, 34, nullptr},
        {"dispatch 8", PDWKUpdateFlashFromFileToHBAPort, d[2], 8, 19, nullptr},
        {"dispatch virtual", PDWKUpdateFlashFromFileToHBAPort, v, 3, 19, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        path_hooks().calls.clear();
        EXPECT_EQ(c.cmd(c.dev, image_.c_str(), c.selector), c.status);
        if (c.path == nullptr) {
            EXPECT_TRUE(path_hooks().calls.empty());
        } else {
            ASSERT_EQ(path_hooks().calls.size(), 1u);
            EXPECT_EQ(path_hooks().calls[0].compare(0, strlen(c.path), c.path), 0) << path_hooks().calls[0];
        }
    }
    // A missing device is named.
    EXPECT_EQ(PDWKUpdateFlashFromFileToPometHBAPort(nullptr, image_.c_str(), 3), 34u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    printed().clear();
    EXPECT_EQ(PDWKUpdateFlashFromFileToHBAPort(nullptr, image_.c_str(), 3), 19u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
}

TEST_F(MfgUpdateCmds, WalksCountFailuresByFamily)
{
    list({A1, A2, C1, C2});
    // Pomet: 201 is no failure, the last port's status stands.
    answer_by_port({{A1, 201}});
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 3, 0xFFFF), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2}));
    answer_by_port({{A2, 201}});
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 3, 0xFFFF), 201u);
    answer_by_port({{A1, 5}});
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 3, 0xFFFF), 34u);
    // Drune: 201 counts as a failure.
    answer_by_port({{C1, 201}});
    path_hooks().calls.clear();
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllDruneHBAs(image_.c_str(), 6, 0xFFFF), 34u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{C1, C2}));
    answer_by_port({});
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllDruneHBAs(image_.c_str(), 6, 0xFFFF), 0u);
    // The V9M walk leaves the chip kind to the per-port command (360 here).
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllV9MHBAs(image_.c_str(), 2, 0xFFFF), 34u);
    // No port of the family: the file size status.
    path_hooks().calls.clear();
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 9, 0xFFFF), 0u);
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllFCHBAs(image_.c_str(), 5, 0xFFFF), 0u);
    EXPECT_TRUE(path_hooks().calls.empty());
}

TEST_F(MfgUpdateCmds, WalkFilterAdmissionAndFile)
{
    list({A1, A2, B1, B2, D1});
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 3, 0x0242), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{B1, B2}));
    // Only the ports the flash update check admits (1 or 3).
    path_hooks().calls.clear();
    path_hooks().port_status = [](const CoreDevice *d) { return d->DevicePortProperty.WWPN[7] == 0 ? 1u : 2u; };
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(image_.c_str(), 3, 0xFFFF), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, B1}));
    // The file is measured before any port.
    path_hooks().calls.clear();
    std::string missing = dir_ + "/none.bin";
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllHBAs(missing.c_str(), 3, 0xFFFF), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '" + missing + "' for reading!"));
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllPometHBAs(missing.c_str(), 3, 0xFFFF), 1u);
    EXPECT_TRUE(path_hooks().calls.empty());
    // The dispatcher: 7 walks the Fenok ports, an unknown selector nothing.
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllHBAs(image_.c_str(), 7, 0xFFFF), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{D1}));
    path_hooks().calls.clear();
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllHBAs(image_.c_str(), 4, 0xFFFF), 0u);
    EXPECT_TRUE(path_hooks().calls.empty());
    free_devs();
    EXPECT_EQ(PDWKUpdateFlashFromFileToAllHBAs(image_.c_str(), 3, 0xFFFF), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
}

TEST_F(MfgUpdateCmds, FirmwareCommands)
{
    auto d = list({A1, A2, C1});
    EXPECT_EQ(PDWKUpdateFCFirmwareFromFileToHBAPort(d[0], image_.c_str(), 3), 0u);
    EXPECT_EQ(path_hooks().calls, (std::vector<std::string>{"PDWKFlashRegionUpdate 0 1"}));
    EXPECT_TRUE(printed_line("Firmware update completed successfully (Instance 0 - ZF1624-CLI)."));
    path_hooks().calls.clear();
    EXPECT_EQ(PDWKUpdateFCFirmwareFromFileToHBAPort(d[2], image_.c_str(), 3), 34u);
    EXPECT_EQ(PDWKUpdateFCFirmwareFromFileToHBAPort(d[0], image_.c_str(), 7), 34u);
    EXPECT_EQ(PDWKUpdateFCoEFirmwareFromFileToHBAPort(d[0], image_.c_str(), 3), 34u);
    EXPECT_TRUE(path_hooks().calls.empty());
    // Every kind-24 port; one failure gives 459; no FCoE port gives 8.
    answer_by_port({{A2, 458}});
    EXPECT_EQ(PDWKUpdateFCFirmwareFromFileToAllHBAs(image_.c_str(), 3, 0xFFFF), 459u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2}));
    EXPECT_EQ(PDWKUpdateFCoEFirmwareFromFileToAllHBAs(image_.c_str(), 3, 0xFFFF), 8u);

    // Soft ROM: only the Pilbet board, region 3.
    printed().clear();
    EXPECT_EQ(PDWKUpdateSoftROMFirmwareFromFileToHBAPort(d[0], image_.c_str(), 3), 7u);
    EXPECT_TRUE(printed_line("Operation not supported or disabled with current HBA 0 (ZF1624-CLI)!"));
    EXPECT_EQ(PDWKUpdateSoftROMFirmwareFromFileToAllHBAs(image_.c_str(), 3), 8u);
    EXPECT_TRUE(printed_line("Unable to find any matching adapter!"));
    d[1]->DeviceChipProperty.SubVendorId = ZSSVID_HP;
    d[1]->DeviceChipProperty.SubSystemId = 0x3032;
    answer_by_port({});
    path_hooks().calls.clear();
    printed().clear();
    EXPECT_EQ(PDWKUpdateSoftROMFirmwareFromFileToAllHBAs(image_.c_str(), 3), 0u);
    EXPECT_EQ(path_hooks().calls, (std::vector<std::string>{"PDWKFlashRegionUpdate 1 3"}));
    EXPECT_TRUE(printed_line("Soft ROM update complete. Changes have been saved to HBA 1 (ZF1624-CLI).\nYou must "
                             "reboot in order for the changes to become effective."));
    answer_by_port({{A2, 458}});
    EXPECT_EQ(PDWKUpdateSoftROMFirmwareFromFileToAllHBAs(image_.c_str(), 3), 900u);
}

} // namespace
