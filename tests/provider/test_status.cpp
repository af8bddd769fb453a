/*
 * Checks the text the provider gives for a status code against a fixed table, against the README's
 * table and against the size of the caller's buffer. The lookups by code go through textOf, which
 * hands over 128 bytes, the smallest size that is written to. Codes without a text of their own
 * read "Operation failed", and the README test uses that text to tell which codes need a row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "KrbnFcProvider.h"
#include "ReadmeTables.h"

namespace {

std::string textOf(uint32_t code)
{
    char buf[128];
    // Zeroed first, so that a call that writes nothing yields an empty string instead of stray
    // bytes.
    memset(buf, 0, sizeof buf);
    KRBN_FC_PRVDR_GetStatusString(code, buf, sizeof buf);
    return buf;
}

TEST(StatusText, TableOfCodes)
{
    struct {
        uint32_t code;
        const char *text;
    } cases[] = {
        {0, "Operation Successful"},
        {18, "Failed to save adapter MPI config"},
        {19, "Operation failed"},
        {20, "Failed to save single adapter NVRAM"},
        {37, "Flashlold error"},
        {61, "Update reset sequence reqion"},
        {62, "Operation failed"},
        {99, "Operation failed"},
        {100, "Option disabled on Virtual HBA"},
        {127, "Virtual port of provided WWPN not found associated with provided Physical Port"},
        {143, "Failed to save IIDMA setting"},
        {144, "Operation failed"},
        {160, "Operation failed"},
        {161, "Corrupted VPD"},
        {196, "ECHO ELS test Failed !!"},
        {201, "Operation Successful ! Reboot the server !!"},
        {301, "Congestion Management not available on connected fabric"},
        {503, "PLWT Feature is disabled !!"},
        {504, "Operation failed"},
        {522, "Validate flash image component"},
        {523, "Operation failed"},
        {0x10000, "Operation failed"},
        {0xFFFFFFFFu, "Bad Status"},
        {0xFFFFFFFEu, "Executing method"},
        {0xFFFFFFFDu, "Method ready for execution"},
        {0xFFFFFFFCu, "Operation failed"},
        {0xFFFFFFF0u, "Not begun: the daemon is stopping"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, textOf(c.code)) << c.code;
}

// The README's ReturnCodes are the codes with a text of their own, each
// with that text.
TEST(StatusText, ReadmeTableIsTheProvidersTexts)
{
    const std::vector<ReadmeReturnCode> rows = readmeReturnCodes(FCM_README);
    ASSERT_FALSE(rows.empty());
    std::set<uint32_t> listed;
    for (const ReadmeReturnCode &row : rows) {
        // A negative code in the README wraps to its unsigned form here, so -1 is looked up as
        // 0xFFFFFFFF.
        const uint32_t code = static_cast<uint32_t>(row.code);
        EXPECT_TRUE(listed.insert(code).second) << "README lists twice: " << row.code;
        EXPECT_EQ(textOf(code), row.text) << row.code;
    }
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code < 0x10000; code++)
        codes.push_back(code);
    for (uint32_t code : {0xFFFFFFF0u, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu})
        codes.push_back(code);
    for (uint32_t code : codes) {
        // The other direction: a code with a text of its own must have a row. A row that itself
        // reads "Operation failed" is allowed, as this loop passes over it.
        if (textOf(code) != "Operation failed") {
            EXPECT_EQ(1u, listed.count(code)) << "README lacks " << static_cast<int32_t>(code) << " " << textOf(code);
        }
    }
}

TEST(StatusText, LongestTextFitsTheSmallestBuffer)
{
    const std::string longest =
        "Error !! Invalid file path format provided !! Check the Operating System file path format !!";
    ASSERT_EQ(92u, longest.size());
    EXPECT_EQ(longest, textOf(500));

    // Every code's text fits whole: none of them is longer.
    for (uint32_t code = 0; code < 600; code++)
        EXPECT_LE(textOf(code).size(), 92u) << code;
}

TEST(StatusText, BufferBelow128OrNullIsLeftAlone)
{
    char buf[128];
    memset(buf, 'x', sizeof buf);
    // The array really has 128 bytes, so the stated size alone causes the refusal.
    KRBN_FC_PRVDR_GetStatusString(0, buf, 127);
    for (char c : buf)
        ASSERT_EQ('x', c);

    // The text of code 500 has 92 characters and would fit into 127 bytes, yet nothing is written:
    // the limit is on the stated size, not on the text.
    memset(buf, 0, sizeof buf);
    KRBN_FC_PRVDR_GetStatusString(500, buf, 127);
    EXPECT_STREQ("", buf);

    KRBN_FC_PRVDR_GetStatusString(0, nullptr, 128);
    KRBN_FC_PRVDR_GetStatusString(0, nullptr, 0);
}

} // namespace
