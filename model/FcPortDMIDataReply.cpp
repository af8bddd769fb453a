// FcPortDMIDataReply: definitions derived from its key list in model/FcPortDMIDataReply.h.
#include "model/FcPortDMIDataReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortDMIDataReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortDMIDataReply)

} // namespace server::model
