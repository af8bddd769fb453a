// Reply of the loopback test run.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortLoopbackDiagTestReply(REQ, OPT) \
    REQ(iLoopbackTestStatus, int32_t)                    \
    REQ(lCRCError, int32_t)                              \
    REQ(lDisparityError, int32_t)                        \
    REQ(lFrameLengthError, int32_t)                      \
    REQ(ResultMessage, std::string)                      \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortLoopbackDiagTestReply {
    FCM_MODEL_CLASS(FcPortLoopbackDiagTestReply, FCM_FIELDS_FcPortLoopbackDiagTestReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortLoopbackDiagTestReply)

} // namespace server::model
