// The shared pieces of the REST API classes.
#include "api/ApiFrame.h"

#include "BasicCredentials.h"
#include "Admission.h"
#include "KrbnFcLog.h"
#include "Replies.h"
#include "RouteCall.h"
#include "model/ModelHelpers.h"
#include "vmkuser_pam.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <syslog.h>

namespace server::api {

namespace {

const char kPamService[] = "daemonvx";
const int kPamFlags = 3;

thread_local std::string t_authenticatedUser;
// The failure delay PAM asked for in the last check on this thread.
thread_local std::chrono::microseconds t_failDelay{0};
// PAM failed the last check on this thread with few descriptors left in the
// process: perhaps for want of them.
thread_local bool t_shortOfDescriptors = false;

const char kUnauthorized[] = "Authentication failed";

// Credentials sent that the check refuses: its connection has shown it
// holds none.
bool credentialsRefused()
{
    markCredentialsFailed();
    return false;
}

// A refusal of PAM, with the delay it asked for kept for the 401. One that
// may have failed for want of descriptors has not judged the credentials.
bool pamRefused(const char *step, VmkuserStatus status, VmkuserPamHandle_t handle)
{
    syslog(LOG_ERR, "%s failed with error %d", step, VmkuserStatus_CodeToPamReturnValue(status));
    t_shortOfDescriptors = shortOfDescriptors();
    if (handle != nullptr) {
        t_failDelay = std::chrono::microseconds(VmkuserPam_FailDelay(handle));
        VmkuserPam_End(handle);
    }
    return t_shortOfDescriptors ? false : credentialsRefused();
}

} // namespace

const std::string &authenticatedUser()
{
    return t_authenticatedUser;
}

Optional<std::string> queryText(const Request &request, const char *name)
{
    return request.query().get(name);
}

Optional<int32_t> queryInt(const Request &request, const char *name)
{
    Optional<std::string> text = request.query().get(name);
    if (!text)
        return std::nullopt;
    try {
        return std::stoi(*text, nullptr, 10);
    } catch (const std::invalid_argument &) {
        return std::nullopt; // no number at its start: as if absent
    }
}

bool checkCredentials(const Request &request, bool hostInfoTrace)
{
    t_authenticatedUser.clear();
    t_failDelay = std::chrono::microseconds(0);
    t_shortOfDescriptors = false;
    if (hostInfoTrace)
        syslog(LOG_ERR, "KrbnFcHostInfoApi::CheckAuth entered");
    auto header = request.headers().tryGet<Pistache::Http::Header::Authorization>();
    if (!header)
        return false;
    auth::BasicAuthorization credentials;
    credentials.parseBasicCredentials(header->value());
    // A list of credentials, or more after the one, is refused before PAM
    // rather than read as its first; so is a zero byte in them.
    if (!credentials.checkable())
        return credentialsRefused();

    VmkuserPamHandle_t handle = nullptr;
    VmkuserStatus status = VmkuserPam_Start(kPamService, credentials.basicUser.c_str(),
                                            credentials.basicPassword.c_str(), &handle);
    if (status != VMKUSER_STATUS_OK) {
        syslog(LOG_ERR, "VmkuserPam_Start failed with error %d",
               VmkuserStatus_CodeToPamReturnValue(status));
        t_shortOfDescriptors = shortOfDescriptors();
        return false;
    }
    status = VmkuserPam_Authenticate(handle, kPamFlags);
    if (status != VMKUSER_STATUS_OK)
        return pamRefused("VmkuserPam_Authenticate", status, handle);
    status = VmkuserPam_Acct_Mgmt(handle, kPamFlags);
    if (status != VMKUSER_STATUS_OK)
        return pamRefused("VmkuserPam_Acct_Mgmt", status, handle);
    if (hostInfoTrace)
        syslog(LOG_ERR, "KrbnFcHostInfoApi::CheckAuth PAM is verified ok");
    if (handle != nullptr)
        VmkuserPam_End(handle);
    t_authenticatedUser = credentials.basicUser;
    markSignedIn();
    return true;
}

void sendPlain(ResponseWriter &response, int code, const std::string &text)
{
    sendReply(response, static_cast<Pistache::Http::Code>(code), text);
}

void sendUnauthorized(ResponseWriter &response)
{
    // A check PAM may have failed for want of descriptors refuses nothing:
    // the client is told to come back (after PAM's delay all the same).
    const int code = t_shortOfDescriptors ? 503 : 401;
    const char *text = t_shortOfDescriptors ? kTooManyConnections : kUnauthorized;
    if (t_failDelay.count() <= 0) {
        sendPlain(response, code, text);
        return;
    }
    sendReplyAfter(t_failDelay, std::move(response), static_cast<Pistache::Http::Code>(code), text);
}

std::pair<int, std::string> mapParsingError(const std::exception &e)
{
    if (dynamic_cast<const nlohmann::detail::exception *>(&e) != nullptr)
        return {400, e.what()};
    if (dynamic_cast<const helpers::ValidationException *>(&e) != nullptr)
        return {400, e.what()};
    return {500, e.what()};
}

std::pair<int, std::string> mapOperationError(const std::exception &e)
{
    return {500, e.what()};
}

void sendUnknownRoute(ResponseWriter &response)
{
    sendPlain(response, 404, "The requested method does not exist");
}

void openDaemonSyslog()
{
    openlog("KrbnFcArbolite", 0, LOG_DAEMON);
    FollowSystemLog();
}

} // namespace server::api
