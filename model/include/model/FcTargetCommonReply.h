// Plain result of the target operations that return only a status: the link
// speed change and the handle check.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcTargetCommonReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)                     \
    REQ(ResultMessage, std::string)

namespace server::model {

class FcTargetCommonReply {
    FCM_MODEL_CLASS(FcTargetCommonReply, FCM_FIELDS_FcTargetCommonReply, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcTargetCommonReply)

} // namespace server::model
