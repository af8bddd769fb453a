// Reply of the port congestion-management statistics; every counter is text, so
// a word can stand in its place.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortPLWTStatisticsReply(REQ, OPT)   \
    REQ(NodeName, std::string)                           \
    REQ(PortName, std::string)                           \
    REQ(PortID, std::string)                             \
    REQ(HBAStatus, std::string)                          \
    REQ(TimeStamp, std::string)                          \
    REQ(CongestionAlarmCount, std::string)               \
    REQ(CongestionWarningCount, std::string)             \
    REQ(ClearedCongestionCount, std::string)             \
    REQ(ThrottledUpCount, std::string)                   \
    REQ(ThrottledDownCount, std::string)                 \
    REQ(BottomOutCount, std::string)                     \
    REQ(ReturnedBusyCount, std::string)                  \
    REQ(LinkFailureCount, std::string)                   \
    REQ(LinkUnknownEvent, std::string)                   \
    REQ(LossOfSyncCount, std::string)                    \
    REQ(LossOfSignalCount, std::string)                  \
    REQ(LinkDeviceSpecificEvent, std::string)            \
    REQ(PrimitiveSeqProtocolErrorCount, std::string)     \
    REQ(InvalidTransmissionWordCount, std::string)       \
    REQ(InvalidCRCCount, std::string)                    \
    REQ(DeliveryFailureUnknownCount, std::string)        \
    REQ(DeliveryTimeoutCount, std::string)               \
    REQ(DeliveryUnableToRouteCount, std::string)         \
    REQ(DeliveryFailureDeviceSpecificCount, std::string) \
    REQ(CongestionClearCount, std::string)               \
    REQ(CongestionLostCreditCount, std::string)          \
    REQ(CongestionCreditStallCount, std::string)         \
    REQ(CongestionOversubscriptionCount, std::string)    \
    REQ(CongestionDeviceSpecificCount, std::string)      \
    OPT(ResultMessage, std::string, isResultMessageSet)  \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortPLWTStatisticsReply {
    FCM_MODEL_CLASS(FcPortPLWTStatisticsReply, FCM_FIELDS_FcPortPLWTStatisticsReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortPLWTStatisticsReply)

} // namespace server::model
