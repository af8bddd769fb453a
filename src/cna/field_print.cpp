// The field-table printers: a walk over a statistics, log or panic-log
// buffer that prints each field as a text line or an XML element, and the
// helpers that fetch one field's value or text. Every number is read
// little-endian; no field is read past the size the walk was given.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <string>

#include "../cli/state/option_state.h"
#include "cna.h"

namespace {

bool xml() { return bXmlOutPut != 0; }

void outf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// One call yields at most 255 characters; vsnprintf drops the rest, so longer output has to be
// split over several calls.
void outf(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

// Table texts may be null, and passing null to %s is undefined, so they go through here first.
const char *text_of(const char *s) { return s != nullptr ? s : ""; }

// The width must not exceed 8, or the shift would reach the size of the 64-bit result.
uint64_t le_value(const uint8_t *p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; i++)
        v |= (uint64_t)p[i] << (8 * i);
    return v;
}

// Names are right-aligned to 21 characters and followed by a colon and a blank, so values start in
// column 24. The form must hold exactly one %s.
void label(const FieldTableEntry *r, const char *xml_form = "%21s")
{
    if (xml())
        outf(xml_form, text_of(r->XmlOpen));
    else
        outf("%21s: ", text_of(r->Name));
}

// Prints nothing in text mode, so printers can call it without testing the output kind.
void close_tag(const FieldTableEntry *r, const char *form = "%21s")
{
    if (xml())
        outf(form, text_of(r->XmlClose));
}

const FieldCodeEntry *code_for(const FieldCodeEntry *codes, uint8_t value)
{
    // The codes must not be null. A byte can never equal 0xFFFF, so the end entry is reached only
    // when no code matches.
    const FieldCodeEntry *e = codes;
    for (; e->Code != 0xFFFF; e++)
        if (e->Code == value)
            return e;
    return e; // the end entry carries the texts of an unlisted value
}

void copy_text(char *text, size_t size, const char *value)
{
    // snprintf terminates even a cut text. A null or zero-sized target is left alone.
    if (text != nullptr && size > 0)
        snprintf(text, size, "%s", value);
}

// How many bytes a row reads.
unsigned width_of(const FieldTableEntry *r)
{
    // Numbers and bit tables have a fixed width whatever their Size says; the other types trust
    // Size. The bounds checks in the walk and the lookups depend on this matching what the
    // printers read.
    switch (r->Type) {
    case FIELD_U64: return 8;
    case FIELD_U32: return 4;
    case FIELD_U16: return 2;
    case FIELD_BIT_TABLE:
    case FIELD_BIT_TABLE_CODE: return 1;
    default: return r->Size;
    }
}

// Full prints all types but time stamps, Network adds those, and Reduced keeps headings, 32-bit
// and 64-bit counters and raw fields, with headings shown in XML only.
enum class Walk { Full, Reduced, Network };

// Checks each row against the buffer before handing it on. The field printers get no size, so this
// is where their reads are bounded, and a new type needs its width in width_of.
void walk(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table, Walk kind)
{
    if (buffer == nullptr || table == nullptr)
        return;
    // Holds the open XML group's name. Groups are not nested: a new heading closes the one before
    // it.
    std::string group;
    for (const FieldTableEntry *r = table; r->Offset != FIELD_END_OFFSET; r++) {
        // Headings have offsets that turn negative here, so they pass the bounds test and print
        // even if the buffer is short.
        int16_t at = (int16_t)r->Offset;
        // A row outside the buffer ends the walk: one that starts past it,
        // and one whose field would run past it.
        if (at >= 0 && ((uint32_t)at >= size || (uint32_t)at + width_of(r) > size))
            break;
        // The type is changed only in this local copy; the shared table stays as it is.
        uint16_t type = r->Type;
        if (kind == Walk::Reduced && type != FIELD_GROUP && type != FIELD_U64 && type != FIELD_U32 &&
            type != FIELD_RAW)
            type = 0;
        switch (type) {
        case FIELD_TIME_STAMP: {
            if (kind != Walk::Network) {
                outf(xml() ? "<Incorrect Data Type>" : "Incorrect Data Type\n");
                break;
            }
            // The stamp is the time of printing and uses nothing from the buffer.
            time_t now = time(nullptr);
            // ctime_r needs at least 26 bytes and ends its text with a newline, which puts the
            // closing DateTime tag on its own line.
            char when[64] = "";
            ctime_r(&now, when);
            if (xml())
                outf("\n<DateTime>\n%s</DateTime>\n", when);
            else
                outf("\n%s\n", when);
            break;
        }
        case FIELD_GROUP:
            if (xml()) {
                if (!group.empty())
                    outf("</%s>", group.c_str());
                // The closing tag is built from this same name, not from XmlClose. The DCE heading
                // thus opens <DCEStatistics> and later closes </DCEStatistics>.
                group = text_of(r->XmlOpen);
                outf("<%s>", group.c_str());
            } else if (kind != Walk::Reduced) {
                outf("%s\n", text_of(r->Name));
            }
            break;
        case FIELD_BIT_TABLE_CODE: {
            // The helper is given no length and assumes 256 bytes, so this array must not shrink.
            // It starts empty so that a field with no bits set prints no text.
            char line[256] = "";
            if (xml()) {
                outf("%22s", text_of(r->XmlOpen));
                Corvo_PrintBitTableDataCode(r, buffer, line);
                outf("%22s", text_of(r->XmlClose));
            } else {
                outf("%21s: ", text_of(r->Name));
                Corvo_PrintBitTableDataCode(r, buffer, line);
                outf("\n");
            }
            break;
        }
        case FIELD_NONE: break;
        case FIELD_BIT_TABLE:
            outf("%22s", xml() ? text_of(r->XmlOpen) : text_of(r->Name));
            Corvo_PrintBitTableData(r, buffer);
            if (xml())
                outf("%22s", text_of(r->XmlClose));
            break;
        case FIELD_BYTE_TABLE: Corvo_PrintByteTableData(r, buffer); break;
        case FIELD_U64: Corvo_PrintByteData(r, buffer, 8); break;
        case FIELD_U32: Corvo_PrintByteData(r, buffer, 4); break;
        case FIELD_U16: Corvo_PrintByteData(r, buffer, 2); break;
        case FIELD_RAW: Corvo_PrintRawData(r, buffer); break;
        case FIELD_TEXT: Corvo_PrintAsciiData(r, buffer); break;
        default: outf(xml() ? "<Incorrect Data Type>" : "Incorrect Data Type\n"); break;
        }
    }
    // Runs after an early stop as well, so a short buffer still gives a closed group.
    if (xml() && !group.empty())
        outf("</%s>", group.c_str());
}

} // namespace

// This printer and the three after it run the same full walk; the table passed in makes the
// difference.
ZC_EXPORT void PrintASICLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Full);
}
ZC_EXPORT void PrintLIFStatisticsCPU(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Full);
}
ZC_EXPORT void PrintEthernetLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Full);
}
ZC_EXPORT void PrintFCStatistics(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Full);
}
// Drops the heading line in text mode, so the caller has to print its own title.
ZC_EXPORT void PrintCNAStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Reduced);
}
// The only printer whose walk shows time stamp rows.
ZC_EXPORT void PrintNSLLIFStats(const uint8_t *buffer, uint16_t size, const FieldTableEntry *table)
{
    walk(buffer, size, table, Walk::Network);
}

// Reads width bytes at the row's offset and prints them as one unsigned decimal. The caller must
// have checked that they lie inside the buffer; any width but 2, 4 or 8 prints nothing.
ZC_EXPORT void Corvo_PrintByteData(const FieldTableEntry *r, const uint8_t *buffer, uint32_t width)
{
    if (r == nullptr || buffer == nullptr || (width != 8 && width != 4 && width != 2))
        return;
    label(r);
    outf("%llu", (unsigned long long)le_value(buffer + r->Offset, width));
    close_tag(r);
    outf("\n");
}

// Works in two ways: a nonzero print writes all the bytes and returns 0, while zero prints nothing
// and returns a number made from the field's last byte.
ZC_EXPORT uint32_t Corvo_GetRawData(const FieldTableEntry *r, const uint8_t *buffer, uint32_t print)
{
    if (r == nullptr || buffer == nullptr || r->Size == 0)
        return 0;
    const uint8_t *p = buffer + r->Offset;
    if (print == 0) {
        char hex[8];
        snprintf(hex, sizeof hex, "%x", p[r->Size - 1]);
        return hexToDec(hex);
    }
    for (uint16_t i = 0; i < r->Size; i++) {
        outf("0x%02x ", p[i]);
        // Breaks the line after every eighth byte except the last of the field, so 16 bytes give
        // one break. The 23 blanks match the 21-character name with its colon and blank.
        if ((i + 1) % 8 == 0 && i + 1 < r->Size)
            outf("\n%23s", "");
    }
    return 0;
}

ZC_EXPORT void Corvo_PrintRawData(const FieldTableEntry *r, const uint8_t *buffer)
{
    if (r == nullptr || buffer == nullptr)
        return;
    label(r, "%21s ");
    Corvo_GetRawData(r, buffer, 1);
    outf("\n");
    close_tag(r);
}

ZC_EXPORT char *Corvo_GetAsciiData(const FieldTableEntry *r, const uint8_t *buffer, char *out, uint32_t out_size)
{
    if (r == nullptr || buffer == nullptr || out == nullptr || out_size == 0)
        return nullptr;
    // One byte is kept for the terminator: a 40-byte field into a 32-byte area copies 31. The
    // field itself need not be terminated.
    uint32_t n = r->Size < out_size - 1 ? r->Size : out_size - 1;
    memcpy(out, buffer + r->Offset, n);
    out[n] = '\0';
    return out;
}

ZC_EXPORT void Corvo_PrintAsciiData(const FieldTableEntry *r, const uint8_t *buffer)
{
    if (r == nullptr || buffer == nullptr)
        return;
    // Limits the printed text to 31 characters, however long the field is.
    char text[32] = "";
    label(r);
    Corvo_GetAsciiData(r, buffer, text, sizeof text);
    outf("%s ", text);
    close_tag(r);
}

ZC_EXPORT char *Corvo_GetByteData(const FieldTableEntry *r, const uint8_t *buffer, uint32_t width, uint32_t index,
                                  char *text, uint32_t text_size)
{
    // The index must lie inside both the width asked for and the field; otherwise the text stays
    // as the caller left it.
    if (r == nullptr || buffer == nullptr || text == nullptr || index >= width || index >= r->Size)
        return text;
    // There is no zero padding, so a byte of 0x0A gives "a".
    snprintf(text, text_size, "%x", buffer[r->Offset + index]);
    return text;
}

ZC_EXPORT void Corvo_PrintByteTableData(const FieldTableEntry *r, const uint8_t *buffer)
{
    if (r == nullptr || buffer == nullptr)
        return;
    label(r);
    if (r->Codes != nullptr) {
        const uint8_t *p = buffer + r->Offset;
        // The row at offset 9 also shows its bytes in hex, ahead of the text.
        if (r->Offset == 9)
            for (uint16_t i = 0; i < r->Size; i++)
                outf("%02x ", p[i]);
        // Only the field's first byte selects the text, even if the field is longer.
        const FieldCodeEntry *e = code_for(r->Codes, p[0]);
        outf("%s\n", xml() ? text_of(e->XmlOpen) : text_of(e->Name));
    }
    close_tag(r);
}

// Prints one line per entry whether or not its bit is set. For the byte 0x05, masks 1, 2 and 4
// show 0x1, 0x0 and 0x1.
ZC_EXPORT void Corvo_PrintBitTableData(const FieldTableEntry *r, const uint8_t *buffer)
{
    if (r == nullptr || buffer == nullptr || r->Codes == nullptr)
        return;
    uint8_t value = buffer[r->Offset];
    for (const FieldCodeEntry *e = r->Codes; e->Code != 0xFFFF; e++) {
        // The first entry continues the line on which the walk printed the label; later ones are
        // indented by its 22 columns.
        if (e != r->Codes)
            outf("\n%22s", "");
        uint32_t bit = (value & e->Code) != 0 ? 1 : 0;
        if (xml())
            outf("%s 0x%x %s", text_of(e->XmlOpen), bit, text_of(e->XmlClose));
        else
            outf("-%s: 0x%x", text_of(e->Name), bit);
    }
    outf("\n");
}

ZC_EXPORT char *Corvo_GetBitDataCodeTable(const FieldTableEntry *r, const uint8_t *buffer,
                                          const FieldCodeEntry *codes, char *text, uint32_t join, uint32_t size)
{
    if (r == nullptr || buffer == nullptr || codes == nullptr || text == nullptr || size == 0)
        return text;
    uint8_t value = buffer[r->Offset];
    bool first = true;
    // Starting from the caller's text means that text is kept when no bit is set. The first set
    // bit replaces it.
    std::string out = text;
    for (const FieldCodeEntry *e = codes; e->Code != 0xFFFF; e++) {
        if ((value & e->Code) == 0)
            continue;
        std::string piece = std::string(text_of(e->Name)) + ", ";
        // With join set, the names of all set bits are strung together in table order; without it
        // each name replaces the one before, so the last set bit wins.
        out = join != 0 && !first ? out + piece : piece;
        first = false;
    }
    // The code text keeps to its area: 44 characters at the most.
    if (out.size() > 44)
        out.resize(44);
    copy_text(text, size, out.c_str());
    TrimBuf(text, ' ');
    return text;
}

ZC_EXPORT void Corvo_PrintBitTableDataCode(const FieldTableEntry *r, const uint8_t *buffer, char *line)
{
    if (r == nullptr || buffer == nullptr || line == nullptr || r->Codes == nullptr)
        return;
    // The fixed 256 is a promise about the caller's line, which must be at least that long.
    Corvo_GetBitDataCodeTable(r, buffer, r->Codes, line, 1, 256);
    outf("%s", line);
}

ZC_EXPORT char *Corvo_GetByteTableDataCode(const FieldTableEntry *r, const uint8_t *buffer,
                                           const FieldCodeEntry *codes, char *text, uint32_t size)
{
    if (r == nullptr || buffer == nullptr || codes == nullptr || text == nullptr)
        return text;
    copy_text(text, size, text_of(code_for(codes, buffer[r->Offset])->Name));
    return text;
}

ZC_EXPORT char *Corvo_PrintByteTableDataCode(const FieldTableEntry *r, const uint8_t *buffer,
                                             const FieldCodeEntry *codes)
{
    if (r == nullptr || buffer == nullptr || codes == nullptr)
        return nullptr;
    // The caller owns the returned text and must release it. Names are cut to 31 characters.
    char *text = static_cast<char *>(CoreZMalloc(32));
    if (text == nullptr)
        return nullptr;
    Corvo_GetByteTableDataCode(r, buffer, codes, text, 32);
    close_tag(r);
    return text;
}

// Finds the first row with this name, ignoring case. Rows are checked in table order, so one that
// lies outside the buffer ends the search even if the wanted row comes later.
ZC_EXPORT const FieldTableEntry *Corvo_GetFieldEntry(const uint8_t *buffer, uint32_t size, const char *name,
                                                     const FieldTableEntry *table)
{
    if (buffer == nullptr || name == nullptr || table == nullptr)
        return nullptr;
    for (const FieldTableEntry *r = table; r->Offset != FIELD_END_OFFSET; r++) {
        int16_t at = (int16_t)r->Offset;
        if (at >= 0 && ((uint32_t)at >= size || (uint32_t)at + width_of(r) > size))
            return nullptr;
        if (r->Name != nullptr && strcasecmp(r->Name, name) == 0)
            return r;
    }
    return nullptr;
}

ZC_EXPORT uint32_t Corvo_getDataValue(const uint8_t *buffer, uint32_t size, const char *name,
                                      const FieldTableEntry *table)
{
    const FieldTableEntry *r = Corvo_GetFieldEntry(buffer, size, name, table);
    // A result of 0 can mean a field that was not found as well as a field holding zero.
    return r != nullptr ? Corvo_GetRawData(r, buffer, 0) : 0;
}

// The row is found by its offset, but the type argument, not the row's own, decides how it is
// turned into text. On failure the text is returned unchanged.
ZC_EXPORT char *Corvo_GetFieldData(const uint8_t *buffer, uint32_t size, const FieldCodeEntry *codes, uint16_t type,
                                   uint16_t offset, char *text, uint32_t text_size, const FieldTableEntry *table)
{
    if (buffer == nullptr || text == nullptr || table == nullptr)
        return text;
    const FieldTableEntry *r = table;
    for (; r->Offset != FIELD_END_OFFSET && r->Offset != offset; r++) {
    }
    // Also catches a table without this offset; the end row must never be used as a field.
    if (r->Offset == FIELD_END_OFFSET || (uint32_t)offset + width_of(r) > size)
        return text;
    switch (type) {
    case FIELD_BIT_TABLE_CODE: return Corvo_GetBitDataCodeTable(r, buffer, codes, text, 1, text_size);
    case FIELD_U64:
    case FIELD_U32:
    case FIELD_U16: {
        unsigned width = type == FIELD_U64 ? 8 : type == FIELD_U32 ? 4 : 2;
        // The first check used the row's own width. The requested type may be wider, such as 8
        // bytes asked of a 4-byte row, so the end is checked again.
        if ((uint32_t)offset + width > size)
            return text;
        std::string out;
        char hex[4];
        for (unsigned i = 0; i < width; i++) {
            // Bytes are joined as hex in buffer order, so 10 27 gives "1027", not the number
            // 10000. Two digits and the terminator fit the four-byte array.
            snprintf(hex, sizeof hex, "%x", buffer[offset + i]);
            out += hex;
        }
        copy_text(text, text_size, out.c_str());
        return text;
    }
    case FIELD_TEXT: {
        // Text passes through this area, so at most 255 characters survive before text_size cuts
        // further.
        char area[256];
        if (Corvo_GetAsciiData(r, buffer, area, sizeof area) != nullptr)
            copy_text(text, text_size, area);
        return text;
    }
    // These known types have no text form here and return quietly; a type missing from the switch,
    // such as a time stamp, prints a message.
    case FIELD_GROUP:
    case FIELD_NONE:
    case FIELD_BIT_TABLE:
    case FIELD_BYTE_TABLE:
    case FIELD_RAW: return text;
    default: outf("Incorrect Data Type\n"); return text;
    }
}
