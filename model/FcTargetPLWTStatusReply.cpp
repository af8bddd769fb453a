// FcTargetPLWTStatusReply: definitions derived from its key list in model/FcTargetPLWTStatusReply.h.
#include "model/FcTargetPLWTStatusReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetPLWTStatusReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcTargetPLWTStatusReply)

} // namespace server::model
