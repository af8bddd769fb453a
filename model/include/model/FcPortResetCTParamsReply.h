// Reply of the CT, ELS echo, link status and FC ping test resets: the restored
// settings.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortResetCTParamsReply(REQ, OPT) \
    REQ(iIteration, int32_t)                          \
    REQ(iStopOnError, int32_t)                        \
    REQ(ResultMessage, std::string)                   \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortResetCTParamsReply {
    FCM_MODEL_CLASS(FcPortResetCTParamsReply, FCM_FIELDS_FcPortResetCTParamsReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortResetCTParamsReply)

} // namespace server::model
