// HostInfo: definitions derived from its key list in model/HostInfo.h.
#include "model/HostInfo.h"

namespace server::model {

FCM_MODEL_DEFINE(HostInfo)

} // namespace server::model
