// The real daemon on simulated adapters: the adapter routes that answer
// from the adapters (flash memo block, personality, configuration region
// files, flash update, firmware dumps), with the file rules and the
// refusals of foreign hosts, unknown adapters and missing parameters.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Sends HTTP requests to one daemon process, started once for the suite, and compares status, JSON
// fields and the files left on disk. Most requests go from on through call to raw, which adds the
// query string and the credentials; tests of missing parameters use raw directly, because those
// answers are plain text with status 500. The handles are read from the daemon once and shared,
// while each test gets a directory of its own. The daemon keeps its state from test to test, so a
// test that changes an adapter has to change it back.
const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa/fcadapter";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-adapter-ops.json";

// Adapters of e2e-adapter-ops.json by serial number.
const char kMemo25[] = "ZMEMO25";  // chip kind 25 (16/32G family), memo block, two ports
// The one adapter whose personality a test really changes. Other tests count on finding it as CNA.
const char kCna24[] = "ZPERS24";   // converged family, CNA, change allowed, MBI in its VPD
const char kFc24[] = "ZPERS24R";   // converged family, FC, change refused
const char kBare24[] = "ZPERS24X"; // converged family without feature regions
const char kTulp27[] = "ZTULP27";  // chip kind 27, sparse memo block
const char kOther8[] = "ZOTHER8";  // 8G adapter

// The replies are compared with these texts letter by letter, spaces before the exclamation marks
// included.
const char kBadPath[] = "Error !! Invalid file path format provided !! Check the Operating System file path format !!";
const char kNoDir[] = "Error !! Provided directory is not present !";
const char kNoName[] = "Error !! File to be created is not provided with path !";
const char kPresent[] = "Error !! The file provided is already present.";
const char kAbsent[] = "Error !! The file provided is NOT present.";

class AdapterOps : public ::testing::Test {
protected:
    // Static, because gtest makes a new fixture object for each test while the daemon has to
    // outlive them all. The description must be in the options before the constructor runs.
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    // A failed assertion here keeps the test's body from running, so a daemon that did not start
    // is reported with its own output and not as a row of failed requests.
    void SetUp() override
    {
        ASSERT_TRUE(daemon->running()) << daemon->output();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal. The new directory is open to its owner only.
        char tmpl[] = "/tmp/adapterops_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        // Handles are given out by the daemon and cannot be written into the tests. The first test
        // asks for them and the later ones reuse them, which works because the same process keeps
        // running.
        if (adapters.empty()) {
            // The empty route is the base path itself, which answers with the adapter list.
            const json list = call("GET", "", {});
            for (const json &a : list["AdapterList"])
                adapters[a["SerialNumber"]] = a["AdapterHandle"].get<std::string>();
            portHandles = portHandlesOf(*daemon);
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Hands back status and body unjudged, for the tests that expect an error status.
    static HttpReply raw(const std::string &method, const std::string &route,
                         const std::map<std::string, std::string> &params)
    {
        return httpRequest(daemon->port(), method, kBase + route + queryString(params), daemon->auth());
    }
    static json call(const std::string &method, const std::string &route,
                     const std::map<std::string, std::string> &params)
    {
        return okJson(raw(method, route, params), route);
    }
    // A route with the local host and the adapter of that serial number (or
    // a handle text as it stands).
    static json on(const std::string &method, const std::string &route, const std::string &adapter,
                   std::map<std::string, std::string> more = {})
    {
        // A host given by the caller stays, which is how a test poses as a foreign host with "1".
        // Without one the local host is filled in.
        if (more.count("HostHandle") == 0)
            more["HostHandle"] = localHostHandle();
        // A text that is no known serial number goes out unchanged, as "12345" does to stand for
        // an unknown adapter. A misspelt serial number therefore shows up as code 114, not as an
        // error here.
        more["AdapterHandle"] = adapters.count(adapter) != 0 ? adapters.at(adapter) : adapter;
        return call(method, route, more);
    }
    static void expectReply(const json &reply, int code, const std::string &message)
    {
        // The whole reply is printed on a mismatch, since the code and the message explain each
        // other.
        EXPECT_EQ(reply["ReturnCode"], code) << reply.dump();
        EXPECT_EQ(reply["ResultMessage"], message) << reply.dump();
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    static bool exists(const std::string &p)
    {
        // lstat does not follow links, so a link whose target is gone still counts as a leftover
        // file.
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::map<std::string, std::string> adapters;
    static inline std::map<std::string, std::string> portHandles;
    std::string dir;
};

// The six texts of a flash information reply, in key order.
std::vector<std::string> flashTexts(const json &r)
{
    // The order must match the expected texts in the cases below. A value that is not a string
    // makes the conversion throw, which gtest reports as a failure of the test.
    return {r["FamilyFWVersion"], r["MBIVersion"], r["MBIBuildDate"], r["FlashToolID"], r["LastUpdateTime"],
            r["FlashToolVersion"]};
}

} // namespace

TEST_F(AdapterOps, FlashInformationFromTheMemoBlock)
{
    // Each text falls back by itself: the sparse block still gives its multi-boot version, and an
    // unknown adapter gets the full set of fallback texts next to its code 114.
    const struct {
        const char *adapter;
        int code;
        std::vector<std::string> texts;
    } cases[] = {
        {kMemo25, 0, {"09.12.01.00", "03.07.121", "2024-03-09", "FC Arbolite", "2024-03-09 14:05:00", "02.00.10.00"}},
        // Zero fields, a tool id of three letters.
        {kTulp27, 0, {"N/A", "01.02.03", "N/A", "Unknown", "N/A", "N/A"}},
        // No memo region: the multi-boot version of the adapter's VPD.
        {kCna24, 0, {"N/A", "09.00.01", "N/A", "Unknown", "N/A", "N/A"}},
        {"12345", 114, {"N/A", "N/A", "N/A", "Unknown", "N/A", "N/A"}},
    };
    for (const auto &c : cases) {
        const json r = on("GET", "/flashinformation", c.adapter);
        EXPECT_EQ(r["ReturnCode"], c.code) << c.adapter << " " << r;
        EXPECT_EQ(flashTexts(r), c.texts) << c.adapter << " " << r;
        // This route tells of a failure by its code alone, also for the unknown adapter.
        EXPECT_FALSE(r.contains("ResultMessage")) << r;
    }
}

TEST_F(AdapterOps, ReadsWithoutAHandleAreRefused)
{
    // Both handles are left out in turn. The helper on would fill them in, hence raw; the answer
    // is a status 500 with a bare text, not JSON with a return code.
    for (const char *route : {"/flashinformation", "/personality"}) {
        HttpReply r = raw("GET", route, {{"HostHandle", localHostHandle()}});
        EXPECT_EQ(r.status, 500) << route;
        EXPECT_EQ(r.body, "AdapterHandle is NULL") << route;
        r = raw("GET", route, {{"AdapterHandle", adapters.at(kMemo25)}});
        EXPECT_EQ(r.status, 500) << route;
        EXPECT_EQ(r.body, "HostHandle is NULL") << route;
    }
}

TEST_F(AdapterOps, PersonalityRead)
{
    // On failure the message takes the place of the type, in the same field, so a caller must look
    // at the return code before using it.
    const struct {
        const char *adapter;
        int code;
        const char *type;
    } cases[] = {
        {kMemo25, 0, "FC"}, // outside the converged family
        {kCna24, 0, "CNA"},
        {kFc24, 0, "FC"},
        {"12345", 114, "Failed to get Personality Type"},
    };
    for (const auto &c : cases) {
        const json r = on("GET", "/personality", c.adapter);
        EXPECT_EQ(r["ReturnCode"], c.code) << c.adapter << " " << r;
        EXPECT_EQ(r["PersonalityType"], c.type) << c.adapter;
    }
    // The library cannot read the feature area.
    const json r = on("GET", "/personality", kBare24);
    // Just not zero: the code is whatever status the library gives, while the text is the same as
    // for an unknown adapter.
    EXPECT_NE(r["ReturnCode"], 0) << r;
    EXPECT_EQ(r["PersonalityType"], "Failed to get Personality Type") << r;
}

TEST_F(AdapterOps, PersonalityChange)
{
    // Type 1 is CNA and 0 is FC. Asking for what the adapter already has is refused with code 2,
    // not answered as a success.
    const json same = on("PUT", "/personality", kCna24, {{"PersonalityType", "1"}});
    expectReply(same, 2, "Error !! Input personality 'CNA' is same as current personality.");

    // A foreign host changes nothing.
    expectReply(on("PUT", "/personality", kCna24, {{"PersonalityType", "0"}, {"HostHandle", "1"}}), 2,
                "Invalid parameter");
    // Read back, because the refusal's text alone would not show that nothing was changed.
    EXPECT_EQ(on("GET", "/personality", kCna24)["PersonalityType"], "CNA");

    expectReply(on("PUT", "/personality", kCna24, {{"PersonalityType", "0"}}), 0,
                "Operation Successful. Apply power cycle to the machine. Make sure to change the SFP module to "
                "compatible one before reboot.");
    // The new type reads back at once, although the message asks for a power cycle. That is why
    // repeating the same request is now refused as no change.
    EXPECT_EQ(on("GET", "/personality", kCna24)["PersonalityType"], "FC");
    expectReply(on("PUT", "/personality", kCna24, {{"PersonalityType", "0"}}), 2,
                "Error !! Input personality 'FC' is same as current personality.");
    // And back, for the tests that follow in this daemon.
    EXPECT_EQ(on("PUT", "/personality", kCna24, {{"PersonalityType", "1"}})["ReturnCode"], 0);
    // The change back is read as well: if it did not take, later tests would fail far from the
    // cause.
    EXPECT_EQ(on("GET", "/personality", kCna24)["PersonalityType"], "CNA");
}

TEST_F(AdapterOps, PersonalityChangeRefusals)
{
    // The cases also fix the order of the checks. Adapter ZMEMO25 is outside the family, yet type
    // 0 is answered as no change and only type 1 as unsupported, so the comparison with the
    // current type comes first.
    const struct {
        const char *adapter;
        const char *type;
        int code;
        const char *message;
    } cases[] = {
        {kFc24, "1", 121, "Unsupported HBA"},   // the adapter keeps its personality
        {kMemo25, "1", 121, "Unsupported HBA"}, // outside the converged family
        {kMemo25, "0", 2, "Error !! Input personality 'FC' is same as current personality."},
        {"12345", "0", 114, "No HBA found"}, // the failed read, not a comparison
        {kFc24, "256", 2, "Invalid parameter"},
        {kFc24, "-1", 2, "Invalid parameter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + c.type);
        expectReply(on("PUT", "/personality", c.adapter, {{"PersonalityType", c.type}}), c.code, c.message);
    }
    // None of the refusals above may have altered an adapter, so both types are read again.
    EXPECT_EQ(on("GET", "/personality", kFc24)["PersonalityType"], "FC");
    EXPECT_EQ(on("GET", "/personality", kCna24)["PersonalityType"], "CNA");
    // 256 would read as FC in its low byte: the CNA adapter stays CNA.
    expectReply(on("PUT", "/personality", kCna24, {{"PersonalityType", "256"}}), 2, "Invalid parameter");
    EXPECT_EQ(on("GET", "/personality", kCna24)["PersonalityType"], "CNA");

    // A missing type is a status 500, unlike the out-of-range ones, which get a normal reply with
    // code 2.
    const HttpReply r = raw("PUT", "/personality", {{"HostHandle", localHostHandle()}, {"AdapterHandle", adapters.at(kFc24)}});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "PersonalityType is NULL");
}

TEST_F(AdapterOps, FilePathRules)
{
    // The content is read again at the end of the test, to show that no request wrote over the
    // file.
    std::ofstream(path("present")) << "kept";
    std::filesystem::create_directory(path("sub"));
    // The same fault has two codes: saves, flash updates and dumps answer 500 to 502, a restore
    // answers 2 with the same text. The name is looked at before the directory: "/missing/" is
    // reported as lacking a file name although the directory does not exist either.
    const struct {
        std::string name;
        int save;    // save_adapter_config, update_flash and the dump
        int restore; // setdapter_config
        const char *message;
    } cases[] = {
        {dir + "\\new", 500, 2, kBadPath},
        {"relative/new", 500, 2, kBadPath},
        {dir + "/../new", 500, 2, kBadPath},
        {dir + "/missing/new", 501, 2, kNoDir},
        {dir + "/missing/", 502, 2, kNoName},
        {dir + "/sub/", 502, 2, kNoName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *type : {"0", "1"}) {
            expectReply(on("PUT", "/saveconfig", kMemo25, {{"FileName", c.name}, {"configtype", type}}), c.save,
                        c.message);
            expectReply(on("PUT", "/setconfig", kMemo25, {{"FileName", c.name}, {"configtype", type}}), c.restore,
                        c.message);
        }
        // The update reads its file as a restore does, but answers a bad path with the codes of a
        // save.
        expectReply(on("PUT", "/updateflash", kMemo25, {{"FileName", c.name}, {"flag", "0"}}), c.save, c.message);
        const json dump = on("PUT", "/saveriscfwdump", kMemo25, {{"FileName", c.name}});
        expectReply(dump, c.save, c.message);
        // A dump refused before it reaches a port still fills both lists, with one entry each, so
        // they stay equal in length.
        EXPECT_EQ(dump["PhyPortHandles"], json::array({"N/A"}));
        EXPECT_EQ(dump["ResultPerPort"], json::array({c.message}));
    }

    // A file in the way of a save, whatever the type; a read needs a
    // regular file.
    for (const char *type : {"0", "1", "2"})
        expectReply(on("PUT", "/saveconfig", kMemo25, {{"FileName", path("present")}, {"configtype", type}}), 2,
                    kPresent);
    // The plain code 2 here, not one of the 500s: the path is well formed, and it is the existing
    // file that stands in the way.
    expectReply(on("PUT", "/saveriscfwdump", kMemo25, {{"FileName", path("present")}}), 2, kPresent);
    // The link leads to a regular file that could be read. It is refused all the same, so the rule
    // looks at the link and not at its target.
    std::filesystem::create_symlink(path("present"), path("link"));
    // Nothing at all, a link and a directory get the same answer, since none of them is a regular
    // file.
    for (const std::string &name : {path("absent"), path("link"), path("sub")}) {
        SCOPED_TRACE(name);
        expectReply(on("PUT", "/setconfig", kMemo25, {{"FileName", name}, {"configtype", "0"}}), 2, kAbsent);
        expectReply(on("PUT", "/updateflash", kMemo25, {{"FileName", name}, {"flag", "0"}}), 2, kAbsent);
    }
    std::ifstream in(path("present"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST_F(AdapterOps, ConfigurationTypeAndMissingParameters)
{
    std::ofstream(path("present")) << "image";
    // The name must be new: with an existing file the answer would be that the file is present,
    // even for type 2, as the path test shows.
    expectReply(on("PUT", "/saveconfig", kMemo25, {{"FileName", path("new")}, {"configtype", "2"}}), 2,
                "Invalid parameter");
    // Here the file must exist, so that the answer is about the type and not about an absent file.
    expectReply(on("PUT", "/setconfig", kMemo25, {{"FileName", path("present")}, {"configtype", "-1"}}), 2,
                "Invalid parameter");
    // The refused type must not leave an empty file behind.
    EXPECT_FALSE(exists(path("new")));

    // Each case lacks one parameter. A configtype that is no number, "zero", is answered as if it
    // had not been sent, while the numbers 2 and -1 above are sent on and refused with code 2.
    const struct {
        const char *route;
        std::map<std::string, std::string> params;
        const char *body;
    } cases[] = {
        {"/saveconfig", {{"configtype", "0"}}, "FileName is NULL"},
        {"/saveconfig", {{"FileName", "/tmp/x"}}, "configtype is NULL"},
        {"/saveconfig", {{"FileName", "/tmp/x"}, {"configtype", "zero"}}, "configtype is NULL"},
        {"/setconfig", {{"FileName", "/tmp/x"}}, "configtype is NULL"},
        {"/updateflash", {{"FileName", "/tmp/x"}}, "flag is NULL"},
        {"/updateflash", {{"flag", "1"}}, "FileName is NULL"},
        {"/saveriscfwdump", {}, "FileName is NULL"},
    };
    for (const auto &c : cases) {
        std::map<std::string, std::string> params = c.params;
        // With both handles filled in, the parameter named in the body is the one thing left to
        // complain about.
        params["HostHandle"] = localHostHandle();
        params["AdapterHandle"] = adapters.at(kMemo25);
        const HttpReply r = raw("PUT", c.route, params);
        EXPECT_EQ(r.status, 500) << c.route;
        EXPECT_EQ(r.body, c.body) << c.route;
    }
}

TEST_F(AdapterOps, ChangesForAForeignHostOrAnUnknownAdapterAreRefused)
{
    // A real file for the requests that read one, and unused names for those that write, so that
    // the file checks have nothing to refuse and the answer is about the host or the adapter.
    std::ofstream(path("image")) << "image";
    const struct {
        const char *route;
        std::map<std::string, std::string> params;
    } routes[] = {
        {"/saveconfig", {{"FileName", path("saved0")}, {"configtype", "0"}}},
        {"/saveconfig", {{"FileName", path("saved1")}, {"configtype", "1"}}},
        {"/setconfig", {{"FileName", path("image")}, {"configtype", "0"}}},
        {"/setconfig", {{"FileName", path("image")}, {"configtype", "1"}}},
        {"/updateflash", {{"FileName", path("image")}, {"flag", "1"}}},
        {"/saveriscfwdump", {{"FileName", path("dump")}}},
    };
    for (const auto &c : routes) {
        SCOPED_TRACE(c.route);
        std::map<std::string, std::string> params = c.params;
        // The adapter is a valid one here, so code 2 can only come from the host.
        params["HostHandle"] = "1";
        const json r = on("PUT", c.route, kMemo25, params);
        expectReply(r, 2, "Invalid parameter");
        // With the entry gone, on puts the local host back, and the unknown handle is now the sole
        // fault: code 114.
        params.erase("HostHandle");
        expectReply(on("PUT", c.route, "12345", params), 114, "No HBA found");
    }
    // Both refusals have to come before the output file is made.
    for (const char *name : {"saved0", "saved1", "dump"})
        EXPECT_FALSE(exists(path(name))) << name;
    // The dump's reply keeps its two lists here too, with the refusal as the result of the one
    // entry "N/A".
    const json dump = on("PUT", "/saveriscfwdump", kMemo25, {{"FileName", path("dump")}, {"HostHandle", "1"}});
    EXPECT_EQ(dump["PhyPortHandles"], json::array({"N/A"}));
    EXPECT_EQ(dump["ResultPerPort"], json::array({"Invalid parameter"}));
}

TEST_F(AdapterOps, FirmwareDumpOfEveryPortIntoOneNewFile)
{
    const std::string file = path("fw.dmp");
    const json r = on("PUT", "/saveriscfwdump", kMemo25, {{"FileName", file}});
    // The request as a whole succeeds with one port refused. A caller has to read ResultPerPort to
    // learn which ports were dumped.
    expectReply(r, 0, "Operation Successful");
    // The second port's dump is refused by the driver.
    EXPECT_EQ(r["ResultPerPort"], json::array({"Operation Successful", "Not supported"})) << r;
    // The handles are expected in the order of the ports, so that entry 0 of the results belongs
    // to the first port and entry 1 to the second.
    std::vector<std::string> expected;
    for (const char *wwpn : {"21:00:00:0a:f5:c1:25:01", "21:00:00:0a:f5:c1:25:02"})
        expected.push_back(portHandles.at(wwpn));
    EXPECT_EQ(r["PhyPortHandles"], json(expected)) << r;

    struct stat st;
    ASSERT_EQ(0, lstat(file.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Readable and writable by the owner alone, and no link, as the lstat above would show.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One port's dump: the refused second port adds nothing to the file.
    ASSERT_EQ(bytes.size(), 1000u);
    const unsigned char pattern[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
    // The five bytes repeat from offset 0, so byte 7 must be 0xbe (7 % 5 is 2). A lost or doubled
    // piece shifts the pattern and is caught at its first wrong byte.
    for (size_t i = 0; i < bytes.size(); i++)
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), pattern[i % 5]) << i;

    // A second dump to the same name is refused; the file keeps one dump.
    expectReply(on("PUT", "/saveriscfwdump", kMemo25, {{"FileName", file}}), 2, kPresent);
    // The size is taken again because a refusal could still have emptied the file or added to it.
    ASSERT_EQ(0, lstat(file.c_str(), &st));
    EXPECT_EQ(st.st_size, 1000);

    // A port whose driver holds no dump says so; the request itself
    // succeeds, and leaves no file: the name is free for the next one.
    for (int round = 0; round < 2; round++) {
        // Run twice under one name: a file left by round 0 would turn round 1 into code 2 with the
        // text for a file already present.
        const json none = on("PUT", "/saveriscfwdump", kTulp27, {{"FileName", path("none.dmp")}});
        expectReply(none, 0, "Operation Successful");
        EXPECT_EQ(none["ResultPerPort"], json::array({"No FW dump available"})) << none;
        EXPECT_EQ(none["PhyPortHandles"], json::array({portHandles.at("21:00:00:0a:f5:c1:27:01")})) << none;
        EXPECT_FALSE(exists(path("none.dmp"))) << round;
    }
}

TEST_F(AdapterOps, MpiDumpHasAFixedReply)
{
    // A fixed success code goes with a text that says the feature is not supported, so the code
    // alone tells a caller nothing here. The one-element braces make JSON arrays, as the reply has
    // them.
    const json fixed = {{"PhyPortHandles", {"N/A"}},
                        {"ResultPerPort", {"Feature not supported on ESXi"}},
                        {"ResultMessage", "Feature not supported on ESXi"},
                        {"ReturnCode", 0}};
    // Sent without handles or file name. This route does not ask for them, unlike the other dump
    // route, which answers a missing name with status 500.
    EXPECT_EQ(call("PUT", "/savempifwdump", {}), fixed);
    EXPECT_EQ(on("PUT", "/savempifwdump", kMemo25, {{"FileName", path("mpi")}}), fixed);
    EXPECT_FALSE(exists(path("mpi")));
}

// Over the simulated host no adapter is on the library's list of adapters
// it may flash: the update answers the library's refusal, whatever the
// family (the answers by family after a successful update are the
// provider's, tested there).
TEST_F(AdapterOps, FlashUpdateReachesTheLibrary)
{
    // The file has to exist, or the answer would be code 2 for an absent file and the request
    // would not get as far as the library.
    std::ofstream(path("image"), std::ios::binary) << std::string(4096, '\0');
    for (const char *adapter : {kMemo25, kTulp27, kOther8, kCna24}) {
        SCOPED_TRACE(adapter);
        expectReply(on("PUT", "/updateflash", adapter, {{"FileName", path("image")}, {"flag", "1"}}), 121,
                    "Unsupported HBA");
    }
}

// Over the simulated host the library saves and restores no region (no
// adapter is on its list of supported adapters, and no templates ship):
// each refusal passes through with its text, and a save leaves no file.
TEST_F(AdapterOps, ConfigurationFilesAnswerTheLibrarysStatus)
{
    // Which refusal comes depends on the adapter and the request, so any code of this table will
    // do, provided its own text comes with it. Zero is not in the table: an unexpected success
    // fails the test.
    const std::map<int, std::string> texts = {
        {3, "Error in accessing file"},
        {14, "Failed to update firmware table"},
        {15, "Failed to update specific flash region"},
        {16, "Failed to save adapter SERDES region"},
        {17, "Failed to save adapter firmware table"},
        {113, "Option Unsupported on HBA"},
        {121, "Unsupported HBA"},
    };
    std::ofstream(path("image")) << "image";
    for (const char *adapter : {kMemo25, kTulp27, kOther8, kCna24})
        for (const char *type : {"0", "1"}) {
            SCOPED_TRACE(std::string(adapter) + " type " + type);
            // A name for each adapter and type, so that a file left by one round cannot make the
            // next one fail as already present.
            const std::string saved = path((std::string("saved-") + adapter + type).c_str());
            // The elements of a braced list are evaluated from left to right, so the save is sent
            // before the restore. The restore reads the separate image file and does not need the
            // save to have worked.
            for (const json &r : {on("PUT", "/saveconfig", adapter, {{"FileName", saved}, {"configtype", type}}),
                                  on("PUT", "/setconfig", adapter, {{"FileName", path("image")}, {"configtype", type}})}) {
                const int code = r["ReturnCode"];
                // Must stop the test when the code is unknown, because the lookup on the next line
                // would throw.
                ASSERT_EQ(texts.count(code), 1u) << r;
                EXPECT_EQ(r["ResultMessage"], texts.at(code)) << r;
            }
            // Checked after both requests, so neither the failed save nor the restore may leave
            // the file.
            EXPECT_FALSE(exists(saved));
        }
}
