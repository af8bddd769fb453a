// The MPI configuration save and update, the DCB getters, set command and
// display, over the simulated converged adapters.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mpi_fixture.h"

namespace {

// A value line of the text report.
std::string field(const char *label, const std::string &value)
{
    char b[128];
    snprintf(b, sizeof b, "%-31s: %s", label, value.c_str());
    return b;
}

std::string replace_line(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

class MpiCommandTest : public MpiTest {};

TEST_F(MpiCommandTest, SaveThenUpdateWritesTheRegionOnceUnchanged)
{
    CoreDevice *d = port(K15);
    std::vector<uint8_t> before = region(d, 0x41, 0x10000);
    std::string saved = dir_ + "/mpi.dat";
    ASSERT_EQ(SaveAdapterMpiCfgToDatFile(d, saved.c_str()), 0u);
    EXPECT_TRUE(printed_line("Mpi Configuration 1.09.00 of HBA 0 saved successfully."));
    EXPECT_NE(slurp(saved).find("PCI subsystem device id [0-FFFFh] = 2401\r\n"), std::string::npos);
    EXPECT_TRUE(journal("ZM15A").empty());
    ASSERT_EQ(UpdateAdapterMpiCfgFromDatFile(d, saved.c_str()), 0u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    auto writes = journal("ZM15A");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(0x41, (uint64_t)0x10000));
    EXPECT_EQ(region(d, 0x41, 0x10000), before);

    // A version text compare: 1.10.0 comes before 1.9.0.
    std::string newer = replace_line(slurp(saved), "Table Version [0-FFFFFFFFh] = 10900", "Table Version [0-FFFFFFFFh] = 10A00");
    ASSERT_EQ(GetMpiCfgVersionFromFile(d, file("newer.dat", newer).c_str()), 0u);
    ASSERT_EQ(GetMpiCfgVersionFromAdapter(d), 0u);
    EXPECT_LT(CompareMpiCfgVersion(), 0);
    const uint8_t *v = GetMpiCfgVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], 9);
    FreeMpiCfgVersion();
    EXPECT_EQ(CompareMpiCfgVersion(), 0);
}

TEST_F(MpiCommandTest, SaveAndUpdateRefusals)
{
    CoreDevice *d = port(K15);
    CoreDevice *v9m = port(K17);
    std::string out = dir_ + "/out.dat";
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(v9m, out.c_str()), 7u);
    EXPECT_TRUE(printed_line("Option is unsupported with HBA 2 (ZV2002)!"));
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(nullptr, out.c_str()), 8u);
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(v9m, out.c_str()), 121u);
    d->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(d, out.c_str()), 286u);
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:15:01)!"));
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, out.c_str()), 286u);
    d->DeviceNodeProperty.PortInterfaceType = 1;
    unlink(tmpl("mpicfg1.dat").c_str());
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(d, out.c_str()), 194u);
    EXPECT_TRUE(printed_line("Unable to find Mpi config template file for HBA 0 (ZW1002)!"));
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, (dir_ + "/none.dat").c_str()), 1u);
    EXPECT_TRUE(journal("ZM15A").empty());
}

TEST_F(MpiCommandTest, SaveOverAnExistingFileKeepsItAndNamesTheOutput)
{
    CoreDevice *d = port(K15);
    std::string out = file("kept.dat", "old contents\n");
    printed().clear();
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(d, out.c_str()), 1u);
    EXPECT_TRUE(printed_line("Unable to save MPI config settings of HBA 0 (" + out + ")!"));
    EXPECT_FALSE(printed_line("Cannot open default/template file!"));
    EXPECT_EQ(slurp(out), "old contents\n");
}

TEST_F(MpiCommandTest, FifoTemplateAndDataFileAreRefusedAtOnce)
{
    CoreDevice *d = port(K15);
    std::string tpath = tmpl("mpicfg1.dat");
    ASSERT_EQ(unlink(tpath.c_str()), 0);
    ASSERT_EQ(mkfifo(tpath.c_str(), 0600), 0);
    EXPECT_EQ(SaveAdapterMpiCfgToDatFile(d, (dir_ + "/new.dat").c_str()), 194u);
    std::string fifo = dir_ + "/in.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, fifo.c_str()), 1u);
    EXPECT_TRUE(journal("ZM15A").empty());
}

TEST_F(MpiCommandTest, UpdateOutcomes)
{
    CoreDevice *d = port(K15);
    std::string saved = dir_ + "/mpi.dat";
    ASSERT_EQ(SaveAdapterMpiCfgToDatFile(d, saved.c_str()), 0u);
    std::string text = slurp(saved);
    std::string other = replace_line(text, "PCI subsystem device id [0-FFFFh] = 2401", "PCI subsystem device id [0-FFFFh] = 2402");
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, file("other.dat", other).c_str()), 11u);
    EXPECT_TRUE(printed_line("Incorrect file for HBA 0 (ZW1002) (ssvid or ssvid)!"));
    std::string any = replace_line(text, "PCI subsystem device id [0-FFFFh] = 2401", "PCI subsystem device id [0-FFFFh] = FFFF");
    std::string nosig = replace_line(text, "Signature [0-FFFFFFFFh] = 5555AAAA\r\n", "");
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, file("nosig.dat", nosig).c_str()), 35u);
    EXPECT_TRUE(printed_line("Incorrect MPI config file for HBA 0 (ZW1002)!"));
    EXPECT_TRUE(journal("ZM15A").empty());
    answer_not_activated();
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, file("any.dat", any).c_str()), 201u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));
    EXPECT_EQ(journal("ZM15A").size(), 1u);
    sd_fake().region_write = [](uint32_t, uint32_t, void *, uint32_t, uint32_t) { return (SDStatus)0x20000073u; };
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, file("any.dat", any).c_str()), 470u);
    EXPECT_TRUE(printed_line("Unable to update Mpi Config Table of HBA 0. Error 0x20000073 (Invalid request)!"));
}

TEST_F(MpiCommandTest, AllAdapterUpdateWritesEachAdapterOnce)
{
    std::vector<CoreDevice *> ports = all_ports();
    std::string saved = dir_ + "/mpi.dat";
    ASSERT_EQ(SaveAdapterMpiCfgToDatFile(ports[K15], saved.c_str()), 0u);
    printed().clear();
    EXPECT_EQ(UpdateAllAdaptersWithMpiCfgFile(0x41, saved.c_str()), 0u);
    auto writes = journal("ZM15A");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 0x41);
    EXPECT_TRUE(printed_line("Operation not supported or disabled with current HBA 2 (ZV2002)!"));
    EXPECT_EQ(UpdateAllAdaptersWithMpiCfgFile(0x41, (dir_ + "/none.dat").c_str()), 1u);
}

TEST_F(MpiCommandTest, DcbGettersOfTheFourKinds)
{
    std::vector<CoreDevice *> ports = all_ports();
    struct Case {
        uint32_t instance;
        uint32_t port_arg;
        uint32_t access, dcbx, pause, san_cos, bw, willing;
    };
    const Case cases[] = {
        {K15, 0, 0, 1, 2, 3, 50, 0}, {K15_P2, 1, 1, 0, 1, 4, 30, 0}, {K17, 0, 0, 1, 2, 3, 0x3C, 1},
        {K17_P2, 0, 1, 1, 1, 0, 0x28, 0}, {K21, 0, 0, 1, 2, 3, 0, 1}, {K21_P2, 0, 1, 0, 1, 0, 0, 0},
        {K26, 0, 0, 0, 1, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        DcbParams p;
        memset(&p, 0xAB, sizeof p);
        uint8_t *b = reinterpret_cast<uint8_t *>(&p);
        uint32_t kind = CoreGetKZPType(ports[c.instance]);
        uint32_t rc = kind == 15   ? GetMpiConfigTableParams(ports[c.instance], b, c.port_arg)
                      : kind == 17 ? GetV9MMpiConfigTableParams(ports[c.instance], b)
                                   : GetPometEPortConfigTableParams(ports[c.instance], b);
        ASSERT_EQ(rc, 0u);
        EXPECT_EQ(p.PortAccessNo, c.access);
        EXPECT_EQ(p.Reserved[0], 2500u);
        EXPECT_EQ(p.DCBXEnable, c.dcbx);
        EXPECT_EQ(p.PortPauseType, c.pause);
        EXPECT_EQ(p.SANPriorityCoS, c.san_cos);
        if (kind == 15 || kind == 17) {
            EXPECT_EQ(p.SANBandwidthPerc, c.bw);
        }
        if (kind != 15) {
            EXPECT_EQ(p.Willing, c.willing);
        }
    }
    uint8_t record[MPI_CONFIG_PARAMS_SIZE] = {0};
    EXPECT_EQ(GetMpiConfigTableParams(ports[K17], record, 0), 121u);
    EXPECT_EQ(GetMpiConfigTableParams(nullptr, nullptr, 0), 8u);
}

TEST_F(MpiCommandTest, SwitchPreferenceOverridesTheRead)
{
    CoreDevice *d = port(K15_P2);
    WEXOSetInstallationDir((install_ + "/").c_str(), 0);
    WEXOSetReferenceFile();
    std::ofstream(install_ + "/vgcli.properties") << "node.cna.dcb.switch.enable=1\n";
    DcbParams p;
    memset(&p, 0, sizeof p);
    p.PriorityTxMode = 1;
    ASSERT_EQ(GetMpiConfigTableParams(d, reinterpret_cast<uint8_t *>(&p), 1), 0u);
    EXPECT_EQ(p.DCBXEnable, 1u);
    EXPECT_EQ(p.Willing, 1u);
    EXPECT_EQ(p.PriorityTxMode, 0u);
    unlink((install_ + "/vgcli.properties").c_str());
    WEXOSetInstallationDir("", 0);
    WEXOSetReferenceFile();
}

TEST_F(MpiCommandTest, SetCommandChecksThenWrites)
{
    CoreDevice *d = port(K15);
    CoreDevice *fc = port(K25);
    user_param("SANBandwidthPerc", 101);
    user_param("Willing", 1);
    EXPECT_EQ(SetCNADataCenterBridgingParameters(d, 0), 474u);
    EXPECT_TRUE(printed_line("Invalid FCoE parameter settings (SANBandwidthPerc=101) (HBA 0 - ZW1002)!"));
    EXPECT_TRUE(printed_line("Error validating data center bridging parameters (HBA instance 0 - ZW1002)"));
    InitializeNicMpiParamTable();
    EXPECT_EQ(SetCNADataCenterBridgingParameters(d, 0), 474u);
    EXPECT_TRUE(printed_line("Unsupported FCoE parameter settings (Willing=-1) (HBA 0 - ZW1002)!"));
    EXPECT_EQ(SetCNADataCenterBridgingParameters(fc, 0), 7u);
    EXPECT_TRUE(printed_line("Selected HBA 9 - ZF3202 is not a Converged Network adapter!"));
    EXPECT_TRUE(journal("ZM15A").empty());

    // A valid set writes the region and leaves the table in the current
    // directory, over what stood there.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/target").c_str(), (dir_ + "/mpi_update.dat").c_str()), 0);
    user_param("Willing", 0);
    user_param("SANBandwidthPerc", 70);
    user_param("SANPriorityCoS", 5);
    uint32_t rc = SetCNADataCenterBridgingParameters(d, 0);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(rc, 0u);
    EXPECT_TRUE(printed_line("Parameter settings have been saved to the FCoE device (Instance 0 - ZW1002)."));
    ASSERT_EQ(journal("ZM15A").size(), 1u);
    EXPECT_NE(access((dir_ + "/target").c_str(), F_OK), 0);
    struct stat st;
    ASSERT_EQ(lstat((dir_ + "/mpi_update.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(slurp(dir_ + "/mpi_update.dat").find("FCoE % Link BW [0-100] = 46\r\n"), std::string::npos);
    DcbParams p;
    memset(&p, 0, sizeof p);
    ASSERT_EQ(GetMpiConfigTableParams(d, reinterpret_cast<uint8_t *>(&p), 0), 0u);
    EXPECT_EQ(p.SANBandwidthPerc, 70u);
    EXPECT_EQ(p.SANPriorityCoS, 5u);
    std::vector<uint8_t> img = region(d, 0x41, 0x10000);
    EXPECT_EQ(word_sum(img, 0x500, 0xB00), 0u);
    // A write held back until a reboot is reported as done.
    answer_not_activated();
    EXPECT_EQ(SetCNADataCenterBridgingParameters(d, 0), 201u);
}

TEST_F(MpiCommandTest, DisplayByChipKind)
{
    std::vector<CoreDevice *> ports = all_ports();
    EXPECT_EQ(DisplayNicMpiParameters(ports[K25], 0, 0, 0), 0u);
    EXPECT_TRUE(printed_line("Selected HBA 9 - ZF3202 is not a Converged Network adapter!"));
    EXPECT_EQ(DisplayNicV9MMpiParameters(ports[K25], 0, 0), 8u);
    printed().clear();
    ASSERT_EQ(DisplayNicMpiParameters(ports[K21], 0, 0, 0), 0u);
    EXPECT_TRUE(printed_line(field("FCOE Priority COS", "3")));
    EXPECT_TRUE(printed_line(field("iSCSI Priority COS", "4")));
    EXPECT_TRUE(printed_line(field("Priority Group 3", "40")));
    EXPECT_TRUE(printed_line(field("Port Pause Type", "Per Priority Pause")));
    printed().clear();
    ASSERT_EQ(DisplayNicMpiParameters(ports[K15], 0, 0, 0), 0u);
    EXPECT_TRUE(printed_line(field("SAN Priority COS", "3")));
    EXPECT_TRUE(printed_line(field("SAN Bandwidth Percent", "50")));
    EXPECT_TRUE(printed_line(field("Willing", "False")));
    EXPECT_TRUE(printed_line(field("LAN Unused Bw To SAN", "False")));
    EXPECT_TRUE(printed_line(std::string(54, '-')));
    DcbParams odd;
    memset(&odd, 0, sizeof odd);
    odd.DCBXEnable = 7;
    odd.PortPauseType = 9;
    odd.PriorityTxMode = 3;
    printed().clear();
    PrintNicMpiParams(ports[K15], &odd, 0);
    EXPECT_TRUE(printed_line(field("DCBX Enable", "Unknown")));
    EXPECT_TRUE(printed_line(field("Port Pause Type", "Unknown")));
    EXPECT_TRUE(printed_line(field("Priority Tx  Mode", "Unknown")));
    ports[K15]->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(DisplayNicMpiParameters(ports[K15], 0, 0, 0), 286u);
}

TEST_F(MpiCommandTest, XmlStatusBlocks)
{
    CoreDevice *d = port(K15);
    std::string saved = dir_ + "/mpi.dat";
    ASSERT_EQ(SaveAdapterMpiCfgToDatFile(d, saved.c_str()), 0u);
    bXmlOutPut = 1;
    printed().clear();
    answer_not_activated();
    ASSERT_EQ(UpdateAdapterMpiCfgFromDatFile(d, saved.c_str()), 201u);
    EXPECT_TRUE(printed_line("    <Status> 0 </Status>"));
    EXPECT_TRUE(printed_line("    <Reboot> 1 </Reboot>"));
    EXPECT_FALSE(printed_line("Updating MPI config table of HBA 0 - ZW1002..."));
    printed().clear();
    EXPECT_EQ(UpdateAdapterMpiCfgFromDatFile(d, (dir_ + "/none.dat").c_str()), 1u);
    EXPECT_TRUE(printed_line("    <Status> 1 </Status>"));
    EXPECT_TRUE(printed_line("    <ErrorMsg> Unable to open file '" + dir_ + "/none.dat' for reading! </ErrorMsg>"));
    printed().clear();
    EXPECT_EQ(UpdateAllAdaptersWithMpiCfgFile(0x41, saved.c_str()), 201u);
    EXPECT_EQ(printed().back(), "</Zastrel>");
    EXPECT_TRUE(printed_line("\t<HBA>"));
}
