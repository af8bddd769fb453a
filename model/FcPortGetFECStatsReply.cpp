// FcPortGetFECStatsReply: definitions derived from its key list in model/FcPortGetFECStatsReply.h.
#include "model/FcPortGetFECStatsReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortGetFECStatsReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortGetFECStatsReply)

} // namespace server::model
