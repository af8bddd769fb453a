// D-Port, congestion and minimum link speed settings in NVRAM and the EDC
// settings of the global NVRAM region, over simulated ports.
#include "areas_fixture.h"

namespace {

class Settings : public AreasTest {};

TEST_F(Settings, DPortValueOneChangesOnlyItsBitAndTheChecksum)
{
    CoreDevice *d = open_dev(K25);
    set_fw(d, "9.1.0");
    std::vector<uint8_t> before = stored(d);
    ASSERT_EQ(before[0x2C] & 0x80, 0);
    EXPECT_EQ(ConfigureAdapterDPortSettings(d, 1, 0), 0u);
    std::vector<uint8_t> after = stored(d);
    EXPECT_EQ(after[0x2C], before[0x2C] | 0x80);
    EXPECT_EQ(get(d, after.data(), 132), 1u);
    EXPECT_EQ(word_sum(after.data(), 512), 0u);
    for (size_t i = 0; i < 508; i++) {
        if (i != 0x2C) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    EXPECT_TRUE(printed_line("HBA Parameters update complete. Changes have been saved to HBA 4."));

    // Activation pending: the completion text names the reboot.
    sd_fake().nvram_reload = [](uint32_t) { return SD_ERR_NOT_ACTIVATED; };
    printed().clear();
    EXPECT_EQ(ConfigureAdapterDPortSettings(d, 0, 0), 0u);
    EXPECT_EQ(get(d, stored(d).data(), 132), 0u);
    EXPECT_EQ(IsNoRebootRequired(), 0u);
    EXPECT_TRUE(printed_line(
        "HBA Parameters update complete. Changes have been saved to HBA 4 and a reboot is required."));
}

TEST_F(Settings, DPortRefusalsComeBeforeAnyNvramRead)
{
    struct Row {
        const char *name;
        int port;
        const char *fw;
        bool mezz;
        uint8_t value;
        uint32_t rc;
    };
    const Row rows[] = {
        {"value 2", K25, "9.1.0", false, 2, 60},
        {"kind 12, D-Port firmware", K12, "9.1.0", false, 1, 7},
        {"kind 12, older firmware", K12, "8.2.0", false, 1, 18},
        {"kind 25, older firmware", K25, "8.2.0", false, 1, 18},
        {"kind 24, no firmware text", K24, "", false, 1, 18},
        {"mezzanine", K25, "9.1.0", true, 1, 49},
    };
    int reads = 0;
    sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
        reads++;
        return sd_real_get_nvram(h, b, s);
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CoreDevice *d = open_dev(r.port);
        set_fw(d, r.fw);
        if (r.mezz)
            set_subsys(d, zastrel::kMezz16GFcIds[0]);
        reads = 0;
        EXPECT_EQ(ConfigureAdapterDPortSettings(d, r.value, 0), r.rc);
        EXPECT_EQ(reads, 0);
    }
    EXPECT_TRUE(printed_line("Unable to update D_port config setting (2) of HBA 4 (ZF3202-CFG)!"));
    EXPECT_TRUE(printed_line("Port Diagnostics test is unsupported with current HBA 4 (ZF3202-CFG)"));
    EXPECT_EQ(ConfigureAdapterDPortSettings(nullptr, 1, 0), 0u);
}

TEST_F(Settings, DPortReadAndCommitFailures)
{
    CoreDevice *d = open_dev(K25);
    set_fw(d, "9.1.0");
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(ConfigureAdapterDPortSettings(d, 1, 0), 81u);
    EXPECT_TRUE(printed_line("Unable to read NVRAM of HBA 4 (ZF3202-CFG)!"));
    sd_fake_reset();
    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x20000066u; };
    EXPECT_EQ(ConfigureAdapterDPortSettings(d, 1, 0), 82u);
    EXPECT_TRUE(printed_line("Failed to update HBA parameters of selected HBA 4!"));
}

TEST_F(Settings, DPortAllPortsWalkSkipsVirtualPorts)
{
    CoreDevice *p1 = open_dev(K25);
    CoreDevice *p2 = open_dev(K25_P2);
    CoreDevice *other = open_dev(K24);
    for (CoreDevice *d : {p1, p2, other})
        set_fw(d, "9.1.0");
    CoreDevice *v = virtual_of(p1);
    list_dev(p1);
    list_dev(v);
    list_dev(p2);
    list_dev(other);
    EXPECT_EQ(ConfigureAdapterDPortSettings(p1, 1, 1), 0u);
    EXPECT_EQ(get(p1, stored(p1).data(), 132), 1u);
    EXPECT_EQ(get(p2, stored(p2).data(), 132), 1u);
    EXPECT_EQ(get(other, stored(other).data(), 132), 0u);
}

TEST_F(Settings, DPortDisplayReadsTheOption)
{
    CoreDevice *d = open_dev(K25);
    set_fw(d, "9.1.0");
    EXPECT_EQ(ConfigureAdapterDPortSettings(d, 1, 0), 0u);
    printed().clear();
    EXPECT_EQ(DisplayAdapterDPortCfgInfo(d, 0), 0u);
    EXPECT_TRUE(printed_line("DPort  : Enable"));
    EXPECT_TRUE(printed_line("Port 1: "));
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(DisplayAdapterDPortCfgInfo(d, 0), 81u);
    set_fw(d, "8.0.0");
    EXPECT_EQ(DisplayAdapterDPortCfgInfo(d, 0), 18u);
}

TEST_F(Settings, EdcStatusByteGivesTheSummary)
{
    struct Row {
        uint8_t status;
        uint32_t rc;
        const char *summary;
    };
    const Row rows[] = {
        {0x10, 0, "Zastrel or Cisco IO Module is running."},
        {0x20, 0, "Brocade IO Module is running."},
        {0x11, 446, "Invalid configuration. Please run the appropriate EDC update package!"},
        {0x01, 445, "Configured EDC setting doesn't match the Running EDC setting. A reboot may be needed!"},
        {0x00, 446, "Undefined state. Please run the appropriate EDC update package!"},
        {0x30, 444, "Invalid status"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.status);
        desc_ = fixture("config-ports.json");
        next_[A25] = 0x200000;
        add_region(A25, 0x18, 0x1000, {'K', 'Z', 'P', ' ', 0, 0, 0, 0, r.status});
        unload();
        CoreDevice *d = open_dev(K25);
        set_subsys(d, zastrel::kVitesseEdcIds[0]);
        printed().clear();
        EXPECT_EQ(DisplayAdapterEDCSettings(d, 1, 1), r.rc);
        EXPECT_TRUE(printed_line(r.summary));
        AdapterEdcSettings edc{};
        EXPECT_EQ(GetAdapterEDCSettings(d, reinterpret_cast<uint8_t *>(&edc)), 0u);
        EXPECT_EQ(edc.ConfiguredEdc1 | edc.ConfiguredEdc2 << 1 | edc.RunningEdc1 << 4 | edc.RunningEdc2 << 5,
                  r.status);
    }
}

TEST_F(Settings, EdcRefusals)
{
    add_region(A25, 0x18, 0x1000, {'X', 'Z', 'P', ' ', 0, 0, 0, 0, 0x10});
    add_region(A24, 0x18, 8, {'K', 'Z', 'P', ' '});
    CoreDevice *d = open_dev(K25);
    AdapterEdcSettings edc{};
    // Not the EDC adapter.
    EXPECT_EQ(DisplayAdapterEDCSettings(d, 1, 1), 7u);
    set_subsys(d, zastrel::kVitesseEdcIds[0]);
    EXPECT_EQ(DisplayAdapterEDCSettings(d, 1, 1), 443u);
    EXPECT_TRUE(printed_line("Unable to find valid signature. Please run the appropriate EDC update package!"));
    EXPECT_EQ(GetAdapterEDCSettings(d, reinterpret_cast<uint8_t *>(&edc)), 443u);
    // A region shorter than the status byte is not read.
    EXPECT_EQ(GetAdapterEDCSettings(open_dev(K24), reinterpret_cast<uint8_t *>(&edc)), 36u);
    // No region in the layout.
    EXPECT_EQ(GetAdapterEDCSettings(open_dev(K26), reinterpret_cast<uint8_t *>(&edc)), 37u);
    EXPECT_EQ(GetAdapterEDCSettings(virtual_of(d), reinterpret_cast<uint8_t *>(&edc)), 286u);
    EXPECT_EQ(GetAdapterEDCSettings(nullptr, reinterpret_cast<uint8_t *>(&edc)), 8u);
    EXPECT_EQ(isValidGlobalNVRAMSignature(nullptr, 4), 27u);
}

TEST_F(Settings, MinimumLinkSpeedOnlyOnKind25)
{
    CoreDevice *k25 = open_dev(K25);
    CoreDevice *k24 = open_dev(K24);
    k25->DeviceCurrentNVRAM[0x38] = 4;
    k24->DeviceCurrentNVRAM[0x38] = 4;
    uint32_t speed = 99;
    EXPECT_EQ(GetAdapterNvramMinLinkSpeed(k25, &speed), 0u);
    EXPECT_EQ(speed, 4u);
    EXPECT_EQ(IsFixedDataRate(k25), 1u);
    EXPECT_EQ(GetAdapterNvramMinLinkSpeed(k24, &speed), 0u);
    EXPECT_EQ(speed, 0u);
    EXPECT_EQ(IsFixedDataRate(k24), 0u);
    k25->DeviceCurrentNVRAM[0x38] = 0;
    EXPECT_EQ(IsFixedDataRate(k25), 0u);
    EXPECT_EQ(GetAdapterNvramMinLinkSpeed(nullptr, &speed), 0xFFFFFFFFu);
    EXPECT_EQ(IsFixedDataRate(nullptr), 0u);
}

TEST_F(Settings, CongestionSwitchValuesAndStatuses)
{
    CoreDevice *d = open_dev(K25);
    // On writes 0 into the disable bit (bit 7 of byte 0x196).
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(d, 0, 0), 0u);
    EXPECT_EQ(stored(d)[0x196] & 0x80, 0x80);
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(d, 1, 0), 0u);
    EXPECT_EQ(stored(d)[0x196] & 0x80, 0);
    EXPECT_TRUE(printed_line("HBA Parameters update complete. Changes have been saved to HBA 4."));

    struct Row {
        const char *name;
        SDStatus reload, update, reread;
        uint32_t rc;
        const char *text;
    };
    const Row rows[] = {
        {"stored, reboot needed", SD_ERR_NOT_ACTIVATED, 0, 0, 201,
         "HBA Parameters update complete. Changes have been saved to HBA 4 and a reboot is required."},
        {"activation refused", 0x20000066u, 0, 0, 82, "Failed to update HBA parameters of selected HBA 4!"},
        {"write refused", 0, 0x20000066u, 0, 82, "Failed to update HBA parameters of selected HBA 4!"},
        {"re-read fails", 0, 0, 0x2000006Fu, 82, "Failed to update HBA parameters of selected HBA 4!"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        bool written = false;
        sd_fake().nvram_reload = [&](uint32_t h) { return r.reload != 0 ? r.reload : sd_real_reload_nvram(h); };
        sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
            written = true;
            return r.update != 0 ? r.update : sd_real_update_nvram(h, o, b, s);
        };
        sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
            return written && r.reread != 0 ? r.reread : sd_real_get_nvram(h, b, s);
        };
        printed().clear();
        EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(d, 0, 0), r.rc);
        EXPECT_TRUE(printed_line(r.text));
        sd_fake_reset();
    }
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(d, 2, 0), 60u);
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(open_dev(K24), 1, 0), 7u);
    sd_fake().nvram_read = [](uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(d, 1, 0), 81u);
}

TEST_F(Settings, CongestionAllPortsOfTheAdapter)
{
    CoreDevice *p1 = open_dev(K25);
    CoreDevice *p2 = open_dev(K25_P2);
    CoreDevice *other = open_dev(K27);
    list_dev(p1);
    list_dev(virtual_of(p1));
    list_dev(p2);
    list_dev(other);
    EXPECT_EQ(ConfigureAdapterSANCongMgmtOption(p1, 0, 1), 0u);
    EXPECT_EQ(get(p1, stored(p1).data(), 137), 1u);
    EXPECT_EQ(get(p2, stored(p2).data(), 137), 1u);
    EXPECT_EQ(get(other, stored(other).data(), 137), 0u);
}

} // namespace
