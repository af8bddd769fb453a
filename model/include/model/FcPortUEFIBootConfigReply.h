// Reply of the port's UEFI boot configuration read.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortUEFIBootConfigReply(REQ, OPT) \
    REQ(Drive0WWPN, std::string)                       \
    REQ(Drive0LUN, std::string)                        \
    REQ(AdapterDriver, std::string)                    \
    REQ(SelectiveLogin, std::string)                   \
    REQ(SelectiveLUNLogin, std::string)                \
    REQ(WorldLogin, std::string)                       \
    REQ(FabricAssignBootLun, std::string)              \
    REQ(Drive1WWPN, std::string)                       \
    REQ(Drive1LUN, std::string)                        \
    REQ(Drive2WWPN, std::string)                       \
    REQ(Drive2LUN, std::string)                        \
    REQ(Drive3WWPN, std::string)                       \
    REQ(Drive3LUN, std::string)                        \
    REQ(Drive4WWPN, std::string)                       \
    REQ(Drive4LUN, std::string)                        \
    REQ(Drive5WWPN, std::string)                       \
    REQ(Drive5LUN, std::string)                        \
    REQ(Drive6WWPN, std::string)                       \
    REQ(Drive6LUN, std::string)                        \
    REQ(Drive7WWPN, std::string)                       \
    REQ(Drive7LUN, std::string)                        \
    REQ(ResultMessage, std::string)                    \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortUEFIBootConfigReply {
    FCM_MODEL_CLASS(FcPortUEFIBootConfigReply, FCM_FIELDS_FcPortUEFIBootConfigReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortUEFIBootConfigReply)

} // namespace server::model
