// Common reply of the port operations that change or save something.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortOperationCommonReply(REQ, OPT) \
    OPT(ResultMessage, std::string, resultMessageIsSet) \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortOperationCommonReply {
    FCM_MODEL_CLASS(FcPortOperationCommonReply, FCM_FIELDS_FcPortOperationCommonReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortOperationCommonReply)

} // namespace server::model
