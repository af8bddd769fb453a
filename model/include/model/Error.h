// Generic error document of a code and a message (lower-case keys).
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_Error(REQ, OPT) \
    REQ(code, int32_t)             \
    REQ(message, std::string)

namespace server::model {

class Error {
    FCM_MODEL_CLASS(Error, FCM_FIELDS_Error, ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(Error)

} // namespace server::model
