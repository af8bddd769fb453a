// The LUN and namespace elements of the XML report and their lists.
#include "hooks.h"
#include "xml_fixture.h"

namespace {

// Checks how LUNs and namespaces are written, both as single elements and as lists over a target,
// a port or the whole device list. Most of the work rests on fill, which must run first in a test
// because it sets the device and the two targets that the other members use. The element helper
// then emits one LUN and returns its lines, from which line_of picks one by its start. The list
// tests call the emitters directly and look at return codes, the wrapping lines and whether the
// result parses.
class XmlLuns : public XmlReportTest {
protected:
    CoreDevice *dev_ = nullptr;
    CoreTarget *fcp_ = nullptr;
    CoreTarget *nvme_ = nullptr;

    void fill()
    {
        dev_ = list_ports({A0})[0];
        // One FCP target and one NVMe target on the same port, so a list has to hold both element
        // kinds. The three LUNs differ in the length of their unique name, 16, 0 and 8 bytes, and
        // LUN 1 with length 0 takes the path where name and size are unknown.
        fcp_ = add_target(dev_, {"20:00:00:0a:f5:c1:a0:01", "50:00:00:0a:f5:c1:a0:01", 0x021300, 0, 3, true, false,
                                 false, "ZASTREL", "XMLDISK", "0101", "SNFCP01", 0x05});
        add_lun(fcp_, {0, false, 16, 2097152, 512, "vmhba0:C0:T3:L0"});
        add_lun(fcp_, {1, false, 0, 2097152, 512, "vmhba0:C0:T3:L1"});
        add_lun(fcp_, {300, false, 8, 2045952, 512, "vmhba0:C0:T3:L300"});
        nvme_ = add_target(dev_, {"20:00:00:0a:f5:c1:a0:02", "50:00:00:0a:f5:c1:a0:02", 0x021400, 1, 4, true, true,
                                  false, "ZASTREL", "XMLNVME", "1.2.3", "NVMESN0000000001", 0xFF});
        add_lun(nvme_, {1, true, 16, 1048576, 4096, "vmhba0:C0:T4:L1"});
    }

    // The attribute lines of one LUN element.
    std::vector<std::string> element(CoreLun *l, bool second = false)
    {
        // The target handed over is fcp_ even when the LUN was added to nvme_. A namespace row
        // that still expects Namespace and revision 1.2.3 thus shows that neither is taken from
        // the target argument.
        printed().clear();
        if (second)
            XML_2_EmitOnlyThisLunInfo(dev_, fcp_, l);
        else
            XML_EmitOnlyThisLunInfo(dev_, fcp_, l);
        return printed();
    }

    static std::string line_of(const std::vector<std::string> &lines, const std::string &start)
    {
        // The first match wins. The "(none)" result keeps a missing line apart from one with an
        // empty value, and a test can ask for it to show that a line is absent.
        for (const std::string &l : lines)
            if (l.compare(0, start.size(), start) == 0)
                return l;
        return "(none)";
    }
};

TEST_F(XmlLuns, TheLunsOfAPortInBothForms)
{
    fill();
    EXPECT_EQ(0u, XML_EmitLunInfo(dev_, nullptr, nullptr, 1, 1, 1));
    expect_document("luns-first.xml");
    printed().clear();
    bXmlOutPut2 = 1;
    EXPECT_EQ(0u, XML_EmitLunInfo(dev_, nullptr, nullptr, 1, 1, 1));
    expect_document("luns-second.xml");
}

TEST_F(XmlLuns, SizesRevisionsAndNames)
{
    fill();
    struct Row {
        uint64_t blocks;
        uint32_t block_size;
        uint8_t wwuln;
        bool nvme;
        // The size line of a LUN without a unique name has a blank after the equals sign, which is
        // why the search below uses Size without it.
        const char *size, *wwuln_line, *revision;
    } rows[] = {
        {2045952, 512, 4, false, "\t\tSize=\"999.00 MB\"", "\t\tWWULN=\"60:61:62:63\"", "\t\tRevision=\"0101\""},
        {2048000, 512, 4, false, "\t\tSize=\"0.98 GB\"", "\t\tWWULN=\"60:61:62:63\"", "\t\tRevision=\"0101\""},
        {4194304, 512, 1, false, "\t\tSize=\"2.00 GB\"", "\t\tWWULN=\"60\"", "\t\tRevision=\"0101\""},
        {2097152, 0, 1, false, "\t\tSize=\"0.00 MB\"", "\t\tWWULN=\"60\"", "\t\tRevision=\"0101\""},
        // Without a unique name the size is unknown whatever the blocks.
        {2097152, 512, 0, false, "\t\tSize= \"Unknown\"", "\t\tWWULN=\"Unknown\"", "\t\tRevision=\"0101\""},
        // A namespace shows its 8-character firmware revision.
        {1048576, 4096, 1, true, "\t\tSize=\"4.00 GB\"", "\t\tWWULN=\"60\"", "\t\tRevision=\"1.2.3\""},
    };
    // Sizes are blocks times block size in units of 1024. 2045952 x 512 is 999 MB and stays in MB,
    // while 2048000 x 512 is 1000 MB and already prints as 0.98 GB. A block size of zero gives
    // 0.00 MB.
    for (const Row &r : rows) {
        CoreLun *l = add_lun(r.nvme ? nvme_ : fcp_, {7, r.nvme, r.wwuln, r.blocks, r.block_size, "vmhba0:C0:T3:L7"});
        std::vector<std::string> lines = element(l);
        EXPECT_EQ(r.size, line_of(lines, "\t\tSize")) << r.blocks << " x " << r.block_size;
        EXPECT_EQ(r.wwuln_line, line_of(lines, "\t\tWWULN"));
        EXPECT_EQ(r.revision, line_of(lines, "\t\tRevision"));
        EXPECT_EQ(r.nvme ? "\t<Namespace ID=\"7\"" : "\t<LUN ID=\"7\"", lines.front());
    }
}

TEST_F(XmlLuns, AUniqueNameCountPastTheRecordStopsAtItsBytes)
{
    fill();
    CoreLun *l = add_lun(fcp_, {9, false, 32, 2097152, 512, "x"});
    // The count is raised after the LUN is built, so it claims 200 bytes where the name has 32.
    l->LunWWULNSize = 200;
    std::string w = line_of(element(l), "\t\tWWULN");
    // 32 bytes take 64 hex digits and 31 colons, and the closing quote makes it 96, or 32 * 3.
    EXPECT_EQ(std::string("\t\tWWULN=\"").size() + 32 * 3, w.size()) << w;
}

TEST_F(XmlLuns, AnOldKernelHostEndsTheElementWithItsType)
{
    fill();
    // On such a host the Type line closes the element itself; otherwise OSLunName comes last and
    // carries the />.
    report_hooks().linux24 = [] { return 1u; };
    std::vector<std::string> lines = element(fcp_->LunHead);
    EXPECT_EQ("\t\tType=\"SBC-2 Direct access block device (e.g. magnetic disk)\"/>", lines.back());
    EXPECT_EQ("(none)", line_of(lines, "\t\tOSLunName"));
}

TEST_F(XmlLuns, SanTextsAreEscaped)
{
    fill();
    CoreLun *l = add_lun(fcp_, {5, false, 2, 2097152, 512, "vmhba0:C0:T3:<L5>"});
    // The vendor field of the inquiry data is 8 bytes from offset 8 and has no terminator. These 8
    // characters fill it, so the expected text also shows that reading stops at the field's end.
    memcpy(l->LunInquiryData + 8, "\"/><Stat", 8);
    std::vector<std::string> lines = element(l);
    EXPECT_EQ("\t\tVendor=\"&quot;/&gt;&lt;Stat\"", line_of(lines, "\t\tVendor"));
    EXPECT_EQ("\t\tOSLunName=\"vmhba0:C0:T3:&lt;L5&gt;\"/>", lines.back());
    expect_parses(joined(lines), true);
}

TEST_F(XmlLuns, ListCasesAndRefusals)
{
    fill();
    CoreLun *lun = fcp_->LunHead;
    struct Row {
        const CoreDevice *dev;
        const CoreTarget *tgt;
        const CoreLun *lun;
        uint32_t rc;
        // A null device is refused only when a target or a LUN comes with it; all three null is a
        // valid request. Refused calls must leave the output empty, so no half-open document is
        // written.
        bool writes;
    } rows[] = {
        {nullptr, nullptr, lun, 1, false}, // a LUN without a target
        {nullptr, fcp_, nullptr, 1, false}, // a target without a device
        {dev_, fcp_, nullptr, 0, true},
        {dev_, fcp_, lun, 0, true},
        {nullptr, nullptr, nullptr, 0, true}, // every port of the device list
    };
    for (const Row &r : rows) {
        printed().clear();
        EXPECT_EQ(r.rc, XML_EmitLunInfo(r.dev, r.tgt, r.lun, 1, 1, 1));
        EXPECT_EQ(r.writes, !printed().empty());
        if (r.writes)
            expect_parses(joined(printed()));
    }
    // A target's LUNs without the Target wrapper.
    printed().clear();
    EXPECT_EQ(0u, XML_EmitLunInfo(dev_, nvme_, nullptr, 0, 1, 0));
    EXPECT_EQ("\t<Namespace ID=\"1\"", printed().front());
    // nvme_ holds a single namespace, so these 8 lines are one element and leave no room for
    // wrapper lines.
    EXPECT_EQ(8u, printed().size());
}

TEST_F(XmlLuns, OneLunEndsWithTheFootAlone)
{
    fill();
    EXPECT_EQ(0u, XML_EmitSpecificLunInfo(dev_, fcp_, fcp_->LunHead, 1, 1, 1));
    std::vector<std::string> lines = printed();
    expect_parses(joined(lines));
    EXPECT_EQ("</Zastrel>", lines.back());
    // The blanks around the tag are part of the expected output, and the comparison is exact.
    EXPECT_EQ("     </HBA> ", lines[lines.size() - 2]);
    EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(),
                               [](const std::string &l) { return l.find("<Status>") != std::string::npos; }));
    // The target has three LUNs, but only the one asked for may appear.
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "\t<LUN ID=\"0\""));
}

} // namespace
