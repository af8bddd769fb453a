// Every route over HTTP, table-driven: through the daemon's start-up with
// recording operations (the probe daemon), and through the real daemon.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>

using nlohmann::json;

namespace {

// Used here for the paths that match no route; the table's rows carry their full path already.
const std::string kBase = "/krbnFcArboliteVexa";

// Operations the real daemon carries out; the others still wait for their code.
const std::set<std::string> kBuilt = {
    "adapters", "verify_host_adapter_handles", "host", "synchost", "verify_host_handle", "fcports",
    "verify_host_phy_port_handles", "getfcportstats", "fctargets", "verify_host_port_target_handle", "fcluns",
    "getportbiosbootconfig", "getportuefibootconfig", "getportnvmebootconfig", "getportparameters",
    "saveportbiosbootconfig", "saveportuefibootconfig", "saveportnvmebootconfig", "saveportparameters",
    "setportbiosbootconfig", "setportuefibootconfig", "setportnvmebootconfig", "setportparameters",
    "saveportnvramtofile", "setportnvramfromfile", "disablebbcr", "enablebbcr", "getbbcrstats", "getbeaconstatus",
    "updatebeaconstatus", "getfecmode", "updatefecmode", "getfecstats", "resetfeccountersphyport", "getdport",
    "updatedport", "get_flash_information", "getpersonality_information", "updatepersonality_information",
    "save_adapter_config", "setdapter_config", "update_flash", "save_adapter_riscfw_dump", "save_adapter_mpifw_dump",
    "runctdiagtest", "runechodiagtest", "runpingdiagtest", "runloopbackdiagtest", "runreadwritediagtest",
    "runlinkstatusdiagtest", "resetctdiagtest", "resetechodiagtest", "resetpingdiagtest", "resetlinkstatusdiagtest",
    "resetloopbackdiagtest", "resetreadwritebufferdiagtest", "rundportdiagtest", "getvpddata", "getdmidata",
    "getrdpdata", "resetnvramphyport",
    "gettargetlinkspeed", "settargetlinkspeed", "getplwtprofile", "getplwtstatistics", "getplwtstatus",
    "setprofileactivation", "setprofiledriversettings", "resetplwtstatistics", "gettargetplwtstatistics",
    "gettargetplwtstatus"};

// Distinct values per position so the order of the arguments shows.
std::string valueOf(const RouteRow &row, size_t i)
{
    // An integer in position 2 is sent as "102" and a string in position 3 as "t3", so two swapped
    // arguments cannot compare equal. Both forms are plain letters and digits, which query()
    // relies on because it escapes nothing.
    return row.params[i].isInt ? std::to_string(100 + i) : "t" + std::to_string(i);
}

// Builds the argument list a probe reply must show for the values query() sends, integers as JSON
// numbers. The position `skip` expects null, which stands for an integer parameter whose text was
// no number.
json expectedArgs(const RouteRow &row, long skip = -1)
{
    // Starts as an array because a default json is null, which would not equal the [] of a route
    // without parameters.
    json args = json::array();
    for (size_t i = 0; i < row.params.size(); i++) {
        // The cast keeps the comparison signed; the default of -1 then matches no position.
        if ((long)i == skip)
            args.push_back(nullptr);
        else if (row.params[i].isInt)
            args.push_back(100 + (int)i);
        else
            args.push_back(valueOf(row, i));
    }
    return args;
}

// The query in the route's argument order; `override` replaces one value.
std::string query(const RouteRow &row, long override = -1, const std::string &value = "")
{
    std::string q;
    // An empty q marks the first parameter: an integer A followed by a string B gives
    // "?A=100&B=t1", and a route without parameters gives an empty string.
    for (size_t i = 0; i < row.params.size(); i++)
        q += (q.empty() ? "?" : "&") + row.params[i].name + "=" +
             ((long)i == override ? value : valueOf(row, i));
    return q;
}

// Each instantiation has its own static daemon, so the probe and real suites never share one.
// Within a suite the tests do share it, and what one request leaves behind is there for the next.
template <const char *Binary> class RoutesOf : public ::testing::Test {
protected:
    // Nothing is asserted here, so each test first checks running() and shows the daemon's output
    // if the start failed.
    static void SetUpTestSuite() { daemon = std::make_unique<Daemon>(Binary); }
    static void TearDownTestSuite() { daemon.reset(); }
    static inline std::unique_ptr<Daemon> daemon;
};

// Named arrays, since a string literal cannot itself be a template argument.
constexpr char kProbe[] = FCM_PROBE_DAEMON;
constexpr char kReal[] = FCM_REAL_DAEMON;
using ProbeRoutes = RoutesOf<kProbe>;
using RealRoutes = RoutesOf<kReal>;

} // namespace

// Method and path together form the key, so one path may serve several methods. Adding or removing
// a route means changing the count too.
TEST(RouteTable, Has71RoutesOnDistinctMethodAndPath)
{
    std::set<std::string> seen;
    for (const RouteRow &row : routeTable())
        EXPECT_TRUE(seen.insert(row.method + " " + row.path).second) << row.path;
    EXPECT_EQ(seen.size(), 71u);
}

TEST_F(ProbeRoutes, RefuseMissingAndWrongCredentials)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    for (const RouteRow &row : routeTable()) {
        SCOPED_TRACE(row.method + " " + row.path);
        // No credentials, a wrong password for the user, and the right password under another
        // name. The query is complete each time, so a refusal cannot come from the parameters.
        for (const std::string &auth : {std::string(), basicAuth("demo", "not-" + daemon->password()),
                                        basicAuth("nobody", daemon->password())}) {
            HttpReply r = httpRequest(daemon->port(), row.method, row.path + query(row), auth);
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.body, "Authentication failed");
            EXPECT_EQ(r.headers.count("content-type"), 0u);
        }
    }
}

TEST_F(ProbeRoutes, ReachTheirOperationWithTheParametersInOrder)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    for (const RouteRow &row : routeTable()) {
        SCOPED_TRACE(row.method + " " + row.path);
        HttpReply r = httpRequest(daemon->port(), row.method, row.path + query(row), daemon->auth());
        // Stops the test before the parse below, which would throw on a body that is not JSON.
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.headers["content-type"], "application/json");
        json body = json::parse(r.body);
        EXPECT_EQ(body["op"], row.operation);
        EXPECT_EQ(body["args"], expectedArgs(row));
    }
}

TEST_F(ProbeRoutes, IntegerParameters)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    for (const RouteRow &row : routeTable()) {
        for (size_t i = 0; i < row.params.size(); i++) {
            if (!row.params[i].isInt)
                continue;
            SCOPED_TRACE(row.method + " " + row.path + " " + row.params[i].name);
            // One above the largest 32-bit int, 2147483647: std::stoi throws out_of_range, and the
            // reply carries the exception's text.
            HttpReply r = httpRequest(daemon->port(), row.method, row.path + query(row, (long)i, "2147483648"),
                                      daemon->auth());
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, "stoi");
            // Text without a leading number is no error to the route: the operation still runs and
            // gets null in that position, with the other arguments unchanged.
            r = httpRequest(daemon->port(), row.method, row.path + query(row, (long)i, "x7"), daemon->auth());
            ASSERT_EQ(r.status, 200);
            EXPECT_EQ(json::parse(r.body)["args"], expectedArgs(row, (long)i));
        }
    }
}

TEST_F(ProbeRoutes, UnboundMethodsAndUnknownPathsGet404WithoutCredentials)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    std::map<std::string, std::set<std::string>> bound;
    for (const RouteRow &row : routeTable())
        bound[row.path].insert(row.method);
    // Asks each path only with the methods it lacks: /fcport/beacon, bound to GET and PUT, is
    // tried with POST and DELETE. No credentials are sent, so 404 instead of 401 shows that the
    // route is looked up before the credentials are checked.
    for (const auto &[path, methods] : bound) {
        for (const char *method : {"GET", "PUT", "POST", "DELETE"}) {
            if (methods.count(method))
                continue;
            SCOPED_TRACE(std::string(method) + " " + path);
            HttpReply r = httpRequest(daemon->port(), method, path);
            EXPECT_EQ(r.status, 404);
            EXPECT_EQ(r.body, "The requested method does not exist");
            EXPECT_EQ(r.headers.count("content-type"), 0u);
        }
    }
    // The root, the bare prefix, an unknown name, a real route with a segment too many, and a real
    // route with its prefix in lower case, which shows that paths match by case.
    for (const std::string &path : std::vector<std::string>{"/", kBase, kBase + "/nothing",
                                                           kBase + "/fcport/beacon/x", "/krbnfcarbolitevexa/host"}) {
        SCOPED_TRACE(path);
        HttpReply r = httpRequest(daemon->port(), "GET", path);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, "The requested method does not exist");
    }
}

TEST_F(RealRoutes, EveryRouteChecksCredentialsThenReachesItsOperation)
{
    ASSERT_TRUE(daemon->running()) << daemon->output();
    for (const RouteRow &row : routeTable()) {
        SCOPED_TRACE(row.method + " " + row.path);
        HttpReply r = httpRequest(daemon->port(), row.method, row.path + query(row));
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, "Authentication failed");
        r = httpRequest(daemon->port(), row.method, row.path + query(row), daemon->auth());
        if (kBuilt.count(row.operation) != 0) {
            // The made-up handles need not succeed, so what the operation answers is left open; it
            // only has to differ from the placeholder's reply.
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.body, "Operation not implemented");
        } else {
            // Holds the set to the daemon: an operation that gains its code fails here until its
            // name is added to kBuilt.
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, "Operation not implemented");
        }
    }
}
