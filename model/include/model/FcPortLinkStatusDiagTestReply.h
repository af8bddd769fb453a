// Reply of the link status test: the tested port first, then each target seen
// through it.
#pragma once

#include "model/LinkStatusTestData.h"

#define FCM_FIELDS_FcPortLinkStatusDiagTestReply(REQ, OPT)                            \
    OPT(LinkStatusTestList, std::vector<LinkStatusTestData>, isLinkStatusTestListSet) \
    REQ(LinkStatus, std::string)                                                      \
    REQ(ResultMessage, std::string)                                                   \
    REQ(ReturnCode, int32_t)

namespace server::model {

class FcPortLinkStatusDiagTestReply {
    FCM_MODEL_CLASS(FcPortLinkStatusDiagTestReply, FCM_FIELDS_FcPortLinkStatusDiagTestReply,
                    ::fcm::model::DocumentForm)
    nlohmann::json toJsonObject() const;
};
FCM_MODEL_JSON_DECL(FcPortLinkStatusDiagTestReply)

} // namespace server::model
