// FcPortStatsListReply: definitions derived from its key list in model/FcPortStatsListReply.h.
#include "model/FcPortStatsListReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortStatsListReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortStatsListReply)

} // namespace server::model
