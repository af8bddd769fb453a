// The RDP decoder core: an accept's descriptor list as text, one block of
// lines per descriptor. Every read is bounded by the length the caller
// passes.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "decoder.h"

namespace FCM_DECODER_NS {

namespace {

constexpr const char *kDashes = "---------------------------------";

// A view of the caller's bytes: it owns nothing, so the buffer must outlive the parse.
struct Accept {
    const uint8_t *buf;
    uint32_t length;
    // The big-endian word at an offset; 0 for bytes the accept does not hold.
    uint32_t word(uint64_t offset) const
    {
        // The offset is 64 bits wide, so adding 4 cannot wrap. With length 10, offset 6 is read
        // and offset 7 gives 0. A caller cannot tell that 0 from a stored zero word, which is why
        // the decoders loop on a count and not on the value.
        if (offset + 4 > length)
            return 0;
        const uint8_t *p = buf + offset;
        // The first byte is widened to unsigned before the shift; as a plain int, a value of 0x80
        // or more would run into the sign bit.
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
};

// One descriptor at the cursor: its tag, length and value words that the
// accept holds.
struct Descriptor {
    uint32_t tag = 0;
    // The length in bytes as the accept states it, shown unclipped. It may claim more than is
    // there, so loops use count instead.
    uint32_t length = 0;
    uint32_t count = 0; // value words present
    uint64_t first = 0; // offset of value word 0
};

// Clips the stated length to the bytes present. unit is the number of bytes counted per value
// word. For example, a descriptor at offset 4 with length 12 in a 20-byte accept has first = 12, 3
// stated words and room for (20 - 12) / 4 = 2, so count is 2.
Descriptor open_descriptor(const Accept &a, uint32_t cursor, uint32_t unit)
{
    Descriptor d;
    d.tag = a.word(cursor);
    d.length = a.word((uint64_t)cursor + 4);
    d.first = (uint64_t)cursor + 8;
    // A unit of 0 gives no words rather than a division by zero. A remainder smaller than the unit
    // is dropped.
    uint64_t words = unit == 0 ? 0 : d.length / unit;
    // Compared before subtracting, since the unsigned difference would wrap to a huge room when
    // the header reaches past the end.
    uint64_t room = a.length > d.first ? (a.length - d.first) / 4 : 0;
    d.count = (uint32_t)(words < room ? words : room);
    return d;
}

// The cursor on the descriptor's last word read.
uint32_t last_word(const Descriptor &d) { return (uint32_t)(d.count == 0 ? d.first - 4 : d.first + 4 * (d.count - 1)); }

// Declared apart from its body to carry the attribute, which lets the compiler check each call's
// arguments against its format.
void line(Out &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void line(Out &out, const char *fmt, ...)
{
    // Longer text is cut at 511 characters; the line break is put separately, so it survives the
    // cut.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    out.put(text);
    out.put("\n");
}

// A count line: "%u" in the library, "%d" in the daemon.
void count_line(const Style &st, Out &out, const char *title, uint32_t value, const char *suffix = "")
{
    // The two differ from 0x80000000 up: 0xFFFFFFFF shows as -1 in the daemon and as 4294967295 in
    // the library.
    if (st.daemon)
        line(out, "%s%d%s", title, (int32_t)value, suffix);
    else
        line(out, "%s%u%s", title, value, suffix);
}

// Indents the lines that explain a flag or type word; the daemon's stay at the margin.
const char *tab(const Style &st) { return st.daemon ? "" : "\t"; }

// Logs entry when built and exit when destroyed, so each return path of a function is covered. It
// also keeps the name that the function's other log lines start with. It holds the style by
// reference and must not outlive it.
struct Trace {
    const Style &st;
    std::string name;
    // A null prefix is replaced by an empty one, as a std::string cannot be built from null.
    Trace(const Style &s, const char *fn) : st(s), name(std::string(s.prefix != nullptr ? s.prefix : "") + fn)
    {
        if (st.daemon)
            log(st, "%s() <%d> :Enter %s", name.c_str(), __LINE__, name.c_str());
    }
    ~Trace()
    {
        if (st.daemon)
            log(st, "%s() <%d> :Exit %s", name.c_str(), __LINE__, name.c_str());
    }
};

// The tag text comes from the decoder, not from d.tag: the decoder was picked by its tag, so the
// two agree. The numeric tag goes to the log only.
void head(const Style &st, Out &out, const Trace &t, const Descriptor &d, const char *heading, const char *tag_text,
          const char *length_title = "Descriptor Length: ")
{
    log(st, "%s: Descriptor Tag=0x%08X", t.name.c_str(), d.tag);
    log(st, "%s: Descriptor Length=0x%08X", t.name.c_str(), d.length);
    line(out, "%s", kDashes);
    line(out, "%s", heading);
    line(out, "%s", kDashes);
    line(out, "Descriptor Tag: %s", tag_text);
    count_line(st, out, length_title, d.length, " Bytes");
}

// Decoders fetch their value words here, so each is logged raw before it is interpreted. Callers
// keep i below d.count; beyond the accept the result would be 0.
uint32_t value(const Style &st, const Trace &t, const Accept &a, const Descriptor &d, uint32_t i)
{
    uint32_t v = a.word(d.first + 4 * (uint64_t)i);
    log(st, "%s: Descriptor Value[%u]=0x%08X", t.name.c_str(), i, v);
    return v;
}

// Goes by the stated length, not by count, so a descriptor cut off before its first value word
// still gets its blank line, while one of length 0 gets none.
void tail(Out &out, const Descriptor &d)
{
    if (d.length >= 4)
        out.put("\n");
}

// Shows the pattern of the descriptor decoders: open at the cursor, print the head, take each
// value word present, print the tail and leave the cursor on the last word read. The result is the
// last value word, or 0 if there was none.
uint32_t decode_link_service(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeDiagParamsDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Diagnostics Parameters Descriptor", "Link Service Request Information", "Descriptor Len: ");
    uint32_t last = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        last = value(st, t, a, d, i);
        line(out, "Descriptor Value: 0x%08X", last);
    }
    tail(out, d);
    *cursor = last_word(d);
    return last;
}

// The first three words each carry two 16-bit readings, the high half first; later words are shown
// raw.
uint32_t decode_sfp(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeSFPDiagParamDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "SFP Diagnostics Param Descriptor", "SFP Diagnostics");
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        uint16_t hi = (uint16_t)(v >> 16), lo = (uint16_t)v;
        if (i == 0) {
            // Only the high byte is shown, as signed whole degrees: 0x1980 gives 25 and 0xFF80
            // gives -1. The fraction in the low byte is visible in the hex value alone.
            line(out, "Temperature: 0x%04X %d (C)", hi, (int)(int8_t)(hi >> 8));
            line(out, "Vcc: 0x%04X %.02f V", lo, CalculateVoltage(lo));
        } else if (i == 1) {
            line(out, "Tx Bias: 0x%04X  %.04f mA", hi, CalculateTxBias(hi));
            line(out, "Tx Power: 0x%04X %.04f mW", lo, CalculateTxRxPower(lo));
        } else if (i == 2) {
            line(out, "Rx Power: 0x%04X %.04f mW", hi, CalculateTxRxPower(hi));
            // The raw flags come first, then their meaning line by line.
            line(out, "SFP Flag: 0x%04X", lo);
            DecodeSFPFlagInfo(st, out, lo);
        } else {
            line(out, "Descriptor Value: 0x%08X", v);
        }
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

// Each word is a pair, capabilities in the high half and operating speed in the low half.
// 0x0C000400 gives "16 8 Gbps" and then 16 Gbps.
uint32_t decode_port_speed(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodePortSpeedDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Port Speed Descriptor", "Port Speed");
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        // 128 is the smallest size the capability decoder fills; with a smaller array the text
        // would stay empty.
        char caps[128] = "";
        DecodePortSpeedCapabilities((uint16_t)(v >> 16), caps, sizeof caps);
        line(out, "Port Speed Capabilities: %s", caps);
        line(out, "Port Operating Speed: %d Gbps", (int)DecodePortOperatingSpeed((uint16_t)v));
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

uint32_t decode_link_errors(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeLinkErrorStatusDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Link Error Status Block Descriptor", "Link Error Status Block");
    // Indexed by value word, so the order is that of the descriptor; moving an entry would put a
    // title on another counter.
    static const char *const kCounts[6] = {"Link Failure Count: ",           "Loss Of Sync Count: ",
                                           "Loss Of Signal Count: ",         "Primary Sequence Error Count: ",
                                           "Invalid Transmit Word Count: ", "Invalid CRC Count: "};
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        if (i < 6) {
            count_line(st, out, kCounts[i], v);
        } else if (i == 6) {
            // The seventh word is a bit field, not a counter, so it is shown in hex and then
            // explained.
            line(out, "PN Port Physical Type: 0x%08X", v);
            DecodePNPortPhysicalType(st, out, v);
        } else {
            line(out, "Link Error Status Block Value: 0x%08X", v);
        }
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

uint32_t decode_port_names(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodePortNameDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    log(st, "%s: Descriptor Tag=0x%08X", t.name.c_str(), d.tag);
    log(st, "%s: Descriptor Length=0x%08X", t.name.c_str(), d.length);
    line(out, "%s", kDashes);
    line(out, "%s", "Port Name Descriptor");
    line(out, "%s", kDashes);
    line(out, "Descriptor Tag: %s", "Port Name");
    // Signed in both builds, unlike the length line of head, which is unsigned in the library.
    line(out, "Descriptor Length: %d Bytes", (int32_t)d.length);
    // Zeroed first, so bytes of a word that the descriptor lacks stay 0.
    uint8_t names[16] = {0};
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        if (i < 4) {
            // Splits the word back into bytes, highest first: 0x10000090 as word 1 fills names[4]
            // to names[7] with 10, 00, 00, 90.
            for (int b = 0; b < 4; b++)
                names[4 * i + b] = (uint8_t)(v >> (24 - 8 * b));
        } else {
            // Printed during the loop, so extra words appear above the two names.
            line(out, "Descriptor Value (%u): 0x%08X", i, v);
        }
    }
    const char *fmt[2] = {"Node WWN: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                          "Port WWN: %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"};
    // The first eight bytes are the node name, the next eight the port name. A name of zeros only
    // is left out; one that is partly there is shown with zeros for the rest.
    for (int n = 0; n < 2; n++) {
        const uint8_t *w = names + 8 * n;
        bool any = false;
        for (int b = 0; b < 8; b++)
            any = any || w[b] != 0;
        if (any) {
            char text[64];
            snprintf(text, sizeof text, fmt[n], w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            line(out, "%s", text);
        }
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

uint32_t decode_fec(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeFECStatusDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "FEC Status Descriptor", "FEC Status");
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        // The first two words have titles of their own; any further ones share the general title.
        count_line(st, out, i == 0 ? "Correctable Blocks: " : i == 1 ? "UnCorreatable Blocks: " : "FEC Status Block Value: ",
                   v);
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

uint32_t decode_credits(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeBufferCreditsStatusDescriptorData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Buffer Credits Status Descriptor", "Buffer Credit");
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        // The first three words are decimal, the third with its unit; words beyond them have no
        // known meaning here and stay in hex.
        if (i == 0)
            count_line(st, out, "FC Port Buffer To Buffer Credits: ", v);
        else if (i == 1)
            count_line(st, out, "Attached FC Port Buffer To Buffer Credits: ", v);
        else if (i == 2)
            count_line(st, out, "Nominal FC Port RTT: ", v, " ns");
        else
            line(out, "Buffer Credits Status Value: 0x%08X", v);
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

// Shows four thresholds, raw and converted. The top four bits of flags choose the quantity, and
// with it the scale. With flags 0x20000000 the quantity is 2, so raw[0] = 0x8CA0 (36000) prints as
// "Voltage High Alarm: 0x8ca0" and then 3.60.
void optical_thresholds(Out &out, uint32_t flags, const uint16_t raw[4])
{
    static const char *const kNames[5] = {"Temperature", "Voltage", "Tx Bias", "Tx Power", "Rx Power"};
    static const char *const kWhich[4] = {"High Alarm", "Low Alarm", "High Warning", "Low Warning"};
    uint32_t quantity = flags >> 28;
    // A name and scale are chosen only if the low 28 bits are zero and the quantity is 1 to 5.
    // This check also keeps the index into kNames in range.
    if ((flags & 0x0FFFFFFF) != 0 || quantity < 1 || quantity > 5) {
        line(out, "High Alarm: %.02f", CalculateTemperature(raw[0]));
        line(out, "Optical Element Function Flag [0x%02x] High Alarm: 0x%02x", flags, raw[0]);
        line(out, "Optical Element Function Flag [0x%02x] Low Alarm: 0x%02x", flags, raw[1]);
        line(out, "Optical Element Function Flag [0x%02x] High Warning: 0x%0x", flags, raw[2]);
        line(out, "Optical Element Function Flag [0x%02x] Low Warning: 0x%02x", flags, raw[3]);
        return;
    }
    const char *name = kNames[quantity - 1];
    for (int i = 0; i < 4; i++) {
        float v;
        switch (quantity) {
        case 1: v = CalculateTemperature(raw[i]); break;
        case 2: v = CalculateVoltage(raw[i]); break;
        case 3: v = CalculateTxBias(raw[i]); break;
        // Takes 4 and 5, transmit and receive power, which share one scale.
        default: v = CalculateTxRxPower(raw[i]); break;
        }
        line(out, "%s %s: 0x%02x", name, kWhich[i], raw[i]);
        if (quantity == 5 && i == 2)
            line(out, "%s %s: %.04f", name, kWhich[i], v);
        else
            line(out, "%s %s: %.02f", name, kWhich[i], v);
    }
}

// The thresholds arrive in words 0 and 1, but the word that says how to scale them comes third.
// They are therefore held in raw until then, and a descriptor with fewer than three words shows no
// thresholds.
uint32_t decode_optical_element(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeOpticalElementData");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Optical Element Data Descriptor", "Optical Element Data");
    uint16_t raw[4] = {0, 0, 0, 0};
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        if (i == 0) {
            raw[0] = (uint16_t)(v >> 16);
            raw[1] = (uint16_t)v;
        } else if (i == 1) {
            raw[2] = (uint16_t)(v >> 16);
            raw[3] = (uint16_t)v;
        } else if (i == 2) {
            log(st, "Optical Element Function Flags: 0x%04lX", (unsigned long)v);
            optical_thresholds(out, v, raw);
        } else {
            line(out, "Optical Element Data Descriptor Value: 0x%08X", v);
        }
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

// The 60 bytes of product data (vendor, part number, serial number,
// revision, date); bytes the descriptor lacks stay 0.
uint32_t product_data(const Style &st, const Trace &t, Out *out, const Accept &a, const Descriptor &d,
                      uint8_t bytes[60])
{
    // Both callers pass an uninitialised array, so it is cleared before the words are copied in.
    memset(bytes, 0, 60);
    uint32_t v = 0;
    for (uint32_t i = 0; i < d.count; i++) {
        v = value(st, t, a, d, i);
        // Fifteen words of four bytes fill the array exactly; this bound keeps a longer descriptor
        // from writing past it. Further words are printed only when the caller passes an output,
        // which the vendor lookup does not.
        if (i < 15) {
            for (int b = 0; b < 4; b++)
                bytes[4 * i + b] = (uint8_t)(v >> (24 - 8 * b));
        } else if (out != nullptr) {
            line(*out, "Optical Product Data Descriptor Value: 0x%08X", v);
        }
    }
    return v;
}

uint32_t decode_optical_product(const Style &st, Out &out, const Accept &a, uint32_t *cursor, uint32_t unit)
{
    Trace t(st, "DecodeOpticalProductDataDescriptor");
    Descriptor d = open_descriptor(a, *cursor, unit);
    head(st, out, t, d, "Optical Product Data Descriptor", "Optical Product Data");
    uint8_t bytes[60];
    uint32_t v = product_data(st, t, &out, a, d, bytes);
    // Tested on the stated length, so a descriptor cut short still lists the titles, with whatever
    // characters arrived.
    if (d.length >= 4) {
        // The fields lie end to end: 16 + 16 + 16 + 4 + 8 = 60, the size of bytes.
        static const struct {
            const char *title;
            int offset, length;
        } kFields[5] = {{"Vendor Name: ", 0, 16},
                        {"Part Number: ", 16, 16},
                        {"Serial Number: ", 32, 16},
                        {"Revision: ", 48, 4},
                        {"Date: ", 52, 8}};
        for (const auto &f : kFields) {
            // The characters as they stand; a zero byte ends nothing and shows nothing.
            std::string text = f.title;
            for (int i = 0; i < f.length; i++)
                if (bytes[f.offset + i] != 0)
                    text += (char)bytes[f.offset + i];
            line(out, "%s", text.c_str());
        }
    }
    tail(out, d);
    *cursor = last_word(d);
    return v;
}

// One signature for all rows of kTags; the last parameter is the unit handed to open_descriptor.
typedef uint32_t (*Decoder)(const Style &, Out &, const Accept &, uint32_t *, uint32_t);

struct Tag {
    uint32_t tag;
    Decoder decode;
};

// A new descriptor needs a decoder and a row here. A tag with no row, such as 0x00010004, is
// logged as unknown.
const Tag kTags[] = {
    {0x00000001, decode_link_service},    {0x00010000, decode_sfp},      {0x00010001, decode_port_speed},
    {0x00010002, decode_link_errors},     {0x00010003, decode_port_names}, {0x00010005, decode_fec},
    {0x00010006, decode_credits},         {0x00010007, decode_optical_element},
    {0x00010008, decode_optical_product},
};

// Reads the vendor name without printing: the null output keeps product_data silent apart from its
// log lines. Unlike the decoders in the table it fixes the unit at 4.
uint32_t switch_vendor(const Style &st, const Accept &a, uint32_t *cursor, char *out, uint32_t out_size)
{
    Trace t(st, "DecodeSwitchVendorFromOpticalProductDescriptor");
    Descriptor d = open_descriptor(a, *cursor, 4);
    uint8_t bytes[60];
    uint32_t v = product_data(st, t, nullptr, a, d, bytes);
    // The vendor field need not end in a zero byte; the precision of 16 stops the copy before the
    // part number that follows it.
    if (out != nullptr && out_size > 0)
        snprintf(out, out_size, "%.16s", reinterpret_cast<const char *>(bytes));
    *cursor = last_word(d);
    return v;
}

} // namespace

// One count is 100 microvolts: 33000 gives 3.3 V.
float CalculateVoltage(uint16_t count) { return (float)count * 100.0f * 0.000001f; }
// One count is 2 microamperes, and the result is in milliamperes: 3000 gives 6 mA.
float CalculateTxBias(uint16_t count) { return (float)count * 2.0f * 0.001f; }
// One count is 0.1 microwatt, and the result is in milliwatts: 5000 gives 0.5 mW.
float CalculateTxRxPower(uint16_t count) { return (float)count * 0.1f * 0.001f; }
// Read as signed 1/256 degrees: 0x1980 gives 25.5 and 0xF600 gives -10. Without the signed cast,
// readings below zero would come out above 127.
float CalculateTemperature(uint16_t value) { return (float)(int16_t)value / 256.0f; }

// Lists the speed of each set bit, from bit 6 upwards, so 0x0C00 becomes "16 8 Gbps". With no
// known bit set the text is just "Gbps".
uint32_t DecodePortSpeedCapabilities(uint16_t bits, char *out, uint32_t out_size)
{
    static const int kSpeeds[16] = {0, 0, 0, 0, 0, 0, 256, 128, 64, 32, 16, 8, 10, 4, 2, 1};
    std::string text;
    for (int b = 6; b < 16; b++)
        if ((bits & (1u << b)) != 0)
            text += std::to_string(kSpeeds[b]) + " ";
    text += "Gbps";
    // A null or smaller buffer is left untouched, and the result is 0 all the same, so the caller
    // must set the buffer beforehand if it means to print it.
    if (out != nullptr && out_size >= 128)
        snprintf(out, out_size, "%s", text.c_str());
    return 0;
}

// The lowest set bit decides: 0x0400 gives 16, and 0x0C00 also gives 16, as bit 10 comes before
// bit 11. No bit set, or a lowest bit under 6, gives 0.
uint32_t DecodePortOperatingSpeed(uint16_t bits)
{
    static const uint32_t kSpeeds[16] = {0, 0, 0, 0, 0, 0, 256, 128, 64, 32, 16, 8, 10, 4, 2, 1};
    for (int b = 0; b < 16; b++)
        if ((bits & (1u << b)) != 0)
            return kSpeeds[b];
    return 0;
}

void DecodeSFPFlagInfo(const Style &st, Out &out, uint16_t flags)
{
    log(st, "DecodeSFPFlagInfo: uSFPFlag=0x%x", flags);
    for (int b = 0; b < 16; b++)
        log(st, "DecodeSFPFlagInfo: SFP bit %d=%d", b, (flags >> b) & 1);
    const char *t = tab(st);
    // 3 has to be tested before the mask, since it contains bit 0x02 and would otherwise be
    // reported as the 1310 nm type. A value such as 0 matches no branch and prints no type line.
    uint16_t type = flags & 0x0F;
    if (type == 1)
        line(out, "%sPort Tx Type: Short Wave Laser", t);
    else if (type == 3)
        line(out, "%sPort Tx Type: Long Wave Laser LL 1550 nm", t);
    else if ((type & 0x02) != 0)
        line(out, "%sPort Tx Type: Long Wave Laser LC 1310 nm", t);
    line(out, "%sConnector Type: %s", t, (flags & 0x50) == 0x50 ? "SFP+" : "Other");
    line(out, "%sOptical Port: %s", t, (flags & 0x10) != 0 ? "On" : "Off");
    line(out, "%sSFP Diagnostics Parameters not valid: %s", t, (flags & 0x20) != 0 ? "On" : "Off");
    if ((flags & 0x80) == 0)
        line(out, "%sConnector Type: %s", t, (flags & 0x40) != 0 ? "SFP+" : "Other");
    if ((flags & 0x8000) != 0)
        line(out, "%sFEC Active Port: %s", t, "On");
    else
        line(out, "%sFEC Active: %s", t, "Off");
}

void DecodePNPortPhysicalType(const Style &st, Out &out, uint32_t word)
{
    const char *t = tab(st);
    // Only the top two bits count: 0x40000000 is case 1. The value 3 prints nothing.
    switch (word >> 30) {
    case 0: line(out, "%sNo information about Phy Type provided", t); break;
    case 1: line(out, "%sThe sending VN_Port uses an FC-FS-3 PN_Port or PF Port", t); break;
    case 2: line(out, "%sThe sending VN_Port uses a lossless Ethernet MAC", t); break;
    default: break;
    }
}

// Prints the list length, looks up the vendor in the library build, then walks the list and hands
// each known tag to its decoder. A null buffer gives 0xFFFFFFFF; otherwise the result is 0, even
// if some words were unknown.
uint32_t ParseRDPDataBuffer(const Style &st, Out &out, const uint8_t *buffer, uint32_t length, uint32_t *isCisco)
{
    Trace t(st, st.daemon ? "ParseRDPData" : "ParseRDPDataBuffer");
    if (buffer == nullptr)
        return 0xFFFFFFFFu;
    Accept a{buffer, length};
    uint32_t list = a.word(0);
    // Shown as stated, before it is clipped below.
    count_line(st, out, "Diagnostics Parameters Descriptor List Length: ", list, " Bytes");
    if (st.daemon)
        out.put("\n");
    log(st, "ParseRDPDataBuffer: Diagnostics Parameters Descriptor List Length=0x%04lx", (unsigned long)list);
    // The first descriptor starts at offset 4, so a list of 4 or less has none to walk.
    if (list < 5)
        return 0;
    // Ends both loops at the bytes actually held, however large the stated length is.
    if (list > length)
        list = length;
    // A separate pass ahead of the output, skipped in the daemon. It stops at the first product
    // descriptor, so later ones have no say in isCisco.
    if (!st.daemon) {
        for (uint32_t off = 4; off < list; off += 4) {
            if (a.word(off) != 0x00010008)
                continue;
            char vendor[256] = "";
            // A copy, so the lookup does not move the scan's own offset.
            uint32_t cursor = off;
            switch_vendor(st, a, &cursor, vendor, sizeof vendor);
            if (isCisco != nullptr && strstr(vendor, "CISCO") != nullptr)
                *isCisco = 1;
            break;
        }
    }
    // A decoder leaves the cursor on its last word, and the step of 4 then lands on the next tag.
    // For a descriptor at 4 with length 12, the values lie at 12, 16 and 20, so the walk goes on
    // at 24. With no values it stops on the length word, and the step still reaches what follows.
    for (uint32_t cursor = 4; cursor < list; cursor += 4) {
        uint32_t word = a.word(cursor);
        const Tag *found = nullptr;
        for (const Tag &tag : kTags)
            if (tag.tag == word)
                found = &tag;
        if (found != nullptr) {
            uint32_t at = cursor;
            found->decode(st, out, a, &at, 4);
            // The cursor only ever moves forward.
            if (at > cursor)
                cursor = at;
        } else {
            // An unknown word is logged but not shown, and the walk goes on with the very next
            // word.
            log(st, "ParseRDPDataBuffer:  Unknown Descriptor Tag/Value 0x%08X", word);
        }
    }
    return 0;
}

} // namespace FCM_DECODER_NS
