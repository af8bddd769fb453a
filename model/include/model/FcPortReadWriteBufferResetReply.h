// Reply of the read/write buffer test reset: the restored settings.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortReadWriteBufferResetReply(REQ, OPT) \
    REQ(iNumberOfTest, int32_t)                              \
    REQ(iTestIncrement, int32_t)                             \
    REQ(iPatternType, int32_t)                               \
    REQ(iDataSize, int32_t)                                  \
    REQ(acTestPattern, std::string)                          \
    REQ(ResultMessage, std::string)                          \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortReadWriteBufferResetReply {
    FCM_MODEL_CLASS(FcPortReadWriteBufferResetReply, FCM_FIELDS_FcPortReadWriteBufferResetReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortReadWriteBufferResetReply)

} // namespace server::model
