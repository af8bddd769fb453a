// The SFP field tables and their code tables: the library's 123 rows and
// the daemon's 103, as data.
#include "decoder.h"

namespace FCM_DECODER_NS {

namespace {

// An entry whose XML text equals its label: the null XmlText stands for the label. The tables for
// both byte codes and bit codes use it, so v is a whole byte value in the first and a mask in the
// second.
#define CODE(v, label) {v, label, nullptr, nullptr}
// Gives the XML text separately, for labels whose wording differs between plain text and XML.
// "BNC/TNC", for example, becomes "BNC-TNC" inside the element.
#define CODEX(v, label, xml) {v, label, xml, nullptr}
// Builds the open and close elements by joining adjacent string literals, so name must be a
// literal and not a variable. FLAG(0x02, "LOS", "LOS") becomes {0x02, "LOS", "<LOS>", "</LOS>"}.
// Rows of kind SFP_KIND_BIT_FLAGS point to tables made of these entries, as that kind needs an
// element for each bit.
#define FLAG(v, label, name) {v, label, "<" name ">", "</" name ">"}
// Closes a byte code table with a label for the values it does not list. SFP_CODE_END is 0xFFFF,
// which no single byte can equal, so the entry cannot be mistaken for a real code. It must come
// last, because it doubles as the end mark.
#define DEFAULT(label) {SFP_CODE_END, label, nullptr, nullptr}
// Closes a byte code table as DEFAULT does, with its own text for the XML element.
#define DEFAULTX(label, xml) {SFP_CODE_END, label, xml, nullptr}
// Closes a bit table. It has the same Value as DEFAULT and differs only in its null Label, so code
// that reaches SFP_CODE_END must test Label before using it. Bit tables need no fallback text,
// since a clear or unlisted bit simply has no name.
#define END {SFP_CODE_END, nullptr, nullptr, nullptr}

// Byte 0 of the A0h page. Values from 0x0F up are not listed and belong to the default entry. Only
// 0x02 and the default carry their own XML text, which differs from the label in capitals alone.
const SfpCodeEntry kIdentifier[] = {
    CODE(0x00, "Unknown or unspecified"),
    CODE(0x01, "GBIC"),
    CODEX(0x02, "Module/connector soldered to motherboard", "Module/Connector Soldered To Motherboard"),
    CODE(0x03, "SFP/SFP+/SFP28 and later"),
    CODE(0x04, "300 pin XBI"),
    CODE(0x05, "XENPAK"),
    CODE(0x06, "XFP"),
    CODE(0x07, "XFF"),
    CODE(0x08, "XFP-E"),
    CODE(0x09, "XPAK"),
    CODE(0x0A, "X2"),
    CODE(0x0B, "DWDM-SFP/SFP+"),
    CODE(0x0C, "QSFP"),
    CODE(0x0D, "QSFP+"),
    CODE(0x0E, "CXP or later+"),
    DEFAULTX("Reserved or Vendor specific", "Reserved Or Vendor Specific"),
};

// Byte 1 of the A0h page. The listed codes run without a gap from 0x00 to 0x07, and 0x08 to 0xFF
// belong to the default. Each listed code has an XML form without spaces, while the default reuses
// its label.
const SfpCodeEntry kExtIdentifier[] = {
    CODEX(0x00, "GBIC definition is not specified", "GBIC_DefinitionIsNotSpecified"),
    CODEX(0x01, "GBIC is compliant with MOD_DEF 1", "GBIC_CompliantWith_MOD_DEF_1"),
    CODEX(0x02, "GBIC is compliant with MOD_DEF 2", "GBIC_CompliantWith_MOD_DEF_2"),
    CODEX(0x03, "GBIC is compliant with MOD_DEF 3", "GBIC_CompliantWith_MOD_DEF_3"),
    CODEX(0x04, "GBIC/SFP defined by serial ID only", "GBIC-SFP_DefinedBySerialIDOnly"),
    CODEX(0x05, "GBIC is compliant with MOD_DEF 5", "GBIC_CompliantWith_MOD_DEF_5"),
    CODEX(0x06, "GBIC is compliant with MOD_DEF 6", "GBIC_CompliantWith_MOD_DEF_6"),
    CODEX(0x07, "GBIC is compliant with MOD_DEF 7", "GBIC_CompliantWith_MOD_DEF_7"),
    DEFAULT("Reserved"),
};

// Byte 2 of the A0h page. The codes have gaps: 0x0E to 0x1F and 0x22 to 0x24 lie between listed
// values and belong to the default, as do those above 0x28. The table therefore has to be searched
// by Value, not indexed by it: the entry for 0x20 is at index 14.
const SfpCodeEntry kConnector[] = {
    CODEX(0x00, "Unknown or unspecified", "UnknownOrUnspecified"),
    CODEX(0x01, "SC (Subscriber Connector)", "SC"),
    CODEX(0x02, "Fibre Channel Style 1 copper connector", "FibreChannelStyle1CopperConnector"),
    CODEX(0x03, "Fibre Channel Style 2 copper connector", "FibreChannelStyle2CopperConnector"),
    CODEX(0x04, "BNC/TNC", "BNC-TNC"),
    CODEX(0x05, "Fibre Channel coax headers", "FibreChannelCoaxialHeaders"),
    CODE(0x06, "FibreJack"),
    CODEX(0x07, "LC (Lucent Connector)", "LC"),
    CODE(0x08, "MT-RJ"),
    CODE(0x09, "MU"),
    CODE(0x0A, "SG"),
    CODEX(0x0B, "Optical pigtail", "Optical_Pigtail"),
    CODEX(0x0C, "MPO 1x12", "MPO-1x12"),
    CODEX(0x0D, "MPO 2x16", "MPO-2x16"),
    CODEX(0x20, "HSSDC II (High Speed Serial Data Connector)", "HSSDC-II"),
    CODEX(0x21, "Copper pigtail", "CopperPigtail"),
    CODEX(0x25, "CS optical connector", "CSOpticalConnector"),
    CODEX(0x26, "SN optical connector", "SNOpticalConnector"),
    CODEX(0x27, "MPO 2x12", "MPO-2x12"),
    CODEX(0x28, "MPO 1x16", "MPO-1x16"),
    DEFAULTX("Reserved or Vendor specific", "ReservedOrVendorSpecific"),
};

// Byte 3 for the library's table. The row is a byte code, so these are whole values even though
// each is a single bit: 0x30 equals neither 0x10 nor 0x20 and belongs to the default entry.
const SfpCodeEntry kEthernetSpeed[] = {
    CODEX(0x10, "10 Gbits/Sec", "<Speed10GBitsPerSec>"),
    CODEX(0x20, "10 Gbits/Sec", "<Speed10GBitsPerSec>"),
    CODEX(0x40, "10 Gbits/Sec", "<Speed10GBitsPerSec>"),
    DEFAULT(""),
};

// Byte 3 for the daemon's table. It differs from the library's in listing 0x80 as well and in
// writing "GBits" with a capital B for 0x40 and 0x80. The two are kept apart so that each output
// holds its own wording.
const SfpCodeEntry kDaemonEthernetSpeed[] = {
    CODEX(0x10, "10 Gbits/Sec", "<Speed10GBitsPerSec>"),
    CODEX(0x20, "10 Gbits/Sec", "<Speed10GBitsPerSec>"),
    CODEX(0x40, "10 GBits/Sec", "<Speed10GBitsPerSec>"),
    CODEX(0x80, "10 GBits/Sec", "<Speed10GBitsPerSec>"),
    DEFAULT(""),
};

// Generates the two link length tables, which differ only in the label of mask 0x02. The outer
// braces and END are part of the macro, so it forms a complete initializer. Each of the eight bits
// has an entry: a byte of 0x50 is 0x40 plus 0x10, short distance and long distance together.
#define LINK_LENGTH(lc)                                                                                          \
    {                                                                                                           \
        CODE(0x01, "Electrical-InterEnclosure (EL)"), CODE(0x02, lc), CODE(0x04, "Shortwave laser, linear Rx (SA)"), \
            CODE(0x08, "Medium distance (M))"), CODE(0x10, "Long Distance (L)"),                                \
            CODE(0x20, "Intermediate Distance (I)"), CODE(0x40, "Short Distance (S)"),                          \
            CODE(0x80, "Very Long Distance (V)"), END,                                                          \
    }
// Passed to A0_HEAD by kLibraryFields for byte 7.
const SfpCodeEntry kLinkLength[] = LINK_LENGTH("Longwave Laser (LC)");
// Passed to A0_HEAD by kDaemonFields for byte 7. Changing the 0x02 label here leaves the library's
// text as it was.
const SfpCodeEntry kDaemonLinkLength[] = LINK_LENGTH("Longwave Laser (LS)");

// Masks for a row of kind SFP_KIND_BIT_CODES, hence CODE entries without elements for each bit.
// All eight masks are present, and 0x01 keeps an entry although its label is blank.
const SfpCodeEntry kTransmitterTech[] = {
    CODE(0x01, " "),
    CODE(0x02, "Copper FC-BaseT (LR1/LR2/LR3)"),
    CODE(0x04, "Copper Passive (IR1/IR2)"),
    CODE(0x08, "Copper Active (SR1/SR2)"),
    CODE(0x10, "Longwave Laser (LL)"),
    CODE(0x20, "Shortwave Laser w/ OFC (SL)"),
    CODE(0x40, "Shortwave Laser w/o OFC (SN)"),
    CODE(0x80, "Electrical Intra-Enclosure (EL)"),
    END,
};

// Masks for byte 9. Bit 0x02 has no entry, so it yields no name when set. A byte of 0x0C is 0x08
// plus 0x04 and names both multi-mode fibres.
const SfpCodeEntry kTransmissionMedia[] = {
    CODE(0x01, "Single Mode (SM)"),
    CODE(0x04, "Multi-mode 50m (M5)"),
    CODE(0x08, "Multi-mode 62.5m (M6)"),
    CODE(0x10, "Video Coax (TV)"),
    CODE(0x20, "Minimiature Coax (MI)"),
    CODE(0x40, "Shielded Twisted Pair (TP)"),
    CODE(0x80, "Twin Axial Pair (TW)"),
    END,
};

// Masks for byte 10, in bit order, which is not speed order: 0x08 is 3200 and 0x20 is 1600. A byte
// of 0x70 is 0x10, 0x20 and 0x40, so it names 400, 1600 and 800 MBytes/Sec. The highest set bit
// therefore does not give the fastest speed. Bit 0x02 has no entry.
const SfpCodeEntry kFcSpeed[] = {
    CODE(0x01, "100 MBytes/Sec"),  CODE(0x04, "200 MBytes/Sec"), CODE(0x08, "3200 MBytes/Sec"),
    CODE(0x10, "400 MBytes/Sec"),  CODE(0x20, "1600 MBytes/Sec"), CODE(0x40, "800 MBytes/Sec"),
    CODE(0x80, "1200 MBytes/Sec"), END,
};

// Byte 11, listed without a gap from 0x00 to 0x08. The codes with spaces or a slash in their label
// have a compact XML form, such as "64Bor66B" for "64B/66B".
const SfpCodeEntry kEncoding[] = {
    CODE(0x00, "Unspecified"),
    CODE(0x01, "8B10B"),
    CODE(0x02, "4B5B"),
    CODE(0x03, "NRZ"),
    CODE(0x04, "Manchester"),
    CODEX(0x05, "SONET Scrambled", "SONETScrambled"),
    CODEX(0x06, "64B/66B", "64Bor66B"),
    CODEX(0x07, "256B/257B (transcoded FEC-enabled data)", "256Bor257B"),
    CODE(0x08, "PAM4"),
    DEFAULT("Reserved"),
};

// Byte 13. The odd codes up to 0x11, along with 0x00, are listed as "Unspecified" so that they do
// not take the default's "Reserved". The values 0x12 to 0x1F and those above 0x20 do take it.
const SfpCodeEntry kRateIdentifier[] = {
    CODE(0x00, "Unspecified"),
    CODE(0x01, "SFF-8079 (4/2/1G Rate_Select & AS0/AS1)"),
    CODE(0x02, "SFF-8431 (8/4/2G Rx Rate_Select only)"),
    CODE(0x03, "Unspecified"),
    CODE(0x04, "SFF-8431 (8/4/2G Tx Rate_Select only)"),
    CODE(0x05, "Unspecified"),
    CODE(0x06, "SFF-8431 (8/4/2G Independent Rx & Tx Rate_select)"),
    CODE(0x07, "Unspecified"),
    CODE(0x08, "FC-PI-5 (16/8/4G Rx Rate_select only)"),
    CODE(0x09, "Unspecified"),
    CODE(0x0A, "FC-PI-5 (16/8/4G Independent Rx, Tx Rate_select"),
    CODE(0x0B, "Unspecified"),
    CODE(0x0C, "FC-PI-6 (32/16/8G Independent Rx, Tx Rate_Select)"),
    CODE(0x0D, "Unspecified"),
    CODE(0x0E, "10/8G Rx and Tx Rate_Select"),
    CODE(0x0F, "Unspecified"),
    CODE(0x10, "FC-PI-7 (64/32/16G Independent Rx, Tx Rate Select)"),
    CODE(0x11, "Unspecified"),
    CODE(0x20, "Rate select based on PMDs as defined by A0h, byte 36 and A2h, byte 67 (Rx, Tx Rate Select)"),
    DEFAULT("Reserved"),
};

// Byte 36. Only four values are named. The range 0x01 to 0x7E lies between the first two entries
// and belongs to the default, so a module with one of those codes is shown as "Reserved". The XML
// text is the short speed name without the standard's name.
const SfpCodeEntry kExtCompliance[] = {
    CODE(0x00, "Unspecified"),
    CODEX(0x7F, "256GFC-SW4 (FC-PI-7P)", "256GFC"),
    CODEX(0x80, "64GFC (FC-PI-7)", "64GFC"),
    CODEX(0x81, "128GFC (FC-PI-8)", "128GFC"),
    DEFAULT("Reserved"),
};

// Masks for byte 62, which carries speeds that kFcSpeed for byte 10 does not list. A module's full
// set of speeds therefore takes both tables.
const SfpCodeEntry kFcSpeed2[] = {CODE(0x01, "6400 MBytes/Sec"), CODE(0x02, "12800 MBytes/Sec"), END};

// Masks for byte 64, shared by both field tables under different headings. Each of the eight bits
// is named, the top one as "Reserved", so a set bit here always has an entry.
const SfpCodeEntry kOptions64[] = {
    FLAG(0x01, "Linear Receiver Output Implemented", "LinearReceiverOutputImplemented"),
    FLAG(0x02, "Power Level Declaration", "PowerLevelDeclaration"),
    FLAG(0x04, "Cooled Transceiver Declaration", "CooledTransceiverDeclaration"),
    FLAG(0x08, "Retimer or CDR indicator", "RetimerOrCDRIndicator"),
    FLAG(0x10, "Paging implemented indicator", "PagingImplementedIndicator"),
    FLAG(0x20, "High Power Level Declaration by bit 1", "HighPowerLevelDeclarationBit1Only"),
    FLAG(0x40, "High Power Level Declaration by bits 1 and 5", "HighPowerLevelDeclarationBit1And5"),
    FLAG(0x80, "Reserved", "Reserved"),
    END,
};

// Masks for byte 65. Bit 0x01 has no entry. The two signal loss bits are separate masks, 0x02 for
// the defined sense and 0x04 for the inverted one, so a byte can have either, both or neither.
const SfpCodeEntry kOptions65[] = {
    FLAG(0x02, "Signal Loss, as defined in SSFF-8419", "SignalLossAsDefinedInSSFF8419"),
    FLAG(0x04, "Signal Loss, inverted from SFP MSA", "SignalLossInvertedFromSFPMSA"),
    FLAG(0x08, "TX_FAULT signal implemented", "TX_Fault_SignalImplemented"),
    FLAG(0x10, "TX_DISABLE implemented & disables serial o/p", "TX_DisableImplementedAndDisablesSerialOP"),
    FLAG(0x20, "RATE_SELECT implemented", "RATE_SelectImplemented"),
    FLAG(0x40, "Tunable transmitter technology", "TunableTransmitterTechnology"),
    FLAG(0x80, "Receiver decision threshold implemented", "ReceiverDecisionThresholdImplemented"),
    END,
};

// Masks for byte 92. A value of 0x68 is 0x40, 0x20 and 0x08: digital monitoring, internal
// calibration and power measurement. Bit 0x10 marks external calibration, the case for which the
// A2h page has the slope and offset rows. Bits 0x01 and 0x02 have no entry.
const SfpCodeEntry kDiagMonitoring[] = {
    FLAG(0x04, "Address change required", "AddressChangeRequired"),
    FLAG(0x08, "Power Measurement", "PowerMeasurement"),
    FLAG(0x10, "Externally Calibrated", "ExternallyCalibrated"),
    FLAG(0x20, "Internally Calibrated", "InternallyCalibrated"),
    FLAG(0x40, "Digital diag monitoring", "DigitalDiagMonitoring"),
    FLAG(0x80, "Legacy diagnostic", "LegacyDiagnostic"),
    END,
};

// Masks for byte 93. A value of 0xF0 names the alarm and warning flags, TX_DISABLE control,
// TX_FAULT monitoring and RX_LOS monitoring. Bit 0x01 has no entry.
const SfpCodeEntry kEnhancedOptions[] = {
    FLAG(0x02, "Optional Soft Rate Select ctrl per SFF-8431", "SoftRateSelectCtrl"),
    FLAG(0x04, "Optional Application Select ctrl per SFF-8079", "ApplicationRateSelectCtrlAndMonitoring"),
    FLAG(0x08, "Optional Soft RATE_SELECT ctrl & monitoring", "SoftRateSelectCtrlAndMonitoring"),
    FLAG(0x10, "Optional Soft RX_LOS monitoring", "SoftRXLOSMonitoring"),
    FLAG(0x20, "Optional Soft TX_FAULT monitoring", "SoftTXFaultMonitoring"),
    FLAG(0x40, "Optional Soft TX_DISABLE ctrl & monitoring", "SoftTXDisableCtrlAndMonitoring"),
    FLAG(0x80, "Optional Alarm/warning flags", "Alarm-WarningFlags"),
    END,
};

// Byte 94, a whole value and not a mask: 0x03 means Rev 10.2, not the entries for 0x01 and 0x02
// together. The XML text repeats the code in brackets, so the raw value can be read back from the
// output. Values from 0x0A up belong to the default.
const SfpCodeEntry kSff8472[] = {
    CODEX(0x00, "Digital diag not included or undefined", "DigitalDiagNotIncludedOrUndefined"),
    CODEX(0x01, "Includes functionality described in Rev 9.3 of SFF-8472", "SFF-8472 Rev 9.3 (0x1) "),
    CODEX(0x02, "Includes functionality described in Rev 9.5 of SFF-8472", "SFF-8472 Rev 9.5 (0x2)"),
    CODEX(0x03, "Includes functionality described in Rev 10.2 of SFF-8472", "SFF-8472 Rev 10.2 (0x3)"),
    CODEX(0x04, "Includes functionality described in Rev 10.4 of SFF-8472", "SFF-8472 Rev 10.4 (0x4)"),
    CODEX(0x05, "Includes functionality described in Rev 11.0 of SFF-8472", "SFF-8472 Rev 11.0 (0x5)"),
    CODEX(0x06, "Includes functionality described in Rev 11.3 of SFF-8472", "SFF-8472 Rev 11.3 (0x6)"),
    CODEX(0x07, "Includes functionality described in Rev 11.4 of SFF-8472", "SFF-8472 Rev 11.4 (0x7)"),
    CODEX(0x08, "Includes functionality described in Rev 12.3 of SFF-8472", "SFF-8472 Rev 12.3 (0x8)"),
    CODEX(0x09, "Includes functionality described in Rev 12.4 of SFF-8472", "SFF-8472 Rev 12.4 (0x9)"),
    DEFAULTX("Not Defined", "NotDefined"),
};

// Masks for block offset 366, which is byte 110 of the A2h page (256 + 110). The byte mixes states
// with soft controls: 0x80 is the TX disable state, while 0x40 is the soft request for it. Bit
// 0x20 has no entry.
const SfpCodeEntry kStatusControl[] = {
    FLAG(0x01, "Data_Ready_Bar", "DataReadyBar"),
    FLAG(0x02, "LOS", "LOS"),
    FLAG(0x04, "TX Fault", "TXFault"),
    FLAG(0x08, "Soft RX Rate Select", "SoftRXRateSelect"),
    FLAG(0x10, "RX Rate Select State", "RXRateSelectState"),
    FLAG(0x40, "Soft TX Disable", "SoftTXDisable"),
    FLAG(0x80, "TX Disable State", "TXDisableState"),
    END,
};

// Masks for block offset 367, byte 111 of the A2h page. Only the low four bits are named.
const SfpCodeEntry kWrapControl[] = {
    FLAG(0x01, "EWRAP Control Bit", "EWRAPControlBit"),
    FLAG(0x02, "EWRAP FORWARD Control Bit", "EWRAPFORWARDControlBit"),
    FLAG(0x04, "OWRAP Control Bit", "OWRAPControlBit"),
    FLAG(0x08, "OWRAP FORWARD Control Bit", "OWRAPFORWARDControlBit"),
    END,
};

// The number in the name is the byte within the A2h page, so the block offset is 256 + 112 = 368.
// Each quantity has a pair of bits, the lower one for the low alarm and the upper one for the high
// alarm. A byte of 0x28 is 0x20 plus 0x08: Vcc high and TX bias high.
const SfpCodeEntry kAlarms112[] = {
    FLAG(0x01, "TX Signal Power Low Alarm", "TXSignalPowerLowAlarm"),
    FLAG(0x02, "TX Signal Power High Alarm", "TXSignalPowerHighAlarm"),
    FLAG(0x04, "TX Bias Low Alarm", "TXBiasLowAlarm"),
    FLAG(0x08, "TX Bias High Alarm", "TXBiasHighAlarm"),
    FLAG(0x10, "Vcc Low Alarm", "VccLowAlarm"),
    FLAG(0x20, "Vcc High Alarm", "VccHighAlarm"),
    FLAG(0x40, "Temp Low Alarm", "TempLowAlarm"),
    FLAG(0x80, "Temp High Alarm", "TempHighAlarm"),
    END,
};

// Continues the pairs of kAlarms112 in the next byte, offset 369, with received power in the top
// two bits. The other six bits have no entry.
const SfpCodeEntry kAlarms113[] = {
    FLAG(0x40, "RX Signal Power Low Alarm", "RXSignalPowerLowAlarm"),
    FLAG(0x80, "RX Signal Power High Alarm", "RXSignalPowerHighAlarm"),
    END,
};

// Warnings at offset 372 (256 + 116), with the same bit layout as kAlarms112 four bytes earlier.
// Keep the two in step: a mask has to mean the same quantity and side in both.
const SfpCodeEntry kWarnings116[] = {
    FLAG(0x01, "TX Signal Power Low Warning", "TXSignalPowerLowWarning"),
    FLAG(0x02, "TX Signal Power High Warning", "TXSignalPowerHighWarning"),
    FLAG(0x04, "TX Bias Low Warning", "TXBiasLowWarning"),
    FLAG(0x08, "TX Bias High Warning", "TXBiasHighWarning"),
    FLAG(0x10, "Vcc Low Warning", "VccLowWarning"),
    FLAG(0x20, "Vcc High Warning", "VccHighWarning"),
    FLAG(0x40, "Temp Low Warning", "TempLowWarning"),
    FLAG(0x80, "Temp High Warning", "TempHighWarning"),
    END,
};

// Offset 373 (256 + 117). Unlike kAlarms113, it names the low six bits too, all with one label and
// one element name. Several ReservedWarning elements can thus appear for one byte: 0x03 names two
// of them.
const SfpCodeEntry kWarnings117[] = {
    FLAG(0x01, "Reserved Warning", "ReservedWarning"),
    FLAG(0x02, "Reserved Warning", "ReservedWarning"),
    FLAG(0x04, "Reserved Warning", "ReservedWarning"),
    FLAG(0x08, "Reserved Warning", "ReservedWarning"),
    FLAG(0x10, "Reserved Warning", "ReservedWarning"),
    FLAG(0x20, "Reserved Warning", "ReservedWarning"),
    FLAG(0x40, "RX Power Low Warning", "RXSignalPowerLowWarning"),
    FLAG(0x80, "RX Power High Warning", "RXSignalPowerHighWarning"),
    END,
};

// Masks for offset 374, byte 118 of the A2h page. The three top bits share one name, so the output
// does not tell which of them was set.
const SfpCodeEntry kModuleControl[] = {
    FLAG(0x01, "Optional Power Level Select", "OptionalPowerLevelSelect"),
    FLAG(0x02, "Optional Power Level Operation State", "OptionalPowerLevelOperationState"),
    FLAG(0x04, "Power Level 4 Enable", "PowerLevel4Enable"),
    FLAG(0x08, "Soft RS(1) Select", "SoftRS1Select"),
    FLAG(0x10, "Adaptive Input EQ Fail Flag", "AdaptiveInputEQFailFlag"),
    FLAG(0x20, "Reserved", "Reserved"),
    FLAG(0x40, "Reserved", "Reserved"),
    FLAG(0x80, "Reserved", "Reserved"),
    END,
};

// Masks for offset 375, byte 119 of the A2h page. Receive and transmit PAM4 are separate bits, so
// 0x18 names both directions. The element for 0x04 is Mode64GFC because an XML name cannot begin
// with a digit. Bit 0x01 has no entry.
const SfpCodeEntry kExtStatus[] = {
    FLAG(0x02, "Optional Tx CDR Unlocked", "OptionalTxCDRUnlocked"),
    FLAG(0x04, "64GFC Mode", "Mode64GFC"),
    FLAG(0x08, "PAM4 Mode Rx Configured", "PAM4ModeRxConfigured"),
    FLAG(0x10, "PAM4 Mode Tx Configured", "PAM4ModeTxConfigured"),
    FLAG(0x20, "Reserved", "Reserved"),
    FLAG(0x40, "Reserved", "Reserved"),
    FLAG(0x80, "Reserved", "Reserved"),
    END,
};

// For offset 386, in the library's table only. Disable and enable are two masks, not two values of
// one bit: 0x00 names neither and 0x03 names both.
const SfpCodeEntry kEwrap[] = {FLAG(0x01, "EWRAP Disable", "EWRAPDisable"), FLAG(0x02, "EWRAP Enable", "EWRAPEnable"), END};
// For offset 389, with the same two masks as kEwrap and, like it, only in the library's table.
const SfpCodeEntry kOwrap[] = {FLAG(0x01, "OWRAP Disable", "OWRAPDisable"), FLAG(0x02, "OWRAP Enable", "OWRAPEnable"), END};

// Masks for offset 501, in the library's table only. A value of 0x83 is 0x80, 0x02 and 0x01: LSN
// mode with training at 32G and at 64G. The reserved bits have entries, so they show up when set.
const SfpCodeEntry kLsnControl[] = {
    FLAG(0x01, "Train 64G", "Train64G"),
    FLAG(0x02, "Train 32G", "Train32G"),
    FLAG(0x04, "Fixed Speed Switch to 64G", "FixedSpeedSwitchTo64G"),
    FLAG(0x08, "Reserved", "Reserved"),
    FLAG(0x10, "Reserved", "Reserved"),
    FLAG(0x20, "Reserved", "Reserved"),
    FLAG(0x40, "Client Rx Adaptation Reset", "ClientRxAdaptationReset"),
    FLAG(0x80, "LSN Mode", "LSNMode"),
    END,
};

// A heading row with no data behind it. Its Position is -2, so it must be told apart from field
// rows before Position is used as an offset into the block. The name is stored without angle
// brackets, unlike the XmlOpen of a ROW.
#define SECTION(label, name) {SFP_POS_SECTION, label, name, "", nullptr, 0, SFP_KIND_SECTION}
// A field with its own label and element. The arguments come in a different order from the
// struct's members: length and kind are written next to the position but stored last. The kind
// must suit the table: byte codes take one closed by DEFAULT or DEFAULTX, bit codes one of CODE
// entries closed by END, bit flags one of FLAG entries closed by END, and the hex and text kinds
// take nullptr.
#define ROW(pos, len, kind, label, name, table) {pos, label, "<" name ">", "</" name ">", table, len, kind}
// A row with no label or element of its own. It serves skipped bytes, and flag bytes whose bits
// bring their own names. The strings are empty and not null.
#define BARE(pos, len, kind, table) {pos, "", "", "", table, len, kind}
// Ends a field table. field_rows stops at its Position, and its Kind of 0 matches none of the
// display kinds.
#define FIELDS_END {SFP_POS_END, "", "", "", nullptr, 0, 0}

// The rows both tables share, by page.
#define A0_HEAD(ethernet, link_length)                                                                         \
    SECTION("Optical Transceiver Digital Diagnostic Data:", "OpticalTransceiverDigitalDiagnosticData"),          \
        SECTION("\nAddress A0", "Address_A0"),                                                                 \
        ROW(0, 1, SFP_KIND_BYTE_CODE, "Identifier", "Identifier", kIdentifier),                                \
        ROW(1, 1, SFP_KIND_BYTE_CODE, "Extended Identifier", "ExtendedIdentifier", kExtIdentifier),            \
        ROW(2, 1, SFP_KIND_BYTE_CODE, "Connector", "Connector", kConnector),                                   \
        ROW(3, 1, SFP_KIND_BYTE_CODE, "Ethernet Speed", "EthernetSpeed", ethernet),                            \
        ROW(4, 3, SFP_KIND_HEX_BYTES, "Compliance", "Compliance", nullptr),                                    \
        ROW(7, 1, SFP_KIND_BIT_CODES, "FC Link Length", "FCLinkLength", link_length),                          \
        ROW(8, 2, SFP_KIND_BIT_CODES, "FC Transmitter Tech", "FCTransmitterTech", kTransmitterTech),           \
        ROW(9, 1, SFP_KIND_BIT_CODES, "FC Transmission Media", "FCTransmissionMedia", kTransmissionMedia),     \
        ROW(10, 1, SFP_KIND_BIT_CODES, "FC Speed", "FCSpeed", kFcSpeed),                                       \
        ROW(11, 1, SFP_KIND_BYTE_CODE, "Encoding", "Encoding", kEncoding),                                     \
        ROW(12, 1, SFP_KIND_HEX_BYTES, "BR, Nominal", "BR-Nominal", nullptr),                                  \
        ROW(13, 1, SFP_KIND_BYTE_CODE, "Rate Identifier", "RateIdentifier", kRateIdentifier),                  \
        ROW(14, 1, SFP_KIND_HEX_BYTES, "Length (9um) - km", "Length-9um-km", nullptr),                         \
        ROW(15, 1, SFP_KIND_HEX_BYTES, "Length (9um)", "Length-9um", nullptr),                                 \
        ROW(16, 1, SFP_KIND_HEX_BYTES, "Length (50um,OM2)", "Length-50um", nullptr),                           \
        ROW(17, 1, SFP_KIND_HEX_BYTES, "Length (62.5um,OM1)", "Length-62.5um", nullptr),                       \
        ROW(18, 1, SFP_KIND_HEX_BYTES, "Length (50um,OM4,Copper)", "Length-Copper", nullptr),                  \
        ROW(19, 1, SFP_KIND_HEX_BYTES, "Length (50um,OM3,Copper)", "Length-50um-OM3-Copper", nullptr),         \
        ROW(20, 16, SFP_KIND_TEXT, "Vendor name", "VendorName", nullptr),                                      \
        ROW(36, 1, SFP_KIND_BYTE_CODE, "Extended Compliance Codes", "ExtendedComplianceCodes", kExtCompliance), \
        ROW(37, 3, SFP_KIND_HEX_BYTES, "Vendor OUI", "VendorOUI", nullptr),                                    \
        ROW(40, 16, SFP_KIND_TEXT, "Vendor PN", "VendorPN", nullptr),                                          \
        ROW(56, 4, SFP_KIND_TEXT, "Vendor Rev", "VendorRev", nullptr),                                         \
        ROW(60, 2, SFP_KIND_HEX16, "Wave Length", "WaveLength", nullptr),                                      \
        ROW(62, 1, SFP_KIND_BIT_CODES, "FC Speed 2", "FCSpeed2", kFcSpeed2),                                   \
        ROW(63, 1, SFP_KIND_HEX_BYTES, "CC_BASE", "CC_BASE", nullptr)

// Bytes 68 to 127 of the A0h page, without a gap. It starts at 68 because each field table words
// the rows for bytes 64 to 67 in its own way. The macro has no trailing comma, so the table that
// uses it must write one.
#define A0_MIDDLE                                                                                              \
    ROW(68, 16, SFP_KIND_TEXT, "Vendor SN", "VendorSN", nullptr),                                              \
        ROW(84, 8, SFP_KIND_TEXT, "Date code", "DateCode", nullptr),                                           \
        ROW(92, 1, SFP_KIND_BIT_FLAGS, "Diag Monitoring Type:", "DiagMonitoringType", kDiagMonitoring),        \
        ROW(93, 1, SFP_KIND_BIT_FLAGS, "Enhanced Options:", "EnhancedOptions", kEnhancedOptions),              \
        ROW(94, 1, SFP_KIND_BYTE_CODE, "SFF-8472 Compliance", "SFF-8472-Compliance", kSff8472),                \
        ROW(95, 1, SFP_KIND_HEX_BYTES, "CC_EXT", "CC_EXT", nullptr),                                           \
        ROW(96, 32, SFP_KIND_HEX_BYTES, "Vendor Specific", "VendorSpecific", nullptr)

// Offsets 256 to 365 without a gap, since the A2h page starts at 256. The thresholds come as high
// alarm, low alarm, high warning, low warning, which is not the order of SfpDmiValues::value.
// Rx_PWR(n) runs downwards at 328 - 4 * n, so Rx_PWR(4) is at 312. The calibration pairs start
// with bias and transmitted power at 332, with temperature at 340 and voltage at 344, whereas the
// slope array starts with temperature. Code that fills those arrays cannot copy in table order.
#define A2_HEAD                                                                                                \
    SECTION("\nAddress A2", "Address_A2"), ROW(256, 2, SFP_KIND_HEX16, "Temp High Alarm", "TempHighAlarm", nullptr), \
        ROW(258, 2, SFP_KIND_HEX16, "Temp Low Alarm", "TempLowAlarm", nullptr),                                \
        ROW(260, 2, SFP_KIND_HEX16, "Temp High Warning", "TempHighWarning", nullptr),                          \
        ROW(262, 2, SFP_KIND_HEX16, "Temp Low Warning", "TempLowWarning", nullptr),                            \
        ROW(264, 2, SFP_KIND_HEX16, "Voltage High Alarm", "VoltageHighAlarm", nullptr),                        \
        ROW(266, 2, SFP_KIND_HEX16, "Voltage Low Alarm", "VoltageLowAlarm", nullptr),                          \
        ROW(268, 2, SFP_KIND_HEX16, "Voltage High Warning", "VoltageHighWarning", nullptr),                    \
        ROW(270, 2, SFP_KIND_HEX16, "Voltage Low Warning", "VoltageLowWarning", nullptr),                      \
        ROW(272, 2, SFP_KIND_HEX16, "Bias High Alarm", "BiasHighAlarm", nullptr),                              \
        ROW(274, 2, SFP_KIND_HEX16, "Bias Low Alarm", "BiasLowAlarm", nullptr),                                \
        ROW(276, 2, SFP_KIND_HEX16, "Bias High Warning", "BiasHighWarning", nullptr),                          \
        ROW(278, 2, SFP_KIND_HEX16, "Bias Low Warning", "BiasLowWarning", nullptr),                            \
        ROW(280, 2, SFP_KIND_HEX16, "TX Signal Power High Alarm", "TXSignalPowerHighAlarm", nullptr),          \
        ROW(282, 2, SFP_KIND_HEX16, "TX Signal Power Low Alarm", "TXSignalPowerLowAlarm", nullptr),            \
        ROW(284, 2, SFP_KIND_HEX16, "TX Signal Power High Warning", "TXSignalPowerHighWarning", nullptr),      \
        ROW(286, 2, SFP_KIND_HEX16, "TX Signal Power Low Warning", "TXSignalPowerLowWarning", nullptr),        \
        ROW(288, 2, SFP_KIND_HEX16, "RX Signal Power High Alarm", "RXSignalPowerHighAlarm", nullptr),          \
        ROW(290, 2, SFP_KIND_HEX16, "RX Signal Power Low Alarm", "RXSignalPowerLowAlarm", nullptr),            \
        ROW(292, 2, SFP_KIND_HEX16, "RX Signal Power High Warning", "RXSignalPowerHighWarning", nullptr),      \
        ROW(294, 2, SFP_KIND_HEX16, "RX Signal Power Low Warning", "RXSignalPowerLowWarning", nullptr),        \
        BARE(296, 16, SFP_KIND_SKIP, nullptr), ROW(312, 4, SFP_KIND_HEX32, "Rx_PWR(4)", "Rx_PWR-4", nullptr),  \
        ROW(316, 4, SFP_KIND_HEX32, "Rx_PWR(3)", "Rx_PWR-3", nullptr),                                         \
        ROW(320, 4, SFP_KIND_HEX32, "Rx_PWR(2)", "Rx_PWR-2", nullptr),                                         \
        ROW(324, 4, SFP_KIND_HEX32, "Rx_PWR(1)", "Rx_PWR-1", nullptr),                                         \
        ROW(328, 4, SFP_KIND_HEX32, "Rx_PWR(0)", "Rx_PWR-0", nullptr),                                         \
        ROW(332, 2, SFP_KIND_HEX16, "Tx_I(Slope)", "Tx_I_Slope", nullptr),                                     \
        ROW(334, 2, SFP_KIND_HEX16, "Tx_I(Offset)", "Tx_I_Offset", nullptr),                                   \
        ROW(336, 2, SFP_KIND_HEX16, "Tx_PWR(Slope)", "Tx_PWR_Slope", nullptr),                                 \
        ROW(338, 2, SFP_KIND_HEX16, "Tx_PWR(Offset)", "Tx_PWR_Offset", nullptr),                               \
        ROW(340, 2, SFP_KIND_HEX16, "T(Slope)", "T_Slope", nullptr),                                           \
        ROW(342, 2, SFP_KIND_HEX16, "T(Offset)", "T_Offset", nullptr),                                         \
        ROW(344, 2, SFP_KIND_HEX16, "V(Slope)", "V_Slope", nullptr),                                           \
        ROW(346, 2, SFP_KIND_HEX16, "V(Offset)", "V_Offset", nullptr), BARE(348, 3, SFP_KIND_SKIP, nullptr),   \
        ROW(351, 1, SFP_KIND_HEX_BYTES, "Checksum", "Checksum", nullptr),                                      \
        ROW(352, 1, SFP_KIND_HEX_BYTES, "Temperature MSB", "Temperature_MSB", nullptr),                        \
        ROW(353, 1, SFP_KIND_HEX_BYTES, "Temperature LSB", "Temperature_LSB", nullptr),                        \
        ROW(354, 1, SFP_KIND_HEX_BYTES, "Vcc MSB", "Vcc_MSB", nullptr),                                        \
        ROW(355, 1, SFP_KIND_HEX_BYTES, "Vcc LSB", "Vcc_LSB", nullptr),                                        \
        ROW(356, 1, SFP_KIND_HEX_BYTES, "TX Bias MSB", "TX_Bias_MSB", nullptr),                                \
        ROW(357, 1, SFP_KIND_HEX_BYTES, "TX Bias LSB", "TX_Bias_LSB", nullptr),                                \
        ROW(358, 1, SFP_KIND_HEX_BYTES, "TX Power MSB", "TX_Power_MSB", nullptr),                              \
        ROW(359, 1, SFP_KIND_HEX_BYTES, "TX Power LSB", "TX_Power_LSB", nullptr),                              \
        ROW(360, 1, SFP_KIND_HEX_BYTES, "RX Power MSB", "RX_Power_MSB", nullptr),                              \
        ROW(361, 1, SFP_KIND_HEX_BYTES, "RX Power LSB", "RX_Power_LSB", nullptr),                              \
        ROW(362, 1, SFP_KIND_HEX_BYTES, "Reserved MSB", "Reserved_MSB", nullptr),                              \
        ROW(363, 1, SFP_KIND_HEX_BYTES, "Reserved LSB", "Reserved_LSB", nullptr),                              \
        ROW(364, 1, SFP_KIND_HEX_BYTES, "Reserved MSB", "Reserved_MSB", nullptr),                              \
        ROW(365, 1, SFP_KIND_HEX_BYTES, "Reserved LSB", "Reserved_LSB", nullptr)

// Offsets 367 to 383, following the row for 366 that each table words itself. The alarm and
// warning rows are bare, because every flag in their tables has its own label and element. The
// skip rows at 370 and 371 keep the two bytes between alarms and warnings accounted for.
#define A2_FLAGS                                                                                               \
    BARE(367, 1, SFP_KIND_BIT_FLAGS, kWrapControl), BARE(368, 1, SFP_KIND_BIT_FLAGS, kAlarms112),              \
        BARE(369, 1, SFP_KIND_BIT_FLAGS, kAlarms113), BARE(370, 1, SFP_KIND_SKIP, nullptr),                    \
        BARE(371, 1, SFP_KIND_SKIP, nullptr), BARE(372, 1, SFP_KIND_BIT_FLAGS, kWarnings116),                  \
        BARE(373, 1, SFP_KIND_BIT_FLAGS, kWarnings117),                                                        \
        ROW(374, 1, SFP_KIND_BIT_FLAGS, "Extended Module Control:", "ExtendedModuleControl", kModuleControl),  \
        ROW(375, 1, SFP_KIND_BIT_FLAGS, "Extended Status Bytes:", "ExtendedStatusBytes", kExtStatus),          \
        ROW(376, 8, SFP_KIND_HEX_BYTES, "Vendor Specific", "VendorSpecific", nullptr)

} // namespace

// The library's rows: the 96 shared ones and 27 of its own. Rows are in display order and need not
// ascend or be unique: after 510 the last one returns to 509, so a position does not identify a
// row. Each field must end within SFP_DATA_SIZE, which nothing here checks; the furthest one ends
// at 511 of 512. A const array at namespace scope is visible to other source files only if an
// extern declaration comes before this definition.
const SfpFieldEntry kLibraryFields[] = {
    A0_HEAD(kEthernetSpeed, kLinkLength),
    ROW(64, 1, SFP_KIND_BIT_FLAGS, "Optional Transceiver Signals:", "OptionalTransceiverSignals", kOptions64),
    BARE(65, 1, SFP_KIND_BIT_FLAGS, kOptions65),
    ROW(66, 1, SFP_KIND_HEX_BYTES, "Signaling Rate Max", "SignalingRateMax", nullptr),
    ROW(67, 1, SFP_KIND_HEX_BYTES, "Signaling Rate Min", "SignalingRateMin", nullptr),
    A0_MIDDLE,
    ROW(149, 2, SFP_KIND_HEX_BYTES, "SFP Firmware Version", "SFPFirmwareVersion", nullptr),
    ROW(249, 2, SFP_KIND_HEX_BYTES, "MCU Firmware Version", "MCUFirmwareVersion", nullptr),
    ROW(253, 3, SFP_KIND_HEX_BYTES, "DSP Firmware Version", "DSPFirmwareVersion", nullptr),
    A2_HEAD,
    ROW(366, 1, SFP_KIND_BIT_FLAGS, "Status / Control Bits:", "StatusControlBits", kStatusControl),
    A2_FLAGS,
    ROW(386, 1, SFP_KIND_BIT_FLAGS, "TP1 to TP4 EWRAP Control", "TP1toTP4EWRAPControl", kEwrap),
    ROW(389, 1, SFP_KIND_BIT_FLAGS, "TP3 to TP2 OWRAP Control", "TP3toTP2OWRAPControl", kOwrap),
    ROW(480, 1, SFP_KIND_HEX_BYTES, "Electrical Output Tx Tap Pre3", "ElectricalOutputTxTapPre3", nullptr),
    ROW(481, 1, SFP_KIND_HEX_BYTES, "Electrical Output Tx Tap Pre2", "ElectricalOutputTxTapPre2", nullptr),
    ROW(482, 1, SFP_KIND_HEX_BYTES, "Electrical Output Tx Tap Pre1", "ElectricalOutputTxTapPre1", nullptr),
    ROW(483, 1, SFP_KIND_HEX_BYTES, "Electrical Output Tx Tap Main", "ElectricalOutputTxTapMain", nullptr),
    ROW(484, 1, SFP_KIND_HEX_BYTES, "Electrical Output Tx Tap Post1", "ElectricalOutputTxTapPost1", nullptr),
    ROW(496, 1, SFP_KIND_HEX_BYTES, "DSP Status Timing Control", "DSPStatusTimingControl", nullptr),
    ROW(497, 1, SFP_KIND_HEX_BYTES, "DSP Control", "DSPControl", nullptr),
    ROW(500, 1, SFP_KIND_HEX_BYTES, "FC 64G Mode Control", "FC64GModeControl", nullptr),
    ROW(501, 1, SFP_KIND_BIT_FLAGS, "LSN Control", "LSNControl", kLsnControl),
    ROW(502, 3, SFP_KIND_HEX_BYTES, "CDR Firmware Version", "CDRFirmwareVersion", nullptr),
    ROW(505, 1, SFP_KIND_HEX_BYTES, "Laser Version", "LaserVersion", nullptr),
    ROW(506, 1, SFP_KIND_HEX_BYTES, "TIA Version", "TIAVersion", nullptr),
    ROW(507, 1, SFP_KIND_HEX_BYTES, "CDR Version", "CDRVersion", nullptr),
    ROW(508, 1, SFP_KIND_HEX_BYTES, "HW Version", "HWVersion", nullptr),
    ROW(509, 1, SFP_KIND_HEX_BYTES, "MCU Version", "MCUVersion", nullptr),
    ROW(510, 1, SFP_KIND_HEX_BYTES, "PLP API Version", "PLPAPIVersion", nullptr),
    ROW(509, 1, SFP_KIND_HEX_BYTES, "Debug MCU Version", "DebugMCUVersion", nullptr),
    FIELDS_END,
};

// The daemon's rows: the 96 shared ones and 7 of its own. Some bytes are presented differently
// from the library: offset 149 is one 16-bit number here and two separate bytes there, byte 65 has
// its own "Options:" heading instead of a bare row, and 509 has another label. An edit to a shared
// macro changes this output as well as the library's.
const SfpFieldEntry kDaemonFields[] = {
    A0_HEAD(kDaemonEthernetSpeed, kDaemonLinkLength),
    ROW(64, 1, SFP_KIND_BIT_FLAGS, "Options:", "Options", kOptions64),
    ROW(65, 1, SFP_KIND_BIT_FLAGS, "Options:", "Options", kOptions65),
    ROW(66, 1, SFP_KIND_HEX_BYTES, "BR, max", "BR-Max", nullptr),
    ROW(67, 1, SFP_KIND_HEX_BYTES, "BR, min", "BR-Min", nullptr),
    A0_MIDDLE,
    ROW(149, 2, SFP_KIND_HEX16, "SFP Firmware Rev", "SFPFirmwareRev", nullptr),
    A2_HEAD,
    ROW(366, 1, SFP_KIND_BIT_FLAGS, "Status/Control Bits:", "StatusControlBits", kStatusControl),
    A2_FLAGS,
    ROW(509, 1, SFP_KIND_HEX_BYTES, "Vendor Specific Fw Rev", "VendorSpecificFwRev", nullptr),
    FIELDS_END,
};

// Stops the build when a row is added or lost by accident; the extra 1 is FIELDS_END. The count
// includes section and skip rows. It checks neither the order nor the contents, so swapped rows
// still pass.
static_assert(sizeof(kLibraryFields) / sizeof(kLibraryFields[0]) == 123 + 1, "the library's field table");
// A row added to a shared macro raises both counts, so this assertion and the one above must be
// changed together. A row added to one table affects only its own.
static_assert(sizeof(kDaemonFields) / sizeof(kDaemonFields[0]) == 103 + 1, "the daemon's field table");

// Counts rows by walking to the end mark, giving 123 for kLibraryFields and 103 for kDaemonFields.
// The pointer must not be null and the table must end with FIELDS_END, as no other bound stops the
// walk. A table holding only the end mark gives 0.
size_t field_rows(const SfpFieldEntry *fields)
{
    size_t n = 0;
    // Only -1 ends the walk, so section rows at -2 are counted. The int16_t cast in SFP_POS_END
    // matters: Position is signed, and a plain 0xFFFF would compare as 65535 and never match.
    while (fields[n].Position != SFP_POS_END)
        n++;
    return n;
}

} // namespace FCM_DECODER_NS
