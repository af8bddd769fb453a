// Conversion of IPv4 (dotted decimal) and IPv6 (colon hexadecimal) texts
// into 16 address bytes. An IPv6 text that is refused leaves the reason in
// one error text that goes to the log; conversions are serialised because
// of it.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "zelta.h"

static char g_ipv6Error[256];
static std::mutex g_convertMutex;

static void set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void set_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_ipv6Error, sizeof(g_ipv6Error), fmt, ap);
    va_end(ap);
}

ZC_EXPORT uint32_t get_tokens_cnt(const char *text, const char *delims)
{
    if (text == nullptr || delims == nullptr)
        return 0;
    uint32_t count = 0;
    bool in_token = false;
    for (const char *p = text; *p != '\0'; p++) {
        bool delim = strchr(delims, *p) != nullptr;
        if (!delim && !in_token)
            count++;
        in_token = !delim;
    }
    return count;
}

ZC_EXPORT uint32_t ParseIPv4Text(const char *text, uint8_t *out)
{
    if (text == nullptr || out == nullptr || strlen(text) >= 256)
        return 1;
    const char *p = text;
    uint32_t dots = 0;
    size_t idx = 0;
    for (;;) {
        uint32_t value = 0;
        size_t digits = 0;
        for (; *p != '\0' && *p != '.'; p++, digits++) {
            if (!isdigit((unsigned char)*p))
                return 1;
            value = value * 10 + (uint32_t)(*p - '0');
            if (value > 255)
                return 1;
        }
        if (digits == 0)
            return 1;
        out[idx++] = (uint8_t)value;
        if (*p == '\0')
            break;
        if (++dots >= 16) // never more than 16 bytes
            return 1;
        p++;
    }
    return (dots == 3 || dots == 15) ? 0 : 1;
}

// The non-empty pieces of text between any of the separators.
static std::vector<std::string> split_groups(const std::string &text)
{
    std::vector<std::string> groups;
    std::string cur;
    for (char c : text) {
        if (c == ':' || c == '.' || c == '/') {
            if (!cur.empty())
                groups.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        groups.push_back(cur);
    return groups;
}

static size_t count_of(const std::string &text, const char *what)
{
    size_t n = 0, len = strlen(what);
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + len))
        n++;
    return n;
}

// Reads one hexadecimal group of at most four digits.
static bool read_hex_group(const std::string &group, uint16_t *value)
{
    if (group.size() > 4) {
        set_error("Token \"%s\" contains too many chars %ld > 4", group.c_str(), (long)group.size());
        return false;
    }
    uint32_t v = 0;
    for (char c : group)
        v = v * 16 + (uint32_t)(isdigit((unsigned char)c) ? c - '0' : tolower((unsigned char)c) - 'a' + 10);
    *value = (uint16_t)v;
    return true;
}

// Reads one number of a dotted ending; sets the detail code on failure.
static bool read_dotted(const std::string &number, uint8_t *value, uint32_t *code)
{
    uint32_t v = 0;
    for (char c : number) {
        if (!isdigit((unsigned char)c)) {
            *code = 101;
            set_error("Suspected token \"%s\" for IPv6 address string", number.c_str());
            return false;
        }
        v = v * 10 + (uint32_t)(c - '0');
        if (v > 255) {
            *code = 102;
            set_error("Suspected token \"%s\" for IPv6 address string", number.c_str());
            return false;
        }
    }
    *value = (uint8_t)v;
    return true;
}

static uint32_t fail(uint32_t *code, uint32_t value)
{
    *code = value;
    return 0;
}

ZC_EXPORT uint32_t ParseIPv6Text(const char *text, uint32_t *code, uint8_t *out)
{
    uint32_t scratch = 0;
    if (code == nullptr)
        code = &scratch;
    *code = 0;
    if (text == nullptr || text[0] == '\0' || out == nullptr) {
        set_error("String NULL of IPv6 address string");
        return fail(code, 1);
    }
    size_t len = strlen(text);
    if (len > 127) {
        set_error("String of IPv6 address string is too long (%ld>%ld", (long)len, 127L);
        return fail(code, 1);
    }

    std::string seps;
    uint32_t dots = 0;
    for (const char *p = text; *p != '\0'; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == ':' || c == '.' || c == '/') {
            seps += (char)c;
            if (c == '.')
                dots++;
        } else if (!isxdigit(c)) {
            set_error("Unexpected char %c (0x%02x) as part of IPv6 address string", c, c);
            return fail(code, 2);
        }
    }

    const std::string s(text);
    uint32_t tokens = get_tokens_cnt(text, ":./");
    if (tokens > 9) {
        set_error("Suspected number %d of tokens of IPv6 address string; expecting 0-9", (int)tokens);
        return fail(code, 4);
    }
    const bool has_dc = s.find("::") != std::string::npos;
    if (tokens == 0) {
        if (has_dc) {
            memset(out, 0, 16);
            return 1;
        }
        set_error("Suspected number %d of tokens of IPv6 address string; expecting 1-9", (int)tokens);
        return fail(code, 5);
    }
    if (s.find(':') == std::string::npos) {
        set_error("Unable to find : in IPv6 address string");
        return fail(code, 15);
    }
    const size_t slashes = count_of(s, "/");
    if (count_of(s, "::") > 1 || slashes > 1 || s.find("..") != std::string::npos ||
        s.find(":::") != std::string::npos || s.find(":.") != std::string::npos ||
        s.find(".:") != std::string::npos) {
        set_error("Suspected IPv6 address string; Unexpected pattern of tokenizing characters");
        return fail(code, 6);
    }
    if (!has_dc && slashes == 0 && tokens != 8) {
        set_error("Suspected number of tokens %d for IPv6 address string; Expecting 8", (int)tokens);
        return fail(code, 15);
    }
    if (!has_dc && slashes == 1 && tokens != 9) {
        set_error("Suspected number of tokens %d for IPv6 address string; Expecting 9", (int)tokens);
        return fail(code, 15);
    }
    if (dots != 0 && dots != 3) {
        set_error("Suspected number of dots %d IPv6 address string; Expecting 0 or 3", (int)dots);
        return fail(code, 7);
    }

    // The prefix length after "/" is not kept.
    std::string addr = s.substr(0, s.find('/'));
    std::string before = addr, after;
    if (has_dc) {
        size_t dc = addr.find("::");
        before = addr.substr(0, dc);
        after = addr.substr(dc + 2);
    }
    // Mixed notation: the three dots are the text's last separators and
    // the four dotted numbers are the address's last four bytes.
    const bool dots_placed = dots == 3 && slashes == 0 && seps.size() >= 3 &&
                             seps.compare(seps.size() - 3, 3, "...") == 0;
    std::string ending;
    if (dots_placed) {
        std::string &last = has_dc ? after : before;
        size_t colon = last.rfind(':');
        ending = colon == std::string::npos ? last : last.substr(colon + 1);
        last.resize(colon == std::string::npos ? 0 : colon);
    }
    std::vector<std::string> head = split_groups(before), tail = split_groups(after);
    std::vector<std::string> numbers = split_groups(ending);
    if (dots_placed && numbers.size() != 4) {
        set_error("Suspected location of dots for IPv6 address string");
        return fail(code, 8);
    }
    const size_t groups = head.size() + tail.size() + (dots_placed ? 2 : 0);
    if (groups > 8 || (!has_dc && groups != 8)) {
        set_error("Suspected number of tokens %d for IPv6 address string; Expecting 8", (int)groups);
        return fail(code, 15);
    }

    for (size_t i = 0; i < head.size(); i++) {
        uint16_t v;
        if (!read_hex_group(head[i], &v)) {
            set_error("Suspected token \"%s\" for IPv6 address string; Maybe problem with mixed notation",
                      head[i].c_str());
            return fail(code, 101);
        }
        out[2 * i] = (uint8_t)(v >> 8);
        out[2 * i + 1] = (uint8_t)v;
    }
    size_t at = 16 - 2 * (tail.size() + (dots_placed ? 2 : 0));
    for (const std::string &g : tail) {
        uint16_t v;
        if (!read_hex_group(g, &v)) {
            set_error("Suspected token \"%s\" for IPv6 address string", g.c_str());
            return fail(code, 101);
        }
        out[at++] = (uint8_t)(v >> 8);
        out[at++] = (uint8_t)v;
    }
    for (const std::string &n : numbers)
        if (!read_dotted(n, &out[at++], code))
            return 0;

    if (dots == 3 && !dots_placed) {
        set_error("Suspected location of dots for IPv6 address string");
        return fail(code, 8);
    }
    return 1;
}

ZC_EXPORT uint32_t cnaIPaddStrToUintWithProtType(const char *text, uint8_t *out, uint32_t version,
                                                 uint32_t *type)
{
    if (out == nullptr || type == nullptr)
        return 1;
    std::lock_guard<std::mutex> g(g_convertMutex);
    *type = 0;
    memset(out, 0, 16);
    g_ipv6Error[0] = '\0';

    bool try_v4 = version != 6, try_v6 = version != 4;
    if (try_v4 && ParseIPv4Text(text, out) == 0) {
        *type = 1;
        return 0;
    }
    if (try_v6) {
        memset(out, 0, 16); // nothing of a failed dotted parse stays
        uint32_t code = 0;
        if (ParseIPv6Text(text, &code, out) == 1) {
            *type = 2;
            return 0;
        }
        if (g_ipv6Error[0] != '\0')
            ZLOG_E("%s", g_ipv6Error);
    }
    return 1;
}

ZC_EXPORT ZeltaStatus ZELTA_ConvertIPAddressFromString(const char *text, ZeltaIPAddress *addr, uint32_t version)
{
    ZeltaProfile p("ZELTA_ConvertIPAddressFromString");
    if (addr == nullptr)
        return 1;
    uint32_t type = 0;
    if (cnaIPaddStrToUintWithProtType(text, addr->Address, version, &type) != 0)
        return 1;
    addr->Protocol = type == 1 ? 0 : 1;
    return 0;
}
