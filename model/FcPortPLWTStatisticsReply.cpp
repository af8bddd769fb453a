// FcPortPLWTStatisticsReply: definitions derived from its key list in model/FcPortPLWTStatisticsReply.h.
#include "model/FcPortPLWTStatisticsReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortPLWTStatisticsReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortPLWTStatisticsReply)

} // namespace server::model
