// The framing checks of a request's bytes, ahead of the HTTP library's
// parser: the request line, the header block and a chunked body, and the
// head put in the form the parser reads.
#include "RequestFraming.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace server {

const char kMalformedRequest[] = "Malformed request";
const char kTooLarge[] = "Request exceeded maximum buffer size"; // the library's own 413 text

namespace {

const char kMalformedLength[] = "Malformed Content-Length";
const char kConflictingLength[] = "Conflicting Content-Length";
const char kBareCr[] = "Bare CR in request head";
const char kNul[] = "NUL in header line";
const char kFolded[] = "Folded header line";
const char kNoColon[] = "Header line without a colon";
const char kBlankBeforeColon[] = "White space before a header's colon";
const char kBadName[] = "Malformed header name";
const char kLengthAndCoding[] = "Content-Length with Transfer-Encoding";
const char kCodingInHttp10[] = "Transfer-Encoding in an HTTP/1.0 request";
const char kNotChunked[] = "Transfer-Encoding not ending in chunked";
const char kUnsupportedCoding[] = "Unsupported Transfer-Encoding"; // the library's own 501 text
const char kNoHost[] = "Missing Host header";
const char kTwoHosts[] = "More than one Host header";
const char kBadHost[] = "Malformed Host header";
const char kTwoAuthorizations[] = "More than one Authorization header";
const char kExpectation[] = "Unsupported expectation";
const char kBadChunk[] = "Malformed chunked body";
const char kBadTarget[] = "Malformed request target";
const char kControlInTarget[] = "Control character in request target";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c);
}

bool isTokenChar(char c)
{
    return isAlnum(c) ||
           (c != '\0' && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// [text, text + length) without its leading and trailing blanks.
std::string trimmed(const char *text, size_t length)
{
    while (length > 0 && isBlank(text[0])) {
        text++;
        length--;
    }
    while (length > 0 && isBlank(text[length - 1]))
        length--;
    return std::string(text, length);
}

bool sameName(const std::string &text, const char *name)
{
    return strcasecmp(text.c_str(), name) == 0;
}

// The items of a comma list (RFC 9110 5.6.1), trimmed, the empty ones left
// out.
std::vector<std::string> listItems(const std::string &list)
{
    std::vector<std::string> items;
    for (size_t pos = 0; pos <= list.size();) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = trimmed(list.data() + pos, comma - pos);
        if (!item.empty())
            items.push_back(std::move(item));
        pos = comma + 1;
    }
    return items;
}

// The refusal of one Content-Length value (400, or 413 beyond `room`), else
// its number.
Refusal lengthRefusal(const std::string &value, size_t room, size_t &declared)
{
    if (value.empty())
        return {400, kMalformedLength};
    bool tooLarge = false;
    declared = 0;
    for (char c : value) {
        if (!isDigit(c))
            return {400, kMalformedLength}; // a sign, a blank inside or any other character
        if (!tooLarge) {
            declared = declared * 10 + static_cast<size_t>(c - '0');
            tooLarge = declared > room; // stops before the number can wrap
        }
    }
    if (tooLarge)
        return {413, kTooLarge};
    return {};
}

// The refusal of one field line [line, line + length), its line feed not
// included, that is not the empty line.
Refusal fieldLineRefusal(const char *line, size_t length)
{
    if (length == 0 || line[length - 1] != '\r')
        return {400, kMalformedRequest}; // ended by a line feed alone
    length--;
    if (memchr(line, '\r', length) != nullptr)
        return {400, kBareCr};
    if (memchr(line, '\0', length) != nullptr)
        return {400, kNul};
    if (isBlank(line[0]))
        return {400, kFolded};
    const void *colon = memchr(line, ':', length);
    if (colon == nullptr)
        return {400, kNoColon};
    const size_t name = static_cast<size_t>(static_cast<const char *>(colon) - line);
    if (name == 0)
        return {400, kBadName};
    if (isBlank(line[name - 1]))
        return {400, kBlankBeforeColon};
    for (size_t i = 0; i < name; i++)
        if (!isTokenChar(line[i]))
            return {400, kBadName};
    return {};
}

constexpr size_t kNotWhole = std::string::npos;

// The end of the line that starts at pos (the offset of its line feed), or
// kNotWhole when the text does not hold it whole.
size_t lineEnd(const char *text, size_t length, size_t pos)
{
    const void *lf = pos < length ? memchr(text + pos, '\n', length - pos) : nullptr;
    return lf == nullptr ? kNotWhole : static_cast<size_t>(static_cast<const char *>(lf) - text);
}

// A reg-name of RFC 3986 3.2.2 (an IPv4 address is one too): unreserved
// characters, sub-delims and percent-encoded octets.
bool regName(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
                return false;
            i += 2;
        } else if (!isAlnum(c) && (c == '\0' || strchr("-._~!$&'()*+,;=", c) == nullptr)) {
            return false;
        }
    }
    return true;
}

// What stands between the brackets of an IP-literal: an IPv6 address or an
// IPvFuture ("v" hex digits "." and more).
bool ipLiteral(const std::string &text)
{
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) {
        const size_t dot = text.find('.');
        if (dot == std::string::npos || dot == 1 || dot + 1 == text.size())
            return false;
        for (size_t i = 1; i < dot; i++)
            if (hexDigit(text[i]) < 0)
                return false;
        for (size_t i = dot + 1; i < text.size(); i++)
            if (!isAlnum(text[i]) && (text[i] == '\0' || strchr("-._~!$&'()*+,;=:", text[i]) == nullptr))
                return false;
        return true;
    }
    in6_addr address;
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// True when `value` is host[:port] (RFC 3986 3.2.2, 3.2.3): a reg-name or
// an [IP-literal], then a port of digits up to 65535 (the library throws at
// any other), perhaps empty. The host is empty only in an empty value, and
// only where `emptyAllowed`. `read` is the value as the parser is to read
// it: an empty port, which it refuses, left out.
bool hostPort(const std::string &value, bool emptyAllowed, std::string &read)
{
    if (value.empty()) {
        read.clear();
        return emptyAllowed;
    }
    size_t end; // of the host
    if (value[0] == '[') {
        end = value.find(']');
        if (end == std::string::npos || !ipLiteral(value.substr(1, end - 1)))
            return false;
        end++;
    } else {
        end = std::min(value.find(':'), value.size());
        if (end == 0 || !regName(value.substr(0, end)))
            return false;
    }
    if (end < value.size() && value[end] != ':')
        return false;
    size_t port = 0;
    for (size_t i = end + 1; i < value.size(); i++) {
        if (!isDigit(value[i]))
            return false;
        port = port * 10 + static_cast<size_t>(value[i] - '0');
        if (port > 65535)
            return false;
    }
    read = end + 1 < value.size() ? value : value.substr(0, end);
    return true;
}

// The request target as the parser is to read it: the origin form
// ("/...") and the asterisk form ("*") as they are, the absolute form of
// http and https as its path and query. Any other is refused.
Refusal targetToRead(const std::string &target, std::string &read)
{
    if (target == "*" || target[0] == '/') {
        read = target;
        return {};
    }
    for (const char *scheme : {"http://", "https://"}) {
        const size_t n = strlen(scheme);
        if (target.size() < n || strncasecmp(target.c_str(), scheme, n) != 0)
            continue;
        const size_t path = std::min(target.find_first_of("/?", n), target.size()); // the authority ends there
        std::string authority;
        if (!hostPort(target.substr(n, path - n), false, authority))
            return {400, kBadTarget}; // an empty host, user information, no port number
        read = path == target.size() ? "/" : (target[path] == '/' ? "" : "/") + target.substr(path);
        return {};
    }
    return {400, kBadTarget};
}

// The request line at the start of a request, read once.
struct RequestLine {
    Refusal refusal;
    bool whole = false;  // the line and its CR LF are in (and nothing refused)
    size_t length = 0;   // of the line as it came, its CR LF included, once whole
    bool head = false;   // the method is HEAD (once it is read)
    bool http11 = false; // the version is HTTP/1.1 or a later 1.x (once it is read)
    std::string toRead;  // the line as the parser is to read it, once whole
};

// Reads the request line at the start of [text, text + length): a method
// token, a target and "HTTP/" digit "." digit, each after one space, then
// CR LF. What the bytes cannot begin is refused as soon as they show it.
RequestLine parseRequestLine(const char *text, size_t length)
{
    RequestLine line;
    size_t i = 0;
    while (i < length && isTokenChar(text[i]))
        i++;
    if (i == length)
        return line;
    if (i == 0 || text[i] != ' ') {
        line.refusal = {400, kMalformedRequest}; // no method, or no space after it
        return line;
    }
    const std::string method(text, i);
    line.head = method == "HEAD";
    const size_t targetStart = ++i;
    for (; i < length && text[i] != ' '; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            line.refusal = {400, kMalformedRequest}; // the line ends without a version
            return line;
        }
        if (c < 0x20 || c == 0x7f) {
            line.refusal = {400, kControlInTarget};
            return line;
        }
    }
    if (i == length)
        return line;
    if (i == targetStart) {
        line.refusal = {400, kMalformedRequest};
        return line;
    }
    std::string target;
    if ((line.refusal = targetToRead(std::string(text + targetStart, i - targetStart), target)))
        return line;
    const size_t versionStart = ++i;
    static const char kVersion[] = "HTTP/#.#\r\n";
    for (size_t k = 0; k + 1 < sizeof kVersion; k++, i++) {
        if (i == length)
            return line;
        const bool fits = kVersion[k] == '#' ? isDigit(text[i]) : text[i] == kVersion[k];
        if (!fits) {
            line.refusal = {400, kMalformedRequest};
            return line;
        }
        if (k == 7)
            line.http11 = text[i - 2] == '1' && text[i] != '0';
    }
    line.whole = true;
    line.length = i;
    // A server of 1.1 answers any later 1.x as 1.1; another major version
    // goes to the parser as it came, which refuses it.
    std::string version(text + versionStart, 8);
    if (line.http11)
        version = "HTTP/1.1";
    // A HEAD is served as its GET, the reply without the body.
    line.toRead = (line.head ? std::string("GET") : method) + " " + target + " " + version + "\r\n";
    return line;
}

// What a header block declares, up to the empty line that ends it.
struct HeadScan {
    Refusal refusal;
    bool whole = false;  // the empty line is in (and nothing refused)
    size_t length = 0;   // of the block, its empty line included, once whole
    bool chunked = false;
    size_t declared = 0;
    bool expectsContinue = false;
    bool closes = false;
    std::string toRead;  // its lines as the parser is to read them, the empty line not included
};

// Checks the header block at the start of [text, text + length) of a
// request (`http11`: of HTTP/1.1, else 1.0) whose block and body may take
// `room` bytes. Each line is judged once it is whole, the block once its
// empty line is in.
HeadScan scanHeaderBlock(const char *text, size_t length, size_t room, bool http11)
{
    HeadScan block;
    bool lengthGiven = false;
    bool coded = false;
    std::string codings;
    std::string connection;
    int hosts = 0;
    int authorizations = 0;
    bool continueAsked = false;
    bool otherExpectation = false;
    size_t pos = 0;
    for (;;) {
        const size_t end = lineEnd(text, length, pos);
        if (end == kNotWhole)
            return block; // the line is not whole yet
        const char *line = text + pos;
        const size_t lineLength = end - pos;
        pos = end + 1;
        if (lineLength == 1 && line[0] == '\r')
            break; // the empty line: the block is whole
        if ((block.refusal = fieldLineRefusal(line, lineLength)))
            return block;
        const size_t nameLength = static_cast<size_t>(static_cast<const char *>(memchr(line, ':', lineLength)) - line);
        const std::string name(line, nameLength);
        std::string value = trimmed(line + nameLength + 1, lineLength - nameLength - 2);
        if (sameName(name, "Content-Length")) {
            size_t number = 0;
            // The block is at least as long as what came of it.
            if ((block.refusal = lengthRefusal(value, room > pos ? room - pos : 0, number)))
                return block;
            if (lengthGiven && number != block.declared) {
                block.refusal = {400, kConflictingLength};
                return block;
            }
            // The same value again is the same length (RFC 9110 8.6).
            lengthGiven = true;
            block.declared = number;
        } else if (sameName(name, "Transfer-Encoding")) {
            coded = true;
            codings += "," + value;
            continue; // read as one line of the coding the checks below leave
        } else if (sameName(name, "Host")) {
            hosts++;
            std::string read;
            if (!hostPort(value, true, read)) {
                block.refusal = {400, kBadHost};
                return block;
            }
            value = read;
        } else if (sameName(name, "Authorization")) {
            // The library would use the first: a second is refused rather
            // than guessed at.
            if (++authorizations > 1) {
                block.refusal = {400, kTwoAuthorizations};
                return block;
            }
        } else if (sameName(name, "Connection")) {
            connection += "," + value;
        } else if (sameName(name, "Expect")) {
            if (sameName(value, "100-continue"))
                continueAsked = true;
            else
                otherExpectation = true;
        }
        block.toRead += name + ": " + value + "\r\n";
    }
    if (coded) {
        const std::vector<std::string> list = listItems(codings);
        if (lengthGiven)
            block.refusal = {400, kLengthAndCoding};
        else if (!http11)
            block.refusal = {400, kCodingInHttp10};
        else if (list.empty() || !sameName(list.back(), "chunked"))
            block.refusal = {400, kNotChunked};
        else if (list.size() > 1)
            block.refusal = {501, kUnsupportedCoding};
        if (block.refusal)
            return block;
    }
    if (hosts > 1)
        block.refusal = {400, kTwoHosts};
    else if (http11 && hosts == 0)
        block.refusal = {400, kNoHost};
    else if (otherExpectation)
        block.refusal = {417, kExpectation};
    else if (block.declared > (room > pos ? room - pos : 0))
        block.refusal = {413, kTooLarge}; // decided now: no 100 Continue for it
    if (block.refusal)
        return block;
    block.whole = true;
    block.length = pos;
    block.chunked = coded;
    if (coded)
        block.toRead += "Transfer-Encoding: chunked\r\n"; // the one form the library takes for chunked
    // An HTTP/1.0 client cannot be told to go on: it sends its body anyway.
    block.expectsContinue = continueAsked && http11 && (coded || block.declared > 0);
    bool closeAsked = false;
    bool keepAsked = false;
    for (const std::string &option : listItems(connection)) {
        closeAsked = closeAsked || sameName(option, "close");
        keepAsked = keepAsked || sameName(option, "keep-alive");
    }
    // HTTP/1.1 keeps a connection unless asked to close; HTTP/1.0 only when
    // asked to keep it.
    block.closes = closeAsked || (!http11 && !keepAsked);
    return block;
}

// What the chunked body at the start of [text, text + length) is.
struct ChunkedBody {
    Refusal refusal;
    size_t length = 0; // to the end of its trailer section; 0 while not whole
};

// Checks a chunked body: each chunk size a hexadecimal number on a line of
// its own (no extension), its data followed by CR LF, the last chunk of
// size 0 and a trailer section of header lines (each checked as a header
// line) ended by an empty line. Chunks beyond the limit in all are refused
// 413.
ChunkedBody checkChunkedBody(const char *text, size_t length, size_t limit)
{
    ChunkedBody body;
    size_t pos = 0;
    size_t total = 0;
    for (;;) {
        const size_t end = lineEnd(text, length, pos);
        if (end == kNotWhole)
            return body;
        if (end < pos + 2 || text[end - 1] != '\r') {
            body.refusal = {400, kBadChunk}; // no digit, or no CR before the line feed
            return body;
        }
        size_t size = 0;
        for (size_t i = pos; i + 1 < end; i++) {
            const int digit = hexDigit(text[i]);
            if (digit < 0) {
                body.refusal = {400, kBadChunk}; // a sign, a blank, an extension
                return body;
            }
            if (size <= limit)
                size = size * 16 + static_cast<size_t>(digit); // stops before the number can wrap
        }
        if (size > limit - total) {
            body.refusal = {413, kTooLarge};
            return body;
        }
        total += size;
        pos = end + 1;
        if (size == 0)
            break;
        if (length - pos < size + 2)
            return body;
        if (text[pos + size] != '\r' || text[pos + size + 1] != '\n') {
            body.refusal = {400, kBadChunk};
            return body;
        }
        pos += size + 2;
    }
    // The trailer section, read and left aside.
    for (;;) {
        const size_t end = lineEnd(text, length, pos);
        if (end == kNotWhole)
            return body;
        const char *line = text + pos;
        const size_t lineLength = end - pos;
        pos = end + 1;
        if (lineLength == 1 && line[0] == '\r') {
            body.length = pos;
            return body;
        }
        if ((body.refusal = fieldLineRefusal(line, lineLength)))
            return body;
    }
}

} // namespace

FramedRequest frameRequest(const char *text, size_t length, size_t limit)
{
    FramedRequest framed;
    // One empty line before a request line is skipped (RFC 9112 2.2).
    size_t start = 0;
    if (length > 0 && text[0] == '\r') {
        if (length == 1)
            return framed; // perhaps that empty line
        if (text[1] == '\n')
            start = 2;
    }
    const char *request = text + start;
    const size_t available = length - start;
    framed.begun = available > 0;
    // Nothing beyond the limit is judged: a request not whole within it is
    // too large.
    const size_t view = std::min(available, limit);
    const auto refuse = [&framed](Refusal refusal) {
        framed.refusal = refusal;
        return framed;
    };
    const auto notYet = [&]() {
        return available > limit ? refuse({413, kTooLarge}) : framed;
    };

    const RequestLine line = parseRequestLine(request, view);
    framed.head = line.head;
    framed.http11 = line.http11;
    if (line.refusal)
        return refuse(line.refusal);
    if (!line.whole)
        return notYet();
    const HeadScan block = scanHeaderBlock(request + line.length, view - line.length, limit - line.length, line.http11);
    if (block.refusal)
        return refuse(block.refusal);
    if (!block.whole)
        return notYet();
    const size_t headLength = line.length + block.length;
    framed.headWhole = true;
    framed.toRead = line.toRead + block.toRead + "\r\n";
    framed.bodyStart = start + headLength;
    framed.chunked = block.chunked;
    framed.declared = block.declared;
    framed.expectsContinue = block.expectsContinue;
    framed.closes = block.closes;

    size_t bodyLength = block.declared;
    if (block.chunked) {
        const ChunkedBody body = checkChunkedBody(request + headLength, view - headLength, limit - headLength);
        if (body.refusal)
            return refuse(body.refusal);
        if (body.length == 0)
            return notYet();
        bodyLength = body.length;
    } else if (view - headLength < bodyLength) {
        return notYet();
    }
    framed.whole = true;
    framed.length = start + headLength + bodyLength;
    return framed;
}

} // namespace server
