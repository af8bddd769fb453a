// FcPortReadWriteBufferResetReply: definitions derived from its key list in model/FcPortReadWriteBufferResetReply.h.
#include "model/FcPortReadWriteBufferResetReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortReadWriteBufferResetReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortReadWriteBufferResetReply)

} // namespace server::model
