// The real daemon's flash update of a chip-kind-25 adapter that the
// library's supported adapters list names, with a PEP board configuration
// payload for it in the library's data folder.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "ilt_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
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

// A combined image for the listed adapter (card type 1 of its subsystem
// ids): its FC boot code and FC firmware.
Bytes fenokImage()
{
    Image img;
    img.comps = {Comp{0x07, {}, 1, 0, chain({boot(0, ZDEV_32G_B1, 0x0102, false), boot(3, ZDEV_32G_B1, 0x0304, true)})},
                 Comp{0x01, {8, 1, 5}, 1, 0, risc(8, 1, 5, 64)}};
    img.lists = {CardList{0, {card(ZDEV_32G_B1, 0xF5C1, 0x0001)}}, CardList{1, {card(ZDEV_32G_B1, 0xF5C1, 0x0001)}}};
    img.ffv = {12, 1, 2, 0};
    return img.build();
}

// A PEP board configuration file of version 1.0.0.0: the board signature
// first (the version comparison reads it there), the version, the
// checksum, the length, the adapter's ids, zero bytes up to 0x110.
std::string pepPayload()
{
    auto line = [](const std::string &name, const char *range, const char *value) {
        return name + "[" + range + "]= " + value + "\r\n";
    };
    std::string out = line("Board Signature", "0-FFFFFFFFh", "5F4C545F") + line("Version", "0-FFFFFFFFh", "1000000") +
                      line("Checksum", "0-FFFFFFFFh", "0") + line("Length words", "0-FFFFFFFFh", "44") +
                      line("Subsystem Vendor ID", "0-FFFFh", "F5C1") + line("Subsystem Device ID", "0-FFFFh", "1") +
                      line("Reserved 20", "0-FFFFFFFFh", "0");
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
        options.shortWaits = true;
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
    static std::string familyFirmware(const std::string &serial)
    {
        const json list = call("GET", "", {});
        for (const json &a : list["AdapterList"])
            if (a["SerialNumber"] == serial)
                return a.value("FamilyFirmwareVersion", "");
        return "";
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

    // The region of every write, in order (a write's chunks counted once).
    static std::vector<int> journalRegions()
    {
        std::vector<int> out;
        int64_t next = -1;
        for (const json &w : flashJournal()) {
            const int region = w["region"].get<int>();
            const int64_t at = w["address"].get<int64_t>();
            if (out.empty() || out.back() != region || at != next)
                out.push_back(region);
            next = at + w["length"].get<int64_t>();
        }
        return out;
    }

    static inline std::unique_ptr<Daemon> daemon;
    static inline std::map<std::string, std::string> adapters;
    std::string dir;
};

} // namespace

// The supported adapters list decides whether the update goes on: an
// unlisted adapter answers 121 "Unsupported HBA" before its image is read
// and writes nothing. The listed one takes the offline update of its
// family (this host has no online flash update): the image-status records,
// the image's regions and the memo block are written, then the PEP board
// configuration from its payload file. Without the payload file the reply
// is the same and no board configuration is written.
TEST_F(FlashUpdate, SupportedAdaptersListDecidesAndTheUpdateWritesThePepBoardConfig)
{
    const std::string image = dir + "/image";
    const Bytes built = fenokImage();
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char *>(built.data()), (long)built.size());

    const json refused = update(kUnlisted, image);
    EXPECT_EQ(refused["ReturnCode"], 121) << refused.dump();
    EXPECT_EQ(refused["ResultMessage"], "Unsupported HBA") << refused.dump();
    EXPECT_EQ(flashJournal(), json::array());

    const json done = update(kListed, image);
    EXPECT_EQ(done["ReturnCode"], 0) << done.dump();
    // The memo block written after the image names its family firmware.
    EXPECT_EQ(familyFirmware(kListed), "12.01.02");
    const std::vector<int> regions = journalRegions();
    // Both image sets marked active before: the image-status records first.
    ASSERT_GE(regions.size(), 6u);
    EXPECT_EQ(std::vector<int>(regions.begin(), regions.begin() + 4), (std::vector<int>{0x95, 0x96, 0x07, 0x01}));
    EXPECT_EQ(regions.back(), 0xCF); // the PEP board configuration after the image
    EXPECT_EQ(std::count(regions.begin(), regions.end(), 0xCF), 1);
    EXPECT_NE(std::find(regions.begin(), regions.end(), 0xDF), regions.end());

    ASSERT_TRUE(std::filesystem::remove(daemon->root() + "/inst/data/xF5C1x0001_PEPk4BC.dat"));
    const json again = update(kListed, image);
    EXPECT_EQ(again, done);
    const std::vector<int> after = journalRegions();
    EXPECT_EQ(std::count(after.begin(), after.end(), 0xCF), 1);
    EXPECT_GT(after.size(), regions.size());
    EXPECT_NE(after.back(), 0xCF);
}
