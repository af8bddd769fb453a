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

TEST_F(Dispatcher, KindWithoutADriverYetAndTheFirmwareRequest)
{
    CoreDevice *d = open_dev(K25);
    uint16_t count = 9;
    // The Fenok paths stand pending: not supported.
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/x", &count, 0, 1), 19u);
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
