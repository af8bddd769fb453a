// The LUN information report: sizes, WWULN lines, namespaces, the type
// texts and the selectors.
#include "target_fixture.h"

namespace {

// The eight raw bytes in printed order: messages show them as 21:00:00:0a:f5:c1:48:01.
const uint8_t kPortWWPN[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x48, 0x01};
const uint8_t kOnlineWWPN[8] = {0x50, 0x0a, 0xf5, 0xc1, 0x00, 0x00, 0xa0, 0x01};
const uint8_t kOnlinePortId[3] = {0x01, 0x02, 0x00};

} // namespace

class LunReport : public TargetReportTest {};

TEST_F(LunReport, SizesByCapacityAndType)
{
    // Sizes use binary units but change to GB at 1000 MB, not 1024: 999 * 2048 blocks of 512 bytes
    // are 999.00 MB, while 1000 MB is 1000 / 1024 = 0.98 GB. The fourth case has a block size
    // above 16 bits: 16000 blocks of 131072 bytes are 2000 MB, or 1.95 GB. The last three give no
    // size: a type other than disk, a zero block size, and 100 blocks, which are less than 1 MB.
    const struct {
        uint8_t byte0;
        uint64_t last_block;
        uint32_t block_size;
        const char *size;
    } cases[] = {
        {0x00, 999ull * 2048, 512, "999.00 MB"},
        {0x00, 1536ull * 2048, 512, "1.50 GB"},
        {0x00, 1000ull * 2048, 512, "0.98 GB"},
        {0x00, 1000ull * 16, 65536 * 2, "1.95 GB"},
        {0x0C, 999ull * 2048, 512, "Unknown"},
        {0x00, 999ull * 2048, 0, "Unknown"},
        {0x00, 100, 512, "Unknown"},
    };
    for (const auto &c : cases) {
        CoreLun l;
        // Fields the case does not set must read as zero, not as leftovers on the stack.
        memset(&l, 0, sizeof(l));
        l.LunInquiryData[0] = c.byte0;
        l.LunLastBlock = c.last_block;
        l.LunBlockSize = c.block_size;
        // The captured lines pile up across calls, so a size from the case before could satisfy
        // this one.
        printed().clear();
        DisplayLunInfo(&l, 0);
        EXPECT_TRUE(has_line(field("Size", c.size))) << c.size << "\n" << joined(printed());
        // The short form leaves out the size and the type.
        printed().clear();
        DisplayLunInfo(&l, 1);
        EXPECT_EQ("", line_of("Size"));
        EXPECT_EQ("", line_of("Type "));
    }
}

TEST_F(LunReport, TypeTextsAndQualifier)
{
    // Byte 0 of the inquiry data holds two values: 0xE5 is 111 00101 in binary, so the low five
    // bits give type 5 and the top three give qualifier 7.
    EXPECT_STREQ("MMC-4 CD/DVD device", getLUNTypeString(getDeviceType(0xE5)));
    EXPECT_EQ(7u, getPerQualType(0xE5));
    EXPECT_STREQ("SCC-2 Storage array controller device (e.g. RAID)", getLUNTypeString(12));
    EXPECT_STREQ("Obsolete", getLUNTypeString(11));
    EXPECT_STREQ("OSD Object-based Storage Device", getLUNTypeString(17));
    // 17 is the last type with its own text; 18 is the first number past it and 31 the largest
    // that five bits can hold.
    EXPECT_STREQ("Unknown", getLUNTypeString(18));
    EXPECT_STREQ("Unknown", getLUNTypeString(31));
}

TEST_F(LunReport, TargetLunListWithWwulnAndNamespaces)
{
    CoreDevice *d = port_with_targets();
    std::vector<uint8_t> wwuln(16);
    for (size_t i = 0; i < wwuln.size(); i++)
        wwuln[i] = (uint8_t)(0x60 + i);
    // This LUN has a 16-byte WWULN, 0x60 to 0x6F; the next one has none, and its type 0x0C has no
    // size text.
    add_lun(target_at(d, ONLINE), {0, 0x00, 999ull * 2048, 512, wwuln, "vmhba2:C0:T0:L0"});
    add_lun(target_at(d, ONLINE), {0x8001, 0x0C, 1ull << 20, 512, {}, "vmhba2:C0:T0:L1"});
    CoreLun *ns = add_lun(target_at(d, NVME), {1, 0x00, 1ull << 21, 512, {}, "", true});
    // The secure state is read before the lists are printed, as the Secure Mode line checked below
    // is part of their output.
    EXPECT_EQ(0u, RetrieveSecureInfoForTargets(d));
    EXPECT_EQ(0u, DisplayTargetLunList(d, target_at(d, ONLINE)));
    EXPECT_EQ(0u, DisplayTargetLunList(d, target_at(d, NVME)));
    // Nothing clears the output between the two lists, so the golden text covers both.
    expect_golden("luns");
    EXPECT_TRUE(has_line("Storage Type NVME"));
    EXPECT_TRUE(has_line("Secure Mode Enabled"));
    // The same namespace through the QoS block: the SCSI revision and LUN ID.
    printed().clear();
    DisplayLunQoSInfo(ns, 3);
    EXPECT_TRUE(has_line(field("LUN ID", "1")));
    EXPECT_TRUE(has_line(field("Product Revision", "0101")));
    EXPECT_TRUE(has_line(field("LUN QOS", "3")));
}

TEST_F(LunReport, Selectors)
{
    CoreDevice *d = port_with_targets();
    add_lun(target_at(d, ONLINE), {0, 0x00, 999ull * 2048, 512, {}, ""});
    add_lun(target_at(d, ONLINE), {0x8001, 0x00, 1536ull * 2048, 512, {}, ""});
    // The LUN ID is printed in decimal: 0x8001 is 32769. The next call asks for 0x18001, which
    // loses its top bit and finds the same LUN.
    EXPECT_EQ(0u, DisplaySingleHBASingleTargetSingleLunsByDevNumAndTargetWWPN(0, kOnlineWWPN, 0x8001));
    EXPECT_TRUE(has_line(field("LUN ID", "32769")));
    // Only the low 16 bits of the asked ID count.
    EXPECT_EQ(0u, DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetPortID(kPortWWPN, kOnlinePortId, 0x18001));
    // The result tells what was not found: 118 for a LUN, 119 for a target and 8 for the port.
    EXPECT_EQ(118u, DisplaySingleHBASingleTargetSingleLunsByDevWWPNAndTargetPortID(kPortWWPN, kOnlinePortId, 7));
    EXPECT_EQ("Unable to find the specified LUN (ID=7)!", printed().back());
    EXPECT_EQ(118u, DisplayTargetLunList(d, target_at(d, OFFLINE)));
    EXPECT_EQ("Current target (50:0a:f5:c1:00:00:b0:01) has no LUN(s)!", printed().back());
    EXPECT_EQ(118u, RetrieveFirstLUNOfTarget(target_at(d, OFFLINE)));
    EXPECT_EQ(0u, RetrieveFirstLUNOfTarget(target_at(d, ONLINE)));
    // The first three bytes of the port name, 21:00:00, serve as a port ID that no target has.
    EXPECT_EQ(119u, DisplaySingleHBASingleTargetAllLunsByDevNumAndTargetPortID(0, kPortWWPN));
    EXPECT_EQ(8u, DisplaySingleHBAAllLunsByDevNum(9));
    // The separators are counted below, so those of the earlier calls must go.
    printed().clear();
    // All targets: the last target's result (the unconfigured one has none).
    EXPECT_EQ(118u, DisplaySingleHBAAllLunsByWWPN(kPortWWPN));
    EXPECT_EQ(3u, count_lines("------------------------------------------------------------"));
    // With no targets left the result is still 118, but the text now speaks of the whole port and
    // not of one target.
    free_targets(d);
    EXPECT_EQ(118u, DisplaySingleHBAAllLunsByWWPN(kPortWWPN));
    EXPECT_EQ("LUN(s) not available or offline (HBA WWPN=21:00:00:0a:f5:c1:48:01)!", printed().back());
    EXPECT_EQ(118u, DisplaySingleHBAAllLunsByDevNum(0));
}
