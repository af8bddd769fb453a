// The field-table printers and readers over a small table, in text and XML
// form, and the engine statistics commands with their tables.
#include <gtest/gtest.h>

#include "cli/state/option_state.h"
#include "cna_fixture.h"

namespace {

const FieldCodeEntry kBytes[] = {{1, "One", "<One/>", ""}, {2, "Two", "<Two/>", ""}, {0xFFFF, "Other", "<Other/>", ""}};
const FieldCodeEntry kBits[] = {{0x1, "Up", "<Up>", "</Up>"}, {0x4, "Fault", "<Fault>", "</Fault>"}, {0xFFFF, "", "", ""}};

const FieldTableEntry kTable[] = {
    {FIELD_GROUP_OFFSET, "\nFirst", "First", "/First", nullptr, 0, FIELD_GROUP},
    {0, "Word", "<Word>", "</Word>", nullptr, 2, FIELD_U16},
    {2, "Raw", "<Raw>", "</Raw>", nullptr, 10, FIELD_RAW},
    {FIELD_GROUP_OFFSET, "\nSecond", "Second", "/Second", nullptr, 0, FIELD_GROUP},
    {12, "Kind", "<Kind>", "</Kind>", kBytes, 1, FIELD_BYTE_TABLE},
    {13, "Flags", "<Flags>", "</Flags>", kBits, 1, FIELD_BIT_TABLE_CODE},
    {14, "Count", "<Count>", "</Count>", nullptr, 8, FIELD_U64},
    {22, "Odd", "<Odd>", "</Odd>", nullptr, 1, 7},
    {FIELD_END_OFFSET, "", "", "", nullptr, 0, 0},
};

class FieldPrint : public CnaTest {
  protected:
    void TearDown() override
    {
        bXmlOutPut = 0;
        CnaTest::TearDown();
    }
    std::vector<uint8_t> data_ = [] {
        std::vector<uint8_t> d(32);
        d[0] = 0x34;
        d[1] = 0x12;
        for (int i = 0; i < 10; i++)
            d[2 + i] = (uint8_t)(0x0A + i);
        d[12] = 9;    // listed by no entry
        d[13] = 0x05; // Up and Fault
        d[14] = 7;
        return d;
    }();

    std::string print(uint16_t size)
    {
        printed().clear();
        PrintASICLIFStats(data_.data(), size, kTable);
        return printed();
    }
};

TEST_F(FieldPrint, TextForm)
{
    EXPECT_EQ("\nFirst\n"
              "                 Word: 4660\n"
              "                  Raw: 0x0a 0x0b 0x0c 0x0d 0x0e 0x0f 0x10 0x11 \n"
              "                       0x12 0x13 \n"
              "\nSecond\n"
              "                 Kind: Other\n"
              "                Flags: Up, Fault,\n"
              "                Count: 7\n"
              "Incorrect Data Type\n",
              print(32));
    // The first field past the size: the heading alone.
    EXPECT_EQ("\nFirst\n", print(1));
    // A field running past the size ends the walk before it.
    EXPECT_EQ(std::string::npos, print(20).find("Count"));
}

TEST_F(FieldPrint, XmlFormClosesEachGroup)
{
    bXmlOutPut = 1;
    std::string out = print(22);
    size_t a = out.find("<First>"), b = out.find("</First>"), c = out.find("<Second>"), d = out.find("</Second>");
    ASSERT_NE(std::string::npos, d);
    EXPECT_LT(a, out.find("<Word>"));
    EXPECT_LT(out.find("</Raw>"), b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, out.find("<Other/>"));
    EXPECT_LT(out.find("</Count>"), d);
    EXPECT_NE(std::string::npos, out.find("<Word>4660"));
}

TEST_F(FieldPrint, Readers)
{
    char text[64] = "keep";
    EXPECT_STREQ("Up, Fault,", Corvo_GetBitDataCodeTable(&kTable[5], data_.data(), kBits, text, 1, sizeof text));
    strcpy(text, "");
    EXPECT_STREQ("Fault,", Corvo_GetBitDataCodeTable(&kTable[5], data_.data(), kBits, text, 0, sizeof text));
    EXPECT_STREQ("Other", Corvo_GetByteTableDataCode(&kTable[4], data_.data(), kBytes, text, sizeof text));
    EXPECT_EQ(0x13u, Corvo_GetRawData(&kTable[2], data_.data(), 0));
    EXPECT_EQ(&kTable[6], Corvo_GetFieldEntry(data_.data(), 32, "count", kTable));
    EXPECT_EQ(nullptr, Corvo_GetFieldEntry(data_.data(), 14, "Count", kTable));
    EXPECT_EQ(0x13u, Corvo_getDataValue(data_.data(), 32, "RAW", kTable));
    EXPECT_EQ(0u, Corvo_getDataValue(data_.data(), 32, "None", kTable));
    EXPECT_STREQ("3412", Corvo_GetFieldData(data_.data(), 32, nullptr, FIELD_U16, 0, text, sizeof text, kTable));
    strcpy(text, "same");
    EXPECT_STREQ("same", Corvo_GetFieldData(data_.data(), 32, nullptr, FIELD_U16, 5, text, sizeof text, kTable));
    EXPECT_STREQ("b", Corvo_GetByteData(&kTable[2], data_.data(), 8, 1, text, sizeof text));
    char *code = Corvo_PrintByteTableDataCode(&kTable[4], data_.data(), kBytes);
    EXPECT_STREQ("Other", code);
    CoreFree(code);
}

TEST_F(FieldPrint, TheEngineTables)
{
    auto counters = [](const FieldTableEntry *t) {
        int n = 0;
        for (; t->Offset != FIELD_END_OFFSET; t++)
            n += t->Type == FIELD_U64 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(191, counters(CorvoASICStatTable));
    EXPECT_EQ(0x5F0, CorvoASICStatTable[191].Offset);
    EXPECT_STREQ("CPU TX 0, Drop ACL", CorvoASICStatTable[2].Name);
    EXPECT_STREQ("Ingress Queue CPU RX0, N0 Drop Overrun", CorvoASICStatTable[64].Name);
    EXPECT_STREQ("DCE Port 1, TX 802.3x Pause", CorvoASICStatTable[191].Name);
    EXPECT_EQ(8, counters(CorvoCPUStatTable));
    EXPECT_STREQ("\nNumber of Errors", CorvoCPUStatTable[5].Name);
    EXPECT_STREQ("<NumberOfDroppedPackets_Ingress>", CorvoCPUStatTable[9].XmlOpen);
    EXPECT_STREQ("\nNumber of Errors (Egress)", CorvoFCLIFStatTable[5].Name);
    EXPECT_EQ(51, counters(CorvoEthernetPortStatTable));
    EXPECT_EQ(0x190, CorvoEthernetPortStatTable[51].Offset);
    EXPECT_EQ(24, counters(CorvoFCPortStatTable));
    EXPECT_STREQ("\nNumber of Bad Frames Received, Class 2", CorvoFCPortStatTable[17].Name);
    EXPECT_STREQ("\nNumber of Bad Frames Received, Class 3", CorvoFCPortStatTable[18].Name);
    EXPECT_STREQ("Number of Bad Frames Transmitted, Other", CorvoFCPortStatTable[24].Name);
    // The network-side table keeps XML names of its own.
    EXPECT_EQ(51, counters(CorvoNSLStatTable));
    EXPECT_STREQ("<NumberofTransmittedPacketsLessThanOrEqual256bytes>", CorvoNSLStatTable[4].XmlOpen);
    EXPECT_STREQ("Number of Transmitted Packets <= 255 bytes", CorvoNSLStatTable[4].Name);
    EXPECT_STREQ("</NumberofReceivedPacketsLessThanOrEqual9216bytes>", CorvoNSLStatTable[34].XmlClose);
    EXPECT_STREQ("<NumberofReceivedPer-PriorityPausePackets>", CorvoNSLStatTable[51].XmlOpen);
}

class CorvoStatistics : public CnaTest {};

TEST_F(CorvoStatistics, TheChipCommandPrintsEveryCounter)
{
    engine().on = true;
    std::vector<uint8_t> block(191 * 8);
    for (uint64_t k = 0; k < 191; k++)
        block[8 * k] = (uint8_t)(k + 1);
    engine().info[{5, 0}] = block;
    ASSERT_EQ(0u, GetCorvoStatisticsASIC(dev(kDual1)));
    const std::string &out = printed();
    EXPECT_EQ(0u, out.find(std::string(54, '-') + "ASIC Port Statistics Monitoring Details" + std::string(54, '-')));
    EXPECT_NE(std::string::npos, out.find("CPU TX 0, Correctable Error: 1\n"));
    EXPECT_NE(std::string::npos, out.find("DCE Port 1, TX 802.3x Pause: 191\n"));
    size_t lines = 0;
    for (size_t at = out.find(": "); at != std::string::npos; at = out.find(": ", at + 1))
        lines++;
    EXPECT_EQ(191u, lines);
    // A short answer stops at the first counter outside it.
    engine().info[{5, 0}] = std::vector<uint8_t>(20, 0);
    printed().clear();
    ASSERT_EQ(0u, GetCorvoStatisticsASIC(dev(kDual1)));
    EXPECT_NE(std::string::npos, printed().find("CPU TX 0, Drop ACL: 0"));
    EXPECT_EQ(std::string::npos, printed().find("Drop Overrun"));
}

TEST_F(CorvoStatistics, PortsContextsAndFailures)
{
    engine().on = true;
    engine().info[{3, 1}] = std::vector<uint8_t>(408, 0);
    ASSERT_EQ(0u, GetCorvoStatisticsEthernet(dev(kSingle), 0, 2));
    EXPECT_EQ(dev(kSingle)->DeviceHandle, engine().calls.back().handle);
    EXPECT_EQ(1u, engine().calls.back().param[1]);
    EXPECT_NE(std::string::npos, printed().find("Ethenet Port Statistics Details (Port 2)"));
    engine().info[{4, 3}] = std::vector<uint8_t>(64, 0);
    ASSERT_EQ(0u, GetCorvoStatisticsFC(dev(kDual1), 1, 1));
    EXPECT_EQ(dev(kDual2)->DeviceHandle, engine().calls.back().handle);
    EXPECT_EQ(8u, GetCorvoStatisticsFC(dev(kSingle), 1, 1)) << "no other port";
    printed().clear();
    EXPECT_EQ(1112u, GetCorvoStatisticsASIC(dev(kDual1)));
    EXPECT_EQ("", printed());
    EXPECT_EQ(1112u, GetCorvoStatisticsCPU(dev(kDual1)));
    EXPECT_EQ("Error getting CPU statistics of selected FCoE engine (HBA 0 - ZC4402-CNA)!", printed());
    printed().clear();
    EXPECT_EQ(1113u, GetCorvoStatisticsEthernet(dev(kDual1), 1, 0));
    EXPECT_EQ(1114u, GetCorvoStatisticsFC(dev(kDual1), 0, 0));
    EXPECT_EQ("", printed());
    EXPECT_EQ(8u, GetCorvoStatisticsCPU(nullptr));
}

} // namespace
