// FcPortPLWTStatusReply: definitions derived from its key list in model/FcPortPLWTStatusReply.h.
#include "model/FcPortPLWTStatusReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortPLWTStatusReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortPLWTStatusReply)

} // namespace server::model
