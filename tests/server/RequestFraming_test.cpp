// The framing of requests at the start of a connection's input: what is
// refused, what is framed and in which form the HTTP library's parser is
// handed it, checked against the library's own parser.
#include "RequestFraming.h"

#include <pistache/http.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kLimit = 4096;

server::FramedRequest frame(const std::string &text, size_t limit = kLimit)
{
    return server::frameRequest(text.data(), text.size(), limit);
}

const std::string host = "Host: x\r\n";

std::string get(const std::string &target = "/a", const char *version = "HTTP/1.1")
{
    return "GET " + target + " " + version + "\r\n";
}

const std::string chunkedHead = "POST /a HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n";

// A head of exactly `size` bytes declaring `declared` bytes of body.
std::string headOfSize(size_t size, size_t declared, bool expect = false)
{
    std::string head = get() + host + (expect ? "Expect: 100-continue\r\n" : "") +
                       "Content-Length: " + std::to_string(declared) + "\r\nX-Pad: ";
    return head + std::string(size - head.size() - 4, 'p') + "\r\n\r\n";
}

const char kMalformed[] = "Malformed request";
const char kTarget[] = "Malformed request target";
const char kControl[] = "Control character in request target";
const char kHost[] = "Malformed Host header";
const char kTooLarge[] = "Request exceeded maximum buffer size";

} // namespace

// Each input with its refusal: as soon as the bytes show it, for a line
// once it is whole, for the head once it is whole.
TEST(FrameRequest, Refusals)
{
    struct Case {
        std::string text;
        int status;
        const char *reason;
    };
    const std::string post = "POST /a HTTP/1.1\r\n" + host;
    const Case cases[] = {
        // Bytes that cannot begin a request: a TLS client hello, blanks,
        // a line without a version, lines ended by a line feed alone.
        {std::string("\x16\x03\x01\x02\x00\x01", 6), 400, kMalformed},
        {" GET /a HTTP/1.1\r\n", 400, kMalformed},
        {"GET  /a HTTP/1.1\r\n", 400, kMalformed},
        {"GET\t/a HTTP/1.1\r\n", 400, kMalformed},
        {"GET /a\r\n\r\n", 400, kMalformed},
        {"GET /a\n", 400, kMalformed},
        {"GET /a HTTP/1.1 \r\n", 400, kMalformed},
        {"GET /a HTTPS/1.1\r\n", 400, kMalformed},
        {"GET /a HTTP/x", 400, kMalformed},
        {"GET /a HTTP/1.1\n", 400, kMalformed},
        {get() + "Host: x\nAccept: */*\r\n\r\n", 400, kMalformed},
        {get() + host + "\n", 400, kMalformed},
        // One empty line before the request is skipped, not two nor a
        // line feed alone.
        {"\r\n\r\n" + get() + host + "\r\n", 400, kMalformed},
        {"\n" + get() + host + "\r\n", 400, kMalformed},
        {"\rGET", 400, kMalformed},
        // Targets not in origin, absolute or asterisk form.
        {"GET ?a=b HTTP/1.1\r\n" + host + "\r\n", 400, kTarget},
        {"GET a/b HTTP/1.1\r\n", 400, kTarget},
        {"GET ** HTTP/1.1\r\n", 400, kTarget},
        {"GET ftp://x/a HTTP/1.1\r\n", 400, kTarget},
        {"GET http:/x/a HTTP/1.1\r\n", 400, kTarget},
        {"GET http:///a HTTP/1.1\r\n", 400, kTarget},
        {"GET http://u@x/a HTTP/1.1\r\n", 400, kTarget},
        {"GET http://x:y/a HTTP/1.1\r\n", 400, kTarget},
        {"GET http://:80/a HTTP/1.1\r\n", 400, kTarget},
        // Control characters in the target, judged as they come.
        {"GET /a\x01" "b HTTP/1.1\r\n", 400, kControl},
        {std::string("GET /a\0b HTTP/1.1\r\n", 19), 400, kControl},
        {"GET /a\tb HTTP/1.1\r\n", 400, kControl},
        {"GET /a\x7f HTTP/1.1\r\n", 400, kControl},
        {"GET /a\x1b", 400, kControl},
        {"GET http://x/\x01 HTTP/1.1\r\n", 400, kControl},
        // Host values that are not host[:port], each once its line is whole.
        {get() + "Host: a:b\r\n", 400, kHost},
        {get() + "Host: a:99999\r\n", 400, kHost},
        {get() + "Host: a:65536\r\n", 400, kHost},
        {get() + "Host: a:+5\r\n", 400, kHost},
        {get() + "Host: a: 5\r\n", 400, kHost},
        {get() + "Host: a:1:2\r\n", 400, kHost},
        {get() + "Host: :80\r\n", 400, kHost},
        {get() + "Host: ::1\r\n", 400, kHost},
        {get() + "Host: [::1\r\n", 400, kHost},
        {get() + "Host: [::g]\r\n", 400, kHost},
        {get() + "Host: [::1]x\r\n", 400, kHost},
        {get() + "Host: [v1]\r\n", 400, kHost},
        {get() + "Host: a b\r\n", 400, kHost},
        {get() + "Host: u@a\r\n", 400, kHost},
        {get() + "Host: a/b\r\n", 400, kHost},
        {get() + "Host: a%4\r\n", 400, kHost},
        // Two Authorization lines, whichever the right one.
        {get() + host + "Authorization: Basic a\r\nAuthorization: Basic b\r\n", 400,
         "More than one Authorization header"},
        {get() + host + "authorization: Basic a\r\nX-A: a\r\nAUTHORIZATION: Basic a\r\n", 400,
         "More than one Authorization header"},
        // Lines the parser would read otherwise than the client meant.
        {get() + host + "Content-Length : 5\r\n", 400, "White space before a header's colon"},
        {get() + host + "Content-Length\t: 5\r\n", 400, "White space before a header's colon"},
        {get() + host + "X-A: a\rContent-Length: 5\r\n", 400, "Bare CR in request head"},
        {get() + host + "X-A: a\r\r\n", 400, "Bare CR in request head"},
        {get() + host + "Junk\r\n\r\n", 400, "Header line without a colon"},
        {get() + host + "X-A: a\r\n  folded\r\n\r\n", 400, "Folded header line"},
        {get() + " X-A: a\r\n" + host + "\r\n", 400, "Folded header line"},
        {get() + host + "\tfolded\r\n", 400, "Folded header line"},
        {get() + host + std::string("X-A: a\0b\r\n", 10), 400, "NUL in header line"},
        {get() + host + ": a\r\n", 400, "Malformed header name"},
        {get() + host + "X A: a\r\n", 400, "Malformed header name"},
        // Lengths.
        {post + "Content-Length: 0\r\nContent-Length: 5\r\n", 400, "Conflicting Content-Length"},
        {post + "Content-Length: -0\r\n", 400, "Malformed Content-Length"},
        {post + "Content-Length: 0x10\r\n", 400, "Malformed Content-Length"},
        {post + "Content-Length: 1,2\r\n", 400, "Malformed Content-Length"},
        {post + "Content-Length: 1 2\r\n", 400, "Malformed Content-Length"},
        {post + "Content-Length:  \r\n", 400, "Malformed Content-Length"},
        {post + "Content-Length: 18446744073709551616\r\n", 413, kTooLarge},
        {post + "Content-Length: 5000\r\nX-A: a\r\n", 413, kTooLarge},
        {post + "Content-Length: 5\r\nCONTENT-LENGTH: 5000\r\n", 400, "Conflicting Content-Length"},
        // A head and its declared body over the limit: refused at the head,
        // with or without a wait for 100 Continue (headOfSize(96, 4000) is
        // taken below).
        {headOfSize(97, 4000), 413, kTooLarge},
        {headOfSize(97, 4000, true), 413, kTooLarge},
        {headOfSize(162, 4000, true), 413, kTooLarge},
        // The body's framing.
        {post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 400, "Content-Length with Transfer-Encoding"},
        {post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400, "Content-Length with Transfer-Encoding"},
        {post + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {post + "Transfer-Encoding: gzip\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {post + "Transfer-Encoding: chu\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {post + "Transfer-Encoding:\r\n\r\n", 400, "Transfer-Encoding not ending in chunked"},
        {post + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501, "Unsupported Transfer-Encoding"},
        {post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n", 501, "Unsupported Transfer-Encoding"},
        {"POST /a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400, "Transfer-Encoding in an HTTP/1.0 request"},
        // Host and expectations.
        {get() + "\r\n", 400, "Missing Host header"},
        {get() + host + host + "\r\n", 400, "More than one Host header"},
        {get() + "HOST: x\r\nhost: y\r\n\r\n", 400, "More than one Host header"},
        {get("/a", "HTTP/1.0") + host + host + "\r\n", 400, "More than one Host header"},
        {get() + host + "Expect: 200-ok\r\n\r\n", 417, "Unsupported expectation"},
        {get() + host + "Expect: 100-continue, 200-ok\r\n\r\n", 417, "Unsupported expectation"},
        // Chunked bodies.
        {chunkedHead + "\r\n", 400, "Malformed chunked body"},
        {chunkedHead + "5\n", 400, "Malformed chunked body"},
        {chunkedHead + "-5\r\n", 400, "Malformed chunked body"},
        {chunkedHead + " 5\r\n", 400, "Malformed chunked body"},
        {chunkedHead + "0x5\r\n", 400, "Malformed chunked body"},
        {chunkedHead + "5\r\nhelloXY0\r\n\r\n", 400, "Malformed chunked body"},
        {chunkedHead + "0\r\nX-T t\r\n\r\n", 400, "Header line without a colon"},
        {chunkedHead + "0\r\nX-T: a\rb\r\n\r\n", 400, "Bare CR in request head"},
        {chunkedHead + "0\r\n\n", 400, kMalformed},
        // Beyond the limit: a request line, a head, a chunk, chunks in all,
        // or the chunks' own framing.
        {"GET /" + std::string(kLimit, 'a'), 413, kTooLarge},
        {get() + host + "X-A: " + std::string(kLimit, 'a'), 413, kTooLarge},
        {chunkedHead + "1001\r\n", 413, kTooLarge},
        {chunkedHead + "FFFFFFFFFFFFFFFFFFFF\r\n", 413, kTooLarge},
        {chunkedHead + "800\r\n" + std::string(0x800, 'a') + "\r\n800\r\n", 413, kTooLarge},
        {chunkedHead + [] {
             std::string chunks;
             while (chunks.size() < kLimit)
                 chunks += "1\r\na\r\n";
             return chunks;
         }(),
         413, kTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const server::FramedRequest framed = frame(c.text);
        EXPECT_EQ(framed.refusal.status, c.status);
        EXPECT_STREQ(framed.refusal.reason, c.reason);
        EXPECT_FALSE(framed.whole);
    }
}

namespace {

enum Flag { kHead = 1, kNot11 = 2, kContinue = 4, kCloses = 8 };

} // namespace

// Each whole request with its length in the input, the head as the parser
// is to read it and what it declares.
TEST(FrameRequest, WhatIsFramed)
{
    struct Case {
        std::string text;
        std::string toRead;
        size_t after = 0; // bytes of a next request after it
        size_t declared = 0;
        int flags = 0;
    };
    const std::string end = "\r\n";
    const std::string hostRead = "Host: x\r\n\r\n";
    const Case cases[] = {
        {get() + host + end, get() + hostRead},
        {get("/a?b=c") + host + "Accept: */*\r\n\r\n", get("/a?b=c") + "Host: x\r\nAccept: */*\r\n\r\n"},
        // One empty line before the request line, counted in its length.
        {"\r\n" + get() + host + end, get() + hostRead},
        // The request line parsed once: a later 1.x, absolute targets, HEAD.
        {get("/a", "HTTP/1.2") + host + end, get() + hostRead},
        {get("/a", "HTTP/1.9") + host + end, get() + hostRead},
        {get("http://host/krbnFcArboliteVexa/host") + host + end, get("/krbnFcArboliteVexa/host") + hostRead},
        {get("HTTPS://host:8443/a?b=c") + host + end, get("/a?b=c") + hostRead},
        {get("http://host") + host + end, get("/") + hostRead},
        {get("http://host?b=c", "HTTP/1.2") + host + end, get("/?b=c") + hostRead},
        {get("http://[::1]:8/a") + host + end, get("/a") + hostRead},
        {get("http://host:/a") + host + end, get("/a") + hostRead},
        {get("/http://host/a") + host + end, get("/http://host/a") + hostRead},
        {"OPTIONS * HTTP/1.1\r\n" + host + end, "OPTIONS * HTTP/1.1\r\n" + hostRead},
        {"HEAD /a HTTP/1.1\r\n" + host + end, get() + hostRead, 0, 0, kHead},
        {"HEAD http://host/a HTTP/1.2\r\n" + host + end, get() + hostRead, 0, 0, kHead},
        // Left to the parser, which refuses them itself.
        {"HEADER /a HTTP/1.1\r\n" + host + end, "HEADER /a HTTP/1.1\r\n" + hostRead},
        {get("/a", "HTTP/2.0") + end, get("/a", "HTTP/2.0") + end, 0, 0, kNot11 | kCloses},
        // HTTP/1.0: no Host needed, closed unless kept.
        {get("/a", "HTTP/1.0") + end, get("/a", "HTTP/1.0") + end, 0, 0, kNot11 | kCloses},
        {get("/a", "HTTP/1.0") + "Connection: keep-alive\r\n\r\n",
         get("/a", "HTTP/1.0") + "Connection: keep-alive\r\n\r\n", 0, 0, kNot11},
        {get("/a", "HTTP/1.0") + "Connection: Keep-Alive, close\r\n\r\n",
         get("/a", "HTTP/1.0") + "Connection: Keep-Alive, close\r\n\r\n", 0, 0, kNot11 | kCloses},
        // Connection read as a list over all its lines.
        {get() + host + "Connection: close\r\n\r\n", get() + host + "Connection: close\r\n\r\n", 0, 0,
         kCloses},
        {get() + host + "Connection: Upgrade, close\r\n\r\n", get() + host + "Connection: Upgrade, close\r\n\r\n",
         0, 0, kCloses},
        {get() + host + "Connection: keep-alive, CLOSE\r\n\r\n", get() + host + "Connection: keep-alive, CLOSE\r\n\r\n",
         0, 0, kCloses},
        {get() + host + "Connection: keep-alive\r\nX-A: a\r\nconnection: ,close ,\r\n\r\n",
         get() + host + "Connection: keep-alive\r\nX-A: a\r\nconnection: ,close ,\r\n\r\n", 0, 0,
         kCloses},
        {get() + host + "Connection: keep-alive\r\n\r\n", get() + host + "Connection: keep-alive\r\n\r\n"},
        {get() + host + "Connection: closed, Upgrade\r\n\r\n", get() + host + "Connection: closed, Upgrade\r\n\r\n"},
        // Values trimmed, each line with one blank after its colon.
        {get() + "Host:x\r\nX-A:  a b \t\r\nX-Empty:\r\n\r\n", get() + "Host: x\r\nX-A: a b\r\nX-Empty: \r\n\r\n"},
        // Host values: host[:port], the empty one too, an empty port left out.
        {get() + "Host:\r\n\r\n", get() + "Host: \r\n\r\n"},
        {get() + "Host: a:\r\n\r\n", get() + "Host: a\r\n\r\n"},
        {get() + "Host: [::1]:\r\n\r\n", get() + "Host: [::1]\r\n\r\n"},
        {get() + "Host: [::1]:8080\r\n\r\n", get() + "Host: [::1]:8080\r\n\r\n"},
        {get() + "Host: [::ffff:1.2.3.4]\r\n\r\n", get() + "Host: [::ffff:1.2.3.4]\r\n\r\n"},
        {get() + "Host: [v1.x:y]:1\r\n\r\n", get() + "Host: [v1.x:y]:1\r\n\r\n"},
        {get() + "Host: 127.0.0.1:0\r\n\r\n", get() + "Host: 127.0.0.1:0\r\n\r\n"},
        {get() + "Host: EXAMPLE.com:00080\r\n\r\n", get() + "Host: EXAMPLE.com:00080\r\n\r\n"},
        {get() + "Host: a%41b-c_d~e!$&'()*+,;=:65535\r\n\r\n", get() + "Host: a%41b-c_d~e!$&'()*+,;=:65535\r\n\r\n"},
        // Bodies of a declared length, the same length given twice.
        {"POST /a HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhelloGET",
         "POST /a HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\n", 3, 5},
        {"POST /a HTTP/1.1\r\n" + host + "Content-Length:5\r\ncontent-length: 005 \r\n\r\nhello",
         "POST /a HTTP/1.1\r\n" + host + "Content-Length: 5\r\ncontent-length: 005\r\n\r\n", 0, 5},
        {headOfSize(96, 4000) + std::string(4000, 'b'), headOfSize(96, 4000), 0, 4000},
        // Chunked, however the coding is written; its trailer is the request's.
        {chunkedHead + "5\r\nhello\r\n0\r\nX-T: t\r\n\r\nGET", chunkedHead, 3},
        {"POST /a HTTP/1.1\r\n" + host + "Transfer-Encoding:  Chunked \t\r\n\r\n0\r\n\r\n", chunkedHead},
        {"POST /a HTTP/1.1\r\n" + host + "Transfer-Encoding:\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         chunkedHead, 0, 0},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding: , chunked\r\n" + host + "\r\n0\r\n\r\n", chunkedHead},
        // 100 Continue: due for a body yet to come, in HTTP/1.1.
        {"POST /a HTTP/1.1\r\n" + host + "Expect: 100-Continue\r\nContent-Length: 2\r\n\r\nhi",
         "POST /a HTTP/1.1\r\n" + host + "Expect: 100-Continue\r\nContent-Length: 2\r\n\r\n", 0, 2,
         kContinue},
        {"POST /a HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "POST /a HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n",
         0, 0, kContinue},
        {get() + host + "Expect: 100-continue\r\n\r\n", get() + host + "Expect: 100-continue\r\n\r\n"},
        {"POST /a HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
         "POST /a HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", 0, 2,
         kNot11 | kCloses},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 100));
        const server::FramedRequest framed = frame(c.text);
        ASSERT_EQ(framed.refusal.status, 0) << framed.refusal.reason;
        EXPECT_TRUE(framed.begun);
        EXPECT_TRUE(framed.headWhole);
        EXPECT_TRUE(framed.whole);
        EXPECT_EQ(framed.length, c.text.size() - c.after);
        EXPECT_EQ(framed.toRead, c.toRead);
        EXPECT_EQ(framed.bodyStart, c.text.find("\r\n\r\n") + 4);
        EXPECT_EQ(framed.declared, c.declared);
        EXPECT_EQ(framed.head, (c.flags & kHead) != 0);
        EXPECT_EQ(framed.http11, (c.flags & kNot11) == 0);
        EXPECT_EQ(framed.expectsContinue, (c.flags & kContinue) != 0);
        EXPECT_EQ(framed.closes, (c.flags & kCloses) != 0);
    }
}

// Only an Authorization line that can be read as a Basic user and password
// counts as credentials that may carry the password; another scheme, a
// value that is not Base64, one without a colon or a list may not. (Any
// Authorization line counted, whole requests with "Bearer abc" ranked as
// requests that may carry the password until a worker checked them.)
TEST(FrameRequest, CredentialsAreAReadableBasicPair)
{
    const struct {
        const char *line;
        bool credentials;
    } rows[] = {
        {"", false},
        {"Authorization: Basic ZGVtbzp3cm9uZw==\r\n", true}, // demo:wrong
        {"authorization:   Basic OnB3 \r\n", true},          // ":pw"
        {"Authorization: Bearer abc\r\n", false},
        {"Authorization: Basic !!!x\r\n", false},
        {"Authorization: Basic bm9jb2xvbg==\r\n", false}, // "nocolon"
        {"Authorization: Basic ZGVtbzp3cm9uZw==, ZGVtbzp3cm9uZw==\r\n", false},
        {"Authorization: Basic ZGVtbwA6eA==\r\n", false}, // a zero byte in the user
        {"Authorization: \r\n", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        const server::FramedRequest whole = frame(get() + host + row.line + "\r\n");
        ASSERT_EQ(whole.refusal.status, 0) << whole.refusal.reason;
        EXPECT_EQ(whole.credentials, row.credentials);
        const server::FramedRequest body =
            frame("POST /a HTTP/1.1\r\n" + host + row.line + "Content-Length: 9\r\n\r\nhel");
        EXPECT_TRUE(body.headWhole && !body.whole);
        EXPECT_EQ(body.credentials, row.credentials) << "a head whose body is coming";
    }
}

// Every prefix of an accepted request is not whole yet and never refused;
// its head counts as whole from its empty line on, with the same framing.
TEST(FrameRequest, PrefixesWaitForTheRest)
{
    const std::string samples[] = {
        "\r\n" + get() + host + "\r\n",
        "HEAD http://host:80/a?b=c HTTP/1.1\r\n" + host + "Authorization: Basic eDp5\r\n\r\n",
        "POST /a HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\nhello",
        chunkedHead + "5\r\nhello\r\n6\r\n world\r\n0\r\nX-T: t\r\n\r\n",
        headOfSize(kLimit - 8, 8) + "12345678",
    };
    for (const std::string &request : samples) {
        SCOPED_TRACE(request.substr(0, 60));
        const server::FramedRequest full = frame(request);
        ASSERT_TRUE(full.whole) << full.refusal.reason;
        ASSERT_EQ(full.length, request.size());
        for (size_t n = 0; n < request.size(); n++) {
            SCOPED_TRACE(n);
            const server::FramedRequest framed = server::frameRequest(request.data(), n, kLimit);
            ASSERT_EQ(framed.refusal.status, 0) << framed.refusal.reason;
            ASSERT_FALSE(framed.whole);
            EXPECT_EQ(framed.begun, n > (request[0] == '\r' ? 2u : 0u));
            ASSERT_EQ(framed.headWhole, n >= full.bodyStart);
            if (framed.headWhole) {
                EXPECT_EQ(framed.toRead, full.toRead);
                EXPECT_EQ(framed.bodyStart, full.bodyStart);
                EXPECT_EQ(framed.expectsContinue, full.expectsContinue);
            }
        }
    }
}

// Requests back to back: each is framed on its own from where the last
// ended, an empty line between two skipped.
TEST(FrameRequest, PipelinedRequestsOneAtATime)
{
    const std::vector<std::string> requests = {
        "POST /a HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc",
        "\r\n" + get("/b") + host + "\r\n",
        chunkedHead + "3\r\nxyz\r\n0\r\n\r\n",
        chunkedHead + "3;a=\"b\"\r\nxyz\r\n0;c\r\n\r\n",
        "HEAD /c HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
    };
    std::string input;
    for (const std::string &request : requests)
        input += request;
    size_t at = 0;
    for (const std::string &request : requests) {
        SCOPED_TRACE(request);
        const server::FramedRequest framed = server::frameRequest(input.data() + at, input.size() - at, kLimit);
        ASSERT_TRUE(framed.whole) << framed.refusal.reason;
        EXPECT_EQ(framed.length, request.size());
        at += framed.length;
    }
    EXPECT_EQ(at, input.size());
}

namespace {

struct Parsed {
    std::string method;
    std::string resource;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Feeds the library's own parser the framed request at the start of
// `input` as the connection feeds it, and expects it to read `expected`.
void expectTheLibraryReads(const std::string &input, const server::FramedRequest &framed, const Parsed &expected)
{
    const std::string fed = framed.toRead + input.substr(framed.bodyStart, framed.length - framed.bodyStart);
    Pistache::Http::RequestParser parser(2 * kLimit);
    ASSERT_TRUE(parser.feed(fed.data(), fed.size()));
    Pistache::Http::Private::State state = Pistache::Http::Private::State::Again;
    ASSERT_NO_THROW(state = parser.parse());
    ASSERT_EQ(state, Pistache::Http::Private::State::Done);
    const Pistache::Http::Request &request = parser.request;
    EXPECT_EQ(Pistache::Http::methodString(request.method()), expected.method);
    EXPECT_EQ(request.resource(), expected.resource);
    std::map<std::string, std::string> query;
    for (const std::string &name : request.query().parameters())
        query[name] = request.query().get(name).value_or("?");
    EXPECT_EQ(query, expected.query);
    std::map<std::string, std::string> headers;
    for (const auto &raw : request.headers().rawList())
        headers[lower(raw.first)] = raw.second.value();
    EXPECT_EQ(headers, expected.headers);
    EXPECT_EQ(request.body(), expected.body);
}

} // namespace

// The framed request handed to the library's own parser in one feed, as
// the connection hands it: the parser reads it whole, as the client meant.
TEST(FrameRequest, TheLibrarysParserReadsItAsMeant)
{
    struct Case {
        std::string input;
        Parsed parsed;
    };
    const std::string auth = "Authorization: Basic eDp5\r\n";
    const Case cases[] = {
        {"\r\nGET /krbnFcArboliteVexa/fcport?wwpn=10:00&all HTTP/1.1\r\nHost:127.0.0.1:8080\r\n" + auth + "\r\n",
         {"GET", "/krbnFcArboliteVexa/fcport", {{"wwpn", "10:00"}, {"all", ""}},
          {{"host", "127.0.0.1:8080"}, {"authorization", "Basic eDp5"}}, ""}},
        {"GET http://127.0.0.1:8080/krbnFcArboliteVexa/host?x=1 HTTP/1.2\r\nHost: a:\r\n\r\n",
         {"GET", "/krbnFcArboliteVexa/host", {{"x", "1"}}, {{"host", "a"}}, ""}},
        {"HEAD /krbnFcArboliteVexa/host HTTP/1.1\r\nHost: [::1]\r\nX-A:  b \r\n\r\n",
         {"GET", "/krbnFcArboliteVexa/host", {}, {{"host", "[::1]"}, {"x-a", "b"}}, ""}},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
         {"GET", "/a", {}, {{"connection", "keep-alive"}}, ""}},
        {"PUT /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhelloGET /next HTTP/1.1\r\n",
         {"PUT", "/a", {}, {{"host", "x"}, {"content-length", "5"}}, "hello"}},
        {"POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n"
         "0\r\nX-Trailer: t\r\n\r\nGET /next HTTP/1.1\r\n",
         {"POST", "/a", {}, {{"host", "x"}, {"transfer-encoding", "chunked"}}, "hello world"}},
        {"POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked \t\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         {"POST", "/a", {}, {{"host", "x"}, {"transfer-encoding", "chunked"}}, "abc"}},
        {"POST /a HTTP/1.1\r\nTransfer-Encoding:\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         {"POST", "/a", {}, {{"host", "x"}, {"transfer-encoding", "chunked"}}, "abc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const server::FramedRequest framed = frame(c.input);
        ASSERT_TRUE(framed.whole) << framed.refusal.reason;
        expectTheLibraryReads(c.input, framed, c.parsed);
    }
}

// Rows of the protocol: a malformed Accept is ignored (no reply is chosen by
// it), a target with a byte that is no URI's is refused, "*" is a target of
// OPTIONS only, and chunk extensions are read and left out. An accepted row
// is whole and read by the library's parser as the client meant.
TEST(FrameRequest, ProtocolRows)
{
    struct Row {
        std::string input;
        int status;         // 0: accepted
        const char *reason; // of a refusal
        Parsed parsed;      // of an accepted row
        size_t after = 0;   // bytes of a next request after it
    };
    const std::map<std::string, std::string> hostOnly = {{"host", "x"}};
    const std::map<std::string, std::string> chunkedHeaders = {{"host", "x"}, {"transfer-encoding", "chunked"}};
    const auto accepted = [](std::string input, Parsed parsed, size_t after = 0) {
        return Row{std::move(input), 0, "", std::move(parsed), after};
    };
    const auto refused = [](std::string input, const char *reason) {
        return Row{std::move(input), 400, reason, {}, 0};
    };
    std::vector<Row> rows = {
        // Accept lines the library cannot read are left out, the others kept.
        accepted(get() + host + "Accept: ;;;\r\n\r\n", {"GET", "/a", {}, hostOnly, ""}),
        accepted(get() + host + "Accept: foo/bar\r\n\r\n", {"GET", "/a", {}, hostOnly, ""}),
        accepted(get() + host + "Accept: text/html,\r\n\r\n", {"GET", "/a", {}, hostOnly, ""}),
        accepted(get() + host + "Accept: text/html;q=x\r\n\r\n", {"GET", "/a", {}, hostOnly, ""}),
        accepted(get() + host + "accept: ;\r\nAccept: application/json;q=0.5, */*\r\n\r\n",
                 {"GET", "/a", {}, {{"host", "x"}, {"accept", "application/json;q=0.5, */*"}}, ""}),
        // Bytes a target may hold, "%" escapes as they came; a backslash
        // too, which query values (a file name) are read with.
        accepted(get("/a-._~!$&'()*+,;=:@/b?c=%7B%22d%22%7D&e=/?f") + host + "\r\n",
                 {"GET", "/a-._~!$&'()*+,;=:@/b", {{"c", "%7B%22d%22%7D"}, {"e", "/?f"}}, hostOnly, ""}),
        accepted(get("/a?FileName=/tmp\\x") + host + "\r\n", {"GET", "/a", {{"FileName", "/tmp\\x"}}, hostOnly, ""}),
        accepted("OPTIONS * HTTP/1.1\r\n" + host + "\r\n", {"OPTIONS", "*", {}, hostOnly, ""}),
        refused(get("*") + host + "\r\n", kTarget),
        refused("POST * HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", kTarget),
        refused("HEAD * HTTP/1.1\r\n" + host + "\r\n", kTarget),
        refused("options * HTTP/1.1\r\n" + host + "\r\n", kTarget),
        refused(get("http://x/a{b") + host + "\r\n", kTarget),
        refused(get("/caf\xc3\xa9") + host + "\r\n", kTarget),
        refused("GET /a\x80", kTarget),
        // Chunk extensions, each left out of what the parser reads.
        accepted(chunkedHead + "5;x=1\r\nhello\r\n0;x=1\r\n\r\nGET",
                 {"POST", "/a", {}, chunkedHeaders, "hello"}, 3),
        accepted(chunkedHead + "5;name=\"v\"\r\nhello\r\n0\r\n\r\n", {"POST", "/a", {}, chunkedHeaders, "hello"}),
        accepted(chunkedHead + "5 ;\ta = b ; c\r\nhello\r\n6;d=\"x;\\\"y\\\\\"\r\n world\r\n0;e\r\nX-T: t\r\n\r\n",
                 {"POST", "/a", {}, chunkedHeaders, "hello world"}),
        accepted(chunkedHead + "0;e=\"\xc3\xa9 \t\"\r\n\r\n", {"POST", "/a", {}, chunkedHeaders, ""}),
    };
    // Each byte that is neither a URI's nor an escape's, in a path and in a
    // query.
    for (const char c : std::string("\"<>^`{|}#\x80\xff")) {
        rows.push_back(refused(get(std::string("/a") + c + "b") + host + "\r\n", kTarget));
        rows.push_back(refused(get(std::string("/a?b=") + c) + host + "\r\n", kTarget));
    }
    // Malformed extensions.
    for (const char *line : {"5;\r\n", "5;=1\r\n", "5;a=\r\n", "5;a=\"x\r\n", "5;a b\r\n", "5 \r\n", "5;a \r\n",
                             "5;a=b c\r\n", "5;a=\"\x01\"\r\n", "5;a=\"x\"y\r\n", "5;a=\"x\\\r\n", "5;a,b\r\n",
                             "5;a=b=c\r\n", "5;a\rb\r\n"})
        rows.push_back(refused(chunkedHead + line, "Malformed chunked body"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input.substr(0, 100));
        const server::FramedRequest framed = frame(row.input);
        EXPECT_EQ(framed.refusal.status, row.status) << framed.refusal.reason;
        EXPECT_STREQ(framed.refusal.reason, row.reason);
        if (row.status != 0)
            continue;
        ASSERT_TRUE(framed.whole);
        EXPECT_EQ(framed.length, row.input.size() - row.after);
        expectTheLibraryReads(row.input, framed, row.parsed);
    }
}

// The limit is one rule: a request whose size as far as it is known, the
// bytes that came of it or its head so far and the body it declares, is
// over it is refused 413 as soon as that shows; within it, it waits or is
// whole. Handed one byte over the limit, a request is whole or refused.
TEST(FrameRequest, TheLimitIsOneRule)
{
    enum Expect { kWaits, kWhole, kOver };
    struct Row {
        const char *name;
        std::string input;
        size_t given; // bytes handed to the framing
        Expect expect;
    };
    const std::string full = headOfSize(96, 4000) + std::string(4000, 'b'); // kLimit bytes
    const std::string lengthLine = get() + host + "Content-Length: ";
    const auto declaring = [&](size_t size) { // a head so far of 64 bytes declaring `size`
        std::string line = lengthLine + std::to_string(size) + "\r\n";
        return line + "X:" + std::string(64 - line.size() - 4, 'p') + "\r\n";
    };
    ASSERT_EQ(declaring(kLimit - 64).size(), 64u);
    const auto chunk = [](size_t size) { // a size line of five bytes
        char line[16];
        snprintf(line, sizeof line, "%03zX\r\n", size);
        return std::string(line);
    };
    const size_t fits = kLimit - chunkedHead.size() - 5 - 2 - 5; // with its size line, CR LF and the last chunk
    const std::string extension = chunkedHead + "1;a=" + std::string(kLimit, 'x');
    const std::string longLine = get() + host + "X-A: " + std::string(kLimit, 'a');
    const Row rows[] = {
        {"the limit's size", full, kLimit, kWhole},
        {"the limit's size, and a byte of the next", full + "G", kLimit + 1, kWhole},
        {"the limit's size after an empty line", "\r\n" + full, kLimit + 1, kOver},
        {"the limit's size with that empty line", "\r\n" + headOfSize(96, 3998) + std::string(3998, 'b'), kLimit,
         kWhole},
        {"a byte over", headOfSize(96, 4001) + std::string(4001, 'b'), kLimit + 1, kOver},
        {"declared a byte over", headOfSize(96, 4001), 96, kOver},
        {"a head line up to the limit", longLine, kLimit, kWaits},
        {"a head line over it", longLine, kLimit + 1, kOver},
        {"a head line far over it", longLine, longLine.size(), kOver},
        {"a head so far and its length up to the limit", declaring(kLimit - 64), 64, kWaits},
        {"a head so far and its length over it", declaring(kLimit - 63), 64, kOver},
        {"a length past any number", lengthLine + "99999999999999999999999\r\n", lengthLine.size() + 25, kOver},
        {"a body up to the limit", headOfSize(96, 4000) + std::string(4000, 'b'), kLimit - 1, kWaits},
        {"chunks up to the limit", chunkedHead + chunk(fits) + std::string(fits, 'c') + "\r\n0\r\n\r\n",
         kLimit, kWhole},
        {"chunks a byte over", chunkedHead + chunk(fits + 1) + std::string(fits + 1, 'c') + "\r\n0\r\n\r\n",
         kLimit + 1, kOver},
        {"a chunk's data up to the limit", chunkedHead + chunk(kLimit - chunkedHead.size() - 5), chunkedHead.size() + 5,
         kWaits},
        {"a chunk's data over it", chunkedHead + chunk(kLimit - chunkedHead.size() - 4), chunkedHead.size() + 5,
         kOver},
        {"a chunk size past any number", chunkedHead + "FFFFFFFFFFFFFFFFFFFFFF\r\n", chunkedHead.size() + 24, kOver},
        {"an extension over it", extension, kLimit + 1, kOver},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LE(row.given, row.input.size());
        const server::FramedRequest framed = server::frameRequest(row.input.data(), row.given, kLimit);
        EXPECT_EQ(framed.refusal.status, row.expect == kOver ? 413 : 0) << framed.refusal.reason;
        EXPECT_STREQ(framed.refusal.reason, row.expect == kOver ? kTooLarge : "");
        EXPECT_EQ(framed.whole, row.expect == kWhole);
        EXPECT_FALSE(row.given > kLimit && row.expect == kWaits);
        if (row.expect == kOver) {
            EXPECT_FALSE(framed.headWhole) << "no 100 Continue for it";
        }
    }
}

// An input framed as it grows, with what the framing judged of it kept
// from call to call, is framed at every size as it is framed whole:
// requests that are accepted, refused at a line, at the head's end or past
// the limit, in pieces of one byte, of a few, and of a line.
TEST(FrameRequest, WhatIsKeptFromCallToCallChangesNoAnswer)
{
    const std::string post = "POST /a HTTP/1.1\r\n" + host;
    const std::string inputs[] = {
        "\r\n" + get() + host + "Accept: text/html\r\nAccept: ;;\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n",
        "HEAD http://host:80/a?b=c HTTP/1.0\r\nAuthorization: Basic eDp5\r\nConnection: keep-alive\r\n\r\n",
        post + "Expect: 100-continue\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhelloGET /b HTTP/1.1\r\n",
        chunkedHead + "5;a=\"b\"\r\nhello\r\n6\r\n world\r\n0\r\nX-T: t\r\n\r\n",
        headOfSize(kLimit - 8, 8) + "12345678",
        headOfSize(96, 4001),
        get() + host + "X-A: " + std::string(kLimit, 'a'),
        get() + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n",
        get() + host + "Authorization: Basic eDp5\r\nAuthorization: Basic eDp5\r\n\r\n",
        get() + "Host: a b\r\n\r\n",
        get() + host + "X: a\rb\r\n\r\n",
        get() + " folded\r\n\r\n",
        get() + "\r\n",
        post + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
        post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
        get("/a", "HTTP/1.0") + "Transfer-Encoding: chunked\r\n\r\n",
        get() + host + "Expect: 200-ok\r\n\r\n",
        get() + host + host + "\r\n",
        "GET /a\x01 HTTP/1.1\r\n" + host + "\r\n",
        "G\nET",
    };
    const auto same = [](const server::FramedRequest &a, const server::FramedRequest &b) {
        return a.refusal.status == b.refusal.status && std::string(a.refusal.reason) == b.refusal.reason &&
               a.begun == b.begun && a.headWhole == b.headWhole && a.whole == b.whole && a.length == b.length &&
               a.toRead == b.toRead && a.bodyStart == b.bodyStart && a.head == b.head && a.http11 == b.http11 &&
               a.declared == b.declared && a.expectsContinue == b.expectsContinue && a.closes == b.closes &&
               a.credentials == b.credentials;
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 60));
        for (const size_t piece : {size_t{1}, size_t{3}, size_t{0}}) { // 0: a line at a time
            SCOPED_TRACE(piece);
            server::FramingProgress progress;
            for (size_t n = 0; n < input.size();) {
                n = piece != 0 ? std::min(n + piece, input.size()) : std::min(input.find('\n', n), input.size() - 1) + 1;
                const server::FramedRequest whole = server::frameRequest(input.data(), n, kLimit);
                const server::FramedRequest kept = server::frameRequest(input.data(), n, kLimit, progress);
                ASSERT_TRUE(same(kept, whole)) << "at " << n << ": " << kept.refusal.reason << " / " << whole.refusal.reason;
                if (whole.refusal || whole.whole)
                    break; // the connection goes on with a new input, or ends
            }
        }
    }
}
