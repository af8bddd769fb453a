// The dispatcher's refusals and paths, and the standard BIOS update and
// flash save through the boot-code hooks.
#include "fu_fixture.h"

using Dispatcher = FlashUpdateTest;

TEST_F(Dispatcher, RefusalsAndTheOptionRomPath)
{
    CoreDevice *d = open_dev(ORDERED);
    d->DeviceChipProperty.DeviceId = ZDEV_4G_OEM_A;
    int writes = 0;
    sd_fake().region_write_ex = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) {
        writes++;
        return SD_OK;
    };
    uint16_t count = 9;
    EXPECT_EQ(updateOptionROMSingleHBA(nullptr, "/x", &count, 0, 1), 8u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    // Kind 1 on a port that carries the update: the option-ROM path, which
    // refuses the missing file; nothing written, no port counted.
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, (dir_ + "/none.bin").c_str(), &count, 0, 1), 1u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(writes, 0);
    // A chip kind without an update kind.
    d->DeviceChipProperty.DeviceId = ZDEV_CNA_G2_A;
    printed().clear();
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/x", &count, 0, 1), 9u);
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed().back().rfind("Unknown adapter type (HBA 5 SSVID=", 0), 0u) << printed().back();
}

TEST_F(Dispatcher, FenokOfflineUpdateAndTheFirmwareRequest)
{
    CoreDevice *d = open_dev(K25);
    uint16_t count = 9;
    // The offline update cannot open the file.
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/x", &count, 0, 1), 1u);
    EXPECT_EQ(count, 0u);
    // A firmware request goes to the region writer whatever the port status.
    ASSERT_EQ(addUserOptionROMRequest("region", "1"), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, (dir_ + "/none.bin").c_str(), &count, 0, 1), 1u);
    EXPECT_TRUE(printed_line("Updating Adapter FC FW... "));
}

TEST_F(Dispatcher, StandardBiosUpdateThroughTheHook)
{
    CoreDevice *d = open_dev(K8);
    Bytes img = rom_image(bios(ZDEV_4G_OEM_A, true, false));
    memcpy(&img[9], "5402", 4);
    std::string f = write_file("bios.bin", img);
    SDStatus answer = SD_OK;
    uint32_t written = 0;
    sd_fake().bios_write = [&](uint32_t, void *, uint32_t size) {
        written = size;
        return answer;
    };
    EXPECT_EQ(DoStdBiosUpdate(d, f.c_str()), 0u);
    EXPECT_EQ(written, 0x20000u);
    EXPECT_TRUE(printed_line("Flash update complete. Changes have been saved to the HBA 0.\n"));
    answer = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(DoStdBiosUpdate(d, f.c_str()), 201u);
    EXPECT_TRUE(printed_line("Flash update complete. Changes have been saved to the HBA 0 and a reboot is required.\n"));
    answer = SD_ERR_FAILED;
    EXPECT_EQ(DoStdBiosUpdate(d, f.c_str()), SD_ERR_FAILED);
    // Over the access library itself the write is not supported.
    sd_fake().bios_write = nullptr;
    EXPECT_EQ(DoStdBiosUpdate(d, f.c_str()), SD_ERR_NOT_SUPPORTED);
    std::string big = write_file("big.bin", Bytes(0x20001, 0));
    EXPECT_EQ(DoStdBiosUpdate(d, big.c_str()), 6u);
    EXPECT_EQ(DoStdBiosUpdate(d, (dir_ + "/none.bin").c_str()), 1u);
}

TEST_F(Dispatcher, SaveFlashToFile)
{
    CoreDevice *d = open_dev(K8);
    std::string out = dir_ + "/save.bin";
    // The whole flash of an option-ROM board: its 0xFF region does not
    // start with a ROM header in the simulated flash.
    EXPECT_EQ(SaveFlashToFile(d, out.c_str()), 22u);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    // The BIOS-only save of an older board through the hook.
    d->DeviceChipProperty.DeviceId = ZDEV_2G_A;
    sd_fake().bios_read = [&](uint32_t, void *buf, uint32_t) {
        static_cast<uint8_t *>(buf)[0] = 0x55;
        static_cast<uint8_t *>(buf)[1] = 0xAA;
        return SD_OK;
    };
    EXPECT_EQ(SaveFlashToFile(d, out.c_str()), 0u);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x20000);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(SaveFlashToFile(d, out.c_str()), 170u); // never overwrites
    d->DeviceNodeProperty.PortInterfaceType = 3;
    printed().clear();
    EXPECT_EQ(SaveFlashToFile(d, (dir_ + "/v.bin").c_str()), 286u);
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:11:00)!"));
    EXPECT_EQ(SaveFlashToFile(nullptr, out.c_str()), 8u);
}

TEST_F(Dispatcher, DefaultAreaCarriedIntoBothImages)
{
    CoreDevice *d = open_dev(K24);
    auto make = [](uint8_t fill) {
        Bytes a = rom_image(bios(ZDEV_16G_A, false, false));
        a.resize(0x1000);
        a[2] = 8; // 4 KiB
        put16(&a[0x60 + 16], 8);
        Bytes b = rom_image(of_type(3, ZDEV_16G_A, false));
        Bytes c = rom_image(bios(ZDEV_16G_A, true, false));
        c.resize(0x1000);
        c[2] = 8;
        put16(&c[0x60 + 16], 8);
        for (Bytes *x : {&a, &c}) {
            memcpy(&(*x)[28], "SVID", 4);
            (*x)[32] = fill;
            (*x)[33] = fill;
            memcpy(&(*x)[0x200], "MEKZP ", 6);
            memset(&(*x)[0x206], fill, 510);
        }
        return chain({a, b, c});
    };
    Bytes cur = make(0x11), img = make(0x22);
    ASSERT_EQ(PreserveFlashDefaultArea(d, cur.data(), img.data(), (uint32_t)img.size()), 0);
    uint32_t second = 0x1000 + 512;
    for (uint32_t at : {0u, second}) {
        EXPECT_EQ(img[at + 32], 0x11) << at;
        EXPECT_EQ(img[at + 0x206], 0x11) << at;
        EXPECT_EQ(ComputeChecksum(0, img.data(), at, (uint32_t)img.size()), 1u) << at;
    }
    d->DeviceChipProperty.DeviceId = ZDEV_4G_PCIE; // kind 11
    EXPECT_EQ(PreserveFlashDefaultArea(d, cur.data(), img.data(), (uint32_t)img.size()), -1);
}

// The dispatcher's decisions: update kind (by chip) x port update status x
// redirect x menu flag (x the request's region) -> the path called with its
// disable-reset flag or region, or the refusal's status and text; and the
// ports counted.
TEST_F(Dispatcher, DecisionMatrix)
{
    CoreDevice *d = open_dev(K8);
    path_hooks().armed = true;
    uint32_t status = 1;
    path_hooks().port_status = [&](const CoreDevice *) { return status; };
    struct Row {
        uint16_t chip;
        uint32_t port_status;
        uint32_t redirect;
        uint32_t menu;
        const char *region;
        uint32_t want;
        const char *call; // "" when refused
        uint16_t count;
        const char *text; // start of the refusal text
    } rows[] = {
        // kind 1
        {ZDEV_4G_OEM_A, 2, 0, 0, "0xff", 16, "", 0, "Flash update is unsupported or disabled with current HBA 0"},
        {ZDEV_4G_OEM_A, 2, 1, 0, "0xff", 0, "OptionROMRegionUpdate 0 0", 1, nullptr},
        {ZDEV_4G_OEM_A, 1, 0, 0, "0xff", 0, "OptionROMRegionUpdate 0 0", 1, nullptr},
        {ZDEV_4G_OEM_A, 3, 0, 0, "0xff", 0, "OptionROMRegionUpdate 0 0", 1, nullptr},
        {ZDEV_4G_OEM_A, 4, 0, 1, "0xff", 16, "", 0, "Flash update is unsupported or disabled"},
        {ZDEV_4G_OEM_A, 5, 0, 0, "0xff", 20, "", 0, "Flash update/save option is unsupported with this HBA 0"},
        {ZDEV_4G_OEM_A, 7, 0, 1, "0xff", 16, "", 0, "Flash update is unsupported or disabled"},
        // kind 2: column A refuses, B and a carrying port go
        {ZDEV_2G_A, 2, 0, 0, "0xff", 19, "", 0, "Flash update is not supported with this HBA 0"},
        {ZDEV_2G_A, 2, 1, 0, "0xff", 0, "DoStdBiosUpdate 0 0", 2, nullptr},
        {ZDEV_2G_A, 11, 0, 0, "0xff", 19, "", 0, "Flash update is not supported with this HBA 0"},
        // kind 3: column B still needs a carrying port; 5 in the menu is the OS
        {ZDEV_2G_OEM_A, 3, 0, 0, "0xff", 0, "DoStdBiosUpdate 0 0", 1, nullptr},
        {ZDEV_2G_OEM_A, 5, 0, 1, "0xff", 21, "", 0, "Flash update/save is unsupported on this OS!"},
        // kind 4
        {ZDEV_1G_B, 1, 0, 0, "0xff", 0, "DoStdBiosUpdate 0 0", 1, nullptr},
        {ZDEV_1G_B, 8, 0, 0, "0xff", 19, "", 0, "Flash update is not supported with this HBA 0"},
        // kind 7 and 6
        {ZDEV_1G_A, 1, 0, 0, "0xff", 19, "", 0, "Flash update is not supported with this HBA 0"},
        {ZDEV_CNA_G2_A, 1, 0, 0, "0xff", 9, "", 0, "Unknown adapter type (HBA 0 SSVID="},
        // kind 8 reads the status again: the same hook
        {ZDEV_2G_PCIX_B, 1, 0, 0, "0xff", 0, "OptionROMRegionUpdate 0 0", 1, nullptr},
        // converged families
        {ZDEV_CNA_10G_B, 1, 0, 0, "0xff", 0, "CNAOptionROMRegionUpdate 0 1", 1, nullptr},
        {ZDEV_CNA_10G_B, 2, 0, 0, "0xff", 16, "", 0, "Flash update is unsupported or disabled"},
        {ZDEV_CNA_10G_B, 11, 0, 1, "0xff", 16, "", 0, "Flash update is unsupported or disabled"},
        {ZDEV_CNA_G2_V9M, 1, 0, 0, "0xff", 0, "CNAV9ORevA0ptionROMRegionUpdate 0 1", 1, nullptr},
        {ZDEV_16G_A, 1, 0, 0, "0xff", 0, "CNAPometOptionROMRegionUpdate 0 1", 1, nullptr},
        {ZDEV_16G_A, 1, 0, 0, "1", 0, "PDWKFlashRegionUpdate 0 1", 1, nullptr},
        {ZDEV_16G_A, 1, 0, 0, "0xa4", 0, "PDWKFlashRegionUpdate 0 164", 1, nullptr},
        {ZDEV_CNA_G4_A, 1, 0, 0, "0xff", 19, "", 0, "Flash update is not supported with this HBA 0"},
        // Fenok: offline without online capabilities; firmware whatever the status
        {ZDEV_32G_F1, 1, 0, 0, "0xff", 0, "FenokFlashUpdate 0 1", 1, nullptr},
        {ZDEV_32G_F1, 2, 0, 0, "1", 0, "PDWKFlashRegionUpdate 0 2", 1, nullptr},
        {ZDEV_32G_F1, 2, 0, 0, "0xff", 16, "", 0, "Flash update is unsupported or disabled"},
        // Tulp
        {ZDEV_64G_T1, 1, 0, 0, "0xff", 0, "TulpOnlineFlashUpdate 0 1", 1, nullptr},
        {ZDEV_64G_T1, 4, 1, 0, "0xff", 0, "TulpOnlineFlashUpdate 0 1", 1, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.chip << std::dec << " status " << r.port_status
                                        << " redirect " << r.redirect << " menu " << r.menu << " region "
                                        << r.region);
        d->DeviceChipProperty.DeviceId = r.chip;
        status = r.port_status;
        bMenu = r.menu;
        ASSERT_EQ(addUserOptionROMRequest("region", r.region), 0u);
        path_hooks().calls.clear();
        printed().clear();
        uint16_t count = 77;
        EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, r.redirect, 1), r.want);
        EXPECT_EQ(count, r.count);
        if (r.call[0] != '\0') {
            ASSERT_FALSE(path_hooks().calls.empty());
            EXPECT_EQ(path_hooks().calls[0], r.call);
        } else {
            EXPECT_TRUE(path_hooks().calls.empty());
        }
        if (r.text != nullptr) {
            ASSERT_FALSE(printed().empty());
            EXPECT_EQ(printed().back().rfind(r.text, 0), 0u) << printed().back();
        }
    }
}

TEST_F(Dispatcher, LockdownInboxDriverActivationAndFailure)
{
    CoreDevice *d = open_dev(K8);
    d->DeviceChipProperty.DeviceId = ZDEV_CNA_10G_B; // kind 9
    path_hooks().armed = true;
    path_hooks().port_status = [](const CoreDevice *) { return 1u; };
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    uint16_t count = 0;
    // Lockdown on: refused, nothing called.
    path_hooks().lockdown = [](uint8_t *flag) {
        *flag = 1;
        return 0u;
    };
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 24u);
    EXPECT_TRUE(printed_line("Firmware update lockdown curently enabled with HBA 0 (ZF0401-FU)!"));
    EXPECT_TRUE(path_hooks().calls.empty());
    // A failed query goes on.
    path_hooks().lockdown = [](uint8_t *flag) {
        *flag = 1;
        return 221u;
    };
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 0u);
    ASSERT_EQ(path_hooks().calls.size(), 1u);
    EXPECT_EQ(path_hooks().calls[0], "CNAOptionROMRegionUpdate 0 1");
    EXPECT_EQ(path_hooks().refreshed, (std::vector<uint32_t>{0}));
    // ActivateFw clears disable-reset.
    ASSERT_EQ(addUserOptionROMRequest("act", "1"), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 0u);
    EXPECT_EQ(path_hooks().calls.back(), "CNAOptionROMRegionUpdate 0 0");
    // A failing path: its status, no port, an empty message of the dispatcher's own.
    path_hooks().answers["CNAOptionROMRegionUpdate"] = 5;
    printed().clear();
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 5u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(printed_line(""));
    // The inbox driver of the platform.
    memset(d->DeviceDriverProperty.DriverVersion, 0, sizeof d->DeviceDriverProperty.DriverVersion);
    strcpy(d->DeviceDriverProperty.DriverVersion, "7.08.0033.1-vmw");
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 120u);
    EXPECT_TRUE(printed_line("Command aborted (Unsupported OS or driver)!"));
}

TEST_F(Dispatcher, SecondChipPortOfAFourPortAdapter)
{
    CoreDevice *p1 = open_dev(QUAD_P1);
    open_dev(QUAD_P2);
    CoreDevice *p3 = open_dev(QUAD_P3);
    open_dev(QUAD_P4);
    path_hooks().armed = true;
    path_hooks().port_status = [](const CoreDevice *) { return 1u; };
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    uint16_t count = 0;
    EXPECT_EQ(updateOptionROMSingleHBA(p1, "/img.bin", &count, 0, 1), 0u);
    std::string first = "CNAPometOptionROMRegionUpdate " + std::to_string(p1->DeviceInstance) + " 1";
    std::string second = "CNAPometOptionROMRegionUpdate " + std::to_string(p3->DeviceInstance) + " 1";
    EXPECT_EQ(path_hooks().calls, (std::vector<std::string>{first, second}));
    EXPECT_EQ(path_hooks().refreshed, (std::vector<uint32_t>{p3->DeviceInstance}));
    EXPECT_EQ(count, 1u);
}

TEST_F(Dispatcher, AllAdaptersRefusedPortByPortIsNoFailure)
{
    open_dev(K24);
    open_dev(K24_P2);
    path_hooks().armed = true;
    path_hooks().port_status = [](const CoreDevice *) { return 2u; };
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    EXPECT_EQ(updateOptionROMAllHBAs("/img.bin", 0, 1), 0u);
    EXPECT_TRUE(path_hooks().calls.empty());
    // A path failing on every port it runs on.
    path_hooks().port_status = [](const CoreDevice *) { return 1u; };
    path_hooks().answers["CNAPometOptionROMRegionUpdate"] = 5;
    EXPECT_EQ(updateOptionROMAllHBAs("/img.bin", 0, 1), 34u);
    EXPECT_EQ(path_hooks().calls.size(), 1u); // the odd port only
    WexoDeviceList *l = GetMyDeviceList();
    l->DeviceHead = l->DeviceTail = nullptr;
    l->DeviceCount = 0;
    EXPECT_EQ(updateOptionROMAllHBAs("/img.bin", 0, 1), 8u);
}
