// The declared-length check in front of the HTTP library's header parser,
// and the daemon's rules for writing replies and ending connections.
#include "RequestGuard.h"

#include <pistache/peer.h>
#include <pistache/stream.h>
#include <pistache/transport.h>

#include <strings.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>

namespace server {

using namespace Pistache;
using Http::Private::State;
using Http::Private::Step;
using Http::Private::StepId;

namespace {

const char kLengthHeader[] = "Content-Length";
const char kTooLarge[] = "Request exceeded maximum buffer size"; // the library's own 413 text
const char kMalformed[] = "Malformed Content-Length";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// 0, 400 or 413 for the value of one Content-Length line.
int valueRefusal(const char *value, size_t length, size_t limit)
{
    while (length > 0 && isBlank(value[0])) {
        value++;
        length--;
    }
    while (length > 0 && isBlank(value[length - 1]))
        length--;
    if (length == 0)
        return 400;
    bool tooLarge = false;
    size_t declared = 0;
    for (size_t i = 0; i < length; i++) {
        if (value[i] < '0' || value[i] > '9')
            return 400; // a sign, a blank inside or any other character
        if (!tooLarge) {
            declared = declared * 10 + static_cast<size_t>(value[i] - '0');
            tooLarge = declared > limit; // stops before the number can wrap
        }
    }
    return tooLarge ? 413 : 0;
}

// Runs the library's header step after the check of what it is about to read.
class DeclaredLengthStep : public Step {
public:
    DeclaredLengthStep(std::unique_ptr<Step> headers, Http::Message *message, size_t limit)
        : Step(message), headers_(std::move(headers)), limit_(limit)
    {
    }

    StepId id() const override { return headers_->id(); }

    State apply(StreamCursor &cursor) override
    {
        switch (declaredLengthRefusal(cursor.offset(), cursor.remaining(), limit_)) {
        case 413:
            throw Http::HttpError(Http::Code::Request_Entity_Too_Large, kTooLarge);
        case 400:
            throw Http::HttpError(Http::Code::Bad_Request, kMalformed);
        default:
            return headers_->apply(cursor);
        }
    }

private:
    std::unique_ptr<Step> headers_;
    size_t limit_;
};

// The library's request parser with its header step checked.
class GuardedRequestParser : public Http::RequestParser {
public:
    explicit GuardedRequestParser(size_t maxDataSize) : Http::RequestParser(maxDataSize)
    {
        static_assert(std::tuple_size<decltype(allSteps)>::value == 3, "request line, headers, body");
        allSteps[1] = std::make_unique<DeclaredLengthStep>(std::move(allSteps[1]), &request, maxDataSize);
    }

    // Set once a request of the connection was refused while parsed.
    bool refused = false;
};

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
    if (peer && isLivePeer(t_transport, peer))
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
// sooner when no timer can be had. The library's timers keep whole seconds
// only from one second on, so a longer wait ends early and is armed again
// for the rest.
void runOnWorkerAt(Tcp::Transport *transport, std::chrono::steady_clock::time_point at,
                   const std::function<void()> &due)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
    int timer = left.count() > 0 ? timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC) : -1;
    if (timer < 0) {
        due();
        return;
    }
    Async::Promise<uint64_t> fired(
        [&](Async::Deferred<uint64_t> deferred) { transport->armTimer(timer, left, std::move(deferred)); });
    fired.then(
        [timer, transport, at, due](uint64_t) {
            // The library forgets this timer by its number only after this
            // call: a new one must not take the number before then.
            runOnWorkerAt(transport, at, due);
            close(timer);
        },
        [timer, due](std::exception_ptr) {
            close(timer);
            due(); // no timer after all: now rather than never
        });
}

bool saysClose(const Http::ResponseWriter &response)
{
    auto connection = response.headers().tryGet<Http::Header::Connection>();
    return connection && connection->control() == Http::ConnectionControl::Close;
}

} // namespace

int declaredLengthRefusal(const char *text, size_t length, size_t limit)
{
    size_t pos = 0;
    while (pos < length) {
        const void *cr = memmem(text + pos, length - pos, "\r\n", 2);
        if (cr == nullptr)
            return 0; // the line is not whole yet
        const size_t end = static_cast<size_t>(static_cast<const char *>(cr) - text);
        if (end == pos)
            return 0; // the empty line ends the headers
        const char *line = text + pos;
        const size_t lineLength = end - pos;
        const void *colon = memchr(line, ':', lineLength);
        if (colon != nullptr) {
            const size_t nameLength = static_cast<size_t>(static_cast<const char *>(colon) - line);
            if (nameLength == sizeof kLengthHeader - 1 && strncasecmp(line, kLengthHeader, nameLength) == 0) {
                int refusal = valueRefusal(line + nameLength + 1, lineLength - nameLength - 1, limit);
                if (refusal != 0)
                    return refusal;
            }
        }
        pos = end + 2;
    }
    return 0;
}

GuardedRouterHandler::GuardedRouterHandler(const Rest::Router &router) : Rest::Private::RouterHandler(router)
{
}

void GuardedRouterHandler::onConnection(const std::shared_ptr<Tcp::Peer> &peer)
{
    t_transport = transport();
    peer->putData(ParserData, std::make_shared<GuardedRequestParser>(getMaxRequestSize()));
}

// The library's input step, except that a request refused while parsed
// ends its connection: what follows it on the stream is no request.
void GuardedRouterHandler::onInput(const char *buffer, size_t len, const std::shared_ptr<Tcp::Peer> &peer)
{
    t_transport = transport();
    auto parser = std::static_pointer_cast<GuardedRequestParser>(getParser(peer));
    if (parser->refused)
        return; // the connection ends once its refusal is written
    Http::Request &request = parser->request;
    int code = 0;
    std::string reason;
    try {
        if (!parser->feed(buffer, len))
            throw Http::HttpError(Http::Code::Request_Entity_Too_Large, kTooLarge);
        if (parser->parse() != State::Done)
            return;
        request.copyAddress(peer->address());
        onRequest(request, Http::ResponseWriter(request.version(), transport(), this, peer));
        parser->reset();
        return;
    } catch (const Http::HttpError &e) {
        code = e.code();
        reason = e.reason();
    } catch (const std::exception &e) {
        code = static_cast<int>(Http::Code::Internal_Server_Error);
        reason = e.what();
    }
    parser->refused = true;
    Http::ResponseWriter response(request.version(), transport(), this, peer);
    response.headers().add<Http::Header::Connection>(Http::ConnectionControl::Close);
    sendReply(response, static_cast<Http::Code>(code), reason);
    parser->reset();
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
    std::weak_ptr<Tcp::Peer> peer = response.getPeer();
    response.send(code, body, mime)
        .then([peer](ssize_t) { endConnection(peer); }, [peer](std::exception_ptr) { endConnection(peer); });
}

void sendReplyAfter(std::chrono::microseconds delay, Http::ResponseWriter response, Http::Code code,
                    const std::string &body)
{
    Tcp::Transport *transport = t_transport;
    if (transport == nullptr || delay.count() <= 0) {
        sendReply(response, code, body);
        return;
    }
    auto held = std::make_shared<Http::ResponseWriter>(std::move(response));
    // On this worker's thread, where its connections are opened and closed,
    // a live peer still holds its own descriptor.
    runOnWorkerAt(transport, std::chrono::steady_clock::now() + delay, [held, code, body, transport] {
        if (!isLivePeer(transport, held->getPeer()))
            return; // the client has gone
        sendReply(*held, code, body);
        writeQueuedReplies(transport);
    });
}

std::shared_ptr<Http::Handler> requestHandler(const Rest::Router &router)
{
    return std::make_shared<GuardedRouterHandler>(router);
}

} // namespace server
