// The real daemon's flash update of a converged adapter of the Pomet
// family (two ports) over the simulated host of the converged drivers'
// tests, with the library's supported adapters list naming its ids.
#include "DaemonHarness.h"
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa/fcadapter";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/cna-update.json";
// A combined image for the adapter: every region of its update sequence,
// card lists naming its ids (built by the converged drivers' test fixture).
const std::string kImage = std::string(FCM_FIXTURES_DIR) + "/e2e-cna-pomet-image.bin";
const char kModel[] = "ZC1602-CU";
const char kSerial[] = "CU0021"; // the simulated driver's, its state key

// The regions the simulated driver journalled for the adapter, in order.
std::vector<int> journalOf(const Daemon &daemon, const std::string &serial)
{
    std::vector<int> out;
    const json state = json::parse(readFile(daemon.stateFile()));
    for (const auto &[key, a] : state["adapters"].items())
        if (key.find(serial) != std::string::npos && a.contains("flash_journal"))
            for (const json &w : a["flash_journal"])
                out.push_back(w["region"].get<int>());
    return out;
}

} // namespace

TEST(CnaFlashUpdate, PometAdapterUpdatedThroughTheDaemon)
{
    DaemonOptions options;
    options.adapters = kDescription;
    options.shortWaits = true;
    options.dataFiles["adapters_adapter_provider.properties"] =
        "# subsystem device id, subsystem vendor id, chip, description, supported\n"
        "0x0001,0xF5C1,K21,Converged adapter,TRUE\n";
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();

    HttpReply list = httpRequest(daemon.port(), "GET", kBase, daemon.auth());
    ASSERT_EQ(list.status, 200) << list.body;
    const json adapters = json::parse(list.body);
    std::string handle;
    for (const json &a : adapters["AdapterList"])
        if (a["AdapterModel"] == kModel)
            handle = a["AdapterHandle"].get<std::string>();
    ASSERT_FALSE(handle.empty()) << list.body;

    HttpReply r = httpRequest(daemon.port(), "PUT",
                              kBase + "/updateflash" +
                                  queryString({{"HostHandle", localHostHandle()},
                                               {"AdapterHandle", handle},
                                               {"FileName", kImage},
                                               {"flag", "1"}}),
                              daemon.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    const json reply = json::parse(r.body);
    // Written; the converged adapters take the new image at the next boot.
    EXPECT_EQ(reply["ReturnCode"], 201) << reply.dump();
    EXPECT_EQ(reply["ResultMessage"], "Operation Successful ! Reboot the server !!") << reply.dump();
    // The sequence's regions, then the memo block and the VPD regions.
    EXPECT_EQ(journalOf(daemon, kSerial),
              (std::vector<int>{0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x89, 0x81, 0x14, 0x16}));
}
