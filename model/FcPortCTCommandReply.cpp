// FcPortCTCommandReply: definitions derived from its key list in model/FcPortCTCommandReply.h.
#include "model/FcPortCTCommandReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortCTCommandReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortCTCommandReply)

} // namespace server::model
