// FcPortReadWriteBufferDiagTestReply: definitions derived from its key list in model/FcPortReadWriteBufferDiagTestReply.h.
#include "model/FcPortReadWriteBufferDiagTestReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortReadWriteBufferDiagTestReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortReadWriteBufferDiagTestReply)

} // namespace server::model
