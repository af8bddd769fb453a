// Query-parameter conversion, date checks and the validation exception.
#include "model/ModelHelpers.h"

#include <stdexcept>

namespace server::helpers {

ValidationException::ValidationException(const std::string &message)
    : std::runtime_error(message)
{
}

ValidationException::~ValidationException() = default;

// Built once at start-up and only read afterwards, so any thread may match.
const std::regex rfc3339DateRegex(R"(^(\d{4})\-(\d{2})\-(\d{2})$)", std::regex::ECMAScript);
const std::regex rfc3339DateTimeRegex(
    R"(^(\d{4})\-(\d{2})\-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|([\+\-])(\d{2}):(\d{2}))$)",
    std::regex::ECMAScript);

namespace {

// The std::sto* readers skip leading blanks, stop at the first character
// that is not part of the number and throw std::out_of_range with their own
// name; only "no number at all" becomes false.
template <class T, class Reader>
bool readNumber(const std::string &text, T &value, Reader reader)
{
    try {
        value = reader(text);
        return true;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

uint16_t low16(const std::string &digits)
{
    int32_t n = 0;
    fromStringValue(digits, n);
    return static_cast<uint16_t>(n);
}

} // namespace

bool fromStringValue(const std::string &text, std::string &value)
{
    value = text;
    return true;
}

bool fromStringValue(const std::string &text, bool &value)
{
    if (text == "true") {
        value = true;
        return true;
    }
    if (text == "false") {
        value = false;
        return true;
    }
    return false;
}

bool fromStringValue(const std::string &text, int32_t &value)
{
    return readNumber(text, value, [](const std::string &s) { return std::stoi(s); });
}

bool fromStringValue(const std::string &text, int64_t &value)
{
    static_assert(sizeof(long) == sizeof(int64_t), "64-bit reading goes through stol");
    return readNumber(text, value, [](const std::string &s) { return std::stol(s); });
}

bool fromStringValue(const std::string &text, float &value)
{
    return readNumber(text, value, [](const std::string &s) { return std::stof(s); });
}

bool fromStringValue(const std::string &text, double &value)
{
    return readNumber(text, value, [](const std::string &s) { return std::stod(s); });
}

std::string toStringValue(const std::string &value)
{
    return value;
}

std::string toStringValue(bool value)
{
    return value ? "true" : "false";
}

std::string toStringValue(int32_t value)
{
    return std::to_string(value);
}

std::string toStringValue(int64_t value)
{
    return std::to_string(value);
}

std::string toStringValue(float value)
{
    return std::to_string(value);
}

std::string toStringValue(double value)
{
    return std::to_string(value);
}

bool validateDateValues(uint16_t year, uint16_t month, uint16_t day)
{
    if (month == 0 || month > 12 || day == 0)
        return false;
    uint16_t last;
    if (month == 2) {
        const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
        last = leap ? 29 : 28;
    } else if (month <= 7) {
        last = (month % 2 == 1) ? 31 : 30;
    } else {
        last = (month % 2 == 0) ? 31 : 30;
    }
    return day <= last;
}

bool validateRfc3339Date(const std::string &text)
{
    std::smatch m;
    if (!std::regex_search(text, m, rfc3339DateRegex))
        return false;
    return validateDateValues(low16(m[1].str()), low16(m[2].str()), low16(m[3].str()));
}

bool validateRfc3339DateTime(const std::string &text)
{
    std::smatch m;
    if (!std::regex_search(text, m, rfc3339DateTimeRegex))
        return false;
    if (!validateDateValues(low16(m[1].str()), low16(m[2].str()), low16(m[3].str())))
        return false;
    const uint16_t hour = low16(m[4].str());
    const uint16_t minute = low16(m[5].str());
    const uint16_t second = low16(m[6].str());
    // 60 admits the leap second.
    return hour <= 23 && minute <= 59 && second <= 60;
}

} // namespace server::helpers
