// FcAdapterOperationCommonReply: definitions derived from its key list in model/FcAdapterOperationCommonReply.h.
#include "model/FcAdapterOperationCommonReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcAdapterOperationCommonReply)

} // namespace server::model
