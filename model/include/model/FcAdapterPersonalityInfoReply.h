// Reply of the adapter personality read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcAdapterPersonalityInfoReply(REQ, OPT) \
    OPT(ReturnCode, int32_t, isReturnCodeSet)              \
    OPT(ResultMessage, std::string, isResultMessageSet)    \
    OPT(PersonalityType, std::string, isPersonalityTypeSet)

namespace server::model {

class FcAdapterPersonalityInfoReply {
    FCM_MODEL_CLASS(FcAdapterPersonalityInfoReply, FCM_FIELDS_FcAdapterPersonalityInfoReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcAdapterPersonalityInfoReply)

} // namespace server::model
