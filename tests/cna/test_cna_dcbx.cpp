// The DCBX display (decoded and raw) and the general FCoE information of a
// converged port, through the real libraries over the simulated port.
#include <gtest/gtest.h>

#include "cli/state/option_state.h"
#include "cna_fixture.h"

namespace {

class CnaDisplays : public CnaTest {
  protected:
    // Searches all text printed since the last clear, so a test that makes several calls clears in
    // between when old text could match.
    static bool has(const std::string &text) { return printed().find(text) != std::string::npos; }
};

TEST_F(CnaDisplays, TheTable)
{
    size_t n = 0;
    // The row with FIELD_END_OFFSET closes the table and is not counted, so n - 1 is the last real
    // row.
    while (DcbxParamDisplayTable[n].Offset != FIELD_END_OFFSET)
        n++;
    EXPECT_EQ(114u, n);
    EXPECT_EQ(FIELD_TIME_STAMP, DcbxParamDisplayTable[0].Type);
    EXPECT_STREQ("\n\nDCBX Parameter Type and Length", DcbxParamDisplayTable[52].Name);
    EXPECT_EQ(50, DcbxParamDisplayTable[52].Offset);
    EXPECT_STREQ("\tReserved", DcbxParamDisplayTable[n - 2].Name);
    // Offset 119 is the last byte of the 120-byte block.
    EXPECT_EQ(119, DcbxParamDisplayTable[n - 2].Offset);
}

TEST_F(CnaDisplays, DecodedDcbxView)
{
    ASSERT_EQ(0u, GetCnaDcbxParametersInfo(dev(kDual1), 0, 0, 0));
    EXPECT_TRUE(has("DCBX Parameters Details for CNA 0 - ZC4402-CNA"));
    EXPECT_TRUE(has("DCBX Parameter Type and Length\n\tDCBX Parameter Length: 10\n\tDCBX Parameter Type: 1\n"));
    for (const char *line : {"\tParameter Type: Remote\n", "\tPad Byte Present: No\n", "\tDCBX Parameter Valid: Yes\n",
                             "\tReserved: 0\n", "\tPriority Group ID of Priority 1: 1\n",
                             "\tPriority Group ID of Priority 0: 3\n", "\tPFC Enabled on Priority 3: Yes\n",
                             "\tPFC Enabled on Priority 2: No\n", "\tApplication Protocol ID: 0\n"})
        EXPECT_TRUE(has(line)) << line;
    // The last rows of the block are within its 120 bytes.
    EXPECT_FALSE(has("Incorrect Data Type"));
}

TEST_F(CnaDisplays, RawDumpAndXml)
{
    // The second argument picks the raw dump instead of the decoded view.
    ASSERT_EQ(0u, GetCnaDcbxParametersInfo(dev(kDual1), 1, 0, 0));
    EXPECT_TRUE(has("DCBX Parameters Raw Data for CNA 0 - ZC4402-CNA"));
    EXPECT_TRUE(has("0a 02 09 00 31 00 00 00 \n"));
    size_t lines = 0;
    // A dump row ends in a blank and a newline, as the row above shows. At 8 bytes a row, the
    // 120-byte block takes 15 rows.
    for (size_t at = printed().find(" \n"); at != std::string::npos; at = printed().find(" \n", at + 1))
        lines++;
    EXPECT_EQ(15u, lines);
    bXmlOutPut = 1;
    printed().clear();
    ASSERT_EQ(0u, GetCnaDcbxParametersInfo(dev(kDual1), 0, 0, 0));
    bXmlOutPut = 0;
    EXPECT_TRUE(has("<DCBXTLVData>\n"));
    EXPECT_TRUE(has("\t<ParameterType>Remote</ParameterType>\n"));
    EXPECT_TRUE(has("</DCBXTLVData>\n"));
}

TEST_F(CnaDisplays, DcbxRefusals)
{
    // An FC-only port gets the refusal text but status 0 here, while DisplayCNAGeneralInfo returns
    // 8 for the same port.
    EXPECT_EQ(0u, GetCnaDcbxParametersInfo(dev(kFcOnly), 0, 0, 0));
    EXPECT_EQ("Selected adapter is not a Converged Network adapter (Instance 3 - ZF3202-CNA)!", printed());
    printed().clear();
    // The interface type is changed in the opened device record, which SetUp opens anew for each
    // test.
    dev(kDual2)->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(286u, GetCnaDcbxParametersInfo(dev(kDual2), 0, 0, 0));
    EXPECT_EQ("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:a4:02)!", printed());
    EXPECT_EQ(8u, GetCnaDcbxParametersInfo(nullptr, 0, 0, 0));
}

TEST_F(CnaDisplays, GeneralInformation)
{
    uint8_t versions[248] = {10};
    uint32_t len = sizeof versions;
    // The same query is made directly, and its status, whatever it is, is what the display must
    // return. The lines below are expected whether or not that query succeeds.
    SDStatus query = SDGetCnaPortData(dev(kDual1)->DeviceHandle, 0, 3, versions, &len);
    EXPECT_EQ(query, DisplayCNAGeneralInfo(dev(kDual1), 0, 0));
    for (const char *line : {"General Info", "CNA FW Version                 : 00.00.00",
                             "VN Port MAC Address            : 06:05:04:03:02:01",
                             "VLAN ID                        : 100",
                             "Max Frame Size                 : 2500 (Baby Jumbo)",
                             "Addressing Mode                : FPMA"})
        EXPECT_TRUE(has(line)) << line;
    // The port whose link is down.
    printed().clear();
    // Only the text is checked for this port: fields without a value print N/A instead of being
    // left out.
    DisplayCNAGeneralInfo(dev(kDual2), 0, 0);
    EXPECT_TRUE(has("VN Port MAC Address            : N/A"));
    EXPECT_TRUE(has("Addressing Mode                : N/A"));
    printed().clear();
    EXPECT_EQ(8u, DisplayCNAGeneralInfo(dev(kFcOnly), 0, 0));
    EXPECT_TRUE(has("Adapter 3 (ZF3202-CNA) is not a Converged Network Adapter type!"));
    EXPECT_EQ(8u, DisplayCNAGeneralInfo(nullptr, 0, 0));
}

} // namespace
