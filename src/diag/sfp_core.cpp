// The SFP decoder core: field access, the field dump, the media summary and
// the digital diagnostics of a 512-byte SFP block (A0h page, then A2h).
#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "../cli/frame/xml_frame.h"
#include "../core/core.h"
#include "fcm/zastrel_ids.h"
#include "decoder.h"

namespace FCM_DECODER_NS {

// Appends to whatever text the buffer already holds, so several writers can share one caller's
// buffer in turn. The buffer must therefore contain a terminated string, even an empty one, before
// it is passed in.
Out::Out(char *buffer, size_t size) : m_buffer(buffer), m_size(size)
{
    if (m_buffer != nullptr && m_size > 0) {
        m_len = strnlen(m_buffer, m_size);
        // A buffer with no terminator gives up its last byte for one: with size 8 and eight
        // nonzero bytes, m_len becomes 7 and byte 7 is zeroed. This sets up the rule that put
        // relies on, that m_len stays at or below m_size - 1.
        if (m_len == m_size)
            m_buffer[--m_len] = '\0';
    }
}

// A string target takes the text whole and wins over the buffer. The buffer form cuts silently at
// its end, so callers get no sign of lost output.
void Out::put(const char *s)
{
    if (s == nullptr)
        return;
    if (m_text != nullptr) {
        m_text->append(s);
        return;
    }
    if (m_buffer == nullptr || m_size == 0)
        return;
    size_t n = strlen(s);
    // One byte is held back for the terminator: size 16 with 10 characters written leaves room for
    // 5. The subtraction cannot wrap while m_len is at most m_size - 1.
    size_t room = m_size - 1 - m_len;
    if (n > room)
        n = room;
    memcpy(m_buffer + m_len, s, n);
    m_len += n;
    m_buffer[m_len] = '\0';
}

// One call yields at most 1023 characters, even when the target is an unbounded string. Text that
// may be longer has to go through put.
void Out::print(const char *fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    put(line);
}

// Without a log sink nothing is formatted, though callers still evaluate their arguments. A
// message is cut at 255 characters.
void log(const Style &st, const char *fmt, ...)
{
    if (st.log == nullptr)
        return;
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    st.log(line);
}

namespace {

// Section and end rows are marked by special Position values, so these tests must come before
// Position is used as an offset.
bool is_section(const SfpFieldEntry *e) { return e->Position == SFP_POS_SECTION; }
bool is_end(const SfpFieldEntry *e) { return e->Position == SFP_POS_END; }
// A row that the size leaves out (wholly or in part) is absent.
bool beyond(const SfpFieldEntry *e, uint16_t size) { return e->Position + (int)e->Length > (int)size || e->Position >= (int)size; }

// The label column. With the ": " that follows a label it makes 31 or 32 characters, which the
// continuation indent in GetRawData and the titles in PrintMediaInformation also use; change them
// together.
int width(const Style &st) { return st.daemon ? 29 : 30; }

// The named row when the size admits it, else none.
const SfpFieldEntry *find_field(const Style &st, const uint8_t *data, uint16_t size, const char *name)
{
    // GetFieldEntry also returns the row where its walk stopped, so a non-null result is no proof
    // of a match. The name is compared again here, after the marker rows and those outside the
    // size are ruled out.
    const SfpFieldEntry *e = GetFieldEntry(st, data, size, name);
    if (e == nullptr || is_end(e) || is_section(e) || beyond(e, size) || strcasecmp(e->Label, name) != 0)
        return nullptr;
    return e;
}

void hex_digits(Out &out, const uint8_t *p, uint16_t n)
{
    for (uint16_t i = 0; i < n; i++)
        out.print("%02x", p[i]);
}

// Escapes in XML mode alone, so callers can use it for both forms of output.
std::string xml_text(const Style &st, const char *s) { return st.xml ? cli_xml::escape(s) : std::string(s); }

} // namespace

// Returns the matching row, or else the row that ended the walk: the first one starting at or past
// size, or the end row. Stopping early is right because the table's rows are expected in ascending
// Position. Callers must check which of these they got, as find_field does.
const SfpFieldEntry *GetFieldEntry(const Style &st, const uint8_t *, uint16_t size, const char *name)
{
    const SfpFieldEntry *e = st.fields;
    for (; !is_end(e); e++) {
        if (is_section(e))
            continue;
        if (e->Position >= (int)size)
            return e;
        if (name != nullptr && strcasecmp(e->Label, name) == 0)
            return e;
    }
    return e;
}

// Has two modes: with print zero it returns the field as a number and ignores out; otherwise it
// writes the bytes to out and returns 0.
uint32_t GetRawData(Out *out, const Style &st, const SfpFieldEntry *entry, const uint8_t *data, int print)
{
    if (entry == nullptr || data == nullptr || entry->Position < 0)
        return 0;
    const uint8_t *p = data + entry->Position;
    if (print == 0) {
        uint32_t v = 0;
        // The first byte is the most significant: 0x12 0x34 gives 0x1234. In a field longer than
        // four bytes the earlier ones are shifted out and the last four remain.
        for (uint16_t i = 0; i < entry->Length; i++)
            v = v << 8 | p[i];
        return v;
    }
    if (out == nullptr)
        return 0;
    const int blanks = st.daemon ? 31 : 32;
    for (uint16_t i = 0; i < entry->Length; i++) {
        out->print(st.daemon ? "0x%02x  " : "0x%02x ", p[i]);
        // Breaks the line after each eighth byte unless it is the last, so a 16-byte field takes
        // two lines and leaves no blank one. The indent puts the next bytes under the first.
        if ((i + 1) % 8 == 0 && i + 1 != entry->Length)
            out->print("\n%*s", blanks, "");
    }
    return 0;
}

// An absent field gives 0, the same as a stored zero; find_field returns null for it and
// GetRawData accepts that.
uint32_t getDataValue(const Style &st, const uint8_t *data, uint16_t size, const char *name)
{
    return GetRawData(nullptr, st, find_field(st, data, size, name), data, 0);
}

// Out must hold Length + 1 bytes and no fewer than two, since the field is copied whole and then
// terminated.
char *GetAsciiData(const SfpFieldEntry *entry, const uint8_t *data, char *out)
{
    if (entry == nullptr || out == nullptr || data == nullptr)
        return nullptr;
    memcpy(out, data + entry->Position, entry->Length);
    out[entry->Length] = '\0';
    bool any = false;
    // The scan ends at the first zero byte, so letters behind one do not count. A field with no
    // letter or digit, such as one filled with spaces, is replaced by "0".
    for (const char *c = out; *c != '\0'; c++)
        if (isalnum((unsigned char)*c))
            any = true;
    if (!any)
        strcpy(out, "0");
    return out;
}

// Turns the set bits of one byte into text. With all nonzero it joins the labels of all matching
// rows with ", "; with all zero it picks the one label with the highest leading number. A zero
// byte or a null table gives an empty string.
char *GetBitDataCodeTable(const Style &st, const SfpFieldEntry *entry, const uint8_t *data, const SfpCodeEntry *table,
                          char *out, size_t out_size, int all)
{
    if (entry == nullptr || out == nullptr || out_size == 0)
        return nullptr;
    uint8_t b = data[entry->Position];
    log(st, "GetBitDataCodeTable: Buf[IndxTbl->Offset]=0x%x", b);
    out[0] = '\0';
    if (b == 0 || table == nullptr)
        return out;
    std::string list;
    const char *best = nullptr;
    long best_num = 0;
    for (const SfpCodeEntry *c = table; c->Value != SFP_CODE_END; c++) {
        if ((b & c->Value) == 0)
            continue;
        if (all != 0) {
            if (!list.empty())
                list += ", ";
            list += c->Label;
            continue;
        }
        char *rest = nullptr;
        long num = strtol(c->Label, &rest, 10);
        log(st, "GetBitDataCodeTable: DataTable=%s", c->Label);
        if (rest != nullptr && *rest != '\0')
            log(st, "GetBitDataCodeTable: Integer part =%s", rest);
        log(st, "GetBitDataCodeTable: DataTable->Value=0x%x", (unsigned)num);
        // Equal numbers go to the later row. Labels that start with a letter parse as 0, so for
        // them table order is the priority: 0x0C in kMediaCodes matches "M5", then "M6", and
        // yields "M6".
        if (best == nullptr || num >= best_num) {
            best = c->Label;
            best_num = num;
        }
    }
    snprintf(out, out_size, "%s", all != 0 ? list.c_str() : (best != nullptr ? best : ""));
    return out;
}

// Looks for an exact byte value, not for bits. When nothing matches, the loop stops on the end row
// and its label is used as the default, so a table passed here needs a label on its end row.
char *GetByteTableDataCode(const Style &st, const SfpFieldEntry *entry, const uint8_t *data,
                           const SfpCodeEntry *table, char *out, size_t out_size)
{
    if (entry == nullptr)
        return nullptr;
    if (table == nullptr || out == nullptr || out_size == 0)
        return out;
    uint8_t b = data[entry->Position];
    log(st, "GetByteTableDataCode: Buf[IndxTbl->Offset]=0x%x", b);
    const SfpCodeEntry *c = table;
    for (; c->Value != SFP_CODE_END; c++) {
        log(st, "GetByteTableDataCode: DataTable->Value=0x%x", c->Value);
        if (c->Value == b)
            break;
    }
    snprintf(out, out_size, "%s", c->Label);
    return out;
}

namespace {

// The code row of a byte: the first equal value, else the default row.
const SfpCodeEntry *byte_code(const SfpCodeEntry *table, uint8_t b)
{
    const SfpCodeEntry *c = table;
    while (c->Value != SFP_CODE_END && c->Value != b)
        c++;
    return c;
}

} // namespace

// Reduces the masked bits to 0 or 1: a mask of 0x0C gives 1 if either bit is set. An absent field
// or a row without a code table also gives 0. The mask applies to the first byte of the field, so
// bits above 0xFF have no effect.
uint32_t GetSFPTableBitValue(const Style &st, const uint8_t *data, uint16_t size, const char *name, uint32_t mask)
{
    const SfpFieldEntry *e = data == nullptr ? nullptr : find_field(st, data, size, name);
    if (e == nullptr)
        return 0;
    log(st, "GetSFPTableBitValue: Table Field Offset=0x%x", (unsigned)e->Position);
    log(st, "GetSFPTableBitValue: Table Field Name=%s", e->Label);
    uint32_t bit = e->CodeTable != nullptr ? (data[e->Position] & mask) : 0;
    log(st, "GetSFPTableBitValue: bit value=0x%x", bit);
    return bit != 0 ? 1 : 0;
}

// Prints clear bits as well as set ones, one line for each row of the code table.
void PrintSFPBitFlags(const Style &st, Out &out, const SfpFieldEntry *entry, const uint8_t *data)
{
    if (entry == nullptr || entry->CodeTable == nullptr)
        return;
    const int w = width(st);
    uint8_t b = data[entry->Position];
    out.print("%*s", w, st.xml ? entry->XmlOpen : entry->Label);
    for (const SfpCodeEntry *c = entry->CodeTable; c->Value != SFP_CODE_END; c++) {
        // The first flag shares the line with the field's label; later ones start a new line,
        // indented past the label column.
        if (c != entry->CodeTable) {
            if (st.xml)
                out.print("\n%32s", "");
            else
                out.print("\n%*s", w, "");
        }
        unsigned bit = (b & c->Value) != 0 ? 1 : 0;
        if (st.xml)
            out.print("%s 0x%x %s", c->XmlText, bit, c->XmlClose);
        else
            out.print("  -%s: 0x%x", c->Label, bit);
    }
    out.put("\n");
    if (st.xml)
        out.print("%*s", w, entry->XmlClose);
}

// Finds the row by its byte position, while kind and table come from the caller and are not
// compared with the row's own. The bit flags go to out and leave text alone. When no row matches,
// text keeps its former contents, so the caller must set it beforehand.
char *GetFieldData(const Style &st, Out &out, const uint8_t *data, uint16_t size, const SfpCodeEntry *table,
                   uint16_t kind, int16_t position, char *text, size_t text_size)
{
    if (data == nullptr || text == nullptr || text_size == 0)
        return text;
    const SfpFieldEntry *e = st.fields;
    for (; !is_end(e); e++) {
        if (is_section(e))
            continue;
        // The first row outside the size ends the search, which again depends on rows in ascending
        // Position.
        if (beyond(e, size))
            return text;
        if (e->Position == position)
            break;
    }
    if (is_end(e))
        return text;
    const uint8_t *p = data + e->Position;
    switch (kind) {
    case SFP_KIND_BIT_CODES:
        GetBitDataCodeTable(st, e, data, table, text, text_size, 1);
        break;
    case SFP_KIND_BIT_FLAGS:
        PrintSFPBitFlags(st, out, e, data);
        break;
    case SFP_KIND_HEX32:
        snprintf(text, text_size, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
        break;
    case SFP_KIND_HEX16:
        snprintf(text, text_size, "%02x%02x", p[0], p[1]);
        break;
    case SFP_KIND_TEXT: {
        char ascii[260];
        // Strictly less, to keep a byte for the terminator. A longer field leaves text as it was.
        if (e->Length < sizeof ascii) {
            GetAsciiData(e, data, ascii);
            snprintf(text, text_size, "%s", ascii);
        }
        break;
    }
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------------------
// The field dump.

namespace {

// Renders one row according to its Kind. The row must already be known to fit the block; PrintSFP
// and find_field check that before it gets here.
void print_row(const Style &st, Out &out, const SfpFieldEntry *e, const uint8_t *data)
{
    const int w = width(st);
    const uint8_t *p = data + (e->Position < 0 ? 0 : e->Position);
    switch (e->Kind) {
    case SFP_KIND_BIT_CODES: {
        char list[512];
        GetBitDataCodeTable(st, e, data, e->CodeTable, list, sizeof list, 1);
        if (st.xml) {
            out.print("%*s", w, e->XmlOpen);
            // Escaping can make the text longer, so it goes through put, which has no
            // 1023-character limit.
            out.put(xml_text(st, list).c_str());
            out.print("%*s", w, e->XmlClose);
        } else {
            out.print("%*s: ", w, e->Label);
            // A zero byte has no labels to list, so the plain form shows "0x0"; the XML form
            // leaves the element empty.
            out.put(p[0] == 0 ? "0x0" : list);
            out.put("\n");
        }
        break;
    }
    case SFP_KIND_BIT_FLAGS:
        PrintSFPBitFlags(st, out, e, data);
        break;
    case SFP_KIND_BYTE_CODE:
        if (st.xml) {
            out.print("%*s", w, e->XmlOpen);
            if (e->CodeTable != nullptr) {
                const SfpCodeEntry *c = byte_code(e->CodeTable, p[0]);
                // XmlText is written as it stands, so it must already be valid XML, while a label
                // is escaped. The temporary string from xml_text lives until put returns, which
                // keeps the pointer valid.
                out.put(c->XmlText != nullptr ? c->XmlText : xml_text(st, c->Label).c_str());
            }
            out.print("%*s", w, e->XmlClose);
        } else {
            out.print("%*s: ", w, e->Label);
            if (e->CodeTable != nullptr)
                out.print("%s\n", byte_code(e->CodeTable, p[0])->Label);
        }
        break;
    case SFP_KIND_HEX32:
    case SFP_KIND_HEX16:
        if (st.xml)
            out.print("%*s", w, e->XmlOpen);
        else
            out.print("%*s: ", w, e->Label);
        out.put("0x");
        hex_digits(out, p, e->Kind == SFP_KIND_HEX32 ? 4 : 2);
        if (st.xml)
            out.put(e->XmlClose);
        out.put("\n");
        break;
    case SFP_KIND_HEX_BYTES:
        if (st.xml)
            out.print("%*s ", w, e->XmlOpen);
        else
            out.print("%*s: ", w, e->Label);
        GetRawData(&out, st, e, data, 1);
        out.put("\n");
        if (st.xml)
            out.print("%*s", w, e->XmlClose);
        break;
    case SFP_KIND_TEXT: {
        char ascii[260];
        GetAsciiData(e, data, ascii);
        if (st.xml) {
            out.print("%*s", w, e->XmlOpen);
            out.print("%s ", xml_text(st, ascii).c_str());
            out.print("%*s", w, e->XmlClose);
        } else {
            out.print("%*s: ", w, e->Label);
            out.print("%s \n", ascii);
        }
        break;
    }
    case SFP_KIND_SKIP:
        break;
    default:
        out.put(st.xml ? "<Incorrect Data Type>" : "Incorrect Data Type");
        break;
    }
}

} // namespace

// Walks the field table in order and prints headings and values up to the first field that does
// not fit, so a shorter block gives a shorter dump.
void PrintSFP(const Style &st, Out &out, const uint8_t *data, uint16_t size)
{
    if (st.daemon)
        log(st, "Entering PrintSFP\n");
    if (data == nullptr)
        return;
    // Holds the tag name of the section now open. In a section row XmlOpen is a bare name, as the
    // brackets are added here, whereas field rows carry complete markup.
    const char *open = nullptr;
    for (const SfpFieldEntry *e = st.fields; !is_end(e); e++) {
        if (st.daemon)
            log(st, "Indx Table Field=%s\n", e->Label);
        // The first table row is treated as a heading whatever its Position, so a field placed
        // there would not have its value printed.
        if (is_section(e) || e == st.fields) {
            if (st.xml) {
                if (open != nullptr)
                    out.print("</%s>", open);
                out.print("<%s>", e->XmlOpen);
                open = e->XmlOpen;
            } else {
                out.print(st.daemon ? "%22s\n" : "%s\n", e->Label);
            }
        } else {
            print_row(st, out, e, data);
        }
        const SfpFieldEntry *next = e + 1;
        // Looks one row ahead, so every row that reaches print_row has passed this test. A section
        // row is let through untested, so a heading can appear with no fields under it when the
        // first of them does not fit.
        if (!is_end(next) && !is_section(next) && beyond(next, size))
            break;
    }
    // Reached both at the table's end and after the early break, so the last section is closed in
    // either case.
    if (st.xml && open != nullptr)
        out.print("</%s>", open);
    if (st.daemon)
        log(st, "Exiting PrintSFP\n");
}

// ---------------------------------------------------------------------------
// The media summary.

namespace {

#define CODE(v, label) {v, label, nullptr, nullptr}
#define END {SFP_CODE_END, nullptr, nullptr, nullptr}
// The labels are bare numbers because GetBitDataCodeTable compares them as such. Bit order is not
// speed order: 0x88 matches "3200" and then "1200", and "3200" is kept.
const SfpCodeEntry kSpeedNumbers[] = {CODE(0x01, "100"), CODE(0x04, "200"), CODE(0x08, "3200"), CODE(0x10, "400"),
                                      CODE(0x20, "1600"), CODE(0x40, "800"), CODE(0x80, "1200"), END};
const SfpCodeEntry kSpeed2Numbers[] = {CODE(0x01, "6400"), CODE(0x02, "12800"), END};
// These labels do not start with digits, so when several bits are set the last matching row wins.
// Reordering the rows changes the result; the same holds for the two tables below.
const SfpCodeEntry kMediaCodes[] = {CODE(0x01, "SM"), CODE(0x02, " "),  CODE(0x04, "M5"), CODE(0x08, "M6"),
                                    CODE(0x10, "TV"), CODE(0x20, "MI"), CODE(0x40, "TP"), CODE(0x80, "TW"), END};
const SfpCodeEntry kTransmitterCodes[] = {CODE(0x01, " "),  CODE(0x02, "LR"), CODE(0x04, "IR"), CODE(0x08, "SR"),
                                          CODE(0x10, "LL"), CODE(0x20, "SL"), CODE(0x40, "SN"), CODE(0x80, "EL"), END};
const SfpCodeEntry kLinkLengthCodes[] = {CODE(0x01, "EL"), CODE(0x02, "LS"), CODE(0x10, "L"),
                                         CODE(0x20, "I"),  CODE(0x40, "S"),  CODE(0x80, "V"), END};
const SfpCodeEntry kEthernetNames[] = {CODE(0x10, "10G Base-SR"), CODE(0x20, "10G Base-LR"), CODE(0x40, "10G Base-LRM"),
                                       END};
#undef CODE
#undef END

// Gathered once by media_info, then printed as XML or plain text. The arrays must hold 64 bytes,
// the size that text_field passes on.
struct MediaInfo {
    char vendor[64], part[64], revision[64], serial[64];
    std::string speed, media;
    bool ethernet = false;
    bool maker = false;
};

std::string bits(const Style &st, const SfpFieldEntry *e, const uint8_t *data, const SfpCodeEntry *table, int all)
{
    if (e == nullptr)
        return "";
    char text[512];
    GetBitDataCodeTable(st, e, data, table, text, sizeof text, all);
    return text;
}

// Picks the single best label. TrimBuf edits its argument in place, hence the copy into a char
// array.
std::string trimmed_code(const Style &st, const SfpFieldEntry *e, const uint8_t *data, const SfpCodeEntry *table)
{
    std::string s = bits(st, e, data, table, 0);
    char text[512];
    snprintf(text, sizeof text, "%s", s.c_str());
    TrimBuf(text, ' ');
    return text;
}

// Text is emptied first because GetFieldData leaves it alone when the field is absent. The
// caller's array must hold 64 bytes.
void text_field(const Style &st, Out &out, const uint8_t *data, uint16_t size, int16_t pos, char *text, bool trim)
{
    text[0] = '\0';
    GetFieldData(st, out, data, size, nullptr, SFP_KIND_TEXT, pos, text, 64);
    if (trim)
        Trim(text);
}

// An absent field reads as 0, so media_info treats it like a byte with no bits set.
uint8_t byte_at(const SfpFieldEntry *e, const uint8_t *data) { return e == nullptr ? 0 : data[e->Position]; }

MediaInfo media_info(const Style &st, Out &out, const uint8_t *data, uint16_t size)
{
    MediaInfo m;
    text_field(st, out, data, size, 20, m.vendor, true);
    text_field(st, out, data, size, 40, m.part, true);
    text_field(st, out, data, size, 56, m.revision, false);
    text_field(st, out, data, size, 68, m.serial, true);

    const SfpFieldEntry *speed = find_field(st, data, size, "FC Speed");
    const SfpFieldEntry *speed2 = find_field(st, data, size, "FC Speed 2");
    const SfpFieldEntry *sff = find_field(st, data, size, "SFF-8472 Compliance");
    const SfpFieldEntry *ext = find_field(st, data, size, "Extended Compliance Codes");
    const SfpFieldEntry *eth = find_field(st, data, size, "Ethernet Speed");
    const SfpFieldEntry *media = find_field(st, data, size, "FC Transmission Media");
    const SfpFieldEntry *tech = find_field(st, data, size, "FC Transmitter Tech");
    const SfpFieldEntry *length = find_field(st, data, size, "FC Link Length");

    // Any of these rows may be null for a short block; bits then returns an empty string.
    std::string s = bits(st, speed, data, speed != nullptr ? speed->CodeTable : nullptr, 1);
    std::string number;
    // A set bit in the second speed byte takes precedence: 0x01 there makes number "6400", and its
    // labels come before those of the first byte in m.speed. A nonzero byte also proves that
    // speed2 is not null.
    if (byte_at(speed2, data) != 0) {
        number = trimmed_code(st, speed2, data, kSpeed2Numbers);
        std::string s2 = bits(st, speed2, data, speed2->CodeTable, 1);
        log(st, "PrintMediaInformation: cSpeed2=%s", s2.c_str());
        m.speed = s.empty() ? s2 : s2 + ", " + s;
    } else {
        uint8_t compliance = byte_at(sff, data);
        log(st, "PrintMediaInformation: SFF-8472 Compliance Byte=0x%x\n", compliance);
        uint8_t extended = byte_at(ext, data);
        if (compliance <= 8)
            log(st, "PrintMediaInformation: Ext. Compliance Codes=0x%x\n", extended);
        // The extended code affects the speed when the compliance byte is 8 or less; above that,
        // the first speed byte decides alone.
        if (compliance > 8) {
            log(st, "PrintMediaInformation: Part doesn't support 64GFC (SFF-8472 Compliance=0x%x)\n", compliance);
            number = trimmed_code(st, speed, data, kSpeedNumbers);
            m.speed = s;
        } else if (extended == 0x51 || extended == 0x52 || extended == 0x80) {
            log(st, "PrintMediaInformation: Part supports 64GFC (Ext. SFF-8472 Compliance=0x%x)\n", extended);
            number = "6400";
            m.speed = "6400 MBytes/Sec " + s;
        } else {
            // This loop serves the log; the number itself comes from trimmed_code below.
            uint8_t b = byte_at(speed, data);
            for (const SfpCodeEntry *c = kSpeedNumbers; c->Value != SFP_CODE_END; c++)
                if ((b & c->Value) != 0)
                    log(st, "PrintMediaInformation: FC Speed Table->Value=0x%x\n", c->Value);
            number = trimmed_code(st, speed, data, kSpeedNumbers);
            m.speed = s;
        }
    }
    // Joins speed, medium, transmitter and length. Bytes 0x08, 0x04, 0x40 and 0x20 give
    // "3200-M5-SN-I".
    m.media = number + "-" + trimmed_code(st, media, data, kMediaCodes) + "-" + trimmed_code(st, tech, data, kTransmitterCodes) +
              "-" + trimmed_code(st, length, data, kLinkLengthCodes);
    // Three dashes in a row mean that both the medium and transmitter parts are empty, as in
    // "3200---I". An Ethernet name then replaces the whole type and the speed list, provided that
    // a known bit is set; otherwise the dashed form stays.
    if (m.media.find("---") != std::string::npos && eth != nullptr) {
        // All three names begin with 10 and so tie, and the later row wins: 0x30 gives "10G
        // Base-LR".
        std::string name = trimmed_code(st, eth, data, kEthernetNames);
        if (!name.empty()) {
            m.ethernet = true;
            m.media = name;
            m.speed = bits(st, eth, data, eth->CodeTable, 1);
        }
    }
    log(st, "PrintMediaInformation: cMediaType=%s", m.media.c_str());
    log(st, "PrintMediaInformation: cSpeed=%s", m.speed.c_str());
    static const char kMaker[] = ZASTREL_SFP_MAKER_NAME;
    // The size includes the terminator. The check ties the macro's length to the 6 in the
    // comparison below, which would otherwise compare the wrong number of bytes if the name
    // changed.
    static_assert(sizeof(kMaker) == 7, "the maker's name is six characters");
    // The size test comes first because the comparison reads bytes 96 to 101.
    m.maker = size > 101 && memcmp(data + 96, kMaker, 6) == 0;
    return m;
}

// Prints by the row's own Kind, whatever that is, and prints nothing for an absent field.
void byte_code_line(const Style &st, Out &out, const uint8_t *data, uint16_t size, const char *name)
{
    const SfpFieldEntry *e = find_field(st, data, size, name);
    if (e != nullptr)
        print_row(st, out, e, data);
}

} // namespace

// Both forms show the same fields in the same order. The maker line appears when show_maker is
// nonzero.
void PrintMediaInformation(const Style &st, Out &out, const uint8_t *data, uint16_t size, uint32_t show_maker)
{
    if (data == nullptr)
        return;
    MediaInfo m = media_info(st, out, data, size);
    if (st.xml) {
        out.put("\t<MediaInformation>\n");
        out.print("\t\t<Vendor>%s</Vendor>\n", xml_text(st, m.vendor).c_str());
        byte_code_line(st, out, data, size, "Connector");
        // An Ethernet part changes the element name as well as its content, so readers of the XML
        // must expect either Type or MediaType.
        out.print(m.ethernet ? "\t\t<Type>%s</Type>\n" : "\t\t<MediaType>%s</MediaType>\n",
                  xml_text(st, m.media.c_str()).c_str());
        out.print("\t\t<PartNumber>%s</PartNumber>\n", xml_text(st, m.part).c_str());
        out.print("\t\t<Speed>%s</Speed>\n", xml_text(st, m.speed.c_str()).c_str());
        out.print("\t\t<Revision>%s</Revision>\n", xml_text(st, m.revision).c_str());
        // The XML form reads the serial number again to keep its surrounding blanks; the copy in m
        // has been through Trim.
        char serial[64] = "";
        text_field(st, out, data, size, 68, serial, false);
        out.print("\t\t<SerialNumber>%s</SerialNumber>\n", xml_text(st, serial).c_str());
        byte_code_line(st, out, data, size, "Identifier");
        byte_code_line(st, out, data, size, "Extended Compliance Codes");
        byte_code_line(st, out, data, size, "Rate Identifier");
        if (show_maker != 0)
            out.print("\t\t<ZastrelSFPInstalled>%s</ZastrelSFPInstalled>\n", m.maker ? "Yes" : "No");
        out.put("\t</MediaInformation>\n");
        return;
    }
    const char *dashes = "--------------------------------------------------------------------------------";
    // The titles are right-aligned to the same column as the labels from print_row, so the lines
    // from byte_code_line match up with these.
    const char *titled = st.daemon ? "%31s%s\n" : "%32s%s\n";
    auto rule = [&] { out.print(st.daemon ? "\n%s\n" : "%s\n", dashes); };
    rule();
    out.put("Media Information\n");
    rule();
    out.print(titled, "Vendor: ", m.vendor);
    byte_code_line(st, out, data, size, "Connector");
    out.print(titled, "Media Type: ", m.media.c_str());
    out.print(titled, "Part Number: ", m.part);
    out.print(titled, "Speed: ", m.speed.c_str());
    out.print(titled, "Revision: ", m.revision);
    out.print(titled, "Serial Number: ", m.serial);
    byte_code_line(st, out, data, size, "Identifier");
    byte_code_line(st, out, data, size, "Extended Compliance Codes");
    byte_code_line(st, out, data, size, "Rate Identifier");
    if (show_maker != 0)
        out.print(titled, "Zastrel SFP Installed: ", m.maker ? "Yes" : "No");
    rule();
}

// ---------------------------------------------------------------------------
// Digital diagnostics.

float int_bits_to_float(uint32_t bits)
{
    // Decodes an IEEE 754 single from its bits. For 0x3F800000 the exponent is 127 and the
    // fraction 0, giving 0x800000 times 2^-23, which is 1.0.
    uint32_t e = (bits >> 23) & 0xFF;
    uint32_t m = bits & 0x7FFFFF;
    float v;
    // Exponent 255 would mean infinity or NaN; the largest finite value is used instead, so
    // neither leaves this function. Exponent 0 has no implied leading bit and covers zero and the
    // subnormals.
    if (e == 255)
        v = 3.4028235e38f;
    else if (e == 0)
        v = ldexpf((float)m, -149);
    else
        v = ldexpf((float)(m + 0x800000u), (int)e - 150);
    return (bits & 0x80000000u) != 0 ? -v : v;
}

// The word is unsigned fixed point with eight fraction bits: 0x0180 gives 1 + 128/256 = 1.5.
float buildSlope(uint16_t word) { return (float)(word >> 8) + (float)(word & 0xFF) / 256.0f; }

namespace {

uint16_t count_of(const char *hex) { return (uint16_t)hexToDec(hex); }

} // namespace

// A count is 100 microvolts and the result is in volts: 33000 gives 3.3.
float VoltageCalc(const char *hex) { return (float)count_of(hex) * 100.0f * 0.000001f; }
// A count is 2 microamperes and the result is in milliamperes: 3000 gives 6.
float TxBiasCalc(const char *hex) { return (float)count_of(hex) * 2.0f * 0.001f; }
// A count is 0.1 microwatt and the result is in milliwatts: 5000 gives 0.5.
float TxRxPowerCalc(const char *hex) { return (float)count_of(hex) * 0.1f * 0.001f; }

namespace {

uint16_t word_at(const uint8_t *data, int offset) { return (uint16_t)(data[offset] << 8 | data[offset + 1]); }

// The word is signed, in steps of 1/256 degree: 0x1980 gives 25.5 and 0xFF00 gives -1. Without the
// int16_t cast, temperatures below zero would come out as large positive ones.
float temperature(const uint8_t *data, int offset) { return (float)(int16_t)word_at(data, offset) * 0.00390625f; }

// Writes six characters and a terminator, so hex must have room for the 8 bytes given to snprintf.
void hex_of(const uint8_t *data, int offset, char *hex)
{
    snprintf(hex, 8, "%02x %02x ", data[offset], data[offset + 1]);
}

// The conversion functions take hex text rather than a number, so the word is written out as text
// first.
float converted(float (*calc)(const char *), const uint8_t *data, int offset)
{
    char hex[8];
    hex_of(data, offset, hex);
    return calc(hex);
}

// Page order of the thresholds (high alarm, low alarm, high warning, low
// warning) into the record's order (high alarm, high warning, low warning,
// low alarm).
const int kThresholdSlot[4] = {1, 4, 2, 3};

} // namespace

// Fills the record that getValueAt and getDMIStatusAt read, so it has to run before them.
void CalculateDMIData(const Style &st, DmiValues &v, const uint8_t *data, uint16_t size)
{
    // Clearing comes before the size test, so a null or short block leaves a record of zeros
    // instead of old readings.
    memset(&v, 0, sizeof v);
    if (data == nullptr || size < SFP_DATA_SIZE)
        return;
    // The A2h page follows the 256 bytes of A0h; the offsets below are relative to it.
    const uint8_t *a2 = data + 256;
    v.value[0][0] = temperature(a2, 96);
    for (int i = 0; i < 4; i++)
        v.value[0][kThresholdSlot[i]] = temperature(a2, 2 * i);
    float (*calc[3])(const char *) = {VoltageCalc, TxBiasCalc, TxRxPowerCalc};
    // Rows 1 to 4 are voltage, bias, transmitted power and received power, and both powers share
    // the last conversion. Each reading is at 96 + 2q and its four thresholds start at 8q: for q =
    // 3 that is 102 and 24.
    for (int q = 1; q < 5; q++) {
        float (*c)(const char *) = calc[q < 3 ? q - 1 : 2];
        v.value[q][0] = converted(c, a2, 96 + 2 * q);
        for (int i = 0; i < 4; i++)
            v.value[q][kThresholdSlot[i]] = converted(c, a2, 8 * q + 2 * i);
    }
    // Keeps the raw counts of the received power and its thresholds, the same words that were
    // converted into row 4, because the calibration polynomial in cell works on counts.
    v.rxCount[0] = word_at(a2, 104);
    for (int i = 0; i < 4; i++)
        v.rxCount[kThresholdSlot[i]] = word_at(a2, 32 + 2 * i);
    log(st, "Temperature (C) Value (valueArray[0][0]): %.02f", v.value[0][0]);
    log(st, "Voltage (V) Value: %.02f", v.value[1][0]);
    log(st, "Voltage High Alarm: %.02f", v.value[1][1]);
    log(st, "Tx Bias (mA) Value: %.02f", v.value[2][0]);
    log(st, "Tx Power (mW) Value: %.03f", v.value[3][0]);
    if (!st.daemon)
        log(st, "Tx Power (dBm) Value: %.03f", 10.0f * log10f(v.value[3][0]));
    log(st, "Rx Power (mW) Value: %.03f", v.value[4][0]);
    if (!st.daemon)
        log(st, "Rx Power (dBm) Value: %.03f", 10.0f * log10f(v.value[4][0]));
    // Rx_PWR(4) first in the page.
    for (int i = 0; i < 5; i++) {
        // Index k in rxPower is the coefficient of the k-th power: offset 56 fills rxPower[4] and
        // offset 72 fills the constant term rxPower[0].
        const uint8_t *p = a2 + 56 + 4 * i;
        uint32_t bits = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        v.rxPower[4 - i] = int_bits_to_float(bits);
    }
    for (int i = 4; i >= 0; i--)
        log(st, "Rx_PWR(%d)=%f\n", i, v.rxPower[i]);
    // Slopes and offsets of bias, transmitted power, temperature, voltage,
    // stored in the order temperature, voltage, bias, transmitted power.
    const int kPageSlot[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; i++) {
        const uint8_t *p = a2 + 76 + 4 * i;
        uint16_t word = (uint16_t)(p[0] << 8 | p[1]);
        // A slope function in the style replaces the built-in conversion. For i = 2 the word at
        // offset 84 goes to slot 0, the temperature. Slopes and offsets are stored beside the
        // readings; the values above are converted without them.
        v.slope[kPageSlot[i]] = st.slope != nullptr ? st.slope(word) : buildSlope(word);
        v.offset[kPageSlot[i]] = (float)(int16_t)word_at(p, 2);
    }
    log(st, "TSlope=%f", v.slope[0]);
    log(st, "T(Offset)=%d\n", (int)v.offset[0]);
    log(st, "V(Slope): %.02f", v.slope[1]);
    log(st, "V(Offset): %.02f\n", v.offset[1]);
    log(st, "slopeArray[3]=%f", v.slope[3]);
    log(st, "offsetArray[3]=%f\n", v.offset[3]);
    log(st, "CalculateDetailsDMIData done.");
}

namespace {

// The cell of a quantity (row 1-5) by column 0 or 2-5.
float cell(const DmiValues &v, uint32_t column, uint32_t row)
{
    // Column 1 is the status and has no slot, so callers must deal with it first. Columns 2 to 5
    // map to slots 1 to 4: high alarm, high warning, low warning, low alarm.
    int slot = column == 0 ? 0 : (int)column - 1;
    if (row != 5)
        return v.value[row - 1][slot];
    // When all five coefficients are zero, the polynomial would turn every count into 0, so the
    // directly converted power is returned instead.
    bool plain = true;
    for (float c : v.rxPower)
        if (c != 0.0f)
            plain = false;
    if (plain)
        return v.value[4][slot];
    float c = (float)v.rxCount[slot];
    float p = v.rxPower[4] * c * c * c * c + v.rxPower[3] * c * c * c + v.rxPower[2] * c * c + v.rxPower[1] * c +
              v.rxPower[0];
    // Scales tenths of a microwatt to milliwatts, as TxRxPowerCalc does. With rxPower[1] = 1 and
    // the others 0, a count of 5000 gives 0.5 on either path.
    return p * 0.0001f;
}

float status_number(const DmiValues &v, uint32_t row)
{
    float x = cell(v, 0, row);
    // Alarms are tested before warnings so that the more serious state wins. The limits count as
    // exceeded when merely reached, so a record of zeros, where reading and limits are equal,
    // gives -0.2.
    if (x >= cell(v, 2, row) || x <= cell(v, 5, row))
        return -0.2f;
    if (x >= cell(v, 3, row) || x <= cell(v, 4, row))
        return -0.1f;
    return 0.0f;
}

} // namespace

// Rows run from 1 to 5. A row or column out of range gives 0, which for column 1 is also the code
// for a normal state. Column 1 returns the status code rather than a measurement.
float getValueAt(const DmiValues &v, uint32_t column, uint32_t row)
{
    if (row == 0 || row > 5 || column > 5)
        return 0.0f;
    if (column == 1)
        return status_number(v, row);
    return cell(v, column, row);
}

// Row 0 hands back the caller's own text and a row above 5 reads "Fault". Columns other than the
// status column read "Normal" without looking at the values.
const char *getDMIStatusAt(const DmiValues &v, uint32_t column, uint32_t row, const char *unchanged)
{
    if (row > 5)
        return "Fault";
    if (row == 0)
        return unchanged;
    if (column != 1)
        return "Normal";
    float s = status_number(v, row);
    // Exact comparison of floats works because status_number returns these same constants without
    // arithmetic; change them in both places together.
    return s == -0.2f ? "Fault" : s == -0.1f ? "Warning" : "Normal";
}

} // namespace FCM_DECODER_NS
