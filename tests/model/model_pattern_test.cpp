// The shared model mechanism: the document table of every class, and the
// rules every class takes from its key list.
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/AdapterData.h"
#include "model/AdapterInfoListReply.h"
#include "model/Error.h"
#include "model/FcAdapterFWDumpReply.h"
#include "model/FcAdapterOperationCommonReply.h"
#include "model/FcLunInfoListReply.h"
#include "model/FcPortData.h"
#include "model/FcPortInfoListReply.h"
#include "model/FcPortOperationCommonReply.h"
#include "model/FcPortRDPDataReply.h"
#include "model/FcPortVPDDataReply.h"
#include "model/HostInfo.h"
#include "model/HostInfoReply.h"
#include "model_cases.h"

using nlohmann::json;

TEST_P(DocumentTest, FreshDocument)
{
    EXPECT_EQ(GetParam().fresh(), GetParam().expectFresh);
}

TEST_P(DocumentTest, FullySetDocument)
{
    EXPECT_EQ(GetParam().full(), GetParam().expectFull);
}

TEST_P(DocumentTest, FromJsonRoundTrip)
{
    GetParam().checkRoundTrip();
}

TEST_P(DocumentTest, ToJsonObjectWhereTheClassHasIt)
{
    EXPECT_EQ(GetParam().hasToJsonObject(), GetParam().expectToJsonObject);
    GetParam().checkToJsonObject();
}

namespace {

using server::model::AdapterData;
using server::model::AdapterInfoListReply;
using server::model::FcLunData;
using server::model::FcLunInfoListReply;
using server::model::FcPortData;
using server::model::FcPortInfoListReply;

TEST(ModelPattern, OptionalScalarIsWrittenByItsFlagNotItsValue)
{
    server::model::FcAdapterOperationCommonReply r;
    r.setResultMessage("");
    EXPECT_EQ(json(r).dump(), R"({"ResultMessage":"","ReturnCode":0})");

    r.setResultMessage("Operation Successful");
    r.unsetResultMessage();
    EXPECT_EQ(json(r).dump(), R"({"ReturnCode":0})");
    EXPECT_EQ(r.getResultMessage(), "Operation Successful");
    EXPECT_FALSE(r.isResultMessageSet());

    r.setResultMessage("again");
    EXPECT_EQ(json(r).dump(), R"({"ResultMessage":"again","ReturnCode":0})");
}

TEST(ModelPattern, OptionalListIsWrittenWhenSetOrNotEmpty)
{
    AdapterData a;
    a.setPortInfo({});
    EXPECT_EQ(json(a).dump(), R"({"PortInfo":[]})");

    AdapterData b;
    b.setPortInfo({"Port 0", "Port 1"});
    b.unsetPortInfo();
    EXPECT_FALSE(b.isPortInfoSet());
    EXPECT_EQ(json(b).dump(), R"({"PortInfo":["Port 0","Port 1"]})");

    FcLunInfoListReply r;
    r.setFcLunList({FcLunData(), FcLunData()});
    r.unsetFcLunList();
    EXPECT_EQ(json(r).dump(), R"({"FcLunCount":0,"FcLunList":[null,null],"ReturnCode":0})");

    FcPortInfoListReply p;
    p.setFcPortList({});
    EXPECT_EQ(json(p).dump(), R"({"FcPortCount":0,"FcPortList":[],"ReturnCode":0})");
    p.unsetFcPortList();
    EXPECT_EQ(json(p).dump(), R"({"FcPortCount":0,"ReturnCode":0})");
}

TEST(ModelPattern, CountIsWrittenAsSetAndNeverReconciledWithTheList)
{
    AdapterInfoListReply r;
    r.setAdapterCount(3);
    r.setAdapterList({AdapterData()});
    EXPECT_EQ(json(r).dump(), R"({"AdapterCount":3,"AdapterList":[null],"ReturnCode":0})");
}

TEST(ModelPattern, SignedMembersKeepTheBitsOfUnsignedCodes)
{
    AdapterData a;
    a.setAdapterType(0x80000000u);
    a.setPortList({static_cast<int64_t>(UINT64_C(0x8000000000000000)), INT64_C(0x100001234)});
    EXPECT_EQ(json(a).dump(), R"({"AdapterType":-2147483648,"PortList":[-9223372036854775808,4294971956]})");

    FcPortData p;
    p.setHBAPortNumber(-1);
    EXPECT_EQ(json(p).dump(), R"({"HBAPortNumber":-1})");
}

TEST(ModelPattern, EqualityComparesOnlyFieldsSetOnBothSides)
{
    AdapterData a, b;
    a.setSerialNumber("S1");
    b.setSerialNumber("S2");
    a.unsetSerialNumber();
    b.unsetSerialNumber();
    EXPECT_TRUE(a == b);

    AdapterData c;
    c.setPCIBusID(0);
    EXPECT_TRUE(c != AdapterData());

    FcLunData set, unset;
    set.setDeviceType("");
    EXPECT_FALSE(set == unset);

    // Lists: unset on both sides, their entries are not compared.
    FcLunInfoListReply r1, r2;
    r1.setFcLunList({FcLunData()});
    r1.unsetFcLunList();
    EXPECT_TRUE(r1 == r2);
    r2.setFcLunList({});
    EXPECT_FALSE(r1 == r2);

    // Required members always count, the list's order too.
    server::model::FcPortRDPDataReply x, y;
    x.setRdpData({"a", "b"});
    y.setRdpData({"b", "a"});
    EXPECT_FALSE(x == y);
    y.setRdpData({"a", "b"});
    EXPECT_TRUE(x == y);
    y.setReturnCode(1);
    EXPECT_FALSE(x == y);
}

TEST(ModelPattern, NestedModelIsCopiedAndComparedByValue)
{
    server::model::HostInfo info;
    info.setHostName("esx01");
    server::model::HostInfoReply r;
    r.setHostInfo(info);
    info.setHostName("changed");
    EXPECT_EQ(r.getHostInfo().getHostName(), "esx01");
    EXPECT_EQ(r.toJsonObject().dump(), R"({"HostInfo":{"HostName":"esx01"},"ReturnCode":0})");

    server::model::HostInfo other;
    other.setHostName("esx01");
    other.setIsAdmin(false);
    other.unsetIsAdmin();
    server::model::HostInfoReply r2;
    r2.setHostInfo(other);
    EXPECT_TRUE(r == r2);
    other.setIsAdmin(false);
    r2.setHostInfo(other);
    EXPECT_FALSE(r == r2);
}

TEST(ModelPattern, ValidationNeverFailsAndWritesNothing)
{
    FcPortInfoListReply p;
    p.setFcPortList({FcPortData(), FcPortData()});
    FcLunInfoListReply l;
    l.setFcLunList({FcLunData()});
    server::model::HostInfoReply h;
    server::model::FcPortVPDDataReply v;
    v.setVPDData({"N/A"});

    std::stringstream msg;
    EXPECT_TRUE(p.validate(msg));
    EXPECT_TRUE(l.validate(msg, "prefix"));
    EXPECT_TRUE(h.validate(msg));
    EXPECT_TRUE(v.validate(msg));
    EXPECT_TRUE(server::model::Error().validate(msg, ""));
    EXPECT_EQ(msg.str(), "");
    EXPECT_NO_THROW(p.validate());
    EXPECT_NO_THROW(l.validate());
    EXPECT_NO_THROW(h.validate());
}

TEST(ModelPattern, ElementPathsOfTheTwoForms)
{
    EXPECT_EQ(fcm::model::DocumentForm::elementPath("FcLunInfoListReply", "FcLunList", 0),
              "FcLunInfoListReply.fcLunList[0]");
    EXPECT_EQ(fcm::model::PortForm::elementPath("FcPortInfoListReply", "FcPortList", 2),
              "FcPortInfoListReply.fcPortList[2].fcPortList");
}

TEST(ModelPattern, ValidationExceptionCarriesItsText)
{
    server::helpers::ValidationException e("FcPortData.x: bad");
    const std::runtime_error &base = e;
    EXPECT_STREQ(base.what(), "FcPortData.x: bad");
}

// --- from_json ---

TEST(ModelFromJson, OptionalKeysAreReadOnlyFromAnObjectHoldingThem)
{
    AdapterData expected;
    expected.setSerialNumber("keep");
    AdapterData a = expected;
    for (const json &j : {json::array({1, 2}), json("text"), json(nullptr), json::object()}) {
        from_json(j, a);
        EXPECT_TRUE(a == expected) << j.dump();
    }
    from_json(json{{"Manufacturer", "M"}, {"Unknown", 1}}, a);
    EXPECT_TRUE(a.isManufacturerSet());
    EXPECT_EQ(a.getSerialNumber(), "keep");
}

TEST(ModelFromJson, NullUnderAPresentKeyIsNotAbsent)
{
    FcLunData l;
    EXPECT_THROW(from_json(json{{"Size", nullptr}}, l), json::type_error);
    EXPECT_FALSE(l.isSizeSet());
}

TEST(ModelFromJson, RequiredKeyErrorsKeepWhatWasReadBefore)
{
    server::model::FcPortOperationCommonReply r;
    try {
        from_json(json{{"ResultMessage", "x"}}, r);
        FAIL() << "no exception";
    } catch (const json::out_of_range &e) {
        EXPECT_EQ(e.id, 403);
        EXPECT_NE(std::string(e.what()).find("key 'ReturnCode' not found"), std::string::npos);
    }
    EXPECT_TRUE(r.resultMessageIsSet());
    EXPECT_EQ(r.getResultMessage(), "x");

    try {
        from_json(json::array(), r);
        FAIL() << "no exception";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 304);
        EXPECT_NE(std::string(e.what()).find("cannot use at() with array"), std::string::npos);
    }
}

TEST(ModelFromJson, NumberConversionsOfTheLibrary)
{
    FcPortInfoListReply p;
    server::model::FcPortVPDDataReply v;
    from_json(json{{"VPDData", json::array()}, {"ResultMessage", ""}, {"ReturnCode", 2.9}}, v);
    EXPECT_EQ(v.getReturnCode(), 2);
    from_json(json{{"VPDData", json::array()}, {"ResultMessage", ""}, {"ReturnCode", true}}, v);
    EXPECT_EQ(v.getReturnCode(), 1);
    // A 64-bit member takes no boolean.
    try {
        from_json(json{{"ReturnCode", true}, {"FcPortCount", 0}}, p);
        FAIL() << "no exception";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
    }
}

TEST(ModelFromJson, DocumentFormReplacesLists)
{
    AdapterData a;
    a.setPortInfo({"old"});
    from_json(json{{"PortInfo", {"new1", "new2"}}}, a);
    EXPECT_EQ(a.getPortInfo(), (std::vector<std::string>{"new1", "new2"}));

    FcLunInfoListReply r;
    from_json(json{{"ReturnCode", 0}, {"FcLunCount", 2}, {"FcLunList", {json::object(), {{"LunID", "3"}}}}}, r);
    from_json(json{{"ReturnCode", 0}, {"FcLunCount", 2}, {"FcLunList", {json::object(), {{"LunID", "3"}}}}}, r);
    ASSERT_EQ(r.getFcLunList().size(), 2u);
    EXPECT_EQ(r.getFcLunList()[1].getLunID(), "3");
    EXPECT_TRUE(r.isFcLunListSet());
}

TEST(ModelFromJson, PortFormAppendsListsElementByElement)
{
    FcPortData p;
    p.setTargetList({"3"});
    p.unsetTargetList();
    from_json(json{{"TargetList", {"5"}}}, p);
    EXPECT_EQ(p.getTargetList(), (std::vector<std::string>{"3", "5"}));
    EXPECT_TRUE(p.targetListIsSet());

    FcPortData fresh;
    try {
        from_json(json::parse(R"({"TargetList":["5",7]})"), fresh);
        FAIL() << "no exception";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be string, but is number"), std::string::npos);
    }
    EXPECT_EQ(fresh.getTargetList(), (std::vector<std::string>{"5"}));
    EXPECT_FALSE(fresh.targetListIsSet());

    FcPortInfoListReply r;
    r.setFcPortList({FcPortData(), FcPortData(), FcPortData()});
    r.unsetFcPortList();
    from_json(json::parse(R"({"FcPortCount":2,"FcPortList":[1,{}],"ReturnCode":0})"), r);
    EXPECT_EQ(r.getFcPortList().size(), 5u);
    EXPECT_TRUE(r.fcPortListIsSet());

    FcPortInfoListReply bad;
    try {
        from_json(json::parse(R"({"FcPortCount":2,"FcPortList":[{"HostHandle":"1"},{"HostHandle":5}],"ReturnCode":0})"), bad);
        FAIL() << "no exception";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
    }
    ASSERT_EQ(bad.getFcPortList().size(), 1u);
    EXPECT_EQ(bad.getFcPortList()[0].getHostHandle(), "1");
    EXPECT_FALSE(bad.fcPortListIsSet());

    try {
        from_json(json::parse(R"({"FcPortCount":2,"FcPortList":null,"ReturnCode":0})"), bad);
        FAIL() << "no exception";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be array, but is null"), std::string::npos);
    }
}

} // namespace
