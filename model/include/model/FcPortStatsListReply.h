// Reply of the port statistics listing: status, count and one record per port.
#pragma once

#include "model/FcPortStatsData.h"

// The list's key is spelled like its element class.
#define FCM_FIELDS_FcPortStatsListReply(REQ, OPT)                            \
    REQ(ReturnCode, int32_t)                                                 \
    OPT(FcPortStatsCount, int32_t, isFcPortStatsCountSet)                    \
    OPT(FcPortStatsData, std::vector<FcPortStatsData>, isFcPortStatsDataSet)

namespace server::model {

class FcPortStatsListReply {
    FCM_MODEL_CLASS(FcPortStatsListReply, FCM_FIELDS_FcPortStatsListReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortStatsListReply)

} // namespace server::model
