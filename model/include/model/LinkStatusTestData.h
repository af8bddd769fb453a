// JSON record of the link error counts of the tested port or of one target, an
// element of "LinkStatusTestList".
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_LinkStatusTestData(REQ, OPT)   \
    REQ(iLinkStatus, int32_t)                     \
    REQ(acLinkStatusMessage, std::string)         \
    REQ(iLoopID, int32_t)                         \
    REQ(acPortID, std::string)                    \
    REQ(acNodeWWN, std::string)                   \
    REQ(acPortWWN, std::string)                   \
    REQ(acDevType, std::string)                   \
    REQ(lControllerErrorCount, int32_t)           \
    REQ(lDeviceErrorCount, int32_t)               \
    REQ(lIOCount, int32_t)                        \
    REQ(lMegabyteCount, int32_t)                  \
    REQ(lLipResetCount, int32_t)                  \
    REQ(lInterruptCount, int32_t)                 \
    REQ(lLinkFailureCount, int32_t)               \
    REQ(lLossOfSyncCount, int32_t)                \
    REQ(lLossOfSignalCount, int32_t)              \
    REQ(lPrimitiveSeqProtocolErrorCount, int32_t) \
    REQ(lInvalidTranmissionWordCount, int32_t)    \
    REQ(lInvalidCRCCount, int32_t)                \
    REQ(iStatus, int32_t)                         \
    REQ(acStatus, std::string)                    \
    REQ(acReservedStatus, std::string)

namespace server::model {

class LinkStatusTestData {
    FCM_MODEL_CLASS(LinkStatusTestData, FCM_FIELDS_LinkStatusTestData, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(LinkStatusTestData)

} // namespace server::model
