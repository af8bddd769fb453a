// Reply of the ELS echo test: frame counts, last result and time.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortEchoDiagTestReply(REQ, OPT) \
    REQ(FrameSent, int32_t)                          \
    REQ(FrameReceived, int32_t)                      \
    REQ(ResponseLength, int32_t)                     \
    REQ(ElsEchoTestStatus, int32_t)                  \
    REQ(ElsEchoTestMessage, std::string)             \
    REQ(uElapsedTime, int32_t)                       \
    REQ(Status, int32_t)                             \
    REQ(ResultMessage, std::string)                  \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortEchoDiagTestReply {
    FCM_MODEL_CLASS(FcPortEchoDiagTestReply, FCM_FIELDS_FcPortEchoDiagTestReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortEchoDiagTestReply)

} // namespace server::model
