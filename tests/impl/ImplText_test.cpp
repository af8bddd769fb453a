// Handle conversion and the texts the operations copy out of provider records.
#include "impl/ImplText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zelta_api.h"

using server::impl::fieldText;
using server::impl::hostHandleOf;
using server::impl::portHandleOf;
using server::impl::validUtf8;

namespace {

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachStrayByte)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ZF3202-32G", "ZF3202-32G"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"ab\xFF\xFE" "cd", "ab" + R + R + "cd"},
        {"X\xC3", "X" + R},                      // cut after the lead byte
        {"X\xE2\x82", "X" + R + R},              // cut inside a three-byte character
        {"\xC0\xAF", R + R},                     // overlong form of '/'
        {"\xE0\x80\xAF", R + R + R},             // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},             // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},     // above U+10FFFF
        {"\x80" "a", R + "a"},                   // a continuation byte alone
        {"\xC3" "a", R + "a"},                   // a lead byte followed by ASCII
    };
    for (const Case &c : cases)
        EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}

TEST(FieldText, StopsAtTheZeroOrTheLimit)
{
    const char field[8] = {'a', 'b', 'c', '\0', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(fieldText(field), "abc");
    const char full[4] = {'w', 'x', 'y', 'z'}; // no terminator within the field
    EXPECT_EQ(fieldText(full), "wxyz");
    EXPECT_EQ(fieldText(full, 2), "wx");
    EXPECT_EQ(fieldText(full, 100), "wxyz"); // never past the field
    const char cut[5] = {'a', '\xC3', '\xA9', 'b', '\0'};
    EXPECT_EQ(fieldText(cut, 2), "a" + R); // a limit inside a character
}

TEST(HandleConversion, ReadsLikeStrtoul)
{
    EXPECT_EQ(hostHandleOf(std::string("12abc")), 12u);
    EXPECT_EQ(hostHandleOf(std::string(" 7")), 7u);
    EXPECT_EQ(hostHandleOf(std::string("0x10")), 0u);
    EXPECT_EQ(hostHandleOf(std::string("4294967297")), 1u);
    EXPECT_EQ(hostHandleOf(std::string("-1")), 0xFFFFFFFFu);
    EXPECT_EQ(portHandleOf(std::string("18446744073709551615")), 0xFFFFFFFFFFFFFFFFull);

    struct Bad {
        server::Optional<std::string> text;
        bool port;
        const char *what;
    } bad[] = {
        {std::string(""), false, "stoul"},
        {std::string("abc"), false, "stoul"},
        {std::nullopt, false, "stoul"},
        {std::string("18446744073709551616"), false, "stoul"},
        {std::string(""), true, "stoull"},
        {std::nullopt, true, "stoull"},
        {std::string("18446744073709551616"), true, "stoull"},
    };
    for (const Bad &b : bad) {
        try {
            if (b.port)
                portHandleOf(b.text);
            else
                hostHandleOf(b.text);
            ADD_FAILURE() << "no exception for " << b.text.value_or("(absent)");
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), b.what) << b.text.value_or("(absent)");
        }
    }
}

namespace {

// The library's reboot flag as the reboot check reads it.
struct RebootFlag {
    uint8_t required = 0;
    ZeltaStatus status = 0;
};
RebootFlag g_reboot;

} // namespace

extern "C" ZeltaStatus ZELTA_IsRebootRequired(uint8_t *required)
{
    *required = g_reboot.required;
    return g_reboot.status;
}

TEST(SplitLines, NoEmptyPiecesAndEachCut)
{
    using server::impl::splitLines;
    EXPECT_EQ(splitLines("one\n\n\ntwo\n", 253), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(splitLines("\n\n", 253), std::vector<std::string>{});
    EXPECT_EQ(splitLines("", 253), std::vector<std::string>{});
    const std::string longLine(300, 'x');
    const std::vector<std::string> cut = splitLines((longLine + "\nend").c_str(), 253);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(253, 'x'));
    EXPECT_EQ(cut[1], "end");
}

TEST(SuccessWithRebootCheck, BothTextsAndAFailedQuery)
{
    using server::impl::successWithRebootCheck;
    const char kPending[] = "Operation Successful!! Reboot is required !!";
    const struct {
        uint8_t required;
        ZeltaStatus status;
        uint32_t answer;
        const char *text;
    } cases[] = {
        {0, 0, 0, "Operation Successful!!"},
        {1, 0, 0, kPending},
        {1, 6, 6, ""}, // the failed query's status; its text is the caller's
    };
    for (const auto &c : cases) {
        g_reboot = {c.required, c.status};
        char message[128] = {};
        EXPECT_EQ(successWithRebootCheck(message, sizeof message, kPending), c.answer);
        EXPECT_STREQ(message, c.text);
    }
    g_reboot = {1, 0};
    char message[128] = {};
    EXPECT_EQ(successWithRebootCheck(message, sizeof message), 0u);
    EXPECT_STREQ(message, "Operation Successful!! Reboot the server !!");
    g_reboot = {};
}
