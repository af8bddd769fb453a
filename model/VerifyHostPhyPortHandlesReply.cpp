// VerifyHostPhyPortHandlesReply: definitions derived from its key list in model/VerifyHostPhyPortHandlesReply.h.
#include "model/VerifyHostPhyPortHandlesReply.h"

namespace server::model {

FCM_MODEL_DEFINE(VerifyHostPhyPortHandlesReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(VerifyHostPhyPortHandlesReply)

} // namespace server::model
