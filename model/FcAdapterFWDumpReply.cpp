// FcAdapterFWDumpReply: definitions derived from its key list in model/FcAdapterFWDumpReply.h.
#include "model/FcAdapterFWDumpReply.h"

namespace server::model {

FCM_MODEL_DEFINE(FcAdapterFWDumpReply)
FCM_MODEL_DEFINE_TO_JSON_OBJECT(FcAdapterFWDumpReply)

} // namespace server::model
