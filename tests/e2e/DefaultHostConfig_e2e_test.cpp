// The real daemon on the shipped default host (sim/adapters/default.json)
// with the build tree's data folder: the adapters are supported and
// described, and what a user saves from a port or an adapter sets back
// unchanged.
#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";

// Ports of the default host.
const std::string k32a = "21:00:00:0a:f5:c1:10:01"; // 16/32G family, carries the NVMe boot block
const std::string k32b = "21:00:00:0a:f5:c1:10:02";
const std::string k16 = "21:00:00:0a:f5:c1:20:01";  // 16G, online at 16G: FEC can change
const std::string k64a = "21:00:00:0a:f5:c1:30:01"; // 64G, NVRAM and VPD in two copies
const std::string k64b = "21:00:00:0a:f5:c1:30:02"; // 64G, link down

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DefaultHostConfig : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options; // no description: the shipped default host
        options.shortWaits = true;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(daemon->running()) << daemon->output();
        char tmpl[] = "/tmp/defaulthostconfig_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        if (ports.empty())
            ports = portHandlesOf(*daemon);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static json call(const std::string &method, const std::string &path, std::map<std::string, std::string> params)
    {
        params["HostHandle"] = localHostHandle();
        HttpReply r = httpRequest(daemon->port(), method, kBase + path + queryString(params), daemon->auth());
        EXPECT_EQ(r.status, 200) << method << " " << path << " " << r.body;
        return r.status == 200 ? json::parse(r.body, nullptr, false) : json();
    }
    json port(const std::string &method, const std::string &path, const std::string &wwpn,
              std::map<std::string, std::string> extra = {})
    {
        extra["PhyPortHandle"] = ports.at(wwpn);
        return call(method, path, extra);
    }
    static json adapters() { return call("GET", "/fcadapter", {})["AdapterList"]; }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::map<std::string, std::string> ports;
    std::string dir;
};

::testing::AssertionResult answered0(const json &reply)
{
    if (reply.is_object() && reply["ReturnCode"] == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << reply.dump();
}

} // namespace

TEST_F(DefaultHostConfig, EveryAdapterIsSupportedAndDescribed)
{
    const std::map<std::string, std::string> want = {
        {"ZF3202-32G", "Zastrel ZF3202 Dual Port 32Gb Fibre Channel to PCIe Adapter"},
        {"ZF1601-16G", "Zastrel ZF1601 Single Port 16Gb Fibre Channel to PCIe Adapter"},
        {"ZT6402-64G", "Zastrel ZT6402 Dual Port 64Gb Fibre Channel to PCIe Adapter"},
    };
    const json list = adapters();
    ASSERT_EQ(list.size(), want.size()) << list.dump();
    for (const json &a : list)
        EXPECT_EQ(a["HBADescription"], want.at(a["AdapterModel"].get<std::string>())) << a.dump();
    const json fcports = call("GET", "/fcport", {})["FcPortList"];
    ASSERT_EQ(fcports.size(), 5u);
    for (const json &p : fcports)
        EXPECT_NE(p["HBADescription"], "") << p["PortName"];
}

// Save a port's configuration to a file, set the same file: 0, and the
// configuration read back is the one before.
TEST_F(DefaultHostConfig, PortSaveAndSetRoundTrip)
{
    struct Case {
        std::string route; // GET /fcport/<route>, POST and PUT /fcport/<route>operations
        std::vector<std::string> wwpns;
    };
    const Case cases[] = {
        {"portparameters", {k32a, k16, k64a}},
        {"biosbootconfig", {k32a, k16, k64a}},
        {"uefibootconfig", {k32a, k16, k64a}},
        {"nvmebootconfig", {k32a}},
    };
    for (const Case &c : cases) {
        for (const std::string &wwpn : c.wwpns) {
            SCOPED_TRACE(c.route + " " + wwpn);
            const json before = port("GET", "/fcport/" + c.route, wwpn);
            ASSERT_TRUE(answered0(before));
            const std::string file = path(c.route + "-" + wwpn.substr(18, 2) + ".xml");
            ASSERT_TRUE(answered0(port("POST", "/fcport/" + c.route + "operations", wwpn, {{"FileName", file}})));
            const json set = port("PUT", "/fcport/" + c.route + "operations", wwpn, {{"FileName", file}});
            EXPECT_TRUE(answered0(set));
            EXPECT_EQ(set["ResultMessage"], "Operation Successful!!");
            EXPECT_EQ(port("GET", "/fcport/" + c.route, wwpn), before);
        }
    }
}

// The port NVRAM file and the adapters' configuration regions: saved,
// set from the same file, saved again: the two files are the same.
TEST_F(DefaultHostConfig, NvramAndConfigurationRegionFilesRoundTrip)
{
    for (const std::string &wwpn : {k32a, k32b, k16, k64a, k64b}) {
        SCOPED_TRACE(wwpn);
        const std::string tag = wwpn.substr(18, 2) + wwpn.substr(21, 2);
        const std::string first = path("nv1-" + tag), second = path("nv2-" + tag);
        const json parameters = port("GET", "/fcport/portparameters", wwpn);
        ASSERT_TRUE(answered0(port("POST", "/fcport/portnvramoperations", wwpn, {{"FilePath", first}})));
        EXPECT_TRUE(answered0(port("PUT", "/fcport/portnvramoperations", wwpn, {{"FilePath", first}})));
        ASSERT_TRUE(answered0(port("POST", "/fcport/portnvramoperations", wwpn, {{"FilePath", second}})));
        EXPECT_EQ(slurp(first), slurp(second));
        EXPECT_NE(slurp(first).find("NVRAM signature [\"4\"]= \"KZP \""), std::string::npos);
        EXPECT_EQ(port("GET", "/fcport/portparameters", wwpn), parameters);
    }
    // The FC board configuration (type 0) of every adapter; the firmware
    // preload table (type 1) of the 32G board.
    for (const json &a : adapters()) {
        const std::string handle = a["AdapterHandle"], model = a["AdapterModel"];
        for (const char *type : {"0", "1"}) {
            if (std::string(type) == "1" && model != "ZF3202-32G")
                continue;
            SCOPED_TRACE(model + " type " + type);
            const std::string first = path("cfg1-" + handle + "-" + type), second = path("cfg2-" + handle + "-" + type);
            auto config = [&](const char *verb, const std::string &file) {
                return call("PUT", std::string("/fcadapter/") + verb,
                            {{"AdapterHandle", handle}, {"FileName", file}, {"configtype", type}});
            };
            ASSERT_TRUE(answered0(config("saveconfig", first)));
            EXPECT_TRUE(answered0(config("setconfig", first)));
            ASSERT_TRUE(answered0(config("saveconfig", second)));
            EXPECT_EQ(slurp(first), slurp(second));
            EXPECT_NE(slurp(first).find(std::string(type) == "0" ? "Serdes Signature" : "Preload Table Signature"),
                      std::string::npos);
        }
    }
}

// The NVRAM changes of a factory-fresh host: D-Port (no boot target is
// configured), the NVRAM defaults, FEC on the port that runs at 16G.
TEST_F(DefaultHostConfig, NvramChangesAreAccepted)
{
    for (const std::string &wwpn : {k32a, k16, k64a}) {
        SCOPED_TRACE(wwpn);
        EXPECT_TRUE(answered0(port("PUT", "/fcport/dport", wwpn, {{"Value", "1"}})));
        EXPECT_EQ(port("GET", "/fcport/dport", wwpn)["Value"], "1");
        EXPECT_TRUE(answered0(port("POST", "/fcport/dport", wwpn)));
        EXPECT_TRUE(answered0(port("PUT", "/fcport/dport", wwpn, {{"Value", "0"}})));
        EXPECT_EQ(port("GET", "/fcport/dport", wwpn)["Value"], "0");
        const json parameters = port("GET", "/fcport/portparameters", wwpn);
        EXPECT_TRUE(answered0(port("POST", "/fcport/nvram", wwpn)));
        EXPECT_EQ(port("GET", "/fcport/portparameters", wwpn), parameters);
    }
    for (int mode : {1, 0}) {
        EXPECT_TRUE(answered0(port("PUT", "/fcport/fec", k16, {{"Mode", std::to_string(mode)}})));
        EXPECT_EQ(port("GET", "/fcport/fec", k16)["Mode"], mode);
    }
}
