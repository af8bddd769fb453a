// The framing checks of a request's bytes, ahead of the HTTP library's
// parser: the request line, the header block and a chunked body.
#include "RequestFraming.h"

#include <strings.h>

#include <cstring>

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
const char kExpectation[] = "Unsupported expectation";
const char kBadChunk[] = "Malformed chunked body";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && strchr("!#$%&'*+-.^_`|~", c) != nullptr);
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

// The refusal of one Content-Length value (400 or 413), else its number.
Refusal lengthRefusal(const std::string &value, size_t limit, size_t &declared)
{
    if (value.empty())
        return {400, kMalformedLength};
    bool tooLarge = false;
    declared = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return {400, kMalformedLength}; // a sign, a blank inside or any other character
        if (!tooLarge) {
            declared = declared * 10 + static_cast<size_t>(c - '0');
            tooLarge = declared > limit; // stops before the number can wrap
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

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The codings of a Transfer-Encoding list, as (the last one, how many).
void lastCoding(const std::string &list, std::string &last, size_t &count)
{
    count = 0;
    for (size_t pos = 0; pos <= list.size();) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string coding = trimmed(list.data() + pos, comma - pos);
        if (!coding.empty()) {
            last = coding;
            count++;
        }
        pos = comma + 1;
    }
}

} // namespace

bool malformedRequestHead(const char *text, size_t length)
{
    size_t i = 0;
    while (i < length && isTokenChar(text[i]))
        i++;
    if (i == length)
        return false;
    if (i == 0 || text[i] != ' ')
        return true; // no method, or no space after it
    const size_t target = ++i;
    for (; i < length && text[i] != ' '; i++)
        if (text[i] == '\r' || text[i] == '\n')
            return true; // the line ends without a version
    if (i == length)
        return false;
    if (i == target)
        return true;
    i++;
    static const char kVersion[] = "HTTP/#.#\r\n";
    for (size_t k = 0; k + 1 < sizeof kVersion; k++, i++) {
        if (i == length)
            return false;
        const bool fits = kVersion[k] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == kVersion[k];
        if (!fits)
            return true;
    }
    // Any line of the head ended by a line feed alone.
    for (size_t line = i; line < length;) {
        const size_t end = lineEnd(text, length, line);
        if (end == kNotWhole)
            return false;
        if (end == line || text[end - 1] != '\r')
            return true;
        if (end == line + 1)
            return false; // the empty line: what follows is the body
        line = end + 1;
    }
    return false;
}

std::string requestLineToRead(const char *text, size_t length, size_t &taken, bool &head)
{
    taken = 0;
    head = false;
    const void *crlf = memmem(text, length, "\r\n", 2);
    if (crlf == nullptr)
        return std::string();
    const std::string line(text, static_cast<size_t>(static_cast<const char *>(crlf) - text));
    taken = line.size() + 2;
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == std::string::npos || first == last)
        return line + "\r\n"; // no request line: read as it stands
    std::string target = line.substr(first + 1, last - first - 1);
    std::string version = line.substr(last + 1);
    // A server of 1.1 answers any later 1.x as 1.1.
    if (version.size() == 8 && version.compare(0, 7, "HTTP/1.") == 0 && version[7] >= '2' && version[7] <= '9')
        version = "HTTP/1.1";
    for (const char *scheme : {"http://", "https://"}) {
        const size_t n = strlen(scheme);
        if (target.size() >= n && strncasecmp(target.c_str(), scheme, n) == 0) {
            const size_t path = target.find_first_of("/?", n); // the authority ends there
            target = path == std::string::npos ? "/" : (target[path] == '/' ? "" : "/") + target.substr(path);
            break;
        }
    }
    std::string method = line.substr(0, first);
    if (method == "HEAD") {
        head = true; // served as its GET, the reply without the body
        method = "GET";
    }
    return method + " " + target + " " + version + "\r\n";
}

HeaderBlock checkHeaderBlock(const char *text, size_t length, size_t limit, bool http11)
{
    HeaderBlock block;
    bool lengthGiven = false;
    size_t declared = 0;
    bool coded = false;
    std::string codings;
    int hosts = 0;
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
        const std::string value = trimmed(line + nameLength + 1, lineLength - nameLength - 2);
        if (sameName(name, "Content-Length")) {
            size_t number = 0;
            if ((block.refusal = lengthRefusal(value, limit, number)))
                return block;
            if (lengthGiven && number != declared) {
                block.refusal = {400, kConflictingLength};
                return block;
            }
            // The same value again is the same length (RFC 9110 8.6).
            lengthGiven = true;
            declared = number;
        } else if (sameName(name, "Transfer-Encoding")) {
            coded = true;
            codings += "," + value;
        } else if (sameName(name, "Host")) {
            hosts++;
        } else if (sameName(name, "Expect")) {
            if (sameName(value, "100-continue"))
                continueAsked = true;
            else
                otherExpectation = true;
        }
    }
    if (coded) {
        std::string last;
        size_t count = 0;
        lastCoding(codings, last, count);
        if (lengthGiven)
            block.refusal = {400, kLengthAndCoding};
        else if (!http11)
            block.refusal = {400, kCodingInHttp10};
        else if (!sameName(last, "chunked"))
            block.refusal = {400, kNotChunked};
        else if (count > 1)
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
    if (block.refusal)
        return block;
    block.whole = true;
    block.chunked = coded;
    // An HTTP/1.0 client cannot be told to go on: it sends its body anyway.
    block.expectsContinue = continueAsked && http11;
    return block;
}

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

} // namespace server
