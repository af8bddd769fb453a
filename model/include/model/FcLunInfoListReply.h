// Reply of the LUN listing: status, count and one record per LUN.
#pragma once

#include "model/FcLunData.h"

#define FCM_FIELDS_FcLunInfoListReply(REQ, OPT) \
    REQ(ReturnCode, int64_t)                    \
    REQ(FcLunCount, int64_t)                    \
    OPT(FcLunList, std::vector<FcLunData>, isFcLunListSet)

namespace server::model {

class FcLunInfoListReply {
    FCM_MODEL_CLASS(FcLunInfoListReply, FCM_FIELDS_FcLunInfoListReply, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcLunInfoListReply)

} // namespace server::model
