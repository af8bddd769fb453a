// The Fenok offline flash update over the simulated adapter: the order of
// its writes, the image-status switch to the primary set, the failures of
// the image and of the writes, the closing texts; and the two predicates
// the dispatcher asks first.
#include "fenok_fixture.h"

namespace {

const std::vector<int> kImageRegions = {0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66, 0x01};

std::vector<int> cat(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char *kSaved = "Flash update complete. Changes have been saved to adapter.";
const char *kReboot = "Flash update complete. You must reboot in order for the changes to become effective.";
const char *kWithErrors = "Flash update complete with errors (Unable to update VPD version).";

} // namespace

TEST_F(FenokUpdateTest, CapabilitiesDecideAnOnlineUpdate)
{
    uint64_t caps = 77;
    EXPECT_EQ(CheckFlashUpdateCapabilities(nullptr, &caps), 8u);
    EXPECT_EQ(caps, 77u);
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(CheckFlashUpdateCapabilities(d, &caps), 0u); // the driver offers online activation
    EXPECT_EQ(caps, 4u);
    struct Case {
        SDStatus st;
        uint64_t value;
        uint32_t want;
    };
    const Case cases[] = {{0, 2, 0}, {0, 8, 0}, {0, 1, 1203}, {0, 6, 1203}, {0, 0, 1203}, {0x20000066u, 4, 1203}};
    for (const Case &c : cases) {
        sd_fake().flash_caps = [&c](uint32_t, uint64_t *out) {
            *out = c.value;
            return c.st;
        };
        caps = 77;
        EXPECT_EQ(CheckFlashUpdateCapabilities(d, &caps), c.want) << c.value;
        EXPECT_EQ(caps, c.value); // stored whatever the answer
    }
}

TEST_F(FenokUpdateTest, ActiveRegionInfoOfTheImageStatusRegions)
{
    image_status(0x96, {{"generation", 4}, {"mask", 0}, {"signature", "0xFACEFADF"}});
    rewrite();
    CoreDevice *d = open_dev(P1);
    struct Case {
        uint32_t region;
        uint32_t want;
        uint8_t active;
        uint16_t generation;
    };
    const Case cases[] = {
        {0x95, 0, 1, 5},                    // active: both stored
        {0x96, 35, 7, 0x7777},              // another family's signature
        {0x97, 36, 7, 0x7777},              // not an image-status region
        {0x125, 0xFFFFFFFFu, 7, 0x7777},    // not in the layout
    };
    for (const Case &c : cases) {
        uint8_t active = 7;
        uint16_t generation = 0x7777;
        EXPECT_EQ(GetAdapterFlashActiveRegionInfo(d, c.region, &active, &generation), c.want) << c.region;
        EXPECT_EQ(active, c.active) << c.region;
        EXPECT_EQ(generation, c.generation) << c.region;
    }
    uint8_t active = 7;
    uint16_t generation = 0x7777;
    EXPECT_EQ(GetAdapterFlashActiveRegionInfo(nullptr, 0x95, &active, &generation), 8u);
    image_status(0x96, {{"generation", 4}, {"mask", 0}});
    reload();
    d = open_dev(P1);
    EXPECT_EQ(GetAdapterFlashActiveRegionInfo(d, 0x96, &active, &generation), 0u); // inactive: nothing stored
    EXPECT_EQ(active, 7);
    EXPECT_EQ(generation, 0x7777);
}

TEST_F(FenokUpdateTest, CleanUpdateWritesThePrimarySetMemoBlockAndVpd)
{
    CoreDevice *d = open_dev(P1);
    open_dev(P2);
    std::string file = image_file(image());
    EXPECT_EQ(FenokFlashUpdate(d, file.c_str(), 0), 0u);
    // Primary active and secondary inactive: no image-status write; the
    // blank VPD regions 0xD4 and 0xD6 are passed over.
    EXPECT_EQ(written(), cat(kImageRegions, {0xDF, 0x14, 0x16}));
    EXPECT_TRUE(printed_line("Updating Flash on HBA port(s) - ZF3202-FN. Please wait..."));
    EXPECT_TRUE(progress_line("Updating Adapter Trunking PEP FW... "));
    EXPECT_TRUE(progress_line("Updating Adapter FC RISC FW version 8.01.05... "));
    EXPECT_TRUE(progress_line("Updating Adapter FC VPD 1... "));
    EXPECT_EQ(printed().back(), kSaved);
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);

    // The same writes from the image behind a PLDM package header.
    std::string wrapped = write_file("wrapped.bin", pldm_wrapped(image().build()));
    printed().clear();
    EXPECT_EQ(FenokFlashUpdate(d, wrapped.c_str(), 0), 0u);
    EXPECT_EQ(written(), cat(cat(kImageRegions, {0xDF, 0x14, 0x16}), cat(kImageRegions, {0xDF, 0x14, 0x16})));
    EXPECT_EQ(printed().back(), kSaved);
}

TEST_F(FenokUpdateTest, ImageStatusSwitchedToThePrimarySetFirst)
{
    struct Case {
        const char *name;
        json pri, sec;
        bool written;
        uint16_t new_pri, new_sec;
    };
    auto st = [](int mask, int gen) { return json{{"mask", mask}, {"generation", gen}}; };
    const Case cases[] = {
        {"secondary active", st(0, 5), st(1, 9), true, 9, 8},
        {"both active, equal", st(1, 4), st(1, 4), true, 5, 4},
        {"both inactive, primary newer", st(0, 7), st(0, 3), true, 7, 3},
        {"both active, secondary newer", st(1, 2), st(1, 6), true, 6, 5},
        {"secondary at the top", st(0, 3), st(1, 0xFFFF), true, 1, 0},
        {"secondary at 0", st(0, 3), st(1, 0), true, 0, 0xFFFF},
        {"primary active", st(1, 5), st(0, 4), false, 0, 0},
        {"secondary invalid", st(0, 5), json{{"mask", 1}, {"generation", 9}, {"bad_checksum", true}}, false, 0, 0},
        {"primary invalid", json{{"generation", 5}, {"signature", "0x12345678"}}, st(1, 9), false, 0, 0},
    };
    std::string file = image_file(image());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        image_status(0x95, c.pri);
        image_status(0x96, c.sec);
        reload();
        CoreDevice *d = open_dev(P1);
        EXPECT_EQ(FenokFlashUpdate(d, file.c_str(), 0), 0u);
        std::vector<int> want = cat(kImageRegions, {0xDF, 0x14, 0x16});
        if (c.written)
            want = cat({0x95, 0x96}, want);
        EXPECT_EQ(written(), want);
        if (c.written) {
            ImageStatusRecord p = record_of(d, 0x95), s = record_of(d, 0x96);
            EXPECT_EQ(p.Flags & 1, 1);
            uint16_t pg = p.Generation, sg = s.Generation;
            EXPECT_EQ(pg, c.new_pri);
            EXPECT_EQ(s.Flags & 1, 0);
            EXPECT_EQ(sg, c.new_sec);
            EXPECT_NE(CoreIsImageStatusRegionValid(&p, IMAGE_STATUS_SIGNATURE_K25), 0u);
            EXPECT_NE(CoreIsImageStatusRegionValid(&s, IMAGE_STATUS_SIGNATURE_K25), 0u);
        }
    }
}

TEST_F(FenokUpdateTest, FailedImageStatusWriteEndsBeforeTheImage)
{
    image_status(0x95, {{"mask", 0}, {"generation", 5}});
    image_status(0x96, {{"mask", 1}, {"generation", 9}});
    desc_ = with_fault(desc_, {{"id", 22}, {"region", "0x95"}, {"status", 6}});
    rewrite();
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(image()).c_str(), 0), 514u);
    // The secondary record is not written after the failed primary one.
    EXPECT_EQ(written(), (std::vector<int>{-0x95}));
}

TEST_F(FenokUpdateTest, RegionWriteAnswers)
{
    std::string file = image_file(image());
    struct Case {
        const char *name;
        uint32_t region;
        SDStatus answer;
        uint32_t want;
        std::vector<int> writes;
        const char *text;
    };
    const Case cases[] = {
        {"held back from activation", 0xD1, 0x20000100u, 0, cat(kImageRegions, {0xDF, 0x14, 0x16}), kReboot},
        {"lockdown", 0xD3, 0x20000113u, 467, {0x9E, 0x07, 0xE1}, kWithErrors},
        {"MPI firmware", 0xD3, 0x20000063u, 511, {0x9E, 0x07, 0xE1}, kWithErrors},
        {"trunking PEP firmware", 0x66, 0x20000063u, 513, {0x9E, 0x07, 0xE1, 0xD3, 0xD1}, kWithErrors},
        {"FC firmware", 0x01, 0x20000063u, 459, {0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66}, kWithErrors},
        {"signature", 0x9E, 0x20000063u, 510, {}, kWithErrors},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reload();
        sd_fake().region_write = [&c](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) -> SDStatus {
            if (r != c.region)
                return sd_real_update_region(h, o, b, s, r);
            if (c.answer == 0x20000100u) {
                sd_real_update_region(h, o, b, s, r);
                return c.answer;
            }
            return c.answer;
        };
        printed().clear();
        CoreDevice *d = open_dev(P1);
        EXPECT_EQ(FenokFlashUpdate(d, file.c_str(), 0), c.want);
        EXPECT_EQ(written(), c.writes);
        EXPECT_EQ(printed().back(), c.text);
        EXPECT_EQ(GetVpdUpdateRetCode(), c.want == 0 ? 0u : 39u);
    }
}

TEST_F(FenokUpdateTest, MoreThanTenRegionsSkipMemoBlockAndVpd)
{
    Image img = image();
    for (int i = 0; i < 4; i++)
        img.comps.push_back(Comp{0x9E, {}, 1, 0, Bytes(256, (uint8_t)i)});
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(img).c_str(), 0), 0u);
    EXPECT_EQ(written(), (std::vector<int>{0x9E, 0x9E, 0x9E, 0x9E, 0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66, 0x01}));
    EXPECT_EQ(printed().back(), kWithErrors);
    EXPECT_EQ(GetVpdUpdateRetCode(), 39u);
}

TEST_F(FenokUpdateTest, BlankVpdAndNoBootCodeRegion)
{
    // No region 0x07 in the layout: no backup, no boot code written; every
    // VPD region blank.
    drop_region(0x07);
    blob(0x14)["content"] = {{"kind", "component"}, {"size", 0}};
    desc_["adapters"][0]["flash"]["blobs"].erase(2);
    desc_["adapters"][0]["flash"]["blobs"].erase(2);
    rewrite();
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(image()).c_str(), 0), 0u);
    EXPECT_EQ(written(), (std::vector<int>{0x9E, 0xE1, 0xD3, 0xD1, 0x66, 0x01, 0xDF}));
    EXPECT_EQ(printed().back(), kSaved);
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
}

TEST_F(FenokUpdateTest, ImagesRefusedBeforeAnyWrite)
{
    Image outside = image();
    outside.comps[3] = Comp{0xD3, {}, 1, 0, mpi_words(5, 6, 7), -1, 0x100000};
    Image too_large = image();
    too_large.comps[0] = Comp{0x9E, {}, 1, 0, Bytes(0x1100, 0x9E)};
    Image no_card = image();
    no_card.lists = {CardList{0, {card(ZDEV_32G_F1, kSsvid, 0x0999)}}, CardList{1, {card(ZDEV_32G_F1, kSsvid, 0x0999)}}};
    Image bad_fw = image();
    bad_fw.comps[7] = Comp{0x01, {8, 1, 5}, 1, 0, risc(8, 1, 5, 32)};
    Image bad_sig = image();
    bad_sig.signature = "ZFLT";
    struct Case {
        const char *name;
        Bytes file;
        uint32_t want;
        std::string text;
    };
    const std::string ids = "(ssdid=0x123 ssvid=0xf5c1)!";
    const Case cases[] = {
        {"entry outside the image", outside.build(), 521, "Failed to modify flash image file '"},
        {"region larger than its flash region", too_large.build(), 34,
         "Incompatible flash image (Region size mismatched)!"},
        // Not served by the image (451): the other statuses' code and text.
        {"another adapter's image", no_card.build(), 34, "Incorrect flash image for HBA 0 (ZF3202-FN)" + ids},
        {"component", bad_fw.build(), 522, "Incorrect flash image file for HBA 0 (ZF3202-FN)" + ids},
        {"layout signature", bad_sig.build(), 450, "File signature or layout does not match with HBA 0 ssdid=0x123 ssvid=0xf5c1)!"},
    };
    CoreDevice *d = open_dev(P1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        printed().clear();
        EXPECT_EQ(FenokFlashUpdate(d, write_file("bad.bin", c.file).c_str(), 0), c.want);
        ASSERT_FALSE(printed().empty());
        EXPECT_EQ(printed().back().rfind(c.text, 0), 0u) << printed().back();
        EXPECT_TRUE(written().empty());
    }
}

TEST_F(FenokUpdateTest, BootCodeWithItsTableMustFitItsRegion)
{
    // The boot code fills its region exactly; the layout table behind it
    // does not fit.
    flt_region(0x07)["size"] = "0x" + hex((int)fc_boot().size());
    rewrite();
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(image()).c_str(), 0), 34u);
    EXPECT_EQ(printed().back(), "Incompatible flash image (Region size mismatched)!");
    EXPECT_TRUE(written().empty());
}

TEST_F(FenokUpdateTest, RefusalsWithoutAWrite)
{
    EXPECT_EQ(FenokFlashUpdate(nullptr, "/x", 0), 8u);
    CoreDevice *d = open_dev(P1);
    std::string missing = dir_ + "/missing.bin";
    EXPECT_EQ(FenokFlashUpdate(d, missing.c_str(), 0), 1u);
    EXPECT_EQ(printed().back(), "Unable to open boot/multi-boot image file (" + missing + ")!");
    // A request for one region is not served: nothing is written.
    ASSERT_EQ(addUserOptionROMRequest("region", "0x9e"), 0u);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(image()).c_str(), 0), 34u);
    EXPECT_EQ(printed().back(), "Unable to complete updating all flash regions (0 of 10) of HBA 0 (ZF3202-FN)!");
    freeUserOptionROMReq();
    // A virtual port is refused before the file is read.
    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(FenokFlashUpdate(d, missing.c_str(), 0), 286u);
    EXPECT_EQ(printed().back(), "Option is not available with virtual port HBA (21:00:00:0a:f5:c1:25:00)!");
    EXPECT_TRUE(written().empty());
}

TEST_F(FenokUpdateTest, DispatcherFirmwareRequestAndOfflinePath)
{
    CoreDevice *d = open_dev(P1);
    path_hooks().armed = true;
    uint16_t count = 0;
    // The primary image status is active: the firmware goes to region 1.
    ASSERT_EQ(addUserOptionROMRequest("region", "1"), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 0u);
    ASSERT_FALSE(path_hooks().calls.empty());
    EXPECT_EQ(path_hooks().calls.back(), "PDWKFlashRegionUpdate 0 1");
    image_status(0x95, {{"mask", 0}, {"generation", 5}});
    reload();
    d = open_dev(P1);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 0u);
    EXPECT_EQ(path_hooks().calls.back(), "PDWKFlashRegionUpdate 0 2");
    // On this host the whole image takes the offline update.
    ASSERT_EQ(addUserOptionROMRequest("all", nullptr), 0u);
    EXPECT_EQ(updateOptionROMSingleHBA(d, "/img.bin", &count, 0, 1), 0u);
    EXPECT_EQ(path_hooks().calls.back(), "FenokFlashUpdate 0 1");
}

TEST_F(FenokUpdateTest, BootCodeDefaultsThatCannotBeCarriedOver)
{
    // The adapter's default areas start too near the end of its boot code
    // region to be copied into the new boot code, which has them too.
    blob(0x07)["offset"] = 0x8000 - 8;
    blob(0x07)["hex"] = "4d 45 4b 5a 50 20 00 00";
    rewrite();
    Image img = image();
    Bytes boot_code = fc_boot();
    memcpy(&boot_code[0x100], "MEKZP ", 6);
    img.comps[1].data = boot_code;
    CoreDevice *d = open_dev(P1);
    EXPECT_EQ(FenokFlashUpdate(d, image_file(img).c_str(), 0), 458u);
    EXPECT_EQ(printed().back(), "Unable to preserve BIOS default area of HBA 0 (ZF3202-FN)!");
    EXPECT_EQ(written(), (std::vector<int>{0x9E})); // the boot code is not written, nothing after it
}
