// Adapter documents: the adapter record and the adapter replies.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/AdapterData.h"
#include "model/AdapterInfoListReply.h"
#include "model/FcAdapterFWDumpReply.h"
#include "model/FcAdapterFlashInfoReply.h"
#include "model/FcAdapterOperationCommonReply.h"
#include "model/FcAdapterPersonalityInfoReply.h"
#include "model/VerifyHostAdapterHandlesReply.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

void fillAdapterData(AdapterData &a)
{
    a.setHostHandle("HostHandle");
    a.setAdapterHandle("AdapterHandle");
    a.setHBADescription("HBADescription");
    a.setPortInfo({"Port 0", "Port 1"});
    a.setPortList({INT64_C(0x100001234), static_cast<int64_t>(UINT64_C(0x8000000000000001))});
    a.setSerialNumber("SerialNumber");
    a.setManufacturer("Manufacturer");
    a.setDeviceKZPID("DeviceKZPID");
    a.setAdapterType(kBadStatus);
    a.setPCIBusID(4);
    a.setAdapterModel("AdapterModel");
    a.setChipRevision("ChipRevision");
    a.setSubSystemID("SubSystemID");
    a.setVendorID("VendorID");
    a.setDeviceID("DeviceID");
    a.setSubVendorID("SubVendorID");
    a.setPhysicalPortCount(2);
    a.setFCodeVersion("FCodeVersion");
    a.setFlashBIOSVersion("FlashBIOSVersion");
    a.setEFIVersion("EFIVersion");
    a.setFlashFirmwareVersion("FlashFirmwareVersion");
    a.setActiveFirmwareVersion("ActiveFirmwareVersion");
    a.setFlashMultiBootVersion("FlashMultiBootVersion");
    a.setDriverVersion("DriverVersion");
    a.setMPIFirmwareVersion("MPIFirmwareVersion");
    a.setMPISoftROMVersion("MPISoftROMVersion");
    a.setPEPFirmwareVersion("PEPFirmwareVersion");
    a.setPEPSoftROMVersion("PEPSoftROMVersion");
    a.setPEPBrdCfgVersion("PEPBrdCfgVersion");
    a.setPreLoadFirmwareVersion("PreLoadFirmwareVersion");
    a.setFCBrdCfgVersion("FCBrdCfgVersion");
    a.setPCIeSerdesVersion("PCIeSerdesVersion");
    a.setFlashImageVersion("FlashImageVersion");
    a.setFamilyFirmwareVersion("FamilyFirmwareVersion");
    a.setCrbinitVersion("CrbinitVersion");
    a.setPegtuneVersion("PegtuneVersion");
    a.setFirmwareUpdateLockdown("FirmwareUpdateLockdown");
}

void fillAdapterInfoListReply(AdapterInfoListReply &r)
{
    AdapterData first;
    first.setHostHandle("1");
    first.setAdapterHandle("7");
    r.setAdapterList({first, AdapterData()});
    r.setAdapterCount(2);
    r.setReturnCode(kBadStatus);
}

void fillFlashInfo(FcAdapterFlashInfoReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setFamilyFWVersion("09.12.00");
    r.setMBIVersion("03.21.05");
    r.setMBIBuildDate("2024-01-05");
    r.setFlashToolID("FlashTool");
    r.setLastUpdateTime("2024-02-01 10:20:30");
    r.setFlashToolVersion("2.0.10");
}

void fillPersonality(FcAdapterPersonalityInfoReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
    r.setPersonalityType("FC");
}

void fillOperationCommon(FcAdapterOperationCommonReply &r)
{
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
}

void fillFWDump(FcAdapterFWDumpReply &r)
{
    r.setPhyPortHandles({"4294971956", "4294971957"});
    r.setResultPerPort({"Operation Successful", "Bad Status"});
    r.setReturnCode(kBadStatus);
    r.setResultMessage("Bad Status");
}

void fillVerify(server::helpers::VerifyHostAdapterHandlesReply &r)
{
    r.setReturnCode(2);
}

std::vector<DocumentCase> adapterCases()
{
    return {
        documentCase<AdapterData>(
            "AdapterData", fillAdapterData, "null",
            R"({"ActiveFirmwareVersion":"ActiveFirmwareVersion","AdapterHandle":"AdapterHandle","AdapterModel":"AdapterModel","AdapterType":-1,"ChipRevision":"ChipRevision","CrbinitVersion":"CrbinitVersion","DeviceID":"DeviceID","DeviceKZPID":"DeviceKZPID","DriverVersion":"DriverVersion","EFIVersion":"EFIVersion","FCBrdCfgVersion":"FCBrdCfgVersion","FCodeVersion":"FCodeVersion","FamilyFirmwareVersion":"FamilyFirmwareVersion","FirmwareUpdateLockdown":"FirmwareUpdateLockdown","FlashBIOSVersion":"FlashBIOSVersion","FlashFirmwareVersion":"FlashFirmwareVersion","FlashImageVersion":"FlashImageVersion","FlashMultiBootVersion":"FlashMultiBootVersion","HBADescription":"HBADescription","HostHandle":"HostHandle","MPIFirmwareVersion":"MPIFirmwareVersion","MPISoftROMVersion":"MPISoftROMVersion","Manufacturer":"Manufacturer","PCIBusID":4,"PCIeSerdesVersion":"PCIeSerdesVersion","PEPBrdCfgVersion":"PEPBrdCfgVersion","PEPFirmwareVersion":"PEPFirmwareVersion","PEPSoftROMVersion":"PEPSoftROMVersion","PegtuneVersion":"PegtuneVersion","PhysicalPortCount":2,"PortInfo":["Port 0","Port 1"],"PortList":[4294971956,-9223372036854775807],"PreLoadFirmwareVersion":"PreLoadFirmwareVersion","SerialNumber":"SerialNumber","SubSystemID":"SubSystemID","SubVendorID":"SubVendorID","VendorID":"VendorID"})",
            false),
        documentCase<AdapterInfoListReply>(
            "AdapterInfoListReply", fillAdapterInfoListReply, R"({"AdapterCount":0,"ReturnCode":0})",
            R"({"AdapterCount":2,"AdapterList":[{"AdapterHandle":"7","HostHandle":"1"},null],"ReturnCode":-1})",
            true),
        documentCase<FcAdapterFlashInfoReply>(
            "FcAdapterFlashInfoReply", fillFlashInfo, "null",
            R"({"FamilyFWVersion":"09.12.00","FlashToolID":"FlashTool","FlashToolVersion":"2.0.10","LastUpdateTime":"2024-02-01 10:20:30","MBIBuildDate":"2024-01-05","MBIVersion":"03.21.05","ReturnCode":-1})",
            true),
        documentCase<FcAdapterPersonalityInfoReply>(
            "FcAdapterPersonalityInfoReply", fillPersonality, "null",
            R"({"PersonalityType":"FC","ResultMessage":"Bad Status","ReturnCode":-1})", true),
        documentCase<FcAdapterOperationCommonReply>(
            "FcAdapterOperationCommonReply", fillOperationCommon, R"({"ReturnCode":0})",
            R"({"ResultMessage":"Bad Status","ReturnCode":-1})", false),
        documentCase<FcAdapterFWDumpReply>(
            "FcAdapterFWDumpReply", fillFWDump,
            R"({"PhyPortHandles":[],"ResultMessage":"","ResultPerPort":[],"ReturnCode":0})",
            R"({"PhyPortHandles":["4294971956","4294971957"],"ResultMessage":"Bad Status","ResultPerPort":["Operation Successful","Bad Status"],"ReturnCode":-1})",
            true),
        documentCase<server::helpers::VerifyHostAdapterHandlesReply>(
            "VerifyHostAdapterHandlesReply", fillVerify, R"({"ReturnCode":0})", R"({"ReturnCode":2})",
            true),
    };
}

INSTANTIATE_TEST_SUITE_P(Adapter, DocumentTest, ::testing::ValuesIn(adapterCases()),
                         DocumentCaseName());

TEST(AdapterData, OnlyTheSetKeysInByteOrder)
{
    AdapterData a;
    a.setHostHandle("3735928559");
    a.setAdapterType(1);
    EXPECT_EQ(json(a).dump(), R"({"AdapterType":1,"HostHandle":"3735928559"})");
}

TEST(AdapterData, FromJsonReportsTheLibraryTypeError)
{
    AdapterData a;
    a.setPCIBusID(4);
    EXPECT_THROW(from_json(json{{"HostHandle", "1"}, {"PCIBusID", "4"}}, a), json::type_error);
    EXPECT_TRUE(a.isHostHandleSet());
    EXPECT_EQ(a.getPCIBusID(), 4);
}

TEST(AdapterReplies, RequiredKeysMustBePresent)
{
    AdapterInfoListReply r;
    EXPECT_THROW(from_json(json{{"ReturnCode", 0}}, r), json::out_of_range);
    FcAdapterFWDumpReply d;
    EXPECT_THROW(from_json(json{{"PhyPortHandles", json::array()}}, d), json::out_of_range);
    // No required key: a value that is not an object reads nothing.
    FcAdapterFlashInfoReply f;
    EXPECT_NO_THROW(from_json(json::array(), f));
    EXPECT_EQ(json(f).dump(), "null");
}

} // namespace
