// Reply of the congestion-management statistics of one target. "Message" tells
// whether the target's record was found; "ReturnCode" and "ResultMessage"
// report the state query.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcTargetPLWTStatisticsReply(REQ, OPT) \
    REQ(Message, std::string)                            \
    REQ(NodeName, std::string)                           \
    REQ(PortName, std::string)                           \
    REQ(PortID, std::string)                             \
    REQ(TimeStamp, std::string)                          \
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
    REQ(CongestionClearCount, std::string)               \
    REQ(CongestionLostCreditCount, std::string)          \
    REQ(CongestionCreditStallCount, std::string)         \
    REQ(CongestionOversubscriptionCount, std::string)    \
    REQ(CongestionDeviceSpecificCount, std::string)      \
    REQ(PUNCount, std::string)                           \
    REQ(PUNClearCount, std::string)                      \
    REQ(ReturnCode, int32_t)                             \
    REQ(ResultMessage, std::string)

namespace server::model {

class FcTargetPLWTStatisticsReply {
    FCM_MODEL_CLASS(FcTargetPLWTStatisticsReply, FCM_FIELDS_FcTargetPLWTStatisticsReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcTargetPLWTStatisticsReply)

} // namespace server::model
