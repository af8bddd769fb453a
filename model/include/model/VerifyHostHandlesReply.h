// Reply of the host handle check.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_VerifyHostHandlesReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)

namespace server::api {

class VerifyHostHandlesReply {
    FCM_MODEL_CLASS(VerifyHostHandlesReply, FCM_FIELDS_VerifyHostHandlesReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(VerifyHostHandlesReply)

} // namespace server::api
