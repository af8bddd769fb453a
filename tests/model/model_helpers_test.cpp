// Query-parameter conversion and the RFC 3339 date checks.
#include <cmath>
#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "model/ModelHelpers.h"

using namespace server::helpers;

namespace {

enum class Outcome { Value, False, OutOfRange };

template <class T>
struct NumberCase {
    const char *text;
    Outcome outcome;
    T value;              // expected value; on False the untouched sentinel
    const char *error;    // what() of the out-of-range exception
};

template <class T>
void runNumberCases(const std::vector<NumberCase<T>> &cases, T sentinel)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        T v = sentinel;
        switch (c.outcome) {
        case Outcome::Value:
            EXPECT_TRUE(fromStringValue(std::string(c.text), v));
            EXPECT_EQ(v, c.value);
            break;
        case Outcome::False:
            EXPECT_FALSE(fromStringValue(std::string(c.text), v));
            EXPECT_EQ(v, sentinel);
            break;
        case Outcome::OutOfRange:
            try {
                fromStringValue(std::string(c.text), v);
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range &e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            break;
        }
    }
}

TEST(FromStringValue, Int32)
{
    runNumberCases<int32_t>(
        {
            {"42", Outcome::Value, 42, ""},
            {" 42abc", Outcome::Value, 42, ""},
            {"-2147483648", Outcome::Value, INT32_MIN, ""},
            {"2147483647", Outcome::Value, INT32_MAX, ""},
            {"+7", Outcome::Value, 7, ""},
            {"0x10", Outcome::Value, 0, ""},
            {"abc", Outcome::False, 0, ""},
            {"", Outcome::False, 0, ""},
            {"-", Outcome::False, 0, ""},
            {"2147483648", Outcome::OutOfRange, 0, "stoi"},
            {"-2147483649", Outcome::OutOfRange, 0, "stoi"},
            {"99999999999999999999", Outcome::OutOfRange, 0, "stoi"},
        },
        -5);
}

TEST(FromStringValue, Int64)
{
    runNumberCases<int64_t>(
        {
            {"4294967296", Outcome::Value, INT64_C(4294967296), ""},
            {"-9223372036854775808", Outcome::Value, INT64_MIN, ""},
            {"12 trailing", Outcome::Value, 12, ""},
            {"x1", Outcome::False, 0, ""},
            {"9223372036854775808", Outcome::OutOfRange, 0, "stol"},
        },
        -5);
}

TEST(FromStringValue, FloatingPoint)
{
    runNumberCases<double>(
        {
            {"1.5abc", Outcome::Value, 1.5, ""},
            {" -2e3", Outcome::Value, -2000.0, ""},
            {"0x1p4", Outcome::Value, 16.0, ""},
            {"none", Outcome::False, 0, ""},
            {"1e-400", Outcome::OutOfRange, 0, "stod"},
            {"1e400", Outcome::OutOfRange, 0, "stod"},
        },
        -5.0);
    runNumberCases<float>(
        {
            {"1.5", Outcome::Value, 1.5f, ""},
            {"", Outcome::False, 0, ""},
            {"1e39", Outcome::OutOfRange, 0, "stof"},
            {"1e-50", Outcome::OutOfRange, 0, "stof"},
        },
        -5.0f);

    float inf = 0;
    EXPECT_TRUE(fromStringValue(std::string("inf"), inf));
    EXPECT_TRUE(std::isinf(inf));
}

TEST(FromStringValue, BooleanIsExact)
{
    for (const char *text : {"True", "TRUE", "1", " true", "true ", ""}) {
        bool v = true;
        EXPECT_FALSE(fromStringValue(std::string(text), v)) << text;
        EXPECT_TRUE(v);
    }
    bool v = true;
    EXPECT_TRUE(fromStringValue(std::string("false"), v));
    EXPECT_FALSE(v);
    EXPECT_TRUE(fromStringValue(std::string("true"), v));
    EXPECT_TRUE(v);
}

TEST(FromStringValue, StringIsCopied)
{
    std::string v = "old";
    EXPECT_TRUE(fromStringValue(std::string(""), v));
    EXPECT_EQ(v, "");
    EXPECT_TRUE(fromStringValue(std::string(" 12 x"), v));
    EXPECT_EQ(v, " 12 x");
}

TEST(ToStringValue, Formats)
{
    EXPECT_EQ(toStringValue(1.5f), "1.500000");
    EXPECT_EQ(toStringValue(-0.25), "-0.250000");
    EXPECT_EQ(toStringValue(int64_t{-1}), "-1");
    EXPECT_EQ(toStringValue(int32_t{INT32_MIN}), "-2147483648");
    EXPECT_EQ(toStringValue(false), "false");
    EXPECT_EQ(toStringValue(true), "true");
    EXPECT_EQ(toStringValue(std::string("x y")), "x y");
}

TEST(DateChecks, CalendarValues)
{
    struct Case {
        uint16_t y, m, d;
        bool valid;
    };
    const Case cases[] = {
        {2000, 2, 29, true},  {2024, 2, 29, true},  {1900, 2, 29, false}, {2023, 2, 29, false},
        {2023, 2, 28, true},  {0, 2, 29, true},     {2021, 4, 31, false}, {2021, 9, 31, false},
        {2021, 11, 31, false}, {2021, 6, 30, true}, {2021, 7, 31, true},  {2021, 8, 31, true},
        {2021, 12, 31, true}, {2021, 1, 31, true},  {2021, 0, 1, false},  {2021, 13, 1, false},
        {2021, 1, 0, false},  {2021, 1, 32, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validateDateValues(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateChecks, FullDate)
{
    struct Case {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"2020-02-29", true},
        {"2019-02-29", false},
        {"2021-1-01", false},
        {"2021-01-01 ", false},
        {" 2021-01-01", false},
        {"2021-01-01\n", false},
        {"2021-01-01T00:00:00Z", false},
        {"2021/01/01", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validateRfc3339Date(c.text), c.valid) << '"' << c.text << '"';
}

TEST(DateChecks, DateTime)
{
    struct Case {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"2021-06-30T23:59:60Z", true},
        {"2021-06-30t23:59:60z", true},
        {"2021-06-30T12:00:00.123456+05:30", true},
        {"2021-06-30T12:00:00-99:99", true},
        {"2021-06-30T24:00:00Z", false},
        {"2021-06-30T23:60:00Z", false},
        {"2021-06-30T23:59:61Z", false},
        {"2021-06-30 12:00:00Z", false},
        {"2021-06-30T12:00:00", false},
        {"2021-02-30T12:00:00Z", false},
        {"2021-06-30T12:00:00.Z", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validateRfc3339DateTime(c.text), c.valid) << '"' << c.text << '"';
}

TEST(DateChecks, PatternsCheckLayoutOnly)
{
    EXPECT_TRUE(std::regex_search(std::string("2024-02-30"), rfc3339DateRegex));
    EXPECT_FALSE(std::regex_search(std::string("2024-1-05"), rfc3339DateRegex));
    EXPECT_FALSE(std::regex_search(std::string(" 2024-01-05"), rfc3339DateRegex));

    std::smatch m;
    const std::string t = "2024-01-05T10:20:30.5+01:00";
    ASSERT_TRUE(std::regex_search(t, m, rfc3339DateTimeRegex));
    EXPECT_EQ(m[7].str(), ".5");
    EXPECT_EQ(m[8].str(), "+01:00");
    EXPECT_EQ(m[9].str(), "+");
    EXPECT_TRUE(std::regex_search(std::string("2024-01-05t10:20:30Z"), rfc3339DateTimeRegex));
    EXPECT_FALSE(std::regex_search(std::string("2024-01-05 10:20:30Z"), rfc3339DateTimeRegex));
}

} // namespace
