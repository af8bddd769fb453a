// The firmware preload table saved to ".dat" files and written back from
// them over the simulated adapters: the template's lines, new files only,
// subsystem-id and signature refusals, chip kind 15's kept bytes under a
// valid checksum, 201 after a write not activated, the outcome texts and
// the all-adapter pass.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fwtables_fixture.h"

namespace {

// The Fenok (and Tulp) preload layout the tests use: signature, version
// sub, minor and major at 5 to 7, the checksum at 8, the ids at 16.
std::string preload_lines(uint32_t sig, const uint8_t version[3], uint32_t checksum, uint32_t ssvid,
                          uint32_t ssdid)
{
    return f32("Table Signature", sig) + f8("Reserved 4", 0) + f8("Version sub", version[2]) +
           f8("Version minor", version[1]) + f8("File Version Major", version[0]) + f32("Checksum", checksum) +
           f32("Reserved 12", 0) + f16("Subsystem Vendor ID", ssvid) + f16("Subsystem Device ID", ssdid);
}

std::vector<uint8_t> preload_bytes(uint32_t sig, const uint8_t version[3], uint32_t ssvid, uint32_t ssdid)
{
    std::vector<uint8_t> b(20, 0);
    for (int i = 0; i < 4; i++)
        b[i] = (uint8_t)(sig >> (8 * i));
    b[5] = version[2], b[6] = version[1], b[7] = version[0];
    b[16] = (uint8_t)ssvid, b[17] = (uint8_t)(ssvid >> 8), b[18] = (uint8_t)ssdid, b[19] = (uint8_t)(ssdid >> 8);
    return b;
}

} // namespace

class PreloadTable : public FwTablesTest {
  protected:
    // A data file of the layout above with its right checksum (or `sum`).
    std::string data_file(const std::string &name, uint32_t sig, const uint8_t version[3], uint32_t ssvid = kSsvid,
                          uint32_t ssdid = kSsdid, bool in_data = false, const uint32_t *sum = nullptr)
    {
        uint32_t right = 0u - word_sum(preload_bytes(sig, version, ssvid, ssdid), 0, 20);
        return file(name, "; preload data\r\n" + preload_lines(sig, version, sum != nullptr ? *sum : right, ssvid, ssdid),
                    in_data);
    }
    std::string templ(const std::string &name, uint32_t sig)
    {
        const uint8_t zero[3] = {0, 0, 0};
        return file(name, "; Firmware preload table template 1.0\r\n" + preload_lines(sig, zero, 0, 0, 0), true);
    }
};

TEST_F(PreloadTable, SaveWritesTheTemplatesLines)
{
    CoreDevice *d = port(K25);
    templ("pfwak4xx.dat", FWAREA_SIG_PRELOAD_FENOK);
    std::string out = dir_ + "/saved.dat";
    ASSERT_EQ(SaveAdapterFirmwareTableToFile(d, out.c_str()), 0u);
    EXPECT_EQ(slurp(out), "; Firmware preload table template 1.0\r\n"
                          "Table Signature [0-FFFFFFFFh] = 544F5652\r\n"
                          "Reserved 4 [0-FFh] = 0\r\n"
                          "Version sub [0-FFh] = 3\r\n"
                          "Version minor [0-FFh] = 2\r\n"
                          "File Version Major [0-FFh] = 1\r\n"
                          "Checksum [0-FFFFFFFFh] = 0\r\n"
                          "Reserved 12 [0-FFFFFFFFh] = 0\r\n"
                          "Subsystem Vendor ID [0-FFFFh] = 1234\r\n"
                          "Subsystem Device ID [0-FFFFh] = 5678\r\n");
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(printed_line("Firmware preload table 1.02.03 of HBA 4 saved successfully."));
    EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr);
}

TEST_F(PreloadTable, SaveOfTheSecondCopy)
{
    // Active global region 2: the table of 0x107 (1.2.4) is saved.
    CoreDevice *d = port(K27);
    templ("fwak5xx.dat", FWAREA_SIG_PRELOAD_TULP);
    std::string out = dir_ + "/k27.dat";
    ASSERT_EQ(SaveAdapterFirmwareTableToFile(d, out.c_str()), 0u);
    EXPECT_NE(slurp(out).find("Version sub [0-FFh] = 4\r\n"), std::string::npos);
    EXPECT_TRUE(printed_line("Firmware preload table 1.02.04 of HBA 6 saved successfully."));
    ASSERT_NE(GetFwPreloadVersion(), nullptr);
    EXPECT_EQ(GetFwPreloadVersion()->FileVersion[2], 4);
}

TEST_F(PreloadTable, SaveRefusals)
{
    CoreDevice *d = port(K25);
    std::string out = dir_ + "/out.dat";
    // No template.
    EXPECT_EQ(SaveAdapterFirmwareTableToFile(d, out.c_str()), 194u);
    EXPECT_TRUE(printed_line("Unable to find template file for HBA 4 (ZF3202-FT)!"));
    // A template of another family: 35, no file.
    templ("pfwak4xx.dat", FWAREA_SIG_PRELOAD_TULP);
    EXPECT_EQ(SaveAdapterFirmwareTableToFile(d, out.c_str()), 35u);
    EXPECT_TRUE(printed_line("Incorrect input data file for HBA 4 (ZF3202-FT)!"));
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    // An existing file is left as it is.
    templ("pfwak4xx.dat", FWAREA_SIG_PRELOAD_FENOK);
    std::string kept = file("kept.dat", "keep");
    EXPECT_EQ(SaveAdapterFirmwareTableToFile(d, kept.c_str()), 1u);
    EXPECT_EQ(slurp(kept), "keep");
    EXPECT_TRUE(printed_line("Cannot open default/template file!"));
    // A virtual port, no device.
    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(SaveAdapterFirmwareTableToFile(d, out.c_str()), 286u);
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:25:01)!"));
    EXPECT_EQ(SaveAdapterFirmwareTableToFile(nullptr, out.c_str()), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
}

TEST_F(PreloadTable, UpdateWritesTheBuiltTable)
{
    CoreDevice *d = port(K25);
    const uint8_t v[3] = {1, 3, 0};
    std::string dat = data_file("new.dat", FWAREA_SIG_PRELOAD_FENOK, v);
    ASSERT_EQ(UpdateAdapterFirmwareTableFromFile(d, dat.c_str()), 0u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    std::vector<uint8_t> now = region(d, 0x13, 0x1000);
    std::vector<uint8_t> want = preload_bytes(FWAREA_SIG_PRELOAD_FENOK, v, kSsvid, kSsdid);
    for (size_t i = 0; i < want.size(); i++) {
        if (i < 8 || i >= 12) {
            EXPECT_EQ(now[i], want[i]) << i;
        }
    }
    EXPECT_EQ(word_sum(now, 0, 20), 0u);
    EXPECT_EQ(now[88], 0x58); // bytes past the file's fields stay
    EXPECT_EQ(journal("ZT25A"), std::vector<int>{0x13});
}

TEST_F(PreloadTable, OtherVendorIdWritesNothing)
{
    CoreDevice *d = port(K25);
    const uint8_t v[3] = {1, 3, 0};
    std::string dat = data_file("other.dat", FWAREA_SIG_PRELOAD_FENOK, v, 0x1111);
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(d, dat.c_str()), 11u);
    EXPECT_TRUE(printed_line("Incorrect file for HBA 4 (ZF3202-FT) (ssvid or ssvid)!"));
    EXPECT_TRUE(journal("ZT25A").empty());
}

TEST_F(PreloadTable, ChipKind15KeepsItsBytesUnderAValidChecksum)
{
    CoreDevice *d = port(K12, ZDEV_CNA_10G_B, 2);
    // Signature, checksum, then data up to 168 bytes, 0xA5 at 148 to 163.
    std::vector<uint8_t> b(168, 0);
    b[0] = 0x21, b[1] = 0x48, b[2] = 0xBA, b[3] = 0xCA;
    for (int i = 148; i < 164; i++)
        b[i] = 0xA5;
    uint32_t sum = 0u - word_sum(b, 0, b.size());
    std::string lines = f32("Table Signature", FWAREA_SIG_PRELOAD_FCOE) + f32("Checksum", sum) + zeros(8, 148);
    for (int i = 0; i < 4; i++)
        lines += f32("Data " + std::to_string(i), 0xA5A5A5A5);
    lines += f32("Data 4", 0);
    std::string dat = file("k15.dat", lines);
    std::vector<uint8_t> before = region(d, 0x13, 0x1000);
    ASSERT_EQ(UpdateAdapterFirmwareTableFromFile(d, dat.c_str()), 0u);
    std::vector<uint8_t> now = region(d, 0x13, 0x1000);
    EXPECT_TRUE(std::equal(now.begin() + 148, now.begin() + 164, before.begin() + 148));
    EXPECT_EQ(now[148], 0x11);
    EXPECT_EQ(word_sum(now, 0, 168), 0u);
}

TEST_F(PreloadTable, WriteNotActivatedIs201)
{
    CoreDevice *d = port(K25);
    std::vector<uint16_t> options;
    sd_fake().region_write = [&](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
        options.push_back((uint16_t)o);
        sd_real_update_region(h, o, buf, size, region);
        return SD_ERR_NOT_ACTIVATED;
    };
    const uint8_t v[3] = {1, 3, 0};
    std::string dat = data_file("new.dat", FWAREA_SIG_PRELOAD_FENOK, v);
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(d, dat.c_str()), 201u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    EXPECT_EQ(options, std::vector<uint16_t>{0});
}

TEST_F(PreloadTable, UpdateOutcomeTexts)
{
    CoreDevice *d = port(K25);
    const uint8_t v[3] = {1, 3, 0};
    const uint32_t zero = 0, wrong = 0x1234;
    std::string missing = dir_ + "/missing.dat";
    struct Case {
        const char *name;
        std::string path;
        uint32_t status;
        std::string text;
    } cases[] = {
        {"checksum 0", data_file("z.dat", FWAREA_SIG_PRELOAD_FENOK, v, kSsvid, kSsdid, false, &zero), 14,
         "Selected file has incorrect checksum (" + dir_ + "/z.dat)!"},
        {"wrong checksum", data_file("w.dat", FWAREA_SIG_PRELOAD_FENOK, v, kSsvid, kSsdid, false, &wrong), 12,
         "Selected file has invalid data (" + dir_ + "/w.dat)!"},
        {"other family", data_file("t.dat", FWAREA_SIG_PRELOAD_TULP, v), 35,
         "Incorrect input data file for HBA 4 (ZF3202-FT)!"},
        {"no file", missing, 1, "Unable to open file '" + missing + "' for reading!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(d, c.path.c_str()), c.status) << c.name;
        EXPECT_TRUE(printed_line(c.text)) << c.name << ": " << (printed().empty() ? "" : printed().back());
    }
    EXPECT_TRUE(journal("ZT25A").empty());

    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) -> SDStatus { return 0x20000063u; };
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(d, data_file("n.dat", FWAREA_SIG_PRELOAD_FENOK, v).c_str()), 350u);
    EXPECT_TRUE(printed_line("Unable to update Firmware Preload Table of HBA 4. Error 0x20000063 (Error)!"));

    CoreDevice *k26 = port(K26);
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(k26, missing.c_str()), 121u);
    EXPECT_TRUE(printed_line("Operation not supported or disabled with current HBA 8 (ZD0002-FT)!"));
    CoreDevice *k12 = port(K12);
    FindAdapterInAdapterListByNLXDevice(k12)->EnableStatus = 0;
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(k12, missing.c_str()), 7u);
    EXPECT_TRUE(printed_line("Operation is not supported with current HBA 0 (ZF0802-FT  )!"));
    EXPECT_EQ(UpdateAdapterFirmwareTableFromFile(nullptr, missing.c_str()), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
}

class PreloadAllAdapters : public PreloadTable {
  protected:
    CoreDevice *k21_ = nullptr, *k24_ = nullptr, *k24b_ = nullptr, *k25_ = nullptr;
    static constexpr uint32_t kSsdid25 = 0x5679;

    void SetUp() override
    {
        PreloadTable::SetUp();
        if (HasFatalFailure())
            return;
        // Three adapters, the two ports of the kind-24 one adjacent; the
        // kind-25 adapter has an id of its own, so a payload file of its own.
        k21_ = port(K21);
        k24_ = port(K24);
        k24b_ = port(K24_P2);
        k25_ = port(K25);
        ASSERT_EQ(SDSetVariableValue(k25_->DeviceHandle, k25_->DeviceCurrentNVRAM, 128, kSsdid25), 0u);
    }
    void pomet_payload(const uint8_t v[3])
    {
        data_file("x1234x5678_fwpl.dat", FWAREA_SIG_PRELOAD_POMET, v, kSsvid, kSsdid, true);
    }
    void fenok_payload(const uint8_t v[3])
    {
        data_file("x1234x5679_fwpl.dat", FWAREA_SIG_PRELOAD_FENOK, v, kSsvid, kSsdid25, true);
    }
};

TEST_F(PreloadAllAdapters, NewerFilesAreWritten)
{
    const uint8_t newer[3] = {1, 2, 4};
    pomet_payload(newer);
    fenok_payload(newer);
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 1, 0xFFFF), 0u);
    EXPECT_EQ(journal("ZT21A"), std::vector<int>{0x13});
    // The second port finds its adapter up to date.
    EXPECT_EQ(journal("ZT24A"), std::vector<int>{0x13});
    EXPECT_EQ(journal("ZT25A"), std::vector<int>{0x13});
    EXPECT_EQ(region(k25_, 0x13, 0x1000)[5], 4);
    EXPECT_EQ(GetFwPreloadVersion(), nullptr);
}

TEST_F(PreloadAllAdapters, WhatIsNotWritten)
{
    const uint8_t same[3] = {1, 2, 3}, newer[3] = {1, 2, 4};
    pomet_payload(same);
    fenok_payload(newer);
    // Selector 2 admits nothing; a filter matching no adapter neither.
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 2, 0xFFFF), 0u);
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 1, 0x4321), 0u);
    EXPECT_TRUE(journal("ZT25A").empty());
    // Equal versions: done, not written; the filter keeps the kind-25 one out.
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 5, kSsdid), 0u);
    EXPECT_TRUE(journal("ZT21A").empty());
    EXPECT_TRUE(journal("ZT24A").empty());
    EXPECT_TRUE(journal("ZT25A").empty());
}

TEST_F(PreloadAllAdapters, MissingPayloadOrUnreadableVersionFails)
{
    const uint8_t newer[3] = {1, 2, 4};
    pomet_payload(newer);
    // No payload file for the kind-25 adapter: the others are written, 350.
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 1, 0xFFFF), 350u);
    EXPECT_EQ(journal("ZT21A"), std::vector<int>{0x13});
    EXPECT_TRUE(journal("ZT25A").empty());
    // An adapter whose version cannot be read is not up to date.
    fenok_payload(newer);
    uint32_t h25 = k25_->DeviceHandle;
    sd_fake().region_read = [h25](uint32_t h, void *buf, uint32_t size, uint32_t region) -> SDStatus {
        if (h == h25 && region == 0x13)
            return 0x20000073u;
        return sd_real_read_region(h, buf, size, region);
    };
    EXPECT_EQ(UpdateFWPreloadTableToAllHBAs("fwpl.dat", 1, kSsdid25), 350u);
    EXPECT_TRUE(journal("ZT25A").empty());
}
