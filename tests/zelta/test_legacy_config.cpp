// The legacy driver configuration on the library's initialize road: the
// failover interface, the binding feature query and the subsystem-id list
// over an FC port and an FCoE port, with an empty scratch root.
#include <sys/stat.h>

#include "conffiles/conffiles.h"
#include "test_util.h"
#include "zelta_sim_fixture.h"

namespace {

// Runs the library against a simulated device with one FC and one FCoE port and checks that the
// legacy configuration code reports what it cannot do without leaving driver files behind. The
// fixture prepares the scratch root before a test calls initialize: device description, console
// switch, a recording dependency tool and an installation directory. The first test gathers all
// output and counts messages per port and pass, then asks created() for traces on disk. The second
// writes an adapter list first, since initialize has to find it there.
class LegacyConfig : public ZeltaSimTest {
  protected:
    void SetUp() override
    {
        ZeltaSimTest::SetUp();
        // A fatal failure in the base SetUp just returns from that function, so it has to be asked
        // for here before the scratch directory is used.
        if (HasFatalFailure())
            return;
        use(fixture("legacy-config.json"));
        // The core's lines are read here: not quieted by an earlier level 0.
        quiet_ = CoreGetQuietMode();
        CoreSetQuietMode(0);
        // A module dependency tool that records every run.
        std::filesystem::create_directories(dir_ + "/sbin");
        // The script appends its arguments to depmod.runs, a name that created() looks for, so a
        // single run is enough to fail the empty-list check.
        write_file(dir_ + "/sbin/depmod", "#!/bin/sh\necho \"$@\" >> \"" + dir_ + "/depmod.runs\"\n");
        chmod((dir_ + "/sbin/depmod").c_str(), 0755);
        std::filesystem::create_directories(dir_ + "/inst/data");
    }

    void TearDown() override
    {
        // Quiet mode is process-wide and must be put back for the tests that follow.
        CoreSetQuietMode(quiet_);
        ZeltaSimTest::TearDown();
    }

    uint32_t quiet_ = 0;

    // The closing slash matters: the library appends file names to this text as it is, so "/x/y"
    // would give "/x/yvgcli.properties".
    std::string inst() const { return dir_ + "/inst/"; }

    std::vector<std::string> created() const
    {
        // Known names are reported relative to the scratch root, leftovers of a rewrite with their
        // full path. The directory scan throws if /etc or /tmp is missing there, so the scratch
        // root has to hold both.
        std::vector<std::string> out;
        for (const char *p : {"/etc/xovafca.conf", "/etc/xovafcb.conf", "/etc/xova2xxx.conf", "/etc/.conf",
                              "/etc/conf.modules", "/etc/modules.conf", "/etc/modprobe.conf", "/etc/output.txt",
                              "/lib/modules", "/tmp/xovtmp.txt", "/tmp/xovtmpopts.txt", "/depmod.runs"})
            if (std::filesystem::exists(dir_ + p))
                out.push_back(p);
        for (const char *d : {"/etc", "/tmp"})
            for (const auto &e : std::filesystem::directory_iterator(dir_ + d)) {
                std::string name = e.path().filename().string();
                if (name.find(".new.") != std::string::npos || name.find(".bak") != std::string::npos)
                    out.push_back(e.path().string());
            }
        return out;
    }
};

size_t count_of(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

const uint8_t kFcPort[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x4c, 0x01};
const uint8_t kFcoePort[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x4c, 0x02};

} // namespace

TEST_F(LegacyConfig, InitializeRefreshesAndUninitializeTouchNoDriverFile)
{
    Captured got = capture([&] {
        // An assert inside the lambda leaves the lambda alone; the checks after the capture still
        // run.
        ASSERT_EQ(0u, ZELTA_Initialize(1, inst().c_str()));
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(0u, ZELTA_RefreshData()) << i;
        EXPECT_EQ(0u, ZELTA_Uninitialize());
    });
    // Console and log file are joined, so a message counts wherever it was sent, and one sent to
    // two places would break the exact counts.
    std::string all = got.out + got.err + read_file(dir_ + "/var/tmp/zelta.log");
    // Two ports, four passes over the device database.
    EXPECT_EQ(8u, count_of(all, "HBA has **No** failover capabilities...")) << all.substr(0, 3000);
    EXPECT_EQ(8u, count_of(all, "RetrieveLunDataForTargets: Unable to get lun data (0x20000066) (Command not supported)"));
    // The bounds read as "at least": 4 or more here and 8 or more on the next check, where
    // 536871012 is 0x20000064 in decimal, a different code from the 0x20000066 above.
    EXPECT_LE(4u, count_of(all, "Unable to get target data (0x20000066) (Command not supported)"));
    EXPECT_LE(8u, count_of(all, "GetFeatures: SDGetHbaSupportedFeatureList failed with error:  536871012."));
    EXPECT_EQ(std::vector<std::string>{}, created());
}

TEST_F(LegacyConfig, ListedPortIsSupportedWithItsDescription)
{
    // The first line has the two ids the other way round and must not match; the second matches;
    // the third repeats its ids with FALSE and must not override it. Hence the enabled status and
    // the second line's text are expected for the FC port, and an empty description for the FCoE
    // port, which no line names.
    write_file(dir_ + "/inst/data/adapters_adapter_provider.properties",
               "# subsystem device id, subsystem vendor id, chip, description, supported\n"
               "0xF5C1,0x2A01,F1,Swapped ids never match,TRUE\n"
               "0x2A01,0xF5C1,F1,Encrypting 32G adapter,TRUE\n"
               "0x2A01,0xF5C1,F1,A second line for the same ids,FALSE\n");
    capture([&] { ASSERT_EQ(0u, ZELTA_Initialize(1, inst().c_str())); });
    const CoreAdapter *fc = FindAdapterInAdapterListByWWN(kFcPort);
    const CoreAdapter *fcoe = FindAdapterInAdapterListByWWN(kFcoePort);
    ASSERT_NE(nullptr, fc);
    ASSERT_NE(nullptr, fcoe);
    EXPECT_EQ(1u, fc->EnableStatus);
    EXPECT_STREQ("Encrypting 32G adapter", fc->Description);
    EXPECT_STREQ("", fcoe->Description);
    // The FC adapter is an encryption-capable model, the FCoE one is not.
    EXPECT_EQ(1u, CoreIsAdapterWithEncryption(FindNLXAPIAdapterByWWPN(kFcPort)));
    EXPECT_EQ(0u, CoreIsAdapterWithEncryption(FindNLXAPIAdapterByWWPN(kFcoePort)));
}
