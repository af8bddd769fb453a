// Host documents: the host description, its reply and the small host replies.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/Error.h"
#include "model/FcHostCommonReply.h"
#include "model/HostInfo.h"
#include "model/HostInfoReply.h"
#include "model/VerifyHostHandlesReply.h"
#include "model_cases.h"

using nlohmann::json;
using server::api::FcHostCommonReply;
using server::api::VerifyHostHandlesReply;
using server::model::Error;
using server::model::HostInfo;
using server::model::HostInfoReply;

namespace {

// Each text field holds its own key name, so a value stored under the wrong key is easy to spot in
// the expected text. The numbers 3 and 1 stay numbers, IsAdmin a boolean and the adapter fields
// lists of strings.
void fillHostInfo(HostInfo &h)
{
    h.setHostHandle("HostHandle");
    h.setIsAdmin(true);
    h.setOperatingSystem(3);
    h.setArchitecture(1);
    h.setMajorVersion("MajorVersion");
    h.setMinorVersion("MinorVersion");
    h.setProductType("ProductType");
    h.setosVersion("osVersion");
    h.setBuildNumber("BuildNumber");
    h.setPlatformId("PlatformId");
    h.setServicePackMajor("ServicePackMajor");
    h.setServicePackMinor("ServicePackMinor");
    h.setSuiteMask("SuiteMask");
    h.setAdapterInfo({"[KRBNFC_Adapter.HostHandle=1,AdapterHandle=7]"});
    h.setAdapterList({"7"});
    h.setProviderVersion("ProviderVersion");
    h.setHostName("HostName");
    h.setHostVersion("HostVersion");
    h.setAgentVersion("AgentVersion");
}

void fillHostInfoReply(HostInfoReply &r)
{
    HostInfo h;
    // Only the name is set, and the nested document has the single key HostName: HostInfo leaves
    // unset keys out instead of writing them as null or empty.
    h.setHostName("esx01");
    r.setHostInfo(h);
    // 4294967296 is 2^32. Cut to 32 bits it would become 0, so this value proves that the reply
    // keeps its code in 64 bits, unlike the host replies below, which write kBadStatus as -1.
    r.setReturnCode(INT64_C(4294967296));
}

void fillHostCommon(FcHostCommonReply &r)
{
    r.setResultMessage("Bad Status");
    r.setReturnCode(kBadStatus);
}

void fillVerifyHost(VerifyHostHandlesReply &r)
{
    r.setReturnCode(kBadStatus);
}

void fillError(Error &e)
{
    e.setcode(kBadStatus);
    e.setmessage("Bad Status");
}

// A fresh HostInfo is null, not {}, because to_json adds nothing when no field is set; inside
// HostInfoReply the key is still written. The flag false in the rows for HostInfo and Error says
// that these classes have no toJsonObject.
INSTANTIATE_TEST_SUITE_P(
    Host, DocumentTest,
    ::testing::Values(
        documentCase<HostInfo>(
            "HostInfo", fillHostInfo, "null",
            R"({"AdapterInfo":["[KRBNFC_Adapter.HostHandle=1,AdapterHandle=7]"],"AdapterList":["7"],"AgentVersion":"AgentVersion","Architecture":1,"BuildNumber":"BuildNumber","HostHandle":"HostHandle","HostName":"HostName","HostVersion":"HostVersion","IsAdmin":true,"MajorVersion":"MajorVersion","MinorVersion":"MinorVersion","OperatingSystem":3,"PlatformId":"PlatformId","ProductType":"ProductType","ProviderVersion":"ProviderVersion","ServicePackMajor":"ServicePackMajor","ServicePackMinor":"ServicePackMinor","SuiteMask":"SuiteMask","osVersion":"osVersion"})",
            false),
        documentCase<HostInfoReply>("HostInfoReply", fillHostInfoReply,
                                    R"({"HostInfo":null,"ReturnCode":0})",
                                    R"({"HostInfo":{"HostName":"esx01"},"ReturnCode":4294967296})", true),
        documentCase<FcHostCommonReply>("FcHostCommonReply", fillHostCommon,
                                        R"({"ResultMessage":"","ReturnCode":0})",
                                        R"({"ResultMessage":"Bad Status","ReturnCode":-1})", true),
        documentCase<VerifyHostHandlesReply>("VerifyHostHandlesReply", fillVerifyHost,
                                             R"({"ReturnCode":0})", R"({"ReturnCode":-1})", true),
        documentCase<Error>("Error", fillError, R"({"code":0,"message":""})",
                            R"({"code":-1,"message":"Bad Status"})", false)),
    DocumentCaseName());

TEST(HostInfo, IsSetAccessorsFollowTheLoweredKey)
{
    HostInfo h;
    // false counts as set: the flag, not the value, decides whether the key is written.
    h.setIsAdmin(false);
    h.setosVersion("7.0.3");
    EXPECT_TRUE(h.isAdminIsSet());
    EXPECT_TRUE(h.osVersionIsSet());
    EXPECT_FALSE(h.hostHandleIsSet());
    EXPECT_EQ(json(h).dump(), R"({"IsAdmin":false,"osVersion":"7.0.3"})");
}

TEST(HostInfo, FromJsonStopsAtTheFirstWrongType)
{
    HostInfo h;
    // The number 1 is not taken for a boolean, so the read throws there. HostHandle is already
    // stored, and HostName is not reached although the document sorts it before IsAdmin: the order
    // is that of from_json. The object stays half read.
    EXPECT_THROW(from_json(json{{"HostHandle", "1"}, {"IsAdmin", 1}, {"HostName", "x"}}, h),
                 json::type_error);
    EXPECT_TRUE(h.hostHandleIsSet());
    EXPECT_FALSE(h.isAdminIsSet());
    EXPECT_FALSE(h.hostNameIsSet());
}

TEST(HostReplies, FromJsonReadsRequiredKeysInOrder)
{
    HostInfoReply r;
    EXPECT_THROW(from_json(json::array(), r), json::type_error);
    try {
        from_json(json{{"ReturnCode", 1}}, r);
        FAIL() << "no exception";
    } catch (const json::out_of_range &e) {
        EXPECT_NE(std::string(e.what()).find("'HostInfo'"), std::string::npos);
    }
    EXPECT_EQ(r.getReturnCode(), 1);

    FcHostCommonReply c;
    // ResultMessage sorts before ReturnCode in the document, yet the code 5 is stored when the
    // message fails, so from_json asks for the code first.
    EXPECT_THROW(from_json(json{{"ReturnCode", 5}, {"ResultMessage", 7}}, c), json::type_error);
    EXPECT_EQ(c.getReturnCode(), 5);
}

} // namespace
