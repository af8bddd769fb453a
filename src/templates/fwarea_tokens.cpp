// The ".dat" tokenizer: line classes and keyword classifiers, text and
// number fields, and the packing of number fields into bytes. Its state
// (class of the last line, pack buffer) is per thread, so the daemon's two
// workers never share it.
#include <ctype.h>
#include <string.h>

#include <string>

#include "fwarea_internal.h"

namespace {

struct Keyword {
    const char *word;
    uint16_t bit;
    size_t len = std::char_traits<char>::length(word);
};

// Tried in order; the first found anywhere in the line wins.
const Keyword kFirmwareArea[] = {
    {"checksum", FWA_KEY_CHECKSUM},
    {"serial number", FWA_KEY_LENGTH},
    {"length (dwords)", FWA_KEY_LENGTH},
    {"subsystem vendor id", FWA_KEY_SSVID},
    {"subsystem device id", FWA_KEY_SSDID},
    {"signature", FWA_KEY_SIGNATURE},
    {"file version minor", FWA_KEY_VER_MINOR},
    {"file version major", FWA_KEY_VER_MAJOR},
    {"file version subminor", FWA_KEY_VER_SUBMINOR},
    {"No of Serdes Entries", FWA_KEY_SERDES_ENTRIES},
    {"Training Optical Local FEC Enable", FWA_KEY_FEC},
    {"HostFECsupport", FWA_KEY_FEC},
    {"Training enable", FWA_KEY_TRAINING},
    {"BB_SC_N enable", FWA_KEY_BBCR_ENABLE},
    {"BB_SC_N", FWA_KEY_LENGTH},
};

const Keyword kBoardConfig[] = {
    {"checksum", BRD_KEY_CHECKSUM},
    {"version", BRD_KEY_VERSION},
    {"feature_exclusive", BRD_KEY_FEATURE_EXCLUSIVE},
    {"subsystem vendor ID", BRD_KEY_SSVID},
    {"subsystem device id", BRD_KEY_SSDID},
    {"Signature", BRD_KEY_SIGNATURE},
};

const Keyword kJumpTable[] = {
    {"checksum", FJT_KEY_CHECKSUM},
    {"subsystem vendor ID", FJT_KEY_SSVID},
    {"subsystem device id", FJT_KEY_SSDID},
    {"FJT Signature ", FJT_KEY_SIGNATURE},
    {"Minor Version Number", FJT_KEY_MINOR},
    {"Test Version Number", FJT_KEY_TEST},
    {"Major Version Number", FJT_KEY_MAJOR},
};

struct TokenizerState {
    uint16_t fw_class = 0;
    uint16_t hex32_class = 0;
    uint8_t pack[512] = {0};
    uint32_t packed = 0;
    uint32_t bits_used = 0;
};

thread_local TokenizerState t_tok;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The line's class and the index after its "[" and blanks.
int32_t classify(char *line, const Keyword *table, size_t count, uint16_t &cls)
{
    if (line == nullptr) { // no line: nothing to take from it
        cls = FWAREA_LINE_SKIP;
        return 0;
    }
    ignoreWhiteSpace(line);
    size_t len = strlen(line);
    if (len == 0 || line[0] == ';' || len <= 10) {
        cls = FWAREA_LINE_SKIP;
        return 0;
    }
    const char *open = strchr(line, '[');
    if (open == nullptr) {
        cls = 0;
        WEXOLogMessage(CORE_MSG_DEBUG, "parseFwAreaDataType: unknown line %s", line);
        return 0;
    }
    int32_t i = (int32_t)(open - line) + 1;
    while (blank(line[i]))
        i++;
    cls = line[i] == '"' ? FWAREA_LINE_TEXT : FWAREA_LINE_NUMBER;
    if (count == 0)
        return i;
    const CoreLoweredText low(line);
    for (size_t k = 0; k < count; k++)
        if (low.has(table[k].word, table[k].len)) {
            cls |= table[k].bit;
            break;
        }
    return i;
}

// Packs V (W bits) behind p pending bits of q; 64-bit so no bit of a field
// and its pending bits is lost.
uint32_t pack_value(uint32_t value, uint32_t width, uint8_t q, uint32_t p)
{
    uint32_t b = width % 8, B = width / 8;
    uint64_t v = value;
    if (p > 0) {
        b += p;
        v = (v << p) | q;
        if (b > 7) {
            b -= 8;
            B += 1;
        }
    }
    uint32_t n = B + (b > 0 ? 1 : 0);
    if (n > sizeof t_tok.pack)
        n = sizeof t_tok.pack;
    for (uint32_t i = 0; i < n; i++)
        t_tok.pack[i] = i < 8 ? (uint8_t)(v >> (8 * i)) : 0;
    t_tok.packed = n;
    t_tok.bits_used = b;
    return n;
}

} // namespace

ZC_EXPORT void ignoreWhiteSpace(char *line)
{
    if (line == nullptr)
        return;
    size_t i = 0;
    while (blank(line[i]))
        i++;
    size_t n = strnlen(line + i, 255);
    memmove(line, line + i, n);
    line[n] = '\0';
}

ZC_EXPORT uint32_t GetIndex(const char *text, char c, uint32_t start)
{
    if (text == nullptr)
        return 0xFFFFFFFFu;
    size_t len = strlen(text);
    for (size_t i = start; i < len; i++)
        if (text[i] == c)
            return (uint32_t)i;
    return 0xFFFFFFFFu;
}

#define FW_TABLE(t) t, sizeof t / sizeof t[0]
ZC_EXPORT int32_t parseFwAreaDataType(char *line) { return classify(line, FW_TABLE(kFirmwareArea), t_tok.fw_class); }
ZC_EXPORT int32_t parsePometBoardConfigDataType(char *line)
{
    return classify(line, FW_TABLE(kBoardConfig), t_tok.fw_class);
}
ZC_EXPORT int32_t parseFJTableDataType(char *line) { return classify(line, FW_TABLE(kJumpTable), t_tok.fw_class); }
// Only skipped, text and number lines told apart.
ZC_EXPORT int32_t parseHex32DataType(char *line) { return classify(line, nullptr, 0, t_tok.hex32_class); }

ZC_EXPORT uint16_t getFwAreaDataType(void) { return t_tok.fw_class; }
ZC_EXPORT uint16_t getHex32DataType(void) { return t_tok.hex32_class; }

ZC_EXPORT uint32_t getFwAreaDataCharSize(const char *line, int32_t index)
{
    if (line == nullptr || index < 0 || (size_t)index >= strlen(line))
        return 0;
    const char *p = line + index;
    if (*p == '"')
        p++;
    while (blank(*p))
        p++;
    uint64_t n = 0;
    for (; isdigit((unsigned char)*p); p++)
        if ((n = n * 10 + (uint64_t)(*p - '0')) > 0xFFFFFFFFu)
            n = 0xFFFFFFFFu;
    return (uint32_t)n;
}

ZC_EXPORT void getFwAreaDataChar(const char *line, uint32_t size, uint8_t *dest)
{
    if (line == nullptr || dest == nullptr)
        return;
    const char *q = line;
    for (int i = 0; i < 3 && q != nullptr; i++)
        q = strchr(i == 0 ? q : q + 1, '"');
    if (q == nullptr)
        return;
    const char *end = strchr(q + 1, '"');
    if (end == nullptr || (uint64_t)(end - q - 1) != size)
        return;
    memcpy(dest, q + 1, size);
}

uint32_t fw_bits_of(uint32_t v) { return v == 0 ? 0 : 32u - (uint32_t)__builtin_clz(v); }

uint32_t fw_range_max(const char *line, int32_t index)
{
    if (line == nullptr || index < 0 || (size_t)index > strlen(line))
        return 0;
    const char *close = strchr(line + index, ']');
    const char *dash = strchr(line + index, '-');
    if (dash == nullptr || (close != nullptr && dash > close))
        return 0;
    const char *p = dash + 1;
    while (blank(*p))
        p++;
    size_t n = close != nullptr ? (size_t)(close - p) : strcspn(p, "\r\n");
    char text[64] = {0};
    if (n >= sizeof text)
        n = sizeof text - 1;
    memcpy(text, p, n);
    if (strchr(text, 'h') != nullptr) {
        text[strlen(text) - 1] = '\0';
        return hexToDec(text);
    }
    return (uint32_t)strtoul(text, nullptr, 10);
}

ZC_EXPORT uint32_t getFwAreaDataNumSize(const char *line, int32_t index) { return fw_bits_of(fw_range_max(line, index)); }

bool fw_line_value(const char *line, uint32_t *value)
{
    const char *eq = line != nullptr ? strchr(line, '=') : nullptr;
    if (eq == nullptr)
        return false;
    const char *p = eq + 1;
    while (blank(*p))
        p++;
    size_t n = strlen(p);
    while (n > 0 && !isxdigit((unsigned char)p[n - 1]))
        n--;
    if (n == 0)
        return false;
    char text[128] = {0};
    // Digits beyond the eighth from the end add nothing: keep the tail.
    if (n >= sizeof text) {
        p += n - (sizeof text - 1);
        n = sizeof text - 1;
    }
    memcpy(text, p, n);
    *value = hexToDec(text);
    return true;
}

ZC_EXPORT uint32_t getFwAreaDataNumBufSize(const char *line, uint32_t width, uint8_t pending_byte,
                                           uint32_t pending_bits)
{
    uint32_t v = 0;
    if (!fw_line_value(line, &v))
        return 0xFFFFFFFFu;
    return pack_value(v, width, pending_byte, pending_bits);
}

// The packing of a value that a reader has already checked or replaced.
uint32_t fw_pack(uint32_t value, uint32_t width, uint8_t pending_byte, uint32_t pending_bits)
{
    return pack_value(value, width, pending_byte, pending_bits);
}

ZC_EXPORT void getFwAreaDataNum(uint8_t *dest)
{
    if (dest != nullptr)
        memcpy(dest, t_tok.pack, t_tok.packed);
}

ZC_EXPORT uint32_t getFwAreaDataNumBufUsed(void) { return t_tok.bits_used; }
