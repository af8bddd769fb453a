// FcPortGetFECmodeReply: definitions derived from its key list in model/FcPortGetFECmodeReply.h.
#include "model/FcPortGetFECmodeReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortGetFECmodeReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortGetFECmodeReply)

} // namespace server::model
