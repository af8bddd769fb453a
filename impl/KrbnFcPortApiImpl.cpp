// Implementation of the Fibre Channel port routes.
#include "impl/KrbnFcPortApiImpl.h"

#include "impl/AdapterInitializer.h"
#include "impl/ImplText.h"

#include "KrbnFcLog.h"
#include "KrbnFcProvider.h"
#include "model/FcPortDMIDataReply.h"
#include "model/FcPortInfoListReply.h"
#include "model/FcPortRDPDataReply.h"
#include "model/FcPortStatsListReply.h"
#include "model/FcPortVPDDataReply.h"
#include "model/VerifyHostPhyPortHandlesReply.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <new>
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

    // By the resolver's rule, handing nothing out.
    const KRBN_FC_PRVDR_STATUS status = KRBN_FC_PRVDR_CheckPhyPortHandle(portHandle);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: HostHandle = %u, PhyPortHandle = %llu, Status = %u", kName, __LINE__,
             hostHandle, static_cast<unsigned long long>(portHandle), status);
    const int32_t code = status == 0 ? 0 : 2;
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
    // A port gone while the listing waited is said in the answer; the
    // others are listed.
    const bool gone = status == KRBN_FC_PRVDR_NO_HBA;
    if (status != 0 && !gone) {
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
    reply.setReturnCode(gone ? static_cast<int32_t>(KRBN_FC_PRVDR_NO_HBA) : 0);
    const std::string body = compactJson(reply.toJsonObject());
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: getfcportstats response = %s", kName, __LINE__, body.c_str());
    sendJson(response, body);
    IMPL_EXIT(kName);
}

namespace {

// The port states that explain a transceiver that cannot be read.
bool sfpStateText(const char *text)
{
    static const char *const kTexts[] = {"SFP not present",      "Invalid SFP",          "Invalid SFP Speed",
                                         "Unsupported SFP Vendor", "SFP Acess Failure",    "SFP mismatched (4Gb)",
                                         "SFP mismatched (8Gb)",  "SFP installed  (4Gb)", "SFP installed  (8Gb)"};
    for (const char *t : kTexts)
        if (strcmp(text, t) == 0)
            return true;
    return false;
}

constexpr uint32_t kRdpNotSent = 0x20000075u;
constexpr size_t kSfpTextSize = 16384;

} // namespace

void KrbnFcPortApiImpl::getvpddata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                   ResponseWriter &response)
{
    static const char kName[] = "getvpddata";
    server::model::FcPortVPDDataReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    TSSR_ZELTA_VPD_LIST list = {};
    const uint32_t status = KRBN_FC_PRVDR_GetVpdData(hostHandle, portHandle, &list);
    std::vector<std::string> lines;
    if (list.Count > 0 && list.Lines != nullptr) {
        for (uint32_t i = 0; i < list.Count; i++)
            if (list.Lines[i] != nullptr) {
                lines.push_back(validUtf8(list.Lines[i]));
                free(list.Lines[i]);
            }
        free(list.Lines);
    } else {
        lines.push_back("N/A");
    }
    reply.setVPDData(lines);
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: Done Set VPDData", kName, __LINE__);
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getdmidata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                   ResponseWriter &response)
{
    static const char kName[] = "getdmidata";
    server::model::FcPortDMIDataReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    KRBN_FC_PRVDR_SFP_BLOCK block;
    memset(&block, 0, sizeof block);
    const uint32_t status = KRBN_FC_PRVDR_GetSFPData(hostHandle, portHandle, &block);
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Called  KRBN_FC_PRVDR_GetSFPData, status = %u", kName, __LINE__, status);
    std::vector<std::string> lines;
    if (status == 0) {
        char *text = static_cast<char *>(calloc(1, kSfpTextSize));
        if (text != nullptr) {
            DecodeSFPData(text, kSfpTextSize, block);
            lines = splitLines(text, kSfpTextSize);
            free(text);
        }
    } else {
        lines.push_back("N/A");
        // The port's state explains a transceiver that cannot be read;
        // a port that does not resolve reads as the status's own text.
        if (KRBN_FC_PRVDR_GetPortStatus(hostHandle, portHandle, message, sizeof message) == 0 &&
            !sfpStateText(message))
            KRBN_FC_PRVDR_Snprintf(message, sizeof message, 128, "%s", "Not able to get SFP data");
    }
    statusTextUnlessSet(status, message, sizeof message);
    reply.setSFPData(lines);
    reply.setResultMessage(fieldText(message));
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

void KrbnFcPortApiImpl::getrdpdata(const Optional<std::string> &HostHandle, const Optional<std::string> &PhyPortHandle,
                                   ResponseWriter &response)
{
    static const char kName[] = "getrdpdata";
    server::model::FcPortRDPDataReply reply;
    IMPL_ENTER(kName);
    const uint64_t portHandle = portHandleOf(PhyPortHandle);
    const uint32_t hostHandle = hostHandleOf(HostHandle);
    char message[128] = {};
    char portWwn[64] = {}, nodeWwn[64] = {}, portId[32] = {};
    std::vector<char> rdp(8192, '\0');
    uint32_t status = KRBN_FC_PRVDR_DiagnosticsRDPTest(hostHandle, portHandle, portWwn, sizeof portWwn, nodeWwn,
                                                       sizeof nodeWwn, portId, sizeof portId, rdp.data(), 8191);
    std::vector<std::string> lines;
    try {
        lines = splitLines(rdp.data(), 253);
        for (const std::string &l : lines)
            LogWrite(KRBN_LOG_DEBUG, "%s", l.c_str());
    } catch (const std::bad_alloc &) {
        lines.clear();
        status = KRBN_FC_PRVDR_NO_MEMORY;
    }
    reply.setRdpData(lines);
    reply.setPortWWN(fieldText(portWwn));
    reply.setNodeWWN(fieldText(nodeWwn));
    reply.setPortID(fieldText(portId));
    if (status == kRdpNotSent)
        KRBN_FC_PRVDR_Snprintf(message, sizeof message, 127, "%s", "Unable to send RDP request !");
    statusTextUnlessSet(status, message, sizeof message);
    reply.setResultMessage(message);
    reply.setReturnCode(static_cast<int32_t>(status));
    sendReply(kName, reply, response);
    IMPL_EXIT(kName);
}

} // namespace server::impl
