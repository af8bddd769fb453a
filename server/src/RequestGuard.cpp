// The checks in front of the HTTP library's request parser, and the
// daemon's rules for serving a connection's requests, writing replies and
// ending connections.
#include "RequestGuard.h"
#include "RequestFraming.h"

#include <pistache/peer.h>
#include <pistache/stream.h>
#include <pistache/transport.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

namespace server {

using namespace Pistache;
using Http::Private::State;
using Http::Private::Step;
using Http::Private::StepId;

namespace {

using Clock = std::chrono::steady_clock;

// How often a worker looks for idle connections.
constexpr std::chrono::milliseconds kIdleCheckInterval{250};

// What may wait behind a held reply, in requests of the largest size.
constexpr size_t kHeldRequests = 16;

// Set once the daemon shuts down: no request starts after it.
std::atomic<bool> g_stopping{false};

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
    }

    GuardedRouterHandler *const handler;
    const size_t limit;     // the largest request
    std::string unread;     // read, not yet handed to the parser
    std::string fed;        // handed to the parser since its last request
    size_t rest = 0;        // of fed, the bytes after the request just parsed
    HeaderBlock head;       // what the request's header block declares
    bool continued = false; // 100 Continue sent for the request
    bool held = false;      // a reply is held back; the requests behind it wait
    bool ending = false;    // the connection ends: nothing more of it is served
    bool serving = false;   // inside serve()
    bool overflow = false;  // input beyond what may wait behind a held reply came
    Clock::time_point freeSince = Clock::now(); // nothing pending on it since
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
            const std::string line = requestLineToRead(cursor.offset(), remaining, taken);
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
// The transport of the worker running on this thread; null elsewhere.
thread_local Tcp::Transport *t_transport = nullptr;

// Hands every queued reply of this worker to its socket now, while each
// connection still holds its descriptor number.
void writeQueuedReplies(Tcp::Transport *transport) noexcept
{
    if (transport == nullptr)
        return;
    try {
        transport->flush();
    } catch (const std::exception &) {
        // a failed write fails that reply's promise; the others are written
    }
}

// Tells a client that waits for it (Expect: 100-continue) to send its
// request's body: written as replies are, ahead of the request's own.
void sendContinue(Tcp::Transport *transport, const std::shared_ptr<Tcp::Peer> &peer)
{
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    transport->asyncWrite(peer->fd(), RawBuffer(kContinue, sizeof kContinue - 1));
    writeQueuedReplies(transport);
}

// True when the peer is one of the transport's live connections (then its
// descriptor number is its own).
bool isLivePeer(Tcp::Transport *transport, const std::shared_ptr<Tcp::Peer> &peer)
{
    if (transport == nullptr || !peer)
        return false;
    for (const auto &live : transport->getAllPeer())
        if (live == peer)
            return true;
    return false;
}

// Ends the connection after its last reply: the library then sees the end
// of the stream, as when the client closes, and releases the connection.
void endConnection(const std::weak_ptr<Tcp::Peer> &weak)
{
    std::shared_ptr<Tcp::Peer> peer = weak.lock();
    if (!peer || !isLivePeer(t_transport, peer))
        return;
    if (ConnectionParser *connection = connectionOf(peer))
        connection->ending = true;
    shutdown(peer->fd(), SHUT_RDWR);
}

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

// Runs `due` on the worker's thread once the time point is reached, or
// `untimed` when no timer can be had. The library's timers keep whole
// seconds only from one second on, so a longer wait ends early and is armed
// again for the rest.
void runOnWorkerAt(Tcp::Transport *transport, Clock::time_point at, const std::function<void()> &due,
                   const std::function<void()> &untimed)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
    if (left.count() <= 0) {
        due();
        return;
    }
    int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer < 0) {
        untimed();
        return;
    }
    Async::Promise<uint64_t> fired(
        [&](Async::Deferred<uint64_t> deferred) { transport->armTimer(timer, left, std::move(deferred)); });
    fired.then(
        [timer, transport, at, due, untimed](uint64_t) {
            // The library forgets this timer by its number only after this
            // call: a new one must not take the number before then.
            runOnWorkerAt(transport, at, due, untimed);
            close(timer);
        },
        [timer, untimed](std::exception_ptr) {
            close(timer);
            untimed();
        });
}

bool saysClose(const Http::ResponseWriter &response)
{
    auto connection = response.headers().tryGet<Http::Header::Connection>();
    return connection && connection->control() == Http::ConnectionControl::Close;
}

} // namespace

GuardedRouterHandler::GuardedRouterHandler(const Rest::Router &router, std::chrono::milliseconds idleLimit)
    : Rest::Private::RouterHandler(router), idleLimit_(idleLimit)
{
}

void GuardedRouterHandler::onConnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    t_transport = transport();
    peer->putData(ParserData, std::make_shared<ConnectionParser>(getMaxRequestSize(), this));
    // The library ends a connection it takes for busy with a 408 and a
    // removal of its own, which can meet the end of the stream and remove
    // it twice: to the library every connection is idle, and its idle limit
    // lies far beyond the handler's (endpointOptions).
    peer->setIdle(true);
    if (!watchingIdle_) {
        watchingIdle_ = true;
        endIdleConnections();
    }
}

void GuardedRouterHandler::endIdleConnections()
{
    Tcp::Transport *const worker = transport();
    const auto now = Clock::now();
    for (const auto &peer : worker->getAllPeer()) {
        ConnectionParser *connection = connectionOf(peer);
        if (connection == nullptr || connection->held || connection->ending || now - connection->freeSince < idleLimit_)
            continue;
        if (inputWaiting(peer->fd()))
            continue; // a request the worker has yet to read
        // The library then reads the end of the stream and lets it go.
        connection->ending = true;
        shutdown(peer->fd(), SHUT_RDWR);
    }
    runOnWorkerAt(
        worker, now + kIdleCheckInterval, [this] { endIdleConnections(); },
        [this] { watchingIdle_ = false; }); // the next connection tries again
}

void GuardedRouterHandler::onInput(const char *buffer, size_t len, const std::shared_ptr<Tcp::Peer> &peer)
{
    t_transport = transport();
    ConnectionParser *connection = connectionOf(peer);
    if (connection == nullptr || connection->ending || connection->overflow)
        return; // the connection ends once its last reply is written
    if (connection->held && connection->unread.size() + len > kHeldRequests * connection->limit) {
        connection->overflow = true; // refused once what came before it is answered
        return;
    }
    connection->unread.append(buffer, len);
    serve(peer);
}

void GuardedRouterHandler::serve(const std::shared_ptr<Tcp::Peer> &peer)
{
    ConnectionParser *connection = connectionOf(peer);
    if (connection == nullptr || connection->serving)
        return; // a reply sent at once from inside a request: its loop goes on
    ConnectionParser &c = *connection;
    c.serving = true;
    try {
        while (!c.held && !c.ending) {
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
                    sendContinue(transport(), peer);
                }
                break; // the rest of the request is still to come
            }
            c.unread.insert(0, c.fed, c.fed.size() - c.rest, c.rest);
            runRequest(peer);
        }
        if (c.overflow && !c.held && !c.ending)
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
    onRequest(request, Http::ResponseWriter(request.version(), transport(), this, peer));
    c.reset();
    if (!c.held)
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
    writeQueuedReplies(t_transport);
}

void GuardedRouterHandler::onRequest(const Http::Request &request, Http::ResponseWriter response)
{
    t_transport = transport();
    response.headers().remove<Http::Header::Connection>();
    response.headers().add<Http::Header::Connection>(closesAfterReply(request) ? Http::ConnectionControl::Close
                                                                               : Http::ConnectionControl::KeepAlive);
    struct WriteOnExit {
        Tcp::Transport *transport;
        ~WriteOnExit() { writeQueuedReplies(transport); }
    } written{t_transport};
    Rest::Private::RouterHandler::onRequest(request, std::move(response));
}

void GuardedRouterHandler::onDisconnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    // The library closes the descriptor next; a reply still queued under its
    // number would otherwise go to whichever connection takes it.
    writeQueuedReplies(transport());
    Rest::Private::RouterHandler::onDisconnection(peer);
}

void sendReply(Http::ResponseWriter &response, Http::Code code, const std::string &body,
               const Http::Mime::MediaType &mime)
{
    if (!saysClose(response)) {
        response.send(code, body, mime);
        return;
    }
    const std::shared_ptr<Tcp::Peer> live = response.getPeer();
    if (ConnectionParser *connection = connectionOf(live))
        connection->ending = true; // nothing after this reply is served
    std::weak_ptr<Tcp::Peer> peer = live;
    response.send(code, body, mime)
        .then([peer](ssize_t) { endConnection(peer); }, [peer](std::exception_ptr) { endConnection(peer); });
}

void sendReplyAfter(std::chrono::microseconds delay, Http::ResponseWriter response, Http::Code code,
                    const std::string &body)
{
    Tcp::Transport *transport = t_transport;
    const std::shared_ptr<Tcp::Peer> peer = response.getPeer();
    ConnectionParser *connection = connectionOf(peer);
    if (transport == nullptr || delay.count() <= 0 || connection == nullptr) {
        sendReply(response, code, body);
        return;
    }
    connection->held = true;
    auto held = std::make_shared<Http::ResponseWriter>(std::move(response));
    std::weak_ptr<Tcp::Peer> weak = peer;
    // On this worker's thread, where its connections are opened and closed,
    // a live peer still holds its own descriptor.
    auto send = [held, code, body, transport, weak] {
        std::shared_ptr<Tcp::Peer> live = weak.lock();
        if (!isLivePeer(transport, live))
            return; // the client has gone
        ConnectionParser *waiting = connectionOf(live);
        waiting->held = false;
        sendReply(*held, code, body);
        writeQueuedReplies(transport);
        waiting->freeSince = Clock::now();
        waiting->handler->serve(live); // the requests that waited behind it
    };
    runOnWorkerAt(transport, Clock::now() + delay, send, send); // no timer: now rather than never
}

std::shared_ptr<Http::Handler> requestHandler(const Rest::Router &router, std::chrono::milliseconds idleLimit)
{
    return std::make_shared<GuardedRouterHandler>(router, idleLimit);
}

Http::Endpoint::Options endpointOptions(int threads)
{
    const auto far = std::chrono::hours(24 * 365);
    return Http::Endpoint::options().threads(threads).keepaliveTimeout(far).headerTimeout(far).bodyTimeout(far);
}

void stopServing()
{
    g_stopping = true;
}

} // namespace server
