// AdapterData: definitions derived from its key list in model/AdapterData.h.
#include "model/AdapterData.h"

namespace server::model {

FCM_MODEL_DEFINE(AdapterData)

} // namespace server::model
