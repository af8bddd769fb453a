// Outcome of a firmware dump, with one result text per port.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcAdapterFWDumpReply(REQ, OPT)    \
    REQ(PhyPortHandles, std::vector<std::string>)    \
    REQ(ResultPerPort, std::vector<std::string>)     \
    REQ(ReturnCode, int32_t)                         \
    REQ(ResultMessage, std::string)

namespace server::model {

class FcAdapterFWDumpReply {
    FCM_MODEL_CLASS(FcAdapterFWDumpReply, FCM_FIELDS_FcAdapterFWDumpReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcAdapterFWDumpReply)

} // namespace server::model
