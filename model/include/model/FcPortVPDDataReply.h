// Reply of the VPD read: one text line per VPD item.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortVPDDataReply(REQ, OPT) \
    REQ(VPDData, std::vector<std::string>)      \
    REQ(ResultMessage, std::string)             \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortVPDDataReply {
    FCM_MODEL_CLASS(FcPortVPDDataReply, FCM_FIELDS_FcPortVPDDataReply, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortVPDDataReply)

} // namespace server::model
