// VerifyHostHandlesReply: definitions derived from its key list in model/VerifyHostHandlesReply.h.
#include "model/VerifyHostHandlesReply.h"

namespace server::api {

FCM_MODEL_DEFINE(VerifyHostHandlesReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(VerifyHostHandlesReply)

} // namespace server::api
