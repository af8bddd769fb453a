// ReadWriteDiagTestData: definitions derived from its key list in model/ReadWriteDiagTestData.h.
#include "model/ReadWriteDiagTestData.h"

namespace server::model {

FCM_MODEL_DEFINE(ReadWriteDiagTestData)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(ReadWriteDiagTestData)

} // namespace server::model
