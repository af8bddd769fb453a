// The VPD, version and adapter information elements of the XML report.
#include <fstream>

#include "flashupdate/flashupdate.h"
#include "xml2_fixture.h"

namespace {

class XmlVpd : public Xml2Test {
protected:
    // A VPD image: identifier, a read-only section of the fields, and the
    // end tag unless told otherwise.
    static std::vector<uint8_t> image(const std::string &id, std::initializer_list<std::pair<const char *, const char *>> fields,
                                      bool end = true)
    {
        // The identifier's length takes two bytes, low byte first: the text ID gives 82 02 00 and
        // then its two characters.
        std::vector<uint8_t> v = {0x82, (uint8_t)id.size(), (uint8_t)(id.size() >> 8)};
        v.insert(v.end(), id.begin(), id.end());
        std::vector<uint8_t> body;
        for (const auto &f : fields) {
            // A field is two keyword characters, one length byte and the data, so SN with S1
            // becomes S, N, 2, S, 1. A value can hold at most 255 bytes.
            body.push_back((uint8_t)f.first[0]);
            body.push_back((uint8_t)f.first[1]);
            body.push_back((uint8_t)strlen(f.second));
            body.insert(body.end(), f.second, f.second + strlen(f.second));
        }
        v.push_back(0x90);
        // Only the low length byte is filled in and the high one stays 0, so all fields together
        // must stay within 255 bytes, counting 3 extra bytes per field.
        v.push_back((uint8_t)body.size());
        v.push_back(0);
        v.insert(v.end(), body.begin(), body.end());
        if (end)
            v.push_back(0x78);
        // Zeros fill the image up to 512 bytes. Without the end tag the walk meets this padding
        // after the last field.
        v.resize(512, 0);
        return v;
    }
};

TEST_F(XmlVpd, PortVpdInBothForms)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    EXPECT_EQ(XML_EmitHbaVPDInfo(d[0], 1, 1), 0u);
    expect_doc("vpd-first.xml");
    bXmlOutPut2 = 1;
    // The same function is called again and the global flag alone switches the form. expect_doc
    // has already cleared the first document.
    EXPECT_EQ(XML_EmitHbaVPDInfo(d[0], 1, 1), 0u);
    expect_doc("vpd-second.xml");
}

// The second port's identifier has 43 characters and its image no end tag.
TEST_F(XmlVpd, IdentifierLengthAndEndTagDecideTheResult)
{
    std::vector<CoreDevice *> d = list_ports({T1});
    // The first form reports this image as corrupted with 161. The second answers 160, and its
    // text carries status 0 because the read itself succeeded. HBA 2 in both messages is the
    // instance of T1.
    EXPECT_EQ(XML_EmitHbaVPDInfo(d[0], 1, 1), 161u);
    EXPECT_NE(joined(printed()).find("<ErrorMsg> VPD of HBA 2 might be corrupted! </ErrorMsg>"), std::string::npos);
    expect_parses(joined(printed()));
    printed().clear();
    EXPECT_EQ(XML_2_EmitHbaVPDInfo(d[0], 1, 1), 160u);
    EXPECT_NE(joined(printed()).find("Unable to read VPD of this HBA 2). Error=(x0) (No error)!"), std::string::npos);
    expect_parses(joined(printed()));
}

// A read the driver fails: the first form answers 160, the second the
// access library's status; both name it in the status text.
TEST_F(XmlVpd, FailedReadInBothForms)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    // The simulated driver reads its faults when the access library loads.
    unload();
    use(with_fault(desc_, {{"id", 21}, {"status", 6}}));
    // The record was listed before the unload and still carries its old handle. It is zeroed and
    // the port opened again, so that the read below reaches the driver with the fault.
    d[0]->DeviceHandle = 0;
    ASSERT_EQ(SDOpenDevice(T0, &d[0]->DeviceHandle), 0u);
    EXPECT_EQ(XML_EmitHbaVPDInfo(d[0], 1, 1), 160u);
    const std::string first = joined(printed());
    expect_parses(first);
    printed().clear();
    const uint32_t st = XML_2_EmitHbaVPDInfo(d[0], 1, 1);
    EXPECT_NE(st, 0u);
    EXPECT_NE(st, 160u);
    char text[160];
    // The expected text is built from the status the second form returned. Finding it in the first
    // form's output shows that this form names the real cause although it returns 160.
    snprintf(text, sizeof(text), "Unable to read VPD of this HBA 0). Error=(x%x) (%s)!", st, SDGetErrorString(st));
    EXPECT_NE(first.find(text), std::string::npos) << first;
    EXPECT_NE(joined(printed()).find(text), std::string::npos) << joined(printed());
    expect_parses(joined(printed()));
}

TEST_F(XmlVpd, ChipKindsBelowEightReadNothing)
{
    CoreDevice *old = bare_dev(ZDEV_2G_OEM_B); // kind 7
    EXPECT_EQ(XML_EmitHbaVPDInfo(old, 0, 0), 0u);
    // For the same old chip the first form returns 0 and the second 0xFFFFFFFF, yet both write an
    // element with an empty identifier. The output is not cleared in between, so the comparison
    // below holds two blocks.
    EXPECT_EQ(XML_2_EmitHbaVPDInfo(old, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(printed(), (std::vector<std::string>{"<VPD>", "\t\t<VPD ProductIdentifier=\"\"/>", "</VPD>", "<VPD>",
                                                   "\t\t<VPD ProductIdentifier=\"\"/>", "</VPD>"}));
    printed().clear();
    EXPECT_EQ(XML_EmitHbaVPDInfo(nullptr, 0, 0), 8u);
    EXPECT_NE(joined(printed()).find("Adapter not found!"), std::string::npos);
}

TEST_F(XmlVpd, WalkRows)
{
    struct Row {
        const char *what;
        uint16_t chip;
        std::vector<uint8_t> vpd;
        std::vector<std::string> lines;
    };
    // Each row is an image and the exact lines it gives. Where RV and RW carry data, the walk must
    // skip 3 and 5 bytes to find SN. V9, VV and RM yield one attribute and the first value, 1,
    // stays, since XML forbids repeating an attribute in an element. The last row has no
    // identifier tag at all.
    const Row rows[] = {
        {"old chip writes V1", ZDEV_4G_EXTRA, image("ID", {{"V1", "7.2"}, {"V3", "9.1"}}),
         {"\t\t<VPD ProductIdentifier=\"ID\"", "EFIDriverVersion=\"7.2\"", "FirmwareVersion=\"9.1\""}},
        {"newer chip drops V1", ZDEV_CNA_GEN1, image("ID", {{"V1", "7.2"}, {"V4", "1"}, {"PN", "P"}}),
         {"\t\t<VPD ProductIdentifier=\"ID\"", "\t\tPartNumber=\"P\""}},
        {"RV and RW step over their length", ZDEV_4G_EXTRA,
         image("ID", {{"RV", "\x11\x22\x33"}, {"RW", "xxxxx"}, {"SN", "S1"}}),
         {"\t\t<VPD ProductIdentifier=\"ID\"", "SerialNumber=\"S1\""}},
        {"repeated attribute once", ZDEV_4G_EXTRA, image("ID", {{"V9", "1"}, {"VV", "2"}, {"RM", "3"}}),
         {"\t\t<VPD ProductIdentifier=\"ID\"", "FlashImageVersion=\"1\""}},
        {"no end tag stops at the buffer's end", ZDEV_4G_EXTRA, image("ID", {{"YA", "tag"}}, false),
         {"\t\t<VPD ProductIdentifier=\"ID\"", "AssetTag=\"tag\""}},
        {"a field before the identifier", ZDEV_4G_EXTRA, {'F', 'N', 1, 'x', 0x78},
         {"\t\t<VPD ProductIdentifier=\"\"", "FRUNumber=\"x\""}},
    };
    for (const Row &r : rows) {
        printed().clear();
        std::vector<uint8_t> vpd = r.vpd;
        // The images from image() already have 512 bytes, so this pads only the hand-written one.
        // PrintVdpXML gets no length and must be given a full buffer.
        vpd.resize(512, 0);
        PrintVdpXML(bare_dev(r.chip), vpd.data());
        // The expected lines contain no closing mark: PrintVdpXML leaves the VPD element open for
        // its caller.
        EXPECT_EQ(printed(), r.lines) << r.what;
    }
}

TEST_F(XmlVpd, AllAdaptersKeepTheFirstFailure)
{
    // The failing port comes first; a later success must not hide it.
    list_ports({T1, T0});
    // T1 fails with 161 and T0 then succeeds. The result must stay 161, and no success status may
    // appear anywhere in the document.
    EXPECT_EQ(XML_EmitAllHBAsVPDData(), 161u);
    std::string doc = joined(printed());
    EXPECT_NE(doc.find("Unable to get VPD data for all HBAs!"), std::string::npos);
    EXPECT_EQ(doc.find("<Status> 0 </Status>"), std::string::npos);
    expect_parses(doc);
}

TEST_F(XmlVpd, AllAdaptersSkipOldChips)
{
    WexoDeviceList *l = GetMyDeviceList();
    CoreDevice *old = bare_dev(ZDEV_4G_OEM_B); // kind 9
    // The device goes straight onto the global list that the all-adapters writer walks. Being
    // skipped is not a failure, so the result is 0 with no VPD element.
    core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, old);
    EXPECT_EQ(XML_EmitAllHBAsVPDData(), 0u);
    EXPECT_EQ(joined(printed()).find("<VPD>"), std::string::npos);
    printed().clear();
    // Head, tail and count are reset together to keep the list consistent. A truly empty list
    // answers 8, unlike a list whose only adapter is skipped.
    l->DeviceHead = l->DeviceTail = nullptr;
    l->DeviceCount = 0;
    EXPECT_EQ(XML_EmitAllHBAsVPDData(), 8u);
    EXPECT_NE(joined(printed()).find("No compatible HBA(s) found in current system !"), std::string::npos);
}

// Versions at the component's place: major, minor, sub-minor.
FlashComponentVersions versions()
{
    FlashComponentVersions r;
    memset(&r, 0, sizeof(r));
    // Every component gets its own major number, so a value printed under the wrong name shows up.
    // With minor 2 and sub-minor 3, Bios reads 1.02.03 and FwPreload 10.02.03.
    const std::pair<uint8_t *, uint8_t> fields[] = {
        {r.Bios, 1},        {r.FCode, 2},         {r.Efi, 3},        {r.RiscFirmware, 4},
        {r.MpiFirmware, 5}, {r.MpiSoftRom, 6},    {r.PepFirmware, 7}, {r.PepSoftRom, 8},
        {r.PepBoardConfig, 9}, {r.FwPreload, 10}, {r.FcBoardConfig, 11}, {r.PcieSerdes, 12},
    };
    for (const auto &f : fields) {
        f.first[0] = f.second;
        f.first[1] = 2;
        f.first[2] = 3;
    }
    return r;
}

TEST_F(XmlVpd, FlashComponentVersionsOfTheNewestChip)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    // The hook replaces the adapter read and copies the whole structure into the caller's record,
    // which must be at least that large. Xml2Test clears the hooks before and after each test.
    xml2_hooks().flash_versions = [](CoreDevice *, uint8_t *rec) {
        FlashComponentVersions v = versions();
        memcpy(rec, &v, sizeof(v));
        return 0u;
    };
    report_hooks().memo = [](CoreDevice *, uint8_t *memo) {
        memo[16] = 6, memo[17] = 1, memo[18] = 2; // FFV
        memo[20] = 9, memo[21] = 8, memo[22] = 7; // MBI
        return 0u;
    };
    EXPECT_EQ(XML_EmitHbaFlashComponentsVersion(d[0], 1, 1), 0u);
    expect_doc("flash-versions.xml");
}

TEST_F(XmlVpd, FlashLinesByChipKind)
{
    // The hook fills in the record and still returns 5, so the test can check both the result and
    // the written lines.
    xml2_hooks().flash_versions = [](CoreDevice *, uint8_t *rec) {
        FlashComponentVersions v = versions();
        memcpy(rec, &v, sizeof(v));
        return 5u;
    };
    report_hooks().memo = [](CoreDevice *, uint8_t *) { return 1u; };
    struct Row {
        uint16_t chip;
        std::vector<std::string> extra;
    };
    // The record always holds all twelve versions, so the chip kind decides which are printed.
    // ZDEV_CNA_GEN1 gets only the four common lines.
    const Row rows[] = {
        {ZDEV_4G_EXTRA, {"\t\tPreloadFwWrea=\"10.02.03\""}},
        {ZDEV_16G_B, {"\t\tMpiFirmware=\"5.02.03\"", "\t\tPreloadFWArea=\"10.02.03\"", "\t\tFCBrdCfg=\"11.02.03\""}},
        {ZDEV_32G_F1,
         {"\t\tMpiFirmware=\"5.02.03\"", "\t\tPEPFirmware=\"7.02.03\"", "\t\tPEPBrdCfg=\"9.02.03\"",
          "\t\tPreloadFWArea=\"10.02.03\"", "\t\tFCBrdCfg=\"11.02.03\""}},
        {ZDEV_CNA_GEN1, {}},
    };
    for (const Row &r : rows) {
        printed().clear();
        // The read's failure is the result; the lines are written anyway.
        EXPECT_EQ(XML_EmitHbaFlashComponentsVersion(bare_dev(r.chip), 0, 0), 5u) << r.chip;
        std::vector<std::string> want = {"<Flash>", "<Info ", "\t\tBios=\"1.02.03\"", "\t\tFCode=\"2.02.03\"",
                                         "\t\tEFI=\"3.02.03\"", "\t\tRiscFirmware=\"4.02.03\""};
        // The extra lines belong between RiscFirmware and the closing mark. The comparison covers
        // order as well as content, so a line too many also fails.
        want.insert(want.end(), r.extra.begin(), r.extra.end());
        want.push_back(" />");
        want.push_back("</Flash>");
        std::vector<std::string> got = printed();
        // Chip kind 12 asks the firmware for its multi-boot version.
        got.erase(std::remove_if(got.begin(), got.end(), [](const std::string &l) { return l.find("MBI") != std::string::npos; }),
                  got.end());
        EXPECT_EQ(got, want) << r.chip;
    }
}

TEST_F(XmlVpd, AllAdaptersFlashOncePerAdapterAndFirstFailureKept)
{
    std::vector<CoreDevice *> d = list_ports({T0, TV, T1, CNA});
    // The converged adapter's serial number differs from the first only in case.
    core_copy(d[3]->DeviceNodeProperty.SerialNumber, 32, "xml64c");
    uint32_t call = 0;
    // Only the first read fails, with 7. A further read would answer 0 and raise call above 1, so
    // the check on call shows that the four ports, whose serial numbers match when case is
    // ignored, count as one adapter.
    xml2_hooks().flash_versions = [&call](CoreDevice *, uint8_t *) { return ++call == 1 ? 7u : 0u; };
    EXPECT_EQ(XML_EmitAllHbasFlashComponentsVersion(), 7u);
    std::string doc = joined(printed());
    EXPECT_EQ(call, 1u);
    size_t first = doc.find("<Flash>");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(doc.find("<Flash>", first + 1), std::string::npos);
    EXPECT_NE(doc.find("Unable to get flash components version of all HBAs!"), std::string::npos);
    expect_parses(doc);
}

TEST_F(XmlVpd, AdapterInformationElements)
{
    std::vector<CoreDevice *> d = list_ports({T0, CNA});
    // The last argument selects the adapter's alias with 0 and the port's with 1. The angle
    // brackets in the first alias have to be escaped for the document to parse.
    ASSERT_EQ(SetAdapterAlias(d[0], "Lab <A>", 0), 0u);
    ASSERT_EQ(SetAdapterAlias(d[0], "Port One", 1), 0u);
    XML_EmitAliasInfo(d[0], 1, 0);
    expect_doc("alias-hba.xml");
    XML_EmitAliasInfo(d[0], 1, 1);
    expect_doc("alias-port.xml");
    XML_EmitGetSmartSANFCStatus(d[0], 0x101, 1, 1);
    expect_doc("smartsan.xml");
    // d[1] is the converged adapter's port, the second one listed above.
    EXPECT_EQ(XML_DisplayFCFPrimaryVLanIdSettings(d[1], 0x34, 257, 1, 1), 0u);
    expect_doc("fcf-vlan.xml");
    EXPECT_EQ(XML_EmitAllAdaptersPCIFunction(), 0u);
    expect_doc("pci-functions.xml");
    EXPECT_EQ(XML_EmitDisplayHbaMultibootVersion(d[0], "9.08.07", 1, 1), 0u);
    expect_doc("mbi-version.xml");
    // The image's version is written without a device: null is accepted here and the result is 0.
    EXPECT_EQ(XML_EmitDisplayImageMultibootVersion(nullptr, "1.2.3", 1), 0u);
    expect_doc("mbi-image.xml");
}

TEST_F(XmlVpd, SerdesTextAndFailures)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    EXPECT_EQ(XML_EmitReadAdaptersSerdesParams(d[0]), 700u);
    EXPECT_NE(joined(printed()).find("Unable to read serdes parameter!"), std::string::npos);
    expect_parses(joined(printed()));
    // Each output is a complete document, and two in a row would have two root elements and not
    // parse. The first is therefore cleared.
    printed().clear();
    // A null device gives 9 here, whereas the VPD writers answer 8.
    EXPECT_EQ(XML_DisplayFCFPrimaryVLanIdSettings(nullptr, 1, 1, 1, 1), 9u);
    EXPECT_NE(joined(printed()).find("No compatible HBA(s) found in current system !"), std::string::npos);
    expect_parses(joined(printed()));
}

} // namespace
