// Reply of the target link speed query; the speed as a word.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcTargetLinkSpeedReply(REQ, OPT) \
    REQ(LinkSpeed, std::string)                     \
    REQ(ReturnCode, int32_t)                        \
    REQ(ResultMessage, std::string)

namespace server::model {

class FcTargetLinkSpeedReply {
    FCM_MODEL_CLASS(FcTargetLinkSpeedReply, FCM_FIELDS_FcTargetLinkSpeedReply,
                    ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(FcTargetLinkSpeedReply)

} // namespace server::model
