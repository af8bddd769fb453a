// String, number and WWN helpers.
#include <arpa/inet.h>
#include <ctype.h>

#include <memory>

#include "../../src/zelta/zelta.h"
#include "test_util.h"

static const uint8_t kWwn[8] = {0x20, 0x00, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45};

// Debug lines go to the library log file of a scratch root.
class DebugLog {
  public:
    DebugLog()
    {
        SetCoreEnableDebugMessage(1);
        setenv("FCM_ROOT", dir_.path().c_str(), 1);
        std::filesystem::create_directories(dir_.file("var/tmp"));
        InitializeLogMessageFile();
        std::filesystem::remove(messagesfile);
    }
    ~DebugLog() { unsetenv("FCM_ROOT"); }
    // What was logged since the last take.
    std::string take() const
    {
        std::string text = read_file(messagesfile);
        std::filesystem::remove(messagesfile);
        return text;
    }

  private:
    ScratchDir dir_;
};

TEST(Wwn, ParsesEveryAcceptedForm)
{
    for (const char *text : {"2000ABCDEF012345", "20:00:ab:cd:ef:01:23:45", "20-00.AB:CD-EF-01-23-45"}) {
        uint8_t out[8] = {0};
        EXPECT_EQ(0u, WWNatoi(text, out)) << text;
        EXPECT_EQ(0, memcmp(kWwn, out, 8)) << text;
    }
}

TEST(Wwn, RefusesMalformedTexts)
{
    DebugLog log;
    struct Case {
        const char *text;
        const char *line;
        int written; // bytes converted before the fault
    } cases[] = {
        {"20:00:ab:cd:ef:01:23:4", "Debug: WWNatoi: 20:00:ab:cd:ef:01:23:4 is missing characters.\n", 0},
        {"", "Debug: WWNatoi:  is missing characters.\n", 0},
        {"2000ABCDEF01234G", "Debug: WWNatoi: 2000ABCDEF01234G is not in valid hex format.\n", 7},
        {"20:00:ab_cd:ef:01:23:45", "Debug: WWNatoi: 20:00:ab_cd:ef:01:23:45 character position 9 is not a hyphen.\n", 3},
        {"20 00:ab:cd:ef:01:23:45", "Debug: WWNatoi: 20 00:ab:cd:ef:01:23:45 character position 3 is not a hyphen.\n", 1},
    };
    for (const Case &c : cases) {
        uint8_t out[8];
        memset(out, 0xEE, 8);
        EXPECT_EQ(130u, WWNatoi(c.text, out)) << c.text;
        EXPECT_EQ(c.line, log.take()) << c.text;
        EXPECT_EQ(0, memcmp(kWwn, out, c.written)) << c.text;
        for (int i = c.written; i < 8; i++)
            EXPECT_EQ(0xEE, out[i]) << c.text << " byte " << i;
    }
    EXPECT_EQ(130u, WWNatoi(nullptr, nullptr));
}

TEST(PortId, ParsesAndRefuses)
{
    const uint8_t want[3] = {0x0A, 0x1B, 0x2C};
    for (const char *text : {"0A1B2C", "0a-1b-2c", "0a:1b-2c"}) {
        uint8_t out[3] = {0};
        EXPECT_EQ(0u, PortIDatoi(text, out)) << text;
        EXPECT_EQ(0, memcmp(want, out, 3)) << text;
    }
    for (const char *text : {"0a.1b.2c", "0A1B2", "0A1B2C3", "0A1BZC", ""}) {
        uint8_t out[3];
        EXPECT_EQ(131u, PortIDatoi(text, out)) << text;
    }
}

TEST(PortId, RefusalsLogTheirLines)
{
    DebugLog log;
    struct Case {
        const char *text;
        const char *line;
    } cases[] = {
        {"0A1B2", "Debug: PortIDatoi: 0A1B2 is invalid!\n"},
        {"0A1BZC", "Debug: PortIDatoi: 0A1BZC is not in valid hex format.\n"},
        {"0a.1b-2c", "Debug: PortIDatoi: 0a.1b-2c character position 2 is not a hyphen.\n"},
        {"0a-1b.2c", "Debug: PortIDatoi: 0a-1b.2c character position 5 is not a hyphen.\n"},
    };
    for (const Case &c : cases) {
        uint8_t out[3];
        EXPECT_EQ(131u, PortIDatoi(c.text, out)) << c.text;
        EXPECT_EQ(c.line, log.take()) << c.text;
    }
    EXPECT_EQ(131u, PortIDatoi(nullptr, nullptr));
}

TEST(Wwn, Printers)
{
    char buf[17];
    EXPECT_EQ(16u, GetStringWWN(kWwn, buf, sizeof(buf)));
    EXPECT_STREQ("2000abcdef012345", buf);
    EXPECT_EQ(0xFFFFFFFFu, GetStringWWN(kWwn, buf, 16)); // no room for the terminator
    EXPECT_EQ(0xFFFFFFFFu, GetStringWWN(nullptr, buf, sizeof(buf)));
    const uint8_t pid[3] = {0x01, 0xAB, 0x0F};
    char p[7];
    EXPECT_EQ(6u, GetStringPortID(pid, p, sizeof(p)));
    EXPECT_STREQ("01ab0f", p);
    EXPECT_EQ(0xFFFFFFFFu, GetStringPortID(pid, nullptr, 7));

    // Round trip through the parser.
    uint8_t back[8];
    EXPECT_EQ(0u, WWNatoi(buf, back));
    EXPECT_EQ(0, memcmp(kWwn, back, 8));
}

TEST(Compare, Striscmp)
{
    struct Case {
        const char *a, *b;
        uint32_t want;
    } cases[] = {
        {"abc", "ABC", 0},          {"abc", "abd", 0xFFFFFFFFu}, {"", "", 0xFFFFFFFEu},
        {"", "x", 0xFFFFFFFEu},     {"x", "", 0xFFFFFFFDu},      {"abc", "abcd", 0xFFFFFFFCu},
        {nullptr, "a", 0xFFFFFFFFu}, {"a", nullptr, 0xFFFFFFFFu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, striscmp(c.a, c.b)) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST(Compare, Strnistr)
{
    const char *hay = "Model FC-Adapter";
    EXPECT_EQ(hay + 6, strnistr(hay, "fc-ADAPTER", 0));
    EXPECT_EQ(nullptr, strnistr(hay, "fc-ADAPTER", 1));
    EXPECT_EQ(hay + 6, strnistr(hay, "FC-A", 1));
    EXPECT_EQ(nullptr, strnistr(nullptr, "a", 0));
    std::string longer = std::string(300, 'a') + "needle";
    EXPECT_EQ(nullptr, strnistr(longer.c_str(), "needle", 0)); // beyond the first 255
}

// The search in place, and the search of a text lowered once, answer as a
// search of lowered copies of the first 255 characters of both texts would.
TEST(Compare, StrnistrMatchesASearchOfLoweredCopies)
{
    auto lowered = [](const std::string &t) {
        std::string l = t.substr(0, 255);
        for (char &c : l)
            c = (char)tolower((unsigned char)c);
        return l;
    };
    const std::string edge = std::string(250, 'x') + "KeyWord";
    const struct {
        std::string hay, needle;
    } cases[] = {
        {"aaab", "AAB"},          {"Training Enable [0-1]", "training enable"},
        {"abc", ""},              {"", "a"},
        {"short", "shorter"},     {"BB_SC_N enable", "bb_sc_n"},
        {edge, "xkeyw"},          {edge, "keyword"}, // the second ends past character 255
        {std::string(300, 'q'), std::string(260, 'Q')},
        {edge.substr(0, 248) + "KeyWord", "keyword"}, // ends on character 255
        {"checkchecksum", "CHECKSUM"},
        {"Pad checksu", "checksum"},
        {"\xC4\xB0 Checksum \xFF", "checksum \xFF"},
    };
    for (const auto &c : cases) {
        const std::string h = lowered(c.hay), n = lowered(c.needle);
        const size_t at = h.find(n);
        const char *want = at == std::string::npos ? nullptr : c.hay.c_str() + at;
        EXPECT_EQ(want, strnistr(c.hay.c_str(), c.needle.c_str(), 0))
            << c.hay.substr(0, 20) << " / " << c.needle.substr(0, 20);
        EXPECT_EQ(want != nullptr, CoreLoweredText(c.hay.c_str()).has(c.needle.c_str()))
            << c.hay.substr(0, 20) << " / " << c.needle.substr(0, 20);
    }
    EXPECT_FALSE(CoreLoweredText(nullptr).has("a"));
    EXPECT_FALSE(CoreLoweredText("a").has(nullptr));
}

TEST(Numbers, FromText)
{
    EXPECT_EQ(0u, CheckNumber(""));
    EXPECT_EQ(123u, CheckNumber("123"));
    EXPECT_EQ(0xFFFFFFFFu, CheckNumber("12a"));
    EXPECT_EQ(0xFFFFFFFFu, CheckLunID(nullptr));
    EXPECT_EQ(0u, CheckHexNumber("09afAF"));
    EXPECT_EQ(0xFFFFFFFFu, CheckHexNumber("0x1"));

    struct Case {
        const char *text;
        uint32_t h1, h2;
    } cases[] = {
        {"1F", 31, 31}, {"1 F", 31, 1}, {"0x1F", 0, 0}, {"-10", 0, 0xFFFFFFF0u},
        {"", 0, 0},     {" ff", 255, 255}, {"zz", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.h1, hexToDec(c.text)) << c.text;
        EXPECT_EQ(c.h2, hexToDec2(c.text)) << c.text;
    }
    EXPECT_EQ(-16, HexToLong("-10"));
    EXPECT_EQ(0xABCDEF0123ull, HexToULong("abcdEF0123g"));
    EXPECT_EQ(0u, HexToULong64(nullptr));
    EXPECT_EQ(31u, TrimHexString("0x1F"));
    EXPECT_EQ(1u, TrimHexString("1F"));
    EXPECT_EQ(0u, TrimHexString("x"));
    EXPECT_EQ(0xFFFFFFFFu, TrimHexString(nullptr));
    EXPECT_EQ(5u, bin2dec("101"));
    EXPECT_EQ(0xFFFFFFFFu, bin2dec("102"));
    EXPECT_EQ(0u, bin2dec(""));
}

TEST(Numbers, ValidateHexInputAndPatterns)
{
    char out[4];
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(0u, ValidateHexInput("ab", out, 4));
    EXPECT_EQ(0, memcmp("ab\0\0", out, 4));
    EXPECT_EQ(0u, ValidateHexInput("abcd", out, 4));
    EXPECT_EQ(0, memcmp("abcd", out, 4));
    EXPECT_EQ(135u, ValidateHexInput("abcde", out, 4));
    EXPECT_EQ(135u, ValidateHexInput("ag", out, 4));
    EXPECT_EQ(135u, ValidateHexInput(nullptr, out, 4));
    EXPECT_EQ(0u, ValidateBinaryString(""));
    EXPECT_EQ(0xFFFFFFFFu, ValidateBinaryString("0"));

    uint8_t bytes[4] = {0};
    EXPECT_EQ(0u, FillDataPattern("a5-5a-FF", bytes));
    EXPECT_EQ(0xA5, bytes[0]);
    EXPECT_EQ(0x5A, bytes[1]);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_EQ(0u, FillDataPattern("0102", bytes));
    EXPECT_EQ(0x01, bytes[0]);
    EXPECT_EQ(0x02, bytes[1]);
    EXPECT_EQ(0xFFFFFFFFu, FillDataPattern("010", bytes)); // odd length
    EXPECT_EQ(0xFFFFFFFFu, FillDataPattern("01zz", bytes));
    uint8_t one = 0;
    EXPECT_EQ(0u, BuildHexStr("7fxx", &one, 4));
    EXPECT_EQ(0x7F, one);
}

TEST(Numbers, ToText)
{
    char buf[40];
    EXPECT_STREQ("3a", itoa(58, buf, 16));
    EXPECT_STREQ("101", itoa(5, buf, 2));
    EXPECT_STREQ("-42", itoa(-42, buf, 10));
    EXPECT_STREQ("0", itoa(0, buf, 8));
    EXPECT_STREQ("-2147483648", itoa(INT32_MIN, buf, 10));
    EXPECT_STREQ("FF", DecToHex(4095, buf));
    EXPECT_STREQ("0A", DecToHex(10, buf));
    EXPECT_STREQ("00", DecToHex(-1, buf));
    EXPECT_EQ(8, int2hex(0x1DEADBEEFull, buf, sizeof(buf)));
    EXPECT_STREQ("DEADBEEF", buf);
    char *end = ConvertAsciiStrToHexStr(buf, "AZ", 0);
    EXPECT_STREQ("415A", buf);
    EXPECT_EQ(buf + 4, end);
    EXPECT_FLOAT_EQ(1.0f, intBitsToFloat(0x3F800000u));
    EXPECT_FLOAT_EQ(-2.5f, intBitsToFloat(0xC0200000u));
    EXPECT_FLOAT_EQ(3.40282347e+38f, intBitsToFloat(0x7F800000u)); // not infinity
    EXPECT_FLOAT_EQ(1.4e-45f, intBitsToFloat(1u));
}

TEST(Clean, CleanersKeepTheirClasses)
{
    struct Case {
        uint32_t (*fn)(const char *, char *);
        const char *in;
        const char *out;
    } cases[] = {
        {CleanStr, " ab\x01 c.\x7f", "ab c."},
        {CleanStr2, "\tx\x02y", "xy"},
        {CleanStr3, "v1.2.3 build 4", "1.2.34"},
        {CleanDeviceStr, "HBA-(1)/a.b_c d!", "HBA-(1)/a.bcd"},
        {StripEndWhiteSpace, " A B\tC\n", "ABC"},
        {StripEndWhiteSpace, "KAVREL BX16", "KAVRELBX16-7010"},
        {StripEndWhiteSpace, "KAVREL-7010", "KAVREL-7010"},
    };
    for (const Case &c : cases) {
        char out[64];
        memset(out, 'z', sizeof(out));
        EXPECT_EQ(0u, c.fn(c.in, out)) << c.in;
        EXPECT_STREQ(c.out, out) << c.in;
    }
    char out[8] = "keep";
    for (auto fn : {CleanStr, CleanStr3, CleanDeviceStr, StripEndWhiteSpace}) {
        EXPECT_EQ(0xFFFFFFFFu, fn("", out));
        EXPECT_STREQ("keep", out);
    }
    EXPECT_EQ(0xFFFFFFFFu, CleanStr(nullptr, out));
}

TEST(Clean, Trims)
{
    struct Case {
        void (*fn)(char *);
        const char *in;
        const char *out;
    } cases[] = {
        {Trim, "  \tab c \t ", "ab c"}, {Trim, "   ", ""},     {Trim, "", ""},
        {LTrim, " \tx ", "x "},         {RTrim, " x \t", " x"}, {RTrim, "x", "x"},
    };
    for (const Case &c : cases) {
        char buf[32];
        snprintf(buf, sizeof(buf), "%s", c.in);
        c.fn(buf);
        EXPECT_STREQ(c.out, buf) << "[" << c.in << "]";
    }
    Trim(nullptr);

    char b[16] = "   ";
    EXPECT_STREQ("", RTrimBuf(b, ' '));
    snprintf(b, sizeof(b), "--a-b--");
    EXPECT_STREQ("a-b", TrimBuf(b, '-'));
    snprintf(b, sizeof(b), "xxa");
    EXPECT_STREQ("a", LTrimBuf(b, 'x'));
    EXPECT_STREQ("a", RTrimBuf(b, '\0'));
    EXPECT_EQ(nullptr, TrimBuf(nullptr, 'x'));

    char d[6] = "ab";
    EXPECT_EQ(0u, StrSafeCat(d, sizeof(d), "cdefg"));
    EXPECT_STREQ("abcde", d);
    EXPECT_EQ(0xFFFFFFFFu, StrSafeCat(d, 0, "x"));
    EXPECT_EQ(0xFFFFFFFFu, StrSafeCat(nullptr, 6, "x"));
}

// A record whose last field is full, without a terminator, and shorter
// than the copy's destination. The record is allocated to its exact size,
// so a read past the field leaves the allocation.
struct TailField {
    uint32_t Id;
    char Model[8];
};

TEST(Copy, NeverReadsPastItsSourceField)
{
    std::unique_ptr<TailField> rec(new TailField());
    memcpy(rec->Model, "ZF3202-X", sizeof(rec->Model));
    char out[32];
    // The field's size taken from the field, or passed with a pointer into it.
    memset(out, '?', sizeof(out));
    core_copy(out, sizeof(out), rec->Model);
    EXPECT_STREQ("ZF3202-X", out);
    memset(out, '?', sizeof(out));
    const char *p = rec->Model;
    core_copy(out, sizeof(out), p + 2, sizeof(rec->Model) - 2);
    EXPECT_STREQ("3202-X", out);
    // Still cut to the destination, and stopped at a terminator.
    char small[5];
    core_copy(small, sizeof(small), rec->Model);
    EXPECT_STREQ("ZF32", small);
    rec->Model[4] = '\0';
    core_copy(out, sizeof(out), rec->Model);
    EXPECT_STREQ("ZF32", out);
    // A string by its size, a text by its terminator, null as empty.
    core_copy(out, sizeof(out), std::string("host-a"));
    EXPECT_STREQ("host-a", out);
    static const char kTextThenMore[] = "ZF1601\0bytes after the terminator, past the destination";
    const char *text = kTextThenMore;
    core_copy(out, sizeof(out), text);
    EXPECT_STREQ("ZF1601", out);
    core_copy(out, sizeof(out), nullptr);
    EXPECT_STREQ("", out);
}

TEST(Clean, NeverReadsPastItsSourceField)
{
    std::unique_ptr<TailField> rec(new TailField());
    memcpy(rec->Model, " ZF\x01" "3202", sizeof(rec->Model)); // a blank, a control byte
    char out[16];
    memset(out, '?', sizeof(out));
    EXPECT_EQ(0u, CleanStrN(rec->Model, out));
    EXPECT_STREQ("ZF3202", out);
    // A pointer with the size left of the field; a terminator ends it first.
    EXPECT_EQ(0u, CleanStrN(rec->Model + 4, sizeof(rec->Model) - 4, out));
    EXPECT_STREQ("3202", out);
    rec->Model[6] = '\0';
    EXPECT_EQ(0u, CleanStrN(rec->Model, out));
    EXPECT_STREQ("ZF32", out);
    // Nothing to read is refused, as an empty text is.
    strcpy(out, "keep");
    EXPECT_EQ(0xFFFFFFFFu, CleanStrN(rec->Model, 0, out));
    EXPECT_EQ(0xFFFFFFFFu, CleanStrN(nullptr, 8, out));
    EXPECT_STREQ("keep", out);
}

TEST(Substrings, LeftRightMid)
{
    char *s = substring("abcdef", 2, 3);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("cde", s);
    CoreFree(s);
    EXPECT_EQ(nullptr, substring("abc", 4, 0));
    EXPECT_EQ(nullptr, substring("abc", 2, 2));
    EXPECT_EQ(nullptr, substring(nullptr, 0, 0));

    EXPECT_STREQ("ab", left("abcdef", 2));
    EXPECT_STREQ("ef", right("abcdef", 2));
    EXPECT_STREQ("cd", mid("abcdef", 2, 2));
    EXPECT_STREQ("ef", right("abc", 4)); // a failing substring keeps the last result
    EXPECT_STREQ("ab", left("abc", 9));

    std::string big(1100, 'k');
    EXPECT_EQ(nullptr, right(big.c_str(), 1025));
    EXPECT_EQ(nullptr, left(big.c_str(), 1024)); // would leave no room for the terminator
    EXPECT_EQ(nullptr, mid(big.c_str(), 0, 1024));
    EXPECT_EQ(std::string(1023, 'k'), left(big.c_str(), 1023));
}

TEST(Bits, Operations)
{
    EXPECT_EQ(0u, GetMSB(0));
    EXPECT_EQ(0u, GetMSB(1));
    EXPECT_EQ(31u, GetMSB(0x80000001u));
    EXPECT_EQ(-1, Sign(-7));
    EXPECT_EQ(0, Sign(0));
    EXPECT_EQ(0x3412, swapshort(0x1234));
    EXPECT_EQ(0x78563412u, swapint(0x12345678u));
    EXPECT_EQ(0x7856, swapData(0x12345678u));
    uint8_t b[3] = {1, 2, 3};
    Chg_Endian(b, 3);
    EXPECT_EQ(3, b[0]);
    EXPECT_EQ(1, b[2]);
    EXPECT_EQ(1u, findbit(0x100, 8, 1));
    EXPECT_EQ(0xFFFFFFFFu, findbit(0x100, 8, 0));
    EXPECT_EQ(0u, findbit(0x100, 7, 0));
    uint64_t m = 0;
    bit_set(&m, 63);
    bit_set(&m, 64); // out of range: ignored
    EXPECT_EQ(0x8000000000000000ull, m);
    bit_clr(&m, 63);
    EXPECT_EQ(0u, m);
    EXPECT_NE(0u, bit_tst(0x80000000u, 31));
    EXPECT_EQ(0u, bit_tst(0xFFFFFFFFu, 32));
    EXPECT_EQ(0xF0u, ReverseBits(0x0F, 7));
    EXPECT_EQ(0x0Fu, ReverseBits(0x0F, -1));
    EXPECT_EQ(0xFFFFFFF0u, ReverseBits(0x0F, 31));
}

TEST(Addresses, InetAton1FollowsTheClassicRules)
{
    struct Case {
        const char *text;
        int ok;
        uint32_t host; // host order
    } cases[] = {
        {"192.168.1.2", 1, 0xC0A80102u}, {"10.1", 1, 0x0A000001u},   {"0x7f.1", 1, 0x7F000001u},
        {"010.0.0.1", 1, 0x08000001u},   {"4294967295", 1, 0xFFFFFFFFu}, {"1.2.3.", 1, 0x01020300u},
        {"1.2.3.4 tail", 1, 0x01020304u}, {"256.1.1.1", 0, 0},         {"1.2.3.4.5", 0, 0},
        {"1.2.65536", 0, 0},             {"08.1.1.1", 0, 0},           {"", 0, 0},
        {"a.b.c.d", 0, 0},               {"1..2", 0, 0},
    };
    for (const Case &c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(c.ok, inet_aton1(c.text, &a)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.host, ntohl(a)) << c.text;
        }
    }
    EXPECT_EQ(htonl(0x0A000001u), parse_inetaddr("10.0.0.1"));
    EXPECT_EQ(583u, parse_inetaddr("bad"));
}

TEST(Addresses, ValidateIpAcceptsOnlyDottedQuads)
{
    for (const char *ok : {"10.0.0.1", "255.255.255.255", "0.0.0.0"})
        EXPECT_EQ(0u, validate_ip(ok)) << ok;
    for (const char *bad : {"", "1.2.3", "1.2.3.", "1.2.3.x", "a.b.c.d", "256.1.1.1", "1.2.3.4 ", "..."})
        EXPECT_EQ(583u, validate_ip(bad)) << bad;
    EXPECT_EQ(583u, validate_ip(nullptr));
}
