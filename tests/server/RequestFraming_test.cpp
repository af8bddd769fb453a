// The framing checks over request texts as the parser is handed them: the
// request line, the header block and a chunked body.
#include "RequestFraming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

server::HeaderBlock block(const std::string &text, bool http11 = true, size_t limit = 4096)
{
    return server::checkHeaderBlock(text.data(), text.size(), limit, http11);
}

int refusal(const std::string &text, size_t limit = 4096)
{
    return block(text, true, limit).refusal.status;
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
    EXPECT_EQ(refusal("Host: x\r\n\r\nContent-Length: 99999\r\n"), 0); // after the headers: body bytes
    EXPECT_EQ(refusal("Content-Length: 5\r\nCONTENT-LENGTH: 5000\r\n\r\n"), 413); // every copy counts
    EXPECT_EQ(refusal("Content-Length: 10\r\n", 9), 413);
}

// Header blocks of HTTP/1.1 requests (unless said), each with what it
// declares or the refusal it meets.
TEST(HeaderBlock, WhatIsRefusedAndWhatIsDeclared)
{
    struct Case {
        std::string text;
        int status;          // 0: not refused
        const char *reason;  // of the refusal
        bool whole = false;  // when not refused
        bool chunked = false;
        bool expectsContinue = false;
        bool http11 = true;
    };
    const std::string host = "Host: x\r\n";
    const Case cases[] = {
        {host + "\r\n", 0, "", true},
        {host + "Accept: */*\r\nX-Empty:\r\n\r\nbody", 0, "", true},
        {"\r\n", 400, "Missing Host header"},
        // Not judged before it is whole.
        {"", 0, ""},
        {host, 0, ""},
        {host + "Junk", 0, ""},
        {host + "X-A: a\r", 0, ""},
        // One length, however often it is given.
        {host + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n", 0, "", true},
        {host + "Content-Length: 5\r\ncontent-length: 005\r\n\r\n", 0, "", true},
        {host + "Content-Length: 0\r\nContent-Length: 5\r\n", 400, "Conflicting Content-Length"},
        // Lines the parser would read otherwise than the client meant.
        {host + "Content-Length : 5\r\n", 400, "White space before a header's colon"},
        {host + "Content-Length\t: 5\r\n", 400, "White space before a header's colon"},
        {host + "X-A: a\rContent-Length: 5\r\n", 400, "Bare CR in request head"},
        {host + "X-A: a\r\r\n", 400, "Bare CR in request head"},
        {host + "Junk\r\n\r\n", 400, "Header line without a colon"},
        {host + "X-A: a\r\n  folded\r\n\r\n", 400, "Folded header line"},
        {" X-A: a\r\n" + host + "\r\n", 400, "Folded header line"},
        {host + "\tfolded\r\n", 400, "Folded header line"},
        {host + std::string("X-A: a\0b\r\n", 10), 400, "NUL in header line"},
        {host + ": a\r\n", 400, "Malformed header name"},
        {host + "X A: a\r\n", 400, "Malformed header name"},
        {host + "X-A: a\nAccept: */*\r\n\r\n", 400, "Malformed request"},
        {host + "\n", 400, "Malformed request"},
        // The body's framing.
        {host + "Transfer-Encoding: chunked\r\n\r\n", 0, "", true, true},
        {host + "transfer-encoding:  Chunked \r\n\r\n", 0, "", true, true},
        {host + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 400,
         "Content-Length with Transfer-Encoding"},
        {host + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         "Content-Length with Transfer-Encoding"},
        {host + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {host + "Transfer-Encoding: gzip\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {host + "Transfer-Encoding:\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {host + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501, "Unsupported Transfer-Encoding"},
        {host + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n", 501,
         "Unsupported Transfer-Encoding"},
        {"Transfer-Encoding: chunked\r\n\r\n", 400, "Transfer-Encoding in an HTTP/1.0 request", false, false,
         false, false},
        // Host.
        {host + host + "\r\n", 400, "More than one Host header"},
        {"HOST: x\r\nhost: y\r\n\r\n", 400, "More than one Host header"},
        {"\r\n", 0, "", true, false, false, false},
        {host + host + "\r\n", 400, "More than one Host header", false, false, false, false},
        // Expectations.
        {host + "Expect: 100-continue\r\n\r\n", 0, "", true, false, true},
        {host + "Expect: 100-Continue\r\nContent-Length: 5\r\n\r\n", 0, "", true, false, true},
        {"Expect: 100-continue\r\n\r\n", 0, "", true, false, false, false}, // HTTP/1.0 sends its body anyway
        {host + "Expect: 200-ok\r\n\r\n", 417, "Unsupported expectation"},
        {host + "Expect: 100-continue, 200-ok\r\n\r\n", 417, "Unsupported expectation"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const server::HeaderBlock b = block(c.text, c.http11);
        EXPECT_EQ(b.refusal.status, c.status);
        EXPECT_STREQ(b.refusal.reason, c.reason);
        EXPECT_EQ(b.whole, c.whole);
        EXPECT_EQ(b.chunked, c.chunked);
        EXPECT_EQ(b.expectsContinue, c.expectsContinue);
    }
}

TEST(RequestLine, AsTheParserIsToReadIt)
{
    struct Case {
        std::string text;
        std::string read;
        size_t taken;
        bool head;
    };
    const Case cases[] = {
        {"GET /a HTTP/1.1\r\nHost: x\r\n", "GET /a HTTP/1.1\r\n", 17, false},
        {"GET /a?b=c HTTP/1.0\r\n", "GET /a?b=c HTTP/1.0\r\n", 21, false},
        {"GET /a HTTP/1.1\r", "", 0, false},
        {"GET /a HTTP/1.2\r\n", "GET /a HTTP/1.1\r\n", 17, false},
        {"GET /a HTTP/1.9\r\n", "GET /a HTTP/1.1\r\n", 17, false},
        {"GET /a HTTP/2.0\r\n", "GET /a HTTP/2.0\r\n", 17, false}, // refused by the parser
        {"GET http://host/krbnFcArboliteVexa/host HTTP/1.1\r\n", "GET /krbnFcArboliteVexa/host HTTP/1.1\r\n", 50, false},
        {"GET HTTPS://host:8443/a?b=c HTTP/1.1\r\n", "GET /a?b=c HTTP/1.1\r\n", 38, false},
        {"GET http://host HTTP/1.1\r\n", "GET / HTTP/1.1\r\n", 26, false},
        {"GET http://host?b=c HTTP/1.2\r\n", "GET /?b=c HTTP/1.1\r\n", 30, false},
        {"GET /http://host/a HTTP/1.1\r\n", "GET /http://host/a HTTP/1.1\r\n", 29, false},
        {"OPTIONS * HTTP/1.1\r\n", "OPTIONS * HTTP/1.1\r\n", 20, false},
        {"HEAD /a HTTP/1.1\r\n", "GET /a HTTP/1.1\r\n", 18, true},
        {"HEAD http://host/a HTTP/1.2\r\n", "GET /a HTTP/1.1\r\n", 29, true},
        {"HEADER /a HTTP/1.1\r\n", "HEADER /a HTTP/1.1\r\n", 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        size_t taken = 99;
        bool head = !c.head;
        EXPECT_EQ(server::requestLineToRead(c.text.data(), c.text.size(), taken, head), c.read);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(head, c.head);
    }
}

TEST(ChunkedBody, ItsEndOrItsRefusal)
{
    struct Case {
        std::string text;
        size_t length; // 0: not whole (or refused)
        int status = 0;
        const char *reason = "";
    };
    const Case cases[] = {
        {"0\r\n\r\n", 5},
        {"5\r\nhello\r\n0\r\n\r\nGET / HTTP/1.1\r\n", 15},
        {"5\r\nhello\r\n6\r\n world\r\n000\r\nX-T: t\r\nX-U: u\r\n\r\n", 44},
        {"A\r\n0123456789\r\n0\r\n\r\n", 20},
        // Not whole yet.
        {"", 0},
        {"5", 0},
        {"5\r\nhel", 0},
        {"5\r\nhello\r", 0},
        {"5\r\nhello\r\n0\r\n", 0},
        {"5\r\nhello\r\n0\r\nX-T: t\r\n", 0},
        // Malformed.
        {"\r\n", 0, 400, "Malformed chunked body"},
        {"5\n", 0, 400, "Malformed chunked body"},
        {"-5\r\n", 0, 400, "Malformed chunked body"},
        {" 5\r\n", 0, 400, "Malformed chunked body"},
        {"0x5\r\n", 0, 400, "Malformed chunked body"},
        {"5;ext=1\r\n", 0, 400, "Malformed chunked body"},
        {"5\r\nhelloXY0\r\n\r\n", 0, 400, "Malformed chunked body"},
        {"0\r\nX-T t\r\n\r\n", 0, 400, "Header line without a colon"},
        {"0\r\nX-T: a\rb\r\n\r\n", 0, 400, "Bare CR in request head"},
        {"0\r\n\n", 0, 400, "Malformed request"},
        // Beyond the limit (4096), one chunk or all.
        {"1001\r\n", 0, 413, "Request exceeded maximum buffer size"},
        {"FFFFFFFFFFFFFFFFFFFF\r\n", 0, 413, "Request exceeded maximum buffer size"},
        {"800\r\n" + std::string(0x800, 'a') + "\r\n801\r\n", 0, 413, "Request exceeded maximum buffer size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const server::ChunkedBody body = server::checkChunkedBody(c.text.data(), c.text.size(), 4096);
        EXPECT_EQ(body.length, c.length);
        EXPECT_EQ(body.refusal.status, c.status);
        EXPECT_STREQ(body.refusal.reason, c.reason);
    }
}

TEST(RequestHead, WhatCannotBeginARequest)
{
    struct Case {
        std::string text;
        bool malformed;
    };
    const Case cases[] = {
        // Nothing judged before the bytes are there.
        {"", false},
        {"GE", false},
        {"GET /a", false},
        {"GET /a HT", false},
        {"GET /a HTTP/1.1\r", false},
        {"GET /a?b=c HTTP/1.1\r\nHost: x", false},
        {"GET /a HTTP/1.1\r\nHost: x\r\n\r\n", false},
        {"BREW /a HTTP/1.0\r\n\r\n", false}, // a method the parser refuses itself
        {"GET /a HTTP/1.1\r\n\r\nbody\nwith\nline feeds", false},
        // A TLS client hello, blanks, a line without a version.
        {std::string("\x16\x03\x01\x02\x00\x01", 6), true},
        {" GET /a HTTP/1.1\r\n", true},
        {"GET  /a HTTP/1.1\r\n", true},
        {"GET\t/a HTTP/1.1\r\n", true},
        {"GET /a\r\n\r\n", true},
        {"GET /a\n", true},
        {"GET /a HTTP/1.1 \r\n", true},
        {"GET /a HTTPS/1.1\r\n", true},
        {"GET /a HTTP/x", true},
        // Lines ended by a line feed alone.
        {"GET /a HTTP/1.1\n", true},
        {"GET /a HTTP/1.1\r\nHost: x\nAccept: */*\r\n\r\n", true},
        {"GET /a HTTP/1.1\r\nHost: x\r\n\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(server::malformedRequestHead(c.text.data(), c.text.size()), c.malformed);
    }
}
