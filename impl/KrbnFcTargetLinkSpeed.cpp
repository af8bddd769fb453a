// Target routes of the link speed a port uses toward one target: its read
// and its change.
#include "impl/KrbnFcTargetApiImpl.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcTargetCommonReply.h"
#include "model/FcTargetLinkSpeedReply.h"

#include <cstring>
#include <string>

namespace server::impl {

namespace {

constexpr uint32_t kInvalidIidma = 142;

} // namespace

void KrbnFcTargetApiImpl::gettargetlinkspeed(const Optional<std::string> &HostHandle,
                                             const Optional<std::string> &PortHandle,
                                             const Optional<std::string> &TargetHandle, ResponseWriter &response)
{
    static const char kName[] = "gettargetlinkspeed";
    server::model::FcTargetLinkSpeedReply reply;
    IMPL_ENTER(kName);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: thdl = %s", kName, __LINE__, TargetHandle ? TargetHandle->c_str() : "");
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", kName, __LINE__);
    const uint64_t portHandle = portHandleOf(PortHandle);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", kName, __LINE__);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", kName, __LINE__);
    const uint32_t targetHandle = hostHandleOf(TargetHandle);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>", kName, __LINE__);
    char speed[16] = {};
    char message[128] = {};
    const uint32_t status = KRBN_FC_PRVDR_GetTargetLinkSpeed(hostHandle, portHandle, targetHandle, speed, sizeof speed,
                                                             message, sizeof message);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setLinkSpeed(fieldText(speed));
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcTargetApiImpl::settargetlinkspeed(const Optional<std::string> &HostHandle,
                                             const Optional<std::string> &PortHandle,
                                             const Optional<std::string> &TargetHandle,
                                             const Optional<int32_t> &LinkSpeed, ResponseWriter &response)
{
    static const char kName[] = "settargetlinkspeed";
    server::model::FcTargetCommonReply reply;
    const int32_t requested = requiredInt(LinkSpeed, "LinkSpeed");
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t targetHandle = hostHandleOf(TargetHandle);
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0 && (requested < 0 || requested > 0xFFFF)) {
        // A speed code is 16 bits: a larger value is refused, not cut.
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: LinkSpeed %d out of range", kName, __LINE__, requested);
        status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (status == 0) {
        char current[16] = {};
        status = KRBN_FC_PRVDR_GetTargetLinkSpeed(hostHandle, portHandle, targetHandle, current, sizeof current,
                                                  message, sizeof message);
        if (status == 0) {
            const uint16_t code = static_cast<uint16_t>(requested);
            char wanted[16] = {};
            KRBN_FC_PRVDR_GetLinkSpeedString(code, wanted, sizeof wanted);
            if (strcmp(current, wanted) == 0) {
                KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message - 1,
                                       "Error !! Input Link Speed '%s' is same as current Link Speed.", wanted);
                status = KRBN_FC_PRVDR_INVALID_PARAMETER;
            } else {
                status = KRBN_FC_PRVDR_UpdateTargetLinkSpeed(hostHandle, portHandle, targetHandle, code, message,
                                                             sizeof message);
            }
        }
    }
    if (status != kInvalidIidma)
        statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
