// FcPortGetDPortReply: definitions derived from its key list in model/FcPortGetDPortReply.h.
#include "model/FcPortGetDPortReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortGetDPortReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortGetDPortReply)

} // namespace server::model
