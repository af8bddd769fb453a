// Reply of the SFP data read: one text line per line of the SFP report.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortDMIDataReply(REQ, OPT) \
    REQ(SFPData, std::vector<std::string>)      \
    REQ(ResultMessage, std::string)             \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortDMIDataReply {
    FCM_MODEL_CLASS(FcPortDMIDataReply, FCM_FIELDS_FcPortDMIDataReply, ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortDMIDataReply)

} // namespace server::model
