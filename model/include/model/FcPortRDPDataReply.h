// Reply of the RDP read: the port's names and the decoded report lines.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortRDPDataReply(REQ, OPT) \
    OPT(PortWWN, std::string, portWWNIsSet)     \
    OPT(NodeWWN, std::string, nodeWWNIsSet)     \
    OPT(PortID, std::string, portIDIsSet)       \
    REQ(RdpData, std::vector<std::string>)      \
    REQ(ResultMessage, std::string)             \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortRDPDataReply {
    FCM_MODEL_CLASS(FcPortRDPDataReply, FCM_FIELDS_FcPortRDPDataReply, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortRDPDataReply)

} // namespace server::model
