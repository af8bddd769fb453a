// Port configuration documents: the BIOS, UEFI and NVMe boot configuration
// replies and the HBA parameter reply.
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/FcPortBIOSBootConfigReply.h"
#include "model/FcPortNVMeBootConfigReply.h"
#include "model/FcPortParametersReply.h"
#include "model/FcPortUEFIBootConfigReply.h"
#include "model_cases.h"

using nlohmann::json;
using namespace server::model;

namespace {

// An unused entry is written as the boot settings hold it.
void fillBIOS(FcPortBIOSBootConfigReply &r)
{
    r.setDrive0WWPN("21:00:00:24:ff:7e:a1:00");
    r.setDrive0LUN("65535");
    r.setAdapterBIOS("Enabled");
    r.setSelectableBoot("Disabled");
    r.setFabricAssignBootLun("N/A");
    r.setDrive1WWPN("21:00:00:24:ff:7e:a1:01");
    r.setDrive1LUN("1");
    r.setDrive2WWPN("21:00:00:24:ff:7e:a1:02");
    r.setDrive2LUN("2");
    r.setDrive3WWPN("00:00:00:00:00:00:00:00");
    r.setDrive3LUN("3");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(kBadStatus);
}

void fillUEFI(FcPortUEFIBootConfigReply &r)
{
    r.setDrive0WWPN("21:00:00:24:ff:7e:a1:00");
    r.setDrive0LUN("65535");
    r.setAdapterDriver("Enabled");
    r.setSelectiveLogin("Disabled");
    r.setSelectiveLUNLogin("N/A");
    r.setWorldLogin("Enabled");
    r.setFabricAssignBootLun("Disabled");
    r.setDrive1WWPN("21:00:00:24:ff:7e:a1:01");
    r.setDrive1LUN("1");
    r.setDrive2WWPN("21:00:00:24:ff:7e:a1:02");
    r.setDrive2LUN("2");
    r.setDrive3WWPN("21:00:00:24:ff:7e:a1:03");
    r.setDrive3LUN("3");
    r.setDrive4WWPN("21:00:00:24:ff:7e:a1:04");
    r.setDrive4LUN("4");
    r.setDrive5WWPN("21:00:00:24:ff:7e:a1:05");
    r.setDrive5LUN("5");
    r.setDrive6WWPN("21:00:00:24:ff:7e:a1:06");
    r.setDrive6LUN("6");
    r.setDrive7WWPN("21:00:00:24:ff:7e:a1:07");
    r.setDrive7LUN("7");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

void fillParameters(FcPortParametersReply &r)
{
    r.setDataRate("16 Gbps");
    r.setConnectionOptions("2-Loop Preferred, Otherwise Point-to-Point");
    r.setEnableFibreChannelTapeSupport("Disabled");
    r.setMaxLunsPerTarget("256");
    r.setHostAdapterBIOS("Enabled");
    r.setEnableHardLoopId("N/A");
    r.setHardLoopId("125");
    r.setFrameSize("2048");
    r.setLIPFullLogin("Enabled");
    r.setTargetReset("Disabled");
    r.setEnableExtendedLogging("N/A");
    r.setLoopResetDelay("5 seconds");
    r.setLoginRetryCount("8");
    r.setPortDownRetryCount("30");
    r.setExecutionThrottle("65535");
    r.setOperationMode("6-Interrupt when Interrupt Delay Timer expires or no active I/O");
    r.setInterruptDelayTimer("2 (100us)");
    r.setLinkDownTimeout("30 seconds");
    r.setOutOfOrderFrameAssembly("UNKNOWN");
    r.setFabricAssignWWN("Disabled");
    r.setLRExtendedCredits("Enabled");
    r.setPreferFCPSupport("1-Login to FCP LUNs,ignore NVMe LUNs behind the same storage");
    r.setPLWTSupport("Enabled");
    r.setVirtualLane("Disabled");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

// Entry 7 holds no name and controller id 0.
void fillNVMe(FcPortNVMeBootConfigReply &r)
{
    r.setAdapterDriver("Enabled");
    r.setSelectiveLogin("Disabled");
    r.setSelectiveLUNLogin("N/A");
    r.setWorldLogin("Enabled");
    r.setFabricAssignBootLUN("Disabled");
    r.setFCNVMe("Enabled");
    r.setHostNQN("nqn.2014-08.org.nvmexpress:uuid:0d1f6e34-5c1a-4b7e-9a55-3c2e8f0b7a61");
    r.setHostID("0d1f6e345c1a4b7e9a553c2e8f0b7a61");
    r.setStorage0("Enabled");
    r.setStorage0WWNN("20:00:00:24:ff:7e:a1:00");
    r.setStorage0WWPN("21:00:00:24:ff:7e:a1:00");
    r.setStorage0NQN("nqn.2024-03.com.example:subsys0");
    r.setStorage0ControllerID("1");
    r.setStorage0NamespaceID("4294967288");
    r.setStorage1("Disabled");
    r.setStorage1WWNN("20:00:00:24:ff:7e:a1:01");
    r.setStorage1WWPN("21:00:00:24:ff:7e:a1:01");
    r.setStorage1NQN("nqn.2024-03.com.example:subsys1");
    r.setStorage1ControllerID("2");
    r.setStorage1NamespaceID("4294967289");
    r.setStorage2("Enabled");
    r.setStorage2WWNN("20:00:00:24:ff:7e:a1:02");
    r.setStorage2WWPN("21:00:00:24:ff:7e:a1:02");
    r.setStorage2NQN("nqn.2024-03.com.example:subsys2");
    r.setStorage2ControllerID("3");
    r.setStorage2NamespaceID("4294967290");
    r.setStorage3("Disabled");
    r.setStorage3WWNN("20:00:00:24:ff:7e:a1:03");
    r.setStorage3WWPN("21:00:00:24:ff:7e:a1:03");
    r.setStorage3NQN("nqn.2024-03.com.example:subsys3");
    r.setStorage3ControllerID("4");
    r.setStorage3NamespaceID("4294967291");
    r.setStorage4("Enabled");
    r.setStorage4WWNN("20:00:00:24:ff:7e:a1:04");
    r.setStorage4WWPN("21:00:00:24:ff:7e:a1:04");
    r.setStorage4NQN("nqn.2024-03.com.example:subsys4");
    r.setStorage4ControllerID("5");
    r.setStorage4NamespaceID("4294967292");
    r.setStorage5("Disabled");
    r.setStorage5WWNN("20:00:00:24:ff:7e:a1:05");
    r.setStorage5WWPN("21:00:00:24:ff:7e:a1:05");
    r.setStorage5NQN("nqn.2024-03.com.example:subsys5");
    r.setStorage5ControllerID("6");
    r.setStorage5NamespaceID("4294967293");
    r.setStorage6("Enabled");
    r.setStorage6WWNN("20:00:00:24:ff:7e:a1:06");
    r.setStorage6WWPN("21:00:00:24:ff:7e:a1:06");
    r.setStorage6NQN("nqn.2024-03.com.example:subsys6");
    r.setStorage6ControllerID("7");
    r.setStorage6NamespaceID("4294967294");
    r.setStorage7("Disabled");
    r.setStorage7WWNN("20:00:00:24:ff:7e:a1:07");
    r.setStorage7WWPN("21:00:00:24:ff:7e:a1:07");
    r.setStorage7NQN("");
    r.setStorage7ControllerID("0");
    r.setStorage7NamespaceID("4294967295");
    r.setResultMessage("Operation Successful");
    r.setReturnCode(0);
}

std::vector<DocumentCase> configCases()
{
    return {
        documentCase<FcPortBIOSBootConfigReply>(
            "FcPortBIOSBootConfigReply", fillBIOS,
            R"({"AdapterBIOS":"","Drive0LUN":"","Drive0WWPN":"","Drive1LUN":"","Drive1WWPN":"","Drive2LUN":"","Drive2WWPN":"","Drive3LUN":"","Drive3WWPN":"","FabricAssignBootLun":"","ResultMessage":"","ReturnCode":0,"SelectableBoot":""})",
            R"({"AdapterBIOS":"Enabled","Drive0LUN":"65535","Drive0WWPN":"21:00:00:24:ff:7e:a1:00","Drive1LUN":"1","Drive1WWPN":"21:00:00:24:ff:7e:a1:01","Drive2LUN":"2","Drive2WWPN":"21:00:00:24:ff:7e:a1:02","Drive3LUN":"3","Drive3WWPN":"00:00:00:00:00:00:00:00","FabricAssignBootLun":"N/A","ResultMessage":"Operation Successful","ReturnCode":-1,"SelectableBoot":"Disabled"})",
            true),
        documentCase<FcPortUEFIBootConfigReply>(
            "FcPortUEFIBootConfigReply", fillUEFI,
            R"({"AdapterDriver":"","Drive0LUN":"","Drive0WWPN":"","Drive1LUN":"","Drive1WWPN":"","Drive2LUN":"","Drive2WWPN":"","Drive3LUN":"","Drive3WWPN":"","Drive4LUN":"","Drive4WWPN":"","Drive5LUN":"","Drive5WWPN":"","Drive6LUN":"","Drive6WWPN":"","Drive7LUN":"","Drive7WWPN":"","FabricAssignBootLun":"","ResultMessage":"","ReturnCode":0,"SelectiveLUNLogin":"","SelectiveLogin":"","WorldLogin":""})",
            R"({"AdapterDriver":"Enabled","Drive0LUN":"65535","Drive0WWPN":"21:00:00:24:ff:7e:a1:00","Drive1LUN":"1","Drive1WWPN":"21:00:00:24:ff:7e:a1:01","Drive2LUN":"2","Drive2WWPN":"21:00:00:24:ff:7e:a1:02","Drive3LUN":"3","Drive3WWPN":"21:00:00:24:ff:7e:a1:03","Drive4LUN":"4","Drive4WWPN":"21:00:00:24:ff:7e:a1:04","Drive5LUN":"5","Drive5WWPN":"21:00:00:24:ff:7e:a1:05","Drive6LUN":"6","Drive6WWPN":"21:00:00:24:ff:7e:a1:06","Drive7LUN":"7","Drive7WWPN":"21:00:00:24:ff:7e:a1:07","FabricAssignBootLun":"Disabled","ResultMessage":"Operation Successful","ReturnCode":0,"SelectiveLUNLogin":"N/A","SelectiveLogin":"Disabled","WorldLogin":"Enabled"})",
            true),
        documentCase<FcPortParametersReply>(
            "FcPortParametersReply", fillParameters,
            R"({"ConnectionOptions":"","DataRate":"","EnableExtendedLogging":"","EnableFibreChannelTapeSupport":"","EnableHardLoopId":"","ExecutionThrottle":"","FabricAssignWWN":"","FrameSize":"","HardLoopId":"","HostAdapterBIOS":"","InterruptDelayTimer":"","LIPFullLogin":"","LRExtendedCredits":"","LinkDownTimeout":"","LoginRetryCount":"","LoopResetDelay":"","MaxLunsPerTarget":"","OperationMode":"","OutOfOrderFrameAssembly":"","PLWTSupport":"","PortDownRetryCount":"","PreferFCPSupport":"","ResultMessage":"","ReturnCode":0,"TargetReset":"","VirtualLane":""})",
            R"json({"ConnectionOptions":"2-Loop Preferred, Otherwise Point-to-Point","DataRate":"16 Gbps","EnableExtendedLogging":"N/A","EnableFibreChannelTapeSupport":"Disabled","EnableHardLoopId":"N/A","ExecutionThrottle":"65535","FabricAssignWWN":"Disabled","FrameSize":"2048","HardLoopId":"125","HostAdapterBIOS":"Enabled","InterruptDelayTimer":"2 (100us)","LIPFullLogin":"Enabled","LRExtendedCredits":"Enabled","LinkDownTimeout":"30 seconds","LoginRetryCount":"8","LoopResetDelay":"5 seconds","MaxLunsPerTarget":"256","OperationMode":"6-Interrupt when Interrupt Delay Timer expires or no active I/O","OutOfOrderFrameAssembly":"UNKNOWN","PLWTSupport":"Enabled","PortDownRetryCount":"30","PreferFCPSupport":"1-Login to FCP LUNs,ignore NVMe LUNs behind the same storage","ResultMessage":"Operation Successful","ReturnCode":0,"TargetReset":"Disabled","VirtualLane":"Disabled"})json",
            true),
        documentCase<FcPortNVMeBootConfigReply>(
            "FcPortNVMeBootConfigReply", fillNVMe,
            R"({"AdapterDriver":"","FCNVMe":"","FabricAssignBootLUN":"","HostID":"","HostNQN":"","ResultMessage":"","ReturnCode":0,"SelectiveLUNLogin":"","SelectiveLogin":"","Storage0":"","Storage0ControllerID":"","Storage0NQN":"","Storage0NamespaceID":"","Storage0WWNN":"","Storage0WWPN":"","Storage1":"","Storage1ControllerID":"","Storage1NQN":"","Storage1NamespaceID":"","Storage1WWNN":"","Storage1WWPN":"","Storage2":"","Storage2ControllerID":"","Storage2NQN":"","Storage2NamespaceID":"","Storage2WWNN":"","Storage2WWPN":"","Storage3":"","Storage3ControllerID":"","Storage3NQN":"","Storage3NamespaceID":"","Storage3WWNN":"","Storage3WWPN":"","Storage4":"","Storage4ControllerID":"","Storage4NQN":"","Storage4NamespaceID":"","Storage4WWNN":"","Storage4WWPN":"","Storage5":"","Storage5ControllerID":"","Storage5NQN":"","Storage5NamespaceID":"","Storage5WWNN":"","Storage5WWPN":"","Storage6":"","Storage6ControllerID":"","Storage6NQN":"","Storage6NamespaceID":"","Storage6WWNN":"","Storage6WWPN":"","Storage7":"","Storage7ControllerID":"","Storage7NQN":"","Storage7NamespaceID":"","Storage7WWNN":"","Storage7WWPN":"","WorldLogin":""})",
            R"({"AdapterDriver":"Enabled","FCNVMe":"Enabled","FabricAssignBootLUN":"Disabled","HostID":"0d1f6e345c1a4b7e9a553c2e8f0b7a61","HostNQN":"nqn.2014-08.org.nvmexpress:uuid:0d1f6e34-5c1a-4b7e-9a55-3c2e8f0b7a61","ResultMessage":"Operation Successful","ReturnCode":0,"SelectiveLUNLogin":"N/A","SelectiveLogin":"Disabled","Storage0":"Enabled","Storage0ControllerID":"1","Storage0NQN":"nqn.2024-03.com.example:subsys0","Storage0NamespaceID":"4294967288","Storage0WWNN":"20:00:00:24:ff:7e:a1:00","Storage0WWPN":"21:00:00:24:ff:7e:a1:00","Storage1":"Disabled","Storage1ControllerID":"2","Storage1NQN":"nqn.2024-03.com.example:subsys1","Storage1NamespaceID":"4294967289","Storage1WWNN":"20:00:00:24:ff:7e:a1:01","Storage1WWPN":"21:00:00:24:ff:7e:a1:01","Storage2":"Enabled","Storage2ControllerID":"3","Storage2NQN":"nqn.2024-03.com.example:subsys2","Storage2NamespaceID":"4294967290","Storage2WWNN":"20:00:00:24:ff:7e:a1:02","Storage2WWPN":"21:00:00:24:ff:7e:a1:02","Storage3":"Disabled","Storage3ControllerID":"4","Storage3NQN":"nqn.2024-03.com.example:subsys3","Storage3NamespaceID":"4294967291","Storage3WWNN":"20:00:00:24:ff:7e:a1:03","Storage3WWPN":"21:00:00:24:ff:7e:a1:03","Storage4":"Enabled","Storage4ControllerID":"5","Storage4NQN":"nqn.2024-03.com.example:subsys4","Storage4NamespaceID":"4294967292","Storage4WWNN":"20:00:00:24:ff:7e:a1:04","Storage4WWPN":"21:00:00:24:ff:7e:a1:04","Storage5":"Disabled","Storage5ControllerID":"6","Storage5NQN":"nqn.2024-03.com.example:subsys5","Storage5NamespaceID":"4294967293","Storage5WWNN":"20:00:00:24:ff:7e:a1:05","Storage5WWPN":"21:00:00:24:ff:7e:a1:05","Storage6":"Enabled","Storage6ControllerID":"7","Storage6NQN":"nqn.2024-03.com.example:subsys6","Storage6NamespaceID":"4294967294","Storage6WWNN":"20:00:00:24:ff:7e:a1:06","Storage6WWPN":"21:00:00:24:ff:7e:a1:06","Storage7":"Disabled","Storage7ControllerID":"0","Storage7NQN":"","Storage7NamespaceID":"4294967295","Storage7WWNN":"20:00:00:24:ff:7e:a1:07","Storage7WWPN":"21:00:00:24:ff:7e:a1:07","WorldLogin":"Enabled"})",
            true),
    };
}

INSTANTIATE_TEST_SUITE_P(Config, DocumentTest, ::testing::ValuesIn(configCases()),
                         DocumentCaseName());

// A read stops at its first missing key; the keys declared before it are
// taken over, the rest keep what they held.
struct PartialReadCase {
    std::string name;
    std::string missingKey;
    std::size_t keysBefore;
    std::function<void(const std::string &, std::size_t)> check;
};

template <class T>
PartialReadCase partialRead(std::string name, void (*fill)(T &), std::string missingKey,
                            std::size_t keysBefore)
{
    PartialReadCase c{std::move(name), std::move(missingKey), keysBefore, nullptr};
    c.check = [fill](const std::string &missing, std::size_t before) {
        T full;
        fill(full);
        json doc = full;
        doc.erase(missing);
        T r;
        try {
            from_json(doc, r);
            ADD_FAILURE() << "no exception";
        } catch (const json::out_of_range &e) {
            EXPECT_EQ(e.id, 403);
            EXPECT_NE(std::string(e.what()).find("'" + missing + "'"), std::string::npos);
        }
        const json got = r;
        const json fresh = T();
        std::size_t taken = 0;
        for (const auto &item : got.items()) {
            if (item.value() != fresh.at(item.key())) {
                EXPECT_EQ(item.value(), doc.at(item.key())) << item.key();
                ++taken;
            }
        }
        EXPECT_EQ(taken, before);

        // "ReturnCode" takes any number or a boolean, never a string.
        doc = full;
        doc["ReturnCode"] = 2.9;
        from_json(doc, r);
        EXPECT_EQ(r.getReturnCode(), 2);
        doc["ReturnCode"] = true;
        from_json(doc, r);
        EXPECT_EQ(r.getReturnCode(), 1);
        doc["ReturnCode"] = "2";
        try {
            from_json(doc, r);
            ADD_FAILURE() << "no exception";
        } catch (const json::type_error &e) {
            EXPECT_EQ(e.id, 302);
        }

        // Writing over an array leaves only the reply's keys.
        json over = json::array({1, 2});
        to_json(over, full);
        EXPECT_EQ(over, json(full));
    };
    return c;
}

void PrintTo(const PartialReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class PartialReadTest : public ::testing::TestWithParam<PartialReadCase> {};

TEST_P(PartialReadTest, StopsAtTheMissingKey)
{
    GetParam().check(GetParam().missingKey, GetParam().keysBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Config, PartialReadTest,
    ::testing::Values(partialRead<FcPortBIOSBootConfigReply>("BIOS", fillBIOS, "Drive3LUN", 10),
                      partialRead<FcPortUEFIBootConfigReply>("UEFI", fillUEFI, "Drive7LUN", 20),
                      partialRead<FcPortParametersReply>("Parameters", fillParameters,
                                                         "VirtualLane", 23),
                      partialRead<FcPortNVMeBootConfigReply>("NVMe", fillNVMe, "HostID", 7)),
    [](const ::testing::TestParamInfo<PartialReadCase> &info) { return info.param.name; });

} // namespace
