// Reply of the target listing: status, count and one record per target.
#pragma once

#include "model/FcTargetData.h"

// "ReturnCode" is 64 bits wide here, 32 in the other target replies.
#define FCM_FIELDS_FcTargetInfoListReply(REQ, OPT)                  \
    REQ(ReturnCode, int64_t)                                        \
    REQ(FcTargetCount, int64_t)                                     \
    OPT(FcTargetList, std::vector<FcTargetData>, isFcTargetListSet)

namespace server::model {

class FcTargetInfoListReply {
    FCM_MODEL_CLASS(FcTargetInfoListReply, FCM_FIELDS_FcTargetInfoListReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcTargetInfoListReply)

} // namespace server::model
