// FcPortLinkStatusDiagTestReply: definitions derived from its key list in model/FcPortLinkStatusDiagTestReply.h.
#include "model/FcPortLinkStatusDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortLinkStatusDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortLinkStatusDiagTestReply)

} // namespace server::model
