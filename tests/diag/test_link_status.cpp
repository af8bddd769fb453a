// Link status: the port and target entries, the statistics failure, link
// errors, the FCoE form, the counter resets, the CSV files of the
// command-line run and reads from two threads.
#include <dirent.h>

#include <fstream>
#include <thread>

#include "diag_fixture.h"

namespace {

// At file scope because core_set_print_sinks takes plain functions, and a function without
// captures can reach nothing in the fixture.
std::vector<std::string> g_lines;
void sink(const char *line) { g_lines.push_back(line); }

// Fixture that catches the library's printed lines for the length of one test and adds helpers to
// walk the entry list and read the CSV files. The lists themselves belong to the test, which hands
// them back with FreeLinkStatusResultList.
class LinkStatus : public DiagTest {
protected:
    void SetUp() override
    {
        DiagTest::SetUp();
        // Emptied before the sinks are set, so g_lines.back() in a test is a line that the test
        // itself caused.
        g_lines.clear();
        core_set_print_sinks(sink, sink);
    }
    void TearDown() override
    {
        // The sinks go back to null before the base teardown, so nothing printed while the driver
        // is taken down lands in g_lines.
        core_set_print_sinks(nullptr, nullptr);
        DiagTest::TearDown();
    }
    // Index 0 is the head, the port entry; targets follow from 1. A list shorter than i gives
    // null, so a test checks count() or the pointer before it reads fields.
    static const LinkStatusEntry *at(const LinkStatusEntry *l, int i)
    {
        while (l != nullptr && i-- > 0)
            l = l->Next;
        return l;
    }
    // A null list counts as 0, so ASSERT_EQ on the count also stops a test before it dereferences
    // a null head.
    static int count(const LinkStatusEntry *l)
    {
        int n = 0;
        for (; l != nullptr; l = l->Next)
            n++;
        return n;
    }
    // Returns full paths in the test directory whose file name starts with prefix. A directory
    // that cannot be opened gives an empty list.
    std::vector<std::string> files(const std::string &prefix) const
    {
        std::vector<std::string> out;
        DIR *d = opendir(dir_.c_str());
        for (dirent *e; d != nullptr && (e = readdir(d)) != nullptr;)
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                out.push_back(dir_ + "/" + e->d_name);
        if (d != nullptr)
            closedir(d);
        // readdir promises no order, so the names are sorted to give the same result on each run.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file that cannot be opened gives no lines, which the callers notice through their size
    // checks. getline drops the newline, so the expected texts carry none.
    static std::vector<std::string> lines_of(const std::string &path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
};

TEST_F(LinkStatus, PortWithoutTargetsIsOneEntry)
{
    CoreDevice *d = open_dev(P2P_PORT, true);
    LinkStatusEntry *l = GetLinkStatus(d);
    ASSERT_EQ(count(l), 1);
    EXPECT_STREQ(l->acDevType, "Port");
    EXPECT_STREQ(l->acLinkStatusMessage, "Unknown");
    EXPECT_EQ(l->iLoopID, 128);
    EXPECT_EQ(l->iLinkStatus, 0);
    EXPECT_EQ(l->iStatus, 0);
    // Last byte of the port name 21:00:00:0a:f5:c1:dd:02, which tells this port from the loop port
    // ending in 01.
    EXPECT_EQ(l->acPortWWN[7], 0x02);
    EXPECT_EQ(strlen(l->acReservedStatus), 8u); // hh:mm:ss
    // The time text stands twice in the field: at its start and again 72 bytes in.
    EXPECT_STREQ(l->acReservedStatus + 72, l->acReservedStatus);
    EXPECT_EQ(g_pLinkStatusList, nullptr); // the daemon's calls keep no baseline
    FreeLinkStatusResultList(l);

    // A null device still yields a one-entry list that carries the error, and it has to be freed
    // like a normal one.
    l = GetLinkStatus(nullptr);
    ASSERT_EQ(count(l), 1);
    EXPECT_EQ(l->iStatus, 8);
    EXPECT_STREQ(l->acStatus, "No compatible HBA(s) found in current system !");
    FreeLinkStatusResultList(l);
}

// Expects three entries, the port and then its two targets, in that order.
TEST_F(LinkStatus, PortAndTargetCounters)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    LinkStatusEntry *l = GetLinkStatus(d);
    ASSERT_EQ(count(l), 3);
    EXPECT_EQ(l->lLinkFailureCount, 1u);
    EXPECT_EQ(l->lLossOfSyncCount, 2u);
    EXPECT_EQ(l->lInvalidCRCCount, 6u);
    EXPECT_EQ(l->lControllerErrorCount, 0u); // the port entry takes the link counters only

    const LinkStatusEntry *t1 = at(l, 1);
    EXPECT_STREQ(t1->acDevType, "FCP Disk");
    EXPECT_EQ(t1->iLoopID, 2);
    // The code and the text go together: -12 with "Error ", whose trailing space is part of the
    // expected string.
    EXPECT_EQ(t1->iLinkStatus, -12);
    EXPECT_STREQ(t1->acLinkStatusMessage, "Error ");
    EXPECT_EQ(t1->lControllerErrorCount, 1u);
    EXPECT_EQ(t1->lInterruptCount, 6u);
    // The text does not follow the numbering of the values: invalid CRC (60) comes before the
    // primitive sequence errors (40) and the transmission words (50).
    EXPECT_STREQ(t1->acStatus, "LnkFailCnt=10, LossOfSyncCnt=20, LossOfSiglCnt=30, InvalidCRCCnt=60, "
                               "PriSeqProtErrCnt=40, InvalidTranWordCnt=50");
    const LinkStatusEntry *t2 = at(l, 2); // only invalid transmission words: no error
    EXPECT_EQ(t2->iLinkStatus, 0);
    EXPECT_STREQ(t2->acLinkStatusMessage, "Success");
    EXPECT_EQ(t2->lInvalidTranmissionWordCount, 7u);
    EXPECT_EQ(t2->iStatus, 0);
    FreeLinkStatusResultList(l);

    // With its flags cleared the target counts as absent. It keeps its place as the third entry,
    // but reports -16 and 50 in place of counters.
    target(d, kT2)->TargetAgentFlags = 0;
    l = GetLinkStatus(d);
    // t2 pointed into the list that was just freed, so it is looked up again in the new one.
    t2 = at(l, 2);
    EXPECT_EQ(t2->iLinkStatus, -16);
    EXPECT_EQ(t2->iStatus, 50);
    EXPECT_STREQ(t2->acDevType, "Device");
    EXPECT_STREQ(t2->acStatus, "Target (50:0a:f5:c1:00:00:d2:01) not present. Skipping...");
    FreeLinkStatusResultList(l);
}

TEST_F(LinkStatus, StatisticsFailures)
{
    // The fault is limited to one request by count. The failure shows in iLinkStatus and its
    // message while iStatus stays 0, so iStatus alone does not reveal it.
    use(with_fault(base(), {{"id", 37}, {"status", 6}, {"count", 1}}));
    CoreDevice *d = open_dev(P2P_PORT);
    LinkStatusEntry *l = GetLinkStatus(d);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->iLinkStatus, -1);
    EXPECT_STREQ(l->acLinkStatusMessage, "Error: Failed to retrieve adapter statistics!");
    EXPECT_EQ(l->lLossOfSyncCount, 1u);
    EXPECT_EQ(l->lLossOfSignalCount, 1u);
    EXPECT_EQ(l->lLinkFailureCount, 0u);
    EXPECT_EQ(l->iStatus, 0);
    FreeLinkStatusResultList(l);

    unload();
    json desc = base();
    // Just the first target loses its statistics; the port's own remain, so the failure has to
    // appear in the second entry and not in the head.
    desc["adapters"][0]["ports"][LOOP_PORT]["remote_statistics"].erase(kT1);
    use(desc); // the target's statistics are unknown to the driver
    d = open_dev(LOOP_PORT, true);
    l = GetLinkStatus(d);
    const LinkStatusEntry *t1 = at(l, 1);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->iLinkStatus, -11);
    EXPECT_EQ(t1->iStatus, -1);
    EXPECT_STREQ(t1->acLinkStatusMessage, "Get link stats failed");
    // Compared up to the opening bracket; the rest is printed if the check fails.
    EXPECT_EQ(std::string(t1->acStatus).rfind("Unable to query target for link status (0x2000006d) (", 0), 0u)
        << t1->acStatus;
    FreeLinkStatusResultList(l);
}

// The same three entries as the plain form, but the port fields are filled from other counters, so
// a field name here does not tell what was counted. The two fields expected to be 0 were not given
// a converged counter.
TEST_F(LinkStatus, FcoeFormMapsTheConvergedCounters)
{
    CoreDevice *d = open_dev(LOOP_PORT, true);
    LinkStatusEntry *l = GetFCoELinkStatus(d);
    ASSERT_EQ(count(l), 3);
    EXPECT_EQ(l->lLinkFailureCount, 1u);               // link failures
    EXPECT_EQ(l->lLossOfSyncCount, 2u);                // virtual link failures
    EXPECT_EQ(l->lPrimitiveSeqProtocolErrorCount, 4u); // frame check errors
    EXPECT_EQ(l->lInvalidCRCCount, 6u);                // symbol errors
    EXPECT_EQ(l->lLossOfSignalCount, 0u);
    EXPECT_EQ(l->lInvalidTranmissionWordCount, 0u);
    std::string t = l->acReservedStatus;
    // Eleven characters: eight for the time, a separator at index 8, then AM or PM from index 9.
    // The plain form has the eight alone.
    ASSERT_EQ(t.size(), 11u) << t;
    EXPECT_TRUE(t.substr(9) == "AM" || t.substr(9) == "PM") << t;
    // Unlike the plain form, this text starts with a tab, ends with a newline and puts the
    // transmission words before the primitive sequence errors.
    EXPECT_STREQ(at(l, 1)->acStatus, "\tLinkFailure: 10 SyncLoss: 20 SignalLoss: 30 InvalidCRC: 60 "
                                     "InvalidTransWordCnt: 50 PriSeqProErrCnt: 40\n");
    FreeLinkStatusResultList(l);
}

TEST_F(LinkStatus, CounterResets)
{
    json desc = base();
    // The loop port answers selectors 1 and 4 and nothing else, which is why selector 2 returns 55
    // below.
    desc["adapters"][0]["ports"][LOOP_PORT]["private_statistics_ex"] = {{"1", {0}}, {"4", {0}}};
    use(desc);
    CoreDevice *d = open_dev(LOOP_PORT);
    EXPECT_EQ(ResetFwPrivStatsCounters(d, 1), 0u);
    EXPECT_EQ(ResetFwPrivStatsCounters(d, 4), 0u);
    EXPECT_EQ(ResetFwPrivStatsCounters(d, 2), 55u);
    EXPECT_EQ(ResetLinkStatusCounters(d), 0u);
    EXPECT_EQ(g_lines.back(), "FW counters of HBA 0 (ZE0802) reset successfully");
    // The second port of the same adapter: the printed HBA number goes from 0 to 1 while the model
    // stays the same. It was given no such answers, and its reset returns 51.
    CoreDevice *other = open_dev(P2P_PORT);
    EXPECT_EQ(ResetLinkStatusCounters(other), 51u);
    EXPECT_EQ(g_lines.back(), "Unable to reset fw counters of HBA 1 (ZE0802)!");
    EXPECT_EQ(ResetLinkStatusCounters(nullptr), 8u);

    // A non-zero value is planted first, so the check proves that the reset clears the copy held
    // in the device as well as the driver's counters.
    d->DeviceStatistics.Counters[0] = 9;
    EXPECT_EQ(ResetLinkStatus(d), 0u);
    EXPECT_EQ(d->DeviceStatistics.Counters[0], 0);
    EXPECT_EQ(state()["ports"]["1"].value("statistics_reset", false), true);
    EXPECT_EQ(ResetLinkStatus(nullptr), 8u);
}

// Keys match in any case, and a long name and its short form reach one setting: "SetRate" is
// stored and "SR" reads it. The return value is the number and v receives the text; an unknown key
// returns -1.
TEST_F(LinkStatus, SettingsTable)
{
    char v[260];
    EXPECT_EQ(GetLinkStatusUserConfig("ap", v), 10);
    EXPECT_STREQ(v, "10");
    AddUserDataForLinkStatus("SetRate", "7");
    EXPECT_EQ(GetLinkStatusUserConfig("SR", v), 7);
    EXPECT_EQ(GetLinkStatusUserConfig("nope", v), -1);
    // 400 characters are cut to 259, which with the terminator fills the 260 bytes of v exactly.
    AddUserDataForLinkStatus("lf", std::string(400, 'a').c_str());
    GetLinkStatusUserConfig("LF", v);
    EXPECT_EQ(strlen(v), 259u);
}

TEST_F(LinkStatus, CommandLineRunWritesItsCsvFiles)
{
    json desc = base();
    // The space and slashes cannot stay in a file name: "ZE 08/02" becomes ZE0802 and "ZD../G1"
    // becomes ZD..G1, the dots being kept.
    desc["adapters"][0]["model"] = "ZE 08/02";
    desc["adapters"][0]["serial"] = "ZD../G1";
    use(desc);
    CoreDevice *d = open_dev(LOOP_PORT, true);
    AddUserDataForLinkStatus("AP", "2");
    AddUserDataForLinkStatus("SR", "0");
    AddUserDataForLinkStatus("LF", (dir_ + "/links.txt").c_str());
    EXPECT_EQ(StartGetLinkStatus(d), 0u);
    std::vector<std::string> f = files("links_");
    ASSERT_EQ(f.size(), 2u);
    // Only the name-safe characters of the model and serial number.
    const std::string &port_file = f[0].size() < f[1].size() ? f[0] : f[1];
    // The names differ in "port" against "targets", so the longer path is the target file.
    const std::string &target_file = f[0].size() < f[1].size() ? f[1] : f[0];
    EXPECT_EQ(port_file.rfind(dir_ + "/links_ZE0802_ZD..G1_port_", 0), 0u) << port_file;
    EXPECT_NE(target_file.find("_ZE0802_ZD..G1_targets_"), std::string::npos) << target_file;
    // Each file opens with the "#" host and port lines.
    auto without_host_lines = [](std::vector<std::string> lines) {
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda returns
        // a vector. That is why the steps below check the size themselves.
        EXPECT_GE(lines.size(), 5u);
        for (size_t i = 0; i < 5 && i < lines.size(); i++)
            EXPECT_EQ(lines[i][0], '#') << lines[i];
        EXPECT_EQ(lines.size() > 1 ? lines[1] : "", "#HBA Model: ZE 08/02");
        lines.erase(lines.begin(), lines.begin() + (lines.size() < 5 ? lines.size() : 5));
        return lines;
    };
    std::vector<std::string> p = without_host_lines(lines_of(port_file));
    // AP was set to 2, so two reads: one heading and two port rows. The target file has a heading
    // and two rows per read for two targets, 1 + 2 * 2 = 5.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], "Time,WWPN,Link Failure,Loss of Sync,Loss of Signal,Invalid CRC,Primity Sequence Protocol "
                    "Error,Invalid Trans Word");
    // The first 8 characters are the time and vary, so they are skipped. The columns put invalid
    // CRC (6) ahead of 4 and 5.
    EXPECT_EQ(p[1].substr(8), ",21:00:00:0a:f5:c1:dd:01,1,2,3,6,4,5");
    std::vector<std::string> t = without_host_lines(lines_of(target_file));
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1].substr(8), ",50:0a:f5:c1:00:00:d1:01,10,20,30,60,40,50");
    EXPECT_EQ(g_pLinkStatusList, nullptr);

    // "N/A" in any case writes nothing; a name whose folder is missing is refused.
    for (const char *lf : {"n/a", "relative/links"}) {
        AddUserDataForLinkStatus("LF", lf);
        AddUserDataForLinkStatus("AP", "1");
        EXPECT_EQ(StartGetLinkStatus(d), 0u);
    }
    // Both runs returned 0, so the refusal shows in the file count alone: still the two files of
    // the first run.
    EXPECT_EQ(files("links_").size(), 2u);
    EXPECT_EQ(StartGetLinkStatus(nullptr), 8u);
}

// The heading ends with a comma and the rows do not, so a row has one field fewer when split at
// commas.
TEST_F(LinkStatus, SavedLogHeaderAndRows)
{
    CoreDevice *d = open_dev(P2P_PORT);
    LinkStatusEntry *l = GetLinkStatus(d);
    FILE *f = tmpfile();
    SaveLinkStatusToLogFile(l, f);
    // A stream that was written must be repositioned before it is read. The stream is still open
    // here, as the writer leaves closing to its caller.
    rewind(f);
    char line[512];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "Time,fc-WWPN,fc-Link Failure Counts,fc-Loss of Sync,fc-Loss of Signal,fc-Invalid "
                       "CRC,fc-PrimSeqProtocol Error,fc-Invalid Trans Word,\n");
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line + 8, ",21:00:00:0a:f5:c1:dd:02,0,0,0,0,0,0\n");
    fclose(f);
    FreeLinkStatusResultList(l);
}

TEST_F(LinkStatus, TwoThreadsGetTheirOwnLists)
{
    CoreDevice *a = open_dev(LOOP_PORT, true);
    CoreDevice *b = open_dev(P2P_PORT, true);
    // The count is tested first, so a null list is never dereferenced. Each thread has its own bad
    // counter, read after the join, so no lock is needed. The port name shows that a list was not
    // mixed up with the other thread's.
    auto worker = [](CoreDevice *dev, int want, int *bad) {
        for (int i = 0; i < 10; i++) {
            LinkStatusEntry *l = GetLinkStatus(dev);
            if (count(l) != want || memcmp(l->acPortWWN, dev->DevicePortProperty.WWPN, 8) != 0)
                (*bad)++;
            FreeLinkStatusResultList(l);
        }
    };
    int bad_a = 0, bad_b = 0;
    std::thread t1(worker, a, 3, &bad_a);
    std::thread t2(worker, b, 1, &bad_b);
    t1.join();
    t2.join();
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
    EXPECT_EQ(g_pLinkStatusList, nullptr);
}

} // namespace
