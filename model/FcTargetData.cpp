// FcTargetData: definitions derived from its key list in model/FcTargetData.h.
#include "model/FcTargetData.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetData)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcTargetData)

} // namespace server::model
