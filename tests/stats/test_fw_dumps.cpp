// Firmware dumps: the per-port and per-adapter commands by message-table
// row, mode 3, the wording by chip kind, a dump the driver saved in a
// file (appended, then removed; kept when the target fails), targets that
// are links, and the MPI dump commands.
#include "monitor_fixture.h"
#include "sd_fake.h"

namespace {

class FwDumps : public MonitorTest {
protected:
    std::string target_;

    void SetUp() override
    {
        MonitorTest::SetUp();
        if (HasFatalFailure())
            return;
        json d = base();
        d["adapters"][0]["fw_dump"] = {{"size", 1000}};
        use(d);
        target_ = dir_ + "/dump.bin";
        { std::ofstream(target_) << "old"; }
    }

    void TearDown() override
    {
        sd_fake_reset();
        MonitorTest::TearDown();
    }

    // The dump bytes of the simulated driver: byte i is i mod 251.
    static std::string dump_bytes(size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; i++)
            s += (char)(i % 251);
        return s;
    }
};

TEST_F(FwDumps, PortCommandByResult)
{
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(0u, GetAdapterPortFirmwareDump(d, 1, target_.c_str()));
    EXPECT_TRUE(printed("Retrieving adapter firmware dump, please wait..."));
    EXPECT_TRUE(printed("RISC firmware dump of HBA 0 (ZS3202) has been saved as " + target_));
    EXPECT_EQ("old" + dump_bytes(1000), file_text(target_)) << "appended, never truncated";

    EXPECT_EQ(1005u, GetAdapterPortFirmwareDump(d, 3, target_.c_str()));
    EXPECT_TRUE(printed("RISC firmware dump is not supported with HBA 0 (ZS3202)"));
    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(d, 4, target_.c_str()));
    EXPECT_TRUE(printed("Unable to issue RISC firmware dump request of HBA 0 (ZS3202)!"));

    // The per-port command calls kind 21 a mini dump.
    d->DeviceChipProperty.DeviceId = ZDEV_CNA_G3_FC;
    EXPECT_EQ(0u, GetAdapterPortFirmwareDumpRaw(d, target_.c_str()));
    EXPECT_TRUE(printed("Firmware mini dump of HBA 0 (ZS3202) has been saved as " + target_));

    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(nullptr, 0, target_.c_str()));
    EXPECT_TRUE(printed("No compatible HBA(s) found in current system !"));
    EXPECT_EQ(121u, GetAdapterPortFirmwareDump(open_dev(P8), 0, target_.c_str()));
    EXPECT_EQ(121u, GetAdapterFirmwareDump(open_dev(P8), 0, target_.c_str()));
    EXPECT_EQ(8u, GetAdapterFirmwareDump(nullptr, 0, target_.c_str()));
}

TEST_F(FwDumps, NoDumpAndOutOfMemoryRows)
{
    struct Case {
        int driver_status;
        uint32_t code;
        const char *text;
    } cases[] = {
        {23, 1004, "No Risc FW dump available with adaptert port 1 (instance 0 - ZS3202)."},
        {29, 1000, "Unable to issue RISC firmware dump request of HBA 0 (ZS3202)!"},
    };
    for (const Case &c : cases) {
        unload();
        use(fault(base(), XOV_CB_FW_DUMP, P32, c.driver_status));
        CoreDevice *d = open_dev(P32);
        lines().clear();
        EXPECT_EQ(c.code, GetAdapterPortFirmwareDump(d, 0, target_.c_str())) << c.driver_status;
        EXPECT_TRUE(printed(c.text)) << c.driver_status;
    }
    EXPECT_EQ("old", file_text(target_));
}

TEST_F(FwDumps, AdapterCommandDumpsEveryPort)
{
    CoreDevice *d = open_dev(P32);
    list_dev(d);
    list_dev(open_dev(P32_2));
    list_dev(open_dev(P64));
    // Kind 21 is a RISC dump for the per-adapter command.
    d->DeviceChipProperty.DeviceId = ZDEV_CNA_G3_FC;
    EXPECT_EQ(0u, GetAdapterFirmwareDumpAll(d, 0, target_.c_str()));
    EXPECT_EQ(2u, count_prefix("RISC firmware dump of HBA "));
    EXPECT_EQ("old" + dump_bytes(1000) + dump_bytes(1000), file_text(target_));
    EXPECT_EQ(1005u, GetAdapterFirmwareDumpAll(d, 3, target_.c_str()));
    EXPECT_TRUE(printed("Firmware dump capability is not supported with HBA 1 (ZS3202)"));
    EXPECT_EQ(8u, GetAdapterFirmwareDumpAll(nullptr, 0, target_.c_str()));
}

TEST_F(FwDumps, DriverSavedFileAppendedThenRemoved)
{
    CoreDevice *d = open_dev(P32);
    std::string saved = dir_ + "/drv.dmp";
    sd_fake().fw_dump = [&](uint32_t, void *buf, uint32_t *len) -> SDStatus {
        if (*len >= saved.size() + 1)
            memcpy(buf, saved.c_str(), saved.size() + 1);
        return 0x20000110u;
    };
    { std::ofstream(saved) << "DRIVERDUMP"; }
    EXPECT_EQ(0u, GetAdapterPortFirmwareDump(d, 0, target_.c_str()));
    EXPECT_EQ("oldDRIVERDUMP", file_text(target_));
    EXPECT_FALSE(exists(dir_ + "/drv_client.dmp")) << "the copy handed over is removed";

    // A target that cannot be opened: nothing is fetched, the file stays.
    lines().clear();
    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(d, 0, (dir_ + "/no/such/dir/x").c_str()));
    EXPECT_EQ("DRIVERDUMP", file_text(saved));
    EXPECT_FALSE(exists(dir_ + "/drv_client.dmp"));

    // A link in the driver's answer is not followed.
    std::string secret = dir_ + "/secret";
    { std::ofstream(secret) << "SECRET"; }
    unlink(saved.c_str());
    ASSERT_EQ(0, symlink(secret.c_str(), saved.c_str()));
    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(d, 0, target_.c_str()));
    EXPECT_EQ("oldDRIVERDUMP", file_text(target_));
    EXPECT_EQ("SECRET", file_text(secret));
}

TEST_F(FwDumps, DriverSavedFileOverTheSimulatedDriver)
{
    // The access library reports the status only, so there is no name to
    // follow: the command fails and writes nothing.
    unload();
    json dsc = base();
    dsc["adapters"][0]["fw_dump"] = {{"saved_file", dir_ + "/drv.dmp"}};
    use(dsc);
    { std::ofstream(dir_ + "/drv.dmp") << "DRIVERDUMP"; }
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(d, 0, target_.c_str()));
    EXPECT_EQ("old", file_text(target_));
    EXPECT_EQ("DRIVERDUMP", file_text(dir_ + "/drv.dmp"));
}

TEST_F(FwDumps, LinkedTargetIsNotFollowed)
{
    CoreDevice *d = open_dev(P32);
    std::string victim = dir_ + "/victim", link = dir_ + "/link.bin";
    { std::ofstream(victim) << "keep"; }
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    clear_trace();
    EXPECT_EQ(1000u, GetAdapterPortFirmwareDump(d, 0, link.c_str()));
    EXPECT_EQ("keep", file_text(victim));
    EXPECT_EQ(0u, calls_of(XOV_CB_FW_DUMP)) << "the target opens before the dump is asked for";
    std::string fresh = dir_ + "/fresh.bin";
    EXPECT_EQ(0u, GetAdapterPortFirmwareDump(d, 0, fresh.c_str()));
    struct stat st;
    ASSERT_EQ(0, stat(fresh.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(FwDumps, MpiDumpCommands)
{
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(369u, GetAdapterMpiFwDump(d, target_.c_str()));
    EXPECT_TRUE(printed("Failed to retrieve MPI firmware dump of HBA 0 (ZS3202)!"));
    EXPECT_EQ(121u, GetAdapterMpiFwDump(open_dev(P16), target_.c_str()));
    EXPECT_TRUE(printed("Operation not supported or disabled with current HBA 4 (ZS1601)!"));
    EXPECT_EQ(8u, GetAdapterMpiFwDump(nullptr, target_.c_str()));
    EXPECT_EQ(367u, ForceAdapterMpiFwDump(d));
    EXPECT_TRUE(printed("Unable to force mpi firmware dump command to HBA 0 (ZS3202)"));
    EXPECT_EQ(8u, ForceAdapterMpiFwDump(nullptr));
    EXPECT_EQ(0u, ForceAdapterFirmwareDump());
    EXPECT_TRUE(printed("Selected functionality is not available with this version."));
    list_dev(d);
    list_dev(open_dev(P32_2));
    lines().clear();
    EXPECT_EQ(369u, GetAdapterMpiFwDumpAll(d, target_.c_str()));
    EXPECT_TRUE(printed("Retrieving Mpi firmware dump, please wait..."));
    EXPECT_EQ(2u, count_prefix("Failed to retrieve MPI firmware dump of HBA "));
    EXPECT_EQ("old", file_text(target_));
}

} // namespace
