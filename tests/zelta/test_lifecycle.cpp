// Initialize, refresh and uninitialize over the simulated adapters, the
// backup tree, the installation directory and the library lock around
// them.
#include "lock_hooks.h"
#include "zelta_sim_fixture.h"

namespace {

// Drives the library through initialize, refresh, backup swap and uninitialize, and after the
// steps compares the adapter tree with one fixed text form. The tree, the device lists, the trace
// level and the two lock semaphores are process-wide state, so the tests check that a call leaves
// them as the next one needs them. Initialize has to come first, as there is no tree before it.
// The last test uses a hook that makes the lock refuse, to separate the work done from the lock
// held.
class Lifecycle : public ZeltaSimTest {};

// One text per adapter in list order, compared exactly, so the order of ports matters as well:
// port 1 of the first adapter stands before port 0. The two texts carry four port names, and the
// refresh test expects the same number of devices.
const std::vector<std::string> kShape = {
    "ZCD0100 [port 1 bus 81 dev 0: 21:00:00:0a:f5:c1:81:01 fn1 t0 0()]"
    " [port 0 bus 81 dev 0: 21:00:00:0a:f5:c1:81:02 fn0 t0 0() 29:00:00:0a:f5:c1:81:02 fn0 t0 1(1)]",
    "ZCD0900 [port 0 bus 60 dev 0: 21:00:00:0a:f5:c1:60:01 fn0 t0 2(2,1)]",
};

size_t count_of(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

} // namespace

TEST_F(Lifecycle, InitializeThreeRefreshesAndUninitialize)
{
    EXPECT_EQ(nullptr, ZELTA_GetAdapterList());
    EXPECT_EQ(0u, ZELTA_GetAdapterCount());

    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    ASSERT_NE(nullptr, ZELTA_GetAdapterList());
    EXPECT_EQ(2u, ZELTA_GetAdapterCount());
    EXPECT_EQ(kShape, shape(ZELTA_GetAdapterList()));
    // Semaphore 0 is 1 while the lock is free, and semaphore 1 is 1000 less the number of nested
    // holds. The pair 1 and 1000 therefore shows that the call gave back all it took.
    EXPECT_EQ(1, lock_value(0));
    EXPECT_EQ(1000, lock_value(1));

    for (int i = 0; i < 3; i++) {
        // Set before each refresh so that the 0 checked below can come from the refresh alone.
        guConfigChanged = 1;
        ASSERT_EQ(0u, ZELTA_RefreshData()) << i;
        EXPECT_EQ(kShape, shape(ZELTA_GetAdapterList())) << i;
        EXPECT_EQ(4u, GetDeviceList()->DeviceCount) << i;
        EXPECT_EQ(0u, guInRefreshData);
        EXPECT_EQ(0u, guConfigChanged);
        EXPECT_EQ(1, gTraceLevel);
        EXPECT_EQ(1, lock_value(0)) << i;
        EXPECT_EQ(1000, lock_value(1)) << i;
    }

    // The refreshes kept the first initialize's log file and added to it.
    std::string log = read_file(dir_ + "/var/tmp/zelta.log");
    // One line per pass: the initialize and three refreshes make 4. A log restarted by a refresh
    // would hold fewer.
    EXPECT_EQ(4u, count_of(log, "Iterating through gpAdapterList")) << log.substr(0, 2000);
    EXPECT_EQ(4u, count_of(log, "Begin Adapter = ZCD0900"));
    EXPECT_NE(std::string::npos, log.find("FC Protocol Entry Type WWPN = 29-00-00-0A-F5-C1-81-02, "
                                          "WWNN = 28-00-00-0A-F5-C1-81-02"));
    EXPECT_FALSE(exists(dir_ + "/var/tmp/zelta_prev.log"));

    // Uninitialize must empty the tree and both device lists, yet the lock itself stays usable and
    // free.
    EXPECT_EQ(0u, ZELTA_Uninitialize());
    EXPECT_EQ(nullptr, ZELTA_GetAdapterList());
    EXPECT_EQ(0u, ZELTA_GetAdapterCount());
    EXPECT_EQ(0u, GetDeviceList()->DeviceCount);
    EXPECT_EQ(0u, GetMyDeviceList()->DeviceCount);
    EXPECT_EQ(1, lock_value(0));
}

TEST_F(Lifecycle, SecondInitializeStartsANewLogAndLevelZeroKeepsTheLevel)
{
    // Level 31 has bit 1 and starts a log. Level 0 changes neither level nor file, so its pass is
    // logged behind the first, and the later call with level 1 moves both to the previous file: 2
    // passes there, 1 in the new log.
    ASSERT_EQ(0u, ZELTA_Initialize(31, nullptr));
    ASSERT_EQ(0u, ZELTA_Initialize(0, nullptr));
    EXPECT_EQ(31, gTraceLevel);
    EXPECT_EQ(kShape, shape(ZELTA_GetAdapterList()));
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    EXPECT_EQ(1, gTraceLevel);
    std::string prev = read_file(dir_ + "/var/tmp/zelta_prev.log");
    std::string log = read_file(dir_ + "/var/tmp/zelta.log");
    EXPECT_EQ(2u, count_of(prev, "Iterating through gpAdapterList"));
    EXPECT_EQ(1u, count_of(log, "Iterating through gpAdapterList"));
}

TEST_F(Lifecycle, HostWithoutAdaptersGivesAnEmptyRoot)
{
    json desc = fixture("zelta-tree.json");
    // With no adapters a root still exists, with count 0 and no first entry. That keeps "none
    // found" apart from the null root seen before initialize.
    desc["adapters"] = json::array();
    use(desc);
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    AdapterEntryList *root = ZELTA_GetAdapterList();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(0u, root->Count);
    EXPECT_EQ(nullptr, root->pFirst);
    EXPECT_EQ(0u, ZELTA_RefreshData());
    EXPECT_EQ(0u, ZELTA_GetAdapterCount());
}

TEST_F(Lifecycle, BackupTreeIsBuiltBesideTheActiveOneAndSwappedIn)
{
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    AdapterEntryList *active = ZELTA_GetAdapterList();
    // The build must not disturb readers of the active tree, so its address and its content are
    // checked again afterwards.
    ASSERT_EQ(0u, ZELTA_UpdateBackupAdapterList());
    EXPECT_EQ(active, ZELTA_GetAdapterList());
    EXPECT_EQ(kShape, shape(active));
    AdapterEntryList *backup = gpBackupAdapterList;
    ASSERT_NE(nullptr, backup);
    EXPECT_NE(active, backup);
    EXPECT_EQ(kShape, shape(backup));
    EXPECT_EQ(1, lock_value(0));

    // The swap hands the backup over by address and clears the backup pointer. The old tree is not
    // read from here on.
    EXPECT_EQ(0u, ZELTA_SwapBackupToMainAdapterList());
    EXPECT_EQ(backup, ZELTA_GetAdapterList());
    EXPECT_EQ(nullptr, gpBackupAdapterList);
    // Without a new backup a swap leaves no tree at all.
    EXPECT_EQ(0u, ZELTA_SwapBackupToMainAdapterList());
    EXPECT_EQ(nullptr, ZELTA_GetAdapterList());
    EXPECT_EQ(0u, ZELTA_GetAdapterCount());
}

TEST_F(Lifecycle, RefreshKeepsTheInstallationDirectoryTheCallerGave)
{
    ASSERT_EQ(0u, ZELTA_Initialize(1, "/x/y"));
    EXPECT_STREQ("/x/y", gpInstallationPath);
    // The directory is used as given, without a slash being added, hence "/x/yvgcli.properties".
    // The loop shows that a refresh does not fall back to the library's own directory.
    EXPECT_STREQ("/x/yvgcli.properties", WEXOGetConfigFileName());
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(0u, ZELTA_RefreshData());
        EXPECT_STREQ("/x/y", gpInstallationPath) << i;
        EXPECT_STREQ("/x/yvgcli.properties", WEXOGetConfigFileName()) << i;
    }
    // Without a directory of the caller's, the access library's own.
    ASSERT_EQ(0u, ZELTA_Initialize(1, nullptr));
    std::string lib = gAccessLibraryPath;
    EXPECT_NE(std::string::npos, lib.find("libxovnlx")) << lib;
    // Keeps the closing slash: "/a/libxovnlx.so" gives "/a/". The expectation fits a library path
    // without a /lib64/ part, since the table in the next test expects such a path to be cut
    // before that part.
    std::string dir = lib.substr(0, lib.rfind('/') + 1);
    EXPECT_EQ(dir, std::string(gpInstallationPath));
    ASSERT_EQ(0u, ZELTA_RefreshData());
    EXPECT_EQ(dir, std::string(gpInstallationPath));
}

TEST(InstallationDir, FromTheAccessLibraryFileName)
{
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    // A path is cut at the first "/lib64/", even if a second one follows; "/lib/" is no such mark
    // and stays. A bare file name takes the working directory.
    struct Case {
        const char *file;
        std::string dir;
    } cases[] = {
        {"/opt/pkg/lib64/libxovnlx.so", "/opt/pkg/"},
        {"/opt/pkg/lib64/x/lib64/libxovnlx.so", "/opt/pkg/"},
        {"/opt/pkg/lib/libxovnlx.so", "/opt/pkg/lib/"},
        {"/libxovnlx.so", "/"},
        {"libxovnlx.so", std::string(cwd) + "/"},
    };
    for (const Case &c : cases) {
        char out[ZELTA_PATH_TEXT];
        zelta_InstallationDirOf(c.file, out, sizeof(out));
        EXPECT_EQ(c.dir, std::string(out)) << c.file;
    }
}

TEST_F(Lifecycle, InitializeReleasesOnlyALockItTook)
{
    const int32_t id = getZELTAMutexID();
    // The caller holds the lock; the initialize inside fails to take it
    // and must leave the caller's hold as it was.
    ASSERT_EQ(0u, zelta_LockAccessMutex(id, 0));
    ASSERT_EQ(0, lock_value(0));
    // The nesting count is kept because semaphore 0 alone would not show an extra unlock that
    // merely lowers the depth.
    int nesting = lock_value(1);
    // Refuses one attempt to take the lock. The hook is back at 0 afterwards, which proves that
    // initialize did try and was refused, though it still returns 0.
    g_refuseLocks = 1;
    EXPECT_EQ(0u, ZELTA_Initialize(0, nullptr));
    EXPECT_EQ(0, g_refuseLocks.load());
    EXPECT_EQ(0, lock_value(0));
    EXPECT_EQ(nesting, lock_value(1));
    // Taken again inside the caller's hold, it is given back once.
    EXPECT_EQ(0u, ZELTA_RefreshData());
    EXPECT_EQ(0, lock_value(0));
    EXPECT_EQ(nesting, lock_value(1));
    EXPECT_EQ(0u, zelta_UnlockAccessMutex(id));
    EXPECT_EQ(1, lock_value(0));

    // Refused with nobody holding it: the work is done, the lock stays free.
    g_refuseLocks = 1;
    EXPECT_EQ(0u, ZELTA_Initialize(0, nullptr));
    EXPECT_EQ(kShape, shape(ZELTA_GetAdapterList()));
    EXPECT_EQ(1, lock_value(0));
    EXPECT_EQ(1000, lock_value(1));
}
