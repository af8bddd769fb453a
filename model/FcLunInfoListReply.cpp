// FcLunInfoListReply: definitions derived from its key list in model/FcLunInfoListReply.h.
#include "model/FcLunInfoListReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcLunInfoListReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcLunInfoListReply)

} // namespace server::model
