// Reply of the read/write buffer test run: one result per tested target.
#pragma once

#include "model/ReadWriteDiagTestData.h"

#define FCM_FIELDS_FcPortReadWriteBufferDiagTestReply(REQ, OPT)                                \
    OPT(ReadWriteDiagTestList, std::vector<ReadWriteDiagTestData>, isReadWriteDiagTestListSet) \
    REQ(ResultMessage, std::string)                                                            \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortReadWriteBufferDiagTestReply {
    FCM_MODEL_CLASS(FcPortReadWriteBufferDiagTestReply,
                    FCM_FIELDS_FcPortReadWriteBufferDiagTestReply, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortReadWriteBufferDiagTestReply)

} // namespace server::model
