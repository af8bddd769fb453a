// FcPortGetBBCRStatsReply: definitions derived from its key list in model/FcPortGetBBCRStatsReply.h.
#include "model/FcPortGetBBCRStatsReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortGetBBCRStatsReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortGetBBCRStatsReply)

} // namespace server::model
