// Flash writes, region activations, active regions, NVRAM and VPD of the
// simulated driver (callbacks 22 to 27 and 67), straight through the
// kernel-management stand-in.
#include "sim_test_util.h"

#include "state_store.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <set>

using namespace simtest;

namespace {

json description()
{
    return json::parse(R"({
      "adapters": [{
        "serial": "ZS1", "pci": {"device": "0x5800"}, "flash": {"size": "0x10000"},
        "active_regions": [2, 1, 2, 1, 1, 0],
        "ports": [
          {"host": 4, "nvram": "49 53 50 20", "vpd": {"kind": "vpd", "id": "X", "keywords": [["PN", "P1"]]}},
          {"host": 5, "function": 1, "active_regions": [1, 1, 1, 1, 1, 1]}]
      }]})");
}

std::vector<uint8_t> flash_rec(uint64_t id, uint64_t host, uint64_t start, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> rec = record(id, host);
    uint64_t len = data.size();
    memcpy(rec.data() + 8, &len, 8);
    memcpy(rec.data() + 16, &start, 8);
    memcpy(rec.data() + 32, &len, 8);
    memcpy(rec.data() + 40, data.data(), data.size());
    return rec;
}

std::vector<uint8_t> nvram_rec(uint64_t id, uint64_t host, uint32_t len, const std::vector<uint8_t> &data = {})
{
    std::vector<uint8_t> rec = record(id, host);
    memcpy(rec.data() + 8, &len, 4);
    if (!data.empty())
        memcpy(rec.data() + 16, data.data(), data.size());
    return rec;
}

TEST(SimFcFlash, WritesAreKeptAndReadBack)
{
    SimEnv env(description());
    {
        Handle h;
        std::vector<uint8_t> w = flash_rec(XOV_CB_FLASH_WRITE, 4, 0x100, {1, 2, 3});
        ASSERT_EQ(h.invoke(XOV_CB_FLASH_WRITE, w), 0);
        EXPECT_EQ(fc_status(w, XOV_CB_FLASH_WRITE), 0u);
        std::vector<uint8_t> past = flash_rec(XOV_CB_FLASH_WRITE, 4, 0xFFFE, {1, 2, 3});
        h.invoke(XOV_CB_FLASH_WRITE, past);
        EXPECT_EQ(fc_status(past, XOV_CB_FLASH_WRITE), 6u);
    }
    Handle again; // another open sees the write through the state file
    std::vector<uint8_t> r = flash_rec(XOV_CB_FLASH_READ, 5, 0xFF, std::vector<uint8_t>(5, 0));
    ASSERT_EQ(again.invoke(XOV_CB_FLASH_READ, r), 0);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 40, r.begin() + 45), (std::vector<uint8_t>{0xFF, 1, 2, 3, 0xFF}));
}

// Writes of one 4 KiB block at 0x2000 as a setting toggled off and on:
// two writes a round, each write's bytes its own.
class BlockToggler {
public:
    static constexpr uint64_t kAt = 0x2000;
    explicit BlockToggler(const Handle &h) : h_(h), w_(flash_rec(XOV_CB_FLASH_WRITE, 4, kAt, std::vector<uint8_t>(0x1000, 0x5A))) {}
    void round(uint8_t n)
    {
        for (uint8_t setting : {0, 1}) {
            w_[40 + 0x10] = setting;
            w_[40 + 0x11] = n;
            ASSERT_EQ(h_.invoke(XOV_CB_FLASH_WRITE, w_), 0);
            ASSERT_EQ(fc_status(w_, XOV_CB_FLASH_WRITE), 0u);
        }
    }
    std::vector<uint8_t> last() const { return std::vector<uint8_t>(w_.begin() + 40, w_.begin() + 40 + 0x1000); }

private:
    const Handle &h_;
    std::vector<uint8_t> w_;
};

long long file_size(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return (long long)st.st_size;
}

// A setting switched off and on again and again rewrites one flash block
// (as the board configuration is for each toggle of a port feature): the
// state keeps one extent of each written range with the bytes written
// last, and without the write journal (off unless asked for) nothing else
// grows, so the state file after 500 toggles is the size it was after the
// first.
TEST(SimFcFlash, ToggledWritesOfOneBlockKeepTheStateFileItsSize)
{
    SimEnv env(description());
    Handle h;
    BlockToggler toggle(h);
    // Another range written once, before the toggles.
    std::vector<uint8_t> other = flash_rec(XOV_CB_FLASH_WRITE, 4, 0x100, {1, 2, 3});
    ASSERT_EQ(h.invoke(XOV_CB_FLASH_WRITE, other), 0);

    toggle.round(0);
    const long long first = file_size(env.state_path());
    for (int i = 1; i < 500; i++)
        toggle.round((uint8_t)i);
    const long long last = file_size(env.state_path());
    EXPECT_LT(std::llabs(last - first), 4096) << first << " -> " << last;

    const json adapter = xovsim::state_read(env.state_path())["adapters"]["ZS1"];
    EXPECT_FALSE(adapter.contains("flash_journal"));
    const json writes = adapter["flash_writes"];
    ASSERT_EQ(writes.size(), 2u) << writes.dump().substr(0, 200);
    EXPECT_EQ(writes[0]["address"], 0x100);
    EXPECT_EQ(writes[1]["address"], BlockToggler::kAt);
    EXPECT_EQ(writes[1]["hex"].get<std::string>().size(), 2u * 0x1000);

    std::vector<uint8_t> r = flash_rec(XOV_CB_FLASH_READ, 4, BlockToggler::kAt, std::vector<uint8_t>(0x1000, 0));
    ASSERT_EQ(h.invoke(XOV_CB_FLASH_READ, r), 0);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 40, r.begin() + 40 + 0x1000), toggle.last());
}

// With XOV_SIM_JOURNAL=1 at the open, the same toggles are journalled one
// entry a write, in order, each with its own digest, and the activations
// of an adapter with "journal_activation" among them; without it neither
// is. The variable is read at the open: set later, it changes nothing
// until the next one.
TEST(SimFcFlash, JournalAskedForAtTheOpenRecordsEveryWrite)
{
    json desc = description();
    desc["adapters"][0]["journal_activation"] = true;
    SimEnv env(desc);
    auto journal = [&] {
        return xovsim::state_read(env.state_path())["adapters"]["ZS1"].value("flash_journal", json::array());
    };
    auto activate = [](const Handle &h) {
        std::vector<uint8_t> rec = record(XOV_CB_ACTIVATE_REGION, 5);
        rec[8] = 4;
        ASSERT_EQ(h.invoke(XOV_CB_ACTIVATE_REGION, rec), 0);
        ASSERT_EQ(fc_status(rec, XOV_CB_ACTIVATE_REGION), 0u);
    };
    {
        Handle h;
        env.enable_journal();
        BlockToggler(h).round(0);
        activate(h);
        EXPECT_EQ(journal().size(), 0u);
    }
    Handle h;
    BlockToggler toggle(h);
    const int rounds = 20;
    for (int i = 0; i < rounds; i++)
        toggle.round((uint8_t)i);
    activate(h);
    const json list = journal();
    ASSERT_EQ(list.size(), 2u * rounds + 1);
    std::set<std::string> digests;
    for (size_t i = 0; i < 2u * rounds; i++) {
        EXPECT_EQ(list[i]["address"], BlockToggler::kAt);
        EXPECT_EQ(list[i]["length"], 0x1000);
        digests.insert(list[i]["digest"].get<std::string>());
    }
    EXPECT_EQ(digests.size(), 2u * rounds);
    EXPECT_EQ(list.back()["activation"], 4);
    EXPECT_EQ(list.back()["host"], 5);
}

TEST(SimFcFlash, ActivationsAreRecordedPerPort)
{
    SimEnv env(description());
    Handle h;
    for (uint8_t code : {4, 1, 0, 6}) {
        std::vector<uint8_t> rec = record(XOV_CB_ACTIVATE_REGION, 5);
        rec[8] = code;
        h.invoke(XOV_CB_ACTIVATE_REGION, rec);
        EXPECT_EQ(fc_status(rec, XOV_CB_ACTIVATE_REGION), code >= 1 && code <= 5 ? 0u : 6u) << (int)code;
    }
    json s = xovsim::state_read(env.state_path());
    EXPECT_EQ(s["ports"]["5"]["activations"], json::array({4, 1}));
    EXPECT_FALSE(s["ports"].contains("4"));
}

TEST(SimFcFlash, ActiveRegionsOfPortOrAdapter)
{
    SimEnv env(description());
    Handle h;
    std::vector<uint8_t> a = record(XOV_CB_ACTIVE_REGIONS, 4), b = record(XOV_CB_ACTIVE_REGIONS, 5);
    h.invoke(XOV_CB_ACTIVE_REGIONS, a);
    h.invoke(XOV_CB_ACTIVE_REGIONS, b);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 8, a.begin() + 14), (std::vector<uint8_t>{2, 1, 2, 1, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 14), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(fc_status(a, XOV_CB_ACTIVE_REGIONS), 0u);
}

TEST(SimFcFlash, NvramAndVpdPerPort)
{
    SimEnv env(description());
    Handle h;
    std::vector<uint8_t> r = nvram_rec(XOV_CB_NVRAM_READ, 4, 8);
    h.invoke(XOV_CB_NVRAM_READ, r);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 16, r.begin() + 24),
              (std::vector<uint8_t>{'I', 'S', 'P', ' ', 0, 0, 0, 0}));

    std::vector<uint8_t> w = nvram_rec(XOV_CB_NVRAM_WRITE, 4, 2, {'Z', 'Z'});
    h.invoke(XOV_CB_NVRAM_WRITE, w);
    EXPECT_EQ(fc_status(w, XOV_CB_NVRAM_WRITE), 0u);
    r = nvram_rec(XOV_CB_NVRAM_READ, 4, 4);
    h.invoke(XOV_CB_NVRAM_READ, r);
    EXPECT_EQ(std::string(r.begin() + 16, r.begin() + 20), "ZZP ");
    std::vector<uint8_t> big = nvram_rec(XOV_CB_NVRAM_READ, 4, 4097);
    h.invoke(XOV_CB_NVRAM_READ, big);
    EXPECT_EQ(fc_status(big, XOV_CB_NVRAM_READ), 6u);

    // The VPD read answers what the port has, at most what was asked.
    std::vector<uint8_t> v = nvram_rec(XOV_CB_VPD_READ, 4, 4096);
    h.invoke(XOV_CB_VPD_READ, v);
    EXPECT_EQ(at<uint32_t>(v, 8), 512u);
    EXPECT_EQ(v[16], 0x82);
    v = nvram_rec(XOV_CB_VPD_READ, 5, 512);
    h.invoke(XOV_CB_VPD_READ, v);
    EXPECT_EQ(at<uint32_t>(v, 8), 0u);
    std::vector<uint8_t> vw = nvram_rec(XOV_CB_VPD_WRITE, 5, 3, {0x82, 0, 0});
    h.invoke(XOV_CB_VPD_WRITE, vw);
    v = nvram_rec(XOV_CB_VPD_READ, 5, 512);
    h.invoke(XOV_CB_VPD_READ, v);
    EXPECT_EQ(at<uint32_t>(v, 8), 3u);
}

} // namespace

// The node record's firmware versions follow the firmware image that the
// booted firmware region (0x01, or 0x02 with the secondary set active)
// holds once it is no longer the built one, from the driver's next start
// (an open) on; without the state file the description's stand again.
TEST(SimFcFlash, NodeFirmwareFollowsTheFlashFromTheNextStart)
{
    for (const int global : {1, 2}) {
        SCOPED_TRACE(global);
        json d = json::parse(R"({
          "adapters": [{
            "serial": "ZS2", "pci": {"device": "0x7040"}, "firmware_version": "9.08.01", "flash_fw_version": [9, 8, 1, 0],
            "flash": {"size": "0x10000", "fill": "0xFF",
                      "flt": {"address": "0x100", "regions": [{"code": 1, "start": "0x1000", "size": "0x1000"},
                                                               {"code": 2, "start": "0x2000", "size": "0x1000"}]}},
            "ports": [{"host": 4}]}]})");
        d["adapters"][0]["active_regions"] = {global, 1, 1, 1, 1, 1};
        SimEnv env(d);
        auto firmware = [](const Handle &h) {
            std::vector<uint8_t> n = record(XOV_CB_NODE, 4);
            EXPECT_EQ(h.invoke(XOV_CB_NODE, n), 0);
            return text_at(n, 528, 128) + " " + std::to_string(n[792]) + "." + std::to_string(n[793]) + "." +
                   std::to_string(n[794]) + "." + std::to_string(n[795]);
        };
        // A firmware image's head: version words 4, 5 and 6, big-endian.
        auto image = [](uint8_t major, uint8_t minor, uint8_t sub) {
            std::vector<uint8_t> b(28, 0);
            b[19] = major;
            b[23] = minor;
            b[27] = sub;
            return b;
        };
        auto write = [](const Handle &h, uint64_t at, const std::vector<uint8_t> &bytes) {
            std::vector<uint8_t> w = flash_rec(XOV_CB_FLASH_WRITE, 4, at, bytes);
            ASSERT_EQ(h.invoke(XOV_CB_FLASH_WRITE, w), 0);
            ASSERT_EQ(fc_status(w, XOV_CB_FLASH_WRITE), 0u);
        };
        const uint64_t booted = global == 1 ? 0x1000 : 0x2000, other = global == 1 ? 0x2000 : 0x1000;
        {
            Handle h;
            ASSERT_EQ(h.init_result(), 0);
            EXPECT_EQ(firmware(h), "9.08.01 9.8.1.0");
            write(h, other, image(9, 9, 9));
            write(h, booted, image(9, 8, 102));
            EXPECT_EQ(firmware(h), "9.08.01 9.8.1.0"); // until the next start
        }
        {
            Handle h;
            EXPECT_EQ(firmware(h), "9.08.102 9.8.102.0");
        }
        // Erased again: no version in it, the description's stand.
        {
            Handle h;
            write(h, booted, std::vector<uint8_t>(28, 0xFF));
        }
        {
            Handle h;
            EXPECT_EQ(firmware(h), "9.08.01 9.8.1.0");
            write(h, booted, image(10, 1, 0));
        }
        Handle h;
        EXPECT_EQ(firmware(h), "10.01.00 10.1.0.0");
        ASSERT_EQ(unlink(env.state_path().c_str()), 0);
        EXPECT_EQ(firmware(h), "9.08.01 9.8.1.0");
    }
}
