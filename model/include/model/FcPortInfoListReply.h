// Reply of the port listing: status, count and one record per port.
#pragma once

#include "model/FcPortData.h"

// "ReturnCode" is 64 bits wide here, 32 in the other port replies.
#define FCM_FIELDS_FcPortInfoListReply(REQ, OPT) \
    REQ(ReturnCode, int64_t)                     \
    REQ(FcPortCount, int64_t)                    \
    OPT(FcPortList, std::vector<FcPortData>, fcPortListIsSet)

namespace server::model {

class FcPortInfoListReply {
    FCM_MODEL_CLASS(FcPortInfoListReply, FCM_FIELDS_FcPortInfoListReply, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortInfoListReply)

} // namespace server::model
