// FcAdapterFlashInfoReply: definitions derived from its key list in model/FcAdapterFlashInfoReply.h.
#include "model/FcAdapterFlashInfoReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcAdapterFlashInfoReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcAdapterFlashInfoReply)

} // namespace server::model
