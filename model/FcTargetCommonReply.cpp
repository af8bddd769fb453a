// FcTargetCommonReply: definitions derived from its key list in model/FcTargetCommonReply.h.
#include "model/FcTargetCommonReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetCommonReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcTargetCommonReply)

} // namespace server::model
