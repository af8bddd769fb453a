// The raw test connection.
#include "RawConnection.h"

#include "HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point deadlineIn(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

int connectedSocket(unsigned short port, const std::string &source, int receiveBuffer, bool nonBlocking)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (!source.empty()) {
        if (inet_pton(AF_INET, source.c_str(), &addr.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            close(fd);
            return -1;
        }
    }
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && (!nonBlocking || errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

RawConnection::RawConnection(unsigned short port, bool waitConnected, int receiveBuffer, const std::string &source)
{
    fd_ = connectedSocket(port, source, receiveBuffer, !waitConnected);
    if (fd_ >= 0 && !waitConnected)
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

void RawConnection::resetNow()
{
    if (fd_ < 0)
        return;
    const linger now{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    abandon();
}

void RawConnection::endSending()
{
    if (fd_ >= 0)
        shutdown(fd_, SHUT_WR);
}

bool RawConnection::sendEnding(const std::string &text)
{
    int on = 1;
    if (fd_ < 0 || setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &on, sizeof on) != 0)
        return false;
    const bool sent = send(text);
    endSending();
    return sent;
}

bool RawConnection::endsNow()
{
    // A bounded number of reads, so a peer that keeps sending cannot hold it.
    for (int i = 0; i < 64 && fill(Clock::now(), true); i++) {
    }
    return eof_ && buf_.empty();
}

bool RawConnection::fill(Clock::time_point deadline, bool lookNow)
{
    if (fd_ < 0 || eof_)
        return false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 && !lookNow)
            return false;
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, (int)std::max<long long>(0, left.count()));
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

bool holdsWithin(double timeoutSeconds, const std::function<bool()> &holds)
{
    const auto deadline = deadlineIn(timeoutSeconds);
    while (!holds()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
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

NonReadingClient::NonReadingClient(unsigned short port, std::string requests, bool endless, const std::string &source)
    : requests_(std::move(requests)), endless_(endless)
{
    fd_ = connectedSocket(port, source, 4096);
    connected_ = fd_ >= 0;
    writer_ = std::thread([this] {
        do {
            for (size_t sent = 0; connected_ && !stop_ && sent < requests_.size();) {
                const ssize_t n = ::send(fd_, requests_.data() + sent, requests_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += (size_t)n;
                sent_ += (unsigned long long)n;
            }
        } while (endless_ && connected_ && !stop_);
    });
}

NonReadingClient::~NonReadingClient()
{
    stop_ = true;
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

size_t NonReadingClient::unread() const
{
    int n = 0;
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? (size_t)n : 0;
}

bool NonReadingClient::waitFilled(double timeoutSeconds, double quiet) const
{
    const auto deadline = deadlineIn(timeoutSeconds);
    size_t last = unread();
    auto still = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pollfd p{fd_, POLLRDHUP, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return true; // ended: nothing more comes
        const size_t now = unread();
        if (now != last) {
            last = now;
            still = Clock::now();
        } else if (std::chrono::duration<double>(Clock::now() - still).count() >= quiet) {
            return true;
        }
    }
    return false;
}

RateReader::RateReader(unsigned short port, std::string requests, size_t chunk, std::chrono::milliseconds interval,
                       const std::string &source, int receiveBuffer)
    : requests_(std::move(requests)), chunk_(chunk), interval_(interval)
{
    fd_ = connectedSocket(port, source, receiveBuffer);
    connected_ = fd_ >= 0;
    if (connected_) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
}

RateReader::~RateReader()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        close(fd_);
}

void RateReader::run()
{
    const auto start = Clock::now();
    auto nextRead = start;
    size_t sent = 0;
    std::vector<char> buf(chunk_);
    auto ended = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // A refusal comes with the end: its head is read all the same.
        if (head_.empty()) {
            char first[64];
            const ssize_t n = recv(fd_, first, sizeof first, 0);
            if (n > 0)
                head_.assign(first, (size_t)n);
        }
        endedAfter_ = std::chrono::duration<double>(Clock::now() - start).count();
        changed_.notify_all();
    };
    while (!stop_) {
        const auto now = Clock::now();
        if (now >= nextRead) {
            const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ended();
                return;
            }
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                read_ += (size_t)n;
                if (head_.size() < 64)
                    head_.append(buf.data(), std::min((size_t)n, 64 - head_.size()));
            }
            nextRead += interval_;
            continue;
        }
        // Writes while the socket takes them; the daemon's end shows as
        // POLLRDHUP, a reset as POLLERR, whatever is still unread.
        pollfd p{fd_, (short)(POLLRDHUP | (sent < requests_.size() ? POLLOUT : 0)), 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextRead - now).count();
        if (poll(&p, 1, (int)std::min<long long>(wait + 1, 50)) < 0 && errno != EINTR)
            return;
        if ((p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0) {
            ended();
            return;
        }
        if ((p.revents & POLLOUT) != 0) {
            const ssize_t n = ::send(fd_, requests_.data() + sent, requests_.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += (size_t)n;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                ended();
                return;
            }
        }
    }
}

bool RateReader::endedWithin(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] { return endedAfter_ >= 0; });
}

double RateReader::endedAfter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return endedAfter_;
}

int RateReader::firstStatus()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t space = head_.find(' ');
    if (head_.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || head_.size() < space + 4)
        return 0;
    return atoi(head_.c_str() + space + 1);
}

size_t RateReader::bytesRead()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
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
