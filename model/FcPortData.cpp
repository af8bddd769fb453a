// FcPortData: definitions derived from its key list in model/FcPortData.h.
#include "model/FcPortData.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortData)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortData)

} // namespace server::model
