// Reply of the adapter listing: status, count and one record per adapter.
#pragma once

#include "model/AdapterData.h"

#define FCM_FIELDS_AdapterInfoListReply(REQ, OPT) \
    REQ(ReturnCode, int32_t)                      \
    REQ(AdapterCount, int64_t)                    \
    OPT(AdapterList, std::vector<AdapterData>, isAdapterListSet)

namespace server::model {

class AdapterInfoListReply {
    FCM_MODEL_CLASS(AdapterInfoListReply, FCM_FIELDS_AdapterInfoListReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(AdapterInfoListReply)

} // namespace server::model
