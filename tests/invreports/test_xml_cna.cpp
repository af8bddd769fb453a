// The converged-adapter, virtual-port, LUN-name, link status, thermal and
// PCI function elements of the XML report.
#include "xml2_fixture.h"

namespace {

// The tests fill records for the converged-adapter, virtual port, LUN, thermal and PCI emitters,
// call them and check return code and text together. Whole documents go through expect_doc, and
// smaller variations are compared as line lists, often cut out with between(). Several tests
// compare printed() exactly right after expect_doc without clearing it, so they depend on
// expect_doc leaving it empty. Preference text and the engine's version reply are supplied by the
// tests through prefs() and a hook.
class XmlCna : public Xml2Test {
protected:
    // Pause type and mask are the two arguments because they decide which pause lines are printed;
    // the other values stay fixed, so expected lines can be shared between rows.
    static CorvoParams params(uint32_t pause, uint32_t mask)
    {
        CorvoParams p;
        memset(&p, 0, sizeof(p));
        p.PortSelection = 1;
        p.PortType = 1;
        p.PauseType = pause;
        p.FCoECOS = 3;
        p.FirmwareUpdateTimeOut = 60;
        p.CorvoTimeOut = 90;
        p.RetryCount = 5;
        p.PriorityPauseMask = mask;
        p.FCoEConfig = 1;
        p.FCoEConfigMax = 1;
        p.FCMap[0] = 0x0e;
        p.FCMap[1] = 0xfc;
        p.FCMap[2] = 0x00;
        return p;
    }

    static std::vector<std::string> between(const std::string &open, const std::string &close)
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string &l : printed()) {
            // The order of the three checks keeps both tag lines out of the result: the end tag
            // stops collection before the push, and the start tag begins it after the push. If the
            // start tag is missing the result is empty; if the end tag is missing, collection runs
            // to the last line.
            if (l == close)
                in = false;
            if (in)
                out.push_back(l);
            if (l == open)
                in = true;
        }
        return out;
    }
};

TEST_F(XmlCna, CorvoParameters)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    // These keys switch on optional attributes. With no preferences, as in the first rows of the
    // next test, the attribute list ends at FCoECOS.
    prefs("node.corvo.params.fcmap.enable=1\nnode.corvo.params.retrycount.enable=1\n"
          "node.corvo.params.updatefwtimeout.enable=1\nnode.corvo.params.timeout.enable=1\n");
    // 0x1a is binary 00011010, with bits 1, 3 and 4 set, so the stored document covers a mask of
    // set and clear bits. The rows that print a mask below use 0.
    CorvoParams p = params(2, 0x1a);
    EXPECT_EQ(XML_EmitCorvoParametersSettingInfo(d[0], &p, 0, 1, 1), 0u);
    expect_doc("corvo-params.xml");
}

TEST_F(XmlCna, CorvoPauseMasksAndPreferenceKeys)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    struct Row {
        const char *prefs;
        uint32_t pause, mask;
        std::vector<std::string> lines;
    };
    // Mask lines belong to pause type 2: the first row passes 0x1a with type 1 and expects no
    // mask. An unlisted type such as 7 reads "Unknown". The closing slash moves to whichever
    // attribute is last, FCoECOS normally and CorvoTimeout once its key is enabled.
    const Row rows[] = {
        {"", 1, 0x1a,
         {"PortSelection=\"1\"", "PortType=\"Trunk\"", "PauseType=\"Standard Pause\"",
          "FCoEConfig=\"T11 Rev 0 Frame Format\"", "FCoECOS=\"3\"/>"}},
        {"", 2, 0,
         {"PortSelection=\"1\"", "PortType=\"Trunk\"", "PauseType=\"Prioriry Flow Control\"",
          "PriorityPauseMask=\"0x0\"", "PriorityPauseBitMask=\"0[ ] 1[ ] 2[ ] 3[ ] 4[ ] 5[ ] 6[ ] 7[ ] \"",
          "FCoEConfig=\"T11 Rev 0 Frame Format\"", "FCoECOS=\"3\"/>"}},
        {"node.corvo.params.timeout.enable=1\n", 7, 0,
         {"PortSelection=\"1\"", "PortType=\"Trunk\"", "PauseType=\"Unknown\"", "FCoEConfig=\"T11 Rev 0 Frame Format\"",
          "FCoECOS=\"3\"", "CorvoTimeout=\"90\"/>"}},
    };
    for (const Row &r : rows) {
        prefs(r.prefs);
        CorvoParams p = params(r.pause, r.mask);
        printed().clear();
        XML_EmitCorvoParametersSettingInfo(d[0], &p, 0, 0, 0);
        // The trailing space in "<Parameters " is part of the printed line. between() compares
        // whole lines, so without it nothing would be collected.
        EXPECT_EQ(between("<Parameters ", "</Corvo>"), r.lines) << r.pause;
    }
}

TEST_F(XmlCna, CorvoGeneralInformation)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    // The engine cannot be asked here: the version reads N/A.
    EXPECT_EQ(XML_EmitCorvoGenInfo(d[0], 0, 0), 0u);
    EXPECT_EQ(printed().back(), "</Corvo>");
    EXPECT_EQ(printed()[printed().size() - 2], "\t\tFirmwareVersion=\"N/A\" />");
    // Static storage lets the lambda below return this record's address without a capture, and
    // keeps the pointer valid for as long as the hook stays installed.
    static CorvoCmdStatus golden;
    golden.Status = 0;
    golden.GoldenImage = 1;
    // The version is read byte by byte and printed in decimal: 0x02, 0x0A, 0x03 gives "2.10.3".
    // GoldenImage adds the suffix.
    golden.FwVersion = 0x00020A03;
    xml2_hooks().corvo_version = [] { return &golden; };
    printed().clear();
    EXPECT_EQ(XML_EmitCorvoGenInfo(d[0], 0, 0), 0u);
    EXPECT_EQ(printed()[printed().size() - 2], "\t\tFirmwareVersion=\"2.10.3 (Golden)\" />");
    EXPECT_EQ(XML_EmitCorvoGenInfo(nullptr, 1, 1), 8u);
}

TEST_F(XmlCna, EngineLogs)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    // One log of two 8-byte entries, one of zero entries.
    std::vector<uint8_t> layout(4 + 2 * 28, 0);
    // Byte 0 of the four-byte header holds the number of logs. Descriptors of 28 bytes follow, so
    // the second one starts at 4 + 28 = 32 and the buffer is 60 bytes long.
    layout[0] = 2;
    const std::tuple<uint16_t, uint16_t, uint16_t, const char *> logs[] = {{8, 2, 8, "Trace"}, {9, 0, 8, "Empty"}};
    for (size_t i = 0; i < 2; i++) {
        size_t at = 4 + 28 * i;
        // Within a descriptor the ID is at offset 0, the entry count at 2, the entry size at 4 and
        // the name at 8. Writing just the low byte of each 16-bit field is enough because the
        // values are below 256 and the buffer starts as zeros.
        layout[at] = (uint8_t)std::get<0>(logs[i]);
        layout[at + 2] = (uint8_t)std::get<1>(logs[i]);
        layout[at + 4] = (uint8_t)std::get<2>(logs[i]);
        memcpy(&layout[at + 8], std::get<3>(logs[i]), strlen(std::get<3>(logs[i])));
    }
    ASSERT_EQ(BuildLogTableEntryList(layout.data(), (uint32_t)layout.size()), 0u);
    std::vector<uint8_t> data(4 + 16, 0);
    // The entries start after four leading bytes. The first text fills its 8 bytes exactly and has
    // no terminator, so its length must come from the entry size; it also holds characters that
    // XML has to escape. The second entry is nothing but blanks.
    memcpy(&data[4], "  ok <1>", 8);
    memset(&data[12], ' ', 8);
    EXPECT_EQ(XML_EmitPrintSpecificLogData(d[0], data.data(), 8, 1, 1), 0u);
    expect_doc("corvo-log.xml");
    // A log with no entries is still reported: the name line closes the element itself and no data
    // lines follow.
    EXPECT_EQ(XML_EmitPrintSpecificLogData(d[0], data.data(), 9, 0, 0), 0u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"<FCoELogs>", "\t\t<LogID ID=\"9\"", "\t\tLogName=\"Empty\"/>",
                                                   "</FCoELogs>"}));
    printed().clear();
    // The two refusals have their own codes: 1117 for an ID that is not in the table, 1116 for a
    // null data buffer.
    EXPECT_EQ(XML_EmitPrintSpecificLogData(d[0], data.data(), 3, 0, 0), 1117u);
    EXPECT_EQ(XML_EmitPrintSpecificLogData(d[0], nullptr, 8, 0, 0), 1116u);
    // The table built above is kept outside the test, so it is released here rather than left with
    // logs 8 and 9 for whatever runs next.
    FreeCorvoLogTableList();
}

TEST_F(XmlCna, VirtualPortEntry)
{
    std::vector<CoreDevice *> d = list_ports({T0, TV});
    CoreAdapter e;
    memset(&e, 0, sizeof(e));
    e.Instance = 1;
    e.vPortId = 2;
    core_copy(e.Model, sizeof(e.Model), "ZT6402-X2");
    core_copy(e.Description, sizeof(e.Description), "64Gb Fibre Channel virtual port");
    core_copy(e.SerialNo, sizeof(e.SerialNo), "XML64C");
    // The names and port ID are copied from the second listed port, so the hand-made entry agrees
    // with a port that is really in the list.
    memcpy(e.WWNN, d[1]->DeviceNodeProperty.WWNN, 8);
    memcpy(e.WWPN, d[1]->DevicePortProperty.WWPN, 8);
    memcpy(e.PortId, d[1]->DevicePortProperty.PortId, 3);
    e.vSANId = 0xFFFF;
    EXPECT_EQ(XML_EmitVirtualPortInfo(&e, 1, 1), 0u);
    expect_doc("vport.xml");
    // Two ports are listed, so instance 29 matches neither and the call reports 8.
    e.Instance = 29;
    EXPECT_EQ(XML_EmitVirtualPortInfo(&e, 0, 1), 8u);
}

TEST_F(XmlCna, UdevLunNames)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    CoreTarget *t = add_target(d[0], {"50:0a:f5:c1:00:00:a0:00", "50:0a:f5:c1:00:00:a0:01", 0x010200, 0, 1, true,
                                      false, false, "ZASTREL", "ZARRAY 4000", "0101", "ZA00000", 0x81});
    // The three LUNs differ in their third value: 0, 16 and 4. The one with 16 is printed at the
    // end of the test as sixteen bytes, 60 to 6f.
    add_lun(t, {0, false, 0, 2097152, 512, "vmhba0:C0:T1:L0"});
    CoreLun *named = add_lun(t, {1, false, 16, 2097152, 512, "vmhba0:C0:T1:L1"});
    CoreLun *array = add_lun(t, {2, false, 4, 1, 512, "vmhba0:C0:T1:L2"});
    array->LunInquiryData[0] = 12; // an array controller
    // With neither target nor LUN given, the device alone decides what is covered; the last call
    // narrows it to one LUN.
    EXPECT_EQ(XML_EmitUdevLunInfo(d[0], nullptr, nullptr, 1, 1, 1), 0u);
    expect_doc("udev-luns.xml");
    // A LUN or a target does not make up for a missing device: both calls return 1 and print
    // nothing.
    EXPECT_EQ(XML_EmitUdevLunInfo(nullptr, nullptr, named, 1, 1, 1), 1u);
    EXPECT_EQ(XML_EmitUdevLunInfo(nullptr, t, nullptr, 1, 1, 1), 1u);
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(XML_EmitUdevLunInfo(d[0], t, named, 0, 0, 0), 0u);
    EXPECT_EQ(printed()[1], "\t\tWWULN=\"60:61:62:63:64:65:66:67:68:69:6a:6b:6c:6d:6e:6f\"");
}

TEST_F(XmlCna, NicMpiParameters)
{
    std::vector<CoreDevice *> d = list_ports({CNA, V9M});
    DcbParams p;
    memset(&p, 0, sizeof(p));
    p.DCBXEnable = 1;
    p.SANPriorityCoS = 3;
    p.PortPauseType = 2;
    p.PriorityTxMode = 1;
    p.SANBandwidthPerc = 60;
    p.SANUnusedBwToLAN = 1;
    p.LANUnusedBwToSAN = 4;
    for (uint8_t i = 0; i < 8; i++)
        p.PriorityGroupBw[i] = i;
    p.iSCSIPriorityCoS = 4;
    EXPECT_EQ(XML_EmitNicMpiParams(d[0], &p, 0, 1, 1), 0u);
    expect_doc("nic-mpi.xml");
    struct Row {
        uint16_t chip;
        uint32_t pause;
        std::vector<std::string> some;
    };
    // The two chips end the element differently: SANPriorityCoS closes it on the first, while the
    // second has iSCSIPriorityCoS after it. Pause type 0 has a name, and the unlisted 7 is printed
    // as its number.
    const Row rows[] = {
        {ZDEV_CNA_10G_B, 7, {"PortPauseType=\"7\"", "SANPriorityCoS=\"3\"/>", "SANBandwidthPercent=\"60\""}},
        {ZDEV_CNA_G4_A, 0, {"PortPauseType=\"Disabled\"", "iSCSIPriorityCoS=\"4\"/>", "SANBandwidthPercent=\"60\""}},
    };
    for (const Row &r : rows) {
        printed().clear();
        p.PortPauseType = r.pause;
        XML_EmitNicMpiParams(bare_dev(r.chip), &p, 0, 0, 0);
        for (const std::string &l : r.some)
            EXPECT_NE(std::find(printed().begin(), printed().end(), l), printed().end()) << r.chip << " " << l;
    }
    EXPECT_EQ(XML_EmitNicMpiParams(nullptr, &p, 0, 1, 1), 8u);
}

TEST_F(XmlCna, FCoEGeneralInformationAddressingModes)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    const uint8_t mac[6] = {0x0e, 0xfc, 0x00, 0x05, 0x12, 0x00};
    const uint16_t mpi[3] = {1, 2, 3}, edc[3] = {4, 5, 6};
    EXPECT_EQ(XML_EmitPrintFCoEGenInfo(d[0], 1002, 0x8000, mac, mpi, edc, 1, 1), 0u);
    expect_doc("fcoe-general.xml");
    // FPMA needs exactly 0x8000. 0x8001 has the same high bit but reads SPMA, so the value is
    // compared whole and not tested as a flag.
    const std::pair<uint32_t, const char *> modes[] = {{0x8000, "FPMA"}, {0, "SPMA"}, {0x8001, "SPMA"}};
    for (const auto &m : modes) {
        printed().clear();
        XML_EmitPrintFCoEGenInfo(d[0], 1, m.first, mac, mpi, edc, 0, 0);
        EXPECT_EQ(printed()[printed().size() - 2], std::string("AddressingMode=\"") + m.second + "\"/>") << m.first;
    }
}

TEST_F(XmlCna, FCoELinkStatus)
{
    std::vector<CoreDevice *> d = list_ports({FCOE_FN});
    LinkStatusEntry port, dev;
    memset(&port, 0, sizeof(port));
    memset(&dev, 0, sizeof(dev));
    core_copy(port.acDevType, sizeof(port.acDevType), "port");
    memcpy(port.acPortWWN, d[0]->DevicePortProperty.WWPN, 8);
    port.lLinkFailureCount = 1, port.lLossOfSyncCount = 2, port.lInvalidCRCCount = 3;
    port.lPrimitiveSeqProtocolErrorCount = 4;
    core_copy(port.acReservedStatus, sizeof(port.acReservedStatus), "10:00:00");
    // The copy has to come before port.Next is set. Copied afterwards, dev would hold its own
    // address as Next and the list would never end; here it takes the null left by memset.
    dev = port;
    core_copy(dev.acDevType, sizeof(dev.acDevType), "Device");
    WWNatoi("50:0a:f5:c1:00:00:a0:01", dev.acPortWWN);
    dev.lLossOfSignalCount = 5;
    port.Next = &dev;
    EXPECT_EQ(XML_EmitFCoELinkStatusResult(d[0], &port, 1, 1), 0u);
    expect_doc("fcoe-link-status.xml");
    EXPECT_EQ(XML_EmitFCoELinkStatusResult(nullptr, &port, 1, 1), 8u);
    EXPECT_TRUE(printed().empty());
}

TEST_F(XmlCna, ThermalReadings)
{
    std::vector<CoreDevice *> d = list_ports({T0});
    ChipTemperatureReading r;
    memset(&r, 0, sizeof(r));
    r.Temperature = 47;
    r.Fraction = 5;
    r.Status = 2;
    r.Result = 0;
    core_copy(r.Time, sizeof(r.Time), "10:15:00");
    EXPECT_EQ(XML_EmitHBAThermalTempInfo(d[0], &r, 1, 1), 0);
    expect_doc("thermal.xml");
    r.Status = 4;
    r.Result = 3;
    // The return value is the record's Result, 0 above and 3 here, while the printed text depends
    // on Status. A missing record gives -1.
    EXPECT_EQ(XML_EmitHBAThermalTempInfo(d[0], &r, 0, 0), 3);
    EXPECT_EQ(printed().back(), "\t\tStatus=\"Error (Unknown)\"/>");
    printed().clear();
    // Without a reading the start tag is still closed.
    EXPECT_EQ(XML_EmitHBAThermalTempInfo(d[0], nullptr, 1, 1), -1);
    expect_parses(joined(printed()));
}

TEST_F(XmlCna, PciFunctionFromTheRecordWhenTheChipCannotBeRead)
{
    CoreDevice *dev = bare_dev(ZDEV_32G_F1);
    // Only the low byte of the bus value is printed: 0x1A5 becomes 0xA5, which is 165.
    dev->DeviceChipProperty.PciBus = 0x1A5;
    // Device and function share one value, (7 << 3) | 2 = 58. The low three bits give function 2
    // and the rest give device 7.
    dev->DeviceChipProperty.PciDevFn = (7 << 3) | 2;
    EXPECT_EQ(XML_EmitHbaPCIFunction(dev, 1, 1), 0u);
    const std::vector<std::string> want = {"\t\t<PCI BusNum=\"165\"/>", "\t\t<PCI DeviceNum=\"7\"/>",
                                           "\t\t<PCI FunctionNum=\"2\"/>"};
    EXPECT_EQ(between("<PCIFunction>", "</PCIFunction>"), want);
    // The fallback to the record is visible in the document, whose status is 1, although the call
    // itself returned 0.
    EXPECT_NE(joined(printed()).find("<Status> 1 </Status>"), std::string::npos);
    expect_parses(joined(printed()));
    EXPECT_EQ(XML_EmitHbaPCIFunction(nullptr, 0, 0), 8u);
}

TEST_F(XmlCna, VirtualFabricLines)
{
    XML_EmitVirtualFabricHeaderFooter(5, 1, 1);
    EXPECT_EQ(printed(), (std::vector<std::string>{"\t<VirtualFabric>", "\t<VF Id=\"5\"/>", "\t</VirtualFabric>"}));
}

} // namespace
