// The engine's general information, its logs with the enabled-log
// preferences, the network-side statistics and the panic log, over the
// engine model.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/state/option_state.h"
#include "cna_fixture.h"

namespace {

// Runs the log commands against the engine model, whose answers are placed in engine().info under
// a pair of numbers: {1, 0} holds the log layout and {2, 8} the data of log 8. The helpers build
// those answers byte by byte. The preference file is redirected into the test's directory, and the
// global log lists are freed after each test.
class CorvoLogs : public CnaTest {
  protected:
    void SetUp() override
    {
        CnaTest::SetUp();
        // A fatal assertion in the base setup only returns from that function, so this one has to
        // check for it before using the directory and the model.
        if (HasFatalFailure())
            return;
        prefs("");
        engine().on = true;
    }
    void TearDown() override
    {
        // The output mode is a global, so it is reset here as well, for a test that ends before
        // its own reset.
        bXmlOutPut = 0;
        FreeCorvoLogTableList();
        FreeEnabledLogList();
        FreeCorvoPanicLogList();
        WEXOSetInstallationDir("", 0);
        WEXOSetReferenceFile();
        CnaTest::TearDown();
    }
    // Each call replaces the whole file, so preferences from an earlier call do not add up; a test
    // that needs two must pass both lines at once. The file is closed when the statement ends, so
    // the next command finds it complete.
    void prefs(const std::string &lines)
    {
        WEXOSetInstallationDir((dir_ + "/").c_str(), 0);
        WEXOSetReferenceFile();
        std::ofstream(dir_ + "/vgcli.properties") << lines;
    }

    // The engine's numbers are stored low byte first, whatever the byte order of the machine
    // running the test. The caller must have sized the block.
    static void put16(std::vector<uint8_t> &b, size_t at, uint16_t v)
    {
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
    }
    // Same order as the 16-bit helper: 0xBFC00380 is stored as 80 03 C0 BF.
    static void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
    }
    // Copies no terminating zero. The blocks start out zeroed, so the text ends at the following
    // zero byte as long as it is shorter than its field.
    static void text(std::vector<uint8_t> &b, size_t at, const char *t) { memcpy(&b[at], t, strlen(t)); }

    // A layout of logs (id, entries, size, name).
    static std::vector<uint8_t> layout(std::initializer_list<std::tuple<uint16_t, uint16_t, uint16_t, const char *>> logs)
    {
        // A 4-byte header with the count comes first, then 28 bytes per log: id at 0, entry count
        // at 2, entry size at 4 and the name from 8, which leaves 20 bytes for it. The second
        // descriptor therefore starts at byte 32.
        std::vector<uint8_t> b(4 + 28 * logs.size());
        put16(b, 0, (uint16_t)logs.size());
        size_t i = 0;
        for (auto &l : logs) {
            size_t at = 4 + 28 * i++;
            put16(b, at, std::get<0>(l));
            put16(b, at + 2, std::get<1>(l));
            put16(b, at + 4, std::get<2>(l));
            text(b, at + 8, std::get<3>(l));
        }
        return b;
    }

    // Builds one log's ring: the head index in a 4-byte header, then fixed slots. With a size of
    // 8, entry 2 starts at byte 20. A text must fit its slot, since a longer one would run into
    // the next slot or past the block.
    static std::vector<uint8_t> log_data(uint16_t head, std::initializer_list<const char *> entries, size_t size)
    {
        std::vector<uint8_t> b(4 + entries.size() * size);
        put16(b, 0, head);
        size_t i = 0;
        for (const char *e : entries)
            text(b, 4 + size * i++, e);
        return b;
    }
};

TEST_F(CorvoLogs, GeneralInformation)
{
    engine().states = {0xC};
    // This interface type is what lets the port pass as an engine port here. kDual2 is left as it
    // was, and the same command refuses it below with 8.
    dev(kDual1)->DeviceNodeProperty.PortInterfaceType = 4;
    ASSERT_EQ(0u, DisplayCorvoGeneralInfo(dev(kDual1)));
    EXPECT_NE(std::string::npos, printed().find("HBA Model                      : ZC4402-CNA"));
    EXPECT_NE(std::string::npos, printed().find("Running Firmware Version       : 3.2.1 (Golden)"));
    // A failing version read does not fail the command: it still returns 0 and only leaves the
    // line out.
    engine().command_status[2] = SD_ERR_UNKNOWN;
    printed().clear();
    ASSERT_EQ(0u, PrintCorvoGenInfo(dev(kDual1)));
    EXPECT_EQ(std::string::npos, printed().find("Running Firmware Version")) << "a failed read shows no line";
    printed().clear();
    EXPECT_EQ(8u, DisplayCorvoGeneralInfo(dev(kDual2)));
    EXPECT_EQ("Selected port is not a FCoE engine  (HBA 1 - ZC4402-CNA)!", printed());
}

TEST_F(CorvoLogs, EnabledLogsAndTheLayout)
{
    // Logs 8 and 9 share a name that differs in case and padding, so matching by name alone would
    // offer both. Log 2 has a name that no preference in this test enables.
    engine().info[{1, 0}] = layout({{8, 4, 16, "  link events  "}, {9, 2, 16, "Link Events"}, {2, 1, 8, "FC ACL Ingress"}});
    // Without the preference log 8 is not offered, even though the engine has it.
    EXPECT_EQ(1117u, DisplayCorvoLogDataPerLogID(dev(kDual1), 8));
    EXPECT_NE(std::string::npos, printed().find("Unable to find matching Log ID (Log id=8) in database"));
    // The list is a global built for one command. It must be gone after a failure as well as after
    // a success, so that the next command does not work with an old layout.
    EXPECT_EQ(nullptr, GetCorvoLogTableList());
    prefs("node.corvo.logs.linkevents.enable=1\nnode.corvo.logs.dcx.enable=1\n");
    printed().clear();
    ASSERT_EQ(0u, ListCorvoLogEntryLayOut(dev(kDual1)));
    const std::string &out = printed();
    EXPECT_NE(std::string::npos, out.find("Log ID                           : 8"));
    EXPECT_NE(std::string::npos, out.find("Log Name                         : link events"));
    EXPECT_EQ(std::string::npos, out.find(": 9")) << "the name belongs to id 8 only";
    EXPECT_EQ(std::string::npos, out.find("FC ACL Ingress")) << "not enabled";
    EXPECT_EQ(nullptr, GetCorvoLogTableList());
    // A layout cut inside a descriptor keeps only the whole ones.
    std::vector<uint8_t> l = layout({{8, 4, 16, "a"}, {9, 2, 16, "b"}});
    // The header announces two logs, but the 52 bytes given end 8 short of the second descriptor's
    // end at 60. The count alone must not decide how far the list is read.
    ASSERT_EQ(0u, BuildLogTableEntryList(l.data(), 4 + 28 + 20));
    EXPECT_EQ(1u, GetTotalEntriesInCorvoLogTableList());
    engine().info.erase({1, 0});
    EXPECT_EQ(1120u, ListCorvoLogEntryLayOut(dev(kDual1)));
}

TEST_F(CorvoLogs, EntriesInRingOrder)
{
    prefs("node.corvo.logs.linkevents.enable=1\n");
    engine().info[{1, 0}] = layout({{8, 4, 8, "Link Events"}});
    // With the head at 2 the ring is read from slot 2 to the end and then from slot 0, so e2 comes
    // before e0 and e1. The last slot is blank.
    engine().info[{2, 8}] = log_data(2, {"e0", "e1", "e2", "   "}, 8);
    ASSERT_EQ(0u, DisplayCorvoLogDataPerLogID(dev(kDual1), 8));
    const std::string &out = printed();
    size_t e2 = out.find("e2"), e0 = out.find("e0"), e1 = out.find("e1");
    // A text that is not found gives npos, the largest value, which would satisfy the "less than"
    // checks below. Once e1 is known to be present, the chain e2 < e0 < e1 proves the other two
    // present as well.
    ASSERT_NE(std::string::npos, e1);
    EXPECT_LT(out.find("LogID=8 LogName=Link Events"), e2);
    EXPECT_LT(e2, e0);
    EXPECT_LT(e0, e1);
    // A head at the entry count: from the first entry on; blank entries: "No data".
    engine().info[{2, 8}] = log_data(4, {"e0", "e1", "", ""}, 8);
    printed().clear();
    ASSERT_EQ(0u, DisplayCorvoLogDataPerLogID(dev(kDual1), 8));
    EXPECT_LT(printed().find("e0"), printed().find("e1"));
    engine().info[{2, 8}] = log_data(0, {"  ", "", " ", ""}, 8);
    printed().clear();
    ASSERT_EQ(0u, DisplayCorvoLogDataPerLogID(dev(kDual1), 8));
    EXPECT_NE(std::string::npos, printed().find("No data"));
    // The layout still lists log 8, so this reaches the data request and fails there with 1121,
    // not with the 1117 of a log that is not offered.
    engine().info.erase({2, 8});
    EXPECT_EQ(1121u, DisplayCorvoLogDataPerLogID(dev(kDual1), 8));
    EXPECT_EQ(1116u, PrintSpecificLogData(nullptr, 0, 8));
}

TEST_F(CorvoLogs, NetworkSideStatistics)
{
    // 51 counters of 8 bytes make 408. Counter k holds k + 1, so each line has its own number and
    // the last one must show 51; a counter read from the wrong place would show.
    std::vector<uint8_t> block(408);
    for (size_t k = 0; k < 51; k++)
        block[8 * k] = (uint8_t)(k + 1);
    engine().info[{3, 2}] = block;
    ASSERT_EQ(0u, GetCorvoStatisticsNSL(dev(kDual1), 0));
    EXPECT_NE(std::string::npos, printed().find("NSL Port Statistics Details (Port 0)"));
    EXPECT_NE(std::string::npos, printed().find("Number of Received Per-Priority Pause Packets: 51"));
    // 100 bytes hold 12 whole counters and 4 bytes over. Lines beyond the answer must be left out,
    // not printed from memory past its end.
    engine().info[{3, 2}] = std::vector<uint8_t>(100);
    printed().clear();
    ASSERT_EQ(0u, GetCorvoStatisticsNSL(dev(kDual1), 0));
    EXPECT_NE(std::string::npos, printed().find("Number of Transmitted Packets >= 9216 bytes: 0"));
    EXPECT_EQ(std::string::npos, printed().find("Total Number of Transmitted")) << "past the answer";
    printed().clear();
    // The single-port adapter has no second port to ask, so this ends with 8 and prints nothing.
    // Port 0 of the same adapter gets as far as the request and reports its failure.
    EXPECT_EQ(8u, GetCorvoStatisticsNSL(dev(kSingle), 1));
    EXPECT_EQ("", printed());
    engine().info.erase({3, 2});
    EXPECT_EQ(1115u, GetCorvoStatisticsNSL(dev(kSingle), 0));
    EXPECT_EQ("Error getting Network Interface statistics (NSL) of selected FCoE engine (HBA 2 - ZC4401-CNA)!",
              printed());
}

// Adds the panic log, which the model answers under {7, 0}, to the setup and cleanup of the log
// tests.
class PanicLog : public CorvoLogs {
  protected:
    // A panic log of n entries of 16 bytes, with the whole snapshot.
    static std::vector<uint8_t> panic(uint32_t type, uint32_t cause, uint32_t n, uint32_t head, bool snapshot = true)
    {
        // The header takes 168 bytes, followed by n entries of 16 bytes and the statistics
        // snapshot. Three entries with the whole snapshot make 168 + 48 + 5592 = 5808 bytes; the
        // cut form leaves only 100 bytes after the entries.
        std::vector<uint8_t> b(168 + 16 * n + (snapshot ? 5592 : 100));
        put32(b, 0, 1);
        put32(b, 4, type);
        put32(b, 8, 0xBFC00380);
        put32(b, 12, cause);
        put32(b, 16, 0x10000003);
        // The registers start at byte 20 with 4 bytes each, so number 31, shown as ra, lies at
        // byte 144, just before the entry count at 152 and the unused word between them.
        put32(b, 20 + 4 * 31, 0x8001234);
        put32(b, 152, n);
        put32(b, 156, 16);
        put32(b, 160, head);
        for (uint32_t i = 0; i < n; i++)
            text(b, 168 + 16 * i, ("entry " + std::to_string(i)).c_str());
        return b;
    }
};

TEST_F(PanicLog, TypesRegistersEntriesAndSnapshot)
{
    struct Case {
        uint32_t type, cause;
        const char *shown;
    };
    // The cause matters only for type 2, where the exception code sits in bits 2 to 6: 0x10 gives
    // 4, shown as AdEL, and 0x7C gives 31, shown as Res.
    const Case cases[] = {{3, 0, "Type is Solicited Panic(0x3)"},
                          {2, 0x7C, "Type is CPU Exception(Res)"},
                          {2, 0x10, "Type is CPU Exception(AdEL)"},
                          {0, 0, "Type is Unknown Exception"}};
    for (const Case &c : cases) {
        engine().info[{7, 0}] = panic(c.type, c.cause, 3, 1);
        printed().clear();
        ASSERT_EQ(0u, DisplayCorvoPanicLogData(dev(kDual1)));
        EXPECT_NE(std::string::npos, printed().find(c.shown)) << c.shown;
    }
    // The output is cleared in each round, so these checks see only the last case, the unknown
    // type. Registers, entries and snapshot must be printed even then. The head is 1, so the
    // entries come in the order 1, 2, 0.
    const std::string &out = printed();
    EXPECT_NE(std::string::npos, out.find("EPC   :  0xbfc00380"));
    EXPECT_NE(std::string::npos, out.find("ra = 0x8001234"));
    size_t e1 = out.find("entry 1"), e2 = out.find("entry 2"), e0 = out.find("entry 0");
    EXPECT_LT(e1, e2);
    EXPECT_LT(e2, e0);
    EXPECT_LT(out.find("ASIC Statistics Details"), out.find("Ethernet LIF Port 0:\n"));
    EXPECT_NE(std::string::npos, out.find("NSL LIF Statistics Details (Port 1)"));
    EXPECT_NE(std::string::npos, out.find("CPU LIF Statistics Details"));
    EXPECT_EQ(nullptr, GetCorvoPanicLogTableList());
    // A cut snapshot prints none of its blocks.
    engine().info[{7, 0}] = panic(1, 0, 3, 0, false);
    printed().clear();
    ASSERT_EQ(0u, DisplayCorvoPanicLogData(dev(kDual1)));
    EXPECT_EQ(std::string::npos, printed().find("Statistics Details"));
}

TEST_F(PanicLog, NoEntriesXmlAndFailures)
{
    // The block is complete and has its snapshot, but no entries. The display command passes on
    // 1128, whereas GetCorvoPanicLog returns 0 for the same answer.
    engine().info[{7, 0}] = panic(1, 0, 0, 0);
    EXPECT_EQ(1128u, DisplayCorvoPanicLogData(dev(kDual1)));
    EXPECT_NE(std::string::npos, printed().find("No panic log data found!"));
    EXPECT_EQ(0u, GetCorvoPanicLog(dev(kDual1))) << "the print result is not returned";
    // In XML mode the plain heading must not appear, while the adapter is still named.
    bXmlOutPut = 1;
    engine().info[{7, 0}] = panic(1, 0, 3, 0);
    printed().clear();
    EXPECT_EQ(0u, DisplayCorvoPanicLogData(dev(kDual1)));
    EXPECT_EQ(std::string::npos, printed().find("Panic Log"));
    EXPECT_NE(std::string::npos, printed().find("HBA"));
    bXmlOutPut = 0;
    engine().info.erase({7, 0});
    printed().clear();
    EXPECT_EQ(1127u, GetCorvoPanicLog(dev(kDual1)));
    EXPECT_EQ("Error getting panic log of selected FCoE engine (Instance 0 - ZC4402-CNA)!", printed());
    // 200 zeroed bytes are enough for the header but give an entry count of zero, so this is the
    // "no entries" result. A null block is told apart from it by 1116.
    EXPECT_EQ(1128u, PrintPanicLogData(5, std::vector<uint8_t>(200).data(), 200));
    EXPECT_EQ(1116u, PrintPanicLogData(5, nullptr, 0));
}

} // namespace
