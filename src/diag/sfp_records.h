// The SFP transceiver block and the tables that describe its fields: one
// row per shown field (position, label, XML element, code table, length,
// display kind) and code tables naming byte values and bits.
#pragma once

#include <stdint.h>

#define SFP_DATA_SIZE 512 // A0h page, then A2h page

// Display kinds of a field row.
enum {
    SFP_KIND_BIT_CODES = 92,
    SFP_KIND_SECTION = 93,
    SFP_KIND_SKIP = 94,
    SFP_KIND_BIT_FLAGS = 95,
    SFP_KIND_BYTE_CODE = 96,
    SFP_KIND_HEX32 = 97,
    SFP_KIND_HEX16 = 98,
    SFP_KIND_HEX_BYTES = 99,
    SFP_KIND_TEXT = 100,
};

#define SFP_POS_SECTION ((int16_t)-2)
#define SFP_POS_END ((int16_t)-1) // 0xFFFF
#define SFP_CODE_END 0xFFFF

extern "C" {

// A byte value (byte codes) or a bit mask (bit kinds). XmlText is the text
// inside the field's element for byte codes (null: the label), the bit's
// open element for bit flags; XmlClose the bit's close element.
struct SfpCodeEntry {
    uint16_t Value;
    const char *Label;
    const char *XmlText;
    const char *XmlClose;
};

struct SfpFieldEntry {
    int16_t Position; // block offset; SFP_POS_SECTION, SFP_POS_END
    const char *Label;
    const char *XmlOpen; // section rows: the bare name
    const char *XmlClose;
    const SfpCodeEntry *CodeTable;
    uint16_t Length;
    uint16_t Kind;
};

// The command line's process-wide record of the last SFP read.
#define SFP_MESSAGE_SIZE 256
struct SfpDataRecord {
    uint32_t DataLength;
    uint32_t Status;
    char Message[SFP_MESSAGE_SIZE];
    uint32_t DataSize;
    uint8_t Data[SFP_DATA_SIZE];
};

// Values, thresholds and calibration of one SFP block, computed per call.
struct SfpDmiValues {
    float value[5][5]; // per quantity: value, high alarm, high warning, low warning, low alarm
    float slope[5];    // temperature, voltage, bias, transmitted power
    float offset[5];
    float rxPower[5];    // Rx_PWR(0) to Rx_PWR(4)
    uint16_t rxCount[5]; // the received-power counts behind value[4]
};

} // extern "C"
