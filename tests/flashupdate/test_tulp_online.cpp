// The Tulp online flash update over the simulated kind-27 board: a clean
// update of the copies the adapter does not run from and a second one
// after the activation or before it, the board configuration backup, the
// per-region failures, the closing steps and the outcomes; and the
// family's memo block update.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "flashupdate/image_sets.h"
#include "tulp_fixture.h"

namespace {

using Journal = std::vector<std::string>;

const Journal kSet2Regions = {"0x9F",  "0x9",   "0xA",   "0x105", "0xF1",  "0x106", "0x107",
                              "0x108", "0xF0",  "0x109", "0x10A", "0x10B", "0x2"};
const Journal kSet1Regions = {"0x9E",  "0x7",   "0x11",  "0xD2", "0xD1", "0xCF", "0x13",
                              "0x101", "0xD3",  "0x102", "0x103", "0xBA", "0x1"};
const char kSaved[] = "Flash update complete. Changes have been saved to adapter.";
const char kReboot[] = "Flash update complete. You must reboot in order for the changes to become effective.";

Journal concat(Journal a, const Journal &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Tulp : public TulpUpdateTest {
protected:
    CoreDevice *dev_ = nullptr;
    void SetUp() override
    {
        TulpUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        start();
    }
    void start()
    {
        dev_ = port(T1);
        port(T2);
    }
    // The board described anew, its flash as described.
    void restart()
    {
        reload();
        start();
    }
    uint32_t update(const Bytes &file) { return TulpOnlineFlashUpdate(dev_, image_file(file).c_str(), 1, 1); }
    uint32_t update() { return update(image().build()); }

    // The flash writes of the journal, in order; and what came after the last.
    Journal regions()
    {
        Journal out;
        for (const std::string &e : tulp_journal())
            if (e.rfind("0x", 0) == 0)
                out.push_back(e);
        return out;
    }
    // The attribute send and activations after the last write; the access
    // library's own refresh after a boot code or firmware write (act4)
    // left out.
    Journal after_writes()
    {
        Journal j = tulp_journal(), out;
        for (const std::string &e : j) {
            if (e.rfind("0x", 0) == 0)
                out.clear();
            else if (e != "act4")
                out.push_back(e);
        }
        return out;
    }
    std::vector<uint8_t> region_bytes(uint32_t code, uint32_t size)
    {
        std::vector<uint8_t> b(size);
        EXPECT_EQ(SDGetOptionRomEx(dev_->DeviceHandle, 0, b.data(), size, code), 0u) << std::hex << code;
        return b;
    }
    bool active(uint32_t code)
    {
        ImageStatusRecord r;
        memcpy(&r, region_bytes(code, 0x10000).data(), sizeof r);
        return (r.Flags & 1) != 0;
    }
    std::string failed_text(uint32_t status)
    {
        return "Flash update failed with HBA 0 (ZT6402-FU). Error " + std::to_string(status) + "!";
    }
    void aux_board_secondary()
    {
        set_blob(TULP, "0x125",
                 {{"kind", "image_status"}, {"mask", 1}, {"generation", 1}, {"bitmap", 1}, {"signature", "0xFACEFAED"}});
    }
};

TEST_F(Tulp, CleanUpdateWritesTheCopiesNotRunning)
{
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(regions(), concat(kSet2Regions, {"0x124", "0x96", "0x95", "0x125", "0x126"}));
    EXPECT_EQ(after_writes(), (Journal{"attr", "act1", "act1"})); // both ports
    EXPECT_TRUE(printed_line(kSaved));
    EXPECT_FALSE(token_file());
    EXPECT_TRUE(active(0x96));
    EXPECT_FALSE(active(0x95));
    // The new board configuration keeps the running copy's port settings.
    EXPECT_EQ(0x11, region_bytes(0x10B, 0x10000)[818]);
}

// After the activation the driver runs the secondary set: the primary
// copies are next.
TEST_F(Tulp, SecondUpdateWritesThePrimaryCopies)
{
    ASSERT_EQ(update(), 0u);
    size_t first = tulp_journal().size();
    printed().clear();
    EXPECT_EQ(update(), 0u);
    Journal all = tulp_journal(), second;
    for (size_t i = first; i < all.size(); i++)
        if (all[i].rfind("0x", 0) == 0)
            second.push_back(all[i]);
    EXPECT_EQ(second, concat(kSet1Regions, {"0xDF", "0x95", "0x96", "0x125", "0x126"}));
    EXPECT_TRUE(active(0x95));
    EXPECT_FALSE(active(0x96));
    EXPECT_EQ(0x11, region_bytes(0xBA, 0x10000)[818]);
    EXPECT_TRUE(printed_line(kSaved));
}

// With the activation held back the driver still runs the primary set, so
// a second update writes the secondary copies again; the auxiliary image
// status names the board configuration written after each, and the set
// that takes force keeps it.
TEST_F(Tulp, HeldBackUpdatesKeepTheWrittenBoardConfiguration)
{
    sd_fake().online_activate = [](uint32_t) { return (SDStatus)0x20000100u; };
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        size_t first = tulp_journal().size();
        ASSERT_EQ(update(), 201u);
        Journal all = tulp_journal();
        EXPECT_NE(std::find(all.begin() + (long)first, all.end(), "0x10B"), all.end());
        EXPECT_TRUE(active(0x96));
        EXPECT_EQ(region_bytes(0x125, 0x10000)[5] & 0x01, 0x01);
    }
    sd_fake_reset();
    ASSERT_EQ(sd_real_reload_nvram(dev_->DeviceHandle), 0u);
    ActiveRegionsInfo now;
    ASSERT_EQ(sd_real_active_regions(dev_->DeviceHandle, &now), 0u);
    EXPECT_EQ(now.ActiveGlobalRegions, 2);
    EXPECT_EQ(now.ActiveBoardConfig, 2);
}

TEST_F(Tulp, BoardConfigurationBackupFromTheSecondaryCopy)
{
    aux_board_secondary();
    restart();
    EXPECT_EQ(update(), 0u);
    Journal r = regions();
    EXPECT_NE(std::find(r.begin(), r.end(), "0xBA"), r.end());
    EXPECT_EQ(std::find(r.begin(), r.end(), "0x10B"), r.end());
    EXPECT_EQ(0x22, region_bytes(0xBA, 0x10000)[818]);

    // Without the running copy in the layout the board configuration is
    // refused and nothing after it is written.
    json &regions_list = adapter(TULP)["flash"]["flt"]["regions"];
    for (size_t i = 0; i < regions_list.size(); i++)
        if (regions_list[i]["code"] == "0x10b")
            regions_list.erase(i--);
    json &blobs = adapter(TULP)["flash"]["blobs"];
    for (size_t i = 0; i < blobs.size(); i++)
        if (blobs[i]["region"] == "0x10B")
            blobs.erase(i--);
    restart();
    printed().clear();
    EXPECT_EQ(update(), 531u);
    Journal upto(kSet2Regions.begin(), kSet2Regions.begin() + 11);
    EXPECT_EQ(regions(), upto);
    EXPECT_TRUE(printed_line(failed_text(531)));
    EXPECT_FALSE(token_file());
}

TEST_F(Tulp, ChangedComponentAsksForAReboot)
{
    std::vector<Comp> comps = components();
    for (Comp &c : comps)
        if (c.code == 0xD3)
            c.data = mpi_words(21, 22, 99);
    EXPECT_EQ(update(image(comps).build()), 201u);
    EXPECT_TRUE(printed_line(kReboot));
    EXPECT_TRUE(after_writes().empty()); // no activation
    EXPECT_TRUE(active(0x96));
}

TEST_F(Tulp, ActivationAnswers)
{
    const struct {
        SDStatus answer;
        uint32_t status;
        std::string text;
    } cases[] = {
        {0x20000100u, 201, kReboot},
        {0x20000063u, 523, kReboot},
        {0x20000066u, 524, "Flash update failed with HBA 0 (ZT6402-FU). Error 524!"},
    };
    for (const auto &c : cases) {
        restart();
        sd_fake().online_activate = [&](uint32_t) { return c.answer; };
        printed().clear();
        EXPECT_EQ(update(), c.status) << std::hex << c.answer;
        EXPECT_TRUE(printed_line(c.text)) << std::hex << c.answer;
    }
}

// Each region's failure gives its status; nothing is written after it.
TEST_F(Tulp, FailedRegionsStopTheUpdate)
{
    const struct {
        const char *region;
        json rule;
        uint32_t status;
    } cases[] = {
        {"0x9F", {{"status", 6}}, 510},    {"0x9F", {{"status", 39}}, 467}, {"0x09", {{"alter", 1}}, 458},
        {"0x0A", {{"alter", 1}}, 466},     {"0x105", {{"alter", 1}}, 527},  {"0xF1", {{"alter", 1}}, 512},
        {"0x106", {{"alter", 1}}, 530},    {"0x107", {{"alter", 1}}, 532},  {"0x108", {{"alter", 1}}, 528},
        {"0xF0", {{"alter", 1}}, 511},     {"0x109", {{"alter", 1}}, 529},  {"0x10A", {{"alter", 1}}, 533},
        {"0x10B", {{"alter", 1}}, 531},    {"0x02", {{"alter", 1}}, 459},
    };
    for (const auto &c : cases) {
        json rule = c.rule;
        rule["id"] = 22;
        rule["region"] = c.region;
        desc_["faults"]["callbacks"] = json::array({rule});
        restart();
        printed().clear();
        EXPECT_EQ(update(), c.status) << c.region;
        uint32_t code = (uint32_t)std::stoul(c.region, nullptr, 16);
        Journal r = regions();
        ASSERT_FALSE(r.empty()) << c.region;
        std::string last = r.back();
        if (last.back() == '!')
            last.pop_back();
        EXPECT_EQ(hex_code(code), last) << c.region;
        EXPECT_TRUE(printed_line(failed_text(c.status))) << c.region;
        EXPECT_TRUE(after_writes().empty()) << c.region;
        EXPECT_FALSE(token_file()) << c.region;
    }
}

TEST_F(Tulp, FailedMemoBlockKeepsTheRunningSet)
{
    desc_["faults"]["callbacks"] = json::array({{{"id", 22}, {"region", "0x124"}, {"status", 6}}});
    restart();
    EXPECT_EQ(update(), 526u);
    EXPECT_EQ(regions(), concat(kSet2Regions, {"0x124!"}));
    EXPECT_TRUE(printed_line(failed_text(526)));
    EXPECT_TRUE(active(0x95));
    EXPECT_FALSE(active(0x96));
}

TEST_F(Tulp, NothingWrittenIsNoUpdate)
{
    std::string f = image_file(image().build());
    getUserOptionROMReq()->Region = 1;
    EXPECT_EQ(TulpOnlineFlashUpdate(dev_, f.c_str(), 1, 1), 34u);
    EXPECT_TRUE(tulp_journal().empty());
    EXPECT_TRUE(printed_line(failed_text(34)));
    EXPECT_FALSE(token_file());
}

TEST_F(Tulp, UnknownRunningSetStopsTheUpdate)
{
    // The driver knows no active set and the image-status records cannot
    // be read: nothing is written.
    sd_fake().active_regions = [](uint32_t, ActiveRegionsInfo *r) {
        memset(r, 0, sizeof *r);
        return SD_OK;
    };
    desc_["faults"]["callbacks"] = json::array({{{"id", 21}, {"region", "0x95"}, {"status", 6}}});
    restart();
    EXPECT_EQ(update(), 0xFFFFFFFFu);
    EXPECT_TRUE(tulp_journal().empty());
    EXPECT_FALSE(token_file());
    EXPECT_EQ(8u, TulpOnlineFlashUpdate(nullptr, "/nowhere", 1, 1));
}

TEST_F(Tulp, BootCodeWithoutBackupIsNotWritten)
{
    // The secondary set runs and its boot code is not in the layout.
    set_blob(TULP, "0x95", status_record(0, 3));
    set_blob(TULP, "0x96", status_record(1, 4));
    json &regions_list = adapter(TULP)["flash"]["flt"]["regions"];
    for (size_t i = 0; i < regions_list.size(); i++)
        if (regions_list[i]["code"] == "0x9")
            regions_list.erase(i--);
    json &blobs = adapter(TULP)["flash"]["blobs"];
    for (size_t i = 0; i < blobs.size(); i++)
        if (blobs[i]["region"] == "0x09")
            blobs.erase(i--);
    restart();
    EXPECT_EQ(update(), 458u);
    EXPECT_EQ(regions(), (Journal{"0x9E"}));
    EXPECT_TRUE(printed_line(failed_text(458)));
}

TEST_F(Tulp, UnendedSessionAsksForAReboot)
{
    sd_fake().region_write = [&](uint32_t h, uint32_t options, void *buf, uint32_t size, uint32_t region) {
        if (region == 0x02) // another process took the session over
            std::ofstream(dir_ + "/tmp/xovfu_FU0027", std::ios::trunc) << (time(nullptr) + 900) << "\n12345\n";
        return sd_real_update_region(h, options, buf, size, region);
    };
    EXPECT_EQ(update(), 201u);
    EXPECT_TRUE(printed_line(kReboot));
    EXPECT_TRUE(after_writes().empty());
}

// An update stopped before its session, or whose session another process
// took over, leaves the process's online-update mode as it found it: the
// firmware of the kind-25 board is then written without a session.
TEST_F(Tulp, AStoppedUpdateLeavesTheOnlineUpdateModeAsItWas)
{
    adapter(FENOK)["flash"]["flt"]["regions"].push_back({{"code", "0x1"}, {"start", "0x300000"}, {"size", "0x10000"}});
    const std::string missing = dir_ + "/missing.bin";
    const struct {
        const char *name;
        std::function<void()> arm;
        const char *file; // the built image when null
        uint32_t status;
    } cases[] = {
        {"image file missing", [] {}, missing.c_str(), 1},
        {"no running set known",
         [&] {
             sd_fake().active_regions = [](uint32_t, ActiveRegionsInfo *r) {
                 memset(r, 0, sizeof *r);
                 return SD_OK;
             };
             desc_["faults"]["callbacks"] = json::array({{{"id", 21}, {"region", "0x95"}, {"status", 6}}});
         },
         nullptr, CORE_FAIL},
        {"session taken over",
         [&] {
             sd_fake().region_write = [&](uint32_t h, uint32_t options, void *buf, uint32_t size, uint32_t region) {
                 if (region == 0x02)
                     std::ofstream(dir_ + "/tmp/xovfu_FU0027", std::ios::trunc) << (time(nullptr) + 900) << "\n12345\n";
                 return sd_real_update_region(h, options, buf, size, region);
             };
         },
         nullptr, 201},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sd_fake_reset();
        desc_["faults"]["callbacks"] = json::array();
        unlink((dir_ + "/tmp/xovfu_FU0027").c_str());
        c.arm();
        restart();
        CoreDevice *fenok = port(F1);
        EXPECT_EQ(c.file != nullptr ? TulpOnlineFlashUpdate(dev_, c.file, 1, 1) : update(), c.status);
        std::vector<uint8_t> fw(0x10000, 0x66);
        EXPECT_EQ(SDUpdateOptionRomEx2(fenok->DeviceHandle, 1, fw.data(), (uint32_t)fw.size(), 1), 0u);
    }
}

TEST_F(Tulp, ImagesThatDoNotFitAreRefused)
{
    std::vector<Comp> comps = components();
    for (Comp &c : comps)
        if (c.code == 0x07)
            c.data.resize(0x20000 - 16, 0); // fits alone, not with the layout table behind it
    EXPECT_EQ(update(image(comps).build()), 34u);
    EXPECT_TRUE(printed_line("Incompatible flash image (Region size mismatched)!"));
    EXPECT_TRUE(tulp_journal().empty());
    EXPECT_FALSE(token_file());
}

TEST_F(Tulp, MemoBlockOfTheSetBeingWritten)
{
    FlashComponentVersions v;
    memset(&v, 0, sizeof v);
    v.Mbi[0] = 7;
    v.Mbi[1] = 8;
    v.Mbi[2] = 9;
    const uint8_t ffv[4] = {12, 1, 2, 0};
    memcpy(v.Ffv, ffv, 4);
    EXPECT_EQ(0u, UpdateTulpFlashMemoBlockRegion(dev_, &v));
    EXPECT_EQ(regions(), (Journal{"0x124"}));
    const std::vector<uint8_t> block = region_bytes(0x124, 0x1000);
    EXPECT_EQ(7, block[offsetof(SFlashMemoBlock, MultiBootVersion)]);
    // The family firmware version 12.1.2.0 in its own order.
    const size_t at = offsetof(SFlashMemoBlock, FamilyFirmwareVersion);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + at, block.begin() + at + 4), (std::vector<uint8_t>{12, 1, 2, 0}));

    set_blob(TULP, "0x95", status_record(0, 3));
    set_blob(TULP, "0x96", status_record(1, 4));
    restart();
    EXPECT_EQ(0u, UpdateTulpFlashMemoBlockRegion(dev_, &v));
    EXPECT_EQ(regions(), (Journal{"0xDF"}));
    EXPECT_EQ(8u, UpdateTulpFlashMemoBlockRegion(nullptr, &v));
}

} // namespace
