// The converged adapters' region-update drivers over simulated adapters of
// the four families: the regions written and their order, the carried-over
// BIOS defaults, the memo block and VPD refresh, the outcome lines, the
// refusals before any write and the failures of a write.
#include "../conffiles/xml_doc.h"
#include "cna_update_fixture.h"

namespace {

typedef uint32_t (*Driver)(CoreDevice *, const char *, uint16_t);

Driver driver_of(int instance)
{
    switch (instance) {
    case CnaUpdateTest::FIRST:
        return CNAOptionROMRegionUpdate;
    case CnaUpdateTest::V9M:
        return CNAV9ORevA0ptionROMRegionUpdate;
    case CnaUpdateTest::DRUNE:
        return CNADruneOptionROMRegionUpdate;
    default:
        return CNAPometOptionROMRegionUpdate;
    }
}

const char *kSavedOne = "Flash update complete. Changes have been saved to adapter(s).";
const char *kSavedMany = "Flash update complete. Changes have been saved to adapter.";
const char *kReboot = "Flash update complete. You must reboot in order for the changes to become effective.";
const char *kErrorsMany = "Flash update complete with errors (Unable to update VPD version).";
const char *kSizeMismatch = "Incompatible flash image (Region size mismatched)!";

} // namespace

class CnaDriverTest : public CnaUpdateTest {
protected:
    CoreDevice *d_ = nullptr;

    // The port's record; both Pomet ports are listed so that the adapter
    // counts two.
    CoreDevice *prepare(int instance, bool second_port = true)
    {
        d_ = dev(instance);
        if (instance == POMET && second_port)
            dev(POMET_P2);
        return d_;
    }

    uint32_t run(int instance, const std::string &path, uint16_t disable_reset = 0)
    {
        return driver_of(instance)(d_, path.c_str(), disable_reset);
    }

    std::string model() const
    {
        char m[64];
        fu_model_text(d_, m, sizeof m);
        return m;
    }

    std::string text(const char *fmt) const
    {
        char line[256];
        snprintf(line, sizeof line, fmt, d_->DeviceInstance, model().c_str());
        return line;
    }

    // The region's bytes as the adapter holds them now.
    Bytes region(uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d_, code, &size), 0u);
        Bytes b(size);
        EXPECT_EQ(SDGetOptionRomEx(d_->DeviceHandle, 0, b.data(), size, code), 0u);
        return b;
    }
};

TEST_F(CnaDriverTest, EachMemberWritesItsOrderThenMemoBlockAndVpd)
{
    struct Case {
        int instance;
        std::vector<int> journal;
        std::vector<uint32_t> boot_codes; // written over a saved copy
        const char *outcome;
    } cases[] = {
        // The access library rewrites the FC VPD after the boot code and
        // firmware writes of this chip.
        {FIRST, {0x2E, 0x41, 0x40, 0x07, 0x14, 0x01, 0x14, 0x14, 0x16, 0x2C, 0x2D}, {0x07}, kSavedOne},
        {V9M, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81}, {0x07}, kSavedOne},
        {POMET,
         {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x89, 0x81, 0x14, 0x16},
         {0x07, 0xA2},
         kSavedMany},
        {DRUNE, {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81}, {0xA2}, kSavedOne},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(serial_of(c.instance));
        printed().clear();
        prepare(c.instance);
        ASSERT_EQ(run(c.instance, image_file(d_, c.instance)), 0u);
        EXPECT_EQ(written(c.instance), c.journal);
        EXPECT_TRUE(printed_line(c.outcome));
        // The adapter's BIOS defaults stand in the new boot code.
        for (uint32_t code : c.boot_codes) {
            Bytes b = region(code);
            ASSERT_GT(b.size(), 0x306u);
            EXPECT_EQ(0, memcmp(&b[0x100], "MEKZP ", 6)) << code;
            EXPECT_EQ(b[0x106], 0x77) << code;
            EXPECT_EQ(b[0x102 + 511], 0x77) << code;
        }
    }
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
}

namespace {

struct OutcomeCase {
    const char *name;
    int instance;
    bool second_port;
    uint16_t disable_reset;
    uint32_t drop; // a VPD region the layout lacks; 0: none
    const char *line; // "%u" and "%s": instance and model
    uint32_t vpd_code; // Pomet's recorded VPD result
    uint32_t blank = 0; // a VPD region left blank
    const char *mark = nullptr; // the blank region's mark
};

const char *kOnHba = "Flash update complete on HBA %u - %s (Unable to update VPD version).";

const OutcomeCase kOutcomes[] = {
    {"pomet two ports", CnaUpdateTest::POMET, true, 0, 0, kSavedMany, 0},
    {"pomet one port", CnaUpdateTest::POMET, false, 0, 0, kSavedOne, 0},
    {"pomet reboot", CnaUpdateTest::POMET, true, 1, 0, kReboot, 0},
    {"pomet two ports without 0x16", CnaUpdateTest::POMET, true, 0, 0x16, kErrorsMany, 454},
    {"pomet one port without 0x16", CnaUpdateTest::POMET, false, 0, 0x16, kOnHba, 454},
    {"pomet without 0x81 only marks", CnaUpdateTest::POMET, false, 0, 0x81, kSavedOne, 0},
    {"drune reboot", CnaUpdateTest::DRUNE, false, 1, 0, kReboot, 0},
    {"drune without 0x81", CnaUpdateTest::DRUNE, false, 0, 0x81, kOnHba, 0},
    {"v9m reboot", CnaUpdateTest::V9M, false, 1, 0, kReboot, 0},
    {"v9m without 0x81", CnaUpdateTest::V9M, false, 1, 0x81, kOnHba, 0},
    {"first reboot", CnaUpdateTest::FIRST, false, 1, 0, kReboot, 0},
    {"first without 0x2C", CnaUpdateTest::FIRST, false, 0, 0x2C, kOnHba, 0},
    {"pomet blank 0x81 goes on", CnaUpdateTest::POMET, true, 0, 0, kSavedMany, 0, 0x81, "N/A"},
    {"drune blank 0x81 fails", CnaUpdateTest::DRUNE, false, 0, 0, kOnHba, 0, 0x81, "N/A"},
    {"v9m blank 0x81 fails", CnaUpdateTest::V9M, false, 0, 0, kOnHba, 0, 0x81, "Unsuccessful"},
};

} // namespace

TEST_F(CnaDriverTest, OutcomeLineByVpdRebootAndPorts)
{
    for (const OutcomeCase &c : kOutcomes) {
        SCOPED_TRACE(c.name);
        desc_ = fixture("cna-update.json");
        if (c.drop != 0)
            drop_listed(c.instance, c.drop);
        if (c.blank != 0)
            drop_blobs(c.instance, c.blank);
        reload();
        printed().clear();
        UpdateVpdRetCode(12345);
        prepare(c.instance, c.second_port);
        EXPECT_EQ(run(c.instance, image_file(d_, c.instance), c.disable_reset), 0u);
        EXPECT_TRUE(printed_line(text(c.line))) << text(c.line);
        if (c.mark != nullptr) {
            EXPECT_TRUE(printed_line(c.mark));
        }
        if (c.instance == POMET)
            EXPECT_EQ(GetVpdUpdateRetCode(), c.vpd_code);
        else
            EXPECT_EQ(GetVpdUpdateRetCode(), 12345u); // only the Pomet member records it
        std::vector<int> w = written(c.instance);
        EXPECT_EQ(std::count(w.begin(), w.end(), (int)c.drop), 0);
        // The disable-reset option reaches the VPD writes.
        if (c.disable_reset != 0 && c.drop == 0) {
            EXPECT_EQ(w.back(), c.instance == FIRST ? 0x2D : c.instance == POMET ? 0x16 : 0x81);
        }
    }
}

TEST_F(CnaDriverTest, V9MSequenceFollowsTheChipRevision)
{
    // Revision 0x55 writes the NIC firmware 0x97 in place of 0x74.
    adapter(V9M)["pci"]["chip_revision"] = 0x55;
    for (json &r : adapter(V9M)["flash"]["flt"]["regions"])
        if (r["code"] == "0x74")
            r["code"] = "0x60";
    reload();
    prepare(V9M);
    ASSERT_EQ(run(V9M, image_file(d_, V9M)), 0u);
    EXPECT_EQ(written(V9M), (std::vector<int>{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x97, 0x81}));

    // A 0x54 adapter given the image without 0x74: 6 of 7, no VPD.
    desc_ = fixture("cna-update.json");
    reload();
    printed().clear();
    prepare(V9M);
    std::string path = write_file("no74.bin", image_for(d_, components(V9M, 0x55)).build());
    EXPECT_EQ(run(V9M, path), 34u);
    EXPECT_TRUE(printed_line(text("Unable to complete updating all flash regions (6 of 7) of HBA %u (%s)!")));
    EXPECT_EQ(written(V9M), (std::vector<int>{0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73}));
}

namespace {

enum class Change { None, NoRegions, OtherCardType, Signature, DruneSmall97, NotAll, ShortRead, OutsideFile,
                    BootTooLarge, BootReadFails, NoDevice, VirtualPort };

struct RefusalCase {
    const char *name;
    int instance;
    Change change;
    uint32_t status;
    const char *line; // "%u" and "%s" the instance and model; null: not checked
};

const RefusalCase kRefusals[] = {
    {"no regions", CnaUpdateTest::POMET, Change::NoRegions, 37, "Specified flash update region is invalid!"},
    {"other card type", CnaUpdateTest::DRUNE, Change::OtherCardType, 451, nullptr},
    {"other card type v9m", CnaUpdateTest::V9M, Change::OtherCardType, 451, nullptr},
    {"signature", CnaUpdateTest::POMET, Change::Signature, 450, nullptr},
    {"signature first", CnaUpdateTest::FIRST, Change::Signature, 450, nullptr},
    {"drune region larger than listed", CnaUpdateTest::DRUNE, Change::DruneSmall97, 34, kSizeMismatch},
    {"short read", CnaUpdateTest::DRUNE, Change::ShortRead, 33,
     "Selected file (/proc/self/mem) appears to be corrupted!"},
    {"entry outside the file", CnaUpdateTest::DRUNE, Change::OutsideFile, 453, nullptr},
    {"first boot code and table too large", CnaUpdateTest::FIRST, Change::BootTooLarge, 34, kSizeMismatch},
    {"v9m boot code and table too large", CnaUpdateTest::V9M, Change::BootTooLarge, 34, kSizeMismatch},
    {"pomet boot code and table too large", CnaUpdateTest::POMET, Change::BootTooLarge, 34, kSizeMismatch},
    {"drune boot code and table too large", CnaUpdateTest::DRUNE, Change::BootTooLarge, 34, kSizeMismatch},
    {"pomet FCoE boot code unreadable", CnaUpdateTest::POMET, Change::BootReadFails, 36,
     "Unable to read FCoE boot code region of HBA %u (%s)!"},
    {"first boot code unreadable", CnaUpdateTest::FIRST, Change::BootReadFails, 36,
     "Unable to read boot code region of adapter %u (%s)!"},
    {"no device", CnaUpdateTest::V9M, Change::NoDevice, 8, "Adapter not found!"},
    {"virtual port", CnaUpdateTest::POMET, Change::VirtualPort, 286, nullptr},
    {"first not all", CnaUpdateTest::FIRST, Change::NotAll, 34,
     "Unable to complete updating all flash regions (0 of 6) of HBA %u (%s)!"},
    {"v9m not all", CnaUpdateTest::V9M, Change::NotAll, 34,
     "Unable to complete updating all flash regions (0 of 7) of HBA %u (%s)!"},
    {"pomet not all", CnaUpdateTest::POMET, Change::NotAll, 34,
     "Unable to complete updating all flash regions (0 of 10) of HBA %u (%s)!"},
    {"drune not all", CnaUpdateTest::DRUNE, Change::NotAll, 34,
     "Unable to complete updating all flash regions (0 of 9) of HBA %u (%s)!"},
};

} // namespace

TEST_F(CnaDriverTest, RefusalsWriteNothing)
{
    for (const RefusalCase &c : kRefusals) {
        SCOPED_TRACE(c.name);
        desc_ = fixture("cna-update.json");
        if (c.change == Change::DruneSmall97)
            set_listed(DRUNE, 0x97, 0x80);
        reload();
        printed().clear();
        sd_fake_reset();
        req_.Region = FU_REGION_ALL;
        prepare(c.instance);
        Image img = image_for(d_, components(c.instance, d_->DeviceChipProperty.ChipRevision));
        std::string path;
        std::string expect = c.line != nullptr ? text(c.line) : std::string();
        switch (c.change) {
        case Change::NoRegions:
            sd_fake().rom_layout = [](uint32_t, uint32_t *layout) {
                layout[1] = 0;
                return SD_OK;
            };
            break;
        case Change::OtherCardType:
            for (CardList &l : img.lists)
                l.entries = {card(d_->DeviceChipProperty.DeviceId, fu_ssvid(d_), (uint16_t)(fu_ssdid(d_) + 1))};
            break;
        case Change::Signature:
            img.signature = "ZXLT";
            expect = std::string("File signature or layout does not match with HBA ") +
                     std::to_string(d_->DeviceInstance) + " ssdid=0x1 ssvid=0xf5c1)!";
            break;
        case Change::NotAll:
            req_.Region = 0x07;
            break;
        case Change::ShortRead:
            path = "/proc/self/mem";
            break;
        case Change::OutsideFile:
            for (Comp &comp : img.comps)
                if (comp.code == 0xB1)
                    comp.size = 0x100000; // reaches beyond the file's end
            break;
        case Change::BootTooLarge: {
            // Room for the boot code, not for the table behind it.
            Bytes built = img.build();
            uint32_t chain_size = 0;
            for (const Comp &comp : img.comps)
                if (comp.code == 0x2E)
                    chain_size = (uint32_t)comp.data.size();
            desc_ = fixture("cna-update.json");
            set_listed(c.instance, 0x2E, chain_size + 16);
            ASSERT_GT(get16(&built[6]), 16);
            reload();
            prepare(c.instance);
            img = image_for(d_, components(c.instance, d_->DeviceChipProperty.ChipRevision));
            break;
        }
        case Change::BootReadFails:
            sd_fake().region_read = [&c](uint32_t h, void *buf, uint32_t size, uint32_t region) {
                uint32_t unreadable = c.instance == POMET ? 0xA2 : 0x07;
                return region == unreadable ? (SDStatus)6 : sd_real_read_region(h, buf, size, region);
            };
            break;
        case Change::NoDevice:
            d_ = nullptr;
            break;
        case Change::VirtualPort: {
            d_->DeviceNodeProperty.PortInterfaceType = 3;
            const uint8_t *w = d_->DevicePortProperty.WWPN;
            char line[256];
            snprintf(line, sizeof line,
                     "Option is not available with virtual port HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0],
                     w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
            expect = line;
            path = "/nonexistent/image.bin"; // refused before the file is opened
            break;
        }
        default:
            break;
        }
        if (path.empty())
            path = write_file("image.bin", img.build());
        if (c.change == Change::OutsideFile)
            expect = "Failed to modify flash image file '" + path + "'!";
        if (c.change == Change::OtherCardType)
            expect = text("Incorrect flash image for HBA %u (%s)(ssdid=0x1 ssvid=0xf5c1)!");
        EXPECT_EQ(driver_of(c.instance)(d_, path.c_str(), 0), c.status);
        EXPECT_TRUE(printed_line(expect)) << expect;
        EXPECT_TRUE(written(c.instance).empty());
    }
    sd_fake_reset();
}

TEST_F(CnaDriverTest, FailedWriteStopsWithoutMemoBlockOrVpd)
{
    // The first family on its MPI configuration: the region's own line and
    // status, the journal ending with the refused write.
    desc_ = with_fault(fixture("cna-update.json"), {{"id", 22}, {"region", "0x41"}, {"status", 6}});
    reload();
    prepare(FIRST);
    EXPECT_EQ(run(FIRST, image_file(d_, FIRST)), 460u);
    EXPECT_EQ(written(FIRST), (std::vector<int>{0x2E, 0x41}));
    bool found = false;
    for (const std::string &l : printed())
        found = found || l.rfind(text("Flash update failed on this HBA %u with error (0x"), 0) == 0;
    EXPECT_TRUE(found);

    // Pomet on its FCoE firmware: the count against 10, status 34.
    desc_ = with_fault(fixture("cna-update.json"), {{"id", 22}, {"region", "0xA4"}, {"status", 6}});
    reload();
    printed().clear();
    prepare(POMET);
    EXPECT_EQ(run(POMET, image_file(d_, POMET)), 34u);
    EXPECT_EQ(written(POMET), (std::vector<int>{0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4}));
    EXPECT_TRUE(printed_line(text("Unable to complete updating all flash regions (7 of 10) of HBA %u (%s)!")));
    EXPECT_TRUE(printed_line("Failed"));
}

TEST_F(CnaDriverTest, PometHeldBackWriteGoesOnWithoutResetAndAsksForReboot)
{
    std::vector<std::pair<uint32_t, uint32_t>> options; // region, option word
    sd_fake().region_write = [&](uint32_t h, uint32_t opt, void *buf, uint32_t size, uint32_t region) {
        options.push_back({region, opt});
        SDStatus st = sd_real_update_region(h, opt, buf, size, region);
        return st == SD_OK && region == 0x2E ? SD_ERR_NOT_ACTIVATED : st;
    };
    prepare(POMET);
    EXPECT_EQ(run(POMET, image_file(d_, POMET)), 0u);
    sd_fake_reset();
    EXPECT_EQ(written(POMET),
              (std::vector<int>{0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x89, 0x81, 0x14, 0x16}));
    EXPECT_TRUE(printed_line(kReboot));
    bool after = false;
    for (auto &[region, opt] : options) {
        if (after && region != 0x89) { // the memo block is written as its own writer decides
            EXPECT_EQ(opt, 1u) << std::hex << region;
        }
        if (region == 0x2E) {
            EXPECT_EQ(opt, 0u);
            after = true;
        }
    }
    EXPECT_TRUE(after);
}

TEST_F(CnaDriverTest, PometBootCodeBeyond0x40000WrittenWhole)
{
    for (json &r : adapter(POMET)["flash"]["flt"]["regions"])
        if (r["code"] == "0x7") {
            r["start"] = "0x300000";
            r["size"] = "0x48000";
        }
    reload();
    prepare(POMET);
    ASSERT_EQ(run(POMET, image_file(d_, POMET)), 0u);
    auto j = journal(serial_of(POMET));
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j[0], std::make_pair(0x07, 0x48000u));
    Bytes b = region(0x07);
    ASSERT_EQ(b.size(), 0x48000u);
    EXPECT_EQ(b[0x106], 0x77);
}

TEST_F(CnaDriverTest, XmlReportsAreWholeDocuments)
{
    bXmlOutPut = 1;
    prepare(POMET);
    EXPECT_EQ(run(POMET, image_file(d_, POMET)), 0u);
    std::string ok = joined_lines(printed());
    EXPECT_TRUE(xml_parses(ok)) << ok;
    EXPECT_EQ(ok.find("Flash update complete"), std::string::npos) << ok; // no text line

    printed().clear();
    Image img = image_for(d_, components(POMET));
    img.signature = "ZXLT";
    EXPECT_EQ(run(POMET, write_file("bad.bin", img.build())), 450u);
    std::string bad = joined_lines(printed());
    EXPECT_TRUE(xml_parses(bad)) << bad;
    EXPECT_NE(bad.find("File signature or layout does not match"), std::string::npos) << bad;

    printed().clear();
    EXPECT_EQ(run(POMET, "/nonexistent/image.bin"), 1u);
    EXPECT_TRUE(xml_parses(joined_lines(printed()))) << joined_lines(printed());

    // Refusals before the file is read.
    printed().clear();
    d_->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(run(POMET, "/nonexistent/image.bin"), 286u);
    EXPECT_TRUE(xml_parses(joined_lines(printed()))) << joined_lines(printed());
    printed().clear();
    d_ = nullptr;
    EXPECT_EQ(run(POMET, "/nonexistent/image.bin"), 8u);
    EXPECT_TRUE(xml_parses(joined_lines(printed()))) << joined_lines(printed());
    bXmlOutPut = 0;
}

// The image the daemon's end-to-end test updates the Pomet adapter with is
// this fixture's image for it.
TEST_F(CnaDriverTest, EndToEndImageIsTheFixturesPometImage)
{
    prepare(POMET);
    std::ifstream in(std::string(FCM_FIXTURES) + "/e2e-cna-pomet-image.bin", std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, image_for(d_, components(POMET)).build());
}
