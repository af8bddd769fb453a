// Implementation of the host routes under "/krbnFcArboliteVexa/host".
#include "impl/KrbnFcHostInfoApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcHostCommonReply.h"
#include "model/HostInfoReply.h"
#include "model/VerifyHostHandlesReply.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace server::impl {

KrbnFcHostInfoApiImpl::KrbnFcHostInfoApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcHostInfoApi(std::move(router)) {}

namespace {

// Whether the account is the super-user (user id 0).
bool isAdminAccount(const std::string &user)
{
    if (user.empty())
        return false;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    return found->pw_uid == 0;
}

} // namespace

void KrbnFcHostInfoApiImpl::host(ResponseWriter &response)
{
    syslog(LOG_INFO, "KrbnFcHostInfoApiImpl:host entered");
    server::model::HostInfo hostInfo = server::common::AdapterInitializer::instance().getHostInfo();
    syslog(LOG_INFO, "KrbnFcHostInfoApiImpl:host hostinfo copied");
    // The description is shared by every caller; whether the caller is an
    // administrator depends on the account of this request.
    if (hostInfo.hostHandleIsSet())
        hostInfo.setIsAdmin(isAdminAccount(server::api::authenticatedUser()));

    server::model::HostInfoReply reply;
    reply.setHostInfo(hostInfo);
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "KrbnFcHostInfoApiImpl::host - fchost data response: %s", body.c_str());
    sendJson(response, body);
}

void KrbnFcHostInfoApiImpl::synchost(const Optional<std::string> &, ResponseWriter &response)
{
    server::api::FcHostCommonReply reply;
    IMPL_ENTER("synchost");
    char message[KRBN_FC_PRVDR_STATUS_TEXT_SIZE];
    memset(message, 0, sizeof message);
    KRBN_FC_PRVDR_STATUS status = KRBN_FC_PRVDR_RefreshData();
    KRBN_FC_PRVDR_GetStatusString(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: synchost response = %s", "synchost", __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT("synchost");
}

void KrbnFcHostInfoApiImpl::verify_host_handle(const Optional<std::string> &HostHandle, ResponseWriter &response)
{
    server::api::VerifyHostHandlesReply reply;
    IMPL_ENTER("verify_host_handle");
    const uint32_t hostHandle = hostHandleOf(HostHandle);

    uint32_t count = 0;
    uint32_t *hosts = nullptr;
    int32_t code = 2;
    if (KRBN_FC_PRVDR_GetHosts(&count, &hosts) == 0 && hosts != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            if (hosts[i] == hostHandle) {
                code = 0;
                break;
            }
        }
    }
    free(hosts);
    reply.setReturnCode(code);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: verify_host_handle response = %s", "verify_host_handle", __LINE__,
             body.c_str());
    sendJson(response, body);
    IMPL_EXIT("verify_host_handle");
}

} // namespace server::impl
