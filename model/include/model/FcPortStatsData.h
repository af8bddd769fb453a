// JSON record of one port's statistics counters, an element of
// "FcPortStatsData"; every value is decimal text.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortStatsData(REQ, OPT)         \
    REQ(HostHandle, std::string)                     \
    REQ(PhyPortHandle, std::string)                  \
    REQ(ControllerErrorCount, std::string)           \
    REQ(DeviceErrorCount, std::string)               \
    REQ(IOCount, std::string)                        \
    REQ(MegabyteCount, std::string)                  \
    REQ(LipResetCount, std::string)                  \
    REQ(InterruptCount, std::string)                 \
    REQ(LinkFailureCount, std::string)               \
    REQ(LossOfSyncCount, std::string)                \
    REQ(LossOfSignalCount, std::string)              \
    REQ(PrimitiveSeqProtocolErrorCount, std::string) \
    REQ(InvalidTransmissionWordCount, std::string)   \
    REQ(InvalidCRCCount, std::string)

namespace server::model {

class FcPortStatsData {
    FCM_MODEL_CLASS(FcPortStatsData, FCM_FIELDS_FcPortStatsData, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortStatsData)

} // namespace server::model
