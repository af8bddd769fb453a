// The checks in front of the HTTP library's request parser, and the
// daemon's rules for serving a connection's requests, writing replies and
// ending connections.
#include "RequestGuard.h"
#include "RequestFraming.h"

#include <pistache/peer.h>
#include <pistache/stream.h>
#include <pistache/string_logger.h>
#include <pistache/transport.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <dirent.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace server {

using namespace Pistache;
using Http::Private::State;
using Http::Private::Step;
using Http::Private::StepId;

namespace {

using Clock = std::chrono::steady_clock;

// How often a worker looks at its connections (idle and write limits).
constexpr std::chrono::milliseconds kCheckInterval{250};

// What may wait behind a held reply, in requests of the largest size.
constexpr size_t kHeldRequests = 16;

// What the kernel keeps of a connection's replies not yet sent: beyond it a
// socket takes no more, so replies do not pile up in the kernel either
// behind a client that does not read.
constexpr int kUnsentLimit = 16 * 1024;

// Set once the daemon shuts down: no request starts after it.
std::atomic<bool> g_stopping{false};

// How a reply is framed: the version of its request, and whether the
// request was a HEAD (the reply then has no body).
struct ReplyFrame {
    Http::Version version;
    bool head;
};

// A connection of the daemon: the library's request parser, with its steps
// checked, and what waits on the connection. Kept in the peer's data under
// the parser's name, and used only on the worker's thread.
class ConnectionParser : public Http::RequestParser {
public:
    ConnectionParser(size_t maxDataSize, GuardedRouterHandler *handler);

    void reset() override
    {
        Http::RequestParser::reset();
        fed.clear();
        rest = 0;
        head = HeaderBlock();
        continued = false;
        headRequest = false;
    }

    // A reply waits to be written.
    bool writing() const { return written < out.size(); }
    ReplyFrame frame() const { return {request.version(), headRequest}; }

    GuardedRouterHandler *const handler;
    Tcp::Transport *transport = nullptr; // of the worker that serves the connection
    const size_t limit;     // the largest request
    std::string unread;     // read, not yet handed to the parser
    std::string fed;        // handed to the parser since its last request
    size_t rest = 0;        // of fed, the bytes after the request just parsed
    HeaderBlock head;       // what the request's header block declares
    bool continued = false; // 100 Continue sent for the request
    bool headRequest = false; // the request being parsed or served came as a HEAD
    bool held = false;      // a reply is held back; the requests behind it wait
    bool ending = false;    // the connection ends: nothing more of it is served
    bool serving = false;   // inside serve()
    bool routing = false;   // inside a route, whose reply is written once it returns
    bool overflow = false;  // input beyond what may wait behind a held or unwritten reply came
    bool gone = false;      // the library has let the connection go
    std::string out;        // replies for the socket; out[0, written) is written
    size_t written = 0;
    bool closeWhenWritten = false; // the last reply said "Connection: Close"
    bool awaitingSocket = false;   // the library waits for the socket to take bytes again
    Clock::time_point lastProgress;                  // the socket last took bytes of out
    Clock::time_point freeSince = Clock::now();      // nothing pending on it since
};

// One step of the library's parser with the daemon's check of the bytes it
// is about to read.
class CheckedStep : public Step {
public:
    CheckedStep(std::unique_ptr<Step> step, Http::Message *message, ConnectionParser *parser)
        : Step(message), step_(std::move(step)), parser_(parser)
    {
    }

    StepId id() const override { return step_->id(); }

    State apply(StreamCursor &cursor) override
    {
        const size_t remaining = cursor.remaining();
        size_t after = 0;     // of the remaining bytes, those after a chunked body
        bool measured = false; // after holds
        if (step_->id() == Http::Private::RequestLineStep::Id) {
            if (malformedRequestHead(cursor.offset(), remaining))
                throw Http::HttpError(Http::Code::Bad_Request, kMalformedRequest);
            size_t taken = 0;
            bool head = false;
            const std::string line = requestLineToRead(cursor.offset(), remaining, taken, head);
            parser_->headRequest = head;
            if (taken > 0 && line.compare(0, std::string::npos, cursor.offset(), taken) != 0) {
                // The library reads the line in the form it knows; the
                // cursor goes past the line as it came.
                ArrayStreamBuf<char> read(line.size());
                read.feed(line.data(), line.size());
                StreamCursor readCursor(&read);
                const State state = step_->apply(readCursor);
                if (state == State::Next)
                    cursor.advance(taken);
                return state;
            }
        } else if (step_->id() == Http::Private::HeadersStep::Id) {
            const bool http11 = static_cast<Http::Request *>(message)->version() == Http::Version::Http11;
            parser_->head = checkHeaderBlock(cursor.offset(), remaining, parser_->limit, http11);
            refuseOn(parser_->head.refusal);
            if (!parser_->head.whole)
                return State::Again; // the library reads the block once it is all there
        } else if (step_->id() == Http::Private::BodyStep::Id && parser_->head.chunked) {
            const ChunkedBody body = checkChunkedBody(cursor.offset(), remaining, parser_->limit);
            refuseOn(body.refusal);
            if (body.length == 0)
                return State::Again; // the library reads the body once it is all there
            // The library stops before the trailer section.
            after = remaining - body.length;
            measured = true;
        }
        const State state = step_->apply(cursor);
        if (state == State::Done)
            parser_->rest = measured ? after : cursor.remaining(); // the next request's bytes
        return state;
    }

private:
    static void refuseOn(const Refusal &refusal)
    {
        if (refusal)
            throw Http::HttpError(static_cast<Http::Code>(refusal.status), refusal.reason);
    }

    std::unique_ptr<Step> step_;
    ConnectionParser *parser_;
};

ConnectionParser::ConnectionParser(size_t maxDataSize, GuardedRouterHandler *owner)
    : Http::RequestParser(maxDataSize), handler(owner), limit(maxDataSize)
{
    static_assert(std::tuple_size<decltype(allSteps)>::value == 3, "request line, headers, body");
    for (auto &step : allSteps)
        step = std::make_unique<CheckedStep>(std::move(step), &request, this);
}

// The daemon's state of the peer's connection; null for a peer without it.
ConnectionParser *connectionOf(const std::shared_ptr<Tcp::Peer> &peer)
{
    if (!peer)
        return nullptr;
    return static_cast<ConnectionParser *>(peer->tryGetData(Http::Handler::ParserData).get());
}

// True when the client has ended its side of the connection (or reset it).
bool clientGone(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// True when bytes wait on the socket that the library has not read yet.
bool inputWaiting(int fd)
{
    char byte;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// The connection of a peer the library still serves (then its descriptor
// number is its own); null for a peer it has let go.
ConnectionParser *liveConnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    ConnectionParser *connection = connectionOf(peer);
    return connection != nullptr && !connection->gone ? connection : nullptr;
}

// True when the socket takes bytes now.
bool socketWritable(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

// The reply as the HTTP library frames one: status line, headers, cookies,
// Content-Length, then the body, left out for a HEAD.
std::string replyBytes(ReplyFrame frame, Http::Code code, const Http::Header::Collection &headers,
                       const Http::CookieJar &cookies, const std::string &body)
{
    std::ostringstream os;
    os << frame.version << ' ' << static_cast<int>(code) << ' ' << code << "\r\n";
    for (const auto &header : headers.list()) {
        os << header->name() << ": ";
        header->write(os);
        os << "\r\n";
    }
    for (const auto &cookie : cookies)
        os << "Set-Cookie: " << cookie << "\r\n";
    os << "Content-Length: " << body.size() << "\r\n\r\n";
    if (!frame.head)
        os << body;
    return os.str();
}

// Called by the library once the socket took bytes again (or the wait
// failed): the worker writes on and serves what waited.
void socketReady(const std::weak_ptr<Tcp::Peer> &weak)
{
    std::shared_ptr<Tcp::Peer> peer = weak.lock();
    ConnectionParser *connection = liveConnection(peer);
    if (connection == nullptr)
        return;
    connection->awaitingSocket = false;
    connection->handler->serve(peer);
}

// Asks the library to tell when the socket takes bytes again: a write of
// nothing, which it makes once the socket is writable (a send of no bytes
// never meets a full socket), so its write loop never waits on this socket.
void awaitSocket(const std::shared_ptr<Tcp::Peer> &peer, ConnectionParser &c)
{
    if (c.awaitingSocket)
        return;
    c.awaitingSocket = true;
    std::weak_ptr<Tcp::Peer> weak = peer;
    try {
        c.transport->asyncWrite(peer->fd(), RawBuffer("", 0))
            .then([weak](ssize_t) { socketReady(weak); }, [weak](std::exception_ptr) { socketReady(weak); });
    } catch (const std::exception &) {
        c.awaitingSocket = false; // the worker's periodic look writes on
    }
}

// Writes what waits on the connection as far as its socket takes it. Once
// nothing waits, a connection whose last reply says close is ended; one
// whose client has gone drops what waits.
void writeOut(const std::shared_ptr<Tcp::Peer> &peer, ConnectionParser &c)
{
    const int fd = peer->fd();
    while (c.writing()) {
        const ssize_t n = ::send(fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.written += static_cast<size_t>(n);
            c.lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            awaitSocket(peer, c);
            return;
        }
        c.closeWhenWritten = true; // reset, or its end shut: the library reads the end next
        break;
    }
    if (c.out.capacity() > static_cast<size_t>(4 * kUnsentLimit))
        std::string().swap(c.out); // a large reply's room goes with it
    c.out.clear();
    c.written = 0;
    c.freeSince = Clock::now();
    if (c.closeWhenWritten) {
        c.closeWhenWritten = false;
        c.ending = true;
        // The library then sees the end of the stream, as when the client
        // closes, and releases the connection.
        shutdown(fd, SHUT_RDWR);
    }
}

// Queues reply bytes on the connection and writes what the socket takes.
void queueReply(const std::shared_ptr<Tcp::Peer> &peer, ConnectionParser &c, const std::string &bytes, bool closes)
{
    if (!c.writing())
        c.lastProgress = Clock::now();
    c.out += bytes;
    if (closes) {
        c.closeWhenWritten = true;
        c.ending = true; // nothing after this reply is served
    }
    if (!c.routing)
        writeOut(peer, c);
}

bool saysClose(const Http::ResponseWriter &response)
{
    auto connection = response.headers().tryGet<Http::Header::Connection>();
    return connection && connection->control() == Http::ConnectionControl::Close;
}

// Frames the response writer's reply and queues it on its connection.
void queueReply(const std::shared_ptr<Tcp::Peer> &peer, ConnectionParser &c, Http::ResponseWriter &response,
                Http::Code code, const std::string &body, const Http::Mime::MediaType &mime, ReplyFrame frame)
{
    if (mime.isValid())
        response.setMime(mime);
    queueReply(peer, c, replyBytes(frame, code, response.headers(), response.cookies(), body), saysClose(response));
}

// Ends a connection whose reply made no progress for the write limit: what
// waits is dropped, and the close resets the connection rather than leave
// the kernel trying to deliver the rest.
void abandonConnection(const std::shared_ptr<Tcp::Peer> &peer, ConnectionParser &c)
{
    c.out.clear();
    c.written = 0;
    c.ending = true;
    const linger reset{1, 0};
    setsockopt(peer->fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    shutdown(peer->fd(), SHUT_RDWR);
}

// The listener's log, which hears of each accept that failed (most often
// for want of a descriptor): the accept thread waits a little then, where
// it would try again at once.
class AcceptBackoff : public Log::StringLogger {
public:
    void log(Log::Level level, const std::string &) override
    {
        if (level == Log::Level::WARN)
            std::this_thread::sleep_for(kAcceptBackoff);
    }
    bool isEnabledFor(Log::Level level) const override { return level == Log::Level::WARN; }
};

// HTTP/1.1 keeps a connection unless asked to close; HTTP/1.0 only when
// asked to keep it.
bool closesAfterReply(const Http::Request &request)
{
    auto connection = request.headers().tryGet<Http::Header::Connection>();
    if (connection && connection->control() == Http::ConnectionControl::Close)
        return true;
    if (connection && connection->control() == Http::ConnectionControl::KeepAlive)
        return false;
    return request.version() == Http::Version::Http10;
}

} // namespace

// The open connections of an endpoint's workers, and their bound.
struct ConnectionCount {
    explicit ConnectionCount(size_t most) : bound(most) {}
    std::atomic<size_t> open{0};
    const size_t bound;
};

// A worker's clock: two timer descriptors made with the worker, armed in
// turn through the library (which keeps a timer until its call is over, so
// the one that fires arms the other), so no timer is made while the worker
// serves. It runs the actions due and, every kCheckInterval, the worker's
// look at its connections. Used on the worker's thread only.
class WorkerClock {
public:
    WorkerClock()
    {
        for (int &timer : timers_)
            timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    }
    ~WorkerClock()
    {
        for (int timer : timers_)
            if (timer >= 0)
                close(timer);
    }
    WorkerClock(const WorkerClock &) = delete;
    WorkerClock &operator=(const WorkerClock &) = delete;

    bool running() const { return running_; }

    void start(Tcp::Transport *transport, std::function<void()> check)
    {
        if (running_ || timers_[0] < 0 || timers_[1] < 0)
            return;
        transport_ = transport;
        check_ = std::move(check);
        nextCheck_ = Clock::now() + kCheckInterval;
        running_ = true;
        arm();
    }

    void at(Clock::time_point when, std::function<void()> action) { due_.emplace(when, std::move(action)); }

private:
    void arm()
    {
        const size_t which = next_;
        next_ ^= 1;
        const int timer = timers_[which];
        if (fired_[which]) {
            // A timer that fired stays in the worker's poll set, which the
            // library's arming adds it to again.
            try {
                transport_->reactor()->removeFd(transport_->key(), timer);
            } catch (const std::exception &) {
            }
        }
        fired_[which] = true;
        Clock::time_point when = nextCheck_;
        if (!due_.empty() && due_.begin()->first < when)
            when = due_.begin()->first;
        // Below a second: the library keeps whole seconds only from one second on.
        const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()),
                                   std::chrono::milliseconds(1));
        try {
            Async::Promise<uint64_t> armed(
                [&](Async::Deferred<uint64_t> deferred) { transport_->armTimer(timer, left, std::move(deferred)); });
            armed.then([this](uint64_t) { fired(); }, [this](std::exception_ptr) { running_ = false; });
        } catch (const std::exception &) {
            running_ = false; // the next connection starts it again
        }
    }

    void fired()
    {
        const auto now = Clock::now();
        while (!due_.empty() && due_.begin()->first <= now) {
            std::function<void()> action = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            run(action);
        }
        if (now >= nextCheck_) {
            nextCheck_ = now + kCheckInterval;
            run(check_);
        }
        arm();
    }

    static void run(const std::function<void()> &action) noexcept
    {
        try {
            action();
        } catch (const std::exception &) {
            // the library's loop must go on: an action answers its own errors
        }
    }

    std::array<int, 2> timers_{-1, -1};
    std::array<bool, 2> fired_{false, false}; // armed before, so in the poll set
    size_t next_ = 0;
    bool running_ = false;
    Tcp::Transport *transport_ = nullptr;
    std::function<void()> check_;
    Clock::time_point nextCheck_;
    std::multimap<Clock::time_point, std::function<void()>> due_;
};

size_t connectionBound(size_t limit)
{
    return std::max(limit > kDescriptorReserve ? limit - kDescriptorReserve : 0, limit / 4);
}

bool shortOfDescriptors()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return errno == EMFILE || errno == ENFILE;
    size_t open = 0;
    while (readdir(dir) != nullptr)
        open++;
    closedir(dir);
    open = open > 3 ? open - 3 : 0; // ".", ".." and the directory's own
    return static_cast<size_t>(limit.rlim_cur) < open + kPamDescriptors;
}

GuardedRouterHandler::GuardedRouterHandler(const Rest::Router &router, std::chrono::milliseconds idleLimit,
                                           std::chrono::milliseconds writeLimit, size_t connectionBound)
    : Rest::Private::RouterHandler(router), idleLimit_(idleLimit), writeLimit_(writeLimit),
      connections_(std::make_shared<ConnectionCount>(connectionBound))
{
}

GuardedRouterHandler::GuardedRouterHandler(const GuardedRouterHandler &other)
    : Rest::Private::RouterHandler(other), idleLimit_(other.idleLimit_), writeLimit_(other.writeLimit_),
      clock_(std::make_shared<WorkerClock>()), connections_(other.connections_)
{
}

bool GuardedRouterHandler::runAt(Clock::time_point at, std::function<void()> action)
{
    if (!clock_ || !clock_->running())
        return false;
    clock_->at(at, std::move(action));
    return true;
}

void GuardedRouterHandler::onConnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    auto connection = std::make_shared<ConnectionParser>(getMaxRequestSize(), this);
    connection->transport = transport();
    peer->putData(ParserData, connection);
    // The library ends a connection it takes for busy with a 408 and a
    // removal of its own, which can meet the end of the stream and remove
    // it twice: to the library every connection is idle, and its idle limit
    // lies far beyond the handler's (endpointOptions).
    peer->setIdle(true);
    setsockopt(peer->fd(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
    if (clock_)
        clock_->start(transport(), [this] { checkConnections(); });
    if (connections_->open.fetch_add(1) >= connections_->bound) {
        // Over the bound: answered and ended at once, so that the
        // descriptors left stay free for PAM, the libraries and the logs.
        Http::Header::Collection headers;
        headers.add<Http::Header::Connection>(Http::ConnectionControl::Close);
        queueReply(peer, *connection,
                   replyBytes({Http::Version::Http11, false}, Http::Code::Service_Unavailable, headers,
                              Http::CookieJar(), kTooManyConnections),
                   true);
    }
}

void GuardedRouterHandler::checkConnections()
{
    const auto lastHolder = [](const std::shared_ptr<Tcp::Peer> &peer) { return peer.use_count() == 1; };
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(), lastHolder), retired_.end());
    const auto now = Clock::now();
    for (const auto &peer : transport()->getAllPeer()) {
        ConnectionParser *connection = connectionOf(peer);
        if (connection == nullptr)
            continue;
        if (connection->writing()) {
            if (now - connection->lastProgress >= writeLimit_)
                abandonConnection(peer, *connection);
            else if (socketWritable(peer->fd()))
                serve(peer); // the library may have missed that it became writable
            continue;
        }
        if (connection->held || connection->ending || now - connection->freeSince < idleLimit_)
            continue;
        if (inputWaiting(peer->fd()))
            continue; // a request the worker has yet to read
        // The library then reads the end of the stream and lets it go.
        connection->ending = true;
        shutdown(peer->fd(), SHUT_RDWR);
    }
}

void GuardedRouterHandler::onInput(const char *buffer, size_t len, const std::shared_ptr<Tcp::Peer> &peer)
{
    ConnectionParser *connection = connectionOf(peer);
    if (connection == nullptr)
        return;
    // The connection ends once its last reply is written: nothing more of
    // its input is kept.
    if (!connection->ending && !connection->overflow) {
        if ((connection->held || connection->writing()) &&
            connection->unread.size() + len > kHeldRequests * connection->limit)
            connection->overflow = true; // refused once what came before it is answered
        else
            connection->unread.append(buffer, len);
    }
    serve(peer); // and writes on, should the library have missed that the socket takes bytes
}

void GuardedRouterHandler::serve(const std::shared_ptr<Tcp::Peer> &peer)
{
    ConnectionParser *connection = connectionOf(peer);
    if (connection == nullptr || connection->serving)
        return; // a reply sent at once from inside a request: its loop goes on
    ConnectionParser &c = *connection;
    c.serving = true;
    try {
        if (c.writing())
            writeOut(peer, c);
        while (!c.held && !c.ending && !c.writing()) {
            const size_t take = std::min(c.unread.size(), c.limit - c.fed.size());
            if (take > 0) {
                c.feed(c.unread.data(), take);
                c.fed.append(c.unread, 0, take);
                c.unread.erase(0, take);
            }
            if (c.fed.empty())
                break;
            if (c.parse() != State::Done) {
                if (c.fed.size() >= c.limit)
                    throw Http::HttpError(Http::Code::Request_Entity_Too_Large, kTooLarge);
                if (c.head.expectsContinue && !c.continued && c.step()->id() == Http::Private::BodyStep::Id) {
                    c.continued = true; // the head is whole, the body has yet to come
                    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    queueReply(peer, c, kContinue, false); // ahead of the request's own reply
                }
                break; // the rest of the request is still to come
            }
            c.unread.insert(0, c.fed, c.fed.size() - c.rest, c.rest);
            runRequest(peer);
        }
        if (c.overflow && !c.held && !c.ending && !c.writing())
            throw Http::HttpError(Http::Code::Request_Entity_Too_Large, kTooLarge);
    } catch (const Http::HttpError &e) {
        refuse(peer, e.code(), e.reason());
    } catch (const std::exception &e) {
        refuse(peer, static_cast<int>(Http::Code::Internal_Server_Error), e.what());
    }
    c.serving = false;
}

void GuardedRouterHandler::runRequest(const std::shared_ptr<Tcp::Peer> &peer)
{
    ConnectionParser &c = *connectionOf(peer);
    Http::Request &request = c.request;
    const bool read = request.method() == Http::Method::Get || request.method() == Http::Method::Head;
    if (g_stopping || (read && clientGone(peer->fd()))) {
        // No request starts once the daemon stops, and no read runs for a
        // client that has gone; a change it sent whole is still made.
        c.reset();
        c.ending = true;
        shutdown(peer->fd(), SHUT_RDWR);
        return;
    }
    request.copyAddress(peer->address());
    c.routing = true;
    try {
        onRequest(request, Http::ResponseWriter(request.version(), transport(), this, peer));
    } catch (...) {
        c.routing = false;
        throw;
    }
    c.routing = false;
    if (c.writing())
        writeOut(peer, c);
    c.reset();
    if (!c.held && !c.writing())
        c.freeSince = Clock::now();
}

void GuardedRouterHandler::refuse(const std::shared_ptr<Tcp::Peer> &peer, int code, const std::string &reason)
{
    ConnectionParser &c = *connectionOf(peer);
    c.ending = true;
    try {
        Http::ResponseWriter response(c.request.version(), transport(), this, peer);
        response.headers().add<Http::Header::Connection>(Http::ConnectionControl::Close);
        sendReply(response, static_cast<Http::Code>(code), reason);
    } catch (const std::exception &) {
        shutdown(peer->fd(), SHUT_RDWR); // no reply could be made: the end at least
    }
    c.reset();
}

void GuardedRouterHandler::onRequest(const Http::Request &request, Http::ResponseWriter response)
{
    response.headers().remove<Http::Header::Connection>();
    response.headers().add<Http::Header::Connection>(closesAfterReply(request) ? Http::ConnectionControl::Close
                                                                               : Http::ConnectionControl::KeepAlive);
    Rest::Private::RouterHandler::onRequest(request, std::move(response));
}

void GuardedRouterHandler::onDisconnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    // The library closes the descriptor next: nothing more is written to it.
    if (ConnectionParser *connection = connectionOf(peer)) {
        connection->gone = true;
        connection->out.clear();
        connection->written = 0;
        connections_->open.fetch_sub(1);
        retired_.push_back(peer);
    }
    Rest::Private::RouterHandler::onDisconnection(peer);
}

void sendReply(Http::ResponseWriter &response, Http::Code code, const std::string &body,
               const Http::Mime::MediaType &mime)
{
    const std::shared_ptr<Tcp::Peer> peer = response.getPeer();
    if (ConnectionParser *connection = liveConnection(peer))
        queueReply(peer, *connection, response, code, body, mime, connection->frame());
}

void sendReplyAfter(std::chrono::microseconds delay, Http::ResponseWriter response, Http::Code code,
                    const std::string &body)
{
    const std::shared_ptr<Tcp::Peer> peer = response.getPeer();
    ConnectionParser *connection = liveConnection(peer);
    if (delay.count() <= 0 || connection == nullptr) {
        sendReply(response, code, body);
        return;
    }
    connection->held = true;
    auto held = std::make_shared<Http::ResponseWriter>(std::move(response));
    const ReplyFrame frame = connection->frame();
    std::weak_ptr<Tcp::Peer> weak = peer;
    // On this worker's thread, where its connections are opened and closed,
    // a live peer still holds its own descriptor.
    auto send = [held, code, body, frame, weak] {
        std::shared_ptr<Tcp::Peer> live = weak.lock();
        ConnectionParser *waiting = liveConnection(live);
        if (waiting == nullptr)
            return; // the client has gone
        waiting->held = false;
        queueReply(live, *waiting, *held, code, body, Http::Mime::MediaType(), frame);
        waiting->handler->serve(live); // the requests that waited behind it
    };
    if (!connection->handler->runAt(Clock::now() + delay, send))
        send(); // no clock: now rather than never
}

std::shared_ptr<Http::Handler> requestHandler(const Rest::Router &router, std::chrono::milliseconds idleLimit,
                                              std::chrono::milliseconds writeLimit)
{
    size_t bound = SIZE_MAX;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bound = connectionBound(static_cast<size_t>(limit.rlim_cur));
    return std::make_shared<GuardedRouterHandler>(router, idleLimit, writeLimit, bound);
}

Http::Endpoint::Options endpointOptions(int threads)
{
    const auto far = std::chrono::hours(24 * 365);
    return Http::Endpoint::options().threads(threads).keepaliveTimeout(far).headerTimeout(far).bodyTimeout(far);
}

void backOffFailedAccepts(Http::Endpoint &endpoint, int threads, Flags<Tcp::Options> flags)
{
    // The endpoint's init gives the listener no log: the same settings once
    // more, with one.
    endpoint.initArgs(static_cast<size_t>(threads), flags, std::string(), static_cast<int>(Const::MaxBacklog),
                      std::make_shared<AcceptBackoff>());
}

void stopServing()
{
    g_stopping = true;
}

} // namespace server
