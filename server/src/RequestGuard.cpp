// The declared-length check in front of the HTTP library's header parser.
#include "RequestGuard.h"

#include <pistache/peer.h>
#include <pistache/stream.h>

#include <strings.h>

#include <array>
#include <cstring>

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
};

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
    peer->putData(ParserData, std::make_shared<GuardedRequestParser>(getMaxRequestSize()));
}

std::shared_ptr<Http::Handler> requestHandler(const Rest::Router &router)
{
    return std::make_shared<GuardedRouterHandler>(router);
}

} // namespace server
