// FcPortRDPDataReply: definitions derived from its key list in model/FcPortRDPDataReply.h.
#include "model/FcPortRDPDataReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortRDPDataReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortRDPDataReply)

} // namespace server::model
