// The active-set switch, the boot code repair, the layout table's version,
// the active-region display and the simulated driver's active set that
// follows the image-status records.
#include "flashupdate/image_sets.h"
#include "image_sets_fixture.h"

namespace {

class ActiveSetTest : public ImageSetTest {
protected:
    void listen_both()
    {
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { printed().push_back(l); });
    }

    static ImageStatusRecord record_of(const CoreDevice *d, uint32_t code)
    {
        std::vector<uint8_t> b(0x10000);
        EXPECT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, b.data(), (uint32_t)b.size(), code), 0u);
        ImageStatusRecord r;
        memcpy(&r, b.data(), sizeof r);
        return r;
    }

    static uint8_t reported_global(const CoreDevice *d)
    {
        ActiveRegionsInfo info;
        memset(&info, 0, sizeof info);
        EXPECT_EQ(SDGetActiveRegions(d->DeviceHandle, 0, &info), 0u);
        return info.ActiveGlobalRegions;
    }
};

TEST_F(ActiveSetTest, SecondarySetOnTheNewestFamily)
{
    CoreDevice *d = open_dev(T1);
    listen_both();
    EXPECT_EQ(0u, SetAdapterActiveRegion(d, 2, 0));
    EXPECT_EQ((std::vector<int>{0x96, 0x95}), written("FU0027"));
    ImageStatusRecord on = record_of(d, 0x96), off = record_of(d, 0x95);
    uint16_t generation = on.Generation;
    EXPECT_EQ(1, on.Flags & 1);
    EXPECT_EQ(4, generation);
    EXPECT_EQ(0, off.Flags & 1);
    std::vector<std::string> want = {
        "Updating Adapter Secondary Image Status... ", "Success", "Verifying Secondary Image Status data... ",
        "Success", "Updating Adapter Primary Image Status... ", "Success",
        "Verifying Primary Image Status data... ", "Success"};
    EXPECT_EQ(want, printed());

    // The driver keeps reporting the running set until it starts again.
    EXPECT_EQ(1, reported_global(d));
    unload();
    d = open_dev(T2);
    EXPECT_EQ(2, reported_global(d));

    // Or until a region is activated: back to the primary set.
    EXPECT_EQ(0u, SetAdapterActiveRegion(d, 1, 0));
    EXPECT_EQ(2, reported_global(d));
    {
        XovLibLock lock(false);
        ASSERT_EQ(0u, xovfcapi_reset_region(xovfcapi_get_pdb_from_user_handle(d->DeviceHandle), 1));
    }
    EXPECT_EQ(1, reported_global(d));
}

TEST_F(ActiveSetTest, RefusalsAndFailures)
{
    // A failed image-status write.
    desc_["faults"]["callbacks"] = {{{"id", 22}, {"region", 0x96}, {"status", 6}}};
    reuse();
    CoreDevice *tulp = open_dev(T1);
    CoreDevice *fenok = open_dev(F1);
    CoreDevice *k24 = open_dev(P24);
    listen_both();
    EXPECT_EQ(203u, SetAdapterActiveRegion(tulp, 2, 0));
    EXPECT_TRUE(printed_line("Failed"));
    EXPECT_FALSE(printed_line("Verifying Secondary Image Status data... "));

    // The auxiliary selector below kind 27, and kinds below 25.
    printed().clear();
    EXPECT_EQ(121u, SetAdapterActiveRegion(fenok, 1, 1));
    EXPECT_TRUE(printed_line("Operation not supported or disabled with current HBA 2 (ZF3201-FU)!"));
    EXPECT_EQ(121u, SetAdapterActiveRegion(k24, 2, 0));
    EXPECT_TRUE(journal("FU0025").empty());
    EXPECT_EQ(8u, SetAdapterActiveRegion(nullptr, 1, 0));

    CoreDevice vport = *tulp;
    vport.DeviceNodeProperty.PortInterfaceType = 3;
    printed().clear();
    EXPECT_EQ(286u, SetAdapterActiveRegion(&vport, 2, 0));
    EXPECT_EQ(286u, FixAdapterOptionRomBootCode(&vport));
    EXPECT_TRUE(printed_line("Option is not available with virtual port HBA (21:00:00:0a:f5:c1:27:00)!"));
}

TEST_F(ActiveSetTest, KindsTwentyFiveAndTheAuxiliaryStatus)
{
    set_blob(FENOK, "0x95", status_record(1, 1, "0xFACEFADE"));
    set_blob(FENOK, "0x96", status_record(0, 0, "0xFACEFADE"));
    reuse();
    CoreDevice *tulp = open_dev(T1);
    CoreDevice *fenok = open_dev(F1);
    // Kind 25 takes the image-status update's result.
    EXPECT_EQ(0u, SetAdapterActiveRegion(fenok, 2, 0));
    EXPECT_EQ((std::vector<int>{0x96, 0x95}), written("FU0025"));
    // The primary requested: the set the adapter runs stays active.
    EXPECT_EQ(0u, SetAdapterActiveRegion(tulp, 1, 0));
    EXPECT_EQ(1, record_of(tulp, 0x95).Flags & 1);

    listen_both();
    printed().clear();
    EXPECT_EQ(0u, SetAdapterActiveRegion(tulp, 0, 1));
    std::vector<int> w = written("FU0027");
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ((std::vector<int>{0x125, 0x126}), std::vector<int>(w.end() - 2, w.end()));
    EXPECT_EQ("Updating Adapter Secondary Aux Image Status... ", printed().front());
    EXPECT_TRUE(printed_line("Verifying Primary Aux Image Status data... "));

    // XML: a success emits nothing of the progress.
    printed().clear();
    bXmlOutPut = 1;
    EXPECT_EQ(0u, SetAdapterActiveRegion(tulp, 2, 0));
    bXmlOutPut = 0;
    EXPECT_FALSE(printed_line("Success"));
}

TEST_F(ActiveSetTest, BootCodeRepairChoosesTheActiveSet)
{
    struct Case {
        const char *name;
        size_t adapter;
        json primary;
        int want_region;
    } cases[] = {
        {"kind 27 primary active", TULP, status_record(1, 3), 0x07},
        {"kind 27 primary inactive", TULP, status_record(0, 3), 0x09},
        {"kind 25 primary inactive", FENOK, status_record(0, 1, "0xFACEFADE"), 0x09},
        {"kind 25 record invalid", FENOK, status_record(0, 1, "0xFACEFADF"), 0x07},
    };
    for (const Case &c : cases) {
        set_blob(c.adapter, "0x95", c.primary);
        uint16_t device = c.adapter == TULP ? ZDEV_64G_T1 : ZDEV_32G_F1;
        set_blob_bytes(c.adapter, "0x07", boot_chain(device));
        set_blob_bytes(c.adapter, "0x09", boot_chain(device));
        reuse();
        CoreDevice *d = open_with_ids(c.adapter == TULP ? T1 : F1);
        EXPECT_EQ(0u, FixAdapterOptionRomBootCode(d)) << c.name;
        std::string serial = c.adapter == TULP ? "FU0027" : "FU0025";
        ASSERT_EQ(1u, journal(serial).size()) << c.name;
        EXPECT_EQ(c.want_region, journal(serial)[0].first) << c.name;
        EXPECT_EQ(0x20000u, journal(serial)[0].second) << c.name;
        free_devs();
    }
    EXPECT_EQ(0xFFFFFFFFu, FixAdapterOptionRomBootCode(nullptr));
}

TEST_F(ActiveSetTest, BootCodeRegionWrittenAtItsSize)
{
    desc_["adapters"][FENOK]["flash"]["size"] = "0x800000";
    flt_region(FENOK, 0x07)["start"] = "0x400000";
    flt_region(FENOK, 0x07)["size"] = "0x80000";
    set_blob_bytes(FENOK, "0x07", boot_chain(ZDEV_32G_F1, 4));
    reuse();
    CoreDevice *d = open_with_ids(F1);
    listen_both();
    EXPECT_EQ(0u, FixAdapterOptionRomBootCode(d));
    EXPECT_EQ((std::vector<std::pair<int, uint32_t>>{{0x07, 0x80000}}), journal("FU0025"));
    EXPECT_TRUE(printed_line("Updating Adapter FC Boot Code... "));
    EXPECT_TRUE(printed_line("Success"));

    // A write the adapter refuses.
    desc_["faults"]["callbacks"] = {{{"id", 22}, {"region", 0x07}, {"status", 6}}};
    reuse();
    d = open_with_ids(F1);
    EXPECT_EQ(34u, FixAdapterOptionRomBootCode(d));
}

TEST_F(ActiveSetTest, RepairOfEveryAdapterOncePerBoard)
{
    set_blob_bytes(TULP, "0x07", boot_chain(ZDEV_64G_T1));
    set_blob_bytes(FENOK, "0x07", boot_chain(ZDEV_32G_F1));
    set_blob(FENOK, "0x95", status_record(1, 1, "0xFACEFADE"));
    reuse();
    EXPECT_EQ(8u, FixAllAdaptersOptionRomBootCode());
    for (uint32_t i : {(uint32_t)T1, (uint32_t)T2, (uint32_t)F1})
        open_with_ids(i);
    EXPECT_EQ(0u, FixAllAdaptersOptionRomBootCode());
    EXPECT_EQ(1u, journal("FU0027").size());
    EXPECT_EQ(1u, journal("FU0025").size());
}

TEST_F(ActiveSetTest, LayoutTableVersion)
{
    // Region 0x1C of the board is its layout table itself.
    EXPECT_EQ(1, GetAdapterFlashLayoutVersion(open_dev(T1)));
    EXPECT_EQ(0, GetAdapterFlashLayoutVersion(open_dev(F1))); // no region 0x1C
    EXPECT_EQ(0, GetAdapterFlashLayoutVersion(nullptr));
}

TEST_F(ActiveSetTest, ActiveRegionDisplay)
{
    set_blob(FENOK, "0x95", status_record(0, 1, "0xFACEFADE"));
    set_blob(FENOK, "0x96", status_record(1, 5, "0xFACEFADE"));
    reuse();
    CoreDevice *tulp = open_dev(T1);
    CoreDevice *fenok = open_dev(F1);
    CoreDevice *k24 = open_dev(P24);
    EXPECT_EQ(-1, DisplayAdapterActiveRegions(k24));
    EXPECT_TRUE(printed_line("Command is not supported with current adapter!"));
    EXPECT_EQ(-1, DisplayAdapterActiveRegions(nullptr));

    printed().clear();
    EXPECT_EQ(0, DisplayAdapterActiveRegions(fenok));
    for (const char *l : {"Active Region: Secondary", "Active Generation Number: 5", "Active Fw: 2 "})
        EXPECT_TRUE(printed_line(l)) << l;
    EXPECT_FALSE(printed_line("Active FC Board Config: 1"));

    printed().clear();
    EXPECT_EQ(0, DisplayAdapterActiveRegions(tulp));
    for (const char *l : {"Active Region: Primary", "Active Generation Number: 3", "Active Fw: 1 ",
                          "Active FC Board Config: 1", "Active NVRAM/VPD: 1", "Active NPIV 0,1: 1",
                          "Active NPIV 2,3: 1", "Active NVMe Parameters: 1", "Tool ID: 0"})
        EXPECT_TRUE(printed_line(l)) << l;

    bXmlOutPut = 1;
    printed().clear();
    EXPECT_EQ(0, DisplayAdapterActiveRegions(fenok));
    for (const char *l : {"<Info>", "\t\t<Model>ZF3201-FU</Model>", "\t\t<ActiveRegion>Secondary</ActiveRegion>",
                          "\t\t<GenerationNo>5</GenerationNo>", "\t\t<ActiveFw>2</ActiveFw>",
                          "\t\t<ActiveFBC>0</ActiveFBC>", "\t\t<ActiveNPIV23>0</ActiveNPIV23>", "</Info>"})
        EXPECT_TRUE(printed_line(l)) << l;
    EXPECT_FALSE(printed_line("\t\t<ToolID>0</ToolID>"));
    printed().clear();
    EXPECT_EQ(0, DisplayAdapterActiveRegions(tulp));
    EXPECT_TRUE(printed_line("\t\t<ActiveNVMeParameters>1</ActiveNVMeParameters>"));
    EXPECT_TRUE(printed_line("\t\t<ToolID>0</ToolID>"));
    bXmlOutPut = 0;
}

TEST(TulpImageStatusHeader, ResetFillsSignatureAndChecksum)
{
    uint8_t rec[16];
    memset(rec, 0x33, sizeof rec);
    resetTulpImageStatusHeader(rec, 1, 0);
    EXPECT_EQ(1, rec[0]);
    EXPECT_EQ(1, rec[1]);
    EXPECT_EQ(0xFACEFADFu, get32(rec + 12));
    uint32_t sum = 0;
    for (int i = 0; i < 16; i += 4)
        sum += get32(rec + i);
    EXPECT_EQ(0u, sum);
    memset(rec, 0x33, sizeof rec);
    resetTulpImageStatusHeader(rec, 2, 1);
    EXPECT_EQ(0x33, rec[0]);
    EXPECT_EQ(0xFACEFAEDu, get32(rec + 12));
    resetTulpImageStatusHeader(nullptr, 1, 0);
}

} // namespace
