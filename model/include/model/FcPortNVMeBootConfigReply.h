// Reply of the port's NVMe boot configuration read: six switches, the host's
// NVMe identity and eight boot targets.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortNVMeBootConfigReply(REQ, OPT) \
    REQ(AdapterDriver, std::string)                    \
    REQ(SelectiveLogin, std::string)                   \
    REQ(SelectiveLUNLogin, std::string)                \
    REQ(WorldLogin, std::string)                       \
    REQ(FabricAssignBootLUN, std::string)              \
    REQ(FCNVMe, std::string)                           \
    REQ(HostNQN, std::string)                          \
    REQ(HostID, std::string)                           \
    REQ(Storage0, std::string)                         \
    REQ(Storage0WWNN, std::string)                     \
    REQ(Storage0WWPN, std::string)                     \
    REQ(Storage0NQN, std::string)                      \
    REQ(Storage0ControllerID, std::string)             \
    REQ(Storage0NamespaceID, std::string)              \
    REQ(Storage1, std::string)                         \
    REQ(Storage1WWNN, std::string)                     \
    REQ(Storage1WWPN, std::string)                     \
    REQ(Storage1NQN, std::string)                      \
    REQ(Storage1ControllerID, std::string)             \
    REQ(Storage1NamespaceID, std::string)              \
    REQ(Storage2, std::string)                         \
    REQ(Storage2WWNN, std::string)                     \
    REQ(Storage2WWPN, std::string)                     \
    REQ(Storage2NQN, std::string)                      \
    REQ(Storage2ControllerID, std::string)             \
    REQ(Storage2NamespaceID, std::string)              \
    REQ(Storage3, std::string)                         \
    REQ(Storage3WWNN, std::string)                     \
    REQ(Storage3WWPN, std::string)                     \
    REQ(Storage3NQN, std::string)                      \
    REQ(Storage3ControllerID, std::string)             \
    REQ(Storage3NamespaceID, std::string)              \
    REQ(Storage4, std::string)                         \
    REQ(Storage4WWNN, std::string)                     \
    REQ(Storage4WWPN, std::string)                     \
    REQ(Storage4NQN, std::string)                      \
    REQ(Storage4ControllerID, std::string)             \
    REQ(Storage4NamespaceID, std::string)              \
    REQ(Storage5, std::string)                         \
    REQ(Storage5WWNN, std::string)                     \
    REQ(Storage5WWPN, std::string)                     \
    REQ(Storage5NQN, std::string)                      \
    REQ(Storage5ControllerID, std::string)             \
    REQ(Storage5NamespaceID, std::string)              \
    REQ(Storage6, std::string)                         \
    REQ(Storage6WWNN, std::string)                     \
    REQ(Storage6WWPN, std::string)                     \
    REQ(Storage6NQN, std::string)                      \
    REQ(Storage6ControllerID, std::string)             \
    REQ(Storage6NamespaceID, std::string)              \
    REQ(Storage7, std::string)                         \
    REQ(Storage7WWNN, std::string)                     \
    REQ(Storage7WWPN, std::string)                     \
    REQ(Storage7NQN, std::string)                      \
    REQ(Storage7ControllerID, std::string)             \
    REQ(Storage7NamespaceID, std::string)              \
    REQ(ResultMessage, std::string)                    \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortNVMeBootConfigReply {
    FCM_MODEL_CLASS(FcPortNVMeBootConfigReply, FCM_FIELDS_FcPortNVMeBootConfigReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortNVMeBootConfigReply)

} // namespace server::model
