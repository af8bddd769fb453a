// FcPortNVMeBootConfigReply: definitions derived from its key list in model/FcPortNVMeBootConfigReply.h.
#include "model/FcPortNVMeBootConfigReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortNVMeBootConfigReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortNVMeBootConfigReply)

} // namespace server::model
