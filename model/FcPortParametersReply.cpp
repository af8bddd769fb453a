// FcPortParametersReply: definitions derived from its key list in model/FcPortParametersReply.h.
#include "model/FcPortParametersReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortParametersReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortParametersReply)

} // namespace server::model
