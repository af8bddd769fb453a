// FcPortVPDDataReply: definitions derived from its key list in model/FcPortVPDDataReply.h.
#include "model/FcPortVPDDataReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortVPDDataReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortVPDDataReply)

} // namespace server::model
