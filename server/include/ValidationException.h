// The validation error of the REST models; parsingErrorReply answers it
// with 400.
#pragma once

#include <stdexcept>
#include <string>

namespace server::helpers {

class ValidationException : public std::runtime_error {
public:
    explicit ValidationException(const std::string &message) : std::runtime_error(message) {}
};

} // namespace server::helpers
