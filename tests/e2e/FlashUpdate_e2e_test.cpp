// The real daemon's flash update of a chip-kind-25 adapter that the
// library's supported adapters list names, with a PEP board configuration
// payload for it in the library's data folder.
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

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa/fcadapter";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-flash-update.json";
// Chip kind 25 both; the supported adapters list names the first's ids
// (vendor 0xF5C1, device 0x0001), not the second's (device 0x0002).
const char kListed[] = "ZFLASH25";
const char kUnlisted[] = "ZFLASH25U";

// A PEP board configuration file: the "ILUT" header, the adapter's ids,
// the board signature, zero bytes up to 0x110.
std::string pepPayload()
{
    auto line = [](const std::string &name, const char *range, const char *value) {
        return name + "[" + range + "]= " + value + "\r\n";
    };
    std::string out = line("Header", "0-FFFFFFFFh", "54554C49") + line("Version", "0-FFFFFFFFh", "1000000") +
                      line("Checksum", "0-FFFFFFFFh", "0") + line("Length words", "0-FFFFFFFFh", "44") +
                      line("Subsystem Vendor ID", "0-FFFFh", "F5C1") + line("Subsystem Device ID", "0-FFFFh", "1") +
                      line("Board Signature", "0-FFFFFFFFh", "5F4C545F");
    for (int at = 24; at < 0x110; at += 8)
        out += "Reserved " + std::to_string(at) + "[\"8\"]= \"\"\r\n";
    return out;
}

class FlashUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        options.dataFiles["adapters_adapter_provider.properties"] =
            "# subsystem device id, subsystem vendor id, chip, description, supported\n"
            "0x0001,0xF5C1,K25,Dual port 32G adapter,TRUE\n";
        // Read by the PEP board configuration step after a successful update.
        options.dataFiles["xF5C1x0001_PEPk4BC.dat"] = pepPayload();
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(daemon->running()) << daemon->output();
        char tmpl[] = "/tmp/flashupdate_e2eXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        if (adapters.empty()) {
            const json list = call("GET", "", {});
            for (const json &a : list["AdapterList"])
                adapters[a["SerialNumber"]] = a["AdapterHandle"].get<std::string>();
        }
        ASSERT_EQ(adapters.count(kListed) + adapters.count(kUnlisted), 2u);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static json call(const std::string &method, const std::string &route,
                     const std::map<std::string, std::string> &params)
    {
        HttpReply r = httpRequest(daemon->port(), method, kBase + route + queryString(params), daemon->auth());
        EXPECT_EQ(r.status, 200) << route << ": " << r.body;
        return r.status == 200 ? json::parse(r.body) : json();
    }
    static json update(const std::string &serial, const std::string &image)
    {
        return call("PUT", "/updateflash",
                    {{"HostHandle", localHostHandle()},
                     {"AdapterHandle", adapters.at(serial)},
                     {"FileName", image},
                     {"flag", "1"}});
    }
    // The flash writes the simulated driver journalled, of every adapter.
    static json flashJournal()
    {
        json all = json::array();
        if (!std::filesystem::exists(daemon->stateFile()))
            return all;
        const json state = json::parse(readFile(daemon->stateFile()));
        if (state.contains("adapters"))
            for (const json &a : state["adapters"])
                if (a.contains("flash_journal"))
                    for (const json &w : a["flash_journal"])
                        all.push_back(w);
        return all;
    }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::map<std::string, std::string> adapters;
    std::string dir;
};

} // namespace

// The supported adapters list decides whether the update goes on: an
// unlisted adapter answers 121 "Unsupported HBA" before its image is read.
// The listed one gets to the update of its family, which this build does
// not have yet: the image is refused with 113. Neither writes the flash,
// and the PEP board configuration, applied only after a successful
// update, is not written either.
TEST_F(FlashUpdate, SupportedAdaptersListDecidesAndAFailedUpdateWritesNothing)
{
    const std::string image = dir + "/image";
    std::ofstream(image, std::ios::binary) << std::string(4096, '\0');
    const struct {
        const char *serial;
        int code;
        const char *message;
    } cases[] = {
        {kUnlisted, 121, "Unsupported HBA"},
        {kListed, 113, "Option Unsupported on HBA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        const json r = update(c.serial, image);
        EXPECT_EQ(r["ReturnCode"], c.code) << r.dump();
        EXPECT_EQ(r["ResultMessage"], c.message) << r.dump();
    }
    EXPECT_EQ(flashJournal(), json::array());
}
