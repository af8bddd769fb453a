// Option-ROM checks and the region-by-region update over an option-ROM
// board, the writes seen through the region-write hook.
#include "fu_fixture.h"

namespace {

// A multi-boot image of size bytes: a common BIOS image for the chip at 0
// (validated and patched by the check), then padding.
Bytes multiboot(uint16_t chip, uint32_t size, bool common = true)
{
    Bytes b = rom_image(bios(chip, true, common));
    if (common) {
        char hw[16];
        snprintf(hw, sizeof hw, "KZP%04X", chip);
        EXPECT_EQ(UpdateImage(0, 1, b.data(), "M", hw, 0, (uint32_t)b.size()), 0u);
        ComputeChecksum(1, b.data(), 0, (uint32_t)b.size());
    }
    b.resize(size);
    for (uint32_t i = 512; i < size; i++)
        b[i] = (uint8_t)(i >> 12);
    return b;
}

struct Write {
    uint32_t region;
    Bytes data;
};

} // namespace

class OptionRom : public FlashUpdateTest {
protected:
    std::vector<Write> writes_;
    CoreDevice *ordered()
    {
        CoreDevice *d = open_dev(ORDERED);
        d->DeviceChipProperty.DeviceId = ZDEV_4G_OEM_A; // an option-ROM chip
        sd_fake().region_write_ex = [this](uint32_t, uint32_t, void *buf, uint32_t size, uint32_t region) {
            writes_.push_back({region, Bytes((uint8_t *)buf, (uint8_t *)buf + size)});
            return SD_OK;
        };
        return d;
    }
};

TEST_F(OptionRom, UpdateKindPerChipKind)
{
    CoreDevice *d = open_dev(K8);
    struct Row {
        uint16_t id;
        uint32_t kind;
    } rows[] = {{ZDEV_1G_A, 7},        {ZDEV_1G_B, 4},       {ZDEV_2G_A, 2},      {ZDEV_2G_PCIX_B, 8},
                {ZDEV_2G_OEM_A, 3},    {ZDEV_4G_OEM_A, 1},   {ZDEV_CNA_GEN1, 1},  {ZDEV_CNA_10G_A, 7},
                {ZDEV_CNA_10G_B, 9},   {ZDEV_CNA_G2_A, 6},   {ZDEV_CNA_G2_V9M, 10}, {ZDEV_CNA_G3_FC, 11},
                {ZDEV_16G_A, 11},      {ZDEV_32G_F1, 13},    {ZDEV_CNA_G4_A, 12}, {ZDEV_64G_T1, 14}};
    for (const Row &r : rows) {
        d->DeviceChipProperty.DeviceId = r.id;
        EXPECT_EQ(doKZPCheckForOptionROM(d), r.kind) << std::hex << r.id;
    }
    EXPECT_EQ(doKZPCheckForOptionROM(nullptr), 7u);
}

TEST_F(OptionRom, MultibootSizeRulesAndRegionRewrite)
{
    Bytes good = multiboot(ZDEV_4G_OEM_A, 0x100000);
    struct Case {
        uint32_t region;
        uint32_t size;
        uint32_t want;
        uint32_t after;
    } cases[] = {
        {0, 0x100000, 0, 0xFF}, {0xFF, 0xFFFFF, 32, 0xFF}, {7, 0x3FFFF, 31, 7},
        {1, 0x40001, 30, 1},    {0x33, 0x2000, 0, 0xFF},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(addUserOptionROMRequest("region", std::to_string(c.region).c_str()), 0u);
        getUserOptionROMReq()->Region = c.region;
        Bytes img(good.begin(), good.begin() + std::min<size_t>(c.size, good.size()));
        img.resize(c.size);
        EXPECT_EQ(validateUpdateMultibootOptionROM(0, 1, img.data(), c.size, "M", ZDEV_4G_OEM_A, 0), c.want)
            << c.region << " " << c.size;
        EXPECT_EQ(getUserOptionROMReq()->Region, c.after);
    }
    // Only standard images: nothing validated for the adapter.
    Bytes plain = multiboot(ZDEV_4G_OEM_A, 0x100000, false);
    getUserOptionROMReq()->Region = 0xFF;
    EXPECT_EQ(validateUpdateMultibootOptionROM(0, 1, plain.data(), 0x100000, "M", ZDEV_4G_OEM_A, 0), 10u);
    // No 0x55 0xAA, also for a firmware request; a zero-length image that is not the last.
    Bytes bad = good;
    bad[0] = 0;
    EXPECT_EQ(validateUpdateMultibootOptionROM(0, 1, bad.data(), 0x100000, "M", ZDEV_4G_OEM_A, 0), 22u);
    Bytes endless = rom_image(bios(ZDEV_4G_OEM_A, false, false));
    endless[0x60 + 16] = endless[0x60 + 17] = 0;
    endless.resize(0x100000);
    EXPECT_EQ(validateUpdateMultibootOptionROM(0, 1, endless.data(), 0x100000, "M", ZDEV_4G_OEM_A, 0), 23u);
}

TEST_F(OptionRom, WholeImageWritesRegionsInLayoutOrder)
{
    CoreDevice *d = ordered();
    Bytes img = multiboot(ZDEV_4G_OEM_A, 0x100000);
    std::string f = write_file("mb.bin", img);
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 0u);
    ASSERT_EQ(writes_.size(), 3u);
    EXPECT_EQ(writes_[0].region, 7u);
    EXPECT_EQ(writes_[1].region, 1u);
    EXPECT_EQ(writes_[2].region, 5u);
    // Region 7 from 0 (the patched image), 1 and 5 from 0x80000.
    EXPECT_TRUE(std::equal(writes_[1].data.begin(), writes_[1].data.end(), img.begin() + 0x80000));
    EXPECT_EQ(writes_[1].data, writes_[2].data);
    EXPECT_TRUE(std::equal(writes_[0].data.begin() + 512, writes_[0].data.end(), img.begin() + 512));
    EXPECT_TRUE(printed_line("Flash update complete. Changes have been saved to adapter(s)."));
}

TEST_F(OptionRom, RefusalsWriteNothing)
{
    CoreDevice *d = ordered();
    struct Case {
        const char *keyword;
        Bytes file;
        uint32_t want;
        const char *start;
    } cases[] = {
        {"all", multiboot(ZDEV_4G_OEM_A, 0x20000), 32, "/"},       // region 0 not in the layout
        {"region", multiboot(ZDEV_4G_OEM_A, 0x100001), 32, "/"},   // larger than the whole image
        {"all", multiboot(ZDEV_4G_OEM_A, 0x100000, false), 10, "Incorrect flash image for HBA 5"},
    };
    for (const Case &c : cases) {
        std::string f = write_file("x.bin", c.file);
        if (strcmp(c.keyword, "region") == 0)
            ASSERT_EQ(addUserOptionROMRequest("region", "ff"), 0u);
        else
            ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
        printed().clear();
        EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), c.want);
        ASSERT_FALSE(printed().empty());
        EXPECT_EQ(printed().back().rfind(c.start, 0), 0u) << printed().back();
    }
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(OptionROMRegionUpdate(d, (dir_ + "/none.bin").c_str()), 1u);
    EXPECT_EQ(OptionROMRegionUpdate(nullptr, "/x"), 8u);
}

TEST_F(OptionRom, RebootTextAndAFailedRegionEndTheWalk)
{
    CoreDevice *d = ordered();
    std::string f = write_file("mb.bin", multiboot(ZDEV_4G_OEM_A, 0x100000));
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    sd_fake().region_write_ex = [this](uint32_t, uint32_t, void *, uint32_t, uint32_t region) {
        writes_.push_back({region, {}});
        return SD_ERR_NOT_ACTIVATED;
    };
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 201u);
    EXPECT_TRUE(printed_line("Flash update complete. You must reboot in order for the changes to become effective."));
    writes_.clear();
    sd_fake().region_write_ex = [this](uint32_t, uint32_t, void *, uint32_t, uint32_t region) {
        writes_.push_back({region, {}});
        return region == 1 ? SD_ERR_FAILED : SD_OK;
    };
    getUserOptionROMReq()->Region = 0xFF;
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 34u);
    ASSERT_EQ(writes_.size(), 2u); // 7, then 1 failed; 5 not written
    EXPECT_EQ(printed().back().rfind("Flash update failed on this HBA 5 with error (0x20000063)", 0), 0u);
}

TEST_F(OptionRom, EdcBoardNeedsTheEdcFirmwareInTheFile)
{
    CoreDevice *d = ordered();
    d->DeviceChipProperty.DeviceId = ZDEV_4G_EXTRA; // kind 12
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, 0x176), 0u);
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZASTREL_PCI_VENDOR_ID), 0u);
    Bytes img = multiboot(ZDEV_4G_EXTRA, 0x100000);
    std::string f = write_file("edc.bin", img);
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 32u);
    EXPECT_TRUE(writes_.empty());
    // With the signature the image goes on to the writes.
    memcpy(&img[0xC0000], "ZEDC", 4);
    f = write_file("edc2.bin", img);
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 0u);
    EXPECT_EQ(writes_.size(), 3u);
}

// The OEM board's chip texts end in "s": its common BIOS image is patched
// through the chip table's row of that hardware type.
TEST_F(OptionRom, OemBoardIsMatchedWithTheChipTextsEndingInS)
{
    CoreDevice *d = ordered();
    d->DeviceChipProperty.DeviceId = ZDEV_4G_OEM_B;
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127, ZSSVID_DELL), 0u);
    ASSERT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128, ZSUBSYS_OEM_S_CHIPS), 0u);
    Bytes img = multiboot(ZDEV_4G_OEM_B, 0x100000);
    std::string f = write_file("oem.bin", img);
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 0u) << (printed().empty() ? "" : printed().back());
    ASSERT_EQ(writes_.size(), 3u);
    const Bytes &boot = writes_[0].data;
    EXPECT_EQ(std::string((const char *)&boot[9], 4), "5412");
    EXPECT_EQ(boot[20], 0x11);
    EXPECT_EQ(boot[32] | boot[33] << 8, ZSSVID_DELL);
    EXPECT_EQ(ComputeChecksum(0, const_cast<uint8_t *>(boot.data()), 0, (uint32_t)boot.size()), 1u);

    // The texts ending in "s" are the OEM board's only.
    Bytes b = rom_image(bios(ZDEV_4G_OEM_B));
    EXPECT_EQ(UpdateImage(0, 1, b.data(), "M", "KZP5412s", 0, (uint32_t)b.size()), 0u);
    EXPECT_EQ(UpdateImage(0, 1, b.data(), "M", "KZP5402s", 0, (uint32_t)b.size()), 9u);
    getUserOptionROMReq()->Region = 0xFF;
    Bytes other = multiboot(ZDEV_4G_OEM_B, 0x100000);
    EXPECT_EQ(validateUpdateMultibootOptionROM(0x0171, ZSSVID_DELL, other.data(), 0x100000, "M", ZDEV_4G_OEM_B, 0),
              0u);
    Bytes oem_a = multiboot(ZDEV_4G_OEM_A, 0x100000);
    EXPECT_EQ(validateUpdateMultibootOptionROM(ZSUBSYS_OEM_S_CHIPS, ZSSVID_DELL, oem_a.data(), 0x100000, "M",
                                               ZDEV_4G_OEM_A, 0),
              10u); // no "KZP5402s" row: the common image is not for it
}

TEST_F(OptionRom, OlderWholeImageVariantKeepsTheUnusedAreas)
{
    CoreDevice *d = ordered();
    Bytes old(0x100000, 0x77);
    sd_fake().region_read = [&](uint32_t, void *buf, uint32_t size, uint32_t region) -> SDStatus {
        EXPECT_EQ(region, 0xFFu);
        memcpy(buf, old.data(), std::min<size_t>(size, old.size()));
        return SD_OK;
    };
    Bytes img = multiboot(ZDEV_4G_OEM_A, 0x100000);
    std::string f = write_file("mb.bin", img);
    ASSERT_EQ(addUserOptionROMRequest("region", "0xff"), 0u);
    EXPECT_EQ(doOptionROMUpdate(d, f.c_str()), 0u);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].region, 0xFFu);
    ASSERT_EQ(writes_[0].data.size(), 0x100000u);
    EXPECT_EQ(writes_[0].data[0x40000], 0x77); // kept from the flash
    EXPECT_EQ(writes_[0].data[0xC0000], 0x77);
    EXPECT_EQ(writes_[0].data[0x80000], img[0x80000]); // from the file
    // A failed read of the current flash writes nothing.
    writes_.clear();
    sd_fake().region_read = [&](uint32_t, void *, uint32_t, uint32_t) -> SDStatus { return SD_ERR_FAILED; };
    EXPECT_EQ(doOptionROMUpdate(d, f.c_str()), 36u);
    EXPECT_TRUE(writes_.empty());
}

// The kind-8 board has no layout table on its flash: the access library's
// built-in layout places its regions, and the description names them for
// the write journal. After the write the access library rewrites the
// version fields of the port's VPD, so the port needs one; a port without
// VPD has its write answered "VPD update failed" (34).
class BuiltInLayout : public OptionRom {
protected:
    void SetUp() override
    {
        OptionRom::SetUp();
        json regions = json::array();
        for (auto [code, start, size] : {std::tuple{7, "0x0", "0x40000"}, std::tuple{0x87, "0x40000", "0x8000"},
                                         std::tuple{0x88, "0x48000", "0x8000"}, std::tuple{0x29, "0x58000", "0x4000"},
                                         std::tuple{0x2A, "0x5C000", "0x4000"}, std::tuple{1, "0x80000", "0x80000"},
                                         std::tuple{0xFF, "0x0", "0x100000"}})
            regions.push_back({{"code", code}, {"start", start}, {"size", size}});
        desc_["adapters"][K8]["flash"]["regions"] = regions;
        rewrite();
    }
    uint32_t update(CoreDevice *d, Bytes &img)
    {
        img = multiboot(d->DeviceChipProperty.DeviceId, 0x100000);
        std::string f = write_file("k8.bin", img);
        EXPECT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
        printed().clear();
        return OptionROMRegionUpdate(d, f.c_str());
    }
};

TEST_F(BuiltInLayout, PortWithoutVpd)
{
    CoreDevice *d = open_dev(K8);
    ASSERT_EQ(CoreGetKZPType(d), 8u);
    Bytes img;
    EXPECT_EQ(update(d, img), 34u);
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed().back().rfind("Flash update failed on this HBA 0 with error (0x20000106)", 0), 0u)
        << printed().back();
}

TEST_F(BuiltInLayout, WholeImageWritesBootCodeAndFirmware)
{
    desc_["adapters"][K8]["ports"][0]["vpd"] = {
        {"kind", "vpd"}, {"id", "ZF0401 4G FC HBA"}, {"keywords", json::array({json::array({"V1", "0.00"}), json::array({"V3", "0.00"})})}};
    rewrite();
    CoreDevice *d = open_dev(K8);
    Bytes img;
    ASSERT_EQ(update(d, img), 0u) << printed().back();
    // Region 7 (0x40000 bytes), then region 1 (0x80000 bytes), each written
    // whole in chunks; nothing else.
    std::vector<std::pair<int, uint32_t>> regions;
    for (auto [region, len] : journal("FU0001")) {
        if (regions.empty() || regions.back().first != region)
            regions.push_back({region, 0});
        regions.back().second += len;
    }
    EXPECT_EQ(regions, (std::vector<std::pair<int, uint32_t>>{{7, 0x40000}, {1, 0x80000}}));
    Bytes flash(0x80000);
    ASSERT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, flash.data(), 0x80000, 1), 0u);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), img.begin() + 0x80000));
}

// The current content of the region must be read before any write: the
// bytes beyond the file's end keep it.
TEST_F(OptionRom, UnreadableRegionStopsBeforeAnyWrite)
{
    CoreDevice *d = ordered();
    std::string f = write_file("mb.bin", multiboot(ZDEV_4G_OEM_A, 0x100000));
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    sd_fake().region_read = [](uint32_t, void *, uint32_t, uint32_t) -> SDStatus { return SD_ERR_FAILED; };
    printed().clear();
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 36u);
    EXPECT_TRUE(writes_.empty());
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed().back().rfind("Error: Unable to read specified flash region of HBA 5 (", 0), 0u)
        << printed().back();
}

// A region of the walk that would reach past the region buffer refuses the
// whole update before its first write.
TEST_F(OptionRom, WalkPastTheBufferIsRefusedBeforeTheFirstWrite)
{
    for (json &r : desc_["adapters"][3]["flash"]["flt"]["regions"]) // the ordered board
        if (r["code"] == 5)
            r["size"] = "0x90000";
    rewrite();
    CoreDevice *d = ordered();
    std::string f = write_file("mb.bin", multiboot(ZDEV_4G_OEM_A, 0x100000));
    ASSERT_EQ(addUserOptionROMRequest("all", f.c_str()), 0u);
    printed().clear();
    EXPECT_EQ(OptionROMRegionUpdate(d, f.c_str()), 32u);
    EXPECT_TRUE(writes_.empty());
    ASSERT_FALSE(printed().empty());
    EXPECT_NE(printed().back().find("is not an acceptable flash data file for this HBA 5"), std::string::npos)
        << printed().back();
}
