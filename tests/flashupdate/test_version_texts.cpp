// Multi-boot and family firmware version texts by chip kind, the memo
// block display, and the converged-image versions of adapters and files.
#include "versions_fixture.h"

using VersionTexts = VersionsTest;


TEST_F(VersionTexts, MbiTextByChipKind)
{
    char text[64];
    memset(text, 0, sizeof(text));
    ASSERT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V12), text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "2.03.04"); // the firmware region's version block
    ASSERT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V24), text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "080507"); // VPD "RM"
    ASSERT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V27), text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "030405"); // the memo block of the active set
    EXPECT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V25), text, sizeof(text)), 35u);
    EXPECT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V24), text, 0), 135u);
    EXPECT_EQ(RetrieveMBIVersionFromAdapter(nullptr, text, sizeof(text)), 0u);
    // A short text is cut and terminated.
    char shorter[4];
    ASSERT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V24), shorter, sizeof(shorter)), 0u);
    EXPECT_STREQ(shorter, "080");

    // Without "RM": "VV", then "V9"; the digits only.
    struct Case {
        std::vector<std::pair<std::string, std::string>> kws;
        const char *want;
    } cases[] = {
        {{{"VV", "FFV09.01.02"}, {"V9", "070707"}}, "090102"},
        {{{"V9", "v1.2-3"}}, "123"},
    };
    for (const Case &c : cases) {
        set_vpd(V24, vpd_content(c.kws));
        memset(text, 0, sizeof(text));
        ASSERT_EQ(RetrieveMBIVersionFromAdapter(open_dev(V24), text, sizeof(text)), 0u);
        EXPECT_STREQ(text, c.want);
    }
    set_vpd(V24, vpd_content({{"PN", "X"}}));
    EXPECT_NE(RetrieveMBIVersionFromAdapter(open_dev(V24), text, sizeof(text)), 0u);
}

TEST_F(VersionTexts, FfvTextAndItsFallback)
{
    char text[64];
    ASSERT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V24), text, sizeof(text), 1), 0u);
    EXPECT_STREQ(text, "11.02.03"); // the memo block's MBI matches the VPD's
    ASSERT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V27), text, sizeof(text), 1), 0u);
    EXPECT_STREQ(text, "11.02.03");
    EXPECT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V25), text, sizeof(text), 0), 35u);
    EXPECT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V21), text, sizeof(text), 0), 35u); // below kind 24
    EXPECT_EQ(RetrieveFFVVersionFromAdapter(nullptr, text, sizeof(text), 0), 8u);

    // On kind 24 a VPD version other than the block's wins with the fallback.
    set_vpd(V24, vpd_content({{"RM", "090101"}}));
    ASSERT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V24), text, sizeof(text), 1), 0u);
    EXPECT_STREQ(text, "09.01.01");
    ASSERT_EQ(RetrieveFFVVersionFromAdapter(open_dev(V24), text, sizeof(text), 0), 0u);
    EXPECT_STREQ(text, "11.02.03");
}

TEST(MonthNames, AbbreviationsAndOutOfRange)
{
    char buf[8];
    EXPECT_STREQ(GetAbbreviationNameOfMonth(9, buf, sizeof(buf)), "Sept.");
    EXPECT_STREQ(GetAbbreviationNameOfMonth(5, buf, sizeof(buf)), "May");
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(GetAbbreviationNameOfMonth(13, buf, sizeof(buf)), buf);
    EXPECT_EQ(std::string(buf, buf + 8), std::string(8, '\0'));
    EXPECT_EQ(GetAbbreviationNameOfMonth(1, nullptr, 8), nullptr);
}

TEST_F(VersionTexts, MemoBlockDisplay)
{
    ASSERT_EQ(DisplayAdapterFlashMemoBlock(open_dev(V24), 0), 0u);
    for (const char *line : {"---------------------------", "FMB Version       : 4", "Family FW Version : 11.02.03",
                             "MBI Version       : 8.05.07", "MBI Build Date    : Mar. 05, 2024",
                             "Flash Tool ID     : FC Arbolite", "Flash Tool Version: 1.02.03.04",
                             "Last Update Time  : 14:30:59 Mar. 05, 2024"})
        EXPECT_TRUE(printed_line(line)) << line;
    printed().clear();
    EXPECT_EQ(DisplayAdapterFlashMemoBlock(open_dev(V25), 0), 35u);
    EXPECT_TRUE(printed_line("Unable to read flash memo block of HBA 2 (ZF3202-FV). Signature or Checksum error!"));
    EXPECT_EQ(DisplayAdapterFlashMemoBlock(open_dev(V23), 0), 7u);
    EXPECT_TRUE(printed_line("Command not supported with current HBA 4 (ZC1602-OLD)!"));
    EXPECT_NE(DisplayAdapterFlashMemoBlock(open_dev(V23), 2), 0u);
    EXPECT_TRUE(printed_line("MBI Version   : N/A"));
    EXPECT_EQ(DisplayAdapterFlashMemoBlock(nullptr, 0), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
}

TEST_F(VersionTexts, ExistingVersionsFromVpdKeywords)
{
    struct Case {
        const char *v3;
        const char *mbi_kw, *mbi;
        std::vector<uint8_t> fw, want_mbi;
    } cases[] = {
        {"08.01.02", "VV", "FFV08.05.07", {8, 1, 2}, {8, 5, 7}},
        {"100.010.001", "RM", "080507", {100, 10, 1}, {8, 5, 7}},
        {"8.0.10", "V9", "120304", {8, 0, 10}, {12, 3, 4}},
        {"08-01-02", "RM", "ab010203", {8, 1, 2}, {1, 2, 3}}, // eight characters: by position
    };
    for (const Case &c : cases) {
        set_vpd(V21, vpd_content({{"V1", "06.02"}, {"V3", c.v3}, {"V4", "03.07"}, {"V5", "04.01"}, {c.mbi_kw, c.mbi}, {"VA", "110203"}}));
        CnaImageVersions v{};
        ASSERT_EQ(GetExistingCNAFlashImageVersions(open_dev(V21), &v), 0u) << c.v3;
        EXPECT_EQ(Bytes(v.ExistingFcFirmware, v.ExistingFcFirmware + 3), c.fw) << c.v3;
        EXPECT_EQ(Bytes(v.ExistingMbi, v.ExistingMbi + 3), c.want_mbi) << c.mbi;
        EXPECT_EQ(Bytes(v.ExistingFcEfi, v.ExistingFcEfi + 2), (Bytes{6, 2}));
        EXPECT_EQ(Bytes(v.ExistingFcBios, v.ExistingFcBios + 2), (Bytes{3, 7}));
        EXPECT_EQ(Bytes(v.ExistingFcFCode, v.ExistingFcFCode + 2), (Bytes{4, 1}));
        EXPECT_EQ(v.ExistingFfvMajor, 11);
        EXPECT_EQ(v.ExistingFfvBuild, 3);
    }
}

TEST_F(VersionTexts, FirmwareRegionVersionBlock)
{
    CnaImageVersions v{};
    ASSERT_EQ(getMBImageVersionInFirmwareFromAdapter(open_dev(V12), &v), 0u);
    EXPECT_EQ(Bytes(v.ExistingMbi, v.ExistingMbi + 3), (Bytes{2, 3, 4}));
    // A failed region read leaves the record and says so.
    desc_["faults"] = {{"callbacks", {{{"id", 21}, {"region", "0x01"}, {"status", 2}}}}};
    rewrite();
    memset(v.ExistingMbi, 9, 3);
    EXPECT_EQ(getMBImageVersionInFirmwareFromAdapter(open_dev(V12), &v), 36u);
    EXPECT_EQ(Bytes(v.ExistingMbi, v.ExistingMbi + 3), (Bytes{9, 9, 9}));
}

TEST_F(VersionTexts, ImageFileVersions)
{
    Image img;
    img.mbi = {3, 4, 5};
    img.month = 7, img.day = 4, img.year = 2023;
    Bytes plain = img.build();
    std::string p1 = write_file("plain.bin", plain);
    std::string p2 = write_file("pldm.bin", pldm_wrapped(plain));
    std::string p3 = write_file("none.bin", Bytes(256, 0));
    for (const std::string &p : {p1, p2}) {
        CnaImageVersions v{};
        ASSERT_EQ(GetExistingAndNewFlashImageVersions(nullptr, p.c_str(), &v), 0u) << p;
        EXPECT_EQ(Bytes(v.NewMbi, v.NewMbi + 3), (Bytes{3, 4, 5}));
        EXPECT_EQ(v.BuildMonth, 7);
        EXPECT_EQ(v.BuildDay, 4);
        EXPECT_EQ(v.BuildYear, 2023);
    }
    CnaImageVersions v{};
    EXPECT_EQ(GetExistingAndNewFlashImageVersions(nullptr, p3.c_str(), &v), 450u);
    EXPECT_EQ(GetExistingAndNewFlashImageVersions(nullptr, (dir_ + "/missing").c_str(), &v), 1u);

    // The kind-27 board holds 3.4.5.
    CoreDevice *d = open_dev(V27);
    EXPECT_EQ(GetFlashImageVersionPreUpdateInfo(d, (dir_ + "/missing").c_str(), &v), -1);
    EXPECT_EQ(GetFlashImageVersionPreUpdateInfo(d, p3.c_str(), &v), -2);
    EXPECT_EQ(GetFlashImageVersionPreUpdateInfo(d, p2.c_str(), &v), 0);
    img.mbi = {1, 2, 3};
    EXPECT_EQ(GetFlashImageVersionPreUpdateInfo(d, write_file("older.bin", img.build()).c_str(), &v), 1);
    // A link to an image is not followed.
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(p1.c_str(), link.c_str()), 0);
    EXPECT_EQ(GetExistingAndNewFlashImageVersions(nullptr, link.c_str(), &v), 1u);
}

TEST(CnaImageVersionCompare, ByText)
{
    CnaImageVersions v{};
    v.ExistingMbi[0] = 99;
    v.NewMbi[0] = 100;
    EXPECT_LT(CompareCNAFlashImageVersion(&v), 0); // "1000000" sorts before "990000"
    v.NewMbi[0] = 99;
    EXPECT_EQ(CompareCNAFlashImageVersion(&v), 0);
    v.NewMbi[1] = 1;
    EXPECT_GT(CompareCNAFlashImageVersion(&v), 0);
    EXPECT_EQ(CompareCNAFlashImageVersion(nullptr), 0);
}

TEST_F(VersionTexts, CommandLineDisplays)
{
    EXPECT_EQ(DisplayPegtuneVersionFromAdapter(open_dev(V21)), 0u);
    EXPECT_TRUE(printed_line("Pegtune version: 8.09.10"));
    EXPECT_EQ(DisplayPegtuneVersionFromAdapter(open_dev(V25)), 0u);
    EXPECT_TRUE(printed_line("Command not supported  with HBA 2 (ZF3202-FV)"));
    EXPECT_EQ(DisplayMBImageVersionFromAdapter(open_dev(V27)), 0u);
    EXPECT_TRUE(printed_line("030405"));
    EXPECT_EQ(DisplayMBImageVersionFromAdapter(open_dev(V25)), 35u);
    EXPECT_TRUE(printed_line("Unable to read MBI version of HBA instance 2 (ZF3202-FV)"));
    EXPECT_EQ(DisplayFFVVersionFromAdapter(open_dev(V24), 1), 0u);
    EXPECT_TRUE(printed_line("11.02.03"));
    EXPECT_EQ(DisplayFFVVersionFromAdapter(open_dev(V21), 1), 0u); // silent below kind 24
    EXPECT_EQ(DisplayPEPBrdCfgVersionFromAdapter(open_dev(V25)), 22u); // no PEP image in 0xCF
    EXPECT_TRUE(printed_line("Unable to read PEP board cfg version of HBA instance 2 (ZF3202-FV)"));

    CnaImageVersions v{};
    v.NewFcBios[0] = 3, v.NewFcBios[1] = 7;
    v.NewFcFirmware[0] = 9, v.NewFcFirmware[1] = 1, v.NewFcFirmware[2] = 2;
    EXPECT_EQ(DisplayCNAV9MFlashComponentVersions(&v), 0u);
    EXPECT_TRUE(printed_line("BIOS Version                      : 3.07"));
    EXPECT_TRUE(printed_line("Firmware Version                  : 9.01.02"));
    EXPECT_EQ(DisplayFlashComponentVersions(nullptr), 0u);

    // The memo block as an XML record.
    printed().clear();
    bXmlOutPut = 1;
    EXPECT_EQ(DisplayAdapterFlashMemoBlock(open_dev(V24), 0), 0u);
    bXmlOutPut = 0;
    for (const char *line : {"<FlashRecord>", "\t\t<MBIVer>8.05.07</MBIVer>", "\t\t<ToolId>FC Arbolite</ToolId>",
                             "\t\t<MBIBuildDate>Mar. 05 2024</MBIBuildDate>", "</FlashRecord>"})
        EXPECT_TRUE(printed_line(line)) << line;
}
