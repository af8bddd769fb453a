// A reply's bytes as the HTTP library frames one, and the changes made to
// them on their way (a close said late).
#include "Replies.h"

#include <sstream>

namespace server {

using namespace Pistache;

std::string replyBytes(bool http11, bool head, Http::Code code, const Http::Header::Collection &headers,
                       const Http::CookieJar &cookies, const std::string &body)
{
    // A stream a thread, made once: making one costs more than framing a small reply.
    thread_local std::ostringstream os;
    os.str(std::string());
    os.clear();
    os << (http11 ? Http::Version::Http11 : Http::Version::Http10) << ' ' << static_cast<int>(code) << ' ' << code
       << "\r\n";
    for (const auto &header : headers.list()) {
        os << header->name() << ": ";
        header->write(os);
        os << "\r\n";
    }
    for (const auto &cookie : cookies)
        os << "Set-Cookie: " << cookie << "\r\n";
    os << "Content-Length: " << body.size() << "\r\n\r\n";
    if (!head)
        os << body;
    return os.str();
}

std::string refusalBytes(bool http11, bool head, int code, const std::string &text)
{
    Http::Header::Collection headers;
    headers.add<Http::Header::Connection>(Http::ConnectionControl::Close);
    return replyBytes(http11, head, static_cast<Http::Code>(code), headers, Http::CookieJar(), text);
}

std::string sayingClose(const std::string &reply)
{
    static const std::string kClose = "Connection: Close\r\n";
    const size_t headEnd = reply.find("\r\n\r\n");
    const size_t statusEnd = reply.find("\r\n");
    if (headEnd == std::string::npos || statusEnd == std::string::npos)
        return reply;
    std::string out = reply;
    for (size_t line = statusEnd + 2; line <= headEnd; ) {
        const size_t end = out.find("\r\n", line);
        const std::string name = "Connection:";
        if (out.compare(line, name.size(), name) == 0) {
            out.replace(line, end + 2 - line, kClose);
            return out;
        }
        line = end + 2;
    }
    out.insert(statusEnd + 2, kClose);
    return out;
}

} // namespace server
