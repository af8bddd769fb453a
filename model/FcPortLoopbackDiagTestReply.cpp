// FcPortLoopbackDiagTestReply: definitions derived from its key list in model/FcPortLoopbackDiagTestReply.h.
#include "model/FcPortLoopbackDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortLoopbackDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortLoopbackDiagTestReply)

} // namespace server::model
