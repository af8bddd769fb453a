// NVRAM defaults restore over simulated ports: the default area behind
// its marker in the boot code, the default regions of the newest chip,
// the gates and the messages of the restore.
#include <fstream>

#include "areas_fixture.h"

namespace {

const uint16_t kSsvid = 0xF5C1, kSsdid = 0x4321;

class Defaults : public AreasTest {
protected:
    int writes_ = 0;

    // A default image of the port's identity that differs from the port's
    // own in id 19, its port name and its node name.
    std::vector<uint8_t> default_image(const CoreDevice *d, uint32_t frame = 2048, uint32_t size = 512)
    {
        std::vector<uint8_t> img(512, 0);
        memcpy(img.data(), "KZP ", 4);
        set(d, img.data(), 127, kSsvid);
        set(d, img.data(), 128, kSsdid);
        set(d, img.data(), 19, frame);
        set_name(d, img.data(), 24, "21:00:00:0a:f5:c1:dd:dd");
        img.resize(size);
        uint32_t sum = word_sum(img.data(), size - 4);
        put32(img, size - 4, 0u - sum);
        return img;
    }
    // The port's own image carries the identity.
    void identify(CoreDevice *d)
    {
        std::vector<uint8_t> img = stored(d);
        set(d, img.data(), 127, kSsvid);
        set(d, img.data(), 128, kSsdid);
        store(d, img);
    }
    // Boot code with the marker and the image at `at`.
    static std::vector<uint8_t> boot_code(const std::vector<uint8_t> &img, uint32_t at, uint32_t size)
    {
        std::vector<uint8_t> b(size, 0);
        b[0] = 0x55;
        b[1] = 0xAA;
        b[at] = 'M';
        b[at + 1] = 'E';
        for (size_t i = 0; i < img.size() && at + 2 + i < size; i++)
            b[at + 2 + i] = img[i];
        return b;
    }
    void count_writes()
    {
        sd_fake().nvram_update = [this](uint32_t h, uint32_t o, void *b, uint32_t s) {
            writes_++;
            return sd_real_update_nvram(h, o, b, s);
        };
    }
    void preference(int value)
    {
        WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
        WEXOSetReferenceFile();
        std::ofstream(dir_ + "/vgcli.properties") << "node.hba.nvram.setdefault.enable=" << value << "\n";
    }
};

TEST_F(Defaults, BootCodeDefaultIsCommittedKeepingThePortName)
{
    {
        CoreDevice *probe = open_dev(K24);
        add_region(A24, 0x07, 0x4000, boot_code(default_image(probe), 0x1230, 0x4000));
        unload();
    }
    CoreDevice *d = open_dev(K24);
    identify(d);
    std::string own = name_of(d, d->DeviceInitialNVRAM, 24);
    count_writes();
    EXPECT_EQ(RestoreDefaultNVRAM(d), 0u);
    EXPECT_EQ(writes_, 1);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(get(d, now.data(), 19), 2048u);
    EXPECT_EQ(name_of(d, now.data(), 24), own);
    EXPECT_TRUE(printed_line("Restoring default nvram settings of HBA 2 - ZF1602-CFG. Please wait..."));
    EXPECT_TRUE(printed_line("HBA Parameters Restore Defaults Complete. Changes have been saved toHBA 2."));
}

TEST_F(Defaults, RestoreOutcomes)
{
    struct Row {
        const char *name;
        int port;
        uint32_t bios_region;  // 0: none in the layout
        uint32_t marker_at;    // where the marker lies in a 0x4000 region
        bool mismatch;         // the default names another board
        bool inbox;            // a VMware inbox driver
        uint32_t rc;
        int writes;
    };
    const Row rows[] = {
        {"marker absent", K24, 0x07, 0, false, false, 10, 0},
        {"marker too near the end", K24, 0x07, 0x4000 - 300, false, false, 10, 0},
        {"other board", K24, 0x07, 0x100, true, false, 10, 0},
        {"no boot-code region", K24, 0, 0x100, false, false, 36, 0},
        {"inbox driver", K25, 0x07, 0x100, false, true, 120, 0},
        {"kind 26 reads 0xA2", K26, 0xA2, 0x100, false, false, 0, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        desc_ = fixture("config-ports.json");
        for (uint32_t &n : next_)
            n = 0x200000;
        int a = r.port == K24 ? A24 : r.port == K25 ? A25 : A26;
        unload();
        unlink(state_path().c_str());
        CoreDevice *probe = open_dev(r.port);
        std::vector<uint8_t> img = default_image(probe);
        if (r.mismatch)
            set(probe, img.data(), 128, kSsdid + 1);
        std::vector<uint8_t> bios = r.marker_at != 0 ? boot_code(img, r.marker_at, 0x4000) : std::vector<uint8_t>(16);
        add_region(a, r.bios_region != 0 ? r.bios_region : 0x2E, 0x4000, bios);
        unload();
        CoreDevice *d = open_dev(r.port);
        identify(d);
        if (r.inbox)
            snprintf(d->DeviceDriverProperty.DriverVersion, sizeof(d->DeviceDriverProperty.DriverVersion),
                     "7.08.1233.1-vmw");
        writes_ = 0;
        count_writes();
        EXPECT_EQ(RestoreNVRAMDefault(d), r.rc);
        EXPECT_EQ(writes_, r.writes);
        sd_fake_reset();
    }
}

TEST_F(Defaults, SearchSpaceFromTheLayout)
{
    CoreDevice *d = open_dev(K24);
    identify(d);
    struct Row {
        const char *name;
        std::vector<uint32_t> entries; // code, size pairs
        uint32_t searched;
    };
    const Row rows[] = {
        {"boot-code entry", {0x21, 0x9000, 0x07, 0x3000, 0x01, 0x80000}, 0x3000},
        {"no boot-code entry: the largest", {0x21, 0x9000, 0x01, 0x80000, 0x15, 0x200}, 0x80000},
        {"no entries", {}, 0x40000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        uint32_t count = (uint32_t)r.entries.size() / 2;
        sd_fake().rom_layout = [&](uint32_t, uint32_t *layout) {
            uint32_t room = layout[1];
            layout[1] = count;
            if (room < count)
                return (SDStatus)0x20000072u;
            for (size_t i = 0; i < r.entries.size(); i++)
                layout[2 + i] = r.entries[i];
            return SD_OK;
        };
        uint32_t searched = 0, region = 0;
        sd_fake().region_read = [&](uint32_t, void *, uint32_t size, uint32_t code) {
            searched = size;
            region = code;
            return SD_OK; // zeros: no default area
        };
        EXPECT_EQ(RestoreNVRAMDefault(d), 10u);
        EXPECT_EQ(searched, r.searched);
        EXPECT_EQ(region, 0x07u);
        sd_fake_reset();
    }
    // The second layout read fails.
    int calls = 0;
    sd_fake().rom_layout = [&](uint32_t, uint32_t *layout) {
        layout[1] = 2;
        return ++calls == 1 ? (SDStatus)0x20000072u : (SDStatus)0x20000075u;
    };
    EXPECT_EQ(RestoreNVRAMDefault(d), 115u);
}

TEST_F(Defaults, OldestChipsNeedThePreference)
{
    CoreDevice *d = open_as(ZDEV_2G_PCIX_B);
    ASSERT_EQ(CoreGetKZPType(d), 5u);
    int reads = 0;
    uint32_t asked = 0, region = 0;
    std::vector<uint8_t> img(256, 0);
    memcpy(img.data(), "KZP ", 4);
    img[100] = 0x5A;
    sd_fake().region_read = [&](uint32_t, void *buf, uint32_t size, uint32_t code) {
        reads++;
        asked = size;
        region = code;
        std::vector<uint8_t> rom = boot_code(img, 0x8000, size);
        memcpy(buf, rom.data(), size);
        return SD_OK;
    };
    uint32_t written = 0;
    sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
        written = s;
        return sd_real_update_nvram(h, o, b, s);
    };
    EXPECT_EQ(RestoreDefaultNVRAM(d), 121u);
    EXPECT_EQ(reads, 0);
    preference(1);
    EXPECT_EQ(RestoreDefaultNVRAM(d), 0u);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(asked, 0x40000u);
    EXPECT_EQ(region, 0xFFu);
    EXPECT_EQ(written, 256u);
    EXPECT_EQ(stored(d)[100], 0x5A);
}

class Kind27Defaults : public Defaults {
protected:
    std::vector<uint8_t> d191_, d195_;
    void regions(uint32_t size195 = 512, bool bad_sum = false)
    {
        // The auxiliary image status that records the NVRAM copy written.
        for (json &r : desc_["adapters"][A27]["flash"]["flt"]["regions"]) {
        if (r["code"] == 0x125 || r["code"] == 0x126) {
            r["start"] = r["code"] == 0x125 ? "0x300000" : "0x310000";
            r["size"] = "0x10000";
        }
    }
    desc_["adapters"][A27]["firmware_attributes"] = "0x1";
    json &blobs = desc_["adapters"][A27]["flash"]["blobs"];
        blobs.push_back({{"region", "0x125"},
                         {"content", {{"kind", "image_status"}, {"signature", "0xFACEFAED"}, {"generation", 4}}}});
        blobs.push_back({{"region", "0x126"},
                         {"content",
                          {{"kind", "image_status"}, {"signature", "0xFACEFAED"}, {"generation", 3}, {"mask", 0}}}});
        rewrite();
        CoreDevice *probe = open_dev(K27);
        d191_ = default_image(probe, 1024);
        d195_ = default_image(probe, 4096);
        if (bad_sum)
            d195_[300] ^= 1;
        std::vector<uint8_t> big(d195_);
        big.resize(size195, 0xEE);
        add_region(A27, 0x191, 512, d191_);
        add_region(A27, 0x195, size195, big);
        unload();
    }
    CoreDevice *port(uint8_t number)
    {
        CoreDevice *d = open_dev(K27);
        d->DeviceChipProperty.PortNumber = number;
        return d;
    }
};

TEST_F(Kind27Defaults, PortNumberPicksTheRegionAndTheImageIsWrittenUnchanged)
{
    regions(0x1000); // larger than an image: read whole, its first 512 bytes used
    // The write goes to the copy the auxiliary status names next: the
    // bytes handed over are what was written.
    std::vector<uint8_t> written;
    sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
        written.assign(static_cast<uint8_t *>(b), static_cast<uint8_t *>(b) + s);
        return sd_real_update_nvram(h, o, b, s);
    };
    CoreDevice *d = port(3);
    EXPECT_EQ(IsNvramRestoreDefaultFromFlashSupport(d), 0u);
    EXPECT_EQ(RestoreDefaultNVRAM(d), 0u);
    EXPECT_EQ(written, d195_);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
    EXPECT_TRUE(printed_line("Restoring default nvram settings of HBA 8 - ZF6402-CFG. Please wait..."));
    CoreDevice *p6 = port(6);
    EXPECT_EQ(RestoreDefaultNVRAM(p6), 0u);
    EXPECT_EQ(written, d191_);
}

TEST_F(Kind27Defaults, BadImageAndPendingActivation)
{
    regions(512, true);
    CoreDevice *d = port(3);
    EXPECT_EQ(IsNvramRestoreDefaultFromFlashSupport(d), 35u);
    EXPECT_EQ(RestoreDefaultNVRAM(d), 63u);
    EXPECT_TRUE(printed_line("Unable to restore defaults settings on this HBA 8 (ZF6402-CFG)!"));
    CoreDevice *p1 = port(1);
    sd_fake().nvram_reload = [](uint32_t) { return SD_ERR_NOT_ACTIVATED; };
    EXPECT_EQ(RestoreNVRAMDefaultFromFlash(p1), 201u);
    EXPECT_EQ(RestoreDefaultNVRAM(p1), 0u);
    EXPECT_EQ(IsNoRebootRequired(), 0u);
    EXPECT_TRUE(printed_line(
        "HBA Parameters Restore Defaults Complete. Changes have been saved toHBA 8 and a reboot is required."));
    // Port 2's region is not in the layout.
    EXPECT_EQ(RestoreDefaultNVRAM(port(2)), 63u);
    EXPECT_NE(IsNvramRestoreDefaultFromFlashSupport(port(2)), 0u);
}

TEST_F(Defaults, GatesAndMessages)
{
    CoreDevice *k24 = open_dev(K24);
    EXPECT_EQ(RestoreNVRAMDefaultFromFlash(k24), 121u);
    EXPECT_EQ(IsNvramRestoreDefaultFromFlashSupport(k24), 121u);
    EXPECT_EQ(IsNvramRestoreDefaultFromFlashSupport(nullptr), 8u);
    EXPECT_EQ(RestoreDefaultNVRAM(nullptr), 8u);
    CoreDevice *v = virtual_of(k24);
    EXPECT_EQ(RestoreDefaultNVRAM(v), 286u);
    EXPECT_TRUE(printed_line("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:04:55)!"));
    snprintf(k24->DeviceDriverProperty.DriverVersion, sizeof(k24->DeviceDriverProperty.DriverVersion),
             "7.08.1233.1-vmw");
    EXPECT_EQ(RestoreDefaultNVRAM(k24), 120u);
    EXPECT_TRUE(printed_line("Command aborted (Unsupported OS or driver)!"));
    uint8_t bad[512] = {'K', 'Z', 'P', ' ', 1};
    EXPECT_EQ(ValidateNvramData(k24, bad, 512), 35u);
    EXPECT_EQ(ValidateNvramData(nullptr, bad, 512), 8u);
}

TEST_F(Defaults, AllPortsSkipVirtualPortsAndCountFailures)
{
    EXPECT_EQ(RestoreNVRAMDefaultAllHBAs(), 8u);
    CoreDevice *k24 = open_dev(K24);
    list_dev(virtual_of(k24));
    EXPECT_EQ(RestoreNVRAMDefaultAllHBAs(), 8u); // only a virtual port
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:04:55)!"));
    list_dev(k24); // no default area: a failure
    EXPECT_EQ(RestoreNVRAMDefaultAllHBAs(), 63u);
}

} // namespace
