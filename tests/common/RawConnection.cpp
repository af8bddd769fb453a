// The raw test connection.
#include "RawConnection.h"

#include "HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point deadlineIn(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

RawConnection::RawConnection(unsigned short port, bool waitConnected, int receiveBuffer)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (waitConnected ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (fd_ < 0)
        return;
    if (receiveBuffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 &&
        (waitConnected || errno != EINPROGRESS)) {
        close(fd_);
        fd_ = -1;
        return;
    }
    if (!waitConnected)
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

bool RawConnection::send(const std::string &text)
{
    size_t sent = 0;
    while (fd_ >= 0 && sent < text.size()) {
        ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t)n;
    }
    return fd_ >= 0;
}

bool RawConnection::takeHead(RawReply &reply, Clock::time_point deadline, size_t &bodyAt)
{
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline))
            return false;
    const std::string head = buf_.substr(0, end);
    const size_t space = head.find(' ');
    if (head.compare(0, 5, "HTTP/") != 0 || space == std::string::npos)
        return false;
    reply = RawReply{};
    reply.version = head.substr(0, space);
    reply.status = atoi(head.c_str() + space + 1);
    parseHeaderLines(head, head.size(), reply.headers);
    bodyAt = end + 4;
    return true;
}

bool RawConnection::readReply(RawReply &reply, double timeoutSeconds)
{
    const auto deadline = deadlineIn(timeoutSeconds);
    size_t bodyAt = 0;
    if (!takeHead(reply, deadline, bodyAt))
        return false;
    const size_t length = strtoul(reply.headers["content-length"].c_str(), nullptr, 10);
    while (buf_.size() < bodyAt + length)
        if (!fill(deadline))
            return false;
    reply.body = buf_.substr(bodyAt, length);
    buf_.erase(0, bodyAt + length);
    return true;
}

bool RawConnection::readHead(RawReply &reply, double timeoutSeconds)
{
    size_t bodyAt = 0;
    if (!takeHead(reply, deadlineIn(timeoutSeconds), bodyAt))
        return false;
    buf_.erase(0, bodyAt);
    return true;
}

bool RawConnection::endsWithin(double timeoutSeconds)
{
    const auto deadline = deadlineIn(timeoutSeconds);
    while (fill(deadline)) {
    }
    return eof_ && buf_.empty();
}

void RawConnection::abandon()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

bool RawConnection::fill(Clock::time_point deadline)
{
    if (fd_ < 0 || eof_)
        return false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, (int)left.count());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[8192];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            eof_ = true; // the end, or a reset: either way nothing more comes
            reset_ = n < 0 && errno == ECONNRESET;
            return false;
        }
        buf_.append(chunk, (size_t)n);
        return true;
    }
}

std::string requestText(const std::string &method, const std::string &target, const std::string &authorization,
                        const std::string &version, const std::string &connection)
{
    std::string text = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n";
    if (!connection.empty())
        text += "Connection: " + connection + "\r\n";
    if (!authorization.empty())
        text += "Authorization: " + authorization + "\r\n";
    return text + "\r\n";
}

NonReadingClient::NonReadingClient(unsigned short port, std::string requests) : requests_(std::move(requests))
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    writer_ = std::thread([this] {
        for (size_t sent = 0; connected_ && sent < requests_.size();) {
            const ssize_t n = ::send(fd_, requests_.data() + sent, requests_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += (size_t)n;
        }
    });
}

NonReadingClient::~NonReadingClient()
{
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR); // wakes a write that waits
    writer_.join();
    if (fd_ >= 0)
        close(fd_);
}

bool NonReadingClient::resetWithin(double timeoutSeconds) const
{
    // Unread replies keep an orderly end from being seen; a reset is at once.
    pollfd p{fd_, 0, 0};
    return poll(&p, 1, (int)(timeoutSeconds * 1000)) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

AllDescriptorsTaken::AllDescriptorsTaken()
{
    if (getrlimit(RLIMIT_NOFILE, &limit_) != 0)
        return;
    const rlimit lowered{256, limit_.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        return;
    lowered_ = true;
    for (int fd; (fd = fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;)
        taken_.push_back(fd);
    exhausted_ = errno == EMFILE;
}

void AllDescriptorsTaken::giveBack()
{
    for (int fd : taken_)
        close(fd);
    taken_.clear();
    if (lowered_)
        setrlimit(RLIMIT_NOFILE, &limit_);
    lowered_ = false;
}
