// FcPortBIOSBootConfigReply: definitions derived from its key list in model/FcPortBIOSBootConfigReply.h.
#include "model/FcPortBIOSBootConfigReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortBIOSBootConfigReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortBIOSBootConfigReply)

} // namespace server::model
