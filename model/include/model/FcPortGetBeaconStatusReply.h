// Reply of the port beacon read.
#pragma once

#include "model/ModelPattern.h"

// "BeaconStatus" holds the value the operation passes on from the provider:
// 1 on, 2 off, 0 unknown or failed.
#define FCM_FIELDS_FcPortGetBeaconStatusReply(REQ, OPT) \
    REQ(BeaconStatus, int32_t)                          \
    OPT(ResultMessage, std::string, resultMessageIsSet) \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortGetBeaconStatusReply {
    FCM_MODEL_CLASS(FcPortGetBeaconStatusReply, FCM_FIELDS_FcPortGetBeaconStatusReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortGetBeaconStatusReply)

} // namespace server::model
