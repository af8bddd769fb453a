// The framing checks of a request's bytes, ahead of the HTTP library's
// parser: the request line, the header block and a chunked body, and the
// head put in the form the parser reads.
#include "RequestFraming.h"

#include "BasicCredentials.h"

#include <pistache/http_header.h>

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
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

// a + b, or SIZE_MAX where the sum would wrap.
size_t sum(size_t a, size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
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

// The refusal of one Content-Length value (400), else its number, SIZE_MAX
// for one beyond it.
Refusal lengthRefusal(const std::string &value, size_t &declared)
{
    if (value.empty())
        return {400, kMalformedLength};
    declared = 0;
    for (char c : value) {
        if (!isDigit(c))
            return {400, kMalformedLength}; // a sign, a blank inside or any other character
        const size_t digit = static_cast<size_t>(c - '0');
        declared = declared > (SIZE_MAX - digit) / 10 ? SIZE_MAX : declared * 10 + digit;
    }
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
// ("/...") and the asterisk form ("*", of an OPTIONS request only) as they
// are, the absolute form of http and https as its path and query. Any other
// is refused.
Refusal targetToRead(const std::string &target, bool options, std::string &read)
{
    if ((target == "*" && options) || target[0] == '/') {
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
        // Neither a URI's character nor a percent-encoded one; "#" begins a
        // fragment, which a request never sends. A backslash is let through:
        // query values are read as they came, and a file name holding one
        // has a reply of its own.
        if (c >= 0x80 || strchr("\"<>^`{|}#", c) != nullptr) {
            line.refusal = {400, kBadTarget};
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
    if ((line.refusal = targetToRead(std::string(text + targetStart, i - targetStart), method == "OPTIONS", target)))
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
    size_t length = 0;   // of its lines judged so far: the block, its empty line included, once whole
    bool chunked = false;
    size_t declared = 0; // the Content-Length given so far (SIZE_MAX beyond it)
    bool expectsContinue = false;
    bool closes = false;
    bool credentials = false; // an Authorization line of readable Basic credentials
    std::string toRead;  // its lines as the parser is to read them, the empty line not included
};

// True when the library reads `value` as an Accept line. It refuses one it
// cannot read, mostly with a 415, which speaks of a request's content.
bool acceptReadable(const std::string &value)
{
    try {
        Pistache::Http::Header::Accept accept;
        accept.parseRaw(value.data(), value.size());
        return true;
    } catch (...) {
        return false;
    }
}

// What the scan of a header block has judged so far: its lines before
// `pos` and what they declared; `done` once the block is whole or refused.
struct HeaderScanState {
    HeadScan block;
    bool done = false;
    bool lengthGiven = false;
    bool coded = false;
    std::string codings;
    std::string connection;
    int hosts = 0;
    int authorizations = 0;
    bool continueAsked = false;
    bool otherExpectation = false;
    size_t pos = 0;
};

// Checks the header block at the start of [text, text + length) of a
// request (`http11`: of HTTP/1.1, else 1.0) from where `state` left it.
// Each line is judged once it is whole, the block once its empty line is in.
HeadScan scanFrom(const char *text, size_t length, bool http11, HeaderScanState &state)
{
    HeadScan &block = state.block;
    bool &lengthGiven = state.lengthGiven;
    bool &coded = state.coded;
    std::string &codings = state.codings;
    std::string &connection = state.connection;
    int &hosts = state.hosts;
    int &authorizations = state.authorizations;
    bool &continueAsked = state.continueAsked;
    bool &otherExpectation = state.otherExpectation;
    size_t &pos = state.pos;
    for (;;) {
        const size_t end = lineEnd(text, length, pos);
        if (end == kNotWhole)
            return block; // the line is not whole yet
        const char *line = text + pos;
        const size_t lineLength = end - pos;
        pos = end + 1;
        block.length = pos;
        if (lineLength == 1 && line[0] == '\r')
            break; // the empty line: the block is whole
        if ((block.refusal = fieldLineRefusal(line, lineLength)))
            return block;
        const size_t nameLength = static_cast<size_t>(static_cast<const char *>(memchr(line, ':', lineLength)) - line);
        const std::string name(line, nameLength);
        std::string value = trimmed(line + nameLength + 1, lineLength - nameLength - 2);
        if (sameName(name, "Content-Length")) {
            size_t number = 0;
            if ((block.refusal = lengthRefusal(value, number)))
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
            block.credentials = auth::BasicAuthorization::readablePair(value);
        } else if (sameName(name, "Connection")) {
            connection += "," + value;
        } else if (sameName(name, "Expect")) {
            if (sameName(value, "100-continue"))
                continueAsked = true;
            else
                otherExpectation = true;
        } else if (sameName(name, "Accept") && !acceptReadable(value)) {
            continue; // ignored: no reply is chosen by it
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
    if (block.refusal)
        return block;
    block.whole = true;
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

HeadScan scanHeaderBlock(const char *text, size_t length, bool http11, HeaderScanState &state)
{
    if (!state.done) {
        const HeadScan block = scanFrom(text, length, http11, state);
        state.done = block.refusal || block.whole;
    }
    return state.block;
}

// True when [text, text + length) is a chunk size line's extensions (RFC
// 9112 7.1.1): each a ";" and a token, perhaps "=" and a token or a quoted
// string, blanks allowed around the ";" and the "=".
bool chunkExtensions(const char *text, size_t length)
{
    size_t i = 0;
    const auto blanks = [&] {
        while (i < length && isBlank(text[i]))
            i++;
    };
    const auto token = [&] {
        const size_t from = i;
        while (i < length && isTokenChar(text[i]))
            i++;
        return i > from;
    };
    // HTAB, SP, VCHAR and obs-text: all but the other controls.
    const auto quotable = [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); };
    while (i < length) {
        blanks();
        if (i == length || text[i] != ';')
            return false;
        i++;
        blanks();
        if (!token())
            return false;
        const size_t name = i;
        blanks();
        if (i == length || text[i] != '=') {
            i = name; // blanks before the next ";", or none left
            continue;
        }
        i++;
        blanks();
        if (i < length && text[i] == '"') {
            for (i++;; i++) {
                if (i == length)
                    return false;
                if (text[i] == '"')
                    break;
                if (text[i] == '\\' && ++i == length)
                    return false;
                if (!quotable(static_cast<unsigned char>(text[i])))
                    return false;
            }
            i++;
        } else if (!token()) {
            return false;
        }
    }
    return true;
}

// What the chunked body at the start of [text, text + length) is.
struct ChunkedBody {
    Refusal refusal;
    size_t length = 0;  // to the end of its trailer section; 0 while not whole
    size_t least = 0;   // the least length it can have: what is judged of it and the data its last size line declares
    std::string toRead; // once whole, if a size line has extensions: the body without them
};

// Checks a chunked body: each chunk size a hexadecimal number on a line of
// its own, perhaps with extensions (left out of what the parser reads, as
// it reads none), its data followed by CR LF, the last chunk of size 0 and a
// trailer section of header lines (each checked as a header line) ended by
// an empty line.
ChunkedBody checkChunkedBody(const char *text, size_t length)
{
    ChunkedBody body;
    std::vector<std::pair<size_t, size_t>> extensions; // [from, to) of each size line's
    size_t pos = 0;
    for (;;) {
        const size_t end = lineEnd(text, length, pos);
        if (end == kNotWhole)
            return body;
        if (end < pos + 2 || text[end - 1] != '\r') {
            body.refusal = {400, kBadChunk}; // no digit, or no CR before the line feed
            return body;
        }
        size_t size = 0;
        size_t i = pos;
        for (; i + 1 < end && hexDigit(text[i]) >= 0; i++)
            size = size > (SIZE_MAX >> 4) ? SIZE_MAX : size * 16 + static_cast<size_t>(hexDigit(text[i]));
        if (i == pos || !chunkExtensions(text + i, end - 1 - i)) {
            body.refusal = {400, kBadChunk}; // a sign, a blank, a malformed extension
            return body;
        }
        if (i + 1 < end)
            extensions.emplace_back(i, end - 1);
        pos = end + 1;
        body.least = sum(pos, size);
        if (size == 0)
            break;
        if (length - pos < size || length - pos - size < 2)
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
        body.least = pos;
        if (lineLength == 1 && line[0] == '\r')
            break;
        if ((body.refusal = fieldLineRefusal(line, lineLength)))
            return body;
    }
    body.length = pos;
    size_t from = 0;
    for (const auto &extension : extensions) {
        body.toRead.append(text + from, extension.first - from);
        from = extension.second;
    }
    if (!extensions.empty())
        body.toRead.append(text + from, pos - from);
    return body;
}

} // namespace

struct FramingProgress::State {
    RequestLine line;
    bool lineRead = false; // `line` is whole and accepted
    HeaderScanState scan;
};

namespace {

// Frames what [request, request + length) holds of a request, as far as it
// goes; `least` is the least size the request can have from what it
// declares (its head so far and the body it declares, or its chunks so far
// and the data its last size line declares). The refusal is of the bytes
// as they are.
Refusal frameWithin(const char *request, size_t length, FramedRequest &framed, size_t &least,
                    FramingProgress::State &progress)
{
    if (!progress.lineRead) {
        progress.line = parseRequestLine(request, length);
        progress.lineRead = progress.line.whole && !progress.line.refusal;
    }
    const RequestLine &line = progress.line;
    framed.head = line.head;
    framed.http11 = line.http11;
    if (line.refusal || !line.whole)
        return line.refusal;
    const HeadScan block = scanHeaderBlock(request + line.length, length - line.length, line.http11, progress.scan);
    const size_t headLength = line.length + block.length;
    least = sum(headLength, block.declared);
    if (block.refusal || !block.whole)
        return block.refusal;
    framed.headWhole = true;
    framed.toRead = line.toRead + block.toRead + "\r\n";
    framed.bodyStart = headLength;
    framed.declared = block.declared;
    framed.expectsContinue = block.expectsContinue;
    framed.closes = block.closes;
    framed.credentials = block.credentials;
    if (!block.chunked) {
        framed.whole = length - headLength >= block.declared;
        framed.length = framed.whole ? headLength + block.declared : 0;
        return {};
    }
    const ChunkedBody body = checkChunkedBody(request + headLength, length - headLength);
    least = sum(headLength, body.least);
    if (body.refusal || body.length == 0)
        return body.refusal;
    framed.whole = true;
    framed.length = headLength + body.length;
    if (!body.toRead.empty()) {
        framed.toRead += body.toRead;
        framed.bodyStart = framed.length;
    }
    return {};
}

} // namespace

FramingProgress::FramingProgress() = default;
FramingProgress::~FramingProgress() = default;

void FramingProgress::reset()
{
    state_.reset();
}

FramingProgress::State &FramingProgress::state()
{
    if (!state_)
        state_ = std::make_unique<State>();
    return *state_;
}

FramedRequest frameRequest(const char *text, size_t length, size_t limit)
{
    FramingProgress progress;
    return frameRequest(text, length, limit, progress);
}

FramedRequest frameRequest(const char *text, size_t length, size_t limit, FramingProgress &progress)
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
    framed.begun = length > start;
    // No byte beyond the limit is judged: a request not whole within it is
    // over it.
    const size_t view = std::min(length, limit);
    size_t least = 0;
    Refusal refusal = frameWithin(text + start, view - std::min(start, view), framed, least, progress.state());
    // The limit's one rule: the request's size as far as it is known, what
    // it declares or the bytes that came of it, is at most `limit`.
    if (!refusal && !framed.whole && std::max(length, sum(start, least)) > limit)
        refusal = {413, kTooLarge};
    if (refusal) {
        FramedRequest refused;
        refused.refusal = refusal;
        refused.begun = framed.begun;
        refused.head = framed.head;
        refused.http11 = framed.http11;
        return refused;
    }
    if (framed.headWhole)
        framed.bodyStart += start;
    if (framed.whole)
        framed.length += start;
    return framed;
}

} // namespace server
