// Reply of the FC ping test.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortPingDiagTestReply(REQ, OPT) \
    REQ(FCPortInstanceID, std::string)               \
    REQ(uElapsedTime, int32_t)                       \
    REQ(Message, std::string)                        \
    REQ(ResultMessage, std::string)                  \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortPingDiagTestReply {
    FCM_MODEL_CLASS(FcPortPingDiagTestReply, FCM_FIELDS_FcPortPingDiagTestReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortPingDiagTestReply)

} // namespace server::model
