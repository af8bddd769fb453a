// LinkStatusTestData: definitions derived from its key list in model/LinkStatusTestData.h.
#include "model/LinkStatusTestData.h"

namespace server::model {

FCM_MODEL_DEFINE(LinkStatusTestData)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(LinkStatusTestData)

} // namespace server::model
