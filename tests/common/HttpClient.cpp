// Test HTTP client over a plain TCP socket.
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

std::string basicAuth(const std::string &user, const std::string &password)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = user + ":" + password;
    std::string out;
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        unsigned v = ((unsigned char)in[i] << 16) | ((unsigned char)in[i + 1] << 8) | (unsigned char)in[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i < in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        if (i + 1 < in.size())
            v |= (unsigned char)in[i + 1] << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return "Basic " + out;
}

std::string queryString(const std::map<std::string, std::string> &params)
{
    std::string q;
    for (const auto &[name, value] : params)
        q += (q.empty() ? "?" : "&") + name + "=" + value;
    return q;
}

HttpReply rawHttpRequest(unsigned short port, const std::string &request, const std::string &host)
{
    HttpReply reply;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return reply;
    // A reply may take long on a loaded machine: a flash update of the default
    // host's 64G adapter costs a sanitized daemon 30 s of CPU, three times
    // that in wall time with the other tests running beside it. A daemon that
    // never answers is still caught here, and by ctest's time-out.
    struct timeval tv = {300, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return reply;
    }
    const std::string &req = request;
    size_t sent = 0;
    while (sent < req.size()) {
        ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    std::string raw;
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        raw.append(buf, (size_t)n);
        // Stop once the announced body is complete.
        size_t end = raw.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = raw.substr(0, end);
            for (auto &c : head)
                c = (char)tolower((unsigned char)c);
            size_t cl = head.find("content-length:");
            if (cl != std::string::npos) {
                size_t len = strtoul(head.c_str() + cl + 15, nullptr, 10);
                if (raw.size() >= end + 4 + len)
                    break;
            }
        }
    }
    close(fd);

    size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos)
        return reply;
    reply.status = atoi(raw.c_str() + 9);
    parseHeaderLines(raw, end, reply.headers);
    reply.body = raw.substr(end + 4);
    return reply;
}

void parseHeaderLines(const std::string &head, size_t end, std::map<std::string, std::string> &headers)
{
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos < end) {
        pos += 2;
        size_t eol = head.find("\r\n", pos);
        if (eol == std::string::npos || eol > end)
            eol = end;
        std::string line = head.substr(pos, eol - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (auto &c : name)
                c = (char)tolower((unsigned char)c);
            size_t v = line.find_first_not_of(' ', colon + 1);
            headers[name] = v == std::string::npos ? "" : line.substr(v);
        }
        pos = eol;
    }
}

HttpReply httpRequest(unsigned short port, const std::string &method, const std::string &target,
                      const std::string &authorization, const std::string &host)
{
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
    if (!authorization.empty())
        req += "Authorization: " + authorization + "\r\n";
    req += "\r\n";
    return rawHttpRequest(port, req, host);
}
