// The all-information report: its sections in order, the ports it skips
// and the targets it re-reads.
#include <stdlib.h>
#include <time.h>

#include <regex>

#include "target_fixture.h"

namespace {

const char *const kTitles[] = {"\nHBA General Information\n",
                               "\nHBA Flash Conponent Information \n",
                               "\nHBA VPD Information\n",
                               "\nHBA Parameters Information\n",
                               "\nDriver Settings Information \n",
                               "\nTargets/LUNs Information\n",
                               "\nTarget Persistent Binding Information\n",
                               "\nSelective LUN Mapping Information\n",
                               "\nCNA FCoE Information \n",
                               "\nPLWT Configuration\n",
                               "\nPLWT Status - HBA port\n",
                               "\nPLWT Status - Storage Devices\n"};

} // namespace

class AllInfo : public TargetReportTest {
protected:
    void TearDown() override
    {
        unsetenv("FCM_CLOCK");
        TargetReportTest::TearDown();
    }

    static std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const std::string &l : printed())
            for (const char *t : kTitles)
                if (l == t)
                    out.push_back(l);
        return out;
    }
};

TEST_F(AllInfo, SectionsInOrderAndEachTargetReadOnce)
{
    setenv("FCM_CLOCK", "1700000000", 1);
    CoreDevice *d = port_with_targets();
    add_lun(target_at(d, ONLINE), {0, 0x00, 999ull * 2048, 512, {}, ""});
    add_lun(target_at(d, ONLINE), {1, 0x00, 999ull * 2048, 512, {}, ""});
    AllInfoForThisOneDevice(d);
    EXPECT_EQ((std::vector<std::string>{kTitles[0], kTitles[1], kTitles[2], kTitles[3], kTitles[4], kTitles[5],
                                        kTitles[6], kTitles[7], kTitles[9], kTitles[10], kTitles[11]}),
              titles());
    time_t t = 1700000000;
    char when[64];
    ctime_r(&t, when);
    EXPECT_EQ(std::string("Time and date:\t\t\t") + when, printed().front());
    EXPECT_TRUE(std::regex_match(printed().back(), std::regex("Elapsed Time: [0-9]+ seconds\\.\\.\\.")))
        << printed().back();
    EXPECT_TRUE(has_line("LUN 1"));
    EXPECT_EQ(4u, count_lines("-----------------------------------"));
    // Every target keeps its own identity after the re-reads.
    EXPECT_EQ(0xa0, target_at(d, ONLINE)->DiscTargetProperty.WWPN[6]);
    EXPECT_EQ(0xb0, target_at(d, OFFLINE)->DiscTargetProperty.WWPN[6]);
    EXPECT_EQ(0xd0, target_at(d, UNCONFIGURED)->DiscTargetProperty.WWPN[6]);
    // The persistent device list is empty here: every target is absent.
    EXPECT_EQ(1u, target_at(d, ONLINE)->TargetBindState);
}

TEST_F(AllInfo, BindingSectionsLeftOutForAnIoctlKVmwareDriver)
{
    CoreDevice *d = port_with_targets();
    snprintf(d->DeviceDriverProperty.DriverVersion, sizeof(d->DeviceDriverProperty.DriverVersion), "%s",
             "4.1-ioctl-k-vm");
    target_at(d, ONLINE)->TargetBindState = 7;
    AllInfoForThisOneDevice(d);
    EXPECT_EQ((std::vector<std::string>{kTitles[0], kTitles[1], kTitles[2], kTitles[3], kTitles[5], kTitles[9],
                                        kTitles[10], kTitles[11]}),
              titles());
    EXPECT_EQ(7u, target_at(d, ONLINE)->TargetBindState);
}

TEST_F(AllInfo, EveryPortButFcoeFunctions)
{
    desc_ = fixture("invreports-ports.json");
    rewrite();
    list_ports({P32_1, FCOE, P8});
    bMenu = 1;
    EXPECT_EQ(0u, DisplayAllInformation());
    EXPECT_EQ(2u, count_lines("\nHBA General Information\n"));
    EXPECT_EQ(2u, diagnostics().size()); // a pause after each port
    size_t stamps = 0;
    for (const std::string &l : printed())
        stamps += l.rfind("Time and date:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(2u, stamps);
}

TEST_F(AllInfo, SelectorsAndEmptyList)
{
    EXPECT_EQ(8u, DisplayAllInformation());
    EXPECT_EQ("No compatible HBA(s) found in current system !", printed().back());
    const uint8_t unknown[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(8u, DisplayAllInformationByDevWWPN(unknown));
    EXPECT_EQ(8u, DisplayAllInformationByDevNum(4));
    EXPECT_EQ("Unable to locate the specified HBA (Instance 4)!", printed().back());
    port_with_targets();
    printed().clear();
    EXPECT_EQ(0u, DisplayAllInformationByDevNum(0));
    EXPECT_EQ(1u, count_lines("\nTargets/LUNs Information\n"));
    printed().clear();
    AllInfoForThisOneDevice(nullptr);
    EXPECT_EQ(std::vector<std::string>{"Adapter not found!"}, printed());
}
