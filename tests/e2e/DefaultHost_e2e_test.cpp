// The real daemon on the shipped default host (sim/adapters/default.json),
// as a new user meets it: the operations that the adapters of the factory
// offer answer 0, and a flash update with an image of the simulated
// host's image generator shows its versions in the listings.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kApi = "/krbnFcArboliteVexa";
const char kFenokSerial[] = "ZFA2231K0193";
const char kTulpSerial[] = "ZTC2405P0021";
const char kConvergedSerial[] = "ZFB1918M0457"; // 16G, of the converged family
const char kFenokPort[] = "21:00:00:0a:f5:c1:10:01"; // congestion management on, one target
const char kTulpPort[] = "21:00:00:0a:f5:c1:30:01";
const char kFenokTarget[] = "50:0a:f5:c1:00:00:b0:01";

// The regions of the adapter's flash the simulated driver journalled writes to.
std::set<int> journalledRegions(const Daemon &daemon, const std::string &serial)
{
    std::set<int> out;
    const json state = json::parse(readFile(daemon.stateFile()));
    for (const json &w : state["adapters"][serial]["flash_journal"])
        out.insert(w["region"].get<int>());
    return out;
}

class DefaultHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/defaulthost_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        scratch = tmpl;
        DaemonOptions options; // the default host and the build tree's data, as scripts/run has them
        options.shortWaits = true;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite()
    {
        daemon.reset();
        std::filesystem::remove_all(scratch);
    }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static json call(const std::string &method, const std::string &route, std::map<std::string, std::string> params)
    {
        params["HostHandle"] = localHostHandle();
        return okJson(httpRequest(daemon->port(), method, kApi + route + queryString(params), daemon->auth()), route);
    }
    static json onPort(const std::string &method, const std::string &route, const std::string &wwpn,
                       std::map<std::string, std::string> params = {})
    {
        params["PhyPortHandle"] = portHandleOf(*daemon, wwpn);
        return call(method, route, std::move(params));
    }
    static json listed(const std::string &route, const char *list, const char *key, const std::string &value)
    {
        const json all = call("GET", route, {});
        for (const json &e : all[list])
            if (e[key] == value)
                return e;
        ADD_FAILURE() << "no " << value << " in " << route;
        return json::object();
    }
    static std::string adapterHandle(const std::string &serial)
    {
        return listed("/fcadapter", "AdapterList", "SerialNumber", serial).value("AdapterHandle", "0");
    }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::string scratch;
};

// A daemon of its own: the update changes the adapters for what follows.
class DefaultHostFlash : public DefaultHost {
protected:
    // Writes the image generator's images into the scratch folder; "" when
    // it failed. `printed` is what the generator printed.
    static std::string generateImages(std::string &printed)
    {
        const std::string dir = scratch + "/images";
        std::filesystem::create_directories(dir);
        if (generateDefaultHostImages(dir, printed))
            return dir;
        ADD_FAILURE() << printed;
        return "";
    }
};

} // namespace

// The beacon register starts at the adapters' off word: on, then off.
TEST_F(DefaultHost, BeaconOnAndOff)
{
    json r = onPort("PUT", "/fcport/beacon", kFenokPort, {{"BeaconStatus", "1"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(onPort("GET", "/fcport/beacon", kFenokPort)["BeaconStatus"], 1);
    r = onPort("PUT", "/fcport/beacon", kFenokPort, {{"BeaconStatus", "0"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    r = onPort("GET", "/fcport/beacon", kFenokPort);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["BeaconStatus"], 2) << r;
}

// Temperature, lockdown records on the chip kinds that have them, and the
// principal fabric (the switch of the lowest domain) in the port listing.
TEST_F(DefaultHost, PortListingShowsTemperatureLockdownAndFabric)
{
    const struct {
        const char *wwpn;
        const char *temperature;
        const char *lockdown;
        const char *principal;
    } cases[] = {
        {kFenokPort, "41", "Disabled", "10:00:00:0a:f5:c1:fa:01"},
        {"21:00:00:0a:f5:c1:10:02", "41", "Disabled", "10:00:00:0a:f5:c1:fb:02"},
        {"21:00:00:0a:f5:c1:20:01", "38", "Option Unsupported on HBA", "10:00:00:0a:f5:c1:fa:01"},
        {kTulpPort, "44", "Disabled", "10:00:00:0a:f5:c1:fa:01"},
    };
    for (const auto &c : cases) {
        const json p = listed("/fcport", "FcPortList", "PortName", c.wwpn);
        EXPECT_EQ(p["HBATemperature"], c.temperature) << c.wwpn;
        EXPECT_EQ(p["ConfigLockdown"], c.lockdown) << c.wwpn;
        EXPECT_EQ(p["FirmwareUpdateLockdown"], c.lockdown) << c.wwpn;
        EXPECT_EQ(p["PrincipalFabricWWN"], c.principal) << c.wwpn;
    }
}

// Credit recovery, the RDP responder of the fabric, congestion management
// of the port, the FEC counters and the loopback test.
TEST_F(DefaultHost, PortOperationsOfTheFactoryAdapters)
{
    json r = onPort("GET", "/fcport/bbcr", kFenokPort);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["BBCRRecoveryStatus"], "Enabled") << r;
    r = onPort("PUT", "/fcport/enablebbcr", kFenokPort, {{"BBCreditRecoveryCount", "12"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(onPort("GET", "/fcport/bbcr", kTulpPort)["ReturnCode"], 0);

    for (const char *wwpn : {kFenokPort, kTulpPort}) {
        r = onPort("GET", "/fcport/rdpdata", wwpn);
        EXPECT_EQ(r["ReturnCode"], 0) << wwpn << " " << r;
        EXPECT_FALSE(r["RdpData"].empty()) << wwpn;
    }

    r = onPort("GET", "/fcport/plwtprofile", kFenokPort);
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    // The congestion statistics of the port and of its target as the
    // factory leaves them: read, with their identities, every count 0, and
    // both healthy.
    const json target = listed("/fctarget", "FcTargetList", "PortWWN", kFenokTarget);
    const std::map<std::string, std::string> onTarget = {{"PortHandle", target.value("PortHandle", "")},
                                                         {"TargetHandle", target.value("TargetHandle", "")}};
    const struct {
        json reply;
        const char *node, *port, *id;
    } stats[] = {
        {onPort("GET", "/fcport/plwtstats", kFenokPort), "20:00:00:0a:f5:c1:10:01", kFenokPort, "01:02:00"},
        {call("GET", "/fctarget/plwtstatistics", onTarget), "50:0a:f5:c1:00:00:b0:00", kFenokTarget, "01:04:00"},
    };
    for (const auto &c : stats) {
        EXPECT_EQ(c.reply["ReturnCode"], 0) << c.reply;
        EXPECT_EQ(c.reply["NodeName"], c.node) << c.reply;
        EXPECT_EQ(c.reply["PortName"], c.port) << c.reply;
        EXPECT_EQ(c.reply["PortID"], c.id) << c.reply;
        EXPECT_NE(c.reply["TimeStamp"], "N/A") << c.reply;
        for (const char *key : {"LinkFailureCount", "CongestionClearCount", "ThrottledDownCount", "BottomOutCount"})
            EXPECT_EQ(c.reply[key], "0") << key << " " << c.reply;
    }
    for (const json &state : {onPort("GET", "/fcport/plwtcheck", kFenokPort),
                              call("GET", "/fctarget/plwtstatus", onTarget)}) {
        EXPECT_EQ(state["ReturnCode"], 0) << state;
        EXPECT_EQ(state["CongestionCurrentState"], "Healthy") << state;
    }

    // The FEC counters of a 32G port reset.
    r = onPort("POST", "/fcport/FECCounters", kFenokPort);
    EXPECT_EQ(r["ReturnCode"], 0) << r;

    r = onPort("POST", "/fcport/portloopbackdiagtest", kFenokPort,
               {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "9"}, {"iLoopBackType", "2"},
                {"iDataSize", "8"}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["iLoopbackTestStatus"], 1) << r;
}

// The flash memo blocks the factory wrote, one per adapter, and the MPI
// firmware regions of the chip kinds that carry them. The reads leave their
// copy of the block in the daemon's working directory, not in the test's.
TEST_F(DefaultHost, FlashInformationFromTheMemoBlocks)
{
    struct stat here_before = {}, here_after = {};
    const bool here = stat("fmb.bin", &here_before) == 0;
    const struct {
        const char *serial;
        const char *mbi;
        const char *ffv;
        const char *date;
        const char *mpi;
        const char *multiboot; // the listing's multi-boot version
    } cases[] = {
        {kFenokSerial, "03.12.01", "09.12.01.00", "2024-01-15", "3.01.02", "3.12.01"},
        {"ZFB1918M0457", "02.08.31", "08.08.231.00", "2019-05-07", "N/A", "2.08.31"},
        {kTulpSerial, "04.14.00", "09.14.00.00", "2024-05-20", "4.02.01", "4.14.00"},
    };
    for (const auto &c : cases) {
        const json r = call("GET", "/fcadapter/flashinformation", {{"AdapterHandle", adapterHandle(c.serial)}});
        EXPECT_EQ(r["ReturnCode"], 0) << c.serial << " " << r;
        EXPECT_EQ(r["MBIVersion"], c.mbi) << c.serial;
        EXPECT_EQ(r["FamilyFWVersion"], c.ffv) << c.serial;
        EXPECT_EQ(r["MBIBuildDate"], c.date) << c.serial;
        EXPECT_EQ(r["FlashToolID"], "Manufacturing Tool") << c.serial;
        const json a = listed("/fcadapter", "AdapterList", "SerialNumber", c.serial);
        EXPECT_EQ(a["MPIFirmwareVersion"], c.mpi) << c.serial;
        EXPECT_EQ(a["FlashMultiBootVersion"], c.multiboot) << c.serial;
    }
    EXPECT_FALSE(readFile(daemon->workDir() + "/fmb.bin").empty());
    ASSERT_EQ(stat("fmb.bin", &here_after) == 0, here);
    if (here) {
        EXPECT_EQ(here_after.st_ino, here_before.st_ino);
        EXPECT_EQ(here_after.st_mtim.tv_sec, here_before.st_mtim.tv_sec);
        EXPECT_EQ(here_after.st_mtim.tv_nsec, here_before.st_mtim.tv_nsec);
    }
}

// The image generator's images, one update per adapter: the listings show
// the new multi-boot image and family firmware versions, the daemon as the
// last writer. The 32G adapter answers 0; the 16G adapter of the converged
// family answers 201, as every family but the 32G and 64G ones does; the
// 64G adapter's answers 201 (the new image set is taken at the next start)
// and writes its second image set.
TEST_F(DefaultHostFlash, UpdateWithAGeneratedImage)
{
    std::string printed;
    const std::string dir = generateImages(printed);
    ASSERT_FALSE(dir.empty());

    const struct {
        const char *serial;
        int code;
        const char *firmware; // the family firmware version it carries
        const char *image;    // its multi-boot image version
        const char *mbi;      // both as the flash information shows them
        const char *ffv;
        // FlashMultiBootVersion: from the memo block (32G), from the VPD
        // keyword the update rewrote (16G).
        const char *multiboot;
    } updated[] = {
        {kFenokSerial, 0, "9.12.02", "3.12.02", "03.12.02", "09.12.02.00", "3.12.02"},
        {kConvergedSerial, 201, "8.08.232", "2.08.32", "02.08.32", "08.08.232.00", "2.08.32"},
    };
    for (const auto &c : updated) {
        SCOPED_TRACE(c.serial);
        const std::string image = dir + "/" + c.serial + ".img";
        EXPECT_NE(printed.find(image + " (firmware " + c.firmware + ", multi-boot image " + c.image + ")"),
                  std::string::npos)
            << printed;
        const std::string handle = adapterHandle(c.serial);
        json r = call("PUT", "/fcadapter/updateflash", {{"AdapterHandle", handle}, {"FileName", image}, {"flag", "1"}});
        EXPECT_EQ(r["ReturnCode"], c.code) << r;

        r = call("GET", "/fcadapter/flashinformation", {{"AdapterHandle", handle}});
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["MBIVersion"], c.mbi) << r;
        EXPECT_EQ(r["MBIBuildDate"], "2026-01-01") << r;
        EXPECT_EQ(r["FamilyFWVersion"], c.ffv) << r;
        EXPECT_EQ(r["FlashToolID"], "FC Arbolite") << r;
        const json a = listed("/fcadapter", "AdapterList", "SerialNumber", c.serial);
        EXPECT_EQ(a["FlashImageVersion"], c.image) << a;
        EXPECT_EQ(a["FamilyFirmwareVersion"], c.firmware) << a;
        EXPECT_EQ(a["FlashMultiBootVersion"], c.multiboot) << a;
        // The boot code and the firmware were written.
        const std::set<int> written = journalledRegions(*daemon, c.serial);
        EXPECT_EQ(written.count(0x07), 1u);
        EXPECT_EQ(written.count(0x01), 1u);
    }

    const std::string tulp = adapterHandle(kTulpSerial);
    const json r = call("PUT", "/fcadapter/updateflash",
                        {{"AdapterHandle", tulp}, {"FileName", dir + "/" + kTulpSerial + ".img"}, {"flag", "1"}});
    EXPECT_EQ(r["ReturnCode"], 201) << r;
    EXPECT_EQ(call("GET", "/fcadapter/flashinformation", {{"AdapterHandle", tulp}})["MBIVersion"], "04.14.00");
    const std::set<int> written = journalledRegions(*daemon, kTulpSerial);
    for (int region : {0x09, 0x02, 0x124, 0x95, 0x96})
        EXPECT_EQ(written.count(region), 1u) << region;
}

// A change of the 64G adapter's configuration (it switches the adapter's
// auxiliary image status) leaves the other adapters' operations as they
// were: the 32G adapter's flash update after each answers 0.
TEST_F(DefaultHostFlash, ConfigurationChangeOfOneAdapterLeavesAnotherUpdatable)
{
    std::string printed;
    const std::string dir = generateImages(printed);
    ASSERT_FALSE(dir.empty());
    const std::string tulp = adapterHandle(kTulpSerial), board = scratch + "/tulp-board";
    auto update = [&] {
        return call("PUT", "/fcadapter/updateflash",
                    {{"AdapterHandle", adapterHandle(kFenokSerial)},
                     {"FileName", dir + "/" + kFenokSerial + ".img"},
                     {"flag", "1"}});
    };
    auto boardConfig = [&](const char *verb) {
        return call("PUT", std::string("/fcadapter/") + verb,
                    {{"AdapterHandle", tulp}, {"FileName", board}, {"configtype", "0"}});
    };
    ASSERT_EQ(boardConfig("saveconfig")["ReturnCode"], 0);

    const struct {
        const char *change;
        std::function<json()> run;
    } changes[] = {
        {"board configuration restore", [&] { return boardConfig("setconfig"); }},
        {"NVRAM defaults", [&] { return onPort("POST", "/fcport/nvram", kTulpPort); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        json r = c.run();
        ASSERT_EQ(r["ReturnCode"], 0) << r;
        r = update();
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        EXPECT_EQ(r["ResultMessage"], "Operation successful, reboot the machine.") << r;
    }
}

// After an update the adapter listing shows the firmware its flash now
// holds from the next start of the driver (GET /host/sync) on, as the flash
// information does. With the state file removed the driver answers as it
// left the factory at once; what the library took from it at its last start
// follows at the next sync.
TEST_F(DefaultHostFlash, ListingShowsTheFlashedFirmwareFromTheNextStart)
{
    std::string printed;
    const std::string dir = generateImages(printed);
    ASSERT_FALSE(dir.empty());
    const struct {
        const char *serial;
        int code;
        const char *factory, *flashed;             // firmware
        const char *factory_image, *flashed_image; // multi-boot image
    } cases[] = {
        {kFenokSerial, 0, "9.12.01", "9.12.02", "3.12.01", "3.12.02"},
        {kConvergedSerial, 201, "8.08.231", "8.08.232", "2.08.31", "2.08.32"},
    };
    // Firmware as the node record gives it, then as the flash's memo block does.
    auto expect = [&](const char *when, bool node_flashed, bool memo_flashed) {
        SCOPED_TRACE(when);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.serial);
            const json a = listed("/fcadapter", "AdapterList", "SerialNumber", c.serial);
            const char *node = node_flashed ? c.flashed : c.factory;
            EXPECT_EQ(a["FlashFirmwareVersion"], node) << a;
            EXPECT_EQ(a["ActiveFirmwareVersion"], node) << a;
            EXPECT_EQ(a["FamilyFirmwareVersion"], memo_flashed ? c.flashed : c.factory) << a;
            EXPECT_EQ(a["FlashImageVersion"], memo_flashed ? c.flashed_image : c.factory_image) << a;
        }
    };
    expect("factory", false, false);
    for (const auto &c : cases) {
        const json r = call("PUT", "/fcadapter/updateflash",
                            {{"AdapterHandle", adapterHandle(c.serial)}, {"FileName", dir + "/" + c.serial + ".img"},
                             {"flag", "1"}});
        ASSERT_EQ(r["ReturnCode"], c.code) << r;
    }
    // The adapter runs the firmware it started with until the next start.
    expect("updated", false, true);
    EXPECT_EQ(call("GET", "/host/sync", {})["ReturnCode"], 0);
    expect("synced", true, true);

    ASSERT_EQ(0, unlink(daemon->stateFile().c_str()));
    expect("state removed", true, false);
    EXPECT_EQ(call("GET", "/host/sync", {})["ReturnCode"], 0);
    expect("state removed and synced", false, false);
}

// The 16G adapter of the converged family leaves the factory in its FC
// personality with the change allowed: to CNA and back.
TEST_F(DefaultHost, PersonalityOfTheConvergedFamilyAdapter)
{
    const std::string handle = adapterHandle("ZFB1918M0457");
    json r = call("GET", "/fcadapter/personality", {{"AdapterHandle", handle}});
    EXPECT_EQ(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["PersonalityType"], "FC") << r;
    for (const char *type : {"1", "0"}) {
        r = call("PUT", "/fcadapter/personality", {{"AdapterHandle", handle}, {"PersonalityType", type}});
        EXPECT_EQ(r["ReturnCode"], 0) << type << " " << r;
    }
    EXPECT_EQ(call("GET", "/fcadapter/personality", {{"AdapterHandle", handle}})["PersonalityType"], "FC");
}
