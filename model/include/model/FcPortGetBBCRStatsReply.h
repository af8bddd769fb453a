// Reply of the buffer-to-buffer credit recovery read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortGetBBCRStatsReply(REQ, OPT)                            \
    REQ(BBCRRecoveryStatus, std::string)                                        \
    REQ(BBCRRecoveryConfigured, std::string)                                    \
    REQ(BBCRRecoveryState, std::string)                                         \
    REQ(BBCRRecoveryNegotiated, std::string)                                    \
    OPT(BBCRRecoveryOfflineReason, std::string, bBCRRecoveryOfflineReasonIsSet) \
    REQ(ResultMessage, std::string)                                             \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortGetBBCRStatsReply {
    FCM_MODEL_CLASS(FcPortGetBBCRStatsReply, FCM_FIELDS_FcPortGetBBCRStatsReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortGetBBCRStatsReply)

} // namespace server::model
