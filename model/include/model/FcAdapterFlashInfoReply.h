// Reply of the flash information read: what the flash memo block records.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcAdapterFlashInfoReply(REQ, OPT)          \
    OPT(ReturnCode, int32_t, isReturnCodeSet)                 \
    OPT(FamilyFWVersion, std::string, isFamilyFWVersionSet)   \
    OPT(MBIVersion, std::string, isMBIVersionSet)             \
    OPT(MBIBuildDate, std::string, isMBIBuildDateSet)         \
    OPT(FlashToolID, std::string, isFlashToolIDSet)           \
    OPT(LastUpdateTime, std::string, isLastUpdateTimeSet)     \
    OPT(FlashToolVersion, std::string, isFlashToolVersionSet)

namespace server::model {

class FcAdapterFlashInfoReply {
    FCM_MODEL_CLASS(FcAdapterFlashInfoReply, FCM_FIELDS_FcAdapterFlashInfoReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcAdapterFlashInfoReply)

} // namespace server::model
