// FcPortStatsData: definitions derived from its key list in model/FcPortStatsData.h.
#include "model/FcPortStatsData.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortStatsData)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortStatsData)

} // namespace server::model
