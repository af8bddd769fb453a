// The line tokenizer of the configuration-area text files: classifies a
// line by its area's keywords, reads the declared size and text of a text
// entry, and packs a number entry into bytes as a bit stream (least
// significant bit first), continuing a byte the previous entry left
// incomplete. Values are hexadecimal always; keywords match in any case.
#include <stdint.h>
#include <string.h>

#include "../core/core.h"
#include "cfgarea.h"

uint16_t strdatatype = 0;
uint8_t fcarearesbuf[512] = {0};
uint32_t fcareasizeresbuf = 0;
int32_t fcareasizebbufused = 0;

namespace {

struct Keyword {
    const char *word;
    uint16_t bit;
};

// First match wins, in table order. A trailing blank is part of the word.
const Keyword kFeatureKeywords[] = {
    {"checksum", CFGA_KW_CHECKSUM},
    {"Personality Control", CFGA_KW_PERSONALITY},
    {"subsystem vendor ID", CFGA_KW_SSVID},
    {"subsystem device ID", CFGA_KW_SSDID},
    {"FCFG Signature ", CFGA_KW_SIGNATURE},
    {"Minor Version", CFGA_KW_MINOR},
    {"Update version", CFGA_KW_UPDATE},
    {"Major version", CFGA_KW_MAJOR},
    {nullptr, 0},
};

const Keyword kUserInfoKeywords[] = {
    {"Checksum", CFGA_KW_CHECKSUM},
    {"Subsystem vendor ID", CFGA_KW_SSVID},
    {"Subsystem device ID", CFGA_KW_SSDID},
    {"Signature ", CFGA_KW_SIGNATURE},
    {"File Version Minor", CFGA_KW_MINOR},
    {"File Version Major", CFGA_KW_MAJOR},
    {"File Version Subminor", CFGA_KW_SUBMINOR},
    {nullptr, 0},
};

const Keyword kActiveCfgKeywords[] = {
    {"Signature ", CFGA_KW_SIGNATURE},        {"Checksum", CFGA_KW_CHECKSUM},
    {"Config Bit Mask", CFGA_KW_PERSONALITY}, {"Port Number", CFGA_KW_SSVID},
    {"Max Bandwidth", CFGA_KW_MINOR},         {"Min Bandwidth", CFGA_KW_MAJOR},
    {"NPAR VLAN Tag", CFGA_KW_SSDID},         {nullptr, 0},
};

const uint32_t kMaxLine = 255;

bool blank(char c) { return c == ' ' || c == '\t'; }

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint32_t skip_blanks(const char *text, uint32_t i)
{
    while (text[i] != '\0' && blank(text[i]))
        i++;
    return i;
}

uint16_t classify(const char *who, char *line, const Keyword *table)
{
    strdatatype = 0;
    if (line == nullptr) {
        strdatatype = CFGA_SKIP;
        return 0;
    }
    IgnoreFeatureCfgWhiteSpace(line);
    if (line[0] == ';' || strlen(line) <= 10) {
        strdatatype = CFGA_SKIP;
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s", who, line);
    for (const Keyword *k = table; k->word != nullptr; k++) {
        if (strnistr(line, k->word, 0) != nullptr) {
            strdatatype = k->bit;
            break;
        }
    }
    int32_t open = GetFeatureCfgIndex(line, '[', 0);
    if (open < 0)
        return 0;
    uint32_t i = skip_blanks(line, (uint32_t)open + 1);
    strdatatype |= line[i] == '"' ? CFGA_TEXT : CFGA_NUMBER;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u strdatatype=0x%x", who, i, strdatatype);
    return (uint16_t)i;
}

// The number of significant bits.
uint32_t bit_length(uint32_t v)
{
    uint32_t n = 0;
    while (v != 0) {
        n++;
        v >>= 1;
    }
    return n;
}

} // namespace

ZC_EXPORT int32_t GetFeatureCfgIndex(const char *text, char c, int32_t start)
{
    if (text == nullptr || start < 0)
        return -1;
    size_t len = strlen(text);
    for (size_t i = (size_t)start; i < len; i++)
        if (text[i] == c)
            return (int32_t)i;
    return -1;
}

ZC_EXPORT void IgnoreFeatureCfgWhiteSpace(char *line)
{
    if (line == nullptr)
        return;
    size_t skip = 0;
    while (blank(line[skip]))
        skip++;
    size_t len = strlen(line + skip);
    if (len > kMaxLine)
        len = kMaxLine;
    memmove(line, line + skip, len);
    line[len] = '\0';
}

ZC_EXPORT uint16_t parseFeatureCfgDataType(char *line)
{
    return classify("parseFeatureCfgDataType", line, kFeatureKeywords);
}

ZC_EXPORT uint16_t parseUserInfoDataType(char *line)
{
    return classify("parseUserInfoDataType", line, kUserInfoKeywords);
}

ZC_EXPORT uint16_t parseActiveCfgDataType(char *line)
{
    return classify("parseActiveCfgDataType", line, kActiveCfgKeywords);
}

ZC_EXPORT uint16_t getFeatureCfgDataType(void) { return strdatatype; }

ZC_EXPORT uint32_t getFeatureCfgDataCharSize(const char *line, uint16_t index)
{
    if (line == nullptr || index >= strlen(line))
        return 0;
    uint32_t i = skip_blanks(line, (uint32_t)index + 1);
    uint64_t size = 0;
    for (; line[i] >= '0' && line[i] <= '9'; i++) {
        size = size * 10 + (uint64_t)(line[i] - '0');
        if (size > 0xFFFFFFFFull)
            size = 0xFFFFFFFFull;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "getFeatureCfgDataCharSize: size=%u", (uint32_t)size);
    return (uint32_t)size;
}

ZC_EXPORT void getFeatureCfgDataChar(const char *line, uint32_t size, uint8_t *dest)
{
    if (line == nullptr || dest == nullptr || size == 0)
        return;
    int32_t quote[4];
    int32_t from = 0;
    for (int n = 0; n < 4; n++) {
        quote[n] = GetFeatureCfgIndex(line, '"', from);
        if (quote[n] < 0)
            return;
        from = quote[n] + 1;
    }
    uint32_t len = (uint32_t)(quote[3] - quote[2] - 1);
    if (len == size)
        memcpy(dest, line + quote[2] + 1, len);
}

ZC_EXPORT uint32_t getFeatureCfgDataNumSize(const char *line, uint16_t index)
{
    if (line == nullptr)
        return 0;
    int32_t close = GetFeatureCfgIndex(line, ']', 0);
    int32_t dash = GetFeatureCfgIndex(line, '-', index);
    if (dash < 0)
        return 0;
    uint32_t start = skip_blanks(line, (uint32_t)dash + 1);
    char bound[kMaxLine + 1] = {0};
    if (close > (int32_t)start) {
        uint32_t n = (uint32_t)close - start;
        if (n > kMaxLine)
            n = kMaxLine;
        memcpy(bound, line + start, n);
    }
    uint32_t value = 0;
    if (strchr(bound, 'h') != nullptr) {
        size_t n = strlen(bound);
        bound[n - 1] = '\0';
        value = hexToDec(bound);
    } else {
        // Leading decimal digits; the low 32 bits of the number.
        for (const char *p = bound; *p >= '0' && *p <= '9'; p++)
            value = value * 10u + (uint32_t)(*p - '0');
    }
    uint32_t width = bit_length(value);
    WEXOLogMessage(CORE_MSG_DEBUG, "getFeatureCfgDataNumSize: bound=0x%x width=%u", value, width);
    return width;
}

ZC_EXPORT int32_t getFeatureCfgDataNumBufSize(const char *line, uint32_t width, uint8_t carry, int32_t carry_bits)
{
    fcareasizeresbuf = 0;
    fcareasizebbufused = carry_bits;
    if (line == nullptr)
        return -1;
    int32_t eq = GetFeatureCfgIndex(line, '=', 0);
    uint32_t start = skip_blanks(line, eq < 0 ? 0 : (uint32_t)eq + 1);
    char text[kMaxLine + 1] = {0};
    size_t n = strlen(line + start);
    if (n > kMaxLine)
        n = kMaxLine;
    memcpy(text, line + start, n);
    while (n > 0 && !hex_digit(text[n - 1]))
        text[--n] = '\0';
    if (n == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "getFeatureCfgDataNumBufSize: no value");
        return -1;
    }
    uint32_t value = hexToDec(text);
    uint64_t whole = width / 8;
    uint64_t rest = width % 8;
    if (carry_bits > 0) {
        rest += (uint64_t)carry_bits;
        value = (uint32_t)(carry_bits < 64 ? ((uint64_t)value << carry_bits) : 0) | carry;
        if (rest > 7) {
            rest -= 8;
            whole++;
        }
    }
    uint64_t count = whole + (rest > 0 ? 1 : 0);
    if (count > sizeof fcarearesbuf)
        return -1;
    fcareasizebbufused = (int32_t)rest;
    for (uint64_t i = 0; i < count; i++) {
        fcarearesbuf[i] = (uint8_t)(value & 0xFF);
        value >>= 8;
    }
    fcareasizeresbuf = (uint32_t)count;
    WEXOLogMessage(CORE_MSG_DEBUG, "getFeatureCfgDataNumBufSize: bytes=%u bits used=%d", fcareasizeresbuf,
                   fcareasizebbufused);
    return (int32_t)count;
}

ZC_EXPORT int32_t getFeatureCfgDataNumBufUsed(void) { return fcareasizebbufused; }

ZC_EXPORT void getFeatureCfgDataNum(uint8_t *dest)
{
    if (dest != nullptr && fcareasizeresbuf <= sizeof fcarearesbuf)
        memcpy(dest, fcarearesbuf, fcareasizeresbuf);
}
