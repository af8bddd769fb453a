// FcTargetInfoListReply: definitions derived from its key list in model/FcTargetInfoListReply.h.
#include "model/FcTargetInfoListReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetInfoListReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcTargetInfoListReply)

} // namespace server::model
