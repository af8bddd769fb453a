// Port feature routes: beacon, credit recovery, FEC and its statistics, and
// the D-Port setting.
#include "impl/KrbnFcPortApiImpl.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortGetBBCRStatsReply.h"
#include "model/FcPortGetBeaconStatusReply.h"
#include "model/FcPortGetDPortReply.h"
#include "model/FcPortGetFECStatsReply.h"
#include "model/FcPortGetFECmodeReply.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace server::impl {

namespace {

constexpr uint32_t kUnsupportedHba = 121;
const char kRebootText[] = "Opertion Successful ! Reboot the machine !!";

// Credit recovery change shared by the enable and disable routes.
void setBBCR(const char *name, uint32_t hostHandle, uint64_t portHandle, uint8_t enable, uint8_t count,
             ResponseWriter &response)
{
    char message[128] = {};
    uint32_t status = checkLocalHost(name, hostHandle);
    if (status == 0)
        status = KRBN_FC_PRVDR_SetBBCSupportInfo(hostHandle, portHandle, enable, count);
    if (status == 0)
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message, "%s", kRebootText);
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(name, status, message, response);
}

} // namespace

void KrbnFcPortApiImpl::disablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                    ResponseWriter &response)
{
    static const char kName[] = "disablebbcr";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    setBBCR(kName, hostHandle, portHandle, 0, 0, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::enablebbcr(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                   const Optional<std::string> &BBCreditRecoveryCount, ResponseWriter &response)
{
    static const char kName[] = "enablebbcr";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    if (!BBCreditRecoveryCount)
        throw std::invalid_argument("BBCreditRecoveryCount is NULL");
    const unsigned long count = std::stoul(*BBCreditRecoveryCount, nullptr, 10);
    if (count > 255) {
        // A count the adapter cannot hold is refused, not narrowed.
        char message[128] = {};
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: BBCreditRecoveryCount %lu out of range", kName, __LINE__, count);
        statusTextUnlessSet(KRBN_FC_PRVDR_INVALID_PARAMETER, message, sizeof message);
        sendPortCommonReply(kName, KRBN_FC_PRVDR_INVALID_PARAMETER, message, response);
    } else {
        setBBCR(kName, hostHandle, portHandle, 1, static_cast<uint8_t>(count), response);
    }
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getbbcrstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                     ResponseWriter &response)
{
    static const char kName[] = "getbbcrstats";
    server::model::FcPortGetBBCRStatsReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    char reason[128] = {};
    uint8_t option = 0, configured = 0, state = 0, negotiated = 0;
    const uint32_t status = KRBN_FC_PRVDR_GetBBCSupportInfoEx(hostHandle, portHandle, &option, &configured, &state,
                                                              &negotiated, reason, sizeof reason);
    statusTextUnlessSet(status, message, sizeof message);
    if (reason[0] == '\0')
        KRBN_FC_PRVDR_Snprintf(reason, sizeof reason, 127, "%s", "N/A");
    char texts[4][32] = {};
    if (status == 0) {
        KRBN_FC_PRVDR_Snprintf(texts[0], 32, 31, "%s", option != 0 ? "Enabled" : "Disabled");
        KRBN_FC_PRVDR_Snprintf(texts[1], 32, 31, "%u", configured);
        KRBN_FC_PRVDR_Snprintf(texts[2], 32, 31, "%s", state != 0 ? "Online" : "Offline");
        KRBN_FC_PRVDR_Snprintf(texts[3], 32, 31, "%u", negotiated);
    } else {
        for (auto &t : texts)
            KRBN_FC_PRVDR_Snprintf(t, 32, 31, "%s", status == kUnsupportedHba ? "N/A" : "Failed to retrieve value");
    }
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: bbcrStatus = %s, bbcrConfigured = %s, bbcrState = %s, bbcrNegotiated = %s",
             kName, __LINE__, texts[0], texts[1], texts[2], texts[3]);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    reply.setBBCRRecoveryStatus(texts[0]);
    reply.setBBCRRecoveryConfigured(texts[1]);
    reply.setBBCRRecoveryState(texts[2]);
    reply.setBBCRRecoveryNegotiated(texts[3]);
    reply.setBBCRRecoveryOfflineReason(fieldText(reason));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getbbcrstats response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getbeaconstatus(const Optional<std::string> &HostHandle,
                                        const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "getbeaconstatus";
    server::model::FcPortGetBeaconStatusReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: Calling KRBN_FC_PRVDR_GetAdapterBeaconStatus, fcPortHandle = %u", kName,
             __LINE__, static_cast<uint32_t>(portHandle));
    uint32_t state = 0;
    const uint32_t status = KRBN_FC_PRVDR_GetAdapterBeaconStatus(hostHandle, portHandle, &state);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: Called KRBN_FC_PRVDR_GetAdapterBeaconStatus, status = %u", kName, __LINE__,
             status);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setReturnCode(static_cast<int32_t>(status));
    reply.setResultMessage(message);
    reply.setBeaconStatus(static_cast<int32_t>(state));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getbeaconstatus response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::updatebeaconstatus(const Optional<std::string> &HostHandle,
                                           const Optional<std::string> &PhyPortHandle,
                                           const Optional<int32_t> &BeaconStatus, ResponseWriter &response)
{
    static const char kName[] = "updatebeaconstatus";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t state = static_cast<uint32_t>(requiredInt(BeaconStatus, "BeaconStatus"));
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: Calling KRBN_FC_PRVDR_UpdateAdapterBeaconStatus, fcPortHandle = %u",
                 kName, __LINE__, static_cast<uint32_t>(portHandle));
        status = KRBN_FC_PRVDR_UpdateAdapterBeaconStatus(hostHandle, portHandle, state);
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: Called KRBN_FC_PRVDR_UpdateAdapterBeaconStatus, status = %u", kName,
                 __LINE__, status);
    }
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(kName, status, message, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getfecmode(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                   ResponseWriter &response)
{
    static const char kName[] = "getfecmode";
    server::model::FcPortGetFECmodeReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    uint32_t mode = 0;
    const uint32_t status = KRBN_FC_PRVDR_GetFECSupportInfo(hostHandle, portHandle, &mode);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setReturnCode(static_cast<int32_t>(status));
    reply.setMode(static_cast<int32_t>(mode));
    reply.setResultMessage(message);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getfecmode response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::updatefecmode(const Optional<std::string> &HostHandle,
                                      const Optional<std::string> &PhyPortHandle, const Optional<int32_t> &Mode,
                                      ResponseWriter &response)
{
    static const char kName[] = "updatefecmode";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const uint32_t mode = static_cast<uint32_t>(requiredInt(Mode, "Mode"));
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0)
        status = KRBN_FC_PRVDR_SetFECSupportInfo(hostHandle, portHandle, mode);
    statusTextUnlessSet(status, message, sizeof message);
    if (status == 0)
        KRBN_FC_PRVDR_StrAppend(message, sizeof message, "! Reboot the machine!!", sizeof message - strlen(message) - 1);
    sendPortCommonReply(kName, status, message, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getfecstats(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                    ResponseWriter &response)
{
    static const char kName[] = "getfecstats";
    server::model::FcPortGetFECStatsReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 0;
    const uint32_t status = KRBN_FC_PRVDR_GetFWPrivateStats(hostHandle, portHandle, &stats, &count);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: KRBN_FC_PRVDR_GetFWPrivateStats status = %u", kName, __LINE__, status);
    std::vector<std::string> names, values;
    if (count > 0 && stats != nullptr) {
        LogWrite(KRBN_LOG_DEBUG, "uSize = %u", count);
        for (uint32_t i = 0; i < count; i++) {
            names.push_back(fieldText(stats[i].Name, 255));
            values.push_back(std::to_string(stats[i].Value));
        }
    } else {
        names.push_back("N/A");
        values.push_back("N/A");
    }
    if (stats != nullptr)
        ZELTA_FreeMem(stats);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setStatsNames(names);
    reply.setStatsValues(values);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getfecstats response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::resetfeccountersphyport(const Optional<std::string> &HostHandle,
                                                const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "resetfeccountersphyport";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0) {
        status = KRBN_FC_PRVDR_ResetFECCounters(hostHandle, portHandle);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: KRBN_FC_PRVDR_ResetFECCounters status = %u", kName, __LINE__, status);
    }
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(kName, status, message, response);
    IMPL_EXIT(kName);
}

// "ReturnCode" carries the provider's status; the setting stands in
// "Value" only when it was read.
void KrbnFcPortApiImpl::getdport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                 ResponseWriter &response)
{
    static const char kName[] = "getdport";
    server::model::FcPortGetDPortReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    char value[32] = {};
    uint32_t setting = 0;
    const uint32_t status = KRBN_FC_PRVDR_CheckAdapterDPortOption(hostHandle, portHandle, &setting);
    if (status == 0)
        KRBN_FC_PRVDR_Snprintf(value, sizeof value, 31, "%u", setting);
    else
        KRBN_FC_PRVDR_Snprintf(value, sizeof value, 31, "%s", "N/A");
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setValue(value);
    reply.setReturnCode(static_cast<int32_t>(status));
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getdport response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::updatedport(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                    const Optional<int32_t> &Value, ResponseWriter &response)
{
    static const char kName[] = "updatedport";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    const int32_t value = requiredInt(Value, "Value");
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0 && value != 0 && value != 1) {
        // Only 0 (disable) and 1 (enable) are settings; nothing is narrowed.
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: D-Port value %d refused", kName, __LINE__, value);
        status = KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    if (status == 0)
        status = KRBN_FC_PRVDR_ConfigureAdapterDPortSettings(hostHandle, portHandle, static_cast<uint8_t>(value), 0);
    if (status == 0) {
        uint8_t reboot = 0;
        const uint32_t rebootStatus = ZELTA_IsRebootRequired(&reboot);
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, sizeof message, "%s",
                               rebootStatus != 0 || reboot == 1 ? "Operation Successful. Reboot the machine."
                                                                : "Operation Successful.");
    }
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(kName, status, message, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::resetnvramphyport(const Optional<std::string> &HostHandle,
                                          const Optional<std::string> &PhyPortHandle, ResponseWriter &response)
{
    static const char kName[] = "resetnvramphyport";
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    uint32_t status = checkLocalHost(kName, hostHandle);
    if (status == 0) {
        status = KRBN_FC_PRVDR_RestoreDefaultNvram(hostHandle, portHandle);
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: KRBN_FC_PRVDR_RestoreDefaultNvram status = %u", kName, __LINE__, status);
    }
    if (status == 0)
        status = successWithRebootCheck(message, sizeof message, "Operation Successful!! Reboot is required !!");
    statusTextUnlessSet(status, message, sizeof message);
    sendPortCommonReply(kName, status, message, response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
