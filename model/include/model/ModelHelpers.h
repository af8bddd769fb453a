// Helpers shared by the REST model classes: the validation exception,
// query-parameter conversion and the RFC 3339 date checks.
#pragma once

#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>

namespace server::helpers {

// Thrown by a model's validate() with the collected messages.
class ValidationException : public std::runtime_error {
public:
    explicit ValidationException(const std::string &message);
    ~ValidationException() override;
};

// Text of a query parameter to a typed value. A text with no number at its
// start gives false and leaves the value as it was; a number out of range
// throws std::out_of_range ("stoi", "stol", "stof", "stod").
bool fromStringValue(const std::string &text, std::string &value);
bool fromStringValue(const std::string &text, bool &value);
bool fromStringValue(const std::string &text, int32_t &value);
bool fromStringValue(const std::string &text, int64_t &value);
bool fromStringValue(const std::string &text, float &value);
bool fromStringValue(const std::string &text, double &value);

std::string toStringValue(const std::string &value);
std::string toStringValue(bool value);
std::string toStringValue(int32_t value);
std::string toStringValue(int64_t value);
std::string toStringValue(float value);
std::string toStringValue(double value);

// RFC 3339 full-date and date-time; groups 1-3 year, month, day, 4-6 hour,
// minute, second, 7 fraction, 8 zone, 9-11 offset sign, hours, minutes.
extern const std::regex rfc3339DateRegex;
extern const std::regex rfc3339DateTimeRegex;

bool validateDateValues(uint16_t year, uint16_t month, uint16_t day);
bool validateRfc3339Date(const std::string &text);
bool validateRfc3339DateTime(const std::string &text);

} // namespace server::helpers
