// The daemon's own builds of the library's adapter tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device.h"

using namespace krbn_prvdr;

namespace {

TEST(LibTests, ChipKindAndNullDevices)
{
    EXPECT_EQ(25u, GetKZPType(makeDevice(ZDEV_32G_F1).get()));
    EXPECT_EQ(27u, GetKZPType(makeDevice(ZDEV_64G_SINGLE).get()));
    EXPECT_EQ(12u, GetKZPType(makeDevice(ZDEV_8G_A).get()));
    EXPECT_EQ(0u, GetKZPType(nullptr));

    using Test = uint32_t (*)(const ZeltaDevice *);
    for (Test t : {isBrandolHBA, isFenokHBA, isTulpHBA, isMezzHBA, isStrandvelAdapter, isFCoECNA, isPCIExpressHBA,
                   isBrocadeFeatureUnSupportedAdapters, CoreIsTulp, CoreIsFenok, isCNAWithLROptionEnable})
        EXPECT_EQ(0u, t(nullptr));
    EXPECT_EQ(0u, CheckFeatureSupport(makeDevice(ZDEV_64G_T1).get(), 6));
    EXPECT_EQ(0xFFFFFFFFu, CheckFeatureSupport(nullptr, 6));
    EXPECT_FALSE(isDriverWithSupportedSpeed(nullptr));
}

TEST(LibTests, FamilyMembers)
{
    struct {
        const char *name;
        uint32_t (*test)(const ZeltaDevice *);
        uint16_t id, ssvid, ssdid;
        uint32_t want;
    } cases[] = {
        {"fenok 16G board", isFenokHBA, ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 0x2205, 1},
        {"fenok 16G extra board on F1 only", isFenokHBA, ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 0x2221, 1},
        {"fenok extra board elsewhere is 32G", isFenokHBA, ZDEV_32G_F1X, ZASTREL_PCI_VENDOR_ID, 0x2221, 2},
        {"fenok 32G", isFenokHBA, ZDEV_32G_F2X, ZASTREL_PCI_VENDOR_ID, 0x2205, 2},
        {"fenok accepts brandol", isFenokHBA, ZDEV_32G_B2, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 2},
        {"fenok32 not on 16G board", isFenok32GHBA, ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, 0x2201, 0},
        {"brandol 16G oem vendor", isBrandolHBA, ZDEV_32G_B1, ZSSVID_OEM_19E5, 0x3071, 1},
        {"brandol 32G", isBrandolHBA, ZDEV_32G_B1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 2},
        {"brandol B1X only 16G", isBrandolHBA, ZDEV_32G_B1X, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
        {"brandol32 not 16G member", isBrandol32GHBA, ZDEV_32G_B2, ZASTREL_PCI_VENDOR_ID, 0x2261, 0},
        {"brandol not fenok", isBrandolHBA, ZDEV_32G_F1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
        {"tulp first group", isTulpHBA, ZDEV_64G_T1C, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"tulp second group", isTulpHBA, ZDEV_64G_T2A, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"tulp four-port is not", isTulpHBA, ZDEV_64G_T3, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
        {"core tulp first groups", CoreIsTulp, ZDEV_64G_T2C, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"core tulp takes the whole family", CoreIsTulp, ZDEV_64G_SINGLE, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"pomet bit 11", CoreIsPomet, ZDEV_16G_B, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"pomet not 32G", CoreIsPomet, ZDEV_32G_B1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
        {"core fenok has brandol", CoreIsFenok, ZDEV_32G_B1X, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"mezz gravlind", isMezzHBA, ZDEV_8G_A, ZSSVID_COMPAQ, 0x30B1, 1},
        {"mezz 16G", isMezzHBA, ZDEV_16G_A, ZASTREL_PCI_VENDOR_ID, 0x2121, 1},
        {"mezz vendor must match", isMezzHBA, ZDEV_8G_A, ZSSVID_DELL, 0x30B1, 0},
        {"strandvel pair 1", isStrandvelAdapter, ZDEV_STRANDVEL_A2, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"strandvel pair 2", isStrandvelAdapter, ZDEV_STRANDVEL_B1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 2},
        {"olvenar needs its device id", isOlvenarHBA, ZDEV_16G_B, ZASTREL_PCI_VENDOR_ID, 0x2051, 0},
        {"olvenar", isOlvenarHBA, ZDEV_4G_PCIE, ZASTREL_PCI_VENDOR_ID, 0x2051, 1},
        {"16G FC only, HP twin", is16GN4FCOnlyHBA, ZDEV_16G_A, ZSSVID_HP, 0x3021, 1},
        {"no switch features", isBrocadeFeatureUnSupportedAdapters, ZDEV_16G_A, ZASTREL_PCI_VENDOR_ID, 0x20E3, 1},
        {"pilbet", isPilbetHBA, ZDEV_16G_A, ZSSVID_HP, 0x3032, 1},
        {"pilbet is not mordale", isMordaleHBA, ZDEV_16G_A, ZSSVID_HP, 0x3032, 0},
        {"converged", isFCoECNA, ZDEV_CNA_G4_K904, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"LR option kind 12", isCNAWithLROptionEnable, ZDEV_8G_A, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 1},
        {"LR option kind 13", isCNAWithLROptionEnable, ZDEV_CNA_GEN1, ZASTREL_PCI_VENDOR_ID, ZSUBSYS_DEFAULT, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.want, c.test(makeDevice(c.id, c.ssvid, c.ssdid).get())) << c.name;

    auto tulp = makeDevice(ZDEV_64G_T1);
    tulp->DeviceChipProperty.VendorId = 0x1234;
    EXPECT_EQ(0u, isTulpHBA(tulp.get()));

    auto fcoe = makeDevice(ZDEV_CNA_G3_FCOE);
    fcoe->DeviceNodeProperty.PortInterfaceType = 4;
    EXPECT_EQ(1u, isFCOeHBA(fcoe.get()));
}

TEST(LibTests, CongestionFeatureOnlyOnTheNewerFamilies)
{
    struct {
        uint16_t id, ssdid;
        uint8_t feature;
        uint32_t want;
    } cases[] = {
        {ZDEV_32G_F1, ZSUBSYS_DEFAULT, 6, 0},           // kind 25, Fenok 32G
        {ZDEV_32G_B1X, ZSUBSYS_DEFAULT, 6, 0xFFFFFFFF}, // kind 25 outside both families
        {ZDEV_64G_T3, ZSUBSYS_DEFAULT, 6, 0},           // kind 27
        {ZDEV_CNA_G4_A, ZSUBSYS_DEFAULT, 6, 0xFFFFFFFF}, // kind 26
        {ZDEV_16G_A, ZSUBSYS_DEFAULT, 6, 0xFFFFFFFF},   // kind 24
        {ZDEV_16G_A, ZSUBSYS_DEFAULT, 0, 0},
        {ZDEV_32G_F1, ZSUBSYS_DEFAULT, 0, 0xFFFFFFFF},
        {ZDEV_CNA_G3_FC, ZSUBSYS_DEFAULT, 1, 0},
        {ZDEV_CNA_G4_A, ZSUBSYS_DEFAULT, 1, 0xFFFFFFFF},
        {ZDEV_16G_A, ZSUBSYS_DEFAULT, 4, 0},
        {ZDEV_CNA_G3_FC, ZSUBSYS_DEFAULT, 4, 0xFFFFFFFF},
        {ZDEV_64G_T1, ZSUBSYS_DEFAULT, 7, 0xFFFFFFFF},   // numbers above 6 are never supported
        {ZDEV_64G_T1, ZSUBSYS_DEFAULT, 255, 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.want, CheckFeatureSupport(makeDevice(c.id, ZASTREL_PCI_VENDOR_ID, c.ssdid).get(), c.feature))
            << std::hex << c.id << " feature " << int(c.feature);
}

TEST(LibTests, LunSizeIsRightForEveryBlockSize)
{
    struct {
        uint64_t blocks;
        uint32_t size;
        uint32_t mib;
    } cases[] = {
        {2097152, 512, 1024},     {2097152, 520, 1040},      {2097152, 4096, 8192}, {2097152, 1048576, 2097152},
        {16, 65536, 1},           {3, 131072, 0},            {1024, 0, 0},          {0, 512, 0},
        {UINT64_MAX, 4096, 0xFFFFFFFFu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.mib, CoreCalcLunSize(c.blocks, c.size)) << c.blocks << " x " << c.size;
}

TEST(LibTests, CongestionDriverBitsAndFabricByte)
{
    auto d = makeDevice(ZDEV_64G_T1);
    d->DeviceDriverProperty.DriverAttributes = 1u << 23;
    EXPECT_EQ(1u, CoreIsDriverWithSanCongMgmtSupport(d.get()));
    EXPECT_EQ(0u, CoreIsDriverWithSanCongMgmtV2Support(d.get()));
    d->DeviceDriverProperty.DriverAttributes = 1u << 26;
    EXPECT_EQ(0u, CoreIsDriverWithSanCongMgmtSupport(d.get()));
    EXPECT_EQ(1u, CoreIsDriverWithSanCongMgmtV2Support(d.get()));
    d->DevicePortProperty.ScmFabricConnection = 5;
    EXPECT_EQ(5u, CoreGetSanCongMgmtFabricConnectionMode(d.get()));
    EXPECT_EQ(0u, CoreGetSanCongMgmtFabricConnectionMode(nullptr));
}

TEST(LibTests, DriverAndFirmwareVersions)
{
    struct {
        const char *driver;
        bool want;
    } drivers[] = {
        // Linux form from 8.07.00.48, else the ESXi form from 2.1.56.
        {"8.07.00.48-k", true}, {"2.1.56", true},  {"2.1", true},  {"5.3.81.2", true},
        {"2.1.55", false},      {"2.0.99", false}, {"1.9.99", false}, {"", false},
    };
    for (const auto &c : drivers) {
        auto d = makeDevice(ZDEV_32G_F1);
        setText(d->DeviceDriverProperty.DriverVersion, 32, c.driver);
        EXPECT_EQ(c.want, isDriverWithSupportedSpeed(d.get())) << c.driver;
    }
    EXPECT_TRUE(isFirmwareWithFECSupport("8.01.02"));
    EXPECT_FALSE(isFirmwareWithFECSupport("7.99.00"));
    EXPECT_FALSE(isFirmwareWithFECSupport(nullptr));
    EXPECT_EQ(1u, isFcodeVersion("1.2.3"));
    EXPECT_EQ(0u, isFcodeVersion("1.2"));
    EXPECT_EQ(0u, isFcodeVersion("1..2"));
    EXPECT_EQ(0u, isFcodeVersion(nullptr));
}

TEST(LibTests, PciTextsAndDataRates)
{
    char text[16];
    struct {
        uint16_t code;
        const char *speed, *width;
    } cases[] = {{1, "2.5 Gtps", "x1"},       {4, "16.0 Gtps", "x4"},          {8, "32.0 Gtps", "x8"},
                 {32, "Unknown Speed", "x32"}, {24, "Unknown Speed", "Unknown Width"}};
    for (const auto &c : cases) {
        EXPECT_EQ(0, GetPCISpeedString(c.code, text));
        EXPECT_STREQ(c.speed, text);
        EXPECT_EQ(0, GetPCIWidthString(c.code, text));
        EXPECT_STREQ(c.width, text);
    }
    EXPECT_EQ(-1, GetPCISpeedString(1, nullptr));
    EXPECT_EQ(-1, GetPCIWidthString(1, nullptr));

    auto d = makeDevice(ZDEV_CNA_G3_C);
    d->DevicePortProperty.SupportedSpeed = 0x64; // settings 2, 5, 6
    EXPECT_EQ(1u, GetSupportedDataRateSetting(d.get(), 2));
    EXPECT_EQ(1u, GetSupportedDataRateSetting(d.get(), 5));
    EXPECT_EQ(0u, GetSupportedDataRateSetting(d.get(), 4));
    d->DeviceChipProperty.SubSystemId = ZSUBSYS_OEM_NO_LOW_RATE;
    EXPECT_EQ(0u, GetSupportedDataRateSetting(d.get(), 2));
    EXPECT_EQ(1u, GetSupportedDataRateSetting(d.get(), 6));
}

TEST(LibTests, ModelNameAndWwnText)
{
    char text[64];
    GetKZPModelName(0x1234, text, sizeof text);
    EXPECT_STREQ("KZP1234 PCI Express Adapter", text);
    GetKZPModelName(ZDEV_8G_B, text, sizeof text);
    EXPECT_STREQ("KZP5800 based 8Gb PCI Express Fibre Channel Adapter", text);
    memset(text, 'x', sizeof text);
    GetKZPModelName(0x1234, text, 4);
    EXPECT_EQ("KZP1x", std::string(text, 5)); // cut short, the rest as it was

    const uint8_t want[8] = {0x20, 0x00, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45};
    for (const char *w : {"2000abcdef012345", "20-00-AB-CD-EF-01-23-45"}) {
        uint8_t out[8] = {};
        char msg[128] = {};
        EXPECT_EQ(0u, WWNatoi(w, out, msg, sizeof msg)) << w;
        EXPECT_EQ(0, memcmp(want, out, 8)) << w;
    }
    struct {
        const char *text, *message;
    } bad[] = {
        {"2000abcdef01234g", "Error! WWPN: 2000abcdef01234g is not in valid hex format."},
        {"20-00-ab:cd-ef-01-23-45", "Error! WWPN: 20-00-ab:cd-ef-01-23-45 character position 9 is not a hyphen."},
        {"20-00", "Error! WWPN: 20-00 at position 5 is invalid."},
    };
    for (const auto &c : bad) {
        uint8_t out[8] = {};
        char msg[128] = {};
        EXPECT_EQ(0xFFFFFFFFu, WWNatoi(c.text, out, msg, sizeof msg)) << c.text;
        EXPECT_STREQ(c.message, msg);
    }
}

} // namespace
