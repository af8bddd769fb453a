// Every route of the daemon once, on the shipped default host as
// scripts/run starts it (sim/adapters/default.json, the build tree's data
// folder): handles from the listings, good values, and each route tried on
// its candidate adapters, ports or targets until one answers ReturnCode 0.
// Saves run before the sets that read their files; changes that could
// spoil later routes (NVRAM defaults, flash update, personality) run last.
// Each answer 0 holds the members the README's route table names for it.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "ReadmeTables.h"
#include "RouteTable.h"
#include "../access/hba_conf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kApi = "/krbnFcArboliteVexa";

using Params = std::map<std::string, std::string>;

// What a route is asked on: each candidate is one adapter, port, target or
// LUN of the listings (or the host alone), with its handles.
enum class Scope { Host, Adapter, Port, PortWithTarget, Target, Lun };

struct Candidate {
    std::string label; // the handle's name in failure messages and file names
    json entry;        // its listing entry
    Params params;     // its handles
};

// The listings of the host, taken once.
struct Listings {
    json adapters, ports, targets, luns;
};

std::vector<Candidate> candidatesOf(Scope scope, const Listings &l)
{
    std::vector<Candidate> out;
    switch (scope) {
    case Scope::Host:
        out.push_back({"host", json::object(), {}});
        break;
    case Scope::Adapter:
        for (const json &a : l.adapters)
            out.push_back({"adapter-" + a.value("SerialNumber", a.value("AdapterHandle", "")), a,
                           {{"AdapterHandle", a.value("AdapterHandle", "")}}});
        break;
    case Scope::Port:
        for (const json &p : l.ports)
            out.push_back({"port-" + p.value("PortName", ""), p, {{"PhyPortHandle", p.value("PhyPortHandle", "")}}});
        break;
    case Scope::PortWithTarget:
        for (const json &t : l.targets)
            out.push_back({"port-" + t.value("PortHandle", "") + "-target-" + t.value("PortWWN", ""), t,
                           {{"PhyPortHandle", t.value("PortHandle", "")}, {"TargetWWPN", t.value("PortWWN", "")}}});
        break;
    case Scope::Target:
        for (const json &t : l.targets)
            out.push_back({"target-" + t.value("PortWWN", ""), t,
                           {{"PortHandle", t.value("PortHandle", "")}, {"TargetHandle", t.value("TargetHandle", "")}}});
        break;
    case Scope::Lun:
        for (const json &u : l.luns)
            out.push_back({"lun-" + u.value("LunHandle", ""), u, {{"LunHandle", u.value("LunHandle", "")}}});
        break;
    }
    return out;
}

// Where the walk keeps its files: what a save wrote is what the matching
// set reads, per candidate and variant.
struct Files {
    std::string dir;
    std::string of(const std::string &tag, const Candidate &c, size_t variant) const
    {
        std::string name = tag + "-" + c.label + "-" + std::to_string(variant);
        for (char &ch : name)
            if (ch == ':')
                ch = '_';
        return dir + "/" + name;
    }
};

// One route of the walk: its scope and the values of its variants (each a
// function of the candidate), and what puts the candidate back after a
// success so later routes find it as before.
struct Step {
    std::string method;
    std::string path; // after the API prefix
    Scope scope;
    std::vector<std::function<Params(const Candidate &, const Files &, size_t)>> variants;
    Params undo; // values that, sent once more after a success, undo it; empty: nothing to undo
    bool everyCandidate = false; // a save: run on every candidate, so that each has a file for its set
    bool undoAfterNext = false;  // the next step needs what this one set: undo after it
};

using Variant = std::function<Params(const Candidate &, const Files &, size_t)>;

Variant fixed(Params p)
{
    return [p](const Candidate &, const Files &, size_t) { return p; };
}

// A save's or set's file: the same name for the save and the set of a tag.
Variant file(const std::string &key, const std::string &tag, Params more = {})
{
    return [key, tag, more](const Candidate &c, const Files &f, size_t v) {
        Params p = more;
        p[key] = f.of(tag, c, v);
        return p;
    };
}

// The generated flash image of the candidate adapter.
Variant image()
{
    return [](const Candidate &c, const Files &f, size_t) {
        return Params{{"FileName", f.dir + "/images/" + c.entry.value("SerialNumber", "") + ".img"}, {"flag", "1"}};
    };
}

// The walk, in order.
std::vector<Step> walk()
{
    const Params loopback = {{"iNumberOfTest", "1"}, {"iTestType", "0"}, {"iPatternType", "9"},
                             {"iLoopBackType", "2"}, {"iDataSize", "8"}};
    const Params readWrite = {{"iNumberOfTest", "1"}, {"iTestIncrement", "1"}, {"iPatternType", "0"},
                              {"iDataSize", "8"}};
    const Params once = {{"iIteration", "1"}, {"iStopOnError", "0"}};
    Params ct = once, echo = once;
    ct["CTDiagType"] = "1";
    echo["iAddressType"] = "2";
    const Variant none = fixed({});
    return {
        // The listings and the host.
        {"GET", "/host", Scope::Host, {none}, {}},
        {"GET", "/host/verifyhandles", Scope::Host, {none}, {}},
        {"GET", "/fcadapter", Scope::Adapter, {none}, {}},
        {"GET", "/fcadapter/verifyhandles", Scope::Adapter, {none}, {}},
        {"GET", "/fcport", Scope::Port, {none}, {}},
        {"GET", "/fcport/verifyhandles", Scope::Port, {none}, {}},
        {"GET", "/fcportstats", Scope::Port, {none}, {}},
        {"GET", "/fctarget", Scope::Target, {none}, {}},
        {"GET", "/fctarget/verifyhandles", Scope::Target, {none}, {}},
        {"GET", "/fclun", Scope::Lun, {none}, {}},
        // Reads.
        {"GET", "/fcadapter/flashinformation", Scope::Adapter, {none}, {}},
        {"GET", "/fcadapter/personality", Scope::Adapter, {none}, {}},
        {"GET", "/fcport/beacon", Scope::Port, {none}, {}},
        {"GET", "/fcport/bbcr", Scope::Port, {none}, {}},
        {"GET", "/fcport/dmidata", Scope::Port, {none}, {}},
        {"GET", "/fcport/dport", Scope::Port, {none}, {}},
        {"GET", "/fcport/fec", Scope::Port, {none}, {}},
        {"GET", "/fcport/FECStats", Scope::Port, {none}, {}},
        {"GET", "/fcport/biosbootconfig", Scope::Port, {none}, {}},
        {"GET", "/fcport/nvmebootconfig", Scope::Port, {none}, {}},
        {"GET", "/fcport/portparameters", Scope::Port, {none}, {}},
        {"GET", "/fcport/uefibootconfig", Scope::Port, {none}, {}},
        {"GET", "/fcport/rdpdata", Scope::Port, {none}, {}},
        {"GET", "/fcport/plwtprofile", Scope::Port, {none}, {}},
        {"GET", "/fcport/plwtstats", Scope::Port, {none}, {}},
        {"GET", "/fcport/plwtcheck", Scope::Port, {none}, {}},
        {"GET", "/fcport/vpddata", Scope::Port, {none}, {}},
        {"GET", "/fctarget/linkspeed", Scope::Target, {none}, {}},
        {"GET", "/fctarget/plwtstatistics", Scope::Target, {none}, {}},
        {"GET", "/fctarget/plwtstatus", Scope::Target, {none}, {}},
        // Saves, then the sets of what they wrote.
        {"PUT", "/fcadapter/saveconfig", Scope::Adapter,
         {file("FileName", "config", {{"configtype", "0"}}), file("FileName", "config", {{"configtype", "1"}})}, {}, true},
        {"PUT", "/fcadapter/savempifwdump", Scope::Adapter, {file("FileName", "mpidump")}, {}},
        {"PUT", "/fcadapter/saveriscfwdump", Scope::Adapter, {file("FileName", "riscdump")}, {}},
        {"POST", "/fcport/biosbootconfigoperations", Scope::Port, {file("FileName", "bios")}, {}, true},
        {"POST", "/fcport/nvmebootconfigoperations", Scope::Port, {file("FileName", "nvmeboot")}, {}, true},
        {"POST", "/fcport/portnvramoperations", Scope::Port, {file("FilePath", "nvram")}, {}, true},
        {"POST", "/fcport/portparametersoperations", Scope::Port, {file("FileName", "parameters")}, {}, true},
        {"POST", "/fcport/uefibootconfigoperations", Scope::Port, {file("FileName", "uefi")}, {}, true},
        {"PUT", "/fcadapter/setconfig", Scope::Adapter,
         {file("FileName", "config", {{"configtype", "0"}}), file("FileName", "config", {{"configtype", "1"}})}, {}},
        {"PUT", "/fcport/biosbootconfigoperations", Scope::Port, {file("FileName", "bios")}, {}},
        {"PUT", "/fcport/nvmebootconfigoperations", Scope::Port, {file("FileName", "nvmeboot")}, {}},
        {"PUT", "/fcport/portnvramoperations", Scope::Port, {file("FilePath", "nvram")}, {}},
        {"PUT", "/fcport/portparametersoperations", Scope::Port, {file("FileName", "parameters")}, {}},
        {"PUT", "/fcport/uefibootconfigoperations", Scope::Port, {file("FileName", "uefi")}, {}},
        // Settings, each put back where a later route could mind it.
        {"PUT", "/fcport/beacon", Scope::Port, {fixed({{"BeaconStatus", "1"}})}, {{"BeaconStatus", "0"}}},
        {"PUT", "/fcport/enablebbcr", Scope::Port, {fixed({{"BBCreditRecoveryCount", "12"}})}, {}},
        {"PUT", "/fcport/disablebbcr", Scope::Port, {none}, {}},
        {"PUT", "/fcport/fec", Scope::Port, {fixed({{"Mode", "1"}})}, {}},
        {"PUT", "/fcport/plwtprofileactivation", Scope::Port, {fixed({{"CongestionProfileActivation", "1"}})}, {}},
        {"PUT", "/fcport/plwtprofiledriversettings", Scope::Port, {none}, {}},
        {"POST", "/fcport/plwtstats", Scope::Port, {none}, {}},
        {"POST", "/fcport/FECCounters", Scope::Port, {none}, {}},
        {"PUT", "/fctarget/linkspeed", Scope::Target, {fixed({{"LinkSpeed", "22"}})}, {}},
        // Diagnostics: each test run, then its results reset.
        {"POST", "/fcport/portctdiagtest", Scope::PortWithTarget, {fixed(ct)}, {}},
        {"POST", "/fcport/portechodiagtest", Scope::PortWithTarget, {fixed(echo)}, {}},
        {"POST", "/fcport/portpingdiagtest", Scope::PortWithTarget, {fixed(once)}, {}},
        {"POST", "/fcport/portlinkstatusdiagtest", Scope::Port, {none}, {}},
        {"POST", "/fcport/portloopbackdiagtest", Scope::Port, {fixed(loopback)}, {}},
        {"POST", "/fcport/portreadwritebufferdiagtest", Scope::Port, {fixed(readWrite)}, {}},
        {"PUT", "/fcport/portctdiagtest", Scope::Port, {none}, {}},
        {"PUT", "/fcport/portechodiagtest", Scope::Port, {none}, {}},
        {"PUT", "/fcport/portpingdiagtest", Scope::Port, {none}, {}},
        {"PUT", "/fcport/portlinkstatusdiagtest", Scope::Port, {none}, {}},
        {"PUT", "/fcport/portloopbackdiagtest", Scope::Port, {none}, {}},
        {"PUT", "/fcport/portreadwritebufferdiagtest", Scope::Port, {none}, {}},
        // D_Port: on, its test, off again.
        {"PUT", "/fcport/dport", Scope::Port, {fixed({{"Value", "1"}})}, {{"Value", "0"}}, false, true},
        {"POST", "/fcport/dport", Scope::Port, {none}, {}},
        // The refresh, then what changes an adapter for good.
        {"GET", "/host/sync", Scope::Host, {none}, {}},
        {"POST", "/fcport/nvram", Scope::Port, {none}, {}},
        {"PUT", "/fcadapter/updateflash", Scope::Adapter, {image()}, {}},
        {"PUT", "/fcadapter/personality", Scope::Adapter, {fixed({{"PersonalityType", "1"}})},
         {{"PersonalityType", "0"}}},
    };
}

// Routes that no simulated adapter can make answer 0, by what the system
// does, with the reason.
const std::map<std::string, std::string> &cannotSucceed()
{
    static const std::map<std::string, std::string> routes = {};
    return routes;
}

// Routes that fail on the default host today for want of simulated
// contents or shipped data, with the reason. The walk checks they still
// fail, so this list shrinks as the host grows.
const std::map<std::string, std::string> &knownFailures()
{
    static const std::map<std::string, std::string> routes = {};
    return routes;
}

std::string key(const std::string &method, const std::string &path)
{
    return method + " " + path;
}

// The README's rows by route.
std::map<std::string, ReadmeRoute> readmeRows()
{
    std::map<std::string, ReadmeRoute> rows;
    for (const ReadmeRoute &r : readmeRoutes(FCM_README))
        rows.emplace(key(r.method, r.path), r);
    return rows;
}

class RouteWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/routewalk_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        files.dir = tmpl;
        std::filesystem::create_directories(files.dir + "/images");
        // The daemon's library registered where the common HBA library looks
        // for it, as a daemon run outside the tests leaves it: in the
        // /etc/hba.conf of the test's own host.
        HBA_CONF_REQUIRE_REGISTERED(FCM_ACCESS_LIBRARY);
        DaemonOptions options; // the default host and the build tree's data, as scripts/run has them
        options.shortWaits = true;
        daemon = std::make_unique<Daemon>(kDaemon, options);
        ASSERT_TRUE(daemon->running()) << daemon->output();
    }
    void TearDown() override
    {
        daemon.reset();
        std::filesystem::remove_all(files.dir);
    }

    HttpReply ask(const std::string &method, const std::string &path, Params params) const
    {
        return httpRequest(daemon->port(), method, kApi + path + queryString(params), daemon->auth());
    }
    json list(const std::string &path, const char *member) const
    {
        const HttpReply r = ask("GET", path, {});
        const json j = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(j.is_object() && j.contains(member)) << path << ": " << r.status << " " << r.body;
        return j.is_object() && j.contains(member) ? j[member] : json::array();
    }

    // The image generator's update images of the default host, in the
    // scratch directory.
    void generateImages() const
    {
        std::string printed;
        ASSERT_TRUE(generateDefaultHostImages(files.dir + "/images", printed)) << printed;
    }

    std::unique_ptr<Daemon> daemon;
    Files files;
};

} // namespace

// The walk covers the route table exactly, and each named route is one of it.
TEST(RouteWalkPlan, CoversEveryRouteOnce)
{
    std::set<std::string> table, walked;
    for (const RouteRow &r : routeTable())
        table.insert(key(r.method, r.path.substr(kApi.size())));
    for (const Step &s : walk())
        EXPECT_TRUE(walked.insert(key(s.method, s.path)).second) << "walked twice: " << key(s.method, s.path);
    EXPECT_EQ(walked, table);
    for (const auto *named : {&cannotSucceed(), &knownFailures()})
        for (const auto &[route, reason] : *named)
            EXPECT_EQ(table.count(route), 1u) << route << " (" << reason << ")";
}

// The README's route table is the router's: every route once, with the
// parameters its handler reads.
TEST(ReadmeRoutes, TableIsTheRouter)
{
    std::map<std::string, std::set<std::string>> readme, router;
    for (const ReadmeRoute &r : readmeRoutes(FCM_README))
        EXPECT_TRUE(readme.emplace(key(r.method, r.path), std::set<std::string>(r.params.begin(), r.params.end())).second)
            << "README lists twice: " << key(r.method, r.path);
    for (const RouteRow &r : routeTable()) {
        std::set<std::string> names;
        for (const RouteParam &p : r.params)
            names.insert(p.name);
        router.emplace(key(r.method, r.path.substr(kApi.size())), names);
    }
    for (const auto &[route, names] : router) {
        const auto row = readme.find(route);
        if (row == readme.end())
            ADD_FAILURE() << "README lacks " << route;
        else
            EXPECT_EQ(row->second, names) << route << ": the README's parameters";
    }
    for (const auto &[route, names] : readme)
        EXPECT_EQ(router.count(route), 1u) << "README lists " << route << ", which no handler serves";
}

TEST_F(RouteWalk, EveryRouteAnswersZeroSomewhereOnTheDefaultHost)
{
    // What each route's answer holds, as the README's table says.
    const std::map<std::string, ReadmeRoute> readme = readmeRows();
    ASSERT_FALSE(readme.empty());
    generateImages();
    const std::string host = localHostHandle();
    Listings l;
    l.adapters = list("/fcadapter", "AdapterList");
    l.ports = list("/fcport", "FcPortList");
    l.targets = list("/fctarget", "FcTargetList");
    l.luns = list("/fclun", "FcLunList");
    ASSERT_FALSE(l.adapters.empty());
    ASSERT_FALSE(l.ports.empty());
    ASSERT_FALSE(l.targets.empty());
    ASSERT_FALSE(l.luns.empty());

    // Undoes a step's success; a held undo waits for the step after its own.
    struct Undo {
        std::string route;
        Params back;
    };
    auto undo = [&](const Step &step, const Undo &u) {
        const HttpReply r = ask(step.method, step.path, u.back);
        const json j = json::parse(r.body, nullptr, false);
        EXPECT_TRUE(r.status == 200 && j.is_object() && j.value("ReturnCode", -1) == 0)
            << u.route << " undo " << queryString(u.back) << ": " << r.status << " " << r.body;
    };
    std::vector<std::pair<const Step *, Undo>> held;

    for (const Step &step : walk()) {
        std::vector<std::pair<const Step *, Undo>> due;
        due.swap(held);
        const std::string route = key(step.method, step.path);
        const RouteRow *rowOf = nullptr;
        for (const RouteRow &r : routeTable())
            if (r.method == step.method && r.path == kApi + step.path)
                rowOf = &r;
        ASSERT_NE(rowOf, nullptr) << route;
        bool takesHost = false;
        for (const RouteParam &p : rowOf->params)
            takesHost = takesHost || p.name == "HostHandle";

        std::ostringstream answers;
        bool passed = false;
        for (const Candidate &c : candidatesOf(step.scope, l)) {
            bool here = false;
            for (size_t v = 0; v < step.variants.size() && !here; v++) {
                Params q = c.params;
                for (const auto &[name, value] : step.variants[v](c, files, v))
                    q[name] = value;
                if (takesHost)
                    q["HostHandle"] = host;
                const HttpReply r = ask(step.method, step.path, q);
                const json j = json::parse(r.body, nullptr, false);
                here = r.status == 200 && j.is_object() && j.value("ReturnCode", -1) == 0;
                passed = passed || here;
                const auto row = readme.find(route);
                if (here && row != readme.end()) {
                    for (const std::string &member : row->second.answers) {
                        EXPECT_TRUE(j.contains(member)) << route << ": the README names " << member
                                                        << ", which its answer lacks: " << r.body.substr(0, 300);
                    }
                }
                answers << "\n  " << queryString(q) << " -> " << r.status << " ";
                if (j.is_object() && j.contains("ReturnCode"))
                    answers << "ReturnCode " << j["ReturnCode"] << " " << j.value("ResultMessage", json()) << " ";
                answers << r.body.substr(0, 300);
                if (here && !step.undo.empty()) {
                    Undo u{route, q};
                    for (const auto &[name, value] : step.undo)
                        u.back[name] = value;
                    if (step.undoAfterNext)
                        held.emplace_back(&step, u);
                    else
                        undo(step, u);
                }
            }
            if (passed && !step.everyCandidate)
                break;
        }

        const auto cannot = cannotSucceed().find(route);
        const auto known = knownFailures().find(route);
        if (cannot != cannotSucceed().end())
            EXPECT_FALSE(passed) << route << " answered 0, yet is listed as unable to (" << cannot->second << ")"
                                 << answers.str();
        else if (known != knownFailures().end())
            EXPECT_FALSE(passed) << route << " answers 0 now: take it off the known failures (" << known->second
                                 << ")" << answers.str();
        else
            EXPECT_TRUE(passed) << route << " answered 0 nowhere:" << answers.str();
        for (const auto &[s, u] : due)
            undo(*s, u);
    }
    for (const auto &[s, u] : held)
        undo(*s, u);
}
