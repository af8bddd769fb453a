// AdapterInfoListReply: definitions derived from its key list in model/AdapterInfoListReply.h.
#include "model/AdapterInfoListReply.h"

namespace server::model {

FCM_MODEL_DEFINE(AdapterInfoListReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(AdapterInfoListReply)

} // namespace server::model
