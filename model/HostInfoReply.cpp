// HostInfoReply: definitions derived from its key list in model/HostInfoReply.h.
#include "model/HostInfoReply.h"

namespace server::model {

FCM_MODEL_DEFINE(HostInfoReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(HostInfoReply)

} // namespace server::model
