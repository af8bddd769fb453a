// What the files of the firmware-area templates share: the reading loop
// over a template or ".dat" file, the adapter identity the builders
// check, and byte helpers.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "templates.h"

// One field line of a file as the reading loop meets it.
struct FwField {
    char *line;
    uint16_t cls;     // class bits of the line's classifier
    bool text;        // text field, else number field
    uint32_t offset;  // byte offset the field starts at
    uint32_t width;   // number field: bits
    uint32_t value;   // number field: the line's value; a visitor may replace it
    uint32_t size;    // text field: bytes
    const uint8_t *bytes; // once placed: the field's whole bytes (stored or not)
    uint32_t count;
};

// How a file is read: its classifier, the text scratch and what is stored.
struct FwReadRules {
    int32_t (*classify)(char *line);
    uint16_t (*cls)(void);
    uint32_t text_scratch;
    bool store_text;
    bool store_numbers;
};

// Rules of the builders' loop: everything stored, 512-byte text scratch.
FwReadRules fw_rules_firmware_area();
FwReadRules fw_rules_board_config();
FwReadRules fw_rules_jump_table();
FwReadRules fw_rules_hex32();

class FwVisitor {
  public:
    virtual ~FwVisitor() = default;
    // Before a field's bytes are stored; a non-zero status ends the reading.
    virtual uint32_t field(FwField &) { return 0; }
    // After the field is placed at its offset.
    virtual uint32_t placed(const FwField &) { return 0; }
};

// Opens a template or data file (no links, regular files only) and
// measures it as the builders do, reading it through in chunks: 0 with the
// file rewound, 1 not opened, 115 no memory, 2 read error, 13 empty.
// With `bytes`, what the measuring read reads is kept there too; without
// `out`, the file is closed.
uint32_t fw_open_measured(const char *path, uint32_t chunk, FILE **out, std::string *bytes = nullptr);

// The reading loop over an open file. Text fields over the scratch and
// fields that would be stored past `size` end it with 15, as does a
// number without a value or with more bits than its field. *end receives
// the byte offset after the last field.
uint32_t fw_read_fields(FILE *f, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                        uint32_t *end);
// fw_open_measured, then fw_read_fields, the file closed on every path.
uint32_t fw_read_file(const char *path, const FwReadRules &rules, uint8_t *buffer, uint32_t size, FwVisitor &v,
                      uint32_t *end);
// fw_read_file for a classifier that logs only the lines it leaves
// unclassified: inside a read scope a file's lines are taken apart once
// and handed again to each later read of the same bytes and rules.
uint32_t fw_read_file_kept(const char *path, const FwReadRules &rules, uint8_t *buffer, uint32_t size,
                           FwVisitor &v, uint32_t *end);

// The value of a number field line; false when it has none.
bool fw_line_value(const char *line, uint32_t *value);
// The range maximum of a number field line (0 without "-").
uint32_t fw_range_max(const char *line, int32_t index);
// Packs a checked value as getFwAreaDataNumBufSize packs a line's value.
uint32_t fw_pack(uint32_t value, uint32_t width, uint8_t pending_byte, uint32_t pending_bits);
// Significant bits of a value.
uint32_t fw_bits_of(uint32_t v);

// The adapter's subsystem ids (NVRAM parameters 127 and 128): 0, or 8 when
// one is not a 16-bit id (a failed read hands its status back as the value).
uint32_t fw_adapter_ids(const CoreDevice *dev, uint32_t *ssvid, uint32_t *ssdid);

// Region and chip-kind rules shared by the checks and the builders.
bool fw_preload_region(uint32_t region);
bool fw_board_region(uint32_t region);
bool fw_wildcard(uint32_t id); // 0 or 0xFFFF
bool fw_version_refused(uint32_t kind, uint32_t revision, uint32_t major);
// 1 match, 0 mismatch, -1 no test for the chip kind (or at that offset).
int fw_preload_signature_ok(uint32_t kind, uint32_t sig);
int fw_board_serdes_signature_ok(uint32_t kind, uint32_t offset, uint32_t sig);

uint32_t fw_le32(const uint8_t *p);
void fw_put_le32(uint8_t *p, uint32_t v);
// The area's 32-bit checksum over [from, to), stored little-endian at `at`
// after its four bytes are zeroed; nothing outside `size` is touched.
uint32_t fw_store_checksum(uint8_t *buffer, uint32_t size, uint32_t at, uint32_t from, uint32_t to);

// Fields of the four bytes at `base` give their last byte to a signature
// taken from the stored bytes, for an area without a marked signature.
struct FwAltSignature {
    uint32_t base = 0;
    uint8_t bytes[4] = {0, 0, 0, 0};
    void feed(const FwField &f)
    {
        if (f.count > 0 && f.offset >= base && f.offset - base < 4)
            bytes[f.offset - base] = f.bytes[f.count - 1];
    }
    uint32_t value() const { return fw_le32(bytes); }
};

// Checksum fields and the SerDes start of an area read field by field: the
// first checksum field, the last one after it, and for two-part areas the
// SerDes part's start and alternate signature.
struct FwAreaSums {
    uint32_t serdes_start = 0; // expected start; 0 for a one-part area
    bool start_seen = false;
    bool first_sum = false, later_sum = false;
    uint32_t first_at = 0, later_at = 0;
    FwAltSignature alt;

    void checksum_field(uint32_t offset);
    void placed(const FwField &f);
    // One checksum over [0, end) at the last checksum field.
    uint32_t store_whole(uint8_t *buffer, uint32_t size, uint32_t end) const;
    // The board part [0, start) at the first field, the SerDes part
    // [start, end) at the later one; start 0 when no field began there.
    uint32_t store_two_parts(uint8_t *buffer, uint32_t size, uint32_t end) const;
};

// The SerDes start of a two-part area by chip kind (2048, 4608), else 0.
uint32_t fw_serdes_start_of(uint32_t kind);
// The alternate signature test of a two-part area; -1 for other kinds.
int fw_serdes_part_signature_ok(uint32_t kind, uint32_t sig);

// updateFwAreaBuffer, telling where the checksum field it found lies and
// where the fields end, so a caller that changes bytes afterwards can
// store the sum again.
struct FwAreaBuilt {
    bool has_checksum = false;
    uint32_t checksum_at = 0;
    uint32_t end = 0;
};
uint32_t fw_build_area(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size, uint32_t region,
                       FwAreaBuilt *built);
