// Reply of the loopback test reset: the restored settings.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortResetLoopbackReply(REQ, OPT) \
    REQ(iNumberOfTest, int32_t)                       \
    REQ(iTestType, int32_t)                           \
    REQ(iPatternType, int32_t)                        \
    REQ(iLoopBackType, int32_t)                       \
    REQ(iDataSize, int32_t)                           \
    REQ(acTestPattern, std::string)                   \
    REQ(ResultMessage, std::string)                   \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortResetLoopbackReply {
    FCM_MODEL_CLASS(FcPortResetLoopbackReply, FCM_FIELDS_FcPortResetLoopbackReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortResetLoopbackReply)

} // namespace server::model
