// Reply of the port congestion-management profile read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortPLWTProfileReply(REQ, OPT)   \
    REQ(NodeName, std::string)                        \
    REQ(PortName, std::string)                        \
    REQ(PortID, std::string)                          \
    REQ(PLWTConfigurationStatus, std::string)         \
    REQ(PLWTCongestionProfileManagement, std::string) \
    REQ(PLWTCongestionProfileActivation, std::string) \
    REQ(ResultMessage, std::string)                   \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortPLWTProfileReply {
    FCM_MODEL_CLASS(FcPortPLWTProfileReply, FCM_FIELDS_FcPortPLWTProfileReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortPLWTProfileReply)

} // namespace server::model
