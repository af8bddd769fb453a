// FcPortUEFIBootConfigReply: definitions derived from its key list in model/FcPortUEFIBootConfigReply.h.
#include "model/FcPortUEFIBootConfigReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortUEFIBootConfigReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortUEFIBootConfigReply)

} // namespace server::model
