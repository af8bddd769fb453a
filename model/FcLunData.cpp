// FcLunData: definitions derived from its key list in model/FcLunData.h.
#include "model/FcLunData.h"

namespace server::model {

FCM_MODEL_DEFINE(FcLunData)

} // namespace server::model
