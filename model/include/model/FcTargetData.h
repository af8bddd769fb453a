// JSON record of one target seen through a local port, an element of
// "FcTargetList"; its LUNs or NVMe namespaces stand in the four arrays.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcTargetData(REQ, OPT)                                 \
    OPT(HostHandle, std::string, isHostHandleSet)                         \
    OPT(PortHandle, std::string, isPortHandleSet)                         \
    OPT(TargetHandle, std::string, isTargetHandleSet)                     \
    OPT(LunInfo, std::vector<std::string>, isLunInfoSet)                  \
    OPT(LunList, std::vector<std::string>, isLunListSet)                  \
    OPT(NamespaceInfo, std::vector<std::string>, isNamespaceInfoSet)      \
    OPT(NamespaceList, std::vector<std::string>, isNamespaceListSet)      \
    OPT(StorageNQN, std::string, isStorageNQNSet)                         \
    OPT(StorageControllerID, std::string, isStorageControllerIDSet)       \
    OPT(NodeWWN, std::string, isNodeWWNSet)                               \
    OPT(PortWWN, std::string, isPortWWNSet)                               \
    OPT(PortID, std::string, isPortIDSet)                                 \
    OPT(TargetID, int32_t, isTargetIDSet)                                 \
    OPT(Path, int32_t, isPathSet)                                         \
    OPT(TargetVendorID, std::string, isTargetVendorIDSet)                 \
    OPT(TargetProductID, std::string, isTargetProductIDSet)               \
    OPT(TargetRevision, std::string, isTargetRevisionSet)                 \
    OPT(DeviceID, int32_t, isDeviceIDSet)                                 \
    OPT(TargetBaseLunNumber, int32_t, isTargetBaseLunNumberSet)           \
    OPT(TargetType, int32_t, isTargetTypeSet)                             \
    OPT(SerialNumber, std::string, isSerialNumberSet)                     \
    OPT(CongestionCurrentState, std::string, isCongestionCurrentStateSet) \
    OPT(RemoteType, std::string, isRemoteTypeSet)                         \
    OPT(SessionState, std::string, isSessionStateSet)                     \
    OPT(SecureMode, std::string, isSecureModeSet)                         \
    OPT(RekeyCount, std::string, isRekeyCountSet)                         \
    OPT(Status, std::string, isStatusSet)                                 \
    OPT(LinkStatus, std::string, isLinkStatusSet)                         \
    OPT(VirtualLane, std::string, isVirtualLaneSet)                       \
    OPT(IOThrottling, std::string, isIOThrottlingSet)

namespace server::model {

class FcTargetData {
    FCM_MODEL_CLASS(FcTargetData, FCM_FIELDS_FcTargetData, ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcTargetData)

} // namespace server::model
