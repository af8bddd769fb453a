// The adapter tree built from the simulated adapters of
// tests/fixtures/zelta-tree.json: grouping, device copies, version texts,
// the VPD walk, and the lookups and tables beside them.
#include <fcm/zastrel_ids.h>

#include "../../src/flashupdate/flashupdate.h"
#include "zelta_sim_fixture.h"

namespace {

class Tree : public ZeltaSimTest {
  protected:
    // Initializes the library over desc, from a fresh load of the access
    // library so that the simulated driver reads desc anew.
    void initialize_over(const json &desc)
    {
        ZELTA_Uninitialize();
        {
            XovLibLock lock(true);
            if (load_library_done)
                xovfcapi_unload_lib();
        }
        use(desc);
        ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
        ASSERT_NE(nullptr, ZELTA_GetAdapterList());
    }

    static AdapterEntry *adapter(const char *serial)
    {
        for (AdapterEntry *a = ZELTA_GetAdapterList()->pFirst; a != nullptr; a = a->pNext)
            if (std::string(a->SerialNumber) == serial)
                return a;
        return nullptr;
    }

    // The 64G adapter without its memo block and with a VPD of these
    // bytes in the VPD region of its first port (PCI function 1).
    static json with_vpd(const json &vpd_blob)
    {
        json desc = fixture("zelta-tree.json");
        json &flash = desc["adapters"][0]["flash"];
        flash["blobs"] = json::array({vpd_blob});
        return desc;
    }
};

const char *kA1 = "21:00:00:0a:f5:c1:81:01";
const char *kA2 = "21:00:00:0a:f5:c1:81:02";
const char *kVPort = "29:00:00:0a:f5:c1:81:02";
const char *kB1 = "21:00:00:0a:f5:c1:60:01";

std::string text(const char *field, size_t n) { return std::string(field, strnlen(field, n)); }

} // namespace

TEST_F(Tree, GroupedBySerialNumberPciAddressAndPortName)
{
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    AdapterEntryList *root = ZELTA_GetAdapterList();
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(2u, root->Count);
    EXPECT_EQ(root->pFirst->pNext, root->pLast);
    EXPECT_EQ(nullptr, root->pLast->pNext);

    // Adapter ZCD0100: its two ports in device-list order, the virtual
    // port behind its physical port 0.
    AdapterEntry *a = root->pFirst;
    EXPECT_STREQ("ZCD0100", a->SerialNumber);
    ASSERT_EQ(2u, a->pPhyPortList->Count);
    PhyPortEntry *p1 = a->pPhyPortList->pFirst, *p0 = p1->pNext;
    EXPECT_EQ(p0, a->pPhyPortList->pLast);
    EXPECT_EQ(1u, p1->PortNumber);
    EXPECT_EQ(0u, p0->PortNumber);
    EXPECT_EQ(0x81u, p1->BusNumber);
    ASSERT_EQ(1u, p1->pProtocolList->Count);
    ASSERT_EQ(2u, p0->pProtocolList->Count);
    ProtocolEntry *a1 = p1->pProtocolList->pFirst, *a2 = p0->pProtocolList->pFirst, *vp = a2->pNext;
    EXPECT_EQ(kA1, wwn(a1->WWPN));
    EXPECT_EQ("20:00:00:0a:f5:c1:81:01", wwn(a1->WWNN));
    EXPECT_EQ(kA2, wwn(a2->WWPN));
    EXPECT_EQ(kVPort, wwn(vp->WWPN));
    EXPECT_EQ("28:00:00:0a:f5:c1:81:02", wwn(vp->WWNN));
    EXPECT_EQ(vp, p0->pProtocolList->pLast);
    EXPECT_EQ(1u, a1->FunctionNumber);
    EXPECT_EQ(0u, vp->FunctionNumber);
    EXPECT_EQ(3u, vp->ZeltaDevice.DeviceNodeProperty.PortInterfaceType);

    // Adapter ZCD0900: one port seeing two targets.
    AdapterEntry *b = root->pLast;
    EXPECT_STREQ("ZCD0900", b->SerialNumber);
    ASSERT_EQ(1u, b->pPhyPortList->Count);
    EXPECT_EQ(0x60u, b->pPhyPortList->pFirst->BusNumber);
    ProtocolEntry *b1 = b->pPhyPortList->pFirst->pProtocolList->pFirst;
    EXPECT_EQ(kB1, wwn(b1->WWPN));

    // Every protocol entry holds a copy of its own device record, which
    // finds the live record again by its names.
    for (ProtocolEntry *e : {a1, a2, vp, b1}) {
        const ZeltaDevice &z = e->ZeltaDevice;
        EXPECT_EQ(wwn(e->WWPN), wwn(z.DevicePortProperty.WWPN));
        EXPECT_EQ(wwn(e->WWNN), wwn(z.DeviceNodeProperty.WWNN));
        EXPECT_EQ(ZELTA_PROTOCOL_FC, e->ProtocolType);
        CoreDevice *live = GetNLXDevice(&z);
        ASSERT_NE(nullptr, live) << wwn(e->WWPN);
        EXPECT_EQ(wwn(e->WWPN), wwn(live->DevicePortProperty.WWPN));
        EXPECT_EQ(live->DeviceHandle, z.DeviceHandle);
        EXPECT_EQ(live->DeviceInstance, z.Instance);
        EXPECT_EQ(0, memcmp(live->DeviceCurrentNVRAM, z.DeviceCurrentNVRAM, sizeof(z.DeviceCurrentNVRAM)));
        EXPECT_EQ(0u, z.MpiConfigCached);
    }

    // The target copies: own lists with previous pointers.
    const ZeltaTargetList &tl = b1->ZeltaDevice.TargetList;
    ASSERT_EQ(2u, tl.Count);
    ZeltaTarget *t0 = tl.pFirst, *t1 = tl.pLast;
    EXPECT_EQ(t1, t0->pNext);
    EXPECT_EQ(nullptr, t0->pPrev);
    EXPECT_EQ(t0, t1->pPrev);
    EXPECT_EQ("50:0a:f5:c1:00:00:a0:01", wwn(t0->DiscTargetProperty.WWPN));
    EXPECT_EQ("50:0a:f5:c1:00:00:b0:01", wwn(t1->DiscTargetProperty.WWPN));
    ASSERT_EQ(2u, t0->LunList.Count);
    EXPECT_EQ(0u, t0->LunList.pFirst->LunID);
    EXPECT_EQ(2u, t0->LunList.pLast->LunID);
    EXPECT_EQ(t0->LunList.pFirst, t0->LunList.pLast->pPrev);
    EXPECT_EQ(1u, vp->ZeltaDevice.TargetList.Count);
    CoreDevice *live = GetNLXDevice(&b1->ZeltaDevice);
    EXPECT_NE(reinterpret_cast<void *>(live->TargetHead), reinterpret_cast<void *>(t0));

    // A record whose names no device has finds nothing.
    ZeltaDevice other = b1->ZeltaDevice;
    other.DevicePortProperty.WWPN[7] ^= 0xFF;
    EXPECT_EQ(nullptr, GetNLXDevice(&other));
    EXPECT_EQ(nullptr, GetNLXDevice(nullptr));
}

TEST_F(Tree, AdapterIdentityAndVersionTexts)
{
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    AdapterEntry *a = adapter("ZCD0100"), *b = adapter("ZCD0900");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // 64G: versions from the node record, the image version from the
    // flash memo block.
    EXPECT_EQ(2u, a->AdapterType);
    EXPECT_EQ("Zastrel", text(a->Manufacturer, 80));
    EXPECT_EQ(ZASTREL_PCI_VENDOR_ID, a->VendorID);
    EXPECT_EQ(ZASTREL_PCI_VENDOR_ID, a->SubVendorID);
    EXPECT_EQ(1u, a->SubSystemID);
    EXPECT_EQ(0x81u, a->PciBusNumber);
    EXPECT_EQ(2u, a->ChipRevision);
    EXPECT_STREQ("ZT6402", a->AdapterModel);
    EXPECT_STREQ("9.12.01 (FW)", a->FirmwareVersion);
    EXPECT_STREQ("3.64", a->FlashBIOSVersion);
    EXPECT_STREQ("4.12", a->FCodeVersion);
    EXPECT_STREQ("7.05", a->EFIVersion);
    EXPECT_STREQ("9.12.01", a->FlashFirmwareVersion);
    EXPECT_STREQ("12.04.07", a->FlashMultiBootVersion);
    EXPECT_STREQ("", a->ReservedVersion);
    // 8G: the image version from the firmware region's version block.
    EXPECT_EQ(2u, b->AdapterType);
    EXPECT_STREQ("ZE0802", b->AdapterModel);
    EXPECT_STREQ("8.07.00", b->FirmwareVersion);
    EXPECT_STREQ("2.10", b->FlashBIOSVersion);
    EXPECT_STREQ("", b->FCodeVersion);
    EXPECT_STREQ("", b->EFIVersion);
    EXPECT_STREQ("8.07.00", b->FlashFirmwareVersion);
    EXPECT_STREQ("5.03.17", b->FlashMultiBootVersion);
}

TEST_F(Tree, MultiBootVersionFromTheVpdWhenTheMemoBlockIsMissing)
{
    struct Case {
        json keywords;
        const char *mbi;
    } cases[] = {
        {json::array({{"PN", "ZT6402"}, {"V9", "  07.02.05  "}, {"VV", "FFV08.05.07"}}), "FFV08.05.07"},
        {json::array({{"VV", "FFV08.05.07"}, {"RM", " 070205 "}}), "070205"},
        {json::array({{"PN", "ZT6402"}, {"SN", "ZCD0100"}}), ""},
        {json::array({{"V9", std::string(40, '7')}}), "7777777777777777777777777777777"},
    };
    for (const Case &c : cases) {
        json blob = {{"region", 22}, {"offset", 0}, {"content", {{"kind", "vpd"}, {"id", "ZT6402 64G"},
                                                                 {"keywords", c.keywords}}}};
        initialize_over(with_vpd(blob));
        AdapterEntry *a = adapter("ZCD0100");
        ASSERT_NE(nullptr, a);
        EXPECT_STREQ(c.mbi, a->FlashMultiBootVersion) << c.keywords.dump();
        // The other adapter keeps its own.
        EXPECT_STREQ("5.03.17", adapter("ZCD0900")->FlashMultiBootVersion);
    }
}

TEST_F(Tree, VpdFieldRunningPastTheBufferIsNotRead)
{
    // A 512-byte VPD from the adapter whose last field claims 200 bytes
    // with 13 left: the walk stops there and keeps what it read before.
    std::vector<uint8_t> vpd(512, 0);
    const uint8_t head[] = {0x82, 2, 0, 'Z', 'T', 0x90, 0, 0, 'V', '9', 8, '0', '1', '.', '0', '2', '.', '0', '3'};
    memcpy(vpd.data(), head, sizeof(head));
    vpd[496] = 'V';
    vpd[497] = 'V';
    vpd[498] = 200;
    memset(&vpd[499], 'X', 13);
    std::string hex;
    for (uint8_t b : vpd) {
        char h[4];
        snprintf(h, sizeof(h), "%02x ", b);
        hex += h;
    }
    initialize_over(with_vpd({{"region", 22}, {"offset", 0}, {"hex", hex}}));
    EXPECT_STREQ("01.02.03", adapter("ZCD0100")->FlashMultiBootVersion);
}

TEST(PrintVPD, EveryFieldIsBoundedByTheBuffer)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> vpd;
        const char *mbi;
    } cases[] = {
        {"later field wins", {0x90, 0, 0, 'V', '9', 3, '1', '.', '2', 'V', 'V', 2, 'A', 'B'}, "AB"},
        {"end tag stops", {'R', 'M', 3, ' ', '5', ' ', 0x78, 'V', '9', 1, '6'}, "5"},
        {"field past the end", {'V', '9', 1, '4', 'V', 'V', 9, 'x', 'x'}, "4"},
        {"identifier past the end", {0x82, 0x00, 0x10, 'Z', 'T', 'V', '9', 1, '4'}, ""},
        {"identifier stepped over", {0x82, 2, 0, 'V', '9', 'R', 'M', 1, '8'}, "8"},
        {"header cut at the end", {'V', '9', 1, '4', 'V', 'V'}, "4"},
        {"padding steps by three", {0, 0, 0, 'V', '9', 1, '3', 0, 0}, "3"},
    };
    for (const Case &c : cases) {
        memset(g_multibootVersion, 0, sizeof(g_multibootVersion));
        // A heap block of exactly the VPD's size: a read past it is caught.
        std::unique_ptr<uint8_t[]> buf(new uint8_t[c.vpd.size()]);
        memcpy(buf.get(), c.vpd.data(), c.vpd.size());
        PrintVPD(buf.get(), (uint32_t)c.vpd.size());
        EXPECT_STREQ(c.mbi, g_multibootVersion) << c.name;
    }
    PrintVPD(nullptr, 10);
}

TEST(TreeTables, ChipKindsFunctionTypesAndVpdGate)
{
    struct Case {
        uint16_t id;
        uint32_t kind, core_kind, function, gb8;
    } cases[] = {
        {ZDEV_64G_T1, 27, 27, 2, 0},      {ZDEV_64G_SINGLE, 12, 27, 2, 0}, {ZDEV_64G_T3X, 12, 27, 2, 0},
        {ZDEV_8G_A, 12, 12, 2, 1},        {ZDEV_8G_B, 12, 12, 2, 0},       {ZDEV_2G_OEM_B, 7, 7, 1, 0},
        {ZDEV_CNA_G3_FC, 21, 21, 7, 0},   {ZDEV_CNA_G2_A, 16, 16, 6, 0},   {0x1234, 12, 12, 6, 0},
    };
    for (const Case &c : cases) {
        CoreDevice *d = static_cast<CoreDevice *>(CoreZMalloc(sizeof(CoreDevice)));
        d->DeviceChipProperty.DeviceId = c.id;
        EXPECT_EQ(c.kind, GetKZPType(d)) << std::hex << c.id;
        EXPECT_EQ(c.core_kind, CoreGetKZPType(d)) << std::hex << c.id;
        EXPECT_EQ(c.function, GetAdapterFunctionType(c.id)) << std::hex << c.id;
        EXPECT_EQ(c.gb8, GetKZP8GbType(d)) << std::hex << c.id;
        EXPECT_EQ(c.kind > 7 ? 1u : 0u, GetKZP4GbOrNewerType(d)) << std::hex << c.id;
        if (c.kind < 8) {
            EXPECT_EQ(1u, GetHBAVPDData2(d)); // no VPD read below kind 8
        }
        CoreFree(d);
    }
    EXPECT_EQ(0u, GetKZPType(nullptr));
    EXPECT_EQ(1u, GetHBAVPDData2(nullptr));
}

TEST(TreeRecords, SerialNumberLookupIgnoresCaseAndFreeingNullDoesNothing)
{
    AdapterEntryList *root = core_CreateAdapterEntryList();
    ASSERT_NE(nullptr, root);
    for (const char *sn : {"ZCD0100", "abc9"}) {
        AdapterEntry *a = core_CreateAdapterEntry();
        ASSERT_NE(nullptr, a);
        snprintf(a->SerialNumber, sizeof(a->SerialNumber), "%s", sn);
        if (root->pLast != nullptr)
            root->pLast->pNext = a;
        else
            root->pFirst = a;
        root->pLast = a;
        root->Count++;
    }
    EXPECT_EQ(root->pFirst, FindAdapterEntryUsingSerialNo(root, "zcd0100"));
    EXPECT_EQ(root->pLast, FindAdapterEntryUsingSerialNo(root, "ABC9"));
    EXPECT_EQ(nullptr, FindAdapterEntryUsingSerialNo(root, "ZCD01"));
    EXPECT_EQ(nullptr, FindAdapterEntryUsingSerialNo(nullptr, "ABC9"));
    EXPECT_STREQ("", root->pFirst->FlashMultiBootVersion);
    EXPECT_EQ(0u, core_FreeAdapterList(root));
    EXPECT_EQ(0u, core_FreeAdapterList(nullptr));
    EXPECT_EQ(0u, core_FreePhyPortList(nullptr));
    EXPECT_EQ(0u, core_FreeProtocolList(nullptr));
}
