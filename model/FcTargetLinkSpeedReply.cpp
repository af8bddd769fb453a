// FcTargetLinkSpeedReply: definitions derived from its key list in model/FcTargetLinkSpeedReply.h.
#include "model/FcTargetLinkSpeedReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetLinkSpeedReply)

} // namespace server::model
