// Base64 and the Basic scheme of the Authorization header.
#include "BasicCredentials.h"

namespace server::auth {

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const std::string kBasic = "Basic ";

int sextet(char c)
{
    // The value is the character's place in kAlphabet: "b" gives 1 - 0 + 26 = 27. The two must
    // agree, or encoding and decoding no longer match.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Reports no error: bad input yields whatever was decoded before it, possibly nothing. "TWE="
// gives the sextets 19, 22 and 4, then stops at "=" and returns "Ma".
std::string decodeBase64(const std::string &encoded)
{
    std::string out;
    int group[4];
    int n = 0;
    for (char c : encoded) {
        int v = sextet(c);
        if (v < 0)
            break; // "=" and every other character end the text
        group[n++] = v;
        if (n == 4) {
            out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            out += static_cast<char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
            out += static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
            n = 0;
        }
    }
    // Two sextets left over hold one whole byte and three hold two; a single one has only 6 bits
    // and is dropped.
    if (n >= 2)
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
    if (n == 3)
        out += static_cast<char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
    return out;
}

std::string encodeBase64(const unsigned char *bytes, size_t length)
{
    std::string out;
    size_t i = 0;
    // Written as i + 3 <= length because length - 3 would wrap for inputs shorter than three
    // bytes.
    for (; i + 3 <= length; i += 3) {
        unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 0x3f];
        out += kAlphabet[(v >> 12) & 0x3f];
        out += kAlphabet[(v >> 6) & 0x3f];
        out += kAlphabet[v & 0x3f];
    }
    size_t rest = length - i;
    if (rest > 0) {
        // The missing bytes count as zero bits and "=" fills the group to four characters: "M"
        // becomes "TQ==", "Ma" becomes "TWE=".
        unsigned v = bytes[i] << 16;
        if (rest == 2)
            v |= bytes[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 0x3f];
        out += kAlphabet[(v >> 12) & 0x3f];
        out += rest == 2 ? kAlphabet[(v >> 6) & 0x3f] : '=';
        out += '=';
    }
    return out;
}

void BasicAuthorization::parseBasicCredentials(const std::string &value)
{
    Authorization::parse(value); // keeps the raw value, whatever the scheme
    // On this return and the next, basicUser, basicPassword and pair_ keep the values they had;
    // only the raw value is new.
    if (value.compare(0, kBasic.size(), kBasic) != 0)
        return;
    std::string decoded = decodeBase64(value.substr(kBasic.size()));
    size_t colon = decoded.find(':');
    if (decoded.empty() || colon == std::string::npos)
        return;
    // Split at the first colon, so a password may contain colons but a user name cannot: "ann:a:b"
    // gives "ann" and "a:b". Either side may be empty.
    basicUser = decoded.substr(0, colon);
    basicPassword = decoded.substr(colon + 1);
    pair_ = true;
}

bool BasicAuthorization::readablePair(const std::string &value)
{
    // A fresh object, so that pair_ can only come from this value.
    BasicAuthorization credentials;
    credentials.parseBasicCredentials(value);
    return credentials.pair_ && credentials.checkable();
}

bool BasicAuthorization::checkable() const
{
    // A NUL would end the text early for code that takes it as a C string, so a name or password
    // holding one does not count as checkable.
    return isBasic() && oneCredential() && basicUser.find('\0') == std::string::npos &&
           basicPassword.find('\0') == std::string::npos;
}

bool BasicAuthorization::isBasic() const
{
    const std::string raw = value();
    // The scheme is matched with its case and one space, and something must follow: "basic QQ=="
    // and a bare "Basic " both fail.
    return raw.size() > kBasic.size() && raw.compare(0, kBasic.size(), kBasic) == 0;
}

bool BasicAuthorization::oneCredential() const
{
    const std::string raw = value();
    if (raw.compare(0, kBasic.size(), kBasic) != 0)
        return false;
    size_t i = kBasic.size();
    // The token here is wider than the decoder's alphabet: "-", ".", "_" and "~" belong to it,
    // though decodeBase64() stops at them.
    while (i < raw.size() && (sextet(raw[i]) >= 0 || raw[i] == '-' || raw[i] == '.' || raw[i] == '_' || raw[i] == '~'))
        i++;
    if (i == kBasic.size())
        return false;
    // What follows the token in the same word is the decoder's to ignore
    // (it stops at "=" or the first character outside the alphabet); a
    // comma, or a blank with text after it, begins another credential.
    for (; i < raw.size(); i++) {
        if (raw[i] == ',')
            return false;
        if (raw[i] == ' ' || raw[i] == '\t') {
            // "Basic QQ==" followed by blanks alone is still one credential; "Basic QQ== x" is
            // not, as the blanks end before the text does.
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                i++;
            return i == raw.size();
        }
    }
    return true;
}

} // namespace server::auth
