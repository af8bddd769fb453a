// Reply of the CT command test.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortCTCommandReply(REQ, OPT) \
    REQ(uElapsedTime, int32_t)                    \
    REQ(ResultMessage, std::string)               \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortCTCommandReply {
    FCM_MODEL_CLASS(FcPortCTCommandReply, FCM_FIELDS_FcPortCTCommandReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortCTCommandReply)

} // namespace server::model
