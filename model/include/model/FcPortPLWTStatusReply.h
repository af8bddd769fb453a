// Reply of the port congestion-management status check.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortPLWTStatusReply(REQ, OPT)    \
    REQ(NodeName, std::string)                        \
    REQ(PortName, std::string)                        \
    REQ(PortID, std::string)                          \
    REQ(HBAStatus, std::string)                       \
    REQ(CongestionCurrentState, std::string)          \
    REQ(CongestionSeverity, std::string)              \
    REQ(SecondsSinceLastEvent, std::string)           \
    REQ(FabricConnectionFlags, std::string)           \
    REQ(LinkIntegrityEvents, std::string)             \
    REQ(DeliveryNotificationEvents, std::string)      \
    OPT(VirtualLane, std::string, isVirtualLaneSet)   \
    OPT(IOThrottling, std::string, isIOThrottlingSet) \
    REQ(ResultMessage, std::string)                   \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortPLWTStatusReply {
    FCM_MODEL_CLASS(FcPortPLWTStatusReply, FCM_FIELDS_FcPortPLWTStatusReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortPLWTStatusReply)

} // namespace server::model
