// FcPortResetCTParamsReply: definitions derived from its key list in model/FcPortResetCTParamsReply.h.
#include "model/FcPortResetCTParamsReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortResetCTParamsReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortResetCTParamsReply)

} // namespace server::model
