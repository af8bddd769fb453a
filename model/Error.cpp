// Error: definitions derived from its key list in model/Error.h.
#include "model/Error.h"

namespace server::model {

FCM_MODEL_DEFINE(Error)

} // namespace server::model
