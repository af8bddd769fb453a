// Outcome of the host and adapter handle check.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_VerifyHostAdapterHandlesReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)

namespace server::helpers {

class VerifyHostAdapterHandlesReply {
    FCM_MODEL_CLASS(VerifyHostAdapterHandlesReply, FCM_FIELDS_VerifyHostAdapterHandlesReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(VerifyHostAdapterHandlesReply)

} // namespace server::helpers
