// The real daemon on simulated adapters: the host description, the host
// refresh and handle checks, and the adapter, port, target, LUN and port
// statistics listings with their handle checks, against what the adapter
// description holds.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"
#include "../access/hba_conf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/utsname.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-inventory.json";
const std::string kReplacement = "\xEF\xBF\xBD";

uint32_t hostId(const std::string &name)
{
    return hostIdOf(name);
}

std::vector<uint8_t> bytesOf(const std::string &wwn)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < wwn.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoul(wwn.substr(i, 2), nullptr, 16)));
    return out;
}

// The low half of a physical port's handle: WWPN bytes 4 to 7, little-endian.
uint32_t portLow(const std::string &wwpn)
{
    std::vector<uint8_t> b = bytesOf(wwpn);
    return b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
}

uint32_t targetHandle(uint32_t portId)
{
    return portId & 0xFFFFFF;
}

class Inventory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
        std::ifstream in(kDescription);
        description = json::parse(in);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static HttpReply get(const std::string &path, const std::string &auth = "")
    {
        return httpRequest(daemon->port(), "GET", kBase + path, auth.empty() ? daemon->auth() : auth);
    }
    // The body of a 200 reply with media type application/json.
    static json getJson(const std::string &path, const std::string &auth = "")
    {
        HttpReply r = get(path, auth);
        EXPECT_EQ(r.headers["content-type"], "application/json") << path;
        return okJson(r, path);
    }

    static std::string hostHandle() { return std::to_string(hostId(localName())); }
    static std::string localName()
    {
        utsname uts;
        uname(&uts);
        return uts.nodename;
    }

    // PhyPortHandle of every physical port by its WWPN text.
    static std::map<std::string, uint64_t> portHandles()
    {
        std::map<std::string, uint64_t> out;
        const json reply = getJson("/fcport");
        for (const json &p : reply["FcPortList"])
            out[p["PortName"]] = std::stoull(p["PhyPortHandle"].get<std::string>());
        return out;
    }

    static inline std::unique_ptr<Daemon> daemon;
    static inline json description;
};

} // namespace

TEST(InventoryHelpers, HostIdOfAbc)
{
    EXPECT_EQ(hostId("abc"), 0x359A672Fu);
}

TEST_F(Inventory, HostDescribesTheHostAndItsAdapters)
{
    HttpReply r = get("/host");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body.rfind("{\"HostInfo\":{", 0), 0u) << r.body;
    json reply = json::parse(r.body);
    EXPECT_EQ(reply["ReturnCode"], 0);
    const json &host = reply["HostInfo"];
    utsname uts;
    uname(&uts);
    EXPECT_EQ(host["HostName"], uts.nodename);
    EXPECT_EQ(host["HostHandle"], hostHandle());
    EXPECT_EQ(host["osVersion"], uts.release);
    EXPECT_EQ(host["HostVersion"], uts.release);
    EXPECT_EQ(host["OperatingSystem"], 3);
    EXPECT_EQ(host["ProductType"], "3");
    EXPECT_EQ(host["ProviderVersion"], "v2.0.10.0");
    for (const char *key : {"AgentVersion", "BuildNumber", "PlatformId", "ServicePackMajor", "ServicePackMinor",
                            "SuiteMask"})
        EXPECT_EQ(host[key], "N/A") << key;

    // One identity per adapter of the description, its handle made from the
    // first port's PCI bus and device number.
    ASSERT_EQ(host["AdapterList"].size(), description["adapters"].size());
    ASSERT_EQ(host["AdapterInfo"].size(), description["adapters"].size());
    std::set<uint64_t> handles;
    for (size_t i = 0; i < host["AdapterList"].size(); i++) {
        const std::string text = host["AdapterList"][i];
        const uint64_t handle = std::stoull(text);
        const json &pci = description["adapters"][i]["pci"];
        EXPECT_EQ((handle >> 32) & 0xFF, std::stoul(pci["bus"].get<std::string>(), nullptr, 16)) << text;
        EXPECT_EQ((handle >> 40) & 0xFF, pci["device_number"].get<uint64_t>()) << text;
        EXPECT_EQ(host["AdapterInfo"][i],
                  "[KRBNFC_Adapter.HostHandle=" + hostHandle() + ",AdapterHandle=" + text + "]");
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), 2u);
    // The reply trace goes out at debug priority, the same text as the body.
    EXPECT_NE(daemon->syslogText().find("7\tKrbnFcHostInfoApiImpl::host - fchost data response: " + r.body + "\n"),
              std::string::npos);
}

TEST_F(Inventory, HostIsAdminOnlyForTheSuperUser)
{
    EXPECT_EQ(getJson("/host")["HostInfo"]["IsAdmin"], false);
    EXPECT_EQ(getJson("/host", daemon->rootAuth())["HostInfo"]["IsAdmin"], true);
}

TEST_F(Inventory, HostStaysTheSameAcrossARefresh)
{
    const std::string before = get("/host").body;
    json sync = getJson("/host/sync?HostHandle=" + hostHandle());
    EXPECT_EQ(sync, json({{"ResultMessage", "Operation Successful"}, {"ReturnCode", 0}}));
    // The refresh does not read HostHandle.
    for (const std::string &query : {std::string(), std::string("?HostHandle=abc")})
        EXPECT_EQ(getJson("/host/sync" + query)["ReturnCode"], 0) << query;
    EXPECT_EQ(get("/host").body, before);
}

TEST_F(Inventory, RefreshWhileAnotherClientListsPorts)
{
    const json ports = getJson("/fcport");
    ASSERT_EQ(ports["FcPortCount"], 3);
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::vector<std::string> bad;
    std::thread lister([&] {
        while (!done) {
            HttpReply r = get("/fcport");
            if (r.status != 200 || json::parse(r.body) != ports)
                bad.push_back(std::to_string(r.status) + " " + r.body);
            listings++;
        }
    });
    for (int i = 0; i < 5; i++) {
        json sync = getJson("/host/sync");
        EXPECT_EQ(sync["ReturnCode"], 0) << sync;
    }
    done = true;
    lister.join();
    EXPECT_GT(listings.load(), 0);
    EXPECT_TRUE(bad.empty()) << bad.front();
}

TEST_F(Inventory, VerifyHostHandle)
{
    const uint64_t local = std::stoull(hostHandle());
    struct Case {
        std::string text;
        int status;
        std::string body; // the error text, or the ReturnCode
    } cases[] = {
        {hostHandle(), 200, "0"},
        {std::to_string((local + 1) & 0xFFFFFFFF), 200, "2"},
        {std::to_string(local + 4294967296ull), 200, "0"}, // the low 32 bits count
        {hostHandle() + "xyz", 200, "0"},                   // leading number
        {"0x10", 200, "2"},                                 // reads as 0
        {"abc", 500, "stoul"},                              // no number
        {"", 500, "stoul"},
        {"18446744073709551616", 500, "stoul"},             // beyond 64 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("HostHandle=" + c.text);
        HttpReply r = get("/host/verifyhandles" + queryString({{"HostHandle", c.text}}));
        ASSERT_EQ(r.status, c.status) << r.body;
        if (c.status == 200)
            EXPECT_EQ(r.body, "{\"ReturnCode\":" + c.body + "}");
        else
            EXPECT_EQ(r.body, c.body);
    }
    HttpReply absent = get("/host/verifyhandles");
    EXPECT_EQ(absent.status, 500);
    EXPECT_EQ(absent.body, "stoul");
}

TEST_F(Inventory, AdaptersAsTheDescriptionHasThem)
{
    json reply = getJson("/fcadapter");
    EXPECT_EQ(reply["ReturnCode"], 0);
    ASSERT_EQ(reply["AdapterCount"], 2);
    const json host = getJson("/host")["HostInfo"];
    const std::map<std::string, uint64_t> ports = portHandles();
    for (size_t i = 0; i < 2; i++) {
        const json &a = reply["AdapterList"][i];
        const json &d = description["adapters"][i];
        SCOPED_TRACE(d["serial"].get<std::string>());
        EXPECT_EQ(a["HostHandle"], hostHandle());
        EXPECT_EQ(a["AdapterHandle"], host["AdapterList"][i]);
        EXPECT_EQ(a["SerialNumber"], d["serial"]);
        EXPECT_EQ(a["Manufacturer"], d["manufacturer"]);
        EXPECT_EQ(a["DeviceID"], "0x" + d["pci"]["device"].get<std::string>().substr(2));
        EXPECT_EQ(a["DeviceKZPID"], "KZP" + d["pci"]["device"].get<std::string>().substr(2));
        EXPECT_EQ(a["VendorID"], "0xF5C1");
        EXPECT_EQ(a["SubVendorID"], "0xF5C1");
        EXPECT_EQ(a["SubSystemID"], "0x1");
        EXPECT_EQ(a["PCIBusID"], std::stoul(d["pci"]["bus"].get<std::string>(), nullptr, 16));
        EXPECT_EQ(a["PhysicalPortCount"], d["ports"].size());
        // One identity per physical port, numbered from 1, handles as /fcport has them.
        ASSERT_EQ(a["PortList"].size(), d["ports"].size());
        for (size_t n = 0; n < d["ports"].size(); n++) {
            const uint64_t handle = ports.at(d["ports"][n]["wwpn"]);
            EXPECT_EQ(a["PortList"][n], handle);
            EXPECT_EQ(a["PortInfo"][n], "[KRBNFC_Port#" + std::to_string(n + 1) + ", HostHandle=" + hostHandle() +
                                            ", PhyPortHandle=" + std::to_string(handle) + "]");
        }
    }
    EXPECT_EQ(reply["AdapterList"][0]["AdapterModel"], "ZF3202-32G");
    // AdapterHandle selects nothing.
    EXPECT_EQ(getJson("/fcadapter?AdapterHandle=5"), reply);
}

TEST_F(Inventory, TextThatIsNoUtf8IsReplacedNotRefused)
{
    // The second adapter's model is cut inside its last character on its
    // way into the adapter list: the listing still answers, with U+FFFD for
    // the stray byte.
    HttpReply r = get("/fcadapter");
    ASSERT_EQ(r.status, 200) << r.body;
    const std::string model = json::parse(r.body)["AdapterList"][1]["AdapterModel"];
    EXPECT_EQ(model, "ZT6402-64G Dual Port Adapter X" + kReplacement);
    // The reply trace goes out at debug priority, the same text as the body.
    EXPECT_NE(daemon->syslogText().find("7\tKrbnFcAdapterApiImpl::adapters - Adapter data response: " + r.body +
                                        "\n"),
              std::string::npos);
}

TEST_F(Inventory, PortsAsTheDescriptionHasThem)
{
    HttpReply r = get("/fcport");
    ASSERT_EQ(r.status, 200) << r.body;
    json reply = json::parse(r.body);
    EXPECT_EQ(reply["ReturnCode"], 0);
    // Physical ports only: the virtual port is not listed.
    ASSERT_EQ(reply["FcPortCount"], 3);
    std::vector<json> expected;
    for (const json &a : description["adapters"])
        for (const json &p : a["ports"])
            expected.push_back(p);
    std::set<uint32_t> devices;
    for (size_t i = 0; i < expected.size(); i++) {
        const json &p = reply["FcPortList"][i];
        const json &d = expected[i];
        SCOPED_TRACE(d["wwpn"].get<std::string>());
        const uint64_t handle = std::stoull(p["PhyPortHandle"].get<std::string>());
        EXPECT_EQ(handle & 0xFFFFFFFF, portLow(d["wwpn"]));
        devices.insert(static_cast<uint32_t>(handle >> 32));
        EXPECT_EQ(p["HostHandle"], hostHandle());
        EXPECT_EQ(p["PortName"], d["wwpn"]);
        EXPECT_EQ(p["NodeName"], d["wwnn"]);
        const uint32_t id = std::stoul(d["port_id"].get<std::string>(), nullptr, 16);
        char idText[16];
        snprintf(idText, sizeof idText, "%02x:%02x:%02x", id >> 16 & 0xFF, id >> 8 & 0xFF, id & 0xFF);
        EXPECT_EQ(p["PortID"], idText);
        EXPECT_EQ(p["PhyPortNumber"], d["port_number"]);
        // The library's port index answers for every physical port.
        EXPECT_EQ(p["HBAPortNumber"], d["port_number"]);
        // The board temperature where the adapter has a sensor reading.
        EXPECT_EQ(p["HBATemperature"], i < 2 ? "41" : "N/A");
        EXPECT_TRUE(p["ValidFWImage"].is_array());
    }
    EXPECT_EQ(devices.size(), 3u); // every port has a device handle of its own

    // Port 0 of the first adapter sees both targets; port 1 sees none.
    const json &first = reply["FcPortList"][0];
    EXPECT_EQ(first["TargetList"], json({std::to_string(targetHandle(0x010400)),
                                         std::to_string(targetHandle(0x010500))}));
    EXPECT_EQ(first["TargetInfo"][0],
              "[KRBNFC_PortTarget.HostHandle=" + hostHandle() + ",FCTargetHandle=66560]");
    EXPECT_EQ(reply["FcPortList"][1]["TargetInfo"], json({"N/A"}));
    EXPECT_EQ(reply["FcPortList"][1]["TargetList"], json({"N/A"}));

    EXPECT_EQ(getJson("/fcport?PhyPortHandle=abc"), reply);
    EXPECT_NE(daemon->syslogText().find("7\tKrbnFcPortApiImpl::fcports - PhyPort Data data response: " + r.body +
                                        "\n"),
              std::string::npos);
}

TEST_F(Inventory, TargetsWithTheirLunsAndNamespaces)
{
    HttpReply r = get("/fctarget");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(daemon->syslogText().find("7\tKrbnFcTargetApiImpl::fctargets - Target Data data response: " + r.body +
                                        "\n"),
              std::string::npos);
    json reply = json::parse(r.body);
    EXPECT_EQ(reply["ReturnCode"], 0);
    ASSERT_EQ(reply["FcTargetCount"], 2);
    const json &port0 = description["adapters"][0]["ports"][0];
    const std::string portHandle = std::to_string(portHandles().at(port0["wwpn"]));

    const json &fcp = reply["FcTargetList"][0];
    EXPECT_EQ(fcp["HostHandle"], hostHandle());
    EXPECT_EQ(fcp["PortHandle"], portHandle);
    EXPECT_EQ(fcp["TargetHandle"], "66560");
    EXPECT_EQ(fcp["PortWWN"], port0["targets"][0]["wwpn"]);
    EXPECT_EQ(fcp["NodeWWN"], port0["targets"][0]["wwnn"]);
    EXPECT_EQ(fcp["PortID"], "01:04:00");
    EXPECT_EQ(fcp["LunList"], json({"LUN_0", "LUN_1"}));
    EXPECT_EQ(fcp["LunInfo"][1], "[KRBNFC_PortTargetLun.HostHandle=" + hostHandle() + ", PortHandle=" + portHandle +
                                     ", Targethandle=66560, LunHandle=1]");
    EXPECT_EQ(fcp["NamespaceInfo"], json({"[No NVMe NS found]"}));
    EXPECT_EQ(fcp["NamespaceList"], json({"[N/A]"}));

    const json &nvme = reply["FcTargetList"][1];
    EXPECT_EQ(nvme["TargetHandle"], "66816");
    EXPECT_EQ(nvme["PortWWN"], port0["targets"][1]["wwpn"]);
    EXPECT_EQ(nvme["LunInfo"], json({"[No LUN found]"}));
    EXPECT_EQ(nvme["LunList"], json({"[N/A]"}));
    EXPECT_EQ(nvme["NamespaceList"], json({"NSID_1"}));
    EXPECT_EQ(nvme["StorageNQN"], "nqn.2024-01.com.zastrel:subsys1");

    EXPECT_EQ(getJson("/fctarget?TargetHandle=66560"), reply);
}

TEST_F(Inventory, LunsOfEveryTarget)
{
    HttpReply r = get("/fclun");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.rfind("{\"FcLunCount\":3,\"FcLunList\":[", 0), 0u) << r.body;
    json reply = json::parse(r.body);
    EXPECT_EQ(reply["ReturnCode"], 0);
    const std::string portHandle = std::to_string(portHandles().at(description["adapters"][0]["ports"][0]["wwpn"]));
    struct Expect {
        const char *lun, *nsid, *target, *handle, *size;
    } expected[] = {
        {"0", "N/A", "66560", "0", "1.00 GB"},   // 2,097,152 blocks of 512 bytes
        {"1", "N/A", "66560", "1", "999.00 MB"}, // 2,046,000 blocks
        {"N/A", "1", "66816", "1", nullptr},
    };
    ASSERT_EQ(reply["FcLunList"].size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        const json &l = reply["FcLunList"][i];
        SCOPED_TRACE(l.dump());
        EXPECT_EQ(l["HostHandle"], hostHandle());
        EXPECT_EQ(l["PortHandle"], portHandle);
        EXPECT_EQ(l["LunID"], expected[i].lun);
        EXPECT_EQ(l["NSID"], expected[i].nsid);
        EXPECT_EQ(l["TargetHandle"], expected[i].target);
        EXPECT_EQ(l["LunHandle"], expected[i].handle);
        if (expected[i].size != nullptr) {
            EXPECT_EQ(l["Size"], expected[i].size);
            EXPECT_EQ(l["LunVendorID"], "ZASTREL "); // as the INQUIRY data pads it
        }
    }
    // LunHandle selects nothing.
    for (const char *query : {"?LunHandle=5", "?LunHandle=abc"})
        EXPECT_EQ(get(std::string("/fclun") + query).body, r.body) << query;
    EXPECT_NE(daemon->syslogText().find("7\tKrbnFcLunApiImpl::fcluns - data response: " + r.body + "\n"),
              std::string::npos);
}

TEST_F(Inventory, PortStatisticsOfEveryPhysicalPort)
{
    json reply = getJson("/fcportstats?PhyPortHandle=xyz");
    EXPECT_EQ(reply["ReturnCode"], 0);
    ASSERT_EQ(reply["FcPortStatsCount"], 3);
    std::set<std::string> listed;
    for (const auto &[wwpn, handle] : portHandles())
        listed.insert(std::to_string(handle));
    std::set<std::string> counted;
    for (const json &s : reply["FcPortStatsData"]) {
        EXPECT_EQ(s["HostHandle"], hostHandle());
        EXPECT_EQ(s.size(), 14u);
        counted.insert(s["PhyPortHandle"].get<std::string>());
    }
    EXPECT_EQ(counted, listed);

    // The first port's counters are the words of its description, in order.
    const json &words = description["adapters"][0]["ports"][0]["statistics"];
    const std::string port0 = std::to_string(portHandles().at(description["adapters"][0]["ports"][0]["wwpn"]));
    const char *keys[] = {"ControllerErrorCount", "DeviceErrorCount", "IOCount", "MegabyteCount",
                          "LipResetCount", "InterruptCount", "LinkFailureCount", "LossOfSyncCount",
                          "LossOfSignalCount", "PrimitiveSeqProtocolErrorCount", "InvalidTransmissionWordCount",
                          "InvalidCRCCount"};
    for (const json &s : reply["FcPortStatsData"]) {
        if (s["PhyPortHandle"] != port0)
            continue;
        for (size_t i = 0; i < 12; i++)
            EXPECT_EQ(s[keys[i]], std::to_string(words[i].get<int>())) << keys[i];
    }
}

TEST_F(Inventory, AdapterHandleCheck)
{
    const std::string adapter = getJson("/host")["HostInfo"]["AdapterList"][1];
    struct Case {
        std::string host, adapter;
        int status;
        std::string body;
    } cases[] = {
        {hostHandle(), adapter, 200, "{\"ReturnCode\":0}"},
        {"7", adapter, 200, "{\"ReturnCode\":0}"}, // HostHandle selects nothing
        {hostHandle(), std::to_string(std::stoull(adapter) + 1), 200, "{\"ReturnCode\":2}"},
        {hostHandle(), std::to_string(std::stoull(adapter) | 1ull << 48), 200, "{\"ReturnCode\":2}"},
        {hostHandle(), adapter + "x", 200, "{\"ReturnCode\":0}"},
        {hostHandle(), "x" + adapter, 500, "stoull"},
        {"x", adapter, 500, "stoul"},
        {"x", "x", 500, "stoull"}, // AdapterHandle is converted first
        {hostHandle(), "18446744073709551616", 500, "stoull"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host + " " + c.adapter);
        HttpReply r = get("/fcadapter/verifyhandles" + queryString({{"HostHandle", c.host}, {"AdapterHandle", c.adapter}}));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(Inventory, PortHandleCheck)
{
    const uint64_t port = portHandles().at(description["adapters"][1]["ports"][0]["wwpn"]);
    const json vport = description["adapters"][0]["ports"][0]["vports"][0];
    struct Case {
        std::string host, port;
        int status;
        std::string body;
    } cases[] = {
        {hostHandle(), std::to_string(port), 200, "{\"ReturnCode\":0}"},
        // Values no listing gave answer as the resolver: by the low half
        // alone while one port has it (the vport's WWPN bytes 4-7 are its
        // physical port's), refused when none does.
        {hostHandle(), std::to_string(port ^ 1ull << 40), 200, "{\"ReturnCode\":0}"},
        {hostHandle(), std::to_string(port & 0xFFFFFFFF), 200, "{\"ReturnCode\":0}"},
        {hostHandle(), std::to_string(portLow(vport["wwpn"])), 200, "{\"ReturnCode\":0}"},
        {hostHandle(), std::to_string(port ^ 1), 200, "{\"ReturnCode\":2}"},
        {hostHandle(), "18446744073709551616", 500, "stoull"},
        {"", std::to_string(port), 500, "stoul"},
        {"", "", 500, "stoull"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host + " " + c.port);
        HttpReply r = get("/fcport/verifyhandles" + queryString({{"HostHandle", c.host}, {"PhyPortHandle", c.port}}));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(Inventory, TargetHandleCheck)
{
    const uint64_t port = portHandles().at(description["adapters"][0]["ports"][0]["wwpn"]);
    const uint64_t other = portHandles().at(description["adapters"][0]["ports"][1]["wwpn"]);
    const std::string ok = "{\"ResultMessage\":\"Operation Successful\",\"ReturnCode\":0}";
    const std::string refused = "{\"ResultMessage\":\"Invalid parameter\",\"ReturnCode\":2}";
    struct Case {
        std::string host, port, target;
        int status;
        std::string body;
    } cases[] = {
        {hostHandle(), std::to_string(port), "66560", 200, ok},
        {hostHandle(), std::to_string(port), "66816", 200, ok},
        {hostHandle(), std::to_string(port), "66817", 200, refused},
        {hostHandle(), std::to_string(other), "66560", 200, refused},
        {hostHandle(), std::to_string(port ^ 1ull << 33), "66560", 200, ok}, // the port of that low half
        {hostHandle(), std::to_string(port ^ 1), "66560", 200, refused},
        {hostHandle(), std::to_string(port), std::to_string(66560 + 4294967296ull), 200, ok},
        {hostHandle(), std::to_string(port), "t", 500, "stoul"},
        {"h", "p", "t", 500, "stoull"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host + " " + c.port + " " + c.target);
        HttpReply r = get("/fctarget/verifyhandles" +
                          queryString({{"HostHandle", c.host}, {"PortHandle", c.port}, {"TargetHandle", c.target}}));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST(InventoryHostName, NameThatIsNoUtf8KeepsTheDaemonServing)
{
    DaemonOptions options;
    options.adapters = kDescription;
    options.hostName = "e2e-\xff\xfe-host";
    Daemon daemon(kDaemon, options);
    if (!daemon.hostNameSet())
        GTEST_SKIP() << "no UTS namespace here";
    ASSERT_TRUE(daemon.running()) << daemon.output();
    HttpReply r = httpRequest(daemon.port(), "GET", kBase + "/host", daemon.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    json host = json::parse(r.body)["HostInfo"];
    EXPECT_EQ(host["HostName"], "e2e-" + kReplacement + kReplacement + "-host");
    // The handle is the library's, over the name's own bytes.
    EXPECT_EQ(host["HostHandle"], std::to_string(hostId(options.hostName)));
    EXPECT_EQ(host["AdapterList"].size(), 2u);
    EXPECT_NE(daemon.syslogText().find("AdapterInitializer::retrieveHostInfo - fchost data: {"), std::string::npos);
}

// Port NVRAM of the 32G adapter naming a primary boot target, the BIOS
// enabled or disabled (bit 1 of byte 0x100; the name at 0x114).
static json bootNvram(bool biosEnabled)
{
    std::vector<uint8_t> b(0x11C, 0);
    const uint8_t sig[4] = {0x4b, 0x5a, 0x50, 0x20};
    std::copy(sig, sig + 4, b.begin());
    b[0x100] = biosEnabled ? 0x00 : 0x02;
    const uint8_t target[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
    std::copy(target, target + 8, b.begin() + 0x114);
    std::string hex;
    char two[4];
    for (uint8_t v : b) {
        snprintf(two, sizeof two, "%02x ", v);
        hex += two;
    }
    hex.pop_back();
    return {{"kind", "nvram"}, {"size", 512}, {"hex", hex}};
}

TEST(InventoryBootFromSan, PortListingReportsTheNvramBootTarget)
{
    char tmpl[] = "/tmp/e2e-bfs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    json desc;
    {
        std::ifstream in(kDescription);
        desc = json::parse(in);
    }
    json &blobs = desc["adapters"][0]["flash"]["blobs"];
    blobs.push_back({{"region", 21}, {"content", bootNvram(true)}});
    blobs.push_back({{"region", 23}, {"content", bootNvram(false)}});
    const std::string path = dir + "/adapters.json";
    std::ofstream(path) << desc.dump(2);

    std::map<std::string, bool> boot;
    {
        DaemonOptions options;
        options.adapters = path;
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        HttpReply r = httpRequest(daemon.port(), "GET", kBase + "/fcport", daemon.auth());
        ASSERT_EQ(r.status, 200) << r.body;
        const json reply = json::parse(r.body);
        for (const json &p : reply["FcPortList"])
            boot[p["PortName"]] = p["IsBootFromSAN"];
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_EQ(boot["21:00:00:0a:f5:c1:e1:01"], true);
    EXPECT_EQ(boot["21:00:00:0a:f5:c1:e1:02"], false);
    EXPECT_EQ(boot["21:00:00:0a:f5:c1:e2:01"], false);
}

// The fixture's ports carry NVRAM images as they leave the factory (512
// bytes in regions of that size, laid out from the shipped definition it
// names relatively), a copy of it outside the source tree too: an NVRAM
// write, D-Port on and off, answers 0 on every port.
TEST(InventoryCopy, NvramWritesOnEveryPortAnswerZero)
{
    FaultyDescription copy(json::array());
    DaemonOptions options;
    options.adapters = copy.path();
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    for (const char *wwpn : {"21:00:00:0a:f5:c1:e1:01", "21:00:00:0a:f5:c1:e1:02", "21:00:00:0a:f5:c1:e2:01"}) {
        SCOPED_TRACE(wwpn);
        const std::map<std::string, std::string> port = {{"HostHandle", localHostHandle()},
                                                         {"PhyPortHandle", portHandleOf(daemon, wwpn)}};
        for (const char *value : {"1", "0"}) {
            std::map<std::string, std::string> set = port;
            set["Value"] = value;
            const std::string route = kBase + "/fcport/dport";
            EXPECT_EQ(okJson(httpRequest(daemon.port(), "PUT", route + queryString(set), daemon.auth()), route)
                          ["ReturnCode"],
                      0);
            EXPECT_EQ(okJson(httpRequest(daemon.port(), "GET", route + queryString(port), daemon.auth()), route)
                          ["Value"],
                      value);
        }
    }
}

namespace {

// The description file of a running daemon replaced whole, as an editor
// saving it would, so the simulated driver never reads half of it.
void rewrite(const std::string &path, const json &description)
{
    const std::string tmp = path + ".new";
    std::ofstream(tmp) << description.dump();
    std::filesystem::rename(tmp, path);
}

// The ports of /fcport by name, with the low half of their handles: the
// driver's half names no port while the driver has not answered for it.
std::map<std::string, uint32_t> portNames(const json &ports)
{
    std::map<std::string, uint32_t> out;
    for (const json &p : ports["FcPortList"])
        out[p["PortName"]] = static_cast<uint32_t>(std::stoull(p["PhyPortHandle"].get<std::string>()));
    return out;
}

// The adapters of /fcadapter by handle: serial number, model and the low
// halves of their ports' handles (what the driver is asked at each listing
// answers as it does).
std::map<std::string, std::vector<std::string>> adapterNames(const json &adapters)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const json &a : adapters["AdapterList"]) {
        std::vector<std::string> &names = out[a["AdapterHandle"]];
        names = {a["SerialNumber"], a["AdapterModel"]};
        for (const json &p : a["PortList"])
            names.push_back(std::to_string(p.get<uint64_t>() & 0xFFFFFFFFu));
    }
    return out;
}

} // namespace

// A sync during which the driver does not answer says so and keeps the
// adapters and ports listed; once the driver answers again, the next sync
// lists them whole.
TEST(InventorySync, FailedSyncKeepsTheListingsAndTheNextOneRestoresThem)
{
    ScratchDescription scratch([](json &) {});
    json good;
    std::ifstream(scratch.path()) >> good;
    DaemonOptions options;
    options.adapters = scratch.path();
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    auto getJson = [&](const std::string &path) {
        return okJson(httpRequest(daemon.port(), "GET", kBase + path, daemon.auth()), path);
    };
    const json ports = getJson("/fcport"), adapters = getJson("/fcadapter");
    ASSERT_EQ(ports["FcPortCount"], 3);
    ASSERT_EQ(adapters["AdapterCount"], 2);

    struct Case {
        const char *name;
        json init, callbacks; // "faults"."init" and "faults"."callbacks", or null
    };
    const Case cases[] = {
        {"the driver's init answers 5 twice", json{{"fc", {{"code", 5}, {"count", 2}}}}, nullptr},
        {"the host count never reaches the driver twice", nullptr,
         json::array({{{"id", 16}, {"transport", "0xbad0013"}, {"count", 2}}})},
        {"every node record answers 7", nullptr, json::array({{{"id", 18}, {"status", 7}}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json bad = good;
        if (!c.init.is_null())
            bad["faults"]["init"] = c.init;
        if (!c.callbacks.is_null())
            bad["faults"]["callbacks"] = c.callbacks;
        rewrite(scratch.path(), bad);
        EXPECT_EQ(getJson("/host/sync"), json({{"ResultMessage", "Sync error"}, {"ReturnCode", 1}}));
        const json kept = getJson("/fcport");
        EXPECT_EQ(kept["ReturnCode"], 0);
        EXPECT_EQ(portNames(kept), portNames(ports)) << kept;
        const json keptAdapters = getJson("/fcadapter");
        EXPECT_EQ(keptAdapters["ReturnCode"], 0);
        EXPECT_EQ(adapterNames(keptAdapters), adapterNames(adapters)) << keptAdapters;

        rewrite(scratch.path(), good);
        EXPECT_EQ(getJson("/host/sync"), json({{"ResultMessage", "Operation Successful"}, {"ReturnCode", 0}}));
        EXPECT_EQ(getJson("/fcport"), ports);
        EXPECT_EQ(getJson("/fcadapter"), adapters);
    }
}

namespace {

using Params = std::map<std::string, std::string>;

const char kKeptPort[] = "21:00:00:0a:f5:c1:e1:01"; // host 2, chip kind 25, two targets
const char kKeptTarget[] = "50:0a:f5:c1:00:00:b0:01";

// The CT ping of that port's fabric answers.
void answerCtPing(json &description)
{
    description["adapters"][0]["ports"][0]["fabric"] = {
        {"ct", json::array({{{"gs_type", "0xFA"}, {"command", "0x0401"}, {"accept", "00 00 00 00"}}})}};
}

const Params kCtPing = {{"TargetWWPN", kKeptTarget}, {"iIteration", "1"}, {"iStopOnError", "0"}, {"CTDiagType", "1"}};

// A daemon on a scratch copy of the fixture, whose description the test
// rewrites between syncs; `good` is the copy as the edit left it.
struct SyncedHost : ChangingHost {
    json good;
    explicit SyncedHost(const std::function<void(json &)> &edit) : ChangingHost(edit)
    {
        std::ifstream(scratch.path()) >> good;
    }
};

} // namespace

// A sync the driver did not answer for one port keeps it listed with the
// high half of its handle 0; every route on it then fails, under that
// handle and under the one it had before, and the statistics listing
// leaves it out rather than list counters it did not read. The next good
// sync brings it back.
TEST(InventorySync, APortTheDriverDidNotAnswerForFailsOnEveryRoute)
{
    SyncedHost host(answerCtPing);
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const std::map<std::string, uint64_t> before = host.ports();
    ASSERT_EQ(before.size(), 3u);
    const uint64_t oldHandle = before.at(kKeptPort);

    json bad = host.good;
    bad["faults"]["callbacks"] = json::array({{{"id", 18}, {"host", 2}, {"status", 7}}});
    rewrite(host.scratch.path(), bad);
    ASSERT_EQ(host.sync()["ReturnCode"], 1);
    const std::map<std::string, uint64_t> kept = host.ports();
    ASSERT_EQ(kept.size(), 3u);
    const uint64_t keptHandle = kept.at(kKeptPort);
    ASSERT_EQ(keptHandle, oldHandle & 0xFFFFFFFFu);

    const struct {
        const char *method, *route;
        Params params;
    } routes[] = {
        {"GET", "/fcport/FECStats", {}},
        {"GET", "/fcport/fec", {}},
        {"POST", "/fcport/dport", {}},
        {"POST", "/fcport/FECCounters", {}},
        {"GET", "/fcport/portparameters", {}},
        {"GET", "/fcport/beacon", {}},
        {"POST", "/fcport/portctdiagtest", kCtPing},
    };
    for (const uint64_t handle : {keptHandle, oldHandle}) {
        for (const auto &r : routes) {
            const json reply = host.onPort(r.method, r.route, handle, r.params);
            EXPECT_NE(reply["ReturnCode"], 0) << r.method << " " << r.route << " on " << handle << ": " << reply;
        }
        const json fec = host.onPort("GET", "/fcport/FECStats", handle);
        EXPECT_EQ(fec["ReturnCode"], -1) << fec;
        EXPECT_EQ(fec["ResultMessage"], "Bad Status") << fec;
        EXPECT_EQ(fec["StatsValues"], json({"N/A"})) << fec;
    }

    // The other two ports are listed with what the driver answered.
    const json stats =
        okJson(httpRequest(host.daemon->port(), "GET", kBase + "/fcportstats", host.daemon->auth()), "/fcportstats");
    EXPECT_EQ(stats["ReturnCode"], 0) << stats;
    std::set<uint32_t> listed;
    for (const json &s : stats["FcPortStatsData"])
        listed.insert(static_cast<uint32_t>(std::stoull(s["PhyPortHandle"].get<std::string>())));
    std::set<uint32_t> answered;
    for (const auto &[name, handle] : kept)
        if (name != kKeptPort)
            answered.insert(static_cast<uint32_t>(handle));
    EXPECT_EQ(listed, answered) << stats;

    rewrite(host.scratch.path(), host.good);
    ASSERT_EQ(host.sync()["ReturnCode"], 0);
    const json back = host.onPort("GET", "/fcport/FECStats", host.ports().at(kKeptPort));
    EXPECT_EQ(back["ReturnCode"], 0) << back;
}

// A sync during which the common HBA library cannot load the access library
// (the driver refuses its first open once) fails as the syncs the driver
// does not answer do, keeping the listing; the next sync loads it and the
// CT ping, which goes through that library, answers again.
TEST(InventorySync, ASyncWhoseHbaLibraryLoadFailsSaysSo)
{
    HBA_CONF_REQUIRE_REGISTERED(FCM_ACCESS_LIBRARY);
    SyncedHost host(answerCtPing);
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const auto ping = [&] { return host.onPort("POST", "/fcport/portctdiagtest", host.ports().at(kKeptPort), kCtPing); };
    const json first = ping();
    ASSERT_EQ(first["ReturnCode"], 0) << first;
    const std::map<std::string, uint64_t> before = host.ports();

    json bad = host.good;
    bad["faults"]["init"] = {{"fc", {{"code", 5}, {"count", 1}}}};
    rewrite(host.scratch.path(), bad);
    EXPECT_EQ(host.sync(), json({{"ResultMessage", "Sync error"}, {"ReturnCode", 1}}));
    EXPECT_EQ(host.ports(), before);

    rewrite(host.scratch.path(), host.good);
    EXPECT_EQ(host.sync()["ReturnCode"], 0);
    const json r = ping();
    EXPECT_EQ(r["ReturnCode"], 0) << r;
}

// A sync that adds an adapter before the others moves every port one place
// on in the driver's list: of two ports sharing WWPN bytes 4-7, the first
// now carries the second's old handle by the format. That handle, read
// before the sync, still names the second port; the listing hands the first
// port a value of its own in place of the second's.
TEST(InventorySync, AHandleARenumberingSyncGaveToAnotherPortNamesItsOwnPort)
{
    const char kFirst[] = "21:00:00:0a:f5:c1:30:01", kSecond[] = "21:01:00:0a:f5:c1:30:01";
    SyncedHost host([&](json &d) {
        d["adapters"][0]["ports"][0]["wwpn"] = kFirst;
        d["adapters"][0]["ports"][0].erase("vports"); // its place would lie between the two
        d["adapters"][0]["ports"][1]["wwpn"] = kSecond;
    });
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const std::map<std::string, uint64_t> old = host.ports();
    ASSERT_EQ(old.size(), 3u);
    ASSERT_EQ(host.onPort("GET", "/fcport/beacon", old.at(kSecond))["ReturnCode"], 0);

    json after = host.good;
    json added = host.good["adapters"][1];
    added["serial"] = "ZE2E0003";
    added["pci"]["bus"] = "0x1a";
    added["ports"][0]["host"] = 1; // the driver lists its hosts in order
    added["ports"][0]["wwnn"] = "20:00:00:0a:f5:c1:40:01";
    added["ports"][0]["wwpn"] = "21:00:00:0a:f5:c1:40:01";
    after["adapters"].insert(after["adapters"].begin(), added);
    rewrite(host.scratch.path(), after);
    ASSERT_EQ(host.sync()["ReturnCode"], 0);

    json r = host.onPort("GET", "/fcport/beacon", old.at(kSecond));
    EXPECT_EQ(r["ReturnCode"], 0) << r;

    const std::map<std::string, uint64_t> now = host.ports();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now.at(kSecond), old.at(kSecond) + (uint64_t{1} << 32)) << "the sync did not renumber the ports";
    EXPECT_EQ(now.at(kFirst), uint64_t{1} << 62 | (now.at(kFirst) & 0x3FFFFFFF00000000ull) |
                                  (old.at(kSecond) & 0xFFFFFFFFull))
        << "the first port's value is not one of its own";
    EXPECT_EQ(host.ports(), now);
    for (const uint64_t handle : {old.at(kFirst), old.at(kSecond)}) {
        r = host.onPort("GET", "/fcport/beacon", handle);
        EXPECT_EQ(r["ReturnCode"], 0) << handle << ": " << r;
    }
    for (const char *name : {kFirst, kSecond}) {
        r = host.onPort("GET", "/fcport/beacon", now.at(name));
        EXPECT_EQ(r["ReturnCode"], 0) << name << ": " << r;
    }
    // The routes that read a port's parameters or boot settings reach the
    // port under either value.
    for (const char *route : {"/fcport/portparameters", "/fcport/biosbootconfig"})
        for (const char *name : {kFirst, kSecond}) {
            const json want = host.onPort("GET", route, now.at(name));
            EXPECT_EQ(want["ReturnCode"], 0) << route << " " << name << ": " << want;
            EXPECT_EQ(host.onPort("GET", route, old.at(name)), want) << route << " " << name;
        }
}
