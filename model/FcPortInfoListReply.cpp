// FcPortInfoListReply: definitions derived from its key list in model/FcPortInfoListReply.h.
#include "model/FcPortInfoListReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortInfoListReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortInfoListReply)

} // namespace server::model
