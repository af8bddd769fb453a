// JSON record of the read/write buffer test on one target, an element of
// "ReadWriteDiagTestList"; the target is known by its place.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_ReadWriteDiagTestData(REQ, OPT) \
    REQ(iReadWriteBufferTestStatus, int32_t)       \
    REQ(acReadWriteBufferTestMessage, std::string) \
    REQ(lDataMiscompare, int32_t)                  \
    REQ(lLinkFailure, int32_t)                     \
    REQ(lSyncLoss, int32_t)                        \
    REQ(lSignalLoss, int32_t)                      \
    REQ(lInvalidCRC, int32_t)                      \
    REQ(iStatus, int32_t)

namespace server::model {

class ReadWriteDiagTestData {
    FCM_MODEL_CLASS(ReadWriteDiagTestData, FCM_FIELDS_ReadWriteDiagTestData,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(ReadWriteDiagTestData)

} // namespace server::model
