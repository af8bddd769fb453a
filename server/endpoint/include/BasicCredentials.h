// Decoding of HTTP Basic credentials.
#pragma once

#include <pistache/http_header.h>

#include <cstddef>
#include <string>

namespace server::auth {

// Decodes up to the first "=" or the first character outside the
// alphabet; a short last group gives what its bits allow.
std::string decodeBase64(const std::string &encoded);
std::string encodeBase64(const unsigned char *bytes, size_t length);

// The Authorization header with the decoded Basic user and password.
class BasicAuthorization : public Pistache::Http::Header::Authorization {
public:
    std::string basicUser;
    std::string basicPassword;

    void parse(const std::string &value) override { parseBasicCredentials(value); }
    void parseBasicCredentials(const std::string &value);

    // True when the raw value begins with "Basic " and has more after it.
    bool isBasic() const;

    // True when the raw value is one Basic credential: "Basic " and one
    // word (what the decoder ignores of it after the token included), then
    // only blanks. A list of credentials (a comma, or another word) is not.
    bool oneCredential() const;

    // True when it is one Basic credential whose user and password hold no
    // zero byte (PAM takes zero-terminated texts, which a zero byte would
    // cut): what the credential check hands on; it refuses any other.
    bool checkable() const;

    // True when `value` can be read as one Basic user and password (a
    // colon in what it decodes to) that is checkable(): what a credential
    // check may find right.
    static bool readablePair(const std::string &value);

private:
    bool pair_ = false; // the decoded value holds a colon
};

} // namespace server::auth
