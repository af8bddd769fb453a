// Reply of the FEC statistics read: parallel lists of names and values.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortGetFECStatsReply(REQ, OPT) \
    REQ(StatsNames, std::vector<std::string>)       \
    REQ(StatsValues, std::vector<std::string>)      \
    REQ(ResultMessage, std::string)                 \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortGetFECStatsReply {
    FCM_MODEL_CLASS(FcPortGetFECStatsReply, FCM_FIELDS_FcPortGetFECStatsReply,
                    ::fcm::model::PortForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortGetFECStatsReply)

} // namespace server::model
