// LUN documents: the LUN record and the LUN list reply.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/FcLunData.h"
#include "model/FcLunInfoListReply.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

void fillLunData(FcLunData &l)
{
    l.setHostHandle("HostHandle");
    l.setPortHandle("PortHandle");
    l.setTargetHandle("TargetHandle");
    l.setLunHandle("LunHandle");
    l.setLunID("LunID");
    l.setNSID("NSID");
    l.setLunVendorID("LunVendorID");
    l.setLunProductID("LunProductID");
    l.setLunRevision("LunRevision");
    l.setWWULN("WWULN");
    l.setLunOSSDeviceName("LunOSSDeviceName");
    l.setSize("Size");
    l.setDeviceType("DeviceType");
}

void fillLunList(FcLunInfoListReply &r)
{
    FcLunData scsi;
    scsi.setLunID("0");
    scsi.setNSID("N/A");
    // A fresh record becomes null inside the list, where FcPortStatsData would give an object of
    // empty strings. The count of 2 includes it.
    r.setFcLunList({scsi, FcLunData()});
    r.setFcLunCount(2);
    // 64 bits wide: an unsigned status keeps its value.
    r.setReturnCode(kBadStatus);
}

// The fresh reply writes FcLunCount as 0 but leaves FcLunList out, so here the count appears
// without being set, unlike FcPortStatsCount.
INSTANTIATE_TEST_SUITE_P(
    Lun, DocumentTest,
    ::testing::Values(
        documentCase<FcLunData>(
            "FcLunData", fillLunData, "null",
            R"({"DeviceType":"DeviceType","HostHandle":"HostHandle","LunHandle":"LunHandle","LunID":"LunID","LunOSSDeviceName":"LunOSSDeviceName","LunProductID":"LunProductID","LunRevision":"LunRevision","LunVendorID":"LunVendorID","NSID":"NSID","PortHandle":"PortHandle","Size":"Size","TargetHandle":"TargetHandle","WWULN":"WWULN"})",
            false),
        documentCase<FcLunInfoListReply>(
            "FcLunInfoListReply", fillLunList, R"({"FcLunCount":0,"ReturnCode":0})",
            R"({"FcLunCount":2,"FcLunList":[{"LunID":"0","NSID":"N/A"},null],"ReturnCode":4294967295})",
            true)),
    DocumentCaseName());

TEST(FcLunInfoListReply, FromJsonFailures)
{
    FcLunInfoListReply r;
    try {
        // The code is read before the missing key is met, so 7 stays in r after the throw, as the
        // check below the catch shows.
        from_json(json{{"ReturnCode", 7}}, r);
        FAIL() << "no exception";
    } catch (const json::out_of_range &e) {
        EXPECT_EQ(e.id, 403);
    }
    EXPECT_EQ(r.getReturnCode(), 7);

    // The braces make a list of one object whose Size is the number 5; Size is text, so the
    // element fails. r stays without list and flag: nothing of the failed list is kept.
    EXPECT_THROW(from_json(json{{"ReturnCode", 0}, {"FcLunCount", 1}, {"FcLunList", {{{"Size", 5}}}}}, r),
                 json::type_error);
    EXPECT_FALSE(r.isFcLunListSet());
    EXPECT_TRUE(r.getFcLunList().empty());
}

} // namespace
