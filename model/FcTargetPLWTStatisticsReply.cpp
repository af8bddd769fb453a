// FcTargetPLWTStatisticsReply: definitions derived from its key list in model/FcTargetPLWTStatisticsReply.h.
#include "model/FcTargetPLWTStatisticsReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcTargetPLWTStatisticsReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcTargetPLWTStatisticsReply)

} // namespace server::model
