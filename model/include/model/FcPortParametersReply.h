// Reply of the port's HBA parameters, one display text per parameter.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortParametersReply(REQ, OPT)  \
    REQ(DataRate, std::string)                      \
    REQ(ConnectionOptions, std::string)             \
    REQ(EnableFibreChannelTapeSupport, std::string) \
    REQ(MaxLunsPerTarget, std::string)              \
    REQ(HostAdapterBIOS, std::string)               \
    REQ(EnableHardLoopId, std::string)              \
    REQ(HardLoopId, std::string)                    \
    REQ(FrameSize, std::string)                     \
    REQ(LIPFullLogin, std::string)                  \
    REQ(TargetReset, std::string)                   \
    REQ(EnableExtendedLogging, std::string)         \
    REQ(LoopResetDelay, std::string)                \
    REQ(LoginRetryCount, std::string)               \
    REQ(PortDownRetryCount, std::string)            \
    REQ(ExecutionThrottle, std::string)             \
    REQ(OperationMode, std::string)                 \
    REQ(InterruptDelayTimer, std::string)           \
    REQ(LinkDownTimeout, std::string)               \
    REQ(OutOfOrderFrameAssembly, std::string)       \
    REQ(FabricAssignWWN, std::string)               \
    REQ(LRExtendedCredits, std::string)             \
    REQ(PreferFCPSupport, std::string)              \
    REQ(PLWTSupport, std::string)                   \
    REQ(VirtualLane, std::string)                   \
    REQ(ResultMessage, std::string)                 \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortParametersReply {
    FCM_MODEL_CLASS(FcPortParametersReply, FCM_FIELDS_FcPortParametersReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortParametersReply)

} // namespace server::model
