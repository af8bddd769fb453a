// FcPortResetLoopbackReply: definitions derived from its key list in model/FcPortResetLoopbackReply.h.
#include "model/FcPortResetLoopbackReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortResetLoopbackReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortResetLoopbackReply)

} // namespace server::model
