// The Fenok online flash update over the simulated board: the image-set
// choice, a clean update's order of effects on the flash, the outcomes of
// the session, the writes, the activation and the VPD step, and the checks
// made before the session opens.
#include <gtest/gtest.h>

#include "flashupdate/cna_steps.h"
#include "online_fixture.h"

namespace {

TEST(OnlineRegionSet, MasksAndGenerationsChooseTheSet)
{
    const struct {
        uint32_t p, s;
        uint16_t gp, gs;
        uint32_t set;
        uint16_t generation;
        const char *row;
    } cases[] = {
        {1, 0, 5, 3, 2, 6, "(Secondary)!"},
        {0, 1, 4, 9, 1, 10, "(Primary)!"},
        {0, 1, 3, 0xFFFE, 1, 1, "(Primary)!"}, // 0xFFFF is never a generation
        {1, 1, 8, 3, 2, 9, "*(Secondary)!"},
        {0, 0, 2, 6, 1, 7, "(Primary *)!"},
        {1, 1, 7, 7, 1, 8, "(Primary **)!"},
        {0, 0, 0, 0, 1, 0, "(Primary **)!"}, // rule D: 0 - 1 wraps
        {1, 2, 4, 9, 1, 9, "(Primary **)!"}, // rule D: Gp below Gs - 1
        {2, 0, 9, 4, 1, 10, "(Primary **)!"},
        {2, 2, 0xFFFE, 5, 1, 1, "(Primary **)!"},
    };
    for (const auto &c : cases) {
        FenokRegionSet r = fu_fenok_region_set(c.p, c.s, c.gp, c.gs);
        EXPECT_EQ(r.set, c.set) << c.p << "," << c.s << " " << c.gp << "/" << c.gs;
        EXPECT_EQ(r.generation, c.generation) << c.p << "," << c.s << " " << c.gp << "/" << c.gs;
        EXPECT_STREQ(r.row, c.row);
    }
}

} // namespace


namespace {

using Journal = std::vector<std::string>;

// A clean update of set 2: its regions (the access library refreshes the
// driver's versions after the boot code and the firmware), the written
// set's image status, the other one, the memo block, the set's VPD, then
// the activation of both ports.
const Journal kCleanSet2 = {"0x9F", "0x09", "act4", "act4", "0xE5", "0xD3", "0xD1", "0xD2", "0x02",
                            "act4", "act4", "0x96", "0x95", "0xDF", "0x50", "0x52", "attr", "act1",
                            "act1"};
const char kSaved[] = "Flash update complete. Changes have been saved to adapter.";
const char kReboot[] = "Flash update complete. You must reboot in order for the changes to become effective.";
const char kVpdErrors[] = "Flash update complete with errors (Unable to update VPD version).";

class Online : public OnlineTest {
protected:
    CoreDevice *dev_ = nullptr;
    void SetUp() override
    {
        OnlineTest::SetUp();
        if (HasFatalFailure())
            return;
        start();
    }
    void start()
    {
        dev_ = port(PORT1);
        port(PORT2);
    }
    // The board described anew (faults, contents), its flash as described
    // and fresh device records.
    void restart()
    {
        reload();
        start();
    }
    uint32_t update(const Bytes &file) { return FenokOnlineFlashUpdate(dev_, image_file(file).c_str(), 1); }
    uint32_t update() { return update(image().build()); }

    // The first 16 bytes of an image-status region.
    ImageStatusRecord record(uint32_t region)
    {
        std::vector<uint8_t> b(0x1000);
        EXPECT_EQ(SDGetOptionRomEx(dev_->DeviceHandle, 0, b.data(), (uint32_t)b.size(), region), 0u);
        ImageStatusRecord r;
        memcpy(&r, b.data(), sizeof r);
        return r;
    }
    uint32_t flash_access() { return FindAdapterInAdapterListByNLXDevice(dev_)->FlashAccess; }
    void fault(json rule)
    {
        desc_["faults"]["callbacks"].push_back(rule);
        restart();
    }
    static bool printed_prefix(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l.rfind(text, 0) == 0)
                return true;
        return false;
    }
    static bool has(const Journal &j, const std::string &e) { return std::find(j.begin(), j.end(), e) != j.end(); }
};

TEST_F(Online, CleanUpdateWritesTheOtherSetSwitchesItAndActivates)
{
    bool session_seen = false;
    sd_fake().region_write = [&](uint32_t h, uint32_t options, void *buf, uint32_t size, uint32_t region) {
        session_seen = session_seen || token_file();
        return sd_real_update_region(h, options, buf, size, region);
    };
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(journal(), kCleanSet2);
    EXPECT_TRUE(printed_line(kSaved));
    EXPECT_TRUE(session_seen);
    EXPECT_FALSE(token_file());
    EXPECT_EQ(flash_access(), 0u);
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
    // The written set is active with the next generation, the other one
    // inactive with its own; both records stay valid.
    ImageStatusRecord sec = record(0x96), pri = record(0x95);
    EXPECT_EQ(sec.Flags & 1, 1);
    EXPECT_EQ((int)sec.Generation, 6);
    EXPECT_EQ(pri.Flags & 1, 0);
    EXPECT_EQ((int)pri.Generation, 5);
    EXPECT_NE(CoreIsImageStatusRegionValid(&sec, 0xFACEFADE), 0u);
    EXPECT_NE(CoreIsImageStatusRegionValid(&pri, 0xFACEFADE), 0u);
}

TEST_F(Online, PldmWrappedImageIsTheSameUpdate)
{
    EXPECT_EQ(update(pldm_wrapped(image().build())), 0u);
    EXPECT_EQ(journal(), kCleanSet2);
}

// Firmware changes that need a reboot set the flag; the PEP soft ROM never
// clears it, and needs no reboot of its own.
TEST_F(Online, FirmwareChangesAskForAReboot)
{
    const struct {
        const char *name;
        Bytes mpi, softrom;
        uint32_t status;
    } cases[] = {
        {"MPI firmware changed", mpi_words(5, 6, 9), pep({1, 2, 3, 9}), 201},
        {"PEP soft ROM changed after the MPI firmware", mpi_words(5, 6, 9), pep({1, 2, 4, 9}), 201},
        {"PEP soft ROM changed alone", mpi_words(5, 6, 7), pep({1, 2, 4, 9}), 0},
    };
    for (const auto &c : cases) {
        restart();
        std::vector<Comp> comps = components();
        for (Comp &k : comps) {
            if (k.code == 0xD3)
                k.data = c.mpi;
            if (k.code == 0xD2)
                k.data = c.softrom;
        }
        printed().clear();
        EXPECT_EQ(update(image(comps).build()), c.status) << c.name;
        Journal j = journal();
        EXPECT_EQ(has(j, "act1"), c.status == 0) << c.name;
        EXPECT_TRUE(printed_line(c.status == 0 ? kSaved : kReboot)) << c.name;
        EXPECT_FALSE(token_file()) << c.name;
    }
}

TEST_F(Online, AnotherSessionRefusesTheUpdate)
{
    int32_t token = 0;
    ASSERT_EQ(SDStartFlashUpdate(dev_->DeviceHandle, 0, &token), 0u);
    EXPECT_EQ(update(), 525u);
    EXPECT_TRUE(printed_line("Flash update session in progress, please wait 15 minutes and try again."));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(SDEndFlashUpdate(dev_->DeviceHandle, 0, (uint32_t)token), 0u);
}

TEST_F(Online, RefusedAttributesLeaveTheFirmwareUnwritten)
{
    sd_fake().fw_attributes = [](uint32_t, uint64_t, uint32_t) { return 0x20000066u; };
    // The adapter does not activate firmware it was not told about: the
    // images wait for a reboot.
    EXPECT_EQ(update(), 201u);
    Journal j = journal();
    EXPECT_FALSE(has(j, "0x02"));
    EXPECT_TRUE(has(j, "0xD2"));
    EXPECT_TRUE(has(j, "0x96"));
}

// A failed region ends the region step: the image status stays, the
// session is ended and the region's status returned.
TEST_F(Online, FailedRegionsKeepTheRunningSet)
{
    const struct {
        const char *name;
        json rule;
        uint32_t status;
        const char *text;
        Journal journal;
    } cases[] = {
        {"boot code read back differs", {{"id", 22}, {"region", "0x09"}, {"alter", "0x01"}}, 458, nullptr,
         {"0x9F", "0x09", "act4", "act4"}},
        {"MPI write fails", {{"id", 22}, {"region", "0xE5"}, {"status", 6}}, 511,
         "Flash update failed on this HBA 0 with error (0x20000064) (",
         {"0x9F", "0x09", "act4", "act4", "0xE5!"}},
        {"lockdown", {{"id", 22}, {"region", "0x9F"}, {"status", 39}}, 467,
         "Flash update failed with HBA 0 (ZF3202-ON). Firmware lockdown mode enabled!", {"0x9F!"}},
        {"secondary image status write fails", {{"id", 22}, {"region", "0x96"}, {"status", 6}}, 515,
         "Flash update failed on this HBA 0 with error (0x20000064) (",
         {"0x9F", "0x09", "act4", "act4", "0xE5", "0xD3", "0xD1", "0xD2", "0x02", "act4", "act4", "0x96!"}},
    };
    for (const auto &c : cases) {
        desc_["faults"]["callbacks"] = json::array({c.rule});
        restart();
        printed().clear();
        EXPECT_EQ(update(), c.status) << c.name;
        EXPECT_EQ(journal(), c.journal) << c.name;
        if (c.text != nullptr) {
            EXPECT_TRUE(printed_prefix(c.text)) << c.name;
        }
        EXPECT_FALSE(token_file()) << c.name;
    }
}

TEST_F(Online, ActivationAnswers)
{
    const struct {
        SDStatus answer;
        uint32_t status;
        const char *text;
    } cases[] = {
        {0x20000063u, 523, kReboot},
        {0x20000100u, 201, kReboot},
        {0x20000066u, 524, "Flash update failed on this HBA 0 with error (0x20000066) ("},
    };
    for (const auto &c : cases) {
        restart();
        sd_fake().online_activate = [&](uint32_t) { return c.answer; };
        printed().clear();
        EXPECT_EQ(update(), c.status) << std::hex << c.answer;
        EXPECT_TRUE(printed_prefix(c.text)) << std::hex << c.answer;
    }
}

TEST_F(Online, ARequestForOneRegionWritesNothing)
{
    std::string f = image_file(image().build());
    getUserOptionROMReq()->Region = 1;
    EXPECT_EQ(FenokOnlineFlashUpdate(dev_, f.c_str(), 1), 34u);
    EXPECT_TRUE(printed_line("Unable to complete updating all flash regions (0 of 10) of HBA 0 (ZF3202-ON)!"));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(token_file());
}

// A session that cannot be ended after a clean update: the new images are
// not activated and the token stays recorded.
TEST_F(Online, UnendedSessionAsksForAReboot)
{
    sd_fake().region_write = [&](uint32_t h, uint32_t options, void *buf, uint32_t size, uint32_t region) {
        if (region == 0x02) // another process took the session over
            std::ofstream(dir_ + "/tmp/xovfu_FO0001", std::ios::trunc) << (time(nullptr) + 900) << "\n12345\n";
        return sd_real_update_region(h, options, buf, size, region);
    };
    EXPECT_EQ(update(), 201u);
    EXPECT_TRUE(printed_line(kReboot));
    EXPECT_FALSE(has(journal(), "act1"));
    EXPECT_NE(flash_access(), 0u);
}

TEST_F(Online, RefusedBeforeTheFlashIsRead)
{
    EXPECT_EQ(FenokOnlineFlashUpdate(nullptr, "/nowhere", 1), 8u);
    dev_->DeviceChipProperty.SubSystemId = 0x0999;
    EXPECT_EQ(FenokOnlineFlashUpdate(dev_, "/nowhere", 1), 11u);
    EXPECT_TRUE(printed_line("Adapter subsystem device Id mismatched (pci ssdid=0x999 nvram ssdid=0x123)"));
    dev_->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(FenokOnlineFlashUpdate(dev_, "/nowhere", 1), 286u);
    EXPECT_TRUE(printed_line("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:31:00)!"));
    EXPECT_TRUE(journal().empty());
}

// Entries are checked before the session opens: nothing is written.
TEST_F(Online, ImagesThatDoNotFitAreRefused)
{
    Bytes chain_bytes = chain({boot(0, ZDEV_32G_F1, 0x0102, false), boot(3, ZDEV_32G_F1, 0x0304, true)});
    Bytes large = chain_bytes, larger = chain_bytes;
    large.resize(0x8000 - 16, 0); // fits alone, not with the layout table behind it
    larger.resize(0x9000, 0);
    const struct {
        const char *name;
        Bytes boot;
        uint32_t status;
        const char *text;
    } cases[] = {
        {"boot code with its table too large", large, 34, "Incompatible flash image (Region size mismatched)!"},
        {"boot code larger than its region", larger, 34,
         "Incompatible flash image (Region size mismatched)!"},
    };
    for (const auto &c : cases) {
        std::vector<Comp> comps = components();
        for (Comp &k : comps)
            if (k.code == 0x07)
                k.data = c.boot;
        printed().clear();
        EXPECT_EQ(update(image(comps).build()), c.status) << c.name;
        EXPECT_TRUE(printed_line(c.text)) << c.name;
        EXPECT_TRUE(journal().empty()) << c.name;
        EXPECT_FALSE(token_file()) << c.name;
    }
}

TEST_F(Online, AnImageForOtherBoardsIsRefusedBeforeTheSession)
{
    Image img = image();
    img.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, 0x0777)}}, CardList{1, {card(ZDEV_32G_F1, kSsvid, 0x0777)}}};
    EXPECT_EQ(update(img.build()), 34u);
    EXPECT_TRUE(printed_line("Incorrect flash image for HBA 0 (ZF3202-ON)(ssdid=0x123 ssvid=0xf5c1)!"));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(token_file());
}

TEST_F(Online, InvalidSecondaryStatusWritesThePrimarySet)
{
    adapter()["flash"]["blobs"][1]["content"]["bad_checksum"] = true;
    restart();
    EXPECT_EQ(update(), 0u);
    Journal j = journal();
    ASSERT_GE(j.size(), 9u);
    EXPECT_EQ(Journal(j.begin(), j.begin() + 9),
              (Journal{"0x9E", "0x07", "act4", "act4", "0xE1", "0xD3", "0xD1", "0xD2", "0x01"}));
    ImageStatusRecord pri = record(0x95), sec = record(0x96);
    EXPECT_EQ(pri.Flags & 1, 1);
    EXPECT_EQ((int)pri.Generation, 6); // rule D: 5 + 1
    EXPECT_EQ(sec.Flags & 1, 0);
    EXPECT_NE(CoreIsImageStatusRegionValid(&sec, 0xFACEFADE), 0u); // reset before it was written
}

// The VPD regions that hold a VPD are the ones rewritten, wherever they
// stand in the set's sequence.
TEST_F(Online, TheVpdRegionsThatHoldAVpdAreRewritten)
{
    json &blobs = adapter()["flash"]["blobs"];
    for (size_t i = blobs.size(); i-- > 0;)
        if (blobs[i]["region"] == 0x50)
            blobs.erase(i);
    restart();
    EXPECT_EQ(update(), 0u);
    Journal j = journal();
    EXPECT_FALSE(has(j, "0x50"));
    EXPECT_TRUE(has(j, "0x52"));
    EXPECT_FALSE(printed_line(kVpdErrors));
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
}

TEST_F(Online, BlankVpdRegionsCompleteWithErrors)
{
    json &blobs = adapter()["flash"]["blobs"];
    for (size_t i = blobs.size(); i-- > 0;)
        if (blobs[i]["content"].value("kind", "") == "vpd")
            blobs.erase(i);
    restart();
    EXPECT_EQ(update(), 0u);
    EXPECT_TRUE(printed_line(kVpdErrors));
    EXPECT_EQ(GetVpdUpdateRetCode(), 39u);
    EXPECT_FALSE(has(journal(), "0x50"));
}

} // namespace

namespace {

// Failures before the session opens leave the flash as it was, each with
// its status and text.
TEST_F(Online, EarlyFailuresLeaveTheFlashAlone)
{
    const struct {
        const char *name;
        std::function<void()> arm;
        uint32_t status;
        const char *text;
    } cases[] = {
        {"no online capability",
         [this] { adapter()["firmware_attributes"] = 0; },
         1203, "Option is unsupported with HBA 0 (ZF3202-ON)!"},
        {"no flash layout",
         [] { sd_fake().rom_layout = [](uint32_t, uint32_t *) { return 0x20000075u; }; },
         36, "Unable to validate flash layout tables of HBA 0 (ZF3202-ON)!"},
        {"active boot code unreadable",
         [] {
             sd_fake().region_read = [](uint32_t h, void *buf, uint32_t size, uint32_t region) {
                 return region == 0x07 ? 0x20000075u : sd_real_read_region(h, buf, size, region);
             };
         },
         36, "Unable to read FC boot code region of HBA 0 (ZF3202-ON)!"},
        {"image for another board",
         [this] { adapter()["pci"]["subsystem"] = "0x0124"; },
         11, "Adapter subsystem device Id mismatched (pci ssdid=0x124 nvram ssdid=0x123)"},
    };
    for (const auto &c : cases) {
        desc_ = fixture("flashupdate-online.json");
        sd_fake_reset();
        c.arm();
        restart();
        printed().clear();
        EXPECT_EQ(update(), c.status) << c.name;
        EXPECT_TRUE(printed_line(c.text)) << c.name;
        EXPECT_TRUE(journal().empty()) << c.name;
        EXPECT_FALSE(token_file()) << c.name;
    }
    desc_ = fixture("flashupdate-online.json");
    sd_fake_reset();
    restart();
    printed().clear();
    std::string missing = dir_ + "/missing.bin";
    EXPECT_EQ(FenokOnlineFlashUpdate(dev_, missing.c_str(), 1), 1u);
    EXPECT_TRUE(printed_line("Unable to open boot/multi-boot image file (" + missing + ")!"));
}

} // namespace
namespace {

// The dispatcher's kind-25 rows on the board: the online update only on a
// host of the platform's own type with an adapter offering it, and a
// firmware request to the copy the primary image status names.
class Kind25Dispatch : public Online {
protected:
    void SetUp() override
    {
        Online::SetUp();
        if (HasFatalFailure())
            return;
        path_hooks().armed = true;
        path_hooks().port_status = [](const CoreDevice *) { return 1u; };
    }
    // The host's distribution as the OS layer reads it.
    void host(const char *pretty_name)
    {
        ASSERT_EQ(mkdir((dir_ + "/etc").c_str(), 0755) == 0 || errno == EEXIST, true);
        std::ofstream(dir_ + "/etc/os-release") << "NAME=x\nPRETTY_NAME=\"" << pretty_name << "\"\n";
        GetLinuxDistributionType();
    }
    std::string dispatch(const char *region)
    {
        EXPECT_EQ(addUserOptionROMRequest("region", region), 0u);
        path_hooks().calls.clear();
        uint16_t count = 0;
        EXPECT_EQ(updateOptionROMSingleHBA(dev_, "/img.bin", &count, 0, 1), 0u);
        return path_hooks().calls.empty() ? "" : path_hooks().calls[0];
    }
};

TEST_F(Kind25Dispatch, OnlineOnlyOnThePlatformsHostWithTheCapability)
{
    host("Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(dispatch("0xff"), "FenokFlashUpdate 0 1");
    host("VMkernel 8.0.2");
    EXPECT_EQ(dispatch("0xff"), "FenokOnlineFlashUpdate 0 1");
    // Without running firmware attributes the driver offers no online update.
    adapter()["firmware_attributes"] = 0;
    restart();
    EXPECT_EQ(dispatch("0xff"), "FenokFlashUpdate 0 1");
}

TEST_F(Kind25Dispatch, FirmwareRequestGoesToTheCopyThePrimaryStatusNames)
{
    EXPECT_EQ(dispatch("1"), "PDWKFlashRegionUpdate 0 1"); // primary active
    adapter()["flash"]["blobs"][0]["content"]["mask"] = 0;
    adapter()["flash"]["blobs"][1]["content"]["mask"] = 1;
    restart();
    EXPECT_EQ(dispatch("1"), "PDWKFlashRegionUpdate 0 2");
}

} // namespace
