// The framing of a request as HTTP/1.1 has it (RFC 9112): pure checks over
// the bytes at the start of a connection's input, run before the HTTP
// library's parser reads them. The library's parser reads a header name up
// to the next colon, across line ends and into the next request; keeps a
// name with blanks before its colon, a bare CR or a NUL in a value, and
// only the first of two lines of a header; reads a Transfer-Encoding with a
// blank after "chunked" as another coding; throws at a Host whose port is
// no port number and at an Accept line it cannot read (415), refuses a
// chunk extension, and ends a chunked body before its trailer section. What
// it would read otherwise than the client meant is refused here, with its
// connection ended, so that no byte of one request is ever read as part of
// another; the rest is handed to it in a form it reads right.
//
// Each check judges what the bytes already hold: a line that is not whole
// yet is left for a later call with more bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace server {

// The texts of the refusals that the request handler makes too.
extern const char kMalformedRequest[]; // input that cannot begin a request
extern const char kTooLarge[];         // a request beyond the limit (413)

// A refusal: the HTTP status that answers the request and its text; status
// 0 when nothing is refused.
struct Refusal {
    int status = 0;
    const char *reason = "";

    explicit operator bool() const { return status != 0; }
};

// What the bytes at the start of a connection's input hold of its next
// request.
struct FramedRequest {
    Refusal refusal;        // status != 0: the request is refused (the connection then ends)
    bool begun = false;     // a byte of a request is in (an empty line skipped before it does not count)
    bool headWhole = false; // the head (request line to the empty line) is in and accepted
    bool whole = false;     // the whole request, body included, is in
    size_t length = 0;      // once whole: bytes of the input the request takes, a skipped empty line included
    std::string toRead;     // once headWhole: what the library's parser reads in place of the input up to bodyStart
    size_t bodyStart = 0;   // once headWhole: offset in the input of what the parser reads after toRead
    bool head = false;      // came as HEAD (served as its GET, the reply without its body)
    bool http11 = false;    // HTTP/1.1 (a later 1.x is read as 1.1); false: HTTP/1.0
    size_t declared = 0;    // Content-Length, 0 without
    bool expectsContinue = false; // 100 Continue is due once the head is whole, while the body is not
    bool closes = false;    // the reply ends the connection
    bool credentials = false; // once headWhole: its Authorization line can be read as a Basic user and
                              // password (BasicCredentials.h), which a credential check may find right
};

// Frames the request at the start of [text, text + length), of at most
// `limit` bytes (from its request line, or the empty line skipped before
// it, to the end of its body). One empty line before the request line is
// skipped. Refused (with the connection):
// - 400 "Malformed request", as soon as the bytes show it: a request line
//   that is not a method token, a target and "HTTP/" digit "." digit, each
//   after one space; a line of the head ended by a line feed alone;
// - 400, a target not in origin ("/..."), absolute ("http://" or
//   "https://" host[:port], then a path or a query: read as that path and
//   query) or asterisk ("*", of OPTIONS only) form, or with a control
//   character, a byte of 0x80 or above or one of " < > ^ ` { | } # in it
//   ("%" escapes and a backslash are left as they came);
// - each header line once it is whole: a carriage return without a line
//   feed, a NUL, a folded line, a line without a colon, a name that is no
//   token; a Content-Length that is no decimal number, a second one with
//   another value; a Host value that is not host[:port] (a reg-name, IPv4
//   or [IP-literal], a port of digits up to 65535), a second Authorization
//   line (400);
// - once the head is whole: a body both chunked and of a declared length, a
//   Transfer-Encoding in HTTP/1.0 or whose last coding is not chunked
//   (400), one with another coding before chunked (501); an HTTP/1.1
//   request without Host, any with two (400); an expectation other than
//   100-continue (417);
// - a chunked body: a chunk size line that is not hexadecimal digits and
//   chunk extensions (";" name, perhaps "=" a token or a quoted string),
//   chunk data not followed by CR LF, a malformed trailer line (400);
// - 413 "Request exceeded maximum buffer size", as soon as the request's
//   size as far as it is known is over `limit`: the bytes that came of it,
//   or its head so far and the body it declares (a Content-Length, or the
//   chunks so far and the data of the last chunk size), so before any 100
//   Continue. Given more than `limit` bytes, the request is whole or
//   refused.
// The method and the version are left to the library's parser, which
// refuses one it does not know (HttpError 400).
//
// Once headWhole, the library's parser reads the request right from
// `toRead` followed by the input's bytes [bodyStart, length): the request
// line as parsed here (an absolute target reduced to its path and query, a
// later HTTP/1.x as HTTP/1.1, HEAD as GET), each header line as "Name:
// value" with the value trimmed of blanks (a Host's empty port left out, an
// Accept line the parser cannot read left out: it is ignored), one
// "Transfer-Encoding: chunked" for a chunked body, then the empty line. A
// chunked body whose size lines carry extensions is in `toRead` too once
// whole, without them, and `bodyStart` is then `length`. `toRead` can be
// longer than what it stands for, by at most one byte a header line (the
// blank after the colon): the parser's buffer needs that room over `limit`.
//
// `closes`: a "close" token in any Connection line (the field read as a
// comma list over all its lines, RFC 9112 9.6), or HTTP/1.0 without
// "keep-alive". `expectsContinue`: an HTTP/1.1 "Expect: 100-continue" on a
// request with a body. `head` and `http11` are set once the method and the
// version are read, even on a refusal, so that it can be framed as the
// request's reply.
FramedRequest frameRequest(const char *text, size_t length, size_t limit);

// What calls of frameRequest have judged of one input, so that a request
// that comes in pieces is judged once: its request line once whole, each
// header line once, its head once whole (a chunked body is read again). It
// holds while the input only grows: reset() when any byte of it is taken.
class FramingProgress {
public:
    struct State;
    FramingProgress();
    ~FramingProgress();
    FramingProgress(const FramingProgress &) = delete;
    FramingProgress &operator=(const FramingProgress &) = delete;
    void reset();
    State &state();

private:
    std::unique_ptr<State> state_;
};

// frameRequest over an input that `progress` has seen a beginning of; the
// same answer as framing it whole.
FramedRequest frameRequest(const char *text, size_t length, size_t limit, FramingProgress &progress);

} // namespace server
