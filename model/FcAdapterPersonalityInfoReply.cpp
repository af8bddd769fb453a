// FcAdapterPersonalityInfoReply: definitions derived from its key list in model/FcAdapterPersonalityInfoReply.h.
#include "model/FcAdapterPersonalityInfoReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcAdapterPersonalityInfoReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcAdapterPersonalityInfoReply)

} // namespace server::model
