// Reply of the host synchronisation.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcHostCommonReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)                   \
    REQ(ResultMessage, std::string)

namespace server::api {

class FcHostCommonReply {
    FCM_MODEL_CLASS(FcHostCommonReply, FCM_FIELDS_FcHostCommonReply, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcHostCommonReply)

} // namespace server::api
