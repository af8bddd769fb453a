// Reply of the congestion-management status of one target.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcTargetPLWTStatusReply(REQ, OPT) \
    REQ(NodeName, std::string)                       \
    REQ(PortName, std::string)                       \
    REQ(PortID, std::string)                         \
    REQ(CongestionCurrentState, std::string)         \
    REQ(SecondsSinceLastEvent, std::string)          \
    REQ(LinkIntegrityEvents, std::string)            \
    REQ(VirtualLane, std::string)                    \
    REQ(IOThrottling, std::string)                   \
    REQ(ReturnCode, int32_t)                         \
    REQ(ResultMessage, std::string)

namespace server::model {

class FcTargetPLWTStatusReply {
    FCM_MODEL_CLASS(FcTargetPLWTStatusReply, FCM_FIELDS_FcTargetPLWTStatusReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcTargetPLWTStatusReply)

} // namespace server::model
