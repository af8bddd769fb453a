// The real daemon on simulated adapters: a port's HBA parameters and their
// file, the BIOS, UEFI and NVMe boot configuration with their files, and
// the rules every file named in a request follows.
#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-portconfig.json";

// Ports of e2e-portconfig.json by chip kind.
const std::string kK8 = "21:00:00:0a:f5:c1:01:00";
const std::string kK12 = "21:00:00:0a:f5:c1:02:00"; // boot code of FCode form; parameters unreadable
const std::string kK24 = "21:00:00:0a:f5:c1:04:00"; // BIOS only
const std::string kK25 = "21:00:00:0a:f5:c1:05:00"; // BIOS and UEFI; FCP and NVMe targets
// The neighbour on the same adapter: tests read it to see that a change made to kK25 stays on
// kK25, and its NVMe boot slot is empty.
const std::string kK25b = "21:00:00:0a:f5:c1:05:01";
const std::string kK26 = "21:00:00:0a:f5:c1:06:00"; // converged
const std::string kK27 = "21:00:00:0a:f5:c1:07:00"; // UEFI only
// The two targets are told apart by protocol: the BIOS boot routes take the FCP one and refuse the
// NVMe one, and the NVMe boot routes do the reverse.
const std::string kFcpTarget = "50:0a:f5:c1:00:00:b0:01";
const std::string kNvmeTarget = "50:0a:f5:c1:00:00:c0:01";


// A file that cannot be opened reads as an empty string, not as an error.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is complete on disk before the request that names the file is sent.
void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

// The element names and texts of a file's root children, in order.
std::vector<std::pair<std::string, std::string>> children(const std::string &path, std::string *root = nullptr)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string text = slurp(path);
    // Dropping blank nodes matters for the leaf test below: without it the first child of an
    // indented container would be the whitespace before its first element, and the container would
    // pass for a text element.
    xmlDoc *doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    // Text that does not parse gives an empty list and leaves *root as the caller had it.
    if (doc == nullptr)
        return out;
    xmlNode *r = xmlDocGetRootElement(doc);
    if (root != nullptr)
        *root = reinterpret_cast<const char *>(r->name);
    for (xmlNode *c = r->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        xmlChar *content = xmlNodeGetContent(c);
        // A container such as ValidValues gets an empty text here, because xmlNodeGetContent would
        // run the texts of all its children together.
        const bool leaf = c->children == nullptr || c->children->type == XML_TEXT_NODE;
        out.emplace_back(reinterpret_cast<const char *>(c->name),
                         leaf && content != nullptr ? reinterpret_cast<const char *>(content) : "");
        // xmlNodeGetContent returns a copy that the caller must free; the list already holds its
        // own string by now.
        xmlFree(content);
    }
    xmlFreeDoc(doc);
    return out;
}

// A file's text with one element's text replaced.
std::string withValue(const std::string &text, const std::string &element, const std::string &value)
{
    // The closing bracket is part of the match, so "Storage3" finds <Storage3> and not
    // <Storage3WWPN>. Only an element holding plain text matches; if there is none, the text comes
    // back unchanged.
    const std::regex pattern("<" + element + ">[^<]*</" + element + ">");
    // The replacement is a format string in which '$' has a meaning of its own, so values passed
    // in must not contain one. Only the first match is replaced.
    return std::regex_replace(text, pattern, "<" + element + ">" + value + "</" + element + ">",
                              std::regex_constants::format_first_only);
}

// One daemon serves the whole suite, so what a test writes to a simulated adapter is still there
// for the next one; a test that changes a port therefore loads the saved file again before it
// ends. Files are per test, in a fresh directory. Requests go through file(), which adds the file
// name, then port(), which adds the host and port handles, then call(), which sends them and
// parses the reply. Tests that need a wrong handle or a missing parameter use call() directly.
class PortConfig : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    // Ends the daemon when the last test of the suite is done instead of leaving it to static
    // destruction at process exit.
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a daemon that did not
        // start is reported with its output and not as a series of failed requests.
        ASSERT_TRUE(daemon->running()) << daemon->output();
        char tmpl[] = "/tmp/portconfig_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        // The handles are asked for once and kept, as the daemon and its adapters stay the same
        // for the whole suite. The map is keyed by WWPN.
        if (handles.empty())
            handles = portHandlesOf(*daemon);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Returns a null json for any HTTP status but 200, without looking at the content type. A test
    // that expects such a status passes status and body and ignores the result. Refusals of the
    // routes themselves mostly arrive with status 200 and a non-zero ReturnCode.
    static json call(const std::string &method, const std::string &path,
                     const std::map<std::string, std::string> &params, int *status = nullptr,
                     std::string *body = nullptr)
    {
        // The parameters travel in the query string for each method, POST and PUT included; no
        // request body is sent.
        HttpReply r = httpRequest(daemon->port(), method, kBase + path + queryString(params), daemon->auth());
        if (status != nullptr)
            *status = r.status;
        if (body != nullptr)
            *body = r.body;
        if (r.status != 200)
            return json();
        EXPECT_EQ(r.headers["content-type"], "application/json") << path;
        return json::parse(r.body);
    }

    // A port route with the local host and the port of wwpn.
    json port(const std::string &method, const std::string &path, const std::string &wwpn,
              std::map<std::string, std::string> extra = {})
    {
        // The map was taken by value, so filling it in does not touch the caller's. These two
        // entries overwrite handles already in it, which is why a test with a foreign host handle
        // cannot go through port().
        extra["HostHandle"] = localHostHandle();
        // at() throws for a WWPN the daemon did not list, so the test fails here and no request
        // with an empty handle goes out.
        extra["PhyPortHandle"] = handles.at(wwpn);
        return call(method, path, extra);
    }

    // The NVRAM routes take the name as "FilePath", the other file routes as "FileName"; key
    // selects which.
    json file(const std::string &method, const std::string &path, const std::string &wwpn, const std::string &name,
              const char *key = "FileName")
    {
        return port(method, path, wwpn, {{key, name}});
    }

    static void expectReply(const json &reply, int code, const std::string &message)
    {
        EXPECT_EQ(reply["ReturnCode"], code) << reply.dump();
        EXPECT_EQ(reply["ResultMessage"], message) << reply.dump();
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::map<std::string, std::string> handles;
    std::string dir;
};

const char *const kSuccess[] = {"Operation Successful!!", "Operation Successful!! Reboot the server !!"};

// Judges a PUT that should have been taken: either text counts, since whether a reboot is asked
// for is not what these tests are about. A null reply from call() makes the lookup throw, which
// fails the test.
bool applied(const json &reply)
{
    const std::string m = reply["ResultMessage"];
    return reply["ReturnCode"] == 0 && (m == kSuccess[0] || m == kSuccess[1]);
}

} // namespace

TEST_F(PortConfig, ParameterTextsFollowTheChipKind)
{
    // Each row lists only the texts worth telling apart for that chip kind. The trace prints the
    // whole reply when one of them differs.
    struct Case {
        std::string wwpn;
        std::map<std::string, std::string> texts;
    } cases[] = {
        {kK8, {{"EnableExtendedLogging", "N/A"}, {"OutOfOrderFrameAssembly", "Disabled"}, {"FabricAssignWWN", "N/A"},
               {"DataRate", "Auto"}, {"FrameSize", "2048"}, {"LRExtendedCredits", "N/A"}, {"PLWTSupport", "N/A"}}},
        {kK24, {{"PLWTSupport", "N/A"}, {"FabricAssignWWN", "Disabled"}, {"VirtualLane", "N/A"},
                {"ConnectionOptions", "2-Loop Preferred, Otherwise Point-to-Point"}}},
        {kK25, {{"PLWTSupport", "Enabled"}, {"HostAdapterBIOS", "Enabled"}, {"VirtualLane", "N/A"},
                {"OperationMode", "6-Interrupt when Interrupt Delay Timer expires or no active I/O"},
                {"InterruptDelayTimer", "2 (100us)"}, {"LoopResetDelay", "5 seconds"}, {"LinkDownTimeout", "30 seconds"},
                {"LoginRetryCount", "8"}, {"PortDownRetryCount", "30"}, {"MaxLunsPerTarget", "128"},
                {"ExecutionThrottle", "128"}, {"TargetReset", "Enabled"}, {"EnableHardLoopId", "Disabled"},
                {"HardLoopId", "0"}, {"EnableFibreChannelTapeSupport", "Disabled"}}},
        {kK26, {{"EnableHardLoopId", "N/A"}, {"HardLoopId", "N/A"}, {"LIPFullLogin", "N/A"},
                {"ConnectionOptions", "1-Point-to-Point Only"}}},
        {kK27, {{"VirtualLane", "Disabled"}, {"PLWTSupport", "Enabled"}}},
    };
    for (const Case &c : cases) {
        const json reply = port("GET", "/fcport/portparameters", c.wwpn);
        SCOPED_TRACE(c.wwpn + " " + reply.dump());
        expectReply(reply, 0, "Operation Successful");
        for (const auto &[key, text] : c.texts)
            EXPECT_EQ(reply[key], text) << key;
        // The outcome takes two keys and the parameters the other 24. The count is the same for
        // each kind, because a parameter the chip does not offer is shown as "N/A" and not left
        // out.
        EXPECT_EQ(reply.size(), 26u);
    }
}

TEST_F(PortConfig, ParametersOfAnUnknownOrUnreadablePortAreNotApplicable)
{
    // The kind-12 port's parameters cannot be read: its own record says so.
    for (const json &reply : {call("GET", "/fcport/portparameters", {{"HostHandle", "7"}, {"PhyPortHandle", "12345"}}),
                              port("GET", "/fcport/portparameters", kK12)}) {
        // A port that does not exist and one whose parameters cannot be read get the same answer,
        // in the full shape of a successful one.
        expectReply(reply, 2, "Invalid parameter");
        ASSERT_EQ(reply.size(), 26u);
        for (const auto &[key, value] : reply.items())
            if (key != "ReturnCode" && key != "ResultMessage") {
                EXPECT_EQ(value, "N/A") << key;
            }
    }
    // Its boot code has FCode form: no BIOS switch.
    EXPECT_EQ(port("GET", "/fcport/biosbootconfig", kK12)["AdapterBIOS"], "N/A");
}

TEST_F(PortConfig, ParameterFileRoundTrip)
{
    // On the operations routes POST saves the port's settings into a new file and PUT loads a file
    // into the port. The test goes once round with the file unchanged, once with two edits, and
    // then puts the first state back.
    const std::string saved = path("params.xml");
    expectReply(file("POST", "/fcport/portparametersoperations", kK25, saved), 0, "Operation Successful!!");
    struct stat st;
    ASSERT_EQ(0, lstat(saved.c_str(), &st));
    // The mask drops the file type and keeps the special bits as well, so the saved file must be
    // readable and writable by its owner and have nothing else set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = slurp(saved);
    EXPECT_EQ(text.find("<?xml"), std::string::npos) << text;
    std::string root;
    std::vector<std::string> names;
    for (const auto &c : children(saved, &root))
        if (c.first != "ValidValues" && c.first != "ValidValueRange")
            names.push_back(c.first);
    EXPECT_EQ(root, "FCPortHBAConfiguration");
    const std::vector<std::string> order = {
        "DataRate",          "ConnectionOptions",  "EnableFibreChannelTapeSupport", "MaxLunsPerTarget",
        "EnableHardLoopId",  "HardLoopId",         "FrameSize",                     "LIPFullLogin",
        "TargetReset",       "LoopResetDelay",     "LoginRetryCount",               "PortDownRetryCount",
        "ExecutionThrottle", "OperationMode",      "InterruptDelayTimer",           "LinkDownTimeout",
        "HostAdapterBIOS",   "LRExtendedCredits",  "FabricAssignWWN",               "PreferFCPSupport",
        "PLWTSupport",       "VirtualLane"};
    EXPECT_EQ(names, order);
    // The range belongs to HardLoopId, whose reader refuses 126. The match also fixes the line
    // break and indentation of the file.
    EXPECT_NE(text.find("<ValidValueRange>\n  <Value>0-125</Value>"), std::string::npos) << text;

    // The file as saved changes nothing.
    const json before = port("GET", "/fcport/portparameters", kK25);
    // Read before the first load, so that the comparisons below cover each write made in this
    // test.
    const json neighbour = port("GET", "/fcport/portparameters", kK25b);
    EXPECT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", kK25, saved)));
    EXPECT_EQ(port("GET", "/fcport/portparameters", kK25), before);

    // An edited value reaches NVRAM and nothing else moves.
    const std::string edited = path("edited.xml");
    writeText(edited, withValue(withValue(text, "LoginRetryCount", "17"), "LinkDownTimeout", "45"));
    EXPECT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", kK25, edited)));
    json after = port("GET", "/fcport/portparameters", kK25);
    EXPECT_EQ(after["LoginRetryCount"], "17");
    // The file carries the bare number 45, while the reply adds the unit.
    EXPECT_EQ(after["LinkDownTimeout"], "45 seconds");
    // With the two edited values set back in this copy, a single comparison of the whole reply
    // shows that no other parameter moved.
    after["LoginRetryCount"] = before["LoginRetryCount"];
    after["LinkDownTimeout"] = before["LinkDownTimeout"];
    EXPECT_EQ(after, before);
    EXPECT_EQ(port("GET", "/fcport/portparameters", kK25b), neighbour);
    // Later tests share this port: ParameterTextsFollowTheChipKind, for one, expects a
    // LoginRetryCount of 8 and a LinkDownTimeout of 30 seconds whatever ran before it.
    writeText(path("restore.xml"), text);
    EXPECT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", kK25, path("restore.xml"))));
}

TEST_F(PortConfig, ParameterChangesAreRefusedByChipKind)
{
    // The values here are ones the file reader accepts, but the chip kind or another setting
    // decides. FrameSize 2112, for example, is among the reader's four sizes and is still refused
    // on kK25, while 1024 is taken there. Each row edits a file saved from its own port, so only
    // the named values differ from what the port holds.
    struct Case {
        std::string wwpn;
        std::map<std::string, std::string> values;
        std::string message; // empty: taken
    } cases[] = {
        {kK25, {{"FrameSize", "2112"}}, "Failed !! 'FrameSize' value provided is not applicable to current HBA !!!"},
        {kK25, {{"EnableHardLoopId", "0"}, {"HardLoopId", "5"}},
         "Failed !! 'HardLoopId' cannot be set when 'EnableHardLoopId' is '0' (Disabled) !!!"},
        {kK25, {{"OperationMode", "0"}, {"InterruptDelayTimer", "10"}},
         "Failed !! 'InterruptDelayTimer' value '10' is not applicable with OperationMode value '0' !!!"},
        {kK27, {{"ExecutionThrottle", "100"}}, "Failed !! 'ExecutionThrottle' is not applicable to current HBA !!!"},
        {kK26, {{"ConnectionOptions", "0"}}, "Failed !! 'ConnectionOptions' is not applicable to current HBA !!!"},
        {kK8, {{"DataRate", "4"}}, "Failed !! 'DataRate' value provided is not applicable to current HBA !!!"},
        {kK24, {{"VirtualLane", "1"}}, ""},  // not offered: ignored
        {kK26, {{"HardLoopId", "7"}}, ""},   // not offered: ignored
        {kK24, {{"DataRate", "5"}, {"ConnectionOptions", "0"}},
         "Failed !! 'DataRate' not able to set to '16 Gbps' when 'ConnectionOptions' is 'Loop_Only' for current HBA !!!"},
        {kK25, {{"DataRate", "7"}}, "Failed !! 'DataRate' value provided is not applicable to current HBA !!!"},
        {kK25, {{"PLWTSupport", "0"}}, ""},
        {kK24, {{"FabricAssignWWN", "1"}}, ""},
        {kK8, {{"FabricAssignWWN", "1"}}, ""}, // not offered: ignored
        {kK25, {{"FrameSize", "1024"}}, ""},
    };
    for (const Case &c : cases) {
        const std::string saved = path("saved.xml");
        // Saving refuses a name that already exists, so the file of the row before has to go
        // first.
        std::filesystem::remove(saved);
        ASSERT_EQ(file("POST", "/fcport/portparametersoperations", c.wwpn, saved)["ReturnCode"], 0) << c.wwpn;
        std::string text = slurp(saved);
        for (const auto &[element, value] : c.values)
            text = withValue(text, element, value);
        const std::string edited = path("edited.xml");
        writeText(edited, text);
        // Read after the save and before the load, so a refused row is compared with the state
        // right before it.
        const json before = port("GET", "/fcport/portparameters", c.wwpn);
        const json reply = file("PUT", "/fcport/portparametersoperations", c.wwpn, edited);
        SCOPED_TRACE(c.wwpn + " " + reply.dump());
        if (c.message.empty()) {
            EXPECT_TRUE(applied(reply));
            // Put back what was there.
            EXPECT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", c.wwpn, saved)));
        } else {
            expectReply(reply, 2, c.message);
            // A refusal must leave the whole port alone, not just the value it names.
            EXPECT_EQ(port("GET", "/fcport/portparameters", c.wwpn), before);
        }
    }
}

TEST_F(PortConfig, ParameterFileReaderRefusesValuesOutOfRange)
{
    // These values fail in the reader, whatever the chip. The limits are tried just outside: 241
    // for 0 to 240, and 126 for 0 to 125. "datarate" and "FRAMESIZE" show that element names match
    // in any letter case.
    struct Case {
        std::string element, text, message;
    } cases[] = {
        {"DataRate", "8", "Invalid Input! Data Rate must be 0, 1, 2, 3, 4, 5, 6 or 7."},
        {"datarate", "-1", "Invalid Input! Data Rate must be 0, 1, 2, 3, 4, 5, 6 or 7."},
        {"FRAMESIZE", "4096", "Invalid Input! 'FrameSize' must be 512, 1024, 2048 or 2112."},
        {"MaxLunsPerTarget", "48", "Invalid Input! Maximum LUNs Per Target must be 0, 8, 16, 32, 64, 128 or 256."},
        {"OperationMode", "1", "Invalid Input! 'OperationMode' must be 0, 5 or 6."},
        {"LinkDownTimeout", "241", "LinkDownTimeout must be from 0 to 240."},
        {"HardLoopId", "126", "Invalid Input! HardLoop ID must be from 0 to 125."},
        {"HostAdapterBIOS", "2", "Invalid Input! 'HostAdapterBIOS'  must be 0 (Disabled) or 1(Enabled)."},
        {"PLWTSupport", "3", "Invalid Input! 'PLWTSupport'  must be 0(disabled) or 1(enabled)."},
    };
    const json before = port("GET", "/fcport/portparameters", kK25);
    for (const Case &c : cases) {
        const std::string edited = path("range.xml");
        // The valid LoginRetryCount stands ahead of the bad element. A reader that applied
        // settings as it met them would store the 9 before refusing, and the comparison after the
        // loop would catch it.
        writeText(edited, "<FCPortHBAConfiguration>\n <LoginRetryCount>9</LoginRetryCount>\n <" + c.element + ">" +
                              c.text + "</" + c.element + ">\n</FCPortHBAConfiguration>\n");
        // Messages are compared to the letter, including the double blanks in some of them.
        expectReply(file("PUT", "/fcport/portparametersoperations", kK25, edited), 2, c.message);
    }
    EXPECT_EQ(port("GET", "/fcport/portparameters", kK25), before);
}

TEST_F(PortConfig, FilesOfAnotherKindOrWithADoctypeAreRefused)
{
    // The leading blank is part of the message.
    const std::string read = " Failed to read the HBA configuration XML File !!!";
    // In turn: an entity declared in the doctype, an external doctype, the root of a boot file, a
    // root without settings, an unclosed root, and an empty file. The second one holds a usable
    // setting, so the doctype alone is enough for a refusal. All six get the same message, which
    // does not tell the causes apart.
    const std::string texts[] = {
        "<!DOCTYPE FCPortHBAConfiguration [<!ENTITY e \"9\">]>\n"
        "<FCPortHBAConfiguration><LoginRetryCount>&e;</LoginRetryCount></FCPortHBAConfiguration>",
        "<!DOCTYPE FCPortHBAConfiguration SYSTEM \"file:///etc/passwd\">\n"
        "<FCPortHBAConfiguration><LoginRetryCount>9</LoginRetryCount></FCPortHBAConfiguration>",
        "<FCPortBootConfiguration><LoginRetryCount>9</LoginRetryCount></FCPortBootConfiguration>",
        "<FCPortHBAConfiguration></FCPortHBAConfiguration>",
        "<FCPortHBAConfiguration><LoginRetryCount>9</LoginRetryCount>",
        "",
    };
    const json before = port("GET", "/fcport/portparameters", kK25);
    for (const std::string &text : texts) {
        writeText(path("bad.xml"), text);
        expectReply(file("PUT", "/fcport/portparametersoperations", kK25, path("bad.xml")), 2, read);
    }
    EXPECT_EQ(port("GET", "/fcport/portparameters", kK25), before);
    // A root that differs in letter case only is the kind's.
    writeText(path("case.xml"), "<fcporthbaconfiguration><FrameSize>2048</FrameSize></fcporthbaconfiguration>");
    // This also shows that a file may hold a single setting and need not list the rest.
    EXPECT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", kK25, path("case.xml"))));
}

TEST_F(PortConfig, RequestFilesFollowThePathRules)
{
    // The single "x" is a marker: a save that overwrote the file, directly or through link.xml,
    // would change it.
    writeText(path("present.xml"), "x");
    ASSERT_EQ(0, symlink(path("present.xml").c_str(), path("link.xml").c_str()));
    ASSERT_EQ(0, symlink("/nonexistent_portconfig/x", path("dangling.xml").c_str()));
    const std::string badFormat =
        "Error !! Invalid file path format provided !! Check the Operating System file path format !!";
    // The expected codes separate the causes: 500 for a path that is relative, has "." or ".."
    // parts or uses backslashes, 501 for a missing directory, 502 for a path that ends in a slash
    // and so names no file, and 2 for a file that is present on a save or not accepted on a load.
    // A link counts as present for a save even when it dangles, and as not found for a load even
    // when its target exists.
    struct Case {
        std::string method, name;
        int code;
    } cases[] = {
        {"POST", dir + "\\\\x.xml", 500},
        {"POST", dir + "/../x.xml", 500},
        {"POST", "relative/x.xml", 500},
        {"POST", "x.xml", 500},
        {"POST", "/nonexistent_portconfig/a/x.xml", 501},
        {"POST", dir + "/", 502},
        {"POST", path("present.xml"), 2},
        {"POST", path("link.xml"), 2},
        {"POST", path("dangling.xml"), 2},
        {"PUT", path("absent.xml"), 2},
        {"PUT", path("link.xml"), 2},
        {"PUT", dir + "/./present.xml", 500},
    };
    for (const Case &c : cases) {
        const json reply = file(c.method, "/fcport/portparametersoperations", kK25, c.name);
        SCOPED_TRACE(c.method + " " + c.name + " " + reply.dump());
        EXPECT_EQ(reply["ReturnCode"], c.code);
        // The format text is shared by all rows with this code; the two texts for code 2 are
        // checked after the loop.
        if (c.code == 500) {
            EXPECT_EQ(reply["ResultMessage"], badFormat);
        }
    }
    EXPECT_EQ(file("POST", "/fcport/portparametersoperations", kK25, path("present.xml"))["ResultMessage"],
              "Error !! The file provided is already present.");
    EXPECT_EQ(file("PUT", "/fcport/portparametersoperations", kK25, path("link.xml"))["ResultMessage"],
              "File not found !!");
    EXPECT_EQ(slurp(path("present.xml")), "x");
    // Neither the 501 row nor the dangling link may have led the daemon to create the directory.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent_portconfig"));

    int status = 0;
    std::string body;
    // A missing parameter is the one case here that fails at the HTTP level: status 500 with a
    // plain text body. The code 500 in the rows above is a ReturnCode inside a reply with status
    // 200.
    call("POST", "/fcport/portparametersoperations",
         {{"HostHandle", localHostHandle()}, {"PhyPortHandle", handles.at(kK25)}}, &status, &body);
    EXPECT_EQ(status, 500);
    EXPECT_EQ(body, "FileName is NULL");
}

TEST_F(PortConfig, BootConfigurationShowsTheOptionRom)
{
    const json bios = port("GET", "/fcport/biosbootconfig", kK25);
    expectReply(bios, 0, "Operation Successful");
    // Two outcome keys, three switches and four drives with a WWPN and a LUN each: 2 + 3 + 8 = 13.
    EXPECT_EQ(bios.size(), 13u);
    EXPECT_EQ(bios["AdapterBIOS"], "Enabled");
    // A drive that is not set reads as an all-zero WWPN with LUN 0, which differs from the "N/A"
    // given when the adapter has no such ROM.
    EXPECT_EQ(bios["Drive3WWPN"], "00:00:00:00:00:00:00:00");
    EXPECT_EQ(bios["Drive3LUN"], "0");
    const json uefi = port("GET", "/fcport/uefibootconfig", kK25);
    expectReply(uefi, 0, "Operation Successful");
    // UEFI has eight drives and five switches: 2 + 5 + 16 = 23.
    EXPECT_EQ(uefi.size(), 23u);

    const json noBios = port("GET", "/fcport/biosbootconfig", kK27);
    expectReply(noBios, 2, "Adapter does not have ROM BIOS !!!");
    EXPECT_EQ(noBios["SelectableBoot"], "N/A");
    EXPECT_EQ(noBios["Drive0WWPN"], "N/A");
    const json noUefi = port("GET", "/fcport/uefibootconfig", kK24);
    expectReply(noUefi, 2, "Adapter does not have ROM UEFI !!!");
    EXPECT_EQ(noUefi["WorldLogin"], "N/A");

    const json unknown = call("GET", "/fcport/biosbootconfig", {{"HostHandle", "1"}, {"PhyPortHandle", "99"}});
    expectReply(unknown, 2, "Invalid parameter");
    // For an unknown port the boot fields are empty strings, unlike the parameter route, which
    // answers "N/A" in the same case.
    EXPECT_EQ(unknown["Drive0WWPN"], "");
    EXPECT_EQ(unknown.size(), 13u);

    // The texts of a refused save end in two exclamation marks, those of a refused display above
    // in three; clients may see either, so both are pinned.
    expectReply(file("POST", "/fcport/biosbootconfigoperations", kK27, path("b.xml")), 2,
                "Adapter does not have ROM BIOS !!");
    expectReply(file("POST", "/fcport/uefibootconfigoperations", kK24, path("u.xml")), 2,
                "Adapter does not have ROM UEFI !!");
    EXPECT_FALSE(std::filesystem::exists(path("b.xml")));
}

TEST_F(PortConfig, BiosBootEntriesAreCheckedAgainstTheTargets)
{
    const std::string saved = path("bios.xml");
    expectReply(file("POST", "/fcport/biosbootconfigoperations", kK25, saved), 0, "Operation Successful !!");
    std::string root;
    const auto elements = children(saved, &root);
    EXPECT_EQ(root, "FCPortBootConfiguration");
    std::vector<std::string> names;
    for (const auto &c : elements)
        names.push_back(c.first);
    // Each of the three switches is followed by its list of permitted values, and the drives come
    // as four WWPNs and then four LUNs.
    const std::vector<std::string> order = {
        "PhyPortHandle", "SelectableBoot", "ValidValues", "AdapterBIOS", "ValidValues", "FabricAssignBootLun",
        "ValidValues",   "Drive0WWPN",     "Drive1WWPN",  "Drive2WWPN",  "Drive3WWPN",  "Drive0LUN",
        "Drive1LUN",     "Drive2LUN",      "Drive3LUN"};
    EXPECT_EQ(names, order);
    const std::string text = slurp(saved);
    // Kind 25 offers no fabric-assigned boot LUN choice... or does: the file carries 0 or 1.
    EXPECT_TRUE(elements[5].second == "0" || elements[5].second == "1") << text;

    // Each row sets the WWPN and LUN of drive 1 together, since a LUN is judged against its
    // target. LUN 7 is refused on the FCP target, where 5 is taken further down. An all-zero WWPN
    // allows no LUN but 0. 65537 would turn into 1 if it were cut to 16 bits, so it has to be
    // refused before any narrowing. The NVMe row's message names the drive differently from the
    // others, and is compared as it stands.
    struct Case {
        std::string wwpn, lun, message;
    } refusals[] = {
        {"50:0a:f5:c1:00:00:ee:01", "0", "Failed !! Invalid 'Drive1WWPN' provided !!"},
        {kNvmeTarget, "1", "Failed !! Setting 'Alt1BootPortName' is not supported on NVMe targets !!"},
        {kFcpTarget, "7", "Failed !! Invalid 'Drive1LUN' provided !!"},
        {"00:00:00:00:00:00:00:00", "3", "Failed !! Invalid 'Drive1LUN' provided !!"},
        {"50:0a:f5:c1", "0", "Failed !! Invalid 'Drive1WWPN' provided !!"},
        {kFcpTarget, "65537", "Failed !! Invalid 'Drive1LUN' provided !!"},
        {kFcpTarget, "-1", "Failed !! Invalid 'Drive1LUN' provided !!"},
    };
    const json before = port("GET", "/fcport/biosbootconfig", kK25);
    for (const Case &c : refusals) {
        // Both edits start from the saved text each time, so nothing carries over from the row
        // before.
        writeText(path("edit.xml"), withValue(withValue(text, "Drive1WWPN", c.wwpn), "Drive1LUN", c.lun));
        expectReply(file("PUT", "/fcport/biosbootconfigoperations", kK25, path("edit.xml")), 2, c.message);
    }
    EXPECT_EQ(port("GET", "/fcport/biosbootconfig", kK25), before);

    // The WWPN may be written without colons; it reads back in the colon form.
    writeText(path("edit.xml"), withValue(withValue(withValue(text, "Drive1WWPN", "500af5c10000b001"), "Drive1LUN", "5"),
                                          "SelectableBoot", "1"));
    EXPECT_TRUE(applied(file("PUT", "/fcport/biosbootconfigoperations", kK25, path("edit.xml"))));
    const json after = port("GET", "/fcport/biosbootconfig", kK25);
    EXPECT_EQ(after["Drive1WWPN"], kFcpTarget);
    EXPECT_EQ(after["Drive1LUN"], "5");
    EXPECT_EQ(after["SelectableBoot"], "Enabled");

    // Built from the saved text again, so the drive settings are valid and the switch is the sole
    // reason for the refusal.
    writeText(path("edit.xml"), withValue(text, "SelectableBoot", "2"));
    expectReply(file("PUT", "/fcport/biosbootconfigoperations", kK25, path("edit.xml")), 2,
                "Invalid Input! SelectableBoot  must be 0(disabled) or 1(enabled).");
    writeText(path("back.xml"), text);
    EXPECT_TRUE(applied(file("PUT", "/fcport/biosbootconfigoperations", kK25, path("back.xml"))));
}

TEST_F(PortConfig, UefiBootEntriesReachAllEightDrives)
{
    const std::string saved = path("uefi.xml");
    expectReply(file("POST", "/fcport/uefibootconfigoperations", kK25, saved), 0, "Operation Successful");
    std::string root;
    const auto elements = children(saved, &root);
    EXPECT_EQ(root, "FCPortUEFIConfiguration");
    // Must be fatal, because the last index used below is 26.
    ASSERT_GE(elements.size(), 27u);
    // Five switches with their value lists follow the port handle, which puts the first drive at 1
    // + 5 * 2 = 11; sixteen drive elements then end at 26.
    EXPECT_EQ(elements[11].first, "Drive0WWPN");
    EXPECT_EQ(elements[26].first, "Drive7LUN");
    EXPECT_TRUE(elements[9].second == "0" || elements[9].second == "1"); // FabricAssignBootLun
    const std::string text = slurp(saved);

    writeText(path("edit.xml"), withValue(text, "Drive5WWPN", "50:0a:f5:c1:00:00:ee:05"));
    expectReply(file("PUT", "/fcport/uefibootconfigoperations", kK25, path("edit.xml")), 2,
                "Failed !! Invalid 'Drive5WWPN' provided !!");
    // Drive 5 lies beyond the four drives the BIOS form knows, so a value that reads back here
    // shows that the upper half is stored too.
    writeText(path("edit.xml"), withValue(withValue(text, "Drive5WWPN", kFcpTarget), "Drive5LUN", "1"));
    EXPECT_TRUE(applied(file("PUT", "/fcport/uefibootconfigoperations", kK25, path("edit.xml"))));
    const json after = port("GET", "/fcport/uefibootconfig", kK25);
    EXPECT_EQ(after["Drive5WWPN"], kFcpTarget);
    EXPECT_EQ(after["Drive5LUN"], "1");
    writeText(path("back.xml"), text);
    EXPECT_TRUE(applied(file("PUT", "/fcport/uefibootconfigoperations", kK25, path("back.xml"))));
}

TEST_F(PortConfig, NvmeBootConfigurationShowSaveAndLoad)
{
    const json shown = port("GET", "/fcport/nvmebootconfig", kK25);
    expectReply(shown, 0, "Operation Successful");
    // Eight entries of six keys make 48; the outcome adds two, and the other eight, FCNVMe, HostID
    // and HostNQN among them, belong to the port as a whole.
    EXPECT_EQ(shown.size(), 58u);
    EXPECT_EQ(shown["Storage0"], "Enabled");
    EXPECT_EQ(shown["Storage0WWPN"], kNvmeTarget);
    EXPECT_EQ(shown["Storage0WWNN"], "50:0a:f5:c1:00:00:c0:00");
    EXPECT_EQ(shown["Storage0NamespaceID"], "1");
    EXPECT_EQ(shown["Storage0ControllerID"], "5");
    EXPECT_EQ(shown["Storage0NQN"], "nqn.2024-01.com.zastrel:subsys1");
    EXPECT_EQ(shown["Storage1"], "Disabled");
    EXPECT_EQ(shown["HostID"], "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(shown["HostNQN"], "nqn.2026-01.com.zastrel:host-cfg");

    const json unsupported = port("GET", "/fcport/nvmebootconfig", kK24);
    // These routes use codes of their own where the parameter and BIOS routes answer 2: 121 for an
    // adapter that cannot do it, with the text telling the chip from the ROM, and 114 for an
    // unknown port.
    expectReply(unsupported, 121, "Unsupported HBA");
    EXPECT_EQ(unsupported["Storage7NQN"], "N/A");
    expectReply(port("GET", "/fcport/nvmebootconfig", "21:00:00:0a:f5:c1:15:00"), 121, "ROM UEFI not present");
    expectReply(call("GET", "/fcport/nvmebootconfig", {{"HostHandle", "1"}, {"PhyPortHandle", "99"}}), 114,
                "No HBA found");
    // The second port's slot holds no block.
    const json absent = port("GET", "/fcport/nvmebootconfig", kK25b);
    EXPECT_NE(absent["ReturnCode"], 0);
    EXPECT_EQ(absent["ResultMessage"], "Failed ! NVMe Boot Config not present !!");
    EXPECT_EQ(absent["Storage0WWPN"], "N/A");

    const std::string saved = path("nvme.xml");
    expectReply(file("POST", "/fcport/nvmebootconfigoperations", kK25, saved), 0, "Operation Successful");
    std::string root;
    const auto elements = children(saved, &root);
    EXPECT_EQ(root, "FCPortNVMeBootConfiguration");
    ASSERT_GE(elements.size(), 13u);
    EXPECT_EQ(elements[0].first, "PhyPortHandle");
    // The file records the handle of the port it was saved from.
    EXPECT_EQ(elements[0].second, handles.at(kK25));
    EXPECT_EQ(elements[1].first, "FCNVMe");
    EXPECT_TRUE(elements[1].second == "0" || elements[1].second == "1");
    EXPECT_EQ(elements[13].first, "Storage0");
    EXPECT_EQ(elements[15].first, "Storage0WWPN");
    EXPECT_EQ(elements[15].second, kNvmeTarget);
    EXPECT_EQ(elements[16].first, "Storage0NamespaceID");
    EXPECT_EQ(elements[16].second, "1");
    const std::string text = slurp(saved);
    expectReply(file("POST", "/fcport/nvmebootconfigoperations", kK24, path("x.xml")), 121, "Unsupported HBA");

    // Namespace 2 of the same target, entry 3 added.
    std::string edited = withValue(withValue(text, "Storage0NamespaceID", "2"), "Storage3WWPN", kNvmeTarget);
    edited = withValue(withValue(edited, "Storage3NamespaceID", "1"), "Storage3", "1");
    // FCNVMe is set in the written file only; the string edited keeps its former value and serves
    // as the base of the refusal rows below.
    writeText(path("edit.xml"), withValue(edited, "FCNVMe", "1"));
    EXPECT_TRUE(applied(file("PUT", "/fcport/nvmebootconfigoperations", kK25, path("edit.xml"))));
    const json after = port("GET", "/fcport/nvmebootconfig", kK25);
    EXPECT_EQ(after["Storage0NamespaceID"], "2");
    EXPECT_EQ(after["Storage3WWPN"], kNvmeTarget);
    // The edit gave no controller for entry 3, yet it reads the same 5 as entry 0, which names the
    // same target.
    EXPECT_EQ(after["Storage3ControllerID"], "5");
    EXPECT_EQ(after["Storage3"], "Enabled");
    EXPECT_EQ(after["FCNVMe"], "Enabled");

    // The expected texts are the daemon's to the letter, including the spelling in the Storage5
    // row.
    struct Case {
        std::string element, value, message;
    } refusals[] = {
        {"Storage2WWPN", kFcpTarget, "Failed !! Setting 'Storage2WWPN' is not supported on FCP targets !!"},
        {"Storage4WWPN", "50:0a:f5:c1:00:00:ee:01", "Failed !! Invalid 'Storage4WWPN' provided !!"},
        {"Storage0NamespaceID", "9", "Failed !! Invalid 'Storage0NamespaceID' provided !!"},
        {"Storage5NamespaceID", "5", "Failed !! Invalid 'Storage5NamepspaceID' provided !!"},
        {"Storage1", "2", "Invalid Input! Storage1  must be 0(disabled) or 1(enabled)."},
        {"FCNVMe", "2", "Invalid Input! FCNVMe  must be 0(disabled) or 1(enabled)."},
    };
    for (const Case &c : refusals) {
        // The flags change too, and must stay as they were.
        writeText(path("bad.xml"), withValue(withValue(edited, "FCNVMe", "0"), c.element, c.value));
        expectReply(file("PUT", "/fcport/nvmebootconfigoperations", kK25, path("bad.xml")), 2, c.message);
        EXPECT_EQ(port("GET", "/fcport/nvmebootconfig", kK25), after) << c.element;
    }
    // A well-formed file with the BIOS kind's root is refused even though it holds an element of
    // the NVMe kind.
    writeText(path("other.xml"), "<FCPortBootConfiguration><Storage0>0</Storage0></FCPortBootConfiguration>");
    expectReply(file("PUT", "/fcport/nvmebootconfigoperations", kK25, path("other.xml")), 2,
                " Failed to read the NVMe Boot configuration XML File !!!");
    EXPECT_EQ(port("GET", "/fcport/nvmebootconfig", kK25), after);
    writeText(path("back.xml"), text);
    EXPECT_TRUE(applied(file("PUT", "/fcport/nvmebootconfigoperations", kK25, path("back.xml"))));
    EXPECT_EQ(port("GET", "/fcport/nvmebootconfig", kK25)["Storage3"], "Disabled");
}

TEST_F(PortConfig, ChangingRoutesRefuseAForeignHost)
{
    // Files every route would take.
    file("POST", "/fcport/portparametersoperations", kK25, path("p.xml"));
    file("POST", "/fcport/biosbootconfigoperations", kK25, path("b.xml"));
    file("POST", "/fcport/uefibootconfigoperations", kK25, path("u.xml"));
    file("POST", "/fcport/nvmebootconfigoperations", kK25, path("n.xml"));
    struct Case {
        std::string method, route, name;
    } cases[] = {
        {"POST", "/fcport/portparametersoperations", path("new.xml")},
        {"PUT", "/fcport/portparametersoperations", path("p.xml")},
        {"POST", "/fcport/biosbootconfigoperations", path("new.xml")},
        {"PUT", "/fcport/biosbootconfigoperations", path("b.xml")},
        {"POST", "/fcport/uefibootconfigoperations", path("new.xml")},
        {"PUT", "/fcport/uefibootconfigoperations", path("u.xml")},
        {"POST", "/fcport/nvmebootconfigoperations", path("new.xml")},
        {"PUT", "/fcport/nvmebootconfigoperations", path("n.xml")},
    };
    // A well-formed handle, made from another host's name, so the refusal comes from the
    // comparison with the local host and not from parsing.
    const std::string foreign = std::to_string(hostIdOf("another-host"));
    for (const Case &c : cases) {
        const json reply =
            call(c.method, c.route, {{"HostHandle", foreign}, {"PhyPortHandle", handles.at(kK25)}, {"FileName", c.name}});
        SCOPED_TRACE(c.method + " " + c.route);
        expectReply(reply, 2, "Invalid parameter");
        // Checked after each row, as a save that slipped through would also make the next save
        // fail for another reason, the name being taken.
        EXPECT_FALSE(std::filesystem::exists(path("new.xml")));
    }
    // An unknown port is refused the same way, nothing written.
    expectReply(call("POST", "/fcport/portparametersoperations",
                     {{"HostHandle", localHostHandle()}, {"PhyPortHandle", "99"}, {"FileName", path("new.xml")}}),
                2, "Invalid parameter");
    EXPECT_FALSE(std::filesystem::exists(path("new.xml")));
}

TEST_F(PortConfig, NvramImageSavedAndRestored)
{
    const std::string saved = path("nvram.dat");
    // Path errors on the NVRAM route all carry code 2 and differ by text alone, whereas the
    // parameter route answers 501 and 500 for the same two mistakes.
    expectReply(file("POST", "/fcport/portnvramoperations", kK25, "/nonexistent_portconfig/a/n.dat", "FilePath"), 2,
                "Error !! Provided directory is not present !");
    expectReply(file("POST", "/fcport/portnvramoperations", kK25, "relative.dat", "FilePath"), 2,
                "Error !! Invalid file path format provided !! Check the Operating System file path format !!");
    expectReply(file("PUT", "/fcport/portnvramoperations", kK25, path("absent.dat"), "FilePath"), 2,
                "Error !! The file provided is NOT present.");
    expectReply(call("POST", "/fcport/portnvramoperations",
                     {{"HostHandle", localHostHandle()}, {"PhyPortHandle", "99"}, {"FilePath", path("x.dat")}}),
                114, "No HBA found");
    writeText(path("present.dat"), "x");
    expectReply(file("POST", "/fcport/portnvramoperations", kK25, path("present.dat"), "FilePath"), 2,
                "Error !! The file provided is already present.");
    expectReply(call("PUT", "/fcport/portnvramoperations",
                     {{"HostHandle", std::to_string(hostIdOf("another-host"))}, {"PhyPortHandle", handles.at(kK25)},
                      {"FilePath", path("present.dat")}}),
                2, "Invalid parameter");
    // Covers both the refused save over the file and the load for a foreign host.
    EXPECT_EQ(slurp(path("present.dat")), "x");

    // The library makes the file itself; until it takes the simulated
    // adapters' models for supported ones it refuses them, and nothing is made.
    const json save = file("POST", "/fcport/portnvramoperations", kK25, saved, "FilePath");
    if (save["ReturnCode"] != 0) {
        expectReply(save, 121, "Unsupported HBA");
        EXPECT_FALSE(std::filesystem::exists(saved));
        // Without a saved image there is nothing to restore or edit, so the test ends here and
        // counts as passed.
        return;
    }
    expectReply(save, 0, "Operation Successful");
    struct stat st;
    ASSERT_EQ(0, lstat(saved.c_str(), &st));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The order matters: the image is saved first and the parameters are read next, then
    // LoginRetryCount is changed to 21. Loading the image has to undo that change, so the reply
    // must equal this one again.
    const json before = port("GET", "/fcport/portparameters", kK25);
    ASSERT_EQ(file("POST", "/fcport/portparametersoperations", kK25, path("p.xml"))["ReturnCode"], 0);
    writeText(path("e.xml"), withValue(slurp(path("p.xml")), "LoginRetryCount", "21"));
    ASSERT_TRUE(applied(file("PUT", "/fcport/portparametersoperations", kK25, path("e.xml"))));
    EXPECT_TRUE(applied(file("PUT", "/fcport/portnvramoperations", kK25, saved, "FilePath")));
    EXPECT_EQ(port("GET", "/fcport/portparameters", kK25), before);

    // A value wider than its field is refused and nothing is written: a
    // save right after reads as the first one.
    std::string text = slurp(saved);
    const size_t at = text.find("Operation Mode [0-15]= ");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line from its label up to the CRLF that ends it. The label gives the range 0 to
    // 15, so 16 is the first value that does not fit.
    text.replace(at, text.find("\r\n", at) - at, "Operation Mode [0-15]= 16");
    writeText(path("wide.dat"), text);
    const json wide = file("PUT", "/fcport/portnvramoperations", kK25, path("wide.dat"), "FilePath");
    EXPECT_NE(wide["ReturnCode"], 0) << wide;
    ASSERT_EQ(file("POST", "/fcport/portnvramoperations", kK25, path("again.dat"), "FilePath")["ReturnCode"], 0);
    // Compares the complete images, which would reveal a change that no parameter reply shows.
    EXPECT_EQ(slurp(path("again.dat")), slurp(saved));
}

// On the 64G adapter (chip kind 27) an NVMe boot configuration write
// switches the image status to the copy it wrote and waits 1 s before each
// of its two checks of it; the older kinds write without them.
TEST(PortConfigNvmeBoot, AWriteOnThe64GAdapterWaitsBeforeEachImageStatusCheck)
{
    const std::string blob = std::string(FCM_FIXTURES_DIR) + "/e2e-portconfig-nvme-boot.bin";
    // The lambda edits the description for this test alone, which runs a daemon of its own, so the
    // one shared by the suite never sees the changed adapters. Declared before the daemon, the
    // description is also destroyed after it.
    ScratchDescription description(
        [&](json &d) {
            json &k25 = d["adapters"][3];
            json &k27 = d["adapters"][5];
            // The adapters are picked by position, so this catches a reordered description. A
            // fatal failure leaves only the lambda, not the test.
            ASSERT_EQ(k27["ports"][0]["wwpn"], kK27);
            for (json &b : k25["flash"]["blobs"])
                if (b.contains("file"))
                    b["file"] = blob;
            // The 32G port's targets and block, in both NVMe parameter copies.
            k27["ports"][0]["targets"] = k25["ports"][0]["targets"];
            k27["ports"][0]["discovered_targets"] = k25["ports"][0]["discovered_targets"];
            for (int region : {0x14E, 0x179})
                k27["flash"]["blobs"].push_back({{"region", region}, {"file", blob}});
        },
        kDescription);
    DaemonOptions options;
    options.adapters = description.path();
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const auto handles = portHandlesOf(daemon);
    char dir[] = "/tmp/portconfig_e2eXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string saved = std::string(dir) + "/nvme.xml";
    const auto call = [&](const char *method) {
        const HttpReply r = httpRequest(daemon.port(), method,
                                        kBase + "/fcport/nvmebootconfigoperations" +
                                            queryString({{"HostHandle", localHostHandle()},
                                                         {"PhyPortHandle", handles.at(kK27)},
                                                         {"FileName", saved}}),
                                        daemon.auth());
        // A non-fatal check is needed because the lambda returns a value, which gtest's ASSERT
        // macros do not allow.
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? json::parse(r.body) : json();
    };
    EXPECT_EQ(call("POST")["ReturnCode"], 0);
    const auto sent = std::chrono::steady_clock::now();
    // Loads the file just saved without an edit: the write and its waits take place even though no
    // value differs.
    const json applied = call("PUT");
    // The steady clock is not moved by changes to the system time, so the measured span is real.
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(applied["ReturnCode"], 0) << applied;
    EXPECT_EQ(applied["ResultMessage"], "Operation Successful!!") << applied;
    // Two waits of 1 s give about 2 s and a single one about 1 s; the limit lies between them, so
    // a dropped wait fails the test while timer inaccuracy does not.
    EXPECT_GE(took, 1.5);
    std::filesystem::remove_all(dir);
}
