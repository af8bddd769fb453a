// FcPortDPortDiagTestReply: definitions derived from its key list in model/FcPortDPortDiagTestReply.h.
#include "model/FcPortDPortDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortDPortDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortDPortDiagTestReply)

} // namespace server::model
