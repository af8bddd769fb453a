// The declared-length check over header texts as the parser hands them on.
#include "RequestGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int refusal(const std::string &text, size_t limit = 4096)
{
    return server::declaredLengthRefusal(text.data(), text.size(), limit);
}

} // namespace

TEST(DeclaredLength, ValuesAgainstTheLimit)
{
    struct Case {
        const char *value;
        int refusal;
    };
    for (const Case &c : {Case{"0", 0}, Case{"4096", 0}, Case{"004096", 0}, Case{" 12\t", 0}, Case{"4097", 413},
                          Case{"18446744073709551616", 413}, Case{"-0", 400}, Case{"-5", 400}, Case{"0x10", 400},
                          Case{"1,2", 400}, Case{"", 400}, Case{"  ", 400}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal(std::string("Host: x\r\nContent-Length:") + c.value + "\r\n\r\n"), c.refusal);
    }
}

TEST(DeclaredLength, OnlyWholeHeaderLinesAreRead)
{
    EXPECT_EQ(refusal("Content-Length: 99999"), 0);   // the line may go on
    EXPECT_EQ(refusal("Content-Length: 99999\r"), 0); // no line end yet
    EXPECT_EQ(refusal("Content-Length: 99999\r\n"), 413);
    EXPECT_EQ(refusal("\r\nContent-Length: 99999\r\n"), 0); // after the headers: body bytes
    EXPECT_EQ(refusal("X-Content-Length: 99999\r\nContent-Length : 5\r\nAccept: */*\r\n\r\n"), 0);
    EXPECT_EQ(refusal("Content-Length: 5\r\nCONTENT-LENGTH: 5000\r\n\r\n"), 413); // every copy counts
    EXPECT_EQ(refusal("Content-Length: 10\r\n", 9), 413);
}
