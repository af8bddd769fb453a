// Reply of the host and physical-port handle check.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_VerifyHostPhyPortHandlesReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)

namespace server::model {

class VerifyHostPhyPortHandlesReply {
    FCM_MODEL_CLASS(VerifyHostPhyPortHandlesReply, FCM_FIELDS_VerifyHostPhyPortHandlesReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(VerifyHostPhyPortHandlesReply)

} // namespace server::model
