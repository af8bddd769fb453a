// Implementation of the Fibre Channel port routes.
#include "impl/KrbnFcPortApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortInfoListReply.h"
#include "model/FcPortStatsListReply.h"
#include "model/VerifyHostPhyPortHandlesReply.h"

#include <syslog.h>

#include <string>
#include <vector>

namespace server::impl {

KrbnFcPortApiImpl::KrbnFcPortApiImpl(std::shared_ptr<Pistache::Rest::Router> router) : server::api::KrbnFcPortApi(std::move(router)) {}

// PhyPortHandle selects nothing: every physical port of the host is listed.
void KrbnFcPortApiImpl::fcports(const Optional<std::string> &, ResponseWriter &response)
{
    const server::common::PortDataList ports = server::common::AdapterInitializer::instance().getPhyPortDataList();
    server::model::FcPortInfoListReply reply;
    reply.setFcPortList(ports);
    reply.setFcPortCount(static_cast<int64_t>(ports.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    syslog(LOG_DEBUG, "%s - PhyPort Data data response: %s", "KrbnFcPortApiImpl::fcports", body.c_str());
    sendJson(response, body);
}

void KrbnFcPortApiImpl::verify_host_phy_port_handles(const Optional<std::string> &HostHandle,
                                                     const Optional<std::string> &PhyPortHandle,
                                                     ResponseWriter &response)
{
    static const char kName[] = "verify_host_phy_port_handles";
    server::model::VerifyHostPhyPortHandlesReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);

    TSSR_ZELTA_PHYPORT_HANDLE *ports = nullptr;
    KRBN_FC_PRVDR_STATUS status = KRBN_FC_PRVDR_GetPhyPorts(hostHandle, &ports);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Status = %u", kName, __LINE__, status);
    int32_t code = 2;
    if (status != 0) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  MI_RESULT_FAILED !!!", kName, __LINE__);
    } else {
        for (const TSSR_ZELTA_PHYPORT_HANDLE *p = ports; p != nullptr; p = p->pNext) {
            LogWrite(KRBN_LOG_DEBUG, "%s() <%d> : HostHandle = %u, PhyPortHandle = %llu", kName, __LINE__, hostHandle,
                     static_cast<unsigned long long>(p->PhyPortHandle));
            if (p->PhyPortHandle == portHandle) {
                code = 0;
                break;
            }
        }
    }
    KRBN_FC_PRVDR_FreePhyPortsList(ports);
    reply.setReturnCode(code);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: verify_host_phy_port_handles response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

// PhyPortHandle selects nothing: the counters of every physical port.
void KrbnFcPortApiImpl::getfcportstats(const Optional<std::string> &, ResponseWriter &response)
{
    static const char kName[] = "getfcportstats";
    server::model::FcPortStatsListReply reply;
    IMPL_ENTER(kName);
    const uint32_t hostHandle = server::common::AdapterInitializer::instance().getHostHandle();
    const std::string host = std::to_string(hostHandle);

    TSSR_ZELTA_PORTSTAT *stats = nullptr;
    uint32_t count = 0;
    KRBN_FC_PRVDR_STATUS status = KRBN_FC_PRVDR_GetPortStatList(hostHandle, &stats, &count);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: uFCPortEntries= %p, uTSSRFCPortCount = %d", kName, __LINE__,
             static_cast<void *>(stats), static_cast<int>(count));
    std::vector<server::model::FcPortStatsData> entries;
    if (status != 0) {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:  Failed to get Stats !!!", kName, __LINE__);
    } else {
        LogWrite(KRBN_LOG_INFO, "%s() <%d>:", kName, __LINE__);
        for (const TSSR_ZELTA_PORTSTAT *s = stats; s != nullptr; s = s->pNext) {
            server::model::FcPortStatsData entry;
            entry.setHostHandle(host);
            entry.setPhyPortHandle(std::to_string(s->PhyPortHandle));
            entry.setControllerErrorCount(std::to_string(s->ControllerErrorCount));
            entry.setDeviceErrorCount(std::to_string(s->DeviceErrorCount));
            entry.setIOCount(std::to_string(s->IOCount));
            entry.setMegabyteCount(std::to_string(s->MegabyteCount));
            entry.setLipResetCount(std::to_string(s->LipResetCount));
            entry.setInterruptCount(std::to_string(s->InterruptCount));
            entry.setLinkFailureCount(std::to_string(s->LinkFailureCount));
            entry.setLossOfSyncCount(std::to_string(s->LossOfSyncCount));
            entry.setLossOfSignalCount(std::to_string(s->LossOfSignalCount));
            entry.setPrimitiveSeqProtocolErrorCount(std::to_string(s->PrimitiveSeqProtocolErrorCount));
            entry.setInvalidTransmissionWordCount(std::to_string(s->InvalidTransmissionWordCount));
            entry.setInvalidCRCCount(std::to_string(s->InvalidCRCCount));
            entries.push_back(entry);
        }
    }
    KRBN_FC_PRVDR_FreePortStatList(stats);
    reply.setFcPortStatsData(entries);
    reply.setFcPortStatsCount(static_cast<int32_t>(entries.size()));
    reply.setReturnCode(0);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getfcportstats response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

} // namespace server::impl
