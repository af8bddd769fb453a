// VerifyHostAdapterHandlesReply: definitions derived from its key list in model/VerifyHostAdapterHandlesReply.h.
#include "model/VerifyHostAdapterHandlesReply.h"

namespace server::helpers {

FCM_MODEL_DEFINE(VerifyHostAdapterHandlesReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(VerifyHostAdapterHandlesReply)

} // namespace server::helpers
