// Reply of the port's legacy BIOS boot configuration read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortBIOSBootConfigReply(REQ, OPT) \
    REQ(Drive0WWPN, std::string)                       \
    REQ(Drive0LUN, std::string)                        \
    REQ(AdapterBIOS, std::string)                      \
    REQ(SelectableBoot, std::string)                   \
    REQ(FabricAssignBootLun, std::string)              \
    REQ(Drive1WWPN, std::string)                       \
    REQ(Drive1LUN, std::string)                        \
    REQ(Drive2WWPN, std::string)                       \
    REQ(Drive2LUN, std::string)                        \
    REQ(Drive3WWPN, std::string)                       \
    REQ(Drive3LUN, std::string)                        \
    REQ(ResultMessage, std::string)                    \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortBIOSBootConfigReply {
    FCM_MODEL_CLASS(FcPortBIOSBootConfigReply, FCM_FIELDS_FcPortBIOSBootConfigReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortBIOSBootConfigReply)

} // namespace server::model
