// OEM templates, global NVRAM and the NOVRAM serial number checks.
#include <gtest/gtest.h>

#include "nvram_files_fixture.h"

namespace {

// The shipped default definition with some values replaced.
std::string with_values(std::string text, const std::vector<std::pair<std::string, std::string>> &values)
{
    for (auto &kv : values) {
        size_t at = text.find(kv.first + " [");
        EXPECT_NE(at, std::string::npos) << kv.first;
        if (at == std::string::npos)
            continue;
        size_t eq = text.find("= ", at);
        size_t eol = text.find("\r\n", at);
        text.replace(eq + 2, eol - eq - 2, kv.second);
    }
    return text;
}

} // namespace

class NvramTemplate : public NvramFiles {};

TEST_F(NvramTemplate, ProfileNamesAndTemplatePaths)
{
    EXPECT_EQ(FindOEMType("hp"), 1u);
    EXPECT_EQ(FindOEMType("Tssr"), 3u);
    EXPECT_EQ(FindOEMType("NETAPP"), 6u);
    CoreDevice *d = open_as(0xabcd);
    char p[256] = {0};
    EXPECT_EQ(GetNVRamTemplatesDir(d, p, 6), 1u);
    std::string dir = install_ + "/data/templates_KZPabcd";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    write(dir + "/NETAPPSabcd.DAT", "x");
    EXPECT_EQ(GetNVRamTemplatesDir(d, p, 6), 0u);
    EXPECT_EQ(std::string(p), dir + "/NETAPPSabcd.DAT");
    write(dir + "/NETAPPSabcd.dat", "x");
    EXPECT_EQ(GetNVRamTemplatesDir(d, p, 6), 0u);
    EXPECT_EQ(std::string(p), dir + "/NETAPPSabcd.dat");
}

TEST_F(NvramTemplate, OnlyTuningFieldsAreTaken)
{
    CoreDevice *d = open_as(0xabcd);
    list_dev(d);
    ASSERT_EQ(CoreGetKZPType(d), 12u);
    std::vector<uint8_t> img = stored(d);
    set(d, img.data(), 19, 2048);
    set_name(d, img.data(), 24, "21:00:00:0a:f5:c1:02:00");
    store(d, img);
    std::string dir = install_ + "/data/templates_KZPabcd";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string tmpl = with_values(slurp(install_ + "/data/default_nvramk2.dat"),
                                   {{"Frame Size", "512"},
                                    {"Execution Throttle", "77"},
                                    {"Descending Loop ID Search", "1"},
                                    {"Maximum LUNs Per Target", "128"},
                                    {"Port Down Retry Count", "45"},
                                    {"Link Down Timeout", "60"},
                                    {"Port name byte 7", "153"},
                                    {"PCI subsystem device ID", "39321"},
                                    {"NVRAM checksum low", "4660"}});
    write(dir + "/IBMabcd.DAT", tmpl);
    std::vector<uint8_t> before = stored(d);
    ASSERT_EQ(LoadHBAParametersFromTemplateFile(d, 2), 0u);
    std::vector<uint8_t> after = stored(d);
    EXPECT_EQ(get(d, after.data(), 21), 77u);
    EXPECT_EQ(get(d, after.data(), 13), 1u);
    EXPECT_EQ(get(d, after.data(), 83), 128u);
    EXPECT_EQ(get(d, after.data(), 82), 45u);
    EXPECT_EQ(get(d, after.data(), 97), 60u);
    EXPECT_EQ(get(d, after.data(), 19), 2048u);
    EXPECT_EQ(name_of(d, after.data(), 24), "21:00:00:0a:f5:c1:02:00");
    EXPECT_EQ(get(d, after.data(), 128), get(d, before.data(), 128));
    // A template that describes 508 bytes: 13 and nothing committed.
    std::string shortened = tmpl;
    size_t at = shortened.find("Reserved word 0x1F4");
    ASSERT_NE(at, std::string::npos);
    shortened.erase(at, shortened.find("\r\n", at) + 2 - at);
    for (int i = 0; i < 20; i++)
        shortened += "; padding comment line of the test\r\n";
    write(dir + "/IBMabcd.dat", shortened);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(d, 2), 13u);
    EXPECT_EQ(stored(d), now);
    // A value wider than its field: invalid data and nothing committed.
    write(dir + "/IBMabcd.dat", with_values(tmpl, {{"Execution Throttle", "65536"}}));
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(d, 2), 15u);
    EXPECT_EQ(stored(d), now);
}

TEST_F(NvramTemplate, GatesBeforeAnyFile)
{
    CoreDevice *k12 = open_as(0xabcd);
    list_dev(k12);
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(k12, 5), 86u);
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(k12, 0), 86u); // preference absent
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(k12, 1), 84u); // no template
    CoreDevice *k8 = open_dev(K8);
    list_dev(k8);
    ASSERT_EQ(CoreGetKZPType(k8), 8u);
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(k8, 3), 61u);
    EXPECT_EQ(LoadHBAParametersFromTemplateFile(nullptr, 3), 8u);
}

TEST_F(NvramTemplate, ValidateSerialNumberTable)
{
    struct {
        const char *serial;
        int32_t rc;
        uint32_t sn, dc;
    } cases[] = {
        {"ZZZ0525U97151", 0, 2097151, 525}, {"ZZZ0524b12345", 0, 112345, 524}, {"ZZZ0525U97152", 5, 0, 0},
        {"ZZZ0525b1234", 1, 0, 0},          {"ZZZ0525b123456", 2, 0, 0},       {"ZZZ0525v12345", 3, 0, 0},
        {"ZZZ05251b1234", 3, 0, 0},         {"ZZZ0525b1234x", 4, 0, 0},
    };
    for (auto &c : cases) {
        char s[64];
        snprintf(s, sizeof s, "%s", c.serial);
        EXPECT_EQ(validateSerialNumber(s), c.rc) << c.serial;
        if (c.rc == 0) {
            EXPECT_EQ(cfg_option_value("SN"), c.sn) << c.serial;
            EXPECT_EQ(cfg_option_value("DC"), c.dc) << c.serial;
        }
    }
    EXPECT_EQ(validateSerialNumber(nullptr), -1);
    EXPECT_EQ(addOptionForProgrammingNOVRAM("dc", 9699), 0u);
    EXPECT_EQ(cfg_option_value("DC"), 9699u);
    EXPECT_EQ(addOptionForProgrammingNOVRAM("multiport", 1), 0u);
    EXPECT_EQ(cfg_option_value("MP"), 1u);
    EXPECT_EQ(addOptionForProgrammingNOVRAM("XX", 1), 60u);
}

class GlobalNvram : public NvramFiles {
protected:
    void SetUp() override
    {
        NvramFiles::SetUp();
        if (HasFatalFailure())
            return;
        std::string hex;
        for (int i = 0; i < 1024; i++)
            hex += "77 ";
        // Region 0x18 on the flash of the kind-24 adapter; its record is
        // made to name a kind-12 chip.
        json &flash = desc_["adapters"][A24]["flash"];
        flash["flt"]["regions"].push_back({{"code", 24}, {"start", "0x3f4000"}, {"size", "0x400"}});
        flash["blobs"].push_back({{"region", 24}, {"hex", hex}});
        rewrite();
    }
    CoreDevice *kind12_on_flash()
    {
        CoreDevice *d = open_dev(K24);
        d->DeviceChipProperty.DeviceId = 0xabcd;
        return d;
    }
    std::string global_file(uint16_t ssdid) const
    {
        std::string t = def_file({"Global signature word [0-4294967295]= 1296125511"}, 4, 504);
        t += "PCI subsystem vendor ID [0-65535]= 0\r\n";
        t += "PCI subsystem device ID [0-65535]= " + std::to_string(ssdid) + "\r\n";
        t += "Global checksum [0-4294967295]= 123456\r\n";
        return t;
    }
};

TEST_F(GlobalNvram, ReplacesTheFirst512BytesOfTheRegion)
{
    CoreDevice *d = kind12_on_flash();
    list_dev(d);
    ASSERT_EQ(CoreGetKZPType(d), 12u);
    std::string p = path("global.dat");
    write(p, global_file(cfg_ssdid(d)));
    SetNoRebootRequired(1);
    ASSERT_EQ(DoGlobalNVRAMUpdateAll(p.c_str()), 0u);
    EXPECT_EQ(IsNoRebootRequired(), 0u);
    std::vector<uint8_t> region(1024, 0);
    ASSERT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, region.data(), 1024, 0x18), 0u);
    EXPECT_EQ(le32(region.data()), 1296125511u);
    EXPECT_EQ(word_sum(region.data(), 512), 0u);
    for (int i = 512; i < 1024; i++)
        ASSERT_EQ(region[i], 0x77) << i;
    // A wrong device id fails the run.
    write(p + "2", global_file(cfg_ssdid(d) + 1));
    EXPECT_EQ(DoGlobalNVRAMUpdateAll((p + "2").c_str()), 5u);
}

TEST_F(GlobalNvram, SmallRegionIsRefused)
{
    json &flash = desc_["adapters"][A24]["flash"];
    flash["flt"]["regions"].back()["size"] = "0x100";
    flash["blobs"].erase(flash["blobs"].size() - 1);
    rewrite();
    CoreDevice *d = kind12_on_flash();
    list_dev(d);
    std::string p = path("global.dat");
    write(p, global_file(cfg_ssdid(d)));
    EXPECT_EQ(DoGlobalNVRAMUpdateAll(p.c_str()), 36u);
    EXPECT_EQ(UpdateAdapterGlobalNVRAMFromFile(d, p.c_str()), 36u);
}
