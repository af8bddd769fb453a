// The daemon's build of the SFP and RDP decoders. Text goes into the
// caller's buffer, bounded by its size (appended; always terminated), and
// log lines to the daemon's log. The computed diagnostic values live in a
// record of the caller's, one per request.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../sfp_records.h"

namespace krbn_prvdr {

// Values, thresholds and calibration of one SFP block. Columns of
// getValueAt: 0 value, 1 status number, 2 high alarm, 3 high warning,
// 4 low warning, 5 low alarm; rows: 1 temperature (C), 2 voltage (V),
// 3 Tx bias (mA), 4 Tx power (mW), 5 Rx power (mW).
typedef SfpDmiValues DmiValues;

// The slope of external calibration from its word, the block's first byte
// in the low half (the provider's slope conversion).
typedef float (*SlopeBuilder)(uint16_t word);

void CalculateDMIData(DmiValues *values, const uint8_t *data, uint16_t size, SlopeBuilder slope);
float getValueAt(const DmiValues *values, uint32_t column, uint32_t row);
// "Normal", "Warning" or "Fault" (row 0: the text given).
const char *getDMIStatusAt(const DmiValues *values, uint32_t column, uint32_t row, const char *text);
uint32_t GetSFPTableBitValue(const uint8_t *data, uint16_t size, const char *name, uint32_t mask);
void PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t showMaker, char *text, size_t textSize);
void PrintSFP(const uint8_t *data, uint16_t size, char *text, size_t textSize);

// The RDP accept's descriptors as text; 0xFFFFFFFF for no buffer.
uint32_t KRBN_FC_PRVDR_ParseRDPData(const uint8_t *buffer, uint32_t length, char *text, size_t textSize);

} // namespace krbn_prvdr
