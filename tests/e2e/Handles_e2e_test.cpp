// The real daemon on simulated adapters whose description a test changes
// between syncs: a handle value once handed out names the one adapter, port
// or target it was handed out for, whatever place a sync gives it and
// whoever lists meanwhile; a value the listing would hand out for a device
// while it names another is replaced by one of the device's own.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

using nlohmann::json;

namespace {

using Params = ChangingHost::Params;

// Values of the formats' own: bit 62 is never set in one.
constexpr uint64_t kOwnValue = uint64_t{1} << 62;

// The FEC counters of a port, read in a second of their own so that no read
// waits out the statistics rate.
json fecOf(const ChangingHost &host, uint64_t port)
{
    toNextSecond();
    return host.onPort("GET", "/fcport/FECStats", port);
}

json privateStatistics(int value)
{
    json figures = json::array();
    for (int i = 0; i < 128; i++)
        figures.push_back(value);
    return figures;
}

} // namespace

// A sync that puts the 64G adapter first, on the 32G adapter's bus in
// another PCI domain, gives it the 32G adapter's handle by the format. The
// 32G adapter's handle still reaches the 32G adapter (its versions, its
// configuration saved); the listing hands the 64G adapter a value of its own.
TEST(HandlesThroughSyncs, AnAdapterHandleNamesItsAdapterAfterAReorder)
{
    const char k32[] = "ZFA2231K0193", k64[] = "ZTC2405P0021";
    ChangingHost host([](json &) {}, FCM_DEFAULT_HOST);
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const std::map<std::string, uint64_t> before = host.adapters();
    ASSERT_EQ(before.size(), 3u);
    const uint64_t handle32 = before.at(k32), handle64 = before.at(k64);
    ASSERT_EQ(handle32, 253403070464u);
    const auto onAdapter = [&](const std::string &method, const std::string &route, uint64_t adapter,
                               Params more = {}) {
        more["AdapterHandle"] = std::to_string(adapter);
        return host.call(method, "/fcadapter" + route, more);
    };
    const json flash32 = onAdapter("GET", "/flashinformation", handle32);
    ASSERT_EQ(flash32["ReturnCode"], 0) << flash32;
    const json flash64 = onAdapter("GET", "/flashinformation", handle64);
    ASSERT_EQ(flash64["ReturnCode"], 0) << flash64;
    ASSERT_NE(flash32, flash64);
    ASSERT_EQ(onAdapter("PUT", "/saveconfig", handle32, {{"FileName", host.file("before32")}, {"configtype", "0"}})
                  ["ReturnCode"],
              0);

    host.change([](json &d) {
        json moved = d["adapters"][2];
        moved["pci"]["bus"] = d["adapters"][0]["pci"]["bus"];
        moved["pci"]["domain"] = 1;
        d["adapters"].erase(2);
        d["adapters"].insert(d["adapters"].begin(), moved);
    });
    ASSERT_EQ(host.sync()["ReturnCode"], 0);

    EXPECT_EQ(onAdapter("GET", "/flashinformation", handle32), flash32);
    EXPECT_EQ(onAdapter("GET", "/verifyhandles", handle32)["ReturnCode"], 0);
    ASSERT_EQ(onAdapter("PUT", "/saveconfig", handle32, {{"FileName", host.file("after32")}, {"configtype", "0"}})
                  ["ReturnCode"],
              0);
    EXPECT_EQ(readFile(host.file("after32")), readFile(host.file("before32")));

    const std::map<std::string, uint64_t> after = host.adapters();
    ASSERT_EQ(after.size(), 3u);
    // The 32G adapter is listed under its value by the format now, which
    // names it too.
    EXPECT_EQ(onAdapter("GET", "/flashinformation", after.at(k32)), flash32);
    const uint64_t now64 = after.at(k64);
    // The format would give the 64G adapter the 32G adapter's value.
    EXPECT_EQ(now64, kOwnValue | (now64 & 0x3FFF000000000000ull) | handle32) << now64;
    EXPECT_EQ(onAdapter("GET", "/flashinformation", now64), flash64);
    ASSERT_EQ(onAdapter("PUT", "/saveconfig", now64, {{"FileName", host.file("after64")}, {"configtype", "0"}})
                  ["ReturnCode"],
              0);
    EXPECT_NE(readFile(host.file("after64")), readFile(host.file("after32")));
    EXPECT_EQ(host.adapters(), after);
}

// Two syncs: the first removes a port, the second puts a port of other
// names (sharing WWPN bytes 4-7) in its place, under its handle by the
// format, with no listing between. The removed port's handle is refused on
// every route, the NVRAM file routes and the check included, before and
// after another client's listing; the listing hands the newcomer another
// value. The live ports sharing WWPN bytes 4-7 each reach their own.
TEST(HandlesThroughSyncs, AHandleOfAPortGoneReachesNoPortASyncPutsInItsPlace)
{
    const char kFirst[] = "21:00:00:0a:f5:c1:10:01", kSecond[] = "21:01:00:0a:f5:c1:10:01";
    const char kNewcomer[] = "22:01:00:0b:f5:c1:10:01";
    ChangingHost host(
        [&](json &d) {
            json &ports = d["adapters"][0]["ports"];
            ports[0]["private_statistics"] = privateStatistics(1);
            ports[1]["wwpn"] = kSecond;
            ports[1]["private_statistics"] = privateStatistics(2);
        },
        FCM_DEFAULT_HOST);
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const std::map<std::string, uint64_t> old = host.ports();
    const uint64_t first = old.at(kFirst), second = old.at(kSecond);
    ASSERT_EQ(first & 0xFFFFFFFFu, second & 0xFFFFFFFFu);
    EXPECT_EQ(fecOf(host, first)["StatsValues"], json({"1", "1"}));
    EXPECT_EQ(fecOf(host, second)["StatsValues"], json({"2", "2"}));
    // The NVRAM file routes take the whole handle: each of the two reaches its port.
    for (const auto &[name, handle] : {std::pair{"first", first}, std::pair{"second", second}}) {
        SCOPED_TRACE(name);
        const std::string saved = host.file(std::string("nvram-") + name);
        json r = host.onPort("POST", "/fcport/portnvramoperations", handle, {{"FilePath", saved}});
        EXPECT_EQ(r["ReturnCode"], 0) << r;
        r = host.onPort("PUT", "/fcport/portnvramoperations", handle, {{"FilePath", saved}});
        EXPECT_EQ(r["ReturnCode"], 0) << r;
    }

    json removed;
    host.change([&](json &d) {
        removed = d["adapters"][0]["ports"][1];
        d["adapters"][0]["ports"].erase(1);
    });
    ASSERT_EQ(host.sync()["ReturnCode"], 0);
    host.change([&](json &d) {
        json port = removed;
        port["wwpn"] = kNewcomer;
        port["wwnn"] = "20:01:00:0b:f5:c1:10:01";
        port["private_statistics"] = privateStatistics(9);
        port.erase("vports");
        d["adapters"][0]["ports"].push_back(port);
    });
    ASSERT_EQ(host.sync()["ReturnCode"], 0);

    const auto expectRefused = [&](const char *when, const std::string &saved) {
        SCOPED_TRACE(when);
        const json fec = fecOf(host, second);
        EXPECT_EQ(fec["ReturnCode"], 114) << fec;
        const struct {
            const char *method, *route;
            Params params;
        } routes[] = {
            {"GET", "/fcport/beacon", {}},
            {"PUT", "/fcport/beacon", {{"BeaconStatus", "1"}}},
            {"POST", "/fcport/FECCounters", {}},
        };
        for (const auto &[method, route, params] : routes) {
            const json r = host.onPort(method, route, second, params);
            EXPECT_EQ(r["ReturnCode"], 114) << method << " " << route << ": " << r;
        }
        const json nvram = host.onPort("POST", "/fcport/portnvramoperations", second, {{"FilePath", saved}});
        EXPECT_EQ(nvram["ReturnCode"], 114) << nvram;
        EXPECT_FALSE(std::filesystem::exists(saved));
        const json put =
            host.onPort("PUT", "/fcport/portnvramoperations", second, {{"FilePath", host.file("nvram-first")}});
        EXPECT_EQ(put["ReturnCode"], 114) << put;
        // The check answers by the same rule, and lifts nothing.
        EXPECT_EQ(host.onPort("GET", "/fcport/verifyhandles", second)["ReturnCode"], 2);
        EXPECT_EQ(fecOf(host, second)["ReturnCode"], 114);
    };
    expectRefused("before a listing", host.file("refused-before"));
    const std::map<std::string, uint64_t> now = host.ports();
    ASSERT_EQ(now.count(kSecond), 0u);
    const uint64_t newcomer = now.at(kNewcomer);
    EXPECT_NE(newcomer, second);
    EXPECT_EQ(newcomer & kOwnValue, kOwnValue) << "the format's value was not the removed port's: " << newcomer;
    expectRefused("after a listing", host.file("refused-after"));

    EXPECT_EQ(fecOf(host, newcomer)["StatsValues"], json({"9", "9"}));
    EXPECT_EQ(fecOf(host, first)["StatsValues"], json({"1", "1"}));
    EXPECT_EQ(now.at(kFirst), first);
}

// A target replaced at its fabric address by another, and a sync: the old
// TargetHandle names no target (139) rather than the new one; the target
// listing hands the new one a value of its own, which reaches it.
TEST(HandlesThroughSyncs, ATargetHandleNamesNoTargetAfterAnotherTakesItsAddress)
{
    const char kPort[] = "21:00:00:0a:f5:c1:32:01";
    const char kAddress[] = "0x010602";
    ChangingHost host([](json &) {}, FCM_FIXTURES_DIR "/e2e-congestion.json");
    ASSERT_TRUE(host.daemon->running()) << host.daemon->output();
    const auto targetHandle = [&](const char *wwpn) {
        const json listing = host.get("/fctarget");
        for (const json &t : listing["FcTargetList"])
            if (t["PortWWN"] == wwpn)
                return std::pair{t["PortHandle"].get<std::string>(), t["TargetHandle"].get<std::string>()};
        ADD_FAILURE() << "no target " << wwpn;
        return std::pair{std::string("0"), std::string("0")};
    };
    const auto [port, old] = targetHandle("50:0a:f5:c1:00:00:c2:01");
    ASSERT_EQ(old, std::to_string(0x010602));
    ASSERT_EQ(port, portHandleOf(*host.daemon, kPort));
    const auto onTarget = [&](const std::string &route, const std::string &target) {
        return host.call("GET", route, {{"PortHandle", port}, {"TargetHandle", target}});
    };
    ASSERT_EQ(onTarget("/fctarget/linkspeed", old)["LinkSpeed"], "8 Gbps");

    host.change([&](json &d) {
        for (json &a : d["adapters"])
            for (json &p : a["ports"])
                for (json &t : p["targets"])
                    if (t["port_id"] == kAddress) {
                        t["wwpn"] = "50:0a:f5:c1:00:00:c9:01";
                        t["wwnn"] = "50:0a:f5:c1:00:00:c9:00";
                        t["iidma_speed"] = "0x4";
                    }
    });
    ASSERT_EQ(host.sync()["ReturnCode"], 0);

    for (const char *route : {"/fctarget/linkspeed", "/fctarget/verifyhandles"}) {
        const json r = onTarget(route, old);
        EXPECT_NE(r["ReturnCode"], 0) << route << ": " << r;
        EXPECT_NE(r.value("LinkSpeed", ""), "4 Gbps") << r;
    }
    const auto [samePort, replaced] = targetHandle("50:0a:f5:c1:00:00:c9:01");
    EXPECT_EQ(samePort, port);
    EXPECT_EQ(std::stoull(replaced), (std::stoull(replaced) & 0xFF000000u) | 0x010602u);
    EXPECT_NE(replaced, old);
    EXPECT_EQ(onTarget("/fctarget/linkspeed", replaced)["LinkSpeed"], "4 Gbps");
    EXPECT_EQ(onTarget("/fctarget/verifyhandles", replaced)["ReturnCode"], 0);
    EXPECT_EQ(onTarget("/fctarget/linkspeed", old)["ReturnCode"], 139);
}
