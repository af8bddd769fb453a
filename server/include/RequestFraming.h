// The framing of a request as HTTP/1.1 has it (RFC 9112): pure checks over
// the bytes of a request, from the start of its request line, its header
// block or its chunked body, run before the HTTP library's parser reads
// them. The library's parser reads a header name up to the next colon,
// across line ends and into the next request; keeps a name with blanks
// before its colon, a bare CR or a NUL in a value, and only the first of
// two Content-Length values; and ends a chunked body before its trailer
// section. What it would read otherwise than the client meant is refused
// here, with its connection ended, so that no byte of one request is ever
// read as part of another.
//
// Each check judges what the bytes already hold: a line that is not whole
// yet is left for a later call with more bytes.
#pragma once

#include <cstddef>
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

// True when the bytes from the start of a request, [text, text + length),
// cannot begin one: the request line is not a method token, a target and
// "HTTP/" digit "." digit, each after one space, or a line of the head ends
// in a line feed without a carriage return. What the bytes do not yet hold
// is not judged.
bool malformedRequestHead(const char *text, size_t length);

// The request line at the start of [text, text + length) (of a request
// malformedRequestHead accepts) as the parser is to read it, its CR LF
// included: an absolute-form target ("http://host/path") becomes its path
// and query, a later minor version of HTTP/1 becomes "HTTP/1.1", and a HEAD
// becomes a GET (`head` says so: its reply leaves the body out). `taken` is
// the length of the line as it stands, 0 (and the result empty) while it is
// not whole.
std::string requestLineToRead(const char *text, size_t length, size_t &taken, bool &head);

// What the header block at the start of [text, text + length) declares, up
// to the empty line that ends it.
struct HeaderBlock {
    Refusal refusal;
    bool whole = false;           // the empty line is in the text (and nothing refused)
    bool chunked = false;         // the body is chunked
    bool expectsContinue = false; // the client waits for 100 Continue before it sends the body
};

// Checks the header block of a request (`http11`: of HTTP/1.1, else 1.0)
// whose limit in bytes is `limit`. A line is refused as soon as it is whole:
// a line feed without a carriage return, a carriage return without a line
// feed, a NUL, a line that begins with white space (a folded line), a line
// without a colon, a name that is no token (white space before the colon);
// a Content-Length that is no decimal number (400) or beyond the limit
// (413), a second one with another value. Once the block is whole: a body
// both chunked and of a declared length, a Transfer-Encoding in HTTP/1.0 or
// whose last coding is not chunked (400), one with another coding before
// chunked (501); an HTTP/1.1 request without Host, any with two; an
// expectation other than 100-continue (417).
HeaderBlock checkHeaderBlock(const char *text, size_t length, size_t limit, bool http11);

// What the chunked body at the start of [text, text + length) is.
struct ChunkedBody {
    Refusal refusal;
    size_t length = 0; // to the end of its trailer section; 0 while not whole
};

// Checks a chunked body: each chunk size a hexadecimal number on a line of
// its own (no extension), its data followed by CR LF, the last chunk of
// size 0 and a trailer section of header lines (each as checkHeaderBlock
// has them) ended by an empty line. Chunks beyond the limit in all are
// refused 413.
ChunkedBody checkChunkedBody(const char *text, size_t length, size_t limit);

} // namespace server
