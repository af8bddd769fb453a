// Reply of the D-Port test: stage results, times, mailbox words and the link
// measurements of the second form of the test.
#pragma once

#include "model/ModelPattern.h"

#define FCM_FIELDS_FcPortDPortDiagTestReply(REQ, OPT)        \
    REQ(HBAPortName, std::string)                            \
    REQ(HBANodeName, std::string)                            \
    REQ(HBAPortId, std::string)                              \
    REQ(HBAInstanceNo, int32_t)                              \
    REQ(HBAPort, int32_t)                                    \
    REQ(HBAElectricalLoopbackTestType, std::string)          \
    REQ(HBAElectricalLoopbackTestResult, int32_t)            \
    REQ(HBAElectricalLoopbackTestResultMessage, std::string) \
    REQ(HBAOpticalLoopbackTestType, std::string)             \
    REQ(HBAOpticalLoopbackTestResult, int32_t)               \
    REQ(HBAOpticalLoopbackTestResultMessage, std::string)    \
    REQ(HBAOveralTestResult, int32_t)                        \
    REQ(HBAOveralTestResultMessage, std::string)             \
    REQ(HBALinkTrafficTestType, std::string)                 \
    REQ(HBALinkTrafficTestResult, int32_t)                   \
    REQ(HBALinkTrafficTestResultMessage, std::string)        \
    REQ(StartTime, std::string)                              \
    REQ(StopTime, std::string)                               \
    REQ(Mbx1, std::string)                                   \
    REQ(Mbx2, std::string)                                   \
    REQ(TxPower, std::string)                                \
    REQ(RxPower, std::string)                                \
    REQ(RoundtripLinkLatency, std::string)                   \
    REQ(CableLinkDistance, std::string)                      \
    REQ(AllowablePowerLoss, std::string)                     \
    REQ(EgressPower, std::string)                            \
    REQ(IngressPower, std::string)                           \
    REQ(Details, std::string)                                \
    REQ(ResultMessage, std::string)                          \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortDPortDiagTestReply {
    FCM_MODEL_CLASS(FcPortDPortDiagTestReply, FCM_FIELDS_FcPortDPortDiagTestReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortDPortDiagTestReply)

} // namespace server::model
