// The decoder core of SFP blocks and RDP accepts, shared by the library's
// build and the daemon's: the style says where text and log lines go and
// which of the two formats is written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "sfp_records.h"

// The daemon's static build places the core in a namespace of its own, so
// it never meets the library's copy.
#ifndef FCM_DECODER_NS
#define FCM_DECODER_NS fcm_decoder
#endif

namespace FCM_DECODER_NS {

// Where the text goes: a growing string, or the caller's buffer bounded by
// its size (always terminated; what does not fit is cut).
class Out {
public:
    explicit Out(std::string *text) : m_text(text) {}
    Out(char *buffer, size_t size);
    void put(const char *s);
    void print(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

private:
    std::string *m_text = nullptr;
    char *m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_len = 0;
};

// The slope of external calibration from its two bytes, first byte high.
typedef float (*SlopeBuilder)(uint16_t word);

struct Style {
    const SfpFieldEntry *fields;
    bool daemon; // the daemon's formats (29 columns, its hex bytes, no tabs, "%d")
    bool xml;
    void (*log)(const char *line);
    SlopeBuilder slope;
    const char *prefix; // of the RDP decoders' names in the log ("" or the provider's)
};

void log(const Style &st, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

extern const SfpFieldEntry kLibraryFields[];
extern const SfpFieldEntry kDaemonFields[];
size_t field_rows(const SfpFieldEntry *fields); // rows before the end row

// Field access.
const SfpFieldEntry *GetFieldEntry(const Style &st, const uint8_t *data, uint16_t size, const char *name);
char *GetFieldData(const Style &st, Out &out, const uint8_t *data, uint16_t size, const SfpCodeEntry *table,
                   uint16_t kind, int16_t position, char *text, size_t text_size);
uint32_t GetRawData(Out *out, const Style &st, const SfpFieldEntry *entry, const uint8_t *data, int print);
uint32_t getDataValue(const Style &st, const uint8_t *data, uint16_t size, const char *name);
char *GetAsciiData(const SfpFieldEntry *entry, const uint8_t *data, char *out);
char *GetBitDataCodeTable(const Style &st, const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table,
                          char *out, size_t out_size, int all);
char *GetByteTableDataCode(const Style &st, const SfpFieldEntry *entry, const uint8_t *data,
                           const SfpCodeEntry *table, char *out, size_t out_size);
uint32_t GetSFPTableBitValue(const Style &st, const uint8_t *data, uint16_t size, const char *name, uint32_t mask);
void PrintSFPBitFlags(const Style &st, Out &out, const SfpFieldEntry *entry, const uint8_t *data);

// The field dump of both pages.
void PrintSFP(const Style &st, Out &out, const uint8_t *data, uint16_t size);
// The media summary.
void PrintMediaInformation(const Style &st, Out &out, const uint8_t *data, uint16_t size, uint32_t show_maker);

// Digital diagnostics, computed into a record of the caller's.
typedef SfpDmiValues DmiValues;
void CalculateDMIData(const Style &st, DmiValues &v, const uint8_t *data, uint16_t size);
float getValueAt(const DmiValues &v, uint32_t column, uint32_t row);
const char *getDMIStatusAt(const DmiValues &v, uint32_t column, uint32_t row, const char *unchanged);
float int_bits_to_float(uint32_t bits);
float buildSlope(uint16_t word);
float VoltageCalc(const char *hex);
float TxBiasCalc(const char *hex);
float TxRxPowerCalc(const char *hex);

// RDP accepts. The parser reads no byte at or beyond length; isCisco is
// left alone by the daemon's build (no vendor pass).
uint32_t ParseRDPDataBuffer(const Style &st, Out &out, const uint8_t *buffer, uint32_t length, uint32_t *isCisco);
uint32_t DecodePortSpeedCapabilities(uint16_t bits, char *out, uint32_t out_size);
uint32_t DecodePortOperatingSpeed(uint16_t bits);
void DecodeSFPFlagInfo(const Style &st, Out &out, uint16_t flags);
void DecodePNPortPhysicalType(const Style &st, Out &out, uint32_t word);
float CalculateVoltage(uint16_t count);
float CalculateTxBias(uint16_t count);
float CalculateTxRxPower(uint16_t count);
float CalculateTemperature(uint16_t value);

} // namespace FCM_DECODER_NS
