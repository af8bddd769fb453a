// FcPortPLWTProfileReply: definitions derived from its key list in model/FcPortPLWTProfileReply.h.
#include "model/FcPortPLWTProfileReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortPLWTProfileReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortPLWTProfileReply)

} // namespace server::model
