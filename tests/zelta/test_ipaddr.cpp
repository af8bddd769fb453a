// IPv4 and IPv6 address texts: a table of good and bad texts with the
// bytes, types and detail codes they give, and the logged reason.
#include "zelta_test_util.h"

namespace {

// Turns address texts into 16 raw bytes and a type, and checks both what is accepted and how
// refusals are told. The good rows compare the full output buffer, while the bad rows go through
// the converter and, for version 6, a second time through the IPv6 parser to read its detail code.
// The later tests follow the same refusals into the log, into an address record, and down to the
// token counter. In the tables, version 4 or 6 fixes the family and 0 lets the text decide.
struct Good {
    const char *text;
    uint32_t version;
    uint32_t type;
    std::vector<uint8_t> bytes; // the leading bytes; the rest are zero
    std::vector<uint8_t> tail = {}; // the last bytes
};

TEST(IPAddress, GoodTexts)
{
    const Good cases[] = {
        {"192.168.0.1", 4, 1, {192, 168, 0, 1}},
        {"0.0.0.0", 4, 1, {}},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", 4, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"10.0.0.1", 0, 1, {10, 0, 0, 1}},
        {"fe80::1/64", 6, 2, {0xfe, 0x80}, {0x00, 0x01}},
        {"::", 6, 2, {}},
        {"1::", 6, 2, {0x00, 0x01}},
        {"::1", 0, 2, {}, {0x00, 0x01}},
        {"2001:db8:0:0:0:0:0:ff", 6, 2, {0x20, 0x01, 0x0d, 0xb8}, {0x00, 0xff}},
        {"2001:DB8:a:b:c:d:e:f/48", 6, 2, {0x20, 0x01, 0x0d, 0xb8, 0, 0x0a, 0, 0x0b, 0, 0x0c, 0, 0x0d, 0, 0x0e, 0, 0x0f}},
        {"::ffff:192.0.2.7", 6, 2, {}, {0xff, 0xff, 192, 0, 2, 7}},
        {"1:2::3:4", 6, 2, {0, 1, 0, 2}, {0, 3, 0, 4}},
    };
    for (const Good &c : cases) {
        uint8_t out[16];
        // 99 is no type that a row expects, so a converter that leaves the type unwritten fails
        // the check below.
        uint32_t type = 99;
        // The assert ends the test at the first refused text, because the buffer is compared next
        // and holds nothing useful after a refusal.
        ASSERT_EQ(0u, cnaIPaddStrToUintWithProtType(c.text, out, c.version, &type)) << c.text;
        EXPECT_EQ(c.type, type) << c.text;
        // The gap between head and tail must be zero, so the expectation starts as 16 zero bytes.
        // For "1:2::3:4" the head fills bytes 0 to 3, the tail fills bytes 12 to 15, and the eight
        // bytes that "::" stands for stay zero.
        std::vector<uint8_t> want(16, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), want.begin());
        std::copy(c.tail.begin(), c.tail.end(), want.end() - c.tail.size());
        EXPECT_EQ(want, std::vector<uint8_t>(out, out + 16)) << c.text;
    }
}

TEST(IPAddress, BadTexts)
{
    struct Bad {
        const char *text;
        uint32_t version;
        uint32_t code; // IPv6 detail code; 0 for an IPv4-only parse
    } cases[] = {
        {"1.2.3", 4, 0},
        {"1.2.3.256", 4, 0},
        {"1..2.3", 4, 0},
        {"1.2.3.4.", 4, 0},
        {"a.b.c.d", 4, 0},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", 4, 0},
        {"::1", 4, 0},
        {"192.168.0.1", 6, 15},
        {"", 6, 1},
        {"1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:"
         "1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:1:2:3:4:5:6:7:8:9",
         6, 1},
        {"fe80::1%eth0", 6, 2},
        {"1:2:3:4:5:6:7:8:9:10", 6, 4},
        {":", 6, 5},
        {"1.2.3.4", 6, 15},
        {"1::2::3", 6, 6},
        {"1:::2", 6, 6},
        {"1:2/3/4", 6, 6},
        {"1:.2", 6, 6},
        {"1:2:3:4:5:6:7", 6, 15},
        {"1:2:3:4:5:6:7:8/", 6, 15},
        {"1:2:3:4:5::6:7:8:9", 6, 15},
        {"12345::1", 6, 101},
        {"1::12345", 6, 101},
        {"1:2:3:4:5:1.2.3", 6, 7},
        {"1.2.3.4::1", 6, 8},
        {"::1.2.3.400", 6, 102},
        {"::1.2.3.4/8", 6, 8},
    };
    for (const Bad &c : cases) {
        uint8_t out[16];
        uint32_t type = 99;
        EXPECT_EQ(1u, cnaIPaddStrToUintWithProtType(c.text, out, c.version, &type)) << c.text;
        EXPECT_EQ(0u, type) << c.text;
        // Rows parsed as IPv4 carry no detail code, so they stop here.
        if (c.version == 6) {
            uint32_t code = 0;
            // The return value is 0 even for a text it refuses; the verdict is in the code alone.
            // Since the code starts at 0 and these rows all expect another value, the parser has
            // to write it.
            EXPECT_EQ(0u, ParseIPv6Text(c.text, &code, out)) << c.text;
            EXPECT_EQ(c.code, code) << c.text;
        }
    }
}

TEST(IPAddress, RefusalReasonGoesToTheErrorLog)
{
    ScratchRoot root;
    // Level 5 is bit 1, which starts the log file, plus bit 4, which lets error lines through.
    // Without bit 4 the reasons would not be written.
    zelta_ApplyTraceLevel(5);
    uint8_t out[16];
    uint32_t type;
    cnaIPaddStrToUintWithProtType("12345::1", out, 6, &type);
    cnaIPaddStrToUintWithProtType("1:2:3:4:5:6:7", out, 0, &type);
    cnaIPaddStrToUintWithProtType("1.2.3", out, 4, &type); // no IPv6 parse, no reason
    std::vector<std::string> got = lines_of(read_file(root.file("/var/tmp/zelta.log")));
    // Three texts are refused but just two lines are expected. Version 0 on the second text still
    // gives an IPv6 reason.
    ASSERT_EQ(2u, got.size());
    EXPECT_NE(std::string::npos,
              got[0].find("Suspected token \"12345\" for IPv6 address string; Maybe problem with mixed notation"))
        << got[0];
    EXPECT_EQ(0u, got[0].find("Error: "));
    EXPECT_NE(std::string::npos, got[1].find("Suspected number of tokens 7 for IPv6 address string; Expecting 8"));
}

TEST(IPAddress, RecordTakesTheProtocolFlag)
{
    ZeltaIPAddress a;
    memset(&a, 0, sizeof(a));
    // 7 is neither flag value, so the first conversion must overwrite it: 0 for an IPv4 text, 1
    // for an IPv6 one.
    a.Protocol = 7;
    EXPECT_EQ(0u, ZELTA_ConvertIPAddressFromString("10.1.2.3", &a, 4));
    EXPECT_EQ(0u, a.Protocol);
    EXPECT_EQ(10, a.Address[0]);
    EXPECT_EQ(0u, ZELTA_ConvertIPAddressFromString("fe80::2", &a, 0));
    EXPECT_EQ(1u, a.Protocol);
    EXPECT_EQ(0xfe, a.Address[0]);
    EXPECT_EQ(1u, ZELTA_ConvertIPAddressFromString("nonsense", &a, 0));
    EXPECT_EQ(1u, a.Protocol); // unchanged on failure
    EXPECT_EQ(1u, ZELTA_ConvertIPAddressFromString(nullptr, &a, 0));
}

TEST(IPAddress, TokenCount)
{
    // Empty pieces between neighbouring delimiters do not count: the pieces here are "fe80", "1"
    // and "64".
    EXPECT_EQ(3u, get_tokens_cnt("fe80::1/64", ":./"));
    EXPECT_EQ(0u, get_tokens_cnt(":::", ":"));
    EXPECT_EQ(2u, get_tokens_cnt("a..b.", "."));
}

} // namespace
