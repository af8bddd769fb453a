// The library's SFP decoder: the field dump, the media summary and the
// DMI values of a fixture block and of blocks changed to show one rule.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "diag/diag.h"
#include "cli/cli.h"
#include "hooks.h"

#include <limits>
#include "sfp_fixture.h"

namespace {

std::string printed(const std::function<void()> &fn)
{
    return capture_printed(fn);
}

// A titled line of the media summary: the title right-aligned in 32 columns.
std::string titled(const std::string &title, const std::string &value)
{
    return std::string(32 - title.size(), ' ') + title + value + "\n";
}

class Sfp : public ::testing::Test {
protected:
    std::vector<uint8_t> b = fixture_bytes("sfp-block.bin");
    void SetUp() override
    {
        ASSERT_EQ(b.size(), 512u);
        bXmlOutPut = 0;
    }
    void TearDown() override { bXmlOutPut = 0; }
    uint8_t *a0() { return b.data(); }
    uint8_t *a2() { return b.data() + 256; }
    std::string dump(uint16_t size = 512)
    {
        return printed([&] { PrintSFP(b.data(), size); });
    }
    std::string media(uint32_t maker = 1)
    {
        return printed([&] { PrintMediaInformation(b.data(), 512, maker); });
    }
    std::string dmi()
    {
        CalculateDMIData(b.data(), 512);
        return printed([&] { PrintSFPDMI(b.data(), 512, 1); });
    }
    void put16(int offset, uint16_t v)
    {
        b[offset] = (uint8_t)(v >> 8);
        b[offset + 1] = (uint8_t)v;
    }
};

TEST_F(Sfp, FieldDumpOfTheFixtureBlock)
{
    std::string got = dump();
    EXPECT_EQ(expected_text("sfp-dump-library.txt", got), got);
}

TEST_F(Sfp, FieldDumpRules)
{
    struct Case {
        const char *name;
        std::function<void(uint8_t *)> change;
        const char *line;
    } cases[] = {
        {"blank vendor", [](uint8_t *p) { memset(p + 20, ' ', 16); }, "                   Vendor name: 0 \n"},
        {"connector 0x21", [](uint8_t *p) { p[2] = 0x21; }, "                     Connector: Copper pigtail\n"},
        {"connector 0x22", [](uint8_t *p) { p[2] = 0x22; }, "                     Connector: Reserved or Vendor specific\n"},
        {"speed list", [](uint8_t *p) { p[10] = 0x70; },
         "                      FC Speed: 400 MBytes/Sec, 1600 MBytes/Sec, 800 MBytes/Sec\n"},
        {"bit codes of 0", [](uint8_t *p) { p[7] = 0; }, "                FC Link Length: 0x0\n"},
        {"only unnamed bits", [](uint8_t *p) { p[9] = 0x02; }, "         FC Transmission Media: \n"},
        {"hex bytes break after eight", [](uint8_t *) {},
         "               Vendor Specific: 0x5a 0x41 0x53 0x54 0x52 0x4c 0x01 0x02 \n"
         "                                0x03 0x04"},
    };
    for (const Case &c : cases) {
        b = fixture_bytes("sfp-block.bin");
        c.change(a0());
        EXPECT_NE(dump().find(c.line), std::string::npos) << c.name;
    }
}

TEST_F(Sfp, SizeOf256StopsAtTheSecondPage)
{
    std::string got = dump(256);
    ASSERT_GE(got.size(), 12u);
    EXPECT_EQ(got.substr(got.size() - 12), "\nAddress A2\n");
    EXPECT_EQ(got.find("Temp High Alarm"), std::string::npos);
    EXPECT_NE(got.find("DSP Firmware Version"), std::string::npos);
}

TEST_F(Sfp, FieldLookups)
{
    const SfpFieldEntry *e = GetFieldEntry(b.data(), 512, "wave length");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Position, 60);
    put16(60, 0x012C);
    EXPECT_EQ(GetRawData(e, b.data(), 0), 300u);
    EXPECT_EQ(getDataValue(b.data(), 512, "Wave Length"), 300u);
    // Beyond the size the name is not found.
    EXPECT_EQ(getDataValue(b.data(), 256, "Temperature MSB"), 0u);
    EXPECT_EQ(GetSFPTableBitValue(b.data(), 512, "Diag Monitoring Type:", 0x40), 1u);
    EXPECT_EQ(GetSFPTableBitValue(b.data(), 512, "Diag Monitoring Type:", 0x80), 0u);
    EXPECT_EQ(GetSFPTableBitValue(b.data(), 512, "Vendor name", 0xFF), 0u); // no code table
    char out[64];
    a0()[10] = 0x70;
    const SfpFieldEntry *speed = GetFieldEntry(b.data(), 512, "FC Speed");
    EXPECT_STREQ(GetBitDataCodeTable(speed, b.data(), speed->CodeTable, out, sizeof out, 0), "1600 MBytes/Sec");
    EXPECT_STREQ(GetBitDataCodeTable(speed, b.data(), speed->CodeTable, out, sizeof out, 1),
                 "400 MBytes/Sec, 1600 MBytes/Sec, 800 MBytes/Sec");
    EXPECT_STREQ(GetByteData(e, b.data(), 0, 1, out, sizeof out), "2c");
    char *code = PrintByteTableDataCode(GetFieldEntry(b.data(), 512, "Connector"), b.data(),
                                        GetFieldEntry(b.data(), 512, "Connector")->CodeTable);
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code, "LC (Lucent Connector)");
    CoreFree(code);
}

TEST_F(Sfp, XmlForm)
{
    bXmlOutPut = 1;
    std::string got = dump();
    EXPECT_EQ(got.rfind("<OpticalTransceiverDigitalDiagnosticData></OpticalTransceiverDigitalDiagnosticData><Address_A0>", 0),
              0u);
    EXPECT_NE(got.find("<RetimerOrCDRIndicator> 0x1 </RetimerOrCDRIndicator>"), std::string::npos);
    EXPECT_NE(got.find("<PagingImplementedIndicator> 0x0 </PagingImplementedIndicator>"), std::string::npos);
    EXPECT_NE(got.find("<VendorName>ACME OPTICS       "), std::string::npos);
    EXPECT_NE(got.find("<Connector>LC                  </Connector>"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 13), "</Address_A2>");
    a0()[20] = '<';
    EXPECT_NE(dump().find("&lt;CME OPTICS"), std::string::npos);
}

TEST_F(Sfp, MediaSummary)
{
    std::string got = media();
    EXPECT_EQ(expected_text("sfp-media-library.txt", got), got);
    struct Case {
        const char *name;
        std::function<void(uint8_t *)> change;
        const char *type, *speed;
    } cases[] = {
        {"fixture", [](uint8_t *) {}, "1600-M6-SN-S", "400 MBytes/Sec, 1600 MBytes/Sec, 800 MBytes/Sec"},
        {"speed 2", [](uint8_t *p) { p[62] = 0x01; p[10] = 0x28; }, "6400-M6-SN-S",
         "6400 MBytes/Sec, 3200 MBytes/Sec, 1600 MBytes/Sec"},
        {"64GFC by extended compliance", [](uint8_t *p) { p[36] = 0x80; p[10] = 0x20; p[9] = 0x04; }, "6400-M5-SN-S",
         "6400 MBytes/Sec 1600 MBytes/Sec"},
        {"compliance above 8", [](uint8_t *p) { p[94] = 0x09; p[36] = 0x80; p[10] = 0x20; }, "1600-M6-SN-S",
         "1600 MBytes/Sec"},
        {"ethernet", [](uint8_t *p) { p[7] = p[8] = p[9] = p[10] = p[62] = 0; p[3] = 0x10; }, "10G Base-SR",
         "10 Gbits/Sec"},
        {"no codes", [](uint8_t *p) { p[7] = p[8] = p[9] = p[10] = p[62] = 0; }, "---", ""},
    };
    for (const Case &c : cases) {
        b = fixture_bytes("sfp-block.bin");
        c.change(a0());
        got = media();
        EXPECT_NE(got.find(titled("Media Type: ", c.type)), std::string::npos) << c.name << "\n" << got;
        EXPECT_NE(got.find(titled("Speed: ", c.speed)), std::string::npos) << c.name << "\n" << got;
    }
    EXPECT_NE(media().find(titled("Zastrel SFP Installed: ", "Yes")), std::string::npos);
    EXPECT_EQ(media(0).find("Zastrel SFP Installed"), std::string::npos);
    a0()[96] = 'X';
    EXPECT_NE(media().find("Zastrel SFP Installed: No\n"), std::string::npos);
    bXmlOutPut = 1;
    b = fixture_bytes("sfp-block.bin");
    got = printed([&] { XML_PrintMediaInformation(b.data(), 512, 1); });
    EXPECT_NE(got.find("\t\t<MediaType>1600-M6-SN-S</MediaType>\n"), std::string::npos);
    EXPECT_NE(got.find("\t\t<ZastrelSFPInstalled>Yes</ZastrelSFPInstalled>\n"), std::string::npos);
    EXPECT_TRUE(printed([] { PrintMediaInformation(nullptr, 512, 1); }).empty());
}

TEST_F(Sfp, DmiValuesAndStates)
{
    std::string got = dmi();
    EXPECT_EQ(expected_text("sfp-dmi-library.txt", got), got);
    EXPECT_FLOAT_EQ(getValueAt(0, 1), 37.5f);
    EXPECT_FLOAT_EQ(valueArray[0][0], 37.5f);
    EXPECT_FLOAT_EQ(getValueAt(2, 1), 85.0f); // high alarm
    EXPECT_FLOAT_EQ(getValueAt(5, 1), -10.0f);
    EXPECT_NEAR(getValueAt(0, 2), 3.2768f, 1e-5);
    EXPECT_NEAR(getValueAt(0, 3), 12.0f, 1e-5);
    EXPECT_NEAR(getValueAt(0, 5), 0.5f, 1e-6);
    EXPECT_EQ(getValueAt(0, 0), 0.0f);
    EXPECT_EQ(getValueAt(0, 6), 0.0f);
    EXPECT_EQ(getValueAt(6, 1), 0.0f);
    char text[16] = "keep";
    EXPECT_STREQ(getDMIStatusAt(1, 0, text), "keep");
    EXPECT_STREQ(getDMIStatusAt(1, 6, text), "Fault");
    EXPECT_STREQ(getDMIStatusAt(0, 1, text), "Normal");

    // -0.50 C, in the same signed format as the thresholds.
    put16(256 + 96, 0xFF80);
    CalculateDMIData(b.data(), 512);
    EXPECT_FLOAT_EQ(getValueAt(0, 1), -0.5f);

    // Boundaries: the high warning is a warning, the high alarm and the low
    // alarm are faults.
    struct Case {
        uint16_t temp;
        const char *state;
        float number;
    } cases[] = {{0x5000, "Warning", -0.1f}, {0x5500, "Fault", -0.2f}, {0xF600, "Fault", -0.2f},
                 {0x4F00, "Normal", 0.0f},   {0xFB00, "Warning", -0.1f}};
    for (const Case &c : cases) {
        put16(256 + 96, c.temp);
        CalculateDMIData(b.data(), 512);
        EXPECT_STREQ(getDMIStatusAt(1, 1, text), c.state) << std::hex << c.temp;
        EXPECT_FLOAT_EQ(getValueAt(1, 1), c.number) << std::hex << c.temp;
    }
}

TEST_F(Sfp, ReceivedPowerCoefficients)
{
    CalculateDMIData(b.data(), 512);
    float plain = getValueAt(0, 5), alarm = getValueAt(2, 5);
    // Rx_PWR(1) = 1.0 at A2h 68: the same values.
    a2()[68] = 0x3F;
    a2()[69] = 0x80;
    CalculateDMIData(b.data(), 512);
    EXPECT_FLOAT_EQ(rxPowerArray[1], 1.0f);
    EXPECT_NEAR(getValueAt(0, 5), plain, 1e-6);
    EXPECT_NEAR(getValueAt(2, 5), alarm, 1e-6);
    // Rx_PWR(0) = 2.0 adds 0.0002 mW.
    a2()[72] = 0x40;
    CalculateDMIData(b.data(), 512);
    EXPECT_NEAR(getValueAt(0, 5), plain + 0.0002f, 1e-6);
    EXPECT_FLOAT_EQ(rxPowerArray[0], 2.0f);
    EXPECT_FLOAT_EQ(slopeArray[0], 1.0f);
    EXPECT_FLOAT_EQ(offsetArray[0], 0.0f);
}

TEST_F(Sfp, TableOnlyWithDigitalDiagnostics)
{
    EXPECT_NE(dmi().find("Temperature"), std::string::npos);
    a0()[92] = 0x28;
    std::string got = dmi();
    EXPECT_NE(got.find("Media Information"), std::string::npos);
    EXPECT_EQ(got.find("High Alarm"), std::string::npos);
    bXmlOutPut = 1;
    got = dmi();
    EXPECT_NE(got.find("\t<Temperature>\n\t<MeasuredTemperature>(C)</MeasuredTemperature>\n\t<Value>37.50</Value>\n"),
              std::string::npos);
    EXPECT_NE(got.find("\t<RxPower>\n\t<MeasuredRxPowerUnit>(mW)</MeasuredRxPowerUnit>\n\t<Value>0.5000</Value>\n"),
              std::string::npos);
}

TEST(SfpFloat, BitsToFloat)
{
    EXPECT_EQ(int_bits_to_float(0x3F800000u), 1.0f);
    EXPECT_EQ(int_bits_to_float(0xBF800000u), -1.0f);
    EXPECT_EQ(int_bits_to_float(0x7F800000u), 3.4028235e38f);
    EXPECT_EQ(int_bits_to_float(0xFFC00000u), -3.4028235e38f);
    EXPECT_EQ(int_bits_to_float(0x00000001u), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(buildFloat(0x40490FDBu), 3.14159274f);
    EXPECT_EQ(buildSlope(0x0180), 1.5f);
    EXPECT_NEAR(VoltageCalc("80 00 "), 3.2768f, 1e-6);
    EXPECT_NEAR(TxBiasCalc("17 70"), 12.0f, 1e-5);
    EXPECT_NEAR(TxRxPowerCalc("13 88"), 0.5f, 1e-6);
}

} // namespace
