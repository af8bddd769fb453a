// FcPortGetBeaconStatusReply: definitions derived from its key list in model/FcPortGetBeaconStatusReply.h.
#include "model/FcPortGetBeaconStatusReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcPortGetBeaconStatusReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcPortGetBeaconStatusReply)

} // namespace server::model
