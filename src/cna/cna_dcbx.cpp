// The command-line displays of a converged port: the DCBX parameters the
// firmware negotiated (decoded field by field, or as a raw dump) and the
// port's general FCoE information.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/xml_writers.h"
#include "../config/config.h"
#include "../inventory/inventory.h"
#include "cna.h"
#include "cna_text.h"

namespace {

// The subfields of a DCBX row, from the least significant bit upward.
struct Subfields {
    // The number of entries in each of the three arrays below. CNA_PrintByteData indexes the names
    // and XML tags up to this count without a further test, so the arrays must be equally long.
    uint32_t count;
    // Widths in bits, not positions: a subfield starts where the widths before it end, so a change
    // to one width moves all the later ones.
    const uint32_t *bits;
    const char *const *names;
    // Bare element names. CNA_PrintByteData adds the angle brackets and the slash, unlike the
    // row's own XmlOpen and XmlClose, which carry their brackets in the value rows.
    const char *const *xml;
};

// Builds a Subfields from three arrays named with the id plus Bits, Names and Xml. The count comes
// from the Bits array alone, so a missing name or tag is not caught at compile time.
#define SUBFIELDS(id, ...) constexpr Subfields id = {sizeof(id##Bits) / sizeof(id##Bits[0]), id##Bits, id##Names, id##Xml}

// The low 9 bits are the length and the high 7 the type. The value 0x0414 gives length 0x0414 &
// 0x1ff = 20 and type 0x0414 >> 9 = 2.
constexpr uint32_t kTypeLengthBits[] = {9, 7};
constexpr const char *kTypeLengthNames[] = {"DCBX Parameter Length", "DCBX Parameter Type"};
constexpr const char *kTypeLengthXml[] = {"DCBXParameterLength", "DCBXParameterType"};
SUBFIELDS(kTypeLength);

// The widths add up to the 16 bits of the field. The value 0x000a splits into type 2 (shown as
// Current), pad byte 0, valid 1 and reserved 0.
constexpr uint32_t kInfoBits[] = {2, 1, 1, 12};
// The first three texts also select the formatting: CNA_PrintByteData compares them to print
// Local/Remote/Current or Yes/No. Rewording one here alone turns its value into a plain number.
constexpr const char *kInfoNames[] = {"Parameter Type", "Pad Byte Present", "DCBX Parameter Valid", "Reserved"};
constexpr const char *kInfoXml[] = {"ParameterType", "PadBytePresent", "DCBXParameterValid", "Reserved"};
SUBFIELDS(kInfo);

// Describes one byte holding two priorities. Subfields count from the low bits, so the first name,
// that of the hi priority, belongs to the low nibble. For PG_IDS(0, 1, 0) the byte 0x10 means
// group 0 for priority 1 and group 1 for priority 0.
#define PG_IDS(n, hi, lo)                                                                                         \
    constexpr uint32_t kPgIds##n##Bits[] = {4, 4};                                                                \
    constexpr const char *kPgIds##n##Names[] = {"Priority Group ID of Priority " #hi,                              \
                                                "Priority Group ID of Priority " #lo};                             \
    constexpr const char *kPgIds##n##Xml[] = {"PriorityGroupIDofPriority" #hi, "PriorityGroupIDofPriority" #lo}; \
    SUBFIELDS(kPgIds##n)
// The four instances cover four consecutive data bytes, and the display table uses them in this
// order, as at offsets 4 to 7. Within each byte the higher priority number comes first.
PG_IDS(0, 1, 0);
PG_IDS(1, 3, 2);
PG_IDS(2, 5, 4);
PG_IDS(3, 7, 6);

// Expands to eight string literals by joining the prefix, a digit from 0 to 7 and the suffix, so
// the position in the array equals the number in the text.
#define EIGHT(p, s) p "0" s, p "1" s, p "2" s, p "3" s, p "4" s, p "5" s, p "6" s, p "7" s
// Bit n stands for priority n: the byte 0x08 shows Yes for priority 3 and No for the other seven.
constexpr uint32_t kPfcBits[] = {1, 1, 1, 1, 1, 1, 1, 1};
// CNA_PrintByteData recognises these labels by their first 23 characters and prints Yes or No for
// them. A changed prefix would bring back 0 and 1.
constexpr const char *kPfcNames[] = {EIGHT("PFC Enabled on Priority ", "")};
constexpr const char *kPfcXml[] = {EIGHT("PFCEnabledonPriority", "")};
SUBFIELDS(kPfc);

// The same one-bit layout as the PFC byte, but these labels do not match the PFC prefix, so the
// bits are displayed as 0 or 1.
constexpr uint32_t kAppBits[] = {1, 1, 1, 1, 1, 1, 1, 1};
constexpr const char *kAppNames[] = {"Bit 0 Protocol Traffic Enabled on Priority 0",
                                     "Bit 1 Protocol Traffic Enabled on Priority 1",
                                     "Bit 2 Protocol Traffic Enabled on Priority 2",
                                     "Bit 3 Protocol Traffic Enabled on Priority 3",
                                     "Bit 4 Protocol Traffic Enabled on Priority 4",
                                     "Bit 5 Protocol Traffic Enabled on Priority 5",
                                     "Bit 6 Protocol Traffic Enabled on Priority 6",
                                     "Bit 7 Protocol Traffic Enabled on Priority 7"};
constexpr const char *kAppXml[] = {"Bit0ProtocolTrafficEnabledonPriority0", "Bit1ProtocolTrafficEnabledonPriority1",
                                   "Bit2ProtocolTrafficEnabledonPriority2", "Bit3ProtocolTrafficEnabledonPriority3",
                                   "Bit4ProtocolTrafficEnabledonPriority4", "Bit5ProtocolTrafficEnabledonPriority5",
                                   "Bit6ProtocolTrafficEnabledonPriority6", "Bit7ProtocolTrafficEnabledonPriority7"};
SUBFIELDS(kApp);

} // namespace

// The decoded DCBX view: three TLVs of three parameter blocks each.
const FieldTableEntry DcbxParamDisplayTable[] = {
    {FIELD_GROUP_OFFSET, nullptr, nullptr, nullptr, nullptr, 0, FIELD_TIME_STAMP},
    {FIELD_GROUP_OFFSET, "\nDCBX TLV (Type-Length-Value) Data", "DCBXTLVData", "/DCBXTLVData", nullptr, 0, FIELD_GROUP},
    {FIELD_GROUP_OFFSET, "=================================", nullptr, nullptr, nullptr, 0, FIELD_GROUP},
    {0, "DCBX Parameter Type and Length", "<DCBXParameterTypeandLength>", "</DCBXParameterTypeandLength>", nullptr, 2, FIELD_U16, 1, kTypeLength.count, kTypeLength.bits, kTypeLength.names, kTypeLength.xml},
    {2, "DCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {4, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds0.count, kPgIds0.bits, kPgIds0.names, kPgIds0.xml},
    {5, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds1.count, kPgIds1.bits, kPgIds1.names, kPgIds1.xml},
    {6, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds2.count, kPgIds2.bits, kPgIds2.names, kPgIds2.xml},
    {7, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds3.count, kPgIds3.bits, kPgIds3.names, kPgIds3.xml},
    {8, "\tPriority Group 0 Percentage", "<PriorityGroup0Percentage>", "</PriorityGroup0Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {9, "\tPriority Group 1 Percentage", "<PriorityGroup1Percentage>", "</PriorityGroup1Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {10, "\tPriority Group 2 Percentage", "<PriorityGroup2Percentage>", "</PriorityGroup2Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {11, "\tPriority Group 3 Percentage", "<PriorityGroup3Percentage>", "</PriorityGroup3Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {12, "\tPriority Group 4 Percentage", "<PriorityGroup4Percentage>", "</PriorityGroup4Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {13, "\tPriority Group 5 Percentage", "<PriorityGroup5Percentage>", "</PriorityGroup5Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {14, "\tPriority Group 6 Percentage", "<PriorityGroup6Percentage>", "</PriorityGroup6Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {15, "\tPriority Group 7 Percentage", "<PriorityGroup7Percentage>", "</PriorityGroup7Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {16, "\n\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {18, "\nDCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {20, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds0.count, kPgIds0.bits, kPgIds0.names, kPgIds0.xml},
    {21, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds1.count, kPgIds1.bits, kPgIds1.names, kPgIds1.xml},
    {22, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds2.count, kPgIds2.bits, kPgIds2.names, kPgIds2.xml},
    {23, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds3.count, kPgIds3.bits, kPgIds3.names, kPgIds3.xml},
    {24, "\tPriority Group 0 Percentage", "<PriorityGroup0Percentage>", "</PriorityGroup0Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {25, "\tPriority Group 1 Percentage", "<PriorityGroup1Percentage>", "</PriorityGroup1Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {26, "\tPriority Group 2 Percentage", "<PriorityGroup2Percentage>", "</PriorityGroup2Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {27, "\tPriority Group 3 Percentage", "<PriorityGroup3Percentage>", "</PriorityGroup3Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {28, "\tPriority Group 4 Percentage", "<PriorityGroup4Percentage>", "</PriorityGroup4Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {29, "\tPriority Group 5 Percentage", "<PriorityGroup5Percentage>", "</PriorityGroup5Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {30, "\tPriority Group 6 Percentage", "<PriorityGroup6Percentage>", "</PriorityGroup6Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {31, "\tPriority Group 7 Percentage", "<PriorityGroup7Percentage>", "</PriorityGroup7Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {32, "\n\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {34, "\nDCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {36, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds0.count, kPgIds0.bits, kPgIds0.names, kPgIds0.xml},
    {37, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds1.count, kPgIds1.bits, kPgIds1.names, kPgIds1.xml},
    {38, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds2.count, kPgIds2.bits, kPgIds2.names, kPgIds2.xml},
    {39, nullptr, nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPgIds3.count, kPgIds3.bits, kPgIds3.names, kPgIds3.xml},
    {40, "\tPriority Group 0 Percentage", "<PriorityGroup0Percentage>", "</PriorityGroup0Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {41, "\tPriority Group 1 Percentage", "<PriorityGroup1Percentage>", "</PriorityGroup1Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {42, "\tPriority Group 2 Percentage", "<PriorityGroup2Percentage>", "</PriorityGroup2Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {43, "\tPriority Group 3 Percentage", "<PriorityGroup3Percentage>", "</PriorityGroup3Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {44, "\tPriority Group 4 Percentage", "<PriorityGroup4Percentage>", "</PriorityGroup4Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {45, "\tPriority Group 5 Percentage", "<PriorityGroup5Percentage>", "</PriorityGroup5Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {46, "\tPriority Group 6 Percentage", "<PriorityGroup6Percentage>", "</PriorityGroup6Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {47, "\tPriority Group 7 Percentage", "<PriorityGroup7Percentage>", "</PriorityGroup7Percentage>", nullptr, 1, FIELD_BYTE_TABLE},
    {48, "\n\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {50, "\n\nDCBX Parameter Type and Length", "<DCBXParameterTypeandLength>", "</DCBXParameterTypeandLength>", nullptr, 2, FIELD_U16, 1, kTypeLength.count, kTypeLength.bits, kTypeLength.names, kTypeLength.xml},
    {52, "DCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {54, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPfc.count, kPfc.bits, kPfc.names, kPfc.xml},
    {55, "\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {56, "\nDCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {58, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPfc.count, kPfc.bits, kPfc.names, kPfc.xml},
    {59, "\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {60, "\nDCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {62, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kPfc.count, kPfc.bits, kPfc.names, kPfc.xml},
    {63, "\tNumber of Traffic Classes Supported", "<NumberofTrafficClassesSupported>", "</NumberofTrafficClassesSupported>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {64, "DCBX Parameter Type and Length", "<DCBXParameterTypeandLength>", "</DCBXParameterTypeandLength>", nullptr, 2, FIELD_U16, 1, kTypeLength.count, kTypeLength.bits, kTypeLength.names, kTypeLength.xml},
    {66, "DCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {68, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {70, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {71, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {72, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {74, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {75, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {76, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {78, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {79, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {80, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {82, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {83, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {84, "DCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {86, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {88, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {89, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {90, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {92, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {93, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {94, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {96, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {97, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {98, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {100, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {101, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {102, "DCBX Parameter Information", "<DCBXParameterInformation>", "</DCBXParameterInformation>", nullptr, 2, FIELD_U16, 1, kInfo.count, kInfo.bits, kInfo.names, kInfo.xml},
    {FIELD_GROUP_OFFSET, nullptr, "<DCBXParameterData>", nullptr, nullptr, 0, FIELD_XML_OPEN},
    {104, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {106, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {107, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {108, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {110, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {111, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {112, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {114, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {115, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {116, "\tApplication Protocol ID", "<ApplicationProtocolID>", "</ApplicationProtocolID>", nullptr, 2, FIELD_U16},
    {118, "DCBX Parameter Data", nullptr, nullptr, nullptr, 1, FIELD_BYTE_TABLE, 1, kApp.count, kApp.bits, kApp.names, kApp.xml},
    {119, "\tReserved", "<Reserved>", "</Reserved>", nullptr, 1, FIELD_BYTE_TABLE},
    {FIELD_GROUP_OFFSET, nullptr, nullptr, "</DCBXParameterData>", nullptr, 0, FIELD_XML_CLOSE},
    {FIELD_END_OFFSET, nullptr, nullptr, nullptr, nullptr, 0, FIELD_RAW},
};
// Pins the row count, end marker included. Adding or dropping a row stops the build until the
// number is changed too, which guards against an accidental edit of this long table.
static_assert(sizeof(DcbxParamDisplayTable) / sizeof(DcbxParamDisplayTable[0]) == 115, "DcbxParamDisplayTable");

namespace {

// The query gets a 128-byte buffer but 120 bytes are displayed. That is exactly what the table
// covers: its last data row is one byte at offset 119.
const uint32_t kDcbxQuery = 128, kDcbxShown = 120;
// The version buffer is an 8-byte header followed by the entries: 8 + 10 * 24 = 248. Changing the
// entry count or size means changing the buffer size as well.
const uint32_t kPortRecord = 128, kVersionBuffer = 248, kVersionEntries = 10, kVersionEntry = 24;

// Reads the global output mode on each call, so the functions here need no mode argument for
// choosing between XML and plain text.
bool xml() { return bXmlOutPut != 0; }

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void dout(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dout(const char *fmt, ...)
{
    // Output beyond 255 characters is cut off by vsnprintf, not overrun. Anything longer has to be
    // sent in several calls, as the hex dump does by writing one short line at a time.
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    tavpDiagnosticsPrint(line);
}

std::string now_text()
{
    time_t t = time(nullptr);
    char text[64] = "";
    // ctime_r ends its text with a newline and needs at least 26 bytes. Callers therefore put no
    // newline after the time; a closing tag that follows it already starts on a new line.
    ctime_r(&t, text);
    return text;
}

// Builds the value from single bytes, so it depends neither on the host's byte order nor on
// alignment. The bytes 0x14 0x04 give 0x0414.
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Extracts one subfield by adding up the widths before it, then shifting and masking. For the
// information word 0x000a, subfield 2 has shift 2 + 1 = 3 and width 1, which gives 1.
uint32_t subfield(const FieldTableEntry *r, uint32_t value, uint32_t sub)
{
    // A row without subfields or an index past the last one yields 0, which the caller cannot tell
    // from a real zero.
    if (r == nullptr || r->SubFieldBits == nullptr || sub >= r->SubFieldCount)
        return 0;
    uint32_t shift = 0;
    for (uint32_t i = 0; i < sub; i++)
        shift += r->SubFieldBits[i];
    uint32_t width = r->SubFieldBits[sub];
    // Shifting a 32-bit one by 32 or more is undefined in C++, so a full-width field is returned
    // without a mask.
    return width >= 32 ? value >> shift : value >> shift & ((1u << width) - 1);
}

// Accepts only 0 and 1 as answers. One-bit subfields cannot reach the third text; it covers wider
// values.
const char *yes_no(uint32_t v) { return v == 0 ? "No" : v == 1 ? "Yes" : "Unknown!"; }

// A failure of a display: the XML status element or the line.
void failure(const std::string &text, uint32_t head, uint32_t foot)
{
    // In XML the caller's head and foot flags go along with the message, because the caller knows
    // whether this output stands alone or sits inside a larger document. Plain text ignores both.
    if (xml())
        XML_EmitStatusMessage(1, text.c_str(), 0, head, foot);
    else
        tavpPrint(text.c_str());
}

} // namespace

// Reads the byte at the row's offset and passes it to subfield. Here size is the number of bytes
// available in data, and an offset at or beyond it gives 0.
ZC_EXPORT uint32_t CNA_GetByteFieldData(const FieldTableEntry *r, const uint8_t *data, uint32_t size, uint32_t sub)
{
    if (r == nullptr || data == nullptr || r->Offset >= size)
        return 0;
    return subfield(r, data[r->Offset], sub);
}

// The two-byte counterpart, little-endian. Both bytes must lie inside size: offset 2 is read with
// size 4 but gives 0 with size 3.
ZC_EXPORT uint32_t CNA_GetTwoByteFieldData(const FieldTableEntry *r, const uint8_t *data, uint32_t size, uint32_t sub)
{
    if (r == nullptr || data == nullptr || (uint32_t)r->Offset + 2 > size)
        return 0;
    return subfield(r, le16(data + r->Offset), sub);
}

// Prints one table row, either as a single value or as a list of its subfields. Here size is the
// width of the field, 1 or 2, not the length of data, so the caller must first have checked that
// the row lies inside the data. PrintDcbxParams does this before each call.
ZC_EXPORT void CNA_PrintByteData(const FieldTableEntry *r, const uint8_t *data, uint32_t size)
{
    if (r == nullptr || data == nullptr)
        return;
    // Rows that leave out the trailing initialisers have zeros here and are printed as one plain
    // number.
    bool subs = r->SubFields != 0 && r->SubFieldCount != 0;
    if (xml()) {
        // A row with subfields gets its opening tag on a line of its own; a plain value follows
        // its tag directly. Rows with no tag of their own, such as the group ID bytes, rely on the
        // element opened by a separate FIELD_XML_OPEN row.
        if (r->XmlOpen != nullptr)
            dout(subs ? "%s\n" : "\t%s", r->XmlOpen);
    } else if (r->Name != nullptr) {
        // A null name prints no heading. The group ID rows at offsets 5 to 7 use this, so the
        // heading appears once, at offset 4.
        dout(subs ? "%s\n" : "%s: ", r->Name);
    }
    if (!subs) {
        // The whole field is one number. A byte of 50 at offset 8 prints as "Priority Group 0
        // Percentage: 50", with the tab that is part of the name.
        if (size == 1 || size == 2)
            dout("%u", size == 1 ? data[r->Offset] : le16(data + r->Offset));
        else
            dout("Unknown!");
        if (xml() && r->XmlClose != nullptr)
            dout("%s", r->XmlClose);
        dout("\n");
        return;
    }
    // Goes from the least significant subfield upward, so the order of the output is that of the
    // description arrays and not the order of the bits as usually written.
    for (uint32_t i = 0; i < r->SubFieldCount; i++) {
        // The label is fetched in XML mode as well, because the choice of value format below
        // depends on it.
        const char *label = r->SubFieldNames[i];
        if (xml())
            dout("\t<%s>", r->SubFieldXml[i]);
        else
            dout("\t%s: ", label);
        std::string value;
        if (size == 1) {
            // The size passed is just large enough for this row, so the getter's range test always
            // succeeds here. The test against the real data length has already been made by the
            // caller.
            uint32_t v = CNA_GetByteFieldData(r, data, r->Offset + 1u, i);
            // The label decides the format. Only the PFC bits become Yes or No; group IDs and
            // application bits stay numbers.
            value = strncmp(label, "PFC Enabled on Priority", 23) == 0 ? yes_no(v) : std::to_string(v);
        } else if (size == 2) {
            uint32_t v = CNA_GetTwoByteFieldData(r, data, r->Offset + 2u, i);
            // The parameter type is two bits wide, so 3 is possible and shows as Unknown!.
            // Lengths, types and reserved bits fall through to the decimal form.
            if (strcasecmp(label, "Parameter Type") == 0)
                value = v == 0 ? "Local" : v == 1 ? "Remote" : v == 2 ? "Current" : "Unknown!";
            else if (strcmp(label, "Pad Byte Present") == 0 || strcmp(label, "DCBX Parameter Valid") == 0)
                value = yes_no(v);
            else
                value = std::to_string(v);
        } else {
            // Reached only for a width other than 1 or 2, which PrintDcbxParams does not pass.
            value = "Unknown!";
        }
        dout("%s", value.c_str());
        if (xml())
            dout("</%s>", r->SubFieldXml[i]);
        dout("\n");
    }
    // The row's closing tag comes after the subfields, so they are nested inside the element
    // opened at the top.
    if (xml() && r->XmlClose != nullptr)
        dout("%s", r->XmlClose);
    dout("\n");
}

// Walks the table in order and lets each row's type choose the output. The table must end with a
// FIELD_END_OFFSET row, since nothing else bounds the loop when the data is long enough. A null
// data or table prints nothing.
ZC_EXPORT void PrintDcbxParams(const uint8_t *data, uint32_t length, const FieldTableEntry *table)
{
    if (data == nullptr || table == nullptr)
        return;
    // The name of the group element still open. It is remembered because groups are closed by the
    // next group or by the end of the walk, not by their own row.
    std::string open;
    for (const FieldTableEntry *r = table; r->Offset != FIELD_END_OFFSET; r++) {
        // Read as signed, the offset of a row that has no data can be negative and then skips the
        // range test. For data rows the whole width counts: with a length of 103, the two-byte row
        // at offset 102 ends at 104 and stops the walk.
        int16_t at = (int16_t)r->Offset;
        // A row outside the data ends the walk, also one running past it.
        if (at >= 0 && ((uint32_t)at >= length || (uint32_t)at + r->Size > length))
            break;
        switch (r->Type) {
        case FIELD_TIME_STAMP:
            if (xml())
                dout("\n<DateTime>\n%s</DateTime>\n", now_text().c_str());
            else
                dout("\n%s", now_text().c_str());
            break;
        case FIELD_GROUP:
            // Plain text prints the name of every group row, including the line of equals signs
            // that underlines the heading.
            if (!xml()) {
                dout("%s\n", r->Name != nullptr ? r->Name : "");
            } else if (r->XmlOpen != nullptr) {
                // A new group first closes the one before it, so groups never nest. The underline
                // row has no XmlOpen and leaves the current group as it is.
                if (!open.empty())
                    dout("</%s>\n", open.c_str());
                // Group rows store the bare element name, because the brackets are added here and
                // the same name serves for the closing tag.
                open = r->XmlOpen;
                dout("<%s>\n", open.c_str());
            }
            break;
        case FIELD_XML_OPEN:
            // Rows of this type, and of the closing type below, must carry a non-null tag, as it
            // goes straight into the format.
            if (xml())
                dout("%s\n", r->XmlOpen);
            break;
        case FIELD_XML_CLOSE:
            if (xml())
                dout("%s\n", r->XmlClose);
            break;
        // The last argument is the field width, so the row type and not the Size column decides
        // how many bytes are decoded. The two have to agree, because the range test above uses
        // Size.
        case FIELD_BYTE_TABLE: CNA_PrintByteData(r, data, 1); break;
        case FIELD_U16: CNA_PrintByteData(r, data, 2); break;
        default: dout(xml() ? "<Incorrect Data Type>" : "Incorrect Data Type\n"); break;
        }
    }
    // Closes the last group, also when the walk ended early because the data was short.
    if (xml() && !open.empty())
        dout("</%s>\n", open.c_str());
}

// Writes the bytes as two-digit hex, eight to a line, with a leading tab in XML. The 120 bytes of
// the DCBX display give 15 lines; a length of zero gives none.
ZC_EXPORT void PrintRawHexData(const uint8_t *data, uint32_t length)
{
    if (data == nullptr)
        return;
    for (uint32_t i = 0; i < length; i += 8) {
        std::string line = xml() ? "\t" : "";
        // The test against length shortens the last line: ten bytes give a line of eight and a
        // line of two.
        for (uint32_t j = i; j < length && j < i + 8; j++) {
            // Room for two digits, the space and the terminator.
            char hex[4];
            snprintf(hex, sizeof hex, "%02x ", data[j]);
            line += hex;
        }
        dout("%s\n", line.c_str());
    }
}

// Mode 1 prints the raw dump and any other value the decoded table. The head and foot flags matter
// only in XML, where they let a caller combine several reports in one document. The device must
// not be null, as its instance number is read for the text heading.
ZC_EXPORT void PrintCnaDcbxParametersInfo(CoreDevice *dev, const uint8_t *data, uint32_t length, uint32_t mode,
                                          uint32_t head, uint32_t foot)
{
    if (xml()) {
        if (head != 0) {
            XML_EmitMainHeader();
            XML_EmitHBAHeaderFooter(dev, 1, 0);
        }
        if (mode == 1) {
            // The raw dump consists of bytes only, so the time is written here. The decoded view
            // gets its time from the first row of the table, and writing it for both would show it
            // twice.
            dout("\t<DateTime>\n");
            dout("\t%s", now_text().c_str());
            dout("\t</DateTime>\n");
            dout("\t<DCBXParametersRawData>\n");
            PrintRawHexData(data, length);
            dout("\t</DCBXParametersRawData>\n");
        } else {
            PrintDcbxParams(data, length, DcbxParamDisplayTable);
        }
        if (foot != 0) {
            XML_EmitHBAFooter(dev);
            // The status element comes after the adapter's footer and has only its foot flag set,
            // so it ends the document that the head opened.
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        }
        return;
    }
    cna_dashes(54);
    cna_print(cfg_format(mode == 1 ? "DCBX Parameters Raw Data for CNA %u - %s" : "DCBX Parameters Details for CNA %u - %s",
                         dev->DeviceInstance, cna_label(dev).c_str()));
    cna_dashes(54);
    if (mode == 1) {
        // Repeats by hand the time, heading and underline that the decoded view takes from the
        // first three table rows, so both views start alike.
        dout("\n%s", now_text().c_str());
        dout("\nDCBX TLV (Type-Length-Value) Data\n");
        dout("=================================\n");
        PrintRawHexData(data, length);
    } else {
        PrintDcbxParams(data, length, DcbxParamDisplayTable);
    }
}

// Checks the adapter, reads its DCBX block and displays it. Each failed check prints its own
// message through failure. The result is 8 for no adapter, 286 for a virtual port, 490 when the
// query fails and 0 after a display.
ZC_EXPORT uint32_t GetCnaDcbxParametersInfo(CoreDevice *dev, uint32_t mode, uint32_t head, uint32_t foot)
{
    // Must come first, since the later checks and their messages all use the device.
    if (dev == nullptr) {
        failure("Adapter not found!", head, foot);
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        failure(cfg_format("Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                           w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]),
                head, foot);
        return 286;
    }
    if (isFCoECNA(dev) == 0) {
        failure(cfg_format("Selected adapter is not a Converged Network adapter (Instance %d - %s)!",
                           (int32_t)dev->DeviceInstance, cna_label(dev).c_str()),
                head, foot);
        return 0;
    }
    // GetPortIndex is reduced by one to get the port number for the query, so index 1 becomes port
    // 0. An adapter whose WWPN is not in the adapter list uses port 0.
    uint32_t port = FindAdapterInAdapterListByWWN(dev->DevicePortProperty.WWPN) != nullptr ? GetPortIndex(dev) - 1 : 0;
    // Starts zeroed, so bytes that the query leaves untouched are displayed as zeros and not as
    // stack contents.
    uint8_t block[kDcbxQuery] = {0};
    uint32_t size = kDcbxQuery;
    // Selector 2 asks for the DCBX block; DisplayCNAGeneralInfo uses the same call with 1 for the
    // port record and 3 for the firmware versions.
    if (SDGetCnaPortData(dev->DeviceHandle, port, 2, block, &size) != 0) {
        failure(cfg_format("Error getting DCBX parameters for CNA %u (%s)!", dev->DeviceInstance, cna_label(dev).c_str()),
                head, foot);
        return 490;
    }
    // The display length is the fixed 120 bytes, not the size handed back by the query.
    PrintCnaDcbxParametersInfo(dev, block, kDcbxShown, mode, head, foot);
    return 0;
}

// Prints the plain-text report from values its caller has already fetched. It reads six bytes from
// mac and three numbers each from mpi and edc, so the arrays must be at least that long.
ZC_EXPORT void PrintFCoEGenInfo(CoreDevice *record, uint32_t vlan, uint32_t mode, const uint8_t *mac,
                                const uint16_t *mpi, const uint16_t *edc)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    cna_dashes(54);
    cna_print("General Info");
    cna_dashes(54);
    // A device with a nonzero DeviceState is given state 3 without asking for its port status.
    // Only state 1 leads to real port values below.
    uint32_t state = dev->DeviceState != 0 ? 3 : GetHBADevicePortStatus(dev);
    uint32_t kind = CoreGetKZPType(dev);
    // Decides whether firmware and port values are printed at all. Kind 17 is accepted by
    // DisplayCNAGeneralInfo but is not listed here, so it gets the N/A lines.
    bool shown = isVirtualPortHBA(dev) == 0 && (kind == 15 || kind == 21 || kind == 26);
    // Kind 15 labels the three numbers as MPI firmware and may add an EDC line. Kinds 21 and 26
    // print the same mpi array as the CNA firmware version. The numbers 1, 40 and 3 appear as
    // 01.40.03.
    if (shown && kind == 15) {
        cna_print(cna_field("MPI FW Version", cfg_format("%02d.%02d.%02d", mpi[0], mpi[1], mpi[2])));
        if (isEDCUpdateSupported(dev) != 0)
            cna_print(cna_field("EDC FW Version", cfg_format("%02d.%02d.%02d", edc[0], edc[1], edc[2])));
    } else if (shown) {
        cna_print(cna_field("CNA FW Version", cfg_format("%02d.%02d.%02d", mpi[0], mpi[1], mpi[2])));
    }
    if (shown && state == 1) {
        // The address is held with its last byte first, so it is printed from index 5 down to 0.
        // The stored bytes 01 02 03 04 05 06 appear as 06:05:04:03:02:01.
        cna_print(cna_field("VN Port MAC Address", cfg_format("%02x:%02x:%02x:%02x:%02x:%02x", mac[5], mac[4], mac[3],
                                                              mac[2], mac[1], mac[0])));
        cna_print(cna_field("VLAN ID", std::to_string((int32_t)vlan)));
        cna_print(cna_field("Max Frame Size", "2500 (Baby Jumbo)"));
        // Only the exact value 0x8000 counts as FPMA; every other value, 0 included, is shown as
        // SPMA.
        cna_print(cna_field("Addressing Mode", mode == 0x8000 ? "FPMA" : "SPMA"));
    } else {
        // The same four labels are printed without port values, so the report keeps its shape. The
        // frame size is a fixed text in both cases.
        cna_print(cna_field("VN Port MAC Address", "N/A"));
        cna_print(cna_field("VLAN ID", "N/A"));
        cna_print(cna_field("Max Frame Size", "2500 (Baby Jumbo)"));
        cna_print(cna_field("Addressing Mode", "N/A"));
    }
    cna_dashes(54);
}

// Collects the port record and the firmware versions, then hands them to the XML or the text
// report. It returns 8 for a missing or unsuitable adapter, otherwise the status of the last query
// made.
ZC_EXPORT uint32_t DisplayCNAGeneralInfo(CoreDevice *dev, uint32_t head, uint32_t foot)
{
    if (dev == nullptr) {
        // In XML the message is written only when head is set, and then as a complete document.
        // Without head, the return value is the only sign of the failure.
        if (!xml())
            tavpPrint("Adapter not found!");
        else if (head != 0)
            XML_EmitStatusMessage(1, "Adapter not found!", 0, 1, 1);
        return 8;
    }
    if (!xml()) {
        PrintHBAHeader(dev);
    } else if (head != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeader(dev);
    }
    uint32_t kind = CoreGetKZPType(dev);
    // The header has already been printed at this point, so the message for an unsuitable adapter
    // appears below it in plain text.
    if (kind != 15 && kind != 17 && kind != 21 && kind != 26) {
        failure(cfg_format("Adapter %u (%s) is not a Converged Network Adapter type!", dev->DeviceInstance,
                           cna_label(dev).c_str()),
                head, foot);
        return 8;
    }
    uint8_t port[kPortRecord] = {0};
    uint32_t len = kPortRecord;
    uint32_t st = SDGetCnaPortData(dev->DeviceHandle, 0, 1, port, &len);
    uint32_t vlan = 0, mode = 0;
    uint8_t mac[6] = {0};
    // The record holds the VLAN in bytes 0 and 1, the MAC address in 2 to 7 and the addressing
    // mode in 8 and 9. Bytes 0x64 0x00 at the start mean VLAN 100. If the query fails, all three
    // keep their zeros.
    if (st == 0) {
        vlan = le16(port);
        memcpy(mac, port + 2, sizeof mac);
        mode = le16(port + 8);
    }
    // Zeros remain when no matching region is found, so such a version prints as 00.00.00.
    uint16_t mpi[3] = {0}, edc[3] = {0};
    uint8_t *versions = static_cast<uint8_t *>(CoreZMalloc(kVersionBuffer));
    // Without memory the version query is skipped and the report still appears, with zero versions
    // and the status of the port query.
    if (versions != nullptr) {
        // The entry capacity goes into the start of the buffer before the call, in host byte
        // order. The buffer serves as both input and output.
        memcpy(versions, &kVersionEntries, sizeof kVersionEntries);
        len = kVersionBuffer;
        st = SDGetCnaPortData(dev->DeviceHandle, 0, 3, versions, &len);
        // A buffer reported as too small is still searched, so the two regions can be found among
        // the entries it holds. The status stays as it is and is returned.
        if (st == 0 || st == SD_ERR_BUFFER_TOO_SMALL) {
            for (uint32_t i = 0; i < kVersionEntries; i++) {
                // Entries follow the 8-byte header: entry 2 starts at 8 + 2 * 24 = 56, and the
                // last one ends at 248, the end of the buffer.
                const uint8_t *e = versions + 8 + i * kVersionEntry;
                uint16_t code = le16(e), running = le16(e + 4), count = le16(e + 6);
                // Region 64 fills the MPI version and region 69 the EDC version, each only when
                // its running field is 1. If two entries match the same region, the later one
                // overwrites the earlier.
                uint16_t *out = code == 64 && running == 1 ? mpi : code == 69 && running == 1 ? edc : nullptr;
                if (out == nullptr) {
                    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayCNAGeneralInfo: region 0x%x running=%u", code, running);
                    continue;
                }
                // The count comes from the entry, so it is capped at the three elements of the
                // target. A smaller count leaves the remaining numbers unchanged, and they print
                // as zero unless an earlier entry set them.
                for (uint32_t k = 0; k < count && k < 3; k++)
                    out[k] = e[8 + k];
            }
        }
        // The numbers have been copied out by now, so the buffer can go whether or not the query
        // succeeded.
        CoreFree(versions);
    }
    if (xml()) {
        XML_EmitPrintFCoEGenInfo(dev, vlan, mode, mac, mpi, edc, 1, 1);
        if (foot != 0)
            XML_EmitHBAFooter(dev);
        if (head != 0)
            XML_EmitStatusMessage(st != 0 ? 1 : 0, nullptr, 0, 0, 1);
    } else {
        PrintFCoEGenInfo(dev, vlan, mode, mac, mpi, edc);
    }
    return st;
}
