// FcHostCommonReply: definitions derived from its key list in model/FcHostCommonReply.h.
#include "model/FcHostCommonReply.h"

namespace server::api {

FCM_MODEL_DEFINE(FcHostCommonReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcHostCommonReply)

} // namespace server::api
