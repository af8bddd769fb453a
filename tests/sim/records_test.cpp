// Host enumeration and the node, port, PCI and driver records (callbacks
// 16-20 and 44): the fields land at the byte offsets of xov_driver.h, and
// the record travels to the driver and back.
#include "sim_test_util.h"

#include "fcm/zastrel_ids.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Checks the identity records of the simulated driver field by field, along with the status codes
// for unknown hosts and unanswered ids. The fixture declares env before fc, and that order
// matters: members are constructed in order, so the description is in place when the handle opens.
// Most tests go through ask, which sends a zeroed record with a host number, expects the transport
// to succeed and returns the same buffer with the answer. The driver's own status is a separate
// word inside the record, which each test checks itself. Tests that need a changed description
// build their own SimEnv and Handle.
class SimRecords : public ::testing::Test {
protected:
    SimEnv env{fixture("sim-basic.json")};
    Handle fc;

    // Result 0 only means that the call was delivered; an unknown host also gives 0 here and shows
    // its failure, 9, in the record's status word.
    std::vector<uint8_t> ask(uint64_t id, uint64_t host)
    {
        std::vector<uint8_t> rec = record(id, host);
        EXPECT_EQ(fc.invoke(id, rec), 0);
        return rec;
    }
};

const uint8_t kWwnn10[8] = {0x20, 0, 0, 0x0a, 0xf5, 0xc1, 0, 0x01};
const uint8_t kWwpn10[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0, 0x01};

} // namespace

TEST_F(SimRecords, HostCountAndNumbersInDescriptionOrder)
{
    ASSERT_EQ(fc.init_result(), 0);
    // This record has no host number: the count comes back in bytes 0-7, over the 0 that was sent,
    // and the status follows at byte 8.
    std::vector<uint8_t> count = ask(XOV_CB_HOST_COUNT, 0);
    EXPECT_EQ(at<uint64_t>(count, 0), 4u);
    EXPECT_EQ(at<uint32_t>(count, 8), 0u);

    // Host 20 is a virtual port of host 10 and is listed right after it, before the adapter's next
    // physical port, 11.
    const uint64_t want[] = {10, 20, 11, 30};
    for (uint64_t i = 0; i < 4; i++) {
        // The second argument is an index here, not a host number. It stays in bytes 0-7 and the
        // host number found for it is returned in bytes 8-15.
        std::vector<uint8_t> rec = ask(XOV_CB_HOST_NUMBER, i);
        EXPECT_EQ(at<uint64_t>(rec, 0), i);
        EXPECT_EQ(at<uint64_t>(rec, 8), want[i]);
        EXPECT_EQ(at<uint32_t>(rec, 16), 0u);
    }
    // Valid indexes are 0 to 3, so 4 is the first one past the end: status 9, and the host number
    // stays zero.
    std::vector<uint8_t> past = ask(XOV_CB_HOST_NUMBER, 4);
    EXPECT_EQ(at<uint32_t>(past, 16), 9u);
    EXPECT_EQ(at<uint64_t>(past, 8), 0u);
}

TEST_F(SimRecords, NodeRecordOfPhysicalPort)
{
    std::vector<uint8_t> rec = ask(XOV_CB_NODE, 10);
    EXPECT_EQ(fc_status(rec, XOV_CB_NODE), 0u);
    EXPECT_EQ(memcmp(rec.data() + 8, kWwnn10, 8), 0);
    EXPECT_EQ(text_at(rec, 16, 64), "Zastrel");
    EXPECT_EQ(rec[80], 1);
    EXPECT_EQ(rec[83], 4);
    EXPECT_EQ(text_at(rec, 144, 128), "ZF3202-TEST");
    EXPECT_EQ(text_at(rec, 272, 128), "SIMA0001");
    EXPECT_EQ(text_at(rec, 400, 128), "4.1.30.0");
    EXPECT_EQ(text_at(rec, 528, 128), "9.12.01");
    EXPECT_EQ(text_at(rec, 656, 128), "3.65");
    EXPECT_EQ(at<uint16_t>(rec, 784), 0u);
    EXPECT_EQ(at<uint16_t>(rec, 786), 1u);
    // The version texts are repeated as number bytes: "9.12.01" at 528 matches 9, 12, 1 from byte
    // 792, and "3.65" at 656 matches 3, 65 from byte 796.
    EXPECT_EQ(rec[792], 9);
    EXPECT_EQ(rec[793], 12);
    EXPECT_EQ(rec[794], 1);
    EXPECT_EQ(rec[796], 3);
    EXPECT_EQ(rec[797], 65);
    EXPECT_EQ(rec[800], 4);
    EXPECT_EQ(rec[804], 7);
    EXPECT_EQ(rec[805], 21);
}

TEST_F(SimRecords, NodeRecordOfVirtualPort)
{
    std::vector<uint8_t> rec = ask(XOV_CB_NODE, 20);
    EXPECT_EQ(fc_status(rec, XOV_CB_NODE), 0u);
    const uint8_t wwnn[8] = {0x28, 0, 0, 0x0a, 0xf5, 0xc1, 0, 0x01};
    EXPECT_EQ(memcmp(rec.data() + 8, wwnn, 8), 0);
    // Bytes 784 and 786 tell the two kinds of port apart: the physical host 10 has 0 and 1 there,
    // this virtual one 4 and 3. The serial number below is still that of the shared adapter.
    EXPECT_EQ(at<uint16_t>(rec, 784), 4u);
    EXPECT_EQ(at<uint16_t>(rec, 786), 3u);
    EXPECT_EQ(text_at(rec, 272, 128), "SIMA0001");
}

TEST_F(SimRecords, PortRecordFields)
{
    std::vector<uint8_t> rec = ask(XOV_CB_PORT, 10);
    EXPECT_EQ(fc_status(rec, XOV_CB_PORT), 0u);
    EXPECT_EQ(memcmp(rec.data() + 8, kWwpn10, 8), 0);
    // The port id is stored highest byte first, 00 01 02 03, so it is checked byte by byte;
    // at<uint32_t> would give 0x03020100 on a little-endian machine.
    EXPECT_EQ(rec[16], 0);
    EXPECT_EQ(rec[17], 0x01);
    EXPECT_EQ(rec[18], 0x02);
    EXPECT_EQ(rec[19], 0x03);
    EXPECT_EQ(at<uint16_t>(rec, 20), 1u);
    EXPECT_EQ(at<uint16_t>(rec, 22), 0u);
    EXPECT_EQ(at<uint16_t>(rec, 24), 8u);
    EXPECT_EQ(at<uint16_t>(rec, 26), 3u);
    EXPECT_EQ(at<uint16_t>(rec, 28), 2u);
    EXPECT_EQ(rec[32], 1);
    EXPECT_EQ(rec[33], 1);
    // Offsets 42, 46 and 50 are not multiples of 4. That works because at copies the bytes out
    // with memcpy instead of reading through a cast pointer.
    EXPECT_EQ(at<uint32_t>(rec, 42), 0x70u);
    EXPECT_EQ(at<uint32_t>(rec, 46), 0x32u);
    EXPECT_EQ(at<uint32_t>(rec, 50), 2u);
    EXPECT_EQ(at<uint16_t>(rec, 54), 7u);
    EXPECT_EQ(at<uint16_t>(rec, 56), 9u);

    std::vector<uint8_t> other = ask(XOV_CB_PORT, 11);
    EXPECT_EQ(at<uint16_t>(other, 20), 2u);
    EXPECT_EQ(at<uint16_t>(other, 22), 2u);
    EXPECT_EQ(at<uint16_t>(other, 24), 1u);
}

TEST_F(SimRecords, VirtualPortInheritsLinkFieldsAndHasItsOwnNames)
{
    std::vector<uint8_t> rec = ask(XOV_CB_PORT, 20);
    const uint8_t wwpn[8] = {0x29, 0, 0, 0x0a, 0xf5, 0xc1, 0, 0x01};
    EXPECT_EQ(memcmp(rec.data() + 8, wwpn, 8), 0);
    EXPECT_EQ(rec[19], 0x04);
    // This value and the one at byte 46 equal those of physical host 10, while byte 50 holds the
    // virtual port's own value, 64 against 2.
    EXPECT_EQ(at<uint16_t>(rec, 24), 8u);
    EXPECT_EQ(at<uint32_t>(rec, 46), 0x32u);
    EXPECT_EQ(at<uint32_t>(rec, 50), 64u);
}

TEST_F(SimRecords, PciRecordFields)
{
    std::vector<uint8_t> rec = ask(XOV_CB_PCI, 11);
    EXPECT_EQ(fc_status(rec, XOV_CB_PCI), 0u);
    EXPECT_EQ(at<uint16_t>(rec, 8), ZASTREL_PCI_VENDOR_ID);
    EXPECT_EQ(at<uint16_t>(rec, 10), ZDEV_32G_F1);
    EXPECT_EQ(at<uint16_t>(rec, 12), ZASTREL_OEM_SUBVENDOR_CISCO);
    EXPECT_EQ(at<uint16_t>(rec, 14), ZSUBSYS_OEM_KAVREL);
    EXPECT_EQ(at<uint16_t>(rec, 16), 1u);
    EXPECT_EQ(at<uint16_t>(rec, 18), 0x41u);
    // Device and function share one number, the function in the low three bits: device 2, function
    // 1 gives 2 * 8 + 1 = 17.
    EXPECT_EQ(at<uint16_t>(rec, 22), (2u << 3) | 1u);
    EXPECT_EQ(at<uint16_t>(rec, 40), 3u);
    EXPECT_EQ(at<uint16_t>(rec, 44), 0x83u);
    EXPECT_EQ(at<uint16_t>(rec, 48), 0x82u);
    EXPECT_EQ(at<uint32_t>(rec, 50), 0x1000u);
    EXPECT_EQ(rec[XOV_PCI_REC_PORT_NUMBER_OFFSET], 1);
}

TEST_F(SimRecords, VirtualPortReportsPhysicalPciLocation)
{
    std::vector<uint8_t> phys = ask(XOV_CB_PCI, 10);
    std::vector<uint8_t> virt = ask(XOV_CB_PCI, 20);
    EXPECT_EQ(at<uint16_t>(virt, 16), at<uint16_t>(phys, 16));
    EXPECT_EQ(at<uint16_t>(virt, 18), at<uint16_t>(phys, 18));
    EXPECT_EQ(at<uint16_t>(virt, 22), at<uint16_t>(phys, 22));
    // Function 0 of device 2, so 16: the virtual port has no PCI function of its own and reports
    // that of host 10.
    EXPECT_EQ(at<uint16_t>(virt, 22), 2u << 3);
    EXPECT_EQ(virt[54], 0);
}

TEST(SimDefaults, PortNumbersAndBeaconOfPortsThatGiveNone)
{
    // Ports count from 1 on each adapter, in the order of their PCI
    // functions; a virtual port has its physical port's number.
    json d = fixture("sim-basic.json");
    for (json &a : d["adapters"])
        for (json &p : a["ports"])
            p.erase("port_number");
    // The functions run against the list order on the first adapter: host 10 is listed first but
    // has function 1, so it becomes port 2, and host 11 with function 0 becomes port 1. Host 30
    // has function 2 but is alone on its adapter and gets 1, so the number is a rank among the
    // ports and not the function plus one.
    d["adapters"][0]["ports"][0]["function"] = 1;
    d["adapters"][0]["ports"][1]["function"] = 0;
    d["adapters"][1]["ports"][0]["function"] = 2;
    SimEnv env(d);
    Handle fc;
    const std::pair<uint64_t, uint8_t> want[] = {{10, 2}, {20, 2}, {11, 1}, {30, 1}};
    for (const auto &[host, number] : want) {
        std::vector<uint8_t> pci = record(XOV_CB_PCI, host);
        ASSERT_EQ(fc.invoke(XOV_CB_PCI, pci), 0);
        EXPECT_EQ(pci[XOV_PCI_REC_PORT_NUMBER_OFFSET], number) << host;
    }
    // The beacon reads as off.
    std::vector<uint8_t> rec = record(XOV_CB_BEACON, 11);
    // The request struct is laid over the record, whose first eight bytes already hold the host
    // number; only the operation has to be added.
    reinterpret_cast<XovBeaconReq *>(rec.data())->operation = XOV_BEACON_OP_READ;
    ASSERT_EQ(fc.invoke(XOV_CB_BEACON, rec), 0);
    const auto *r = reinterpret_cast<const XovBeaconReq *>(rec.data());
    EXPECT_EQ(r->status, 0u);
    EXPECT_EQ(at<uint32_t>(rec, offsetof(XovBeaconReq, data)), 0x01ED00FFu);
}

TEST_F(SimRecords, DriverRecordFields)
{
    std::vector<uint8_t> rec = ask(XOV_CB_DRIVER, 10);
    EXPECT_EQ(fc_status(rec, XOV_CB_DRIVER), 0u);
    EXPECT_EQ(text_at(rec, 8, 128), "4.1.30.0");
    EXPECT_EQ(at<uint32_t>(rec, 136), 0x41u); // bus number: the adapter's bus by default
    EXPECT_EQ(at<uint16_t>(rec, 140), 512u);
    EXPECT_EQ(at<uint32_t>(rec, 154), 0x16800000u);

    std::vector<uint8_t> other = ask(XOV_CB_DRIVER, 11);
    // Host 11 is on the same adapter, whose bus is 0x41 (65), so 77 shows that a value given in
    // the description replaces the default.
    EXPECT_EQ(at<uint32_t>(other, 136), 77u);

    std::vector<uint8_t> b = ask(XOV_CB_DRIVER, 30); // adapter override
    EXPECT_EQ(at<uint32_t>(b, 154), 0xA0000000u);
    EXPECT_EQ(text_at(b, 8, 128), "4.1.30.0");
}

TEST_F(SimRecords, UnknownHostGivesStatus9)
{
    for (uint64_t id : {XOV_CB_NODE, XOV_CB_PORT, XOV_CB_PCI, XOV_CB_DRIVER, XOV_CB_FLASH_READ,
                        XOV_CB_FLASH_UPDATE_CAPS}) {
        // The fixture has hosts 10, 20, 11 and 30 only. The status offset differs between records,
        // so fc_status needs the id.
        std::vector<uint8_t> rec = ask(id, 99);
        EXPECT_EQ(fc_status(rec, id), 9u) << id;
    }
}

TEST_F(SimRecords, RecordTravelsBothWays)
{
    // Unanswered id: every byte the caller sent comes back, the status added.
    std::vector<uint8_t> rec = record(XOV_CB_BOARD_TEMP, 10);
    // The pattern leaves out the host number in front and the status word at the end. Values wrap
    // at 256, for example byte 37 gets 259 - 256 = 3.
    for (size_t i = 8; i < rec.size() - 4; i++)
        rec[i] = (uint8_t)(i * 7);
    std::vector<uint8_t> sent = rec;
    EXPECT_EQ(fc.invoke(XOV_CB_BOARD_TEMP, rec), 0);
    EXPECT_EQ(memcmp(rec.data(), sent.data(), rec.size() - 4), 0);
    EXPECT_EQ(fc_status(rec, XOV_CB_BOARD_TEMP), 27u);

    // Parameter type 1 (id 16): the driver's answer still comes back.
    std::vector<uint8_t> count = record(XOV_CB_HOST_COUNT, 0);
    EXPECT_EQ(fc.invoke(XOV_CB_HOST_COUNT, count), 0);
    EXPECT_EQ(at<uint64_t>(count, 0), 4u);
}

TEST_F(SimRecords, UnansweredFcIdsGiveStatus27AtTheirStatusOffset)
{
    // Ids listed here are skipped by the loop below. An id that gains an answer has to be added,
    // or the check for status 27 fails on it.
    const uint64_t answered[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80};
    for (uint64_t id = XOV_FC_FIRST_CB; id < XOV_FC_FIRST_CB + XOV_FC_NUM_CB; id++) {
        if (std::find(std::begin(answered), std::end(answered), id) != std::end(answered))
            continue;
        std::vector<uint8_t> rec = record(id, 10);
        EXPECT_EQ(fc.invoke(id, rec), 0) << id;
        EXPECT_EQ(fc_status(rec, id), 27u) << id;
    }
}

TEST_F(SimRecords, CnaIdsAnswerInTheLastWordAndStatus9ForUnknownHosts)
{
    Handle cna(true);
    ASSERT_EQ(cna.init_result(), 0);
    for (uint64_t id = XOV_CNA_FIRST_CB; id < XOV_CNA_FIRST_CB + XOV_CNA_NUM_CB; id++) {
        std::vector<uint8_t> rec = record(id, 10, true);
        if (id == XOV_CNA_CB_SERDES_EX)
            rec[8] = 1; // a read
        EXPECT_EQ(cna.invoke(id, rec), 0);
        // CNA records keep their status in the last four bytes whatever the id, so no offset
        // lookup is needed as for the FC ids.
        EXPECT_EQ(at<uint32_t>(rec, rec.size() - 4), 0u) << id;
        // The operation byte of XOV_CNA_CB_SERDES_EX is left at 0 here, and 9 is still expected:
        // the unknown host decides the status.
        std::vector<uint8_t> unknown = record(id, 99, true);
        EXPECT_EQ(cna.invoke(id, unknown), 0);
        EXPECT_EQ(at<uint32_t>(unknown, unknown.size() - 4), 9u) << id;
    }
}

// An empty byte list (empty hex or an empty list of numbers) is an empty
// value: the field it fills stays zero.
TEST(SimRecordValues, EmptyByteListsAreEmptyValues)
{
    json d = fixture("sim-basic.json");
    json &a = d["adapters"][0];
    a["bios_version"] = "";
    a["efi_version"] = json::array();
    a["node_extra"] = "";
    // The two entries cover both spellings of an empty value, an empty list and an empty string.
    a["ports"][0]["secure_ports"] = json::array({{{"port_id", "0x010200"}, {"state", json::array()}},
                                                 {{"port_id", "0x010300"}, {"state", ""}}});
    SimEnv env(d);
    Handle fc;
    ASSERT_EQ(fc.init_result(), 0);

    std::vector<uint8_t> node = record(XOV_CB_NODE, 10);
    ASSERT_EQ(fc.invoke(XOV_CB_NODE, node), 0);
    EXPECT_EQ(fc_status(node, XOV_CB_NODE), 0u);
    // Bytes 796 and 804 hold 3, 65 and 7, 21 with the unchanged fixture (see
    // NodeRecordOfPhysicalPort), so zeros show that the emptied values were taken and no default
    // filled in.
    EXPECT_EQ(at<uint32_t>(node, 8 + 788), 0u);
    EXPECT_EQ(at<uint32_t>(node, 8 + 796), 0u);
    EXPECT_EQ(text_at(node, 144, 128), "ZF3202-TEST");

    std::vector<uint8_t> sec = record(XOV_CB_SECURE_PORT, 10);
    // The request carries the structure version in its first payload bytes, so it must be set
    // before the call.
    const uint32_t version = XOV_SECURE_VERSION;
    memcpy(sec.data() + 8, &version, 4);
    ASSERT_EQ(fc.invoke(XOV_CB_SECURE_PORT, sec), 0);
    EXPECT_EQ(fc_status(sec, XOV_CB_SECURE_PORT), 0u);
    // An entry with an empty state still counts and keeps its place in the list.
    EXPECT_EQ(sec[8 + XOV_SECURE_COUNT], 2);
    for (size_t i = 0; i < 2; i++) {
        const size_t entry = 8 + XOV_SECURE_FIRST + i * XOV_SECURE_ENTRY;
        // The port ids 0x010200 and 0x010300 are stored highest byte first, so the middle byte is
        // 2 for the first entry and 3 for the second. The state, from entry byte 11, stays zero.
        EXPECT_EQ(sec[entry + 1], 0x02 + i);
        EXPECT_EQ(at<uint32_t>(sec, entry + 11), 0u);
    }
}
