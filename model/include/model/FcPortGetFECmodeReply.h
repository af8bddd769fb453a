// Reply of the port FEC mode read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortGetFECmodeReply(REQ, OPT)      \
    REQ(Mode, int32_t)                                  \
    OPT(ResultMessage, std::string, resultMessageIsSet) \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortGetFECmodeReply {
    FCM_MODEL_CLASS(FcPortGetFECmodeReply, FCM_FIELDS_FcPortGetFECmodeReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortGetFECmodeReply)

} // namespace server::model
