// FcPortEchoDiagTestReply: definitions derived from its key list in model/FcPortEchoDiagTestReply.h.
#include "model/FcPortEchoDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortEchoDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortEchoDiagTestReply)

} // namespace server::model
