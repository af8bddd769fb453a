// FcPortOperationCommonReply: definitions derived from its key list in model/FcPortOperationCommonReply.h.
#include "model/FcPortOperationCommonReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortOperationCommonReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortOperationCommonReply)

} // namespace server::model
