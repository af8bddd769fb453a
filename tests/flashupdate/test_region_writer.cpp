// The manufacturing region writer: the firmware checks by chip kind, the
// FCoE firmware size, the flash update session of the newer chips and
// the status mapping.
#include "fu_fixture.h"

namespace {

// A file whose RISC firmware header carries the supported value.
Bytes fc_firmware(uint32_t supported, uint32_t size = 0x1000, const char *text = "Firmware")
{
    Bytes b(size, 0x11);
    put_be32(&b[16], 9);
    put_be32(&b[20], 1);
    put_be32(&b[24], 2);
    put_be32(&b[32], supported);
    memcpy(&b[85], text, 8);
    return b;
}

} // namespace

using RegionWriter = FlashUpdateTest;

TEST_F(RegionWriter, FirmwareSupportedValueByChipKind)
{
    CoreDevice *k24 = open_dev(K24);
    int writes = 0;
    sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) {
        writes++;
        return SD_OK;
    };
    struct Case {
        uint32_t supported;
        const char *text;
        uint32_t want;
    } cases[] = {{32, "Firmware", 0}, {64, "Firmware", 30}, {128, "Firmware", 30}, {32, "Firmwar_", 30}};
    for (const Case &c : cases) {
        std::string f = write_file("fw.bin", fc_firmware(c.supported, 0x1000, c.text));
        EXPECT_EQ(PDWKFlashRegionUpdate(k24, f.c_str(), 1), c.want) << c.supported;
    }
    EXPECT_EQ(writes, 1);
    // The record of another chip kind expects its own value.
    k24->DeviceChipProperty.DeviceId = ZDEV_64G_T1;
    std::string f = write_file("fw.bin", fc_firmware(128));
    EXPECT_EQ(PDWKFlashRegionUpdate(k24, f.c_str(), 1), 525u); // kind 27: a session first, none on this port
}

TEST_F(RegionWriter, FcoeFirmwareSizeLimit)
{
    CoreDevice *d = open_dev(K24);
    sd_fake().region_write_ex = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_OK; };
    std::string ok = write_file("a.bin", fc_firmware(16, 0x80000));
    std::string big = write_file("b.bin", fc_firmware(16, 0x80001));
    std::string wrong = write_file("c.bin", fc_firmware(32, 0x1000));
    EXPECT_EQ(PDWKFlashRegionUpdate(d, ok.c_str(), 0xA4), 0u);
    EXPECT_EQ(PDWKFlashRegionUpdate(d, big.c_str(), 0xA4), 27u);
    EXPECT_EQ(PDWKFlashRegionUpdate(d, wrong.c_str(), 0xA4), 30u);
}

TEST_F(RegionWriter, FileLargerThanTheRegionIsRefused)
{
    CoreDevice *d = open_dev(K24);
    int writes = 0;
    sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) {
        writes++;
        return SD_OK;
    };
    std::string f = write_file("d.bin", Bytes(0x1001, 3));
    EXPECT_EQ(PDWKFlashRegionUpdate(d, f.c_str(), 77), 32u);
    EXPECT_EQ(writes, 0);
    std::string g = write_file("e.bin", Bytes(0x800, 3));
    EXPECT_EQ(PDWKFlashRegionUpdate(d, g.c_str(), 77), 0u);
    EXPECT_EQ(PDWKFlashRegionUpdate(d, g.c_str(), 0x99), 36u); // not in the layout
    EXPECT_EQ(PDWKFlashRegionUpdate(nullptr, g.c_str(), 77), 8u);
}

TEST_F(RegionWriter, SessionAroundTheWriteOnKind25)
{
    CoreDevice *d = open_dev(K25);
    std::string token_file = dir_ + "/tmp/xovfu_FU0003";
    std::string f = write_file("fw.bin", fc_firmware(64));
    EXPECT_EQ(PDWKFlashRegionUpdate(d, f.c_str(), 1), 0u);
    EXPECT_NE(access(token_file.c_str(), F_OK), 0); // the session was closed
    auto j = journal("FU0003");
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.back().first, 1);
    // While another session is open nothing is written.
    int writes = 0;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *b, uint32_t n, uint32_t r) {
        writes++;
        return sd_real_update_region(h, o, b, n, r);
    };
    int32_t token = 0;
    ASSERT_EQ(SDStartFlashUpdate(d->DeviceHandle, 0, &token), 0u);
    EXPECT_EQ(PDWKFlashRegionUpdate(d, f.c_str(), 1), 525u);
    EXPECT_EQ(writes, 0);
    ASSERT_EQ(SDEndFlashUpdate(d->DeviceHandle, 0, (uint32_t)token), 0u);
    // Written but not activated, and a failed write: the session is closed after both.
    struct Case {
        SDStatus answer;
        uint32_t want;
    } cases[] = {{SD_ERR_NOT_ACTIVATED, 201}, {SD_ERR_FAILED, 459}};
    for (const Case &c : cases) {
        sd_fake().region_write = [&](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return c.answer; };
        printed().clear();
        EXPECT_EQ(PDWKFlashRegionUpdate(d, f.c_str(), 1), c.want);
        EXPECT_NE(access(token_file.c_str(), F_OK), 0);
    }
    EXPECT_EQ(printed().back(), "Flash update failed on this HBA 3 with error (0x1cb) (System Error 459.)!");
    // A data region goes the same way.
    sd_fake().region_write = nullptr;
    std::string g = write_file("data.bin", Bytes(0x100, 7));
    EXPECT_EQ(PDWKFlashRegionUpdate(d, g.c_str(), 77), 0u);
}
