// Reply of the port D-Port setting read; "Value" carries the outcome.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortGetDPortReply(REQ, OPT)        \
    REQ(Value, std::string)                             \
    OPT(ResultMessage, std::string, resultMessageIsSet) \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortGetDPortReply {
    FCM_MODEL_CLASS(FcPortGetDPortReply, FCM_FIELDS_FcPortGetDPortReply, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortGetDPortReply)

} // namespace server::model
