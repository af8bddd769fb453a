// Reply of the host request: status and the host description.
#pragma once

#include "model/HostInfo.h"

// "ReturnCode" is 64 bits wide here, 32 in the other host replies.
#define FCM_FIELDS_HostInfoReply(REQ, OPT) \
    REQ(ReturnCode, int64_t)               \
    REQ(HostInfo, HostInfo)

namespace server::model {

class HostInfoReply {
    FCM_MODEL_CLASS(HostInfoReply, FCM_FIELDS_HostInfoReply, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(HostInfoReply)

} // namespace server::model
