// JSON record of one SCSI LUN or NVMe namespace, an element of "FcLunList".
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcLunData(REQ, OPT)                              \
    OPT(HostHandle, std::string, isHostHandleSet)                   \
    OPT(PortHandle, std::string, isPortHandleSet)                   \
    OPT(TargetHandle, std::string, isTargetHandleSet)               \
    OPT(LunHandle, std::string, isLunHandleSet)                     \
    OPT(LunID, std::string, isLunIDSet)                             \
    OPT(NSID, std::string, isNSIDSet)                               \
    OPT(LunVendorID, std::string, isLunVendorIDSet)                 \
    OPT(LunProductID, std::string, isLunProductIDSet)               \
    OPT(LunRevision, std::string, isLunRevisionSet)                 \
    OPT(WWULN, std::string, isWWULNSet)                             \
    OPT(LunOSSDeviceName, std::string, isLunOSSDeviceNameSet)       \
    OPT(Size, std::string, isSizeSet)                               \
    OPT(DeviceType, std::string, isDeviceTypeSet)

namespace server::model {

class FcLunData {
    FCM_MODEL_CLASS(FcLunData, FCM_FIELDS_FcLunData, ::fcm::model::DocumentForm)
};
FCM_MODEL_JSON_DECL(FcLunData)

} // namespace server::model
