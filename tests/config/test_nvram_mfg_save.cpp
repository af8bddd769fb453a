// Manufacturing NVRAM saves of the region stored in flash, and the line
// readers of the older definition-file form.
#include <gtest/gtest.h>
#include <stdio.h>

#include "nvram_files_fixture.h"

namespace {

class MfgSave : public NvramFiles {
protected:
    void SetUp() override
    {
        NvramFiles::SetUp();
        if (HasFatalFailure())
            return;
        // The two ports' regions (0x15, 0x17) differ in the version word.
        json &blobs = desc_["adapters"][A24]["flash"]["blobs"];
        blobs[0]["content"]["hex"] = "4b 5a 50 20 01 00";
        blobs[1]["content"]["hex"] = "4b 5a 50 20 02 00";
        rewrite();
    }
    static bool has_line(const std::string &text, const std::string &line)
    {
        for (const std::string &l : lines_of(text))
            if (l == line)
                return true;
        return false;
    }
    static bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }
};

TEST_F(MfgSave, EachPortSavesItsOwnRegionThroughTheDefaultTemplate)
{
    const std::pair<int, const char *> rows[] = {{K24, "1"}, {K24_P2, "2"}};
    for (auto [instance, version] : rows) {
        SCOPED_TRACE(instance);
        CoreDevice *d = open_dev(instance);
        std::string out = path("mfg" + std::to_string(instance) + ".txt");
        ASSERT_EQ(PDWKSaveAdapterNVRAMToFile(d, out.c_str(), 0, 3), 0u);
        std::string text = slurp(out);
        EXPECT_TRUE(has_line(text, std::string("NVRAM version [0-65535]= ") + version + "\r\n"));
        // The whole file is the dump of the region over the default template.
        uint8_t region[512];
        ASSERT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, region, 512, instance == K24 ? 0x15 : 0x17), 0u);
        std::string again = out + ".again";
        ASSERT_EQ(DumpNVRAMtoFile(region, 512, (install_ + "/data/default_nvramm8fc.dat").c_str(), again.c_str(), 0,
                                  0, 1),
                  0u);
        EXPECT_EQ(text, slurp(again));
    }
}

TEST_F(MfgSave, RefusalsWriteNoFile)
{
    CoreDevice *d = open_dev(K24);
    std::string out = path("refused.txt");
    EXPECT_EQ(PDWKSaveAdapterNVRAMToFile(nullptr, out.c_str(), 0, 3), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    // The family selector names other chip kinds.
    for (uint32_t family : {7u, 9u, 1u})
        EXPECT_EQ(PDWKSaveAdapterNVRAMToFile(d, out.c_str(), 0, family), 8u) << family;
    // The converged regions are not on this flash: the read fails.
    uint32_t rc = PDWKSaveAdapterNVRAMToFile(d, out.c_str(), 1, 3);
    EXPECT_NE(rc, 0u);
    EXPECT_TRUE(printed_line("Selected file (" + out + ") appears to have invalid data!"));
    EXPECT_FALSE(exists(out));
}

TEST_F(MfgSave, RegionSmallerThanTheTemplateStopsBeforeAnyFile)
{
    desc_["adapters"][A24]["flash"]["flt"]["regions"][0]["size"] = "0x100";
    rewrite();
    CoreDevice *d = open_dev(K24);
    std::string out = path("short.txt");
    EXPECT_EQ(PDWKSaveAdapterNVRAMToFile(d, out.c_str(), 0, 3), 13u);
    EXPECT_FALSE(exists(out));
}

TEST_F(MfgSave, AllAdaptersSaveTheQualifyingPorts)
{
    std::string base = path("base.txt");
    EXPECT_EQ(PDWKSaveAllAdapterNVRAMToFiles(base.c_str(), 0, 3), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    CoreDevice *a = open_dev(K24), *b = open_dev(K24_P2), *other = open_dev(K25);
    for (CoreDevice *d : {a, b, other})
        list_dev(d);
    ASSERT_EQ(PDWKSaveAllAdapterNVRAMToFiles(base.c_str(), 0, 3), 0u);
    for (CoreDevice *d : {a, b})
        EXPECT_TRUE(exists(path("ZF1602-CFG_" + std::to_string(d->DeviceInstance) + "_base.txt")));
    EXPECT_FALSE(exists(path("ZF1602-CFG_" + std::to_string(other->DeviceInstance) + "_base.txt")));
    // Other selectors qualify no adapter; a failed save gives 82.
    EXPECT_EQ(PDWKSaveAllAdapterNVRAMToFiles(path("b2").c_str(), 0, 7), 8u);
    EXPECT_EQ(PDWKSaveAllAdapterNVRAMToFiles(path("b3").c_str(), 1, 3), 82u);
}

TEST_F(MfgSave, OlderDefinitionLineReaders)
{
    // A field line, then its value line.
    std::string p = path("old.def");
    write(p, "; comment\r\n"
             "Frame size [1-2]= 0\r\n"
             "Frame size = 2048\r\n"
             "Name [\"4\"]= \"\"\r\n"
             "Name = \"AB\"\r\n"
             "Name [\"4\"]= \"\"\r\n"
             "Name = \"AB\r\n"
             "Bad [1-0]= 1\r\n");
    FILE *f = fopen(p.c_str(), "r");
    FILE *out = tmpfile();
    ASSERT_NE(f, nullptr);
    uint32_t mask = 0, value = 0;
    char *line = BuildPreFixStringFromDefFile(f, out, &mask);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "Frame size [1-2]= ");
    EXPECT_EQ(mask, 0xFFFFu);
    rewind(out);
    char copied[64] = {0};
    ASSERT_NE(fgets(copied, sizeof copied, out), nullptr);
    EXPECT_STREQ(copied, "; comment\r\n");
    fclose(out);
    ASSERT_NE(BuildSuffixStringFromDefFile(f, &value), nullptr);
    EXPECT_EQ(value, 2048u);
    // A string packed first character in the low byte.
    ASSERT_NE(BuildPreFixStringFromDefFile(f, nullptr, &mask), nullptr);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    ASSERT_NE(BuildSuffixStringFromDefFile(f, &value), nullptr);
    EXPECT_EQ(value, 0u + 'A' + ('B' << 8));
    // No closing quote; a count of 0; end of file.
    ASSERT_NE(BuildPreFixStringFromDefFile(f, nullptr, &mask), nullptr);
    EXPECT_EQ(BuildSuffixStringFromDefFile(f, &value), nullptr);
    EXPECT_EQ(BuildPreFixStringFromDefFile(f, nullptr, &mask), nullptr);
    EXPECT_EQ(BuildPreFixStringFromDefFile(f, nullptr, &mask), nullptr);
    fclose(f);
    // Lines beyond the line buffer are refused.
    write(p, "Long = " + std::string(200, '1') + "\r\n");
    f = fopen(p.c_str(), "r");
    EXPECT_EQ(BuildSuffixStringFromDefFile(f, &value), nullptr);
    fclose(f);
    EXPECT_EQ(GetBitMask("12ab"), 12u);
    EXPECT_EQ(GetBitMask("x1"), 0u);
    EXPECT_EQ(GetBitMask(nullptr), 0u);
}

} // namespace
