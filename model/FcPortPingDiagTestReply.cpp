// FcPortPingDiagTestReply: definitions derived from its key list in model/FcPortPingDiagTestReply.h.
#include "model/FcPortPingDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortPingDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortPingDiagTestReply)

} // namespace server::model
