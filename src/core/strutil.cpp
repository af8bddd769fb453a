// Text, number and bit helpers shared by the whole library: WWN and port
// id texts, case-insensitive compares, cleaners and trims, conversions,
// substrings in fixed result buffers, IPv4 texts and a hex dump.
#include <arpa/inet.h>
#include <ctype.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core.h"

#define ZS_BAD_WWN 130u
#define ZS_BAD_PORTID 131u
#define ZS_BAD_HEX 135u
#define ZS_NO_BUFFER 115u
#define ZS_BAD_IP 583u

int core_hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static bool hex_pair(const char *p, uint8_t *out)
{
    int hi = core_hex_digit((unsigned char)p[0]);
    int lo = hi < 0 ? -1 : core_hex_digit((unsigned char)p[1]);
    if (hi < 0 || lo < 0)
        return false;
    *out = (uint8_t)(hi << 4 | lo);
    return true;
}

// Identifiers.

// The two forms of a name or port id text: two hex digits a byte, or
// with one separator between the bytes.
struct HexIdForm {
    size_t bytes;
    const char *separators;
    int first_separator_at; // the position the separator log line gives for the first one
    uint32_t error;
    const char *length_text;
    const char *hex_text;
    const char *separator_text;
};

static const HexIdForm kWwnForm = {8,
                                   "-.:",
                                   3,
                                   ZS_BAD_WWN,
                                   "WWNatoi: %s is missing characters.",
                                   "WWNatoi: %s is not in valid hex format.",
                                   "WWNatoi: %s character position %d is not a hyphen."};

static const HexIdForm kPortIdForm = {3,
                                      "-:",
                                      2,
                                      ZS_BAD_PORTID,
                                      "PortIDatoi: %s is invalid!",
                                      "PortIDatoi: %s is not in valid hex format.",
                                      "PortIDatoi: %s character position %d is not a hyphen."};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
static uint32_t parse_hex_id(const char *text, uint8_t *out, const HexIdForm &f)
{
    if (text == nullptr || out == nullptr)
        return f.error;
    size_t len = strlen(text);
    size_t step;
    if (len == f.bytes * 2)
        step = 2;
    else if (len == f.bytes * 3 - 1)
        step = 3;
    else {
        WEXOLogMessage(CORE_MSG_DEBUG, f.length_text, text);
        return f.error;
    }
    for (size_t i = 0; i < f.bytes; i++) {
        const char *p = text + i * step;
        if (!hex_pair(p, &out[i])) {
            WEXOLogMessage(CORE_MSG_DEBUG, f.hex_text, text);
            return f.error;
        }
        if (step == 3 && i + 1 < f.bytes && (p[2] == '\0' || strchr(f.separators, p[2]) == nullptr)) {
            WEXOLogMessage(CORE_MSG_DEBUG, f.separator_text, text, (int)(i * 3) + f.first_separator_at);
            return f.error;
        }
    }
    return 0;
}
#pragma GCC diagnostic pop

ZC_EXPORT uint32_t WWNatoi(const char *text, uint8_t *wwn) { return parse_hex_id(text, wwn, kWwnForm); }

ZC_EXPORT uint32_t PortIDatoi(const char *text, uint8_t *port_id) { return parse_hex_id(text, port_id, kPortIdForm); }

static uint32_t hex_text(const uint8_t *bytes, size_t n, char *out, uint32_t size)
{
    if (bytes == nullptr || out == nullptr || size < n * 2 + 1)
        return CORE_FAIL;
    for (size_t i = 0; i < n; i++)
        snprintf(out + i * 2, 3, "%02x", bytes[i]);
    return (uint32_t)(n * 2);
}

ZC_EXPORT uint32_t GetStringWWN(const uint8_t *wwn, char *out, uint32_t size) { return hex_text(wwn, 8, out, size); }

ZC_EXPORT uint32_t GetStringPortID(const uint8_t *port_id, char *out, uint32_t size)
{
    return hex_text(port_id, 3, out, size);
}

// Numbers from text.

ZC_EXPORT uint32_t CheckNumber(const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    for (const char *p = text; *p != '\0'; p++)
        if (!isdigit((unsigned char)*p))
            return CORE_FAIL;
    return (uint32_t)strtoul(text, nullptr, 10);
}

ZC_EXPORT uint32_t CheckLunID(const char *text) { return CheckNumber(text); }

ZC_EXPORT uint32_t CheckHexNumber(const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    for (const char *p = text; *p != '\0'; p++)
        if (!isxdigit((unsigned char)*p))
            return CORE_FAIL;
    return 0;
}

ZC_EXPORT uint32_t ValidateHexInput(const char *text, char *out, uint32_t len)
{
    if (text == nullptr || out == nullptr)
        return ZS_BAD_HEX;
    size_t n = strlen(text);
    if (n > len || CheckHexNumber(text) != 0)
        return ZS_BAD_HEX;
    memset(out, 0, len);
    memcpy(out, text, n);
    return 0;
}

ZC_EXPORT uint32_t ValidateBinaryString(const char *text)
{
    return text != nullptr && text[0] == '\0' ? 0 : CORE_FAIL;
}

ZC_EXPORT uint32_t FillDataPattern(const char *text, uint8_t *out)
{
    if (text == nullptr || out == nullptr)
        return CORE_FAIL;
    size_t len = strlen(text);
    WEXOLogMessage(CORE_MSG_DEBUG, "User hex string=%s", text);
    WEXOLogMessage(CORE_MSG_DEBUG, "User hex string len=%d", (int)len);
    size_t step = strchr(text, '-') != nullptr ? 3 : 2;
    size_t k = 0;
    for (size_t pos = 0; pos < len; pos += step) {
        if (!hex_pair(text + pos, &out[k])) {
            WEXOLogMessage(CORE_MSG_DEBUG, "*** %s is not in valid hex format.", text);
            return CORE_FAIL;
        }
        k++;
    }
    return 0;
}

ZC_EXPORT uint32_t BuildHexStr(const char *text, uint8_t *out, uint32_t len)
{
    if (text == nullptr || out == nullptr)
        return CORE_FAIL;
    char pair[3] = {0};
    for (uint32_t i = 0; i < 2 && i < len && text[i] != '\0'; i++)
        pair[i] = text[i];
    out[0] = (uint8_t)strtoul(pair, nullptr, 16);
    return 0;
}

ZC_EXPORT uint32_t hexToDec(const char *text)
{
    if (text == nullptr)
        return 0;
    uint32_t value = 0;
    uint32_t weight = 1;
    for (size_t i = strlen(text); i > 0; i--) {
        unsigned char c = (unsigned char)text[i - 1];
        if (isspace(c))
            continue;
        int v = core_hex_digit(c);
        if (v < 0)
            return 0;
        value += (uint32_t)v * weight;
        weight *= 16;
    }
    return value;
}

// Leading blanks, an optional sign, then hex digits up to the first other
// character; no "0x" prefix.
static int64_t hex_signed(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (isspace((unsigned char)*p))
        p++;
    bool neg = false;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    if (!isdigit((unsigned char)*p) && (unsigned char)*p < 'A')
        return 0;
    uint64_t v = 0;
    for (int d; (d = core_hex_digit((unsigned char)*p)) >= 0; p++)
        v = v * 16 + (uint64_t)d;
    return neg ? -(int64_t)v : (int64_t)v;
}

ZC_EXPORT uint32_t hexToDec2(const char *text) { return (uint32_t)hex_signed(text); }
ZC_EXPORT int64_t HexToLong(const char *text) { return hex_signed(text); }

ZC_EXPORT uint64_t HexToULong(const char *text)
{
    if (text == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "NULL parameter input!");
        return 0;
    }
    uint64_t v = 0;
    for (int d; (d = core_hex_digit((unsigned char)*text)) >= 0; text++)
        v = v * 16 + (uint64_t)d;
    return v;
}

ZC_EXPORT uint64_t HexToULong64(const char *text) { return HexToULong(text); }

ZC_EXPORT uint32_t TrimHexString(const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    std::string rest;
    bool hex = false;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == 'x')
            hex = true;
        else
            rest += *p;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "TrimHexString: pTemp=%s", rest.c_str());
    WEXOLogMessage(CORE_MSG_DEBUG, "TrimHexString: len=%d maxLen=%d", (int)rest.size(), (int)strlen(text));
    if (rest.empty())
        return 0;
    if (hex) {
        WEXOLogMessage(CORE_MSG_DEBUG, "TrimHexString: hex");
        return (uint32_t)HexToLong(rest.c_str());
    }
    return (uint32_t)strtol(rest.c_str(), nullptr, 10);
}

ZC_EXPORT uint32_t bin2dec(const char *text)
{
    if (text == nullptr)
        return CORE_FAIL;
    size_t len = strlen(text);
    uint32_t value = 0;
    for (size_t i = 0; i < len; i++) {
        char c = text[i];
        if (c != '0' && c != '1') {
            WEXOLogMessage(CORE_MSG_DEBUG, "Binary should has only 1 and 0!");
            return CORE_FAIL;
        }
        size_t shift = len - 1 - i;
        uint32_t weight = shift < 32 ? 1u << shift : 0;
        WEXOLogMessage(CORE_MSG_DEBUG, "%d*%d + ", c - '0', (int)weight);
        if (c == '1')
            value += weight;
    }
    return value;
}

// Numbers to text.

ZC_EXPORT char *itoa(int64_t value, char *out, int32_t base)
{
    if (out == nullptr)
        return nullptr;
    out[0] = '\0';
    if (base < 2 || base > 16)
        return out;
    int32_t v = (int32_t)value;
    uint32_t mag = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    char tmp[34];
    int n = 0;
    do {
        tmp[n++] = "0123456789abcdef"[mag % (uint32_t)base];
        mag /= (uint32_t)base;
    } while (mag != 0);
    int k = 0;
    if (v < 0)
        out[k++] = '-';
    while (n > 0)
        out[k++] = tmp[--n];
    out[k] = '\0';
    return out;
}

ZC_EXPORT char *DecToHex(int64_t value, char *out)
{
    if (out == nullptr)
        return nullptr;
    snprintf(out, 3, "%02X", value < 0 ? 0u : (unsigned)(value & 0xFF));
    return out;
}

ZC_EXPORT int32_t int2hex(uint64_t value, char *out, uint32_t size)
{
    if (out == nullptr)
        return -1;
    return snprintf(out, size, "%X", (uint32_t)value);
}

ZC_EXPORT char *ConvertAsciiStrToHexStr(char *out, const char *text, uint32_t)
{
    if (out == nullptr || text == nullptr)
        return nullptr;
    char *p = out;
    for (; *text != '\0'; text++, p += 2)
        snprintf(p, 3, "%02X", (unsigned char)*text);
    *p = '\0';
    return p;
}

ZC_EXPORT float intBitsToFloat(uint32_t bits)
{
    float sign = (bits & 0x80000000u) ? -1.0f : 1.0f;
    uint32_t e = (bits >> 23) & 0xFFu;
    uint32_t f = bits & 0x7FFFFFu;
    if (e == 255)
        return sign * 3.40282347e+38f;
    if (e == 0)
        return sign * ldexpf((float)f, -149);
    return sign * ldexpf((float)(f + 0x800000u), (int)e - 150);
}

// Comparison and case.

ZC_EXPORT uint32_t striscmp(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return 0xFFFFFFFFu;
    if (a[0] == '\0')
        return 0xFFFFFFFEu;
    if (b[0] == '\0')
        return 0xFFFFFFFDu;
    if (strlen(a) != strlen(b))
        return 0xFFFFFFFCu;
    for (; *a != '\0'; a++, b++)
        if (toupper((unsigned char)*a) != toupper((unsigned char)*b))
            return 0xFFFFFFFFu;
    return 0;
}

// Case-blind search within the first 255 characters of both texts, in
// place: the template readers ask it for every keyword of every line.
ZC_EXPORT const char *strnistr(const char *haystack, const char *needle, uint32_t exact)
{
    if (haystack == nullptr || needle == nullptr)
        return nullptr;
    if (exact != 0)
        return strstr(haystack, needle);
    const size_t hn = strnlen(haystack, 255);
    const size_t nn = strnlen(needle, 255);
    if (nn == 0)
        return haystack;
    const int first = tolower((unsigned char)needle[0]);
    for (size_t i = 0; i + nn <= hn; i++) {
        if (tolower((unsigned char)haystack[i]) != first)
            continue;
        size_t j = 1;
        while (j < nn && tolower((unsigned char)haystack[i + j]) == tolower((unsigned char)needle[j]))
            j++;
        if (j == nn)
            return haystack + i;
    }
    return nullptr;
}

namespace {

// tolower's table for the calling thread's locale: glibc hands it out, so
// a text is lowered with one look-up of it rather than one per byte.
const int32_t *lowering_table()
{
#ifdef __GLIBC__
    return *__ctype_tolower_loc();
#else
    thread_local int32_t table[256];
    for (int c = 0; c < 256; c++)
        table[c] = tolower(c);
    return table;
#endif
}

} // namespace

CoreLoweredText::CoreLoweredText(const char *text) : lower_(lowering_table())
{
    null_ = text == nullptr;
    if (null_)
        return;
    len_ = strnlen(text, 255);
    for (size_t i = 0; i < len_; i++) {
        const unsigned char c = (unsigned char)lower_[(unsigned char)text[i]];
        low_[i] = (char)c;
        present_[c >> 6] |= 1ull << (c & 63);
    }
}

bool CoreLoweredText::has(const char *word) const { return has(word, word != nullptr ? strnlen(word, 255) : 0); }

bool CoreLoweredText::has(const char *word, size_t nn) const
{
    if (null_ || word == nullptr)
        return false;
    if (nn > 255)
        nn = 255;
    if (nn == 0)
        return true;
    if (nn > len_)
        return false;
    // Most words are ruled out by a letter the text lacks, without a search.
    for (size_t j = 0; j < nn; j++) {
        const unsigned char c = (unsigned char)lower_[(unsigned char)word[j]];
        if ((present_[c >> 6] >> (c & 63) & 1u) == 0)
            return false;
    }
    // The word is lowered as it is compared, by the same table.
    const char first = (char)lower_[(unsigned char)word[0]];
    const char *p = low_;
    const char *const last = low_ + (len_ - nn);
    while (p <= last) {
        p = static_cast<const char *>(memchr(p, first, (size_t)(last - p) + 1));
        if (p == nullptr)
            return false;
        size_t j = 1;
        while (j < nn && (unsigned char)p[j] == lower_[(unsigned char)word[j]])
            j++;
        if (j == nn)
            return true;
        p++;
    }
    return false;
}

ZC_EXPORT char *strtolower(char *text)
{
    if (text != nullptr)
        for (char *p = text; *p != '\0'; p++)
            *p = (char)tolower((unsigned char)*p);
    return text;
}

ZC_EXPORT char *strtoupper(char *text)
{
    if (text != nullptr)
        for (char *p = text; *p != '\0'; p++)
            *p = (char)toupper((unsigned char)*p);
    return text;
}

ZC_EXPORT char *strtolwr(char *text)
{
    if (text != nullptr)
        for (char *p = text; *p != '\0'; p++)
            if (isupper((unsigned char)*p))
                *p = (char)tolower((unsigned char)*p);
    return text;
}

// Cleaning and trimming.

// The text ends at its terminator or after `size` bytes, whichever is first.
template <typename Keep>
static uint32_t clean(const char *src, size_t size, char *dst, Keep keep)
{
    if (src == nullptr || dst == nullptr || size == 0 || src[0] == '\0')
        return CORE_FAIL;
    size_t i = 0;
    if (isspace((unsigned char)src[0]))
        i++;
    char *o = dst;
    for (; i < size && src[i] != '\0'; i++)
        if (keep((unsigned char)src[i]))
            *o++ = src[i];
    *o = '\0';
    return 0;
}

static bool printable_class(unsigned char c) { return isalnum(c) || ispunct(c) || isspace(c); }

ZC_EXPORT uint32_t CleanStr(const char *src, char *dst) { return clean(src, SIZE_MAX, dst, printable_class); }
ZC_EXPORT uint32_t CleanStr2(const char *src, char *dst) { return clean(src, SIZE_MAX, dst, printable_class); }

uint32_t CleanStrN(const char *src, size_t src_size, char *dst) { return clean(src, src_size, dst, printable_class); }

ZC_EXPORT uint32_t CleanStr3(const char *src, char *dst)
{
    return clean(src, SIZE_MAX, dst, [](unsigned char c) { return isdigit(c) || c == '.'; });
}

ZC_EXPORT uint32_t CleanDeviceStr(const char *src, char *dst)
{
    if (src == nullptr || dst == nullptr || src[0] == '\0')
        return CORE_FAIL;
    size_t len = strlen(src);
    memset(dst, 0, len);
    char *o = dst;
    for (const char *p = src; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        bool ascii_alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (ascii_alnum || strchr("-./()", c) != nullptr)
            *o++ = (char)c;
    }
    *o = '\0';
    return 0;
}

// OEM adapter model texts that are shown with the chip model suffix.
static const char *const kOemModelTexts[] = {"KAVREL", "KAVRELBX16", "KVFC1602", "KVFC1604"};
static const char kChipModelSuffix[] = "-7010";

ZC_EXPORT uint32_t StripEndWhiteSpace(const char *src, char *dst)
{
    if (src == nullptr || dst == nullptr || src[0] == '\0')
        return CORE_FAIL;
    char *o = dst;
    for (const char *p = src; *p != '\0'; p++)
        if (isalnum((unsigned char)*p) || ispunct((unsigned char)*p))
            *o++ = *p;
    *o = '\0';
    if (strstr(dst, kChipModelSuffix) == nullptr)
        for (const char *oem : kOemModelTexts)
            if (strstr(dst, oem) != nullptr) {
                strcat(o, kChipModelSuffix);
                break;
            }
    return 0;
}

static bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }

ZC_EXPORT void LTrim(char *text)
{
    if (text == nullptr)
        return;
    size_t skip = 0;
    while (blank_or_tab(text[skip]))
        skip++;
    if (skip > 0)
        memmove(text, text + skip, strlen(text + skip) + 1);
}

ZC_EXPORT void RTrim(char *text)
{
    if (text == nullptr)
        return;
    size_t n = strlen(text);
    while (n > 0 && blank_or_tab(text[n - 1]))
        text[--n] = '\0';
}

ZC_EXPORT void Trim(char *text)
{
    if (text == nullptr)
        return;
    RTrim(text);
    if (text[0] != '\0')
        LTrim(text);
}

ZC_EXPORT char *RTrimBuf(char *text, char c)
{
    if (text == nullptr || c == '\0')
        return text;
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == c)
        text[--n] = '\0';
    return text;
}

ZC_EXPORT char *LTrimBuf(char *text, char c)
{
    if (text == nullptr || c == '\0')
        return text;
    size_t skip = 0;
    while (text[skip] == c)
        skip++;
    if (skip > 0)
        memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

ZC_EXPORT char *TrimBuf(char *text, char c) { return LTrimBuf(RTrimBuf(text, c), c); }

ZC_EXPORT uint32_t StrSafeCat(char *dst, uint32_t size, const char *src)
{
    if (dst == nullptr || src == nullptr || size < 1)
        return CORE_FAIL;
    if (strnlen(dst, size) >= size)
        dst[size - 1] = '\0';
    s_strcat(dst, size, src);
    return 0;
}

// Substrings.

ZC_EXPORT char *substring(const char *text, uint32_t start, uint32_t n)
{
    if (text == nullptr)
        return nullptr;
    size_t len = strlen(text);
    if (start > len || (size_t)start + n > len)
        return nullptr;
    char *out = static_cast<char *>(CoreZMalloc((uint64_t)n + 1));
    if (out == nullptr)
        return nullptr;
    memcpy(out, text + start, n);
    return out;
}

// The result buffers hold 1,024 bytes: n stays below that so that the
// text and its terminator fit.
static char g_leftBuf[1024];
static char g_rightBuf[1024];
static char g_midBuf[1024];

static char *into(char *buf, char *sub)
{
    if (sub != nullptr) {
        snprintf(buf, 1024, "%s", sub);
        CoreFree(sub);
    }
    return buf;
}

ZC_EXPORT char *left(const char *text, uint32_t n)
{
    if (n >= sizeof(g_leftBuf))
        return nullptr;
    return into(g_leftBuf, substring(text, 0, n));
}

ZC_EXPORT char *right(const char *text, uint32_t n)
{
    if (n >= sizeof(g_rightBuf))
        return nullptr;
    size_t len = text != nullptr ? strlen(text) : 0;
    if (text == nullptr || n > len)
        return g_rightBuf;
    return into(g_rightBuf, substring(text, (uint32_t)(len - n), n));
}

ZC_EXPORT char *mid(const char *text, uint32_t start, uint32_t n)
{
    if (n >= sizeof(g_midBuf))
        return nullptr;
    return into(g_midBuf, substring(text, start, n));
}

// Bits and bytes.

ZC_EXPORT uint32_t GetMSB(uint32_t v)
{
    uint32_t i = 0;
    while (v >>= 1)
        i++;
    return i;
}

ZC_EXPORT int32_t Sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
ZC_EXPORT uint16_t swapshort(uint16_t v) { return (uint16_t)(v << 8 | v >> 8); }
ZC_EXPORT uint32_t swapint(uint32_t v) { return __builtin_bswap32(v); }
ZC_EXPORT uint16_t swapData(uint32_t v) { return swapshort((uint16_t)v); }

ZC_EXPORT void Chg_Endian(uint8_t *buf, int32_t n)
{
    if (buf == nullptr || n < 2)
        return;
    for (int32_t i = 0, j = n - 1; i < j; i++, j--) {
        uint8_t t = buf[i];
        buf[i] = buf[j];
        buf[j] = t;
    }
}

ZC_EXPORT uint32_t findbit(uint32_t value, uint32_t bit, uint32_t wide)
{
    if (bit > (wide != 0 ? 15u : 7u))
        return CORE_FAIL;
    uint32_t set = (value >> bit) & 1u;
    WEXOLogMessage(CORE_MSG_DEBUG, set ? "findbit: Bit %d is 1" : "findbit: Bit %d is 0", (int)bit);
    return set;
}

ZC_EXPORT void bit_set(uint64_t *mask, uint32_t n)
{
    if (mask != nullptr && n < 64)
        *mask |= 1ULL << n;
}

ZC_EXPORT void bit_clr(uint64_t *mask, uint32_t n)
{
    if (mask != nullptr && n < 64)
        *mask &= ~(1ULL << n);
}

ZC_EXPORT uint32_t bit_tst(uint32_t word, uint32_t n) { return n < 32 ? word & (1u << n) : 0; }

ZC_EXPORT uint32_t ReverseBits(uint32_t v, int32_t top)
{
    if (top < 0)
        return v;
    uint32_t mask = top >= 31 ? 0xFFFFFFFFu : (1u << (top + 1)) - 1u;
    return v ^ mask;
}

// Dump and addresses.

ZC_EXPORT void HexDump(const void *buf, int32_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    char line[160];
    std::string head = "          ";
    for (int i = 0; i < 15; i++) {
        snprintf(line, sizeof(line), "%02x ", i);
        head += line;
    }
    tavpDiagnosticsPrint(head.c_str());
    tavpPrint("0f ");
    int32_t off = 0;
    for (; p != nullptr && off < n; off += 16) {
        int32_t k = n - off < 16 ? n - off : 16;
        std::string row;
        snprintf(line, sizeof(line), "%08x  ", off);
        row += line;
        for (int32_t i = 0; i < k; i++) {
            snprintf(line, sizeof(line), "%02x ", p[off + i]);
            row += line;
        }
        row.append((size_t)(17 - k), ' ');
        for (int32_t i = 0; i < k; i++)
            row += (p[off + i] >= 32 && p[off + i] <= 127) ? (char)p[off + i] : '.';
        row += '\n';
        tavpDiagnosticsPrint(row.c_str());
    }
    snprintf(line, sizeof(line), "%06X  \n", off);
    tavpDiagnosticsPrint(line);
}

// One part of an IPv4 text: decimal, octal behind a leading 0, or hex
// behind "0x". Returns the end, or nullptr for a bad part.
static const char *ip_part(const char *p, uint64_t *value)
{
    unsigned base = 10;
    if (p[0] == '0') {
        if (p[1] == 'x' || p[1] == 'X') {
            base = 16;
            p += 2;
        } else {
            base = 8;
        }
    }
    uint64_t v = 0;
    for (;; p++) {
        int d = core_hex_digit((unsigned char)*p);
        if (d < 0 || (unsigned)d >= base)
            break;
        v = v * base + (unsigned)d;
        if (v > 0xFFFFFFFFu)
            return nullptr;
    }
    if (isdigit((unsigned char)*p)) // 8 or 9 in an octal part
        return nullptr;
    *value = v;
    return p;
}

ZC_EXPORT int32_t inet_aton1(const char *text, uint32_t *addr)
{
    if (text == nullptr)
        return 0;
    uint64_t parts[4] = {0, 0, 0, 0};
    int n = 0;
    const char *p = text;
    for (;;) {
        if (!isdigit((unsigned char)*p)) {
            // A text may end right after a dot; the missing part is 0.
            bool ends = *p == '\0' || isspace((unsigned char)*p);
            if (n > 0 && ends && p[-1] == '.') {
                parts[n++] = 0;
                break;
            }
            return 0;
        }
        p = ip_part(p, &parts[n]);
        if (p == nullptr)
            return 0;
        n++;
        if (*p == '.') {
            if (n == 4)
                return 0;
            p++;
            continue;
        }
        if (*p != '\0' && !isspace((unsigned char)*p))
            return 0;
        break;
    }
    static const uint64_t last_max[5] = {0, 0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    uint64_t v = 0;
    for (int i = 0; i < n - 1; i++) {
        if (parts[i] > 255)
            return 0;
        v |= parts[i] << (24 - 8 * i);
    }
    if (parts[n - 1] > last_max[n])
        return 0;
    v |= parts[n - 1];
    if (addr != nullptr)
        *addr = htonl((uint32_t)v);
    return 1;
}

ZC_EXPORT uint32_t validate_ip(const char *text)
{
    struct in_addr a;
    if (text == nullptr || text[0] == '\0' || inet_pton(AF_INET, text, &a) != 1)
        return ZS_BAD_IP;
    return 0;
}

ZC_EXPORT uint32_t parse_inetaddr(const char *text)
{
    uint32_t a = 0;
    if (inet_aton1(text, &a) == 1)
        return a;
    WEXOLogMessage(CORE_MSG_DEBUG, "Invalid IP address `%s'.", text ? text : "");
    return ZS_BAD_IP;
}
