// Newcomers as fast as they can be made, beside one signed-in client.
//
//   bench_newcomers PORT BASIC SECONDS [ADDRESSES] [OPEN]
//
// OPEN connections (200) from ADDRESSES loopback addresses (64, 127.0.1.1
// on) are kept being made: each sends nothing and, once the daemon ends it
// (it made room, or it was refused), is closed and made again. Beside them
// one client of 127.0.0.1 asks GET /krbnFcArboliteVexa/host with the
// credentials BASIC (base64 of user:password) on one keep-alive connection,
// one request after the other. Prints "NEWCOMERS REQUESTS RECONNECTS
// SECONDS": the newcomers the daemon ended, the signed-in client's replies 200 and
// how often its connection had to be made again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};

int connectFrom(const sockaddr_in &server, const std::string &source, bool blocking)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

// One thread's share of the newcomers, over a poll of its own.
void newcomers(const sockaddr_in &server, std::vector<std::string> sources, int open, std::atomic<long> &made)
{
    const int poll = epoll_create1(EPOLL_CLOEXEC);
    size_t next = 0;
    auto openOne = [&] {
        for (int tries = 0; tries < 100 && !g_stop; tries++) {
            const int fd = connectFrom(server, sources[next++ % sources.size()], false);
            if (fd < 0)
                continue; // a port of that address in use: the next address
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP;
            event.data.fd = fd;
            epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
            return;
        }
    };
    for (int i = 0; i < open; i++)
        openOne();
    epoll_event events[256];
    char buffer[4096];
    while (!g_stop) {
        const int n = epoll_wait(poll, events, 256, 100);
        for (int i = 0; i < n; i++) {
            const int fd = events[i].data.fd;
            ssize_t got;
            while ((got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && (events[i].events & (EPOLLHUP | EPOLLERR)) == 0)
                continue; // a 503 read, its end still to come
            close(fd); // the daemon has ended it: one newcomer done
            made++;
            openOne();
        }
    }
    close(poll);
}

// The signed-in client: one request after the other on one connection.
void signedIn(const sockaddr_in &server, const std::string &basic, std::atomic<long> &replies,
              std::atomic<long> &reconnects)
{
    const std::string request = "GET /krbnFcArboliteVexa/host HTTP/1.1\r\nHost: bench\r\nAuthorization: Basic " +
                                basic + "\r\n\r\n";
    int fd = -1;
    std::string input;
    char buffer[16384];
    while (!g_stop) {
        if (fd < 0) {
            fd = connectFrom(server, "127.0.0.1", true);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            timeval wait{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            input.clear();
        }
        bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        // The head, then as much body as it says.
        size_t headEnd = std::string::npos;
        size_t length = 0;
        while (ok && !g_stop) {
            if (headEnd == std::string::npos && (headEnd = input.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = input.find("Content-Length: ");
                length = at < headEnd ? std::strtoul(input.c_str() + at + 16, nullptr, 10) : 0;
                ok = input.compare(0, 12, "HTTP/1.1 200") == 0;
            }
            if (headEnd != std::string::npos && input.size() >= headEnd + 4 + length)
                break;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                ok = false;
            else
                input.append(buffer, static_cast<size_t>(got));
        }
        if (g_stop)
            break;
        if (!ok) {
            close(fd);
            fd = -1;
            reconnects++;
            continue;
        }
        input.erase(0, headEnd + 4 + length);
        replies++;
    }
    if (fd >= 0)
        close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s PORT BASIC SECONDS [ADDRESSES] [OPEN]\n", argv[0]);
        return 2;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const std::string basic = argv[2];
    const double seconds = std::atof(argv[3]);
    const int addresses = argc > 4 ? std::atoi(argv[4]) : 64;
    const int open = argc > 5 ? std::atoi(argv[5]) : 200;
    constexpr int kThreads = 2;

    std::atomic<long> made{0}, replies{0}, reconnects{0};
    std::thread client(signedIn, std::cref(server), std::cref(basic), std::ref(replies), std::ref(reconnects));
    // Its first reply before the newcomers come: it is in.
    const auto ready = Clock::now() + std::chrono::seconds(10);
    while (replies == 0 && Clock::now() < ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long repliesBefore = replies;
    const auto start = Clock::now();
    std::vector<std::thread> floods;
    for (int t = 0; t < kThreads; t++) {
        std::vector<std::string> sources;
        for (int a = t; a < addresses; a += kThreads)
            sources.push_back("127.0.1." + std::to_string(1 + a));
        floods.emplace_back(newcomers, std::cref(server), sources, open / kThreads, std::ref(made));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    g_stop = true;
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    const long requests = replies - repliesBefore;
    for (auto &flood : floods)
        flood.join();
    client.join();
    printf("%ld %ld %ld %.3f\n", made.load(), requests, reconnects.load(), took);
    return 0;
}
