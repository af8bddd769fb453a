// Outcome of a change to an adapter. Written through to_json only.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcAdapterOperationCommonReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)                               \
    OPT(ResultMessage, std::string, isResultMessageSet)

namespace server::model {

class FcAdapterOperationCommonReply {
    FCM_MODEL_CLASS(FcAdapterOperationCommonReply, FCM_FIELDS_FcAdapterOperationCommonReply,
                    ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(FcAdapterOperationCommonReply)

} // namespace server::model
