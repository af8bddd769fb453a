// How long each reply takes, on keep-alive connections of one client thread.
//
//   bench_latency PORT SECONDS CONNECTIONS AT_ONCE BASIC [PATH]
//
// CONNECTIONS keep-alive connections of 127.0.0.1 ask GET PATH
// (/krbnFcArboliteVexa/host) in turn, AT_ONCE of them with a request out at
// a time: a connection whose reply has come whole sends its next request
// once the request after it in turn is out. Every other request carries the
// credentials BASIC (base64 of user:password; "-": none, so every request is
// a 401), the others none, so the replies alternate between the route and
// its 401. Prints "REPLIES LATE WORST_MEDIAN WORST_MAX SECONDS": the
// replies, those that came more than 1 ms after their request was sent, the
// median and the largest of the connections' worst times in microseconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Client {
    int fd = -1;
    std::string request;   // the next one to send
    std::string input;     // of the reply under way
    Clock::time_point sent;
    bool out = false;      // a request is out
    int64_t worst = 0;     // microseconds
    unsigned asked = 0;
};

// The length of the whole reply at the start of `input`, 0 while not whole.
size_t replyLength(const std::string &input)
{
    const size_t headEnd = input.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    size_t body = 0;
    const size_t at = input.find("Content-Length:");
    if (at != std::string::npos && at < headEnd)
        body = std::strtoul(input.c_str() + at + 15, nullptr, 10);
    const size_t whole = headEnd + 4 + body;
    return input.size() >= whole ? whole : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s PORT SECONDS CONNECTIONS AT_ONCE BASIC [PATH]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const int count = std::atoi(argv[3]);
    const int atOnce = std::max(1, std::min(count, std::atoi(argv[4])));
    const std::string basic = argv[5];
    const std::string path = argc > 6 ? argv[6] : "/krbnFcArboliteVexa/host";
    const std::string plain = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string signedIn = basic == "-" ? plain
                                              : "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                                                    basic + "\r\n\r\n";

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const int poll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client> clients(count);
    for (int i = 0; i < count; i++) {
        Client &c = clients[i];
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c.fd < 0 || connect(c.fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
            std::perror("connect");
            return 1;
        }
        const int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(poll, EPOLL_CTL_ADD, c.fd, &event);
    }

    // The connections in the order they send, the next first.
    std::deque<int> turn;
    for (int i = 0; i < count; i++)
        turn.push_back(i);
    unsigned next = 0; // requests sent: even ones carry the credentials
    auto send = [&](int i) {
        Client &c = clients[i];
        c.request = next++ % 2 == 0 ? signedIn : plain;
        c.sent = Clock::now();
        c.out = true;
        if (::send(c.fd, c.request.data(), c.request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(c.request.size())) {
            std::perror("send");
            std::exit(1);
        }
    };
    int out = 0;
    auto sendInTurn = [&] {
        while (out < atOnce && !turn.empty() && !clients[turn.front()].out) {
            const int i = turn.front();
            turn.pop_front();
            send(i);
            out++;
        }
    };

    long replies = 0, late = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    sendInTurn();
    epoll_event events[64];
    char buffer[16384];
    while (Clock::now() < end) {
        const int n = epoll_wait(poll, events, 64, 100);
        const auto now = Clock::now();
        for (int k = 0; k < n; k++) {
            const int i = static_cast<int>(events[k].data.u32);
            Client &c = clients[i];
            const ssize_t got = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                std::fprintf(stderr, "a connection ended after %u requests\n", c.asked);
                return 1;
            }
            if (got < 0)
                continue;
            c.input.append(buffer, static_cast<size_t>(got));
            const size_t length = replyLength(c.input);
            if (length == 0 || !c.out)
                continue;
            c.input.erase(0, length);
            const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - c.sent).count();
            c.worst = std::max(c.worst, us);
            c.asked++;
            replies++;
            if (us > 1000)
                late++;
            c.out = false;
            out--;
            turn.push_back(i);
        }
        sendInTurn();
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<int64_t> worst;
    for (const Client &c : clients)
        worst.push_back(c.worst);
    std::sort(worst.begin(), worst.end());
    std::printf("%ld %ld %lld %lld %.3f\n", replies, late, static_cast<long long>(worst[worst.size() / 2]),
                static_cast<long long>(worst.back()), took);
    return 0;
}
