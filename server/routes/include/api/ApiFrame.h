// What the five REST API classes share: the query-parameter readers, the
// credential check, the error replies and the route-handler template.
#pragma once

#include <pistache/http.h>
#include <pistache/router.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace server {

template <typename T> using Optional = std::optional<T>;

} // namespace server

namespace server::api {

using Pistache::Http::ResponseWriter;
using Pistache::Rest::Request;

// A text parameter: absent, or the text as the request gives it.
Optional<std::string> queryText(const Request &request, const char *name);
// An integer parameter: absent when missing or holding no leading number;
// a number beyond the 32-bit signed range throws std::out_of_range("stoi").
Optional<int32_t> queryInt(const Request &request, const char *name);

struct TextParam {
    using type = std::string;
    const char *name;
    Optional<type> read(const Request &request) const { return queryText(request, name); }
};

struct IntParam {
    using type = int32_t;
    const char *name;
    Optional<type> read(const Request &request) const { return queryInt(request, name); }
};

// Basic credentials through the PAM service "daemonvx"; hostInfoTrace adds
// the trace lines of the host class.
bool checkCredentials(const Request &request, bool hostInfoTrace);
// The account whose credentials the last check on this thread accepted;
// empty when that check failed. The operation runs on the thread of its
// route handler, so it sees the account of its own request.
const std::string &authenticatedUser();

// Sends a plain-text reply without a Content-Type header.
void sendPlain(ResponseWriter &response, int code, const std::string &text);

// Sends 401 "Authentication failed" for the check that just failed on this
// thread: at once, or after the failure delay PAM asked for, with the worker
// free meanwhile. When PAM failed it with few descriptors left in the
// process, 503 "Too many connections" in its place.
void sendUnauthorized(ResponseWriter &response);

std::pair<int, std::string> mapParsingError(const std::exception &e);
std::pair<int, std::string> mapOperationError(const std::exception &e);

void sendUnknownRoute(ResponseWriter &response);

// Opens the system log under the daemon's identity, every priority let
// through while there is a system log to take them (FollowSystemLog).
void openDaemonSyslog();

// How a route handler ended; the adapter class's traces depend on it.
enum class RouteOutcome { Unauthorized, Done, OperationFailed, HandlerFailed };

// The route-handler template: credentials, parameters in order, operation,
// error replies.
template <class Api, class Operation, class... Params>
RouteOutcome runRoute(Api &api, const Request &request, ResponseWriter &response,
                      Operation operation, Params... params)
{
    try {
        if (!api.CheckAuth(request)) {
            sendUnauthorized(response);
            return RouteOutcome::Unauthorized;
        }
        // Braced initialisation reads the parameters in their order.
        std::tuple<Optional<typename Params::type>...> args{params.read(request)...};
        try {
            std::apply([&](const auto &...arg) { (api.*operation)(arg..., response); }, args);
            return RouteOutcome::Done;
        } catch (const Pistache::Http::HttpError &e) {
            sendPlain(response, e.code(), e.reason());
            return RouteOutcome::OperationFailed;
        } catch (const std::exception &e) {
            auto reply = api.operationErrorReply(e);
            sendPlain(response, reply.first, reply.second);
            return RouteOutcome::OperationFailed;
        }
    } catch (const std::exception &e) {
        sendPlain(response, 500, e.what());
        return RouteOutcome::HandlerFailed;
    }
}

} // namespace server::api
