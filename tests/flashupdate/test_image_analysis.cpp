// Analysis of combined image files against an adapter (nothing written),
// the image-status mask of a set and the copies of a region in the two
// image sets.
#include "flashupdate/image_sets.h"
#include "image_sets_fixture.h"

namespace {

class ImageAnalysisTest : public ImageSetTest {
protected:
    std::string file_of(const Bytes &b) { return write_file("image.bin", b); }
};

TEST_F(ImageAnalysisTest, OutcomesAgainstTheAdapter)
{
    CoreDevice *tulp = open_dev(T1);
    CoreDevice *k24 = open_dev(P24);
    Bytes good = tulp_image().build();
    Image bad_sig = tulp_image();
    bad_sig.signature = "ZFLT";
    // Kind 24 has no header check: a table version the validators refuse passes.
    Image v6 = tulp_image();
    v6.version = 6;
    v6.lists = {CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, k24->DeviceChipProperty.SubSystemId)}}};
    Image foreign = tulp_image();
    foreign.lists = {CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, 0x7777)}}};
    Bytes cut = v6.build();
    cut.resize(32 * 3 + 8); // the card-type lists lie past the end
    Bytes short_pldm = pldm_wrapped(good);
    short_pldm.resize(0x60); // a package header and nothing behind it

    struct Case {
        const char *name;
        CoreDevice *dev;
        Bytes file;
        uint32_t want;
        const char *outcome; // the last line printed, "" for none
    } cases[] = {
        {"compatible", tulp, good, 0, "Flash image file %s is compatible with HBA 0 (ZT6402-FU)"},
        {"PLDM wrapped", tulp, pldm_wrapped(good), 0, "Flash image file %s is compatible with HBA 0 (ZT6402-FU)"},
        {"bad signature", tulp, bad_sig.build(), 450, "Analyzing flash image file..., "},
        {"kind 24 skips the header check", k24, v6.build(), 0,
         "Flash image file %s is compatible with HBA 3 (ZF1601-FU)"},
        {"no card type", k24, foreign.build(), 520, "Unable to find matching card type of flash image file %s!"},
        {"lists past the image", k24, cut, 450, "Invalid file %s. Unable to validate signature!"},
        {"PLDM header without image", tulp, short_pldm, 450, "Invalid file %s. Unable to validate signature!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { printed().push_back(l); });
        std::string path = file_of(c.file);
        EXPECT_EQ(c.want, AnalyzeFlashImageFile(c.dev, path.c_str(), 0)) << c.name;
        char want[512];
        snprintf(want, sizeof want, c.outcome, path.c_str());
        ASSERT_FALSE(printed().empty()) << c.name;
        EXPECT_EQ(want, printed().back()) << c.name;
    }
    EXPECT_TRUE(journal("FU0027").empty());
    EXPECT_TRUE(journal("FU0024").empty());
}

TEST_F(ImageAnalysisTest, RefusalsBeforeTheImageIsLookedAt)
{
    CoreDevice *tulp = open_dev(T1);
    EXPECT_EQ(7u, AnalyzeFlashImageFile(nullptr, "/x", 0));
    EXPECT_EQ(1u, AnalyzeFlashImageFile(tulp, (dir_ + "/missing.bin").c_str(), 0));
    EXPECT_EQ(0u, AnalyzeFlashImageFile(tulp, file_of(Bytes()).c_str(), 0)); // empty: the size query's 0
    std::string path = file_of(tulp_image().build());
    std::string link = dir_ + "/link.bin";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(1u, AnalyzeFlashImageFile(tulp, link.c_str(), 0));

    CoreDevice old = *tulp;
    old.DeviceChipProperty.DeviceId = ZDEV_CNA_G3_K901; // chip kind 20
    EXPECT_EQ(121u, AnalyzeFlashImageFile(&old, path.c_str(), 0));
    EXPECT_TRUE(printed_line("Unsupported option with current HBA 0 (ZT6402-FU)"));
}

TEST_F(ImageAnalysisTest, ShortAndVerboseOutput)
{
    CoreDevice *tulp = open_dev(T1);
    std::string path = file_of(tulp_image().build());
    ASSERT_EQ(0u, AnalyzeFlashImageFile(tulp, path.c_str(), 0));
    for (const char *l : {"Flash Image Info: ", "MBI Version: 01.02.03", "FFV Version: 21.22.23.24",
                          "Image Build Date: 20211231", "Done"})
        EXPECT_TRUE(printed_line(l)) << l;
    EXPECT_FALSE(printed_line("Image Layout Table Info: "));

    // Verbose, on a kind without header check: only the second list names
    // the adapter.
    CoreDevice *k24 = open_dev(P24);
    Image two = tulp_image();
    two.lists = {CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, 0x1111)}},
                 CardList{2, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, 0x0024)}}};
    two.ffv = {0, 0, 0, 0};
    printed().clear();
    ASSERT_EQ(0u, AnalyzeFlashImageFile(k24, file_of(two.build()).c_str(), 1));
    for (const char *l : {"Image Layout Table Info: ", "Signature: 0x544C495A", "Table Version: 0x5",
                          "Number of Entries: 3", "Number of Card Type: 2", "Image Version: 01.02.03",
                          "FFV Version: N/A", "Build Date: 12/31/2021", "Region Type: 0x7", "Version Major: 01",
                          "Region Type: 0x1", "Version Major: 09", "======== CardType List (0x1)======",
                          "======== CardType List (0x2)=========", "Subsystem Device ID: 0x1111\n",
                          "Subsystem Device ID: 0x0024\n", "Vendor ID: 0xF5C1"})
        EXPECT_TRUE(printed_line(l)) << l;

    // Verbose without a member of the adapter's ids: incompatible.
    Image none = two;
    none.lists = {CardList{1, {card(ZDEV_64G_T1, ZASTREL_PCI_VENDOR_ID, kTulpSsdid)}}};
    SubsysInfoRecord ids;
    memset(&ids, 0, sizeof ids);
    ids.SubsysVendorId = ZASTREL_PCI_VENDOR_ID;
    ids.SubsysDeviceId = 0x4444;
    Bytes b = none.build();
    FlashComponentVersions rec;
    memset(&rec, 0, sizeof rec);
    EXPECT_EQ(520u, ReadFlashImageILT(b.data(), &ids, &rec, 1, (uint32_t)b.size()));
    EXPECT_EQ(520u, ReadFlashImageILT(b.data(), &ids, &rec, 0, (uint32_t)b.size()));
    ids.SubsysDeviceId = kTulpSsdid;
    EXPECT_EQ(0u, ReadFlashImageILT(b.data(), &ids, &rec, 1, (uint32_t)b.size()));
    EXPECT_EQ(450u, ReadFlashImageILT(b.data(), &ids, &rec, 1, 40)); // entries past the image
    EXPECT_EQ(520u, ReadFlashImageILT(nullptr, &ids, &rec, 1, 0));
}

TEST(ImageSetRegions, CopiesInTheSecondSet)
{
    struct Case {
        uint32_t region, set, want;
    } cases[] = {
        {0x96, 2, 0x96},   {0x9E, 2, 0x9F},   {0x124, 1, 0x124}, {0x124, 2, 0x124}, {0x07, 2, 0x09},
        {0x07, 1, 0x07},   {0x11, 2, 0x0A},   {0x13, 2, 0x107},  {0xBA, 2, 0x10B},  {0x01, 3, 0x02},
        {0x103, 2, 0x10A}, {0x102, 0, 0x109}, {0xD3, 2, 0xF0},   {0x9E, 1, 0x9E},
    };
    for (const Case &c : cases) {
        uint32_t out = 0;
        EXPECT_EQ(c.want, GetActiveRegionNumber(c.region, &out, c.set)) << std::hex << c.region << " " << c.set;
        EXPECT_EQ(c.want, out);
    }
}

TEST_F(ImageAnalysisTest, ImageStatusMaskAndTheActiveCopy)
{
    set_blob(FENOK, "0x95", status_record(1, 1, "0xFACEFADE"));
    reuse();
    CoreDevice *tulp = open_dev(T1);
    CoreDevice *fenok = open_dev(F1);
    CoreDevice *k24 = open_dev(P24);
    uint8_t mask = 9;
    EXPECT_EQ(0u, GetAdapterImageStatusMask(tulp, 1, &mask));
    EXPECT_EQ(1, mask);
    EXPECT_EQ(0u, GetAdapterImageStatusMask(tulp, 2, &mask));
    EXPECT_EQ(0, mask);
    EXPECT_EQ(0u, GetAdapterImageStatusMask(fenok, 1, &mask));
    EXPECT_EQ(1, mask);
    EXPECT_EQ(7u, GetAdapterImageStatusMask(k24, 1, &mask));
    EXPECT_EQ(8u, GetAdapterImageStatusMask(nullptr, 1, &mask));
    uint32_t out = 0;
    EXPECT_EQ(0u, GetActiveRegionNumberFromHBA(tulp, 0x07, &out));
    EXPECT_EQ(0x07u, out);
    EXPECT_EQ(8u, GetActiveRegionNumberFromHBA(nullptr, 0x07, &out));

    // The primary inactive: the second copy; a record of the other
    // family's signature is invalid and maps to the first.
    set_blob(TULP, "0x95", status_record(0, 3));
    set_blob(FENOK, "0x95", status_record(1, 1, "0xFACEFADF"));
    reuse();
    tulp = open_dev(T1);
    fenok = open_dev(F1);
    EXPECT_EQ(0u, GetActiveRegionNumberFromHBA(tulp, 0x07, &out));
    EXPECT_EQ(0x09u, out);
    EXPECT_EQ(22u, GetAdapterImageStatusMask(fenok, 1, &mask));
    EXPECT_EQ(22u, GetActiveRegionNumberFromHBA(fenok, 0x01, &out));
    EXPECT_EQ(0x01u, out);
}

} // namespace
