// Counter keys of the congestion statistics replies, from the provider's
// records.
#include "impl/CongestionReplies.h"

#include "impl/ImplText.h"

#include "KrbnFcLog.h"

#include <cstring>
#include <string>

namespace server::impl {

namespace {

using server::model::FcPortPLWTStatisticsReply;
using server::model::FcTargetPLWTStatisticsReply;
using PortSetter = void (FcPortPLWTStatisticsReply::*)(const std::string &);
using TargetSetter = void (FcTargetPLWTStatisticsReply::*)(const std::string &);

// Record counter, its name in the log and the reply key it fills.
struct PortCounter {
    uint64_t TSSR_ZELTA_PORT_PLWT_STATS::*field;
    const char *name;
    PortSetter set;
};

#define PORT_COUNTER(field, key) {&TSSR_ZELTA_PORT_PLWT_STATS::field, #field, &FcPortPLWTStatisticsReply::set##key}
const PortCounter kPortCounters[] = {
    PORT_COUNTER(CongestionAlarm, CongestionAlarmCount),
    PORT_COUNTER(CongestionWarning, CongestionWarningCount),
    PORT_COUNTER(ClearedCongestionCount, ClearedCongestionCount),
    PORT_COUNTER(ThrottledUpCount, ThrottledUpCount),
    PORT_COUNTER(ThrottledDownCount, ThrottledDownCount),
    PORT_COUNTER(BottomOutCount, BottomOutCount),
    PORT_COUNTER(ReturnedBusyCount, ReturnedBusyCount),
    PORT_COUNTER(LinkFailureCount, LinkFailureCount),
    PORT_COUNTER(LinkUnknownEvent, LinkUnknownEvent),
    PORT_COUNTER(LossOfSyncCount, LossOfSyncCount),
    PORT_COUNTER(LossOfSignalCount, LossOfSignalCount),
    PORT_COUNTER(LinkDeviceSpecificEvent, LinkDeviceSpecificEvent),
    PORT_COUNTER(PrimitiveSeqProtocolErrorCount, PrimitiveSeqProtocolErrorCount),
    PORT_COUNTER(InvalidTransmissionWordCount, InvalidTransmissionWordCount),
    PORT_COUNTER(InvalidCRCCount, InvalidCRCCount),
    PORT_COUNTER(DeliveryFailureUnknownCount, DeliveryFailureUnknownCount),
    PORT_COUNTER(DeliveryTimeoutCount, DeliveryTimeoutCount),
    PORT_COUNTER(DeliveryUnableToRouteCount, DeliveryUnableToRouteCount),
    PORT_COUNTER(DeliveryFailureDeviceSpecificCount, DeliveryFailureDeviceSpecificCount),
    PORT_COUNTER(PeerCongestionClearCount, CongestionClearCount),
    PORT_COUNTER(PeerCongestionLostCreditCount, CongestionLostCreditCount),
    PORT_COUNTER(PeerCongestionCreditStallCount, CongestionCreditStallCount),
    PORT_COUNTER(PeerCongestionOversubscriptionCount, CongestionOversubscriptionCount),
    PORT_COUNTER(PeerCongestionDeviceSpecificCount, CongestionDeviceSpecificCount),
};
#undef PORT_COUNTER

struct TargetCounter {
    uint64_t TSSR_ZELTA_TARGET_PLWT_STATS::*field;
    TargetSetter set;
};

// A target's four delivery-failure counters are not reported.
#define TARGET_COUNTER(field, key) {&TSSR_ZELTA_TARGET_PLWT_STATS::field, &FcTargetPLWTStatisticsReply::set##key}
const TargetCounter kTargetCounters[] = {
    TARGET_COUNTER(ClearedCongestionCount, ClearedCongestionCount),
    TARGET_COUNTER(ThrottledUpCount, ThrottledUpCount),
    TARGET_COUNTER(ThrottledDownCount, ThrottledDownCount),
    TARGET_COUNTER(BottomOutCount, BottomOutCount),
    TARGET_COUNTER(ReturnedBusyCount, ReturnedBusyCount),
    TARGET_COUNTER(LinkFailureCount, LinkFailureCount),
    TARGET_COUNTER(LinkUnknownEvent, LinkUnknownEvent),
    TARGET_COUNTER(LossOfSyncCount, LossOfSyncCount),
    TARGET_COUNTER(LossOfSignalCount, LossOfSignalCount),
    TARGET_COUNTER(LinkDeviceSpecificEvent, LinkDeviceSpecificEvent),
    TARGET_COUNTER(PrimitiveSeqProtocolErrorCount, PrimitiveSeqProtocolErrorCount),
    TARGET_COUNTER(InvalidTransmissionWordCount, InvalidTransmissionWordCount),
    TARGET_COUNTER(InvalidCRCCount, InvalidCRCCount),
    TARGET_COUNTER(PeerCongestionClearCount, CongestionClearCount),
    TARGET_COUNTER(PeerCongestionLostCreditCount, CongestionLostCreditCount),
    TARGET_COUNTER(PeerCongestionCreditStallCount, CongestionCreditStallCount),
    TARGET_COUNTER(PeerCongestionOversubscriptionCount, CongestionOversubscriptionCount),
    TARGET_COUNTER(PeerCongestionDeviceSpecificCount, CongestionDeviceSpecificCount),
    TARGET_COUNTER(PUNCount, PUNCount),
    TARGET_COUNTER(PUNClearCount, PUNClearCount),
};
#undef TARGET_COUNTER

void logText(const char *name, const char *field, const std::string &text)
{
    const std::string label = std::string("stats.") + field;
    LogWrite(KRBN_LOG_INFO, "%s() <%d>: %-42s= %s", name, __LINE__, label.c_str(), text.c_str());
}

} // namespace

void setPortPLWTCounters(FcPortPLWTStatisticsReply &reply, const TSSR_ZELTA_PORT_PLWT_STATS &stats, uint32_t status)
{
    const bool unknown = status == KRBN_FC_PRVDR_PLWT_DISABLED || status == KRBN_FC_PRVDR_SCM_FABRIC_UNAVAILABLE;
    const bool absent = strncmp(stats.CongestionCurrentState, "N/A", sizeof stats.CongestionCurrentState) == 0;
    for (const PortCounter &c : kPortCounters)
        (reply.*c.set)(unknown ? "Unknown" : absent ? "N/A" : std::to_string(stats.*c.field));
}

void setTargetPLWTCounters(FcTargetPLWTStatisticsReply &reply, const TSSR_ZELTA_TARGET_PLWT_STATS *node)
{
    for (const TargetCounter &c : kTargetCounters)
        (reply.*c.set)(node != nullptr ? std::to_string(node->*c.field) : "N/A");
}

void logPortPLWTStats(const char *name, const TSSR_ZELTA_PORT_PLWT_STATS &stats)
{
    logText(name, "PortName", wwnText(stats.PortName));
    logText(name, "NodeName", wwnText(stats.NodeName));
    logText(name, "TimeStamp", fieldText(stats.TimeStamp));
    logText(name, "Message", fieldText(stats.Message));
    logText(name, "HBAStatus", fieldText(stats.HBAStatus));
    logText(name, "PortID", fieldText(stats.PortID));
    for (const PortCounter &c : kPortCounters) {
        const std::string label = std::string("stats.") + c.name;
        LogWrite(KRBN_LOG_INFO, "%s() <%d>: %-42s= %llu", name, __LINE__, label.c_str(),
                 static_cast<unsigned long long>(stats.*c.field));
    }
}

} // namespace server::impl
