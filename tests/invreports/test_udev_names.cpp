// Persistent LUN names: the pending and name lists, the platform test and
// the handlers over a driver double that keeps names.
#include <stdlib.h>

#include <map>

#include "target_fixture.h"

// Drives the persistent-name handlers from two sides: CreateUDevTargetLunList queues target, LUN
// and name in the global g_udevtargetlunlist, and the handlers then work through that queue
// against the port's LUNs. A test that calls keep_names gets a driver that remembers names in
// names_; one that doesn't gets the system's own refusal.
class UdevNames : public TargetReportTest {
protected:
    // The names the driver double keeps, by target and LUN.
    std::map<std::pair<uint16_t, uint16_t>, std::string> names_;

    void SetUp() override
    {
        TargetReportTest::SetUp();
        // A release before the one whose ports all count as VMware's.
        setenv("FCM_KERNEL_RELEASE", "4.19.0", 1);
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so the release is taken out again before
        // other tests run.
        unsetenv("FCM_KERNEL_RELEASE");
        TargetReportTest::TearDown();
    }

    // LUN 0 is the one that can be named. LUN 1 has type 0x0C and is there to be refused, and LUN
    // numbers such as 5, 7 and 9 are used below as missing ones.
    CoreDevice *port()
    {
        CoreDevice *d = port_with_targets();
        add_lun(target_at(d, ONLINE), {0, 0x00, 999ull * 2048, 512, {}, ""});
        add_lun(target_at(d, ONLINE), {1, 0x0C, 0, 512, {}, ""});
        core_list(d);
        return d;
    }

    // Both hooks capture this and reach names_ through it, so they must not be called once the
    // fixture is gone. Tests that want driver failures leave this call out.
    void keep_names()
    {
        target_hooks().get_name = [this](uint16_t t, uint16_t l, char *buf) -> uint32_t {
            auto it = names_.find({t, l});
            // A LUN without names leaves the buffer untouched and still answers 0, so the caller
            // sees "no names" as a success and not as a failed query. The copy holds at most 252
            // characters and the terminator.
            if (it != names_.end())
                snprintf(buf, 253, "%s", it->second.c_str());
            return 0;
        };
        target_hooks().set_name = [this](uint16_t t, uint16_t l, const char *name) -> uint32_t {
            // Indexing creates an empty entry for a new target and LUN, so the first name goes in
            // without a separator. Setting disk_a and then disk_b leaves "disk_a;disk_b", one
            // string for all names of the LUN.
            std::string &s = names_[{t, l}];
            s += (s.empty() ? "" : ";") + std::string(name);
            return 0;
        };
    }
};

TEST_F(UdevNames, PendingAndNameLists)
{
    EXPECT_EQ(0u, CreateUDevTargetLunList(1, 2, "first"));
    // A second entry for the same target and LUN replaces the name and doesn't lengthen the list,
    // so only two entries are left after three calls.
    EXPECT_EQ(0u, CreateUDevTargetLunList(1, 2, "second"));
    // The 100 characters are cut to 79 in the entry.
    EXPECT_EQ(0u, CreateUDevTargetLunList(1, 3, std::string(100, 'n').c_str()));
    ASSERT_NE(nullptr, g_udevtargetlunlist);
    EXPECT_STREQ("second", g_udevtargetlunlist->Name);
    ASSERT_NE(nullptr, g_udevtargetlunlist->Next);
    EXPECT_EQ(79u, strlen(g_udevtargetlunlist->Next->Name));
    EXPECT_EQ(nullptr, g_udevtargetlunlist->Next->Next);

    // Splitting at the semicolons drops the blanks around a name and skips the empty piece between
    // ";;", so the names are numbered 0 to 2 without a gap.
    char text[] = "disk_a; disk_b;;disk_c ";
    EXPECT_EQ(0u, BuildUDevNameList(1, 2, text));
    PrintUdevNameList();
    EXPECT_EQ((std::vector<std::string>{"Persistent LUN Name   0       : disk_a",
                                        "Persistent LUN Name   1       : disk_b",
                                        "Persistent LUN Name   2       : disk_c"}),
              printed());
    // Names are compared without regard to case: 348 reports a duplicate, 0 a free name and 344 a
    // null one.
    EXPECT_EQ(348u, CheckDuplicateExistingUdevNames("DISK_B"));
    EXPECT_EQ(0u, CheckDuplicateExistingUdevNames("disk_d"));
    EXPECT_EQ(344u, CheckDuplicateExistingUdevNames(nullptr));
    // Text that holds no name at all gets the same 347 as a null pointer.
    char separators[] = " ;; ";
    EXPECT_EQ(347u, BuildUDevNameList(1, 2, separators));
    EXPECT_EQ(347u, BuildUDevNameList(1, 2, nullptr));
}

TEST_F(UdevNames, PlatformRefusesOnBothSidesOfTheKernelTest)
{
    CoreDevice *d = port();
    // This passes under the 4.19.0 set in SetUp, which shows that the refusals below come from the
    // changed release and not from the port.
    EXPECT_EQ(0u, CheckUdevOSSupport());
    // From 5.5 on the VMware driver test answers yes for every port.
    setenv("FCM_KERNEL_RELEASE", "5.5.0", 1);
    using Handler = std::function<uint32_t()>;
    const Handler handlers[] = {
        [&] { return DisplayUDevPersistentLunName(d); }, [&] { return DisplayLinuxUDevLunNamePerHBA(d); },
        [&] { return SetLinuxLunUDevNamePerHBA(d, 255, 0, "x"); }, [&] { return SetUDevPersistentLunName(d); },
        [&] { return DeleteUDevPersistentLunName(d, "x"); }};
    for (const Handler &h : handlers) {
        // Clearing before each handler lets the whole output be compared: the refusal must be the
        // one line printed, with no part of a listing ahead of it.
        printed().clear();
        EXPECT_EQ(120u, h());
        EXPECT_EQ(std::vector<std::string>{"Feature is unsupported with current driver!"}, printed());
    }
}

TEST_F(UdevNames, SetNamesOfThePendingEntries)
{
    CoreDevice *d = port();
    keep_names();
    // The first name of a LUN without names is set at once.
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "disk_a"));
    EXPECT_EQ(0u, SetUDevPersistentLunName(d));
    EXPECT_EQ("Persistent LUN name disk_a has been added to target 255 LUN 0.", printed().back());
    // The handler empties the queue, so each case below has to add its entries afresh.
    EXPECT_EQ(nullptr, g_udevtargetlunlist);
    // A name the LUN has already, in another case, is refused.
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "DISK_A"));
    EXPECT_EQ(348u, SetUDevPersistentLunName(d));
    EXPECT_EQ("The LUN name DISK_A already exist", printed().back());
    // A last entry naming a missing LUN answers 135 after the first was set.
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "disk_b"));
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 9, "disk_c"));
    EXPECT_EQ(135u, SetUDevPersistentLunName(d));
    EXPECT_EQ("Unable to find specified target/lun ids!", printed().back());
    // Nothing is rolled back: disk_b stays set although the call answered 135 for LUN 9.
    EXPECT_EQ("disk_a;disk_b", (names_[{255, 0}]));
    // A storage-array controller LUN takes no name.
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 1, "ctl"));
    EXPECT_EQ(346u, SetUDevPersistentLunName(d));
    EXPECT_EQ("Unable to set udev device name for LUN ID 1 (TID=255). Unsupported LUN type!", printed().back());
    EXPECT_EQ(135u, SetUDevPersistentLunName(d)); // the list was emptied
}

TEST_F(UdevNames, FailuresCarryTheDriverStatus)
{
    CoreDevice *d = port();
    // This system's access library answers every name call "not supported".
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "disk_a"));
    // The handler asks for the existing names before it sets one. That query fails here, and its
    // driver status is returned as it is.
    EXPECT_EQ(0x20000066u, SetUDevPersistentLunName(d));
    EXPECT_EQ("Unable to query persistent device name of LUN 0 (TID=255).\nError=0x20000066 (Command not supported)!",
              printed().back());
    // The per-LUN call goes on to the set itself and answers its own 342, with the driver status
    // just in the message.
    EXPECT_EQ(342u, SetLinuxLunUDevNamePerHBA(d, 255, 0, "disk_a"));
    EXPECT_EQ("Error applying persistent device name to LUN 0 (TID=255).\nError=0x20000066 (Command not supported)!",
              printed().back());
    // LUN 5 is missing and gives 347; LUN 1 exists but has the wrong type and gives 346.
    EXPECT_EQ(347u, SetLinuxLunUDevNamePerHBA(d, 255, 5, "disk_a"));
    EXPECT_EQ(346u, SetLinuxLunUDevNamePerHBA(d, 255, 1, "disk_a"));
    EXPECT_EQ(8u, SetLinuxLunUDevNamePerHBA(nullptr, 255, 0, "disk_a"));
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "disk_a"));
    // The failed delete still uses up the queued entry, so the repeat finds nothing queued and
    // answers 135.
    EXPECT_EQ(343u, DeleteUDevPersistentLunName(d, "disk_a"));
    EXPECT_EQ(135u, DeleteUDevPersistentLunName(d, "disk_a"));
}

TEST_F(UdevNames, ShowAndDeleteNames)
{
    CoreDevice *d = port();
    keep_names();
    // The names are put straight into the double, joined as the driver would return them. The port
    // listing prints the string whole, while the per-LUN display splits it and numbers the names.
    names_[{255, 0}] = "disk_a;disk_b";
    EXPECT_EQ(0u, DisplayLinuxUDevLunNamePerHBA(d));
    EXPECT_TRUE(has_line("     ZASTREL ZARRAY 4000 50:0a:f5:c1:00:00:a0:01 255   0 disk_a;disk_b"));
    EXPECT_TRUE(has_line("Current target (50:0a:f5:c1:00:00:b0:01) has no LUN(s)!"));

    printed().clear();
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, ""));
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 7, ""));
    // LUN 0 is shown first and the missing LUN 7 then decides the result, so 347 doesn't mean that
    // nothing was printed.
    EXPECT_EQ(347u, DisplayUDevPersistentLunName(d));
    EXPECT_TRUE(has_line("Persistent LUN Name   1       : disk_b"));
    EXPECT_EQ("Specified persistent device name does not exist with LUN 7 (TID=255)!", printed().back());

    std::string deleted;
    // This hook just records the name it is given and leaves names_ alone, so the test proves
    // which name reaches the driver, not that it is gone.
    target_hooks().delete_name = [&](uint16_t, uint16_t, const char *n) -> uint32_t {
        deleted = n;
        return 0;
    };
    EXPECT_EQ(0u, CreateUDevTargetLunList(255, 0, "disk_b"));
    EXPECT_EQ(0u, DeleteUDevPersistentLunName(d, "disk_b"));
    EXPECT_EQ("disk_b", deleted);
    EXPECT_EQ("Persistent LUN name disk_b of target 255 LUN 0 has been successfully deleted.", printed().back());
}
