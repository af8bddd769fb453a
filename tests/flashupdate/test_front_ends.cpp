// Flash update front ends over the adapter list: the image file to one
// port and to every adapter (which ports are tried, what the run answers),
// the update-package wizard, and the configuration updates from payload
// files in a fake installation directory, with the dispatcher's paths and
// the configuration stores' updates answered by test doubles.
#include <dlfcn.h>

#include <fstream>

#include "cli/state/option_state.h"
#include "cli_fixture.h"
#include "flashimage/flashctl.h"

namespace {

// Doubles of the configuration updates the front ends call; unarmed, each
// goes on to the library's own function.
struct ConfigHooks {
    bool armed = false;
    std::vector<std::string> calls; // "<function> <instance>"
    std::map<std::string, uint32_t> answers;
    int32_t compare = -1; // CompareFwPreloadVersion
};
ConfigHooks &config_hooks()
{
    static ConfigHooks h;
    return h;
}

uint32_t config_call(const char *name, const CoreDevice *dev)
{
    config_hooks().calls.push_back(std::string(name) + " " + std::to_string(dev->DeviceInstance));
    auto it = config_hooks().answers.find(name);
    return it != config_hooks().answers.end() ? it->second : 0;
}

template <typename Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" uint32_t UpdatePometAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    if (config_hooks().armed)
        return config_call("UpdatePometAdapterBrdCfgFromDatFile", dev);
    static auto fn = real<uint32_t (*)(const CoreDevice *, const char *)>("UpdatePometAdapterBrdCfgFromDatFile");
    return fn(dev, path);
}

extern "C" uint32_t UpdateAdapterPEPBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                                        uint32_t selector)
{
    if (config_hooks().armed)
        return config_call(("UpdateAdapterPEPBoardConfigFromFile " + std::to_string(option) + " " +
                            std::to_string(selector))
                               .c_str(),
                           dev);
    static auto fn = real<uint32_t (*)(const CoreDevice *, const char *, uint32_t, uint32_t)>(
        "UpdateAdapterPEPBoardConfigFromFile");
    return fn(dev, path, option, selector);
}

extern "C" uint32_t UpdateAdapterFCBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                                       uint32_t selector)
{
    if (config_hooks().armed)
        return config_call("UpdateAdapterFCBoardConfigFromFile", dev);
    static auto fn = real<uint32_t (*)(const CoreDevice *, const char *, uint32_t, uint32_t)>(
        "UpdateAdapterFCBoardConfigFromFile");
    return fn(dev, path, option, selector);
}

extern "C" uint32_t UpdateAdapterFirmwareTableFromFile(CoreDevice *dev, const char *path)
{
    if (config_hooks().armed)
        return config_call("UpdateAdapterFirmwareTableFromFile", dev);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *)>("UpdateAdapterFirmwareTableFromFile");
    return fn(dev, path);
}

extern "C" uint32_t GetFwPreloadVersionFromAdapter(CoreDevice *dev)
{
    if (config_hooks().armed)
        return config_call("GetFwPreloadVersionFromAdapter", dev);
    static auto fn = real<uint32_t (*)(CoreDevice *)>("GetFwPreloadVersionFromAdapter");
    return fn(dev);
}

extern "C" uint32_t GetFwPreloadVersionFromFile(CoreDevice *dev, const char *path)
{
    if (config_hooks().armed)
        return config_call("GetFwPreloadVersionFromFile", dev);
    static auto fn = real<uint32_t (*)(CoreDevice *, const char *)>("GetFwPreloadVersionFromFile");
    return fn(dev, path);
}

extern "C" int32_t CompareFwPreloadVersion(void)
{
    if (config_hooks().armed)
        return config_hooks().compare;
    static auto fn = real<int32_t (*)(void)>("CompareFwPreloadVersion");
    return fn();
}

namespace {

class FrontEnds : public FuCliTest {
protected:
    std::string image_;

    void SetUp() override
    {
        FuCliTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir((dir_ + "/inst").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ + "/inst/data").c_str(), 0755), 0);
        WEXOSetInstallationDir((dir_ + "/inst").c_str(), 0);
        WEXOSetCurrentDir((dir_ + "/inst").c_str(), 0);
        arm_paths();
        config_hooks() = ConfigHooks();
        config_hooks().armed = true;
        image_ = write_file("image.bin", Bytes(64, 0xA5));
    }
    void TearDown() override
    {
        config_hooks() = ConfigHooks();
        WEXOSetInstallationDir("", 0);
        WEXOSetCurrentDir("", 0);
        g_FlashVersionCfgFileName[0] = '\0';
        DeleteFlashCtrVersionList();
        g_iFlashMode = 0;
        FuCliTest::TearDown();
    }
    // A payload file of the data folder for an adapter's subsystem device id.
    void payload(uint32_t ssdid, const std::string &name)
    {
        char file[64];
        snprintf(file, sizeof file, "/inst/data/xF5C1x%04X_", ssdid);
        std::ofstream(dir_ + file + name) << "payload\n";
    }
    size_t config_calls(const std::string &prefix)
    {
        size_t n = 0;
        for (const std::string &c : config_hooks().calls)
            n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(FrontEnds, OnePort)
{
    auto d = list({A1, D1});
    CoreDevice *v = vport(d[0]);
    EXPECT_EQ(DoFlashUpdateAdapterPortFromFile(nullptr, image_.c_str(), 1, 0, 0, 1, 1), 8u);
    EXPECT_TRUE(printed_line("Adapter not found!"));
    EXPECT_EQ(DoFlashUpdateAdapterPortFromFile(v, image_.c_str(), 1, 0, 0, 1, 1), 19u);
    for (uint32_t type : {1u, 2u, 4u, 5u, 6u, 7u, 9u, 10u})
        EXPECT_EQ(DoFlashUpdateAdapterPortFromFile(d[0], image_.c_str(), 1, type, 0, 1, 1), 19u) << type;
    EXPECT_TRUE(path_hooks().calls.empty());
    // The disable-reset flag reaches the update path.
    EXPECT_EQ(DoFlashUpdateAdapterPortFromFile(d[0], image_.c_str(), 0, 3, 0, 1, 1), 0u);
    EXPECT_EQ(DoFlashUpdateAdapterPortFromFile(d[1], image_.c_str(), 1, 8, 0, 1, 1), 0u);
    ASSERT_EQ(path_hooks().calls.size(), 2u);
    EXPECT_EQ(path_hooks().calls[0], "CNAPometOptionROMRegionUpdate 0 0");
    EXPECT_EQ(path_hooks().calls[1].substr(path_hooks().calls[1].size() - 4), " 6 1");
}

TEST_F(FrontEnds, AllAdaptersTriesTheNextPortAfterAFailure)
{
    list({A1, A2, B1, B2});
    // A's first port fails: its second is tried; B stops after its first.
    answer_by_port({{A1, 5}});
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 0), 34u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2, B1}));
    path_hooks().calls.clear();
    answer_by_port({{B1, 201}});
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 0), 201u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, B1}));
    answer_by_port({});
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 0), 0u);
    // Every port with update-all-ports; no success at all is 34.
    path_hooks().calls.clear();
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 1), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2, B1, B2}));
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 9, 0), 34u);
}

TEST_F(FrontEnds, AllAdaptersVirtualPorts)
{
    auto d = list({A1, A2, B1});
    vport(d[2]); // B's, after B's port
    vport(d[0]); // A's, after another adapter's
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 0), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, B1}));
    // With update-all-ports B's virtual port is tried and refused.
    path_hooks().calls.clear();
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 1), 34u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2, B1}));
}

TEST_F(FrontEnds, AllAdaptersXmlIsOneDocument)
{
    list({A1, A2, B1});
    bXmlOutPut = 1;
    answer_by_port({{A1, 5}});
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(image_.c_str(), 1, 0, 0), 34u);
    bXmlOutPut = 0;
    EXPECT_EQ(bAllHBA, 0u);
    size_t opened = 0, closed = 0, hbas = 0, hba_ends = 0;
    for (const std::string &l : printed()) {
        opened += l.rfind("<Zastrel", 0) == 0 ? 1 : 0;
        closed += l == "</Zastrel>" ? 1 : 0;
        hbas += l.find("<HBA>") != std::string::npos ? 1 : 0;
        hba_ends += l.find("</HBA>") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(closed, 1u);
    ASSERT_FALSE(printed().empty());
    EXPECT_EQ(printed().back(), "</Zastrel>");
    EXPECT_EQ(hbas, hba_ends);
    EXPECT_GE(hbas, 3u); // one per port tried
}

TEST_F(FrontEnds, AllAdaptersFileAndListChecks)
{
    std::string missing = dir_ + "/none.bin";
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(missing.c_str(), 1, 0, 0), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    list({A1});
    EXPECT_EQ(DoFlashUpdateAllAdaptersFromFile(missing.c_str(), 1, 0, 0), 1u);
    EXPECT_TRUE(printed_line("Unable to open file '" + missing + "' for reading!"));
    EXPECT_TRUE(path_hooks().calls.empty());
}

TEST_F(FrontEnds, ConfigUpdatesNothingToDo)
{
    list({A1, A2, B1});
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 3), 215u);
    EXPECT_TRUE(printed_line("No update required (Latest version)"));
    EXPECT_TRUE(config_hooks().calls.empty());
    printed().clear();
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 7), 7u);
    EXPECT_TRUE(printed_line("Update aborted (Unsupported HBA)!"));
    EXPECT_EQ(DoConfigUpdatesAllHBAs(image_.c_str(), 0, 9), 7u);
    EXPECT_TRUE(path_hooks().calls.empty());
    free_devs();
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 3), 8u);
}

TEST_F(FrontEnds, ConfigUpdatesPomet)
{
    list({A1, A2, B1});
    payload(0x0241, "BCk3xx.DAT");
    payload(0x0241, "FWAm8xxB.DAT");
    // A: board configuration and the older preload once, the image on every port.
    EXPECT_EQ(DoConfigUpdatesAllHBAs(image_.c_str(), 0, 3), 201u);
    EXPECT_EQ(config_hooks().calls,
              (std::vector<std::string>{"UpdatePometAdapterBrdCfgFromDatFile 0", "GetFwPreloadVersionFromAdapter 0",
                                        "GetFwPreloadVersionFromFile 0", "UpdateAdapterFirmwareTableFromFile 0"}));
    EXPECT_EQ(ran(), (std::vector<uint32_t>{A1, A2, B1}));
    // The preload not older: left; the board answering "same" counts as updated.
    config_hooks().calls.clear();
    config_hooks().compare = 0;
    config_hooks().answers["UpdatePometAdapterBrdCfgFromDatFile"] = 214;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 3), 0u);
    EXPECT_EQ(config_calls("UpdateAdapterFirmwareTableFromFile"), 0u);
    // Adapter newer: no change.
    config_hooks().answers["UpdatePometAdapterBrdCfgFromDatFile"] = 213;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 3), 215u);
    // A failure is one even when nothing was written.
    config_hooks().answers["UpdatePometAdapterBrdCfgFromDatFile"] = 5;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 3), 34u);
    // A failed image write.
    config_hooks().answers.clear();
    answer_by_port({{B1, 5}});
    EXPECT_EQ(DoConfigUpdatesAllHBAs(image_.c_str(), 0, 3), 34u);
}

TEST_F(FrontEnds, ConfigUpdatesFenok)
{
    list({D1, D2, A1});
    for (const char *n : {"PEPk4BC.dat", "Zk4FWA.dat", "Zk4FBC.dat"})
        payload(0x0244, n);
    config_hooks().compare = 0;
    config_hooks().answers["UpdateAdapterPEPBoardConfigFromFile 4 7"] = 213;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 4, 7), 201u);
    EXPECT_EQ(config_calls("UpdateAdapterPEPBoardConfigFromFile 4 7 6"), 1u);
    EXPECT_EQ(config_calls("UpdateAdapterFCBoardConfigFromFile 6"), 1u);
    EXPECT_EQ(config_calls("UpdateAdapterFirmwareTableFromFile"), 0u);
    EXPECT_TRUE(printed_line("Checking PEP board config version of HBA 6 (ZF3225-CLI)..."));
    EXPECT_TRUE(printed_line("Checking Fw preload version of HBA 6 (ZF3225-CLI)..."));
    EXPECT_TRUE(printed_line("Update not needed. HBA 6 (ZF3225-CLI) already has up-to-date version."));
    EXPECT_TRUE(printed_line("Checking FC board config version of HBA 6 (ZF3225-CLI)..."));
    printed().clear();
    config_hooks().compare = 1;
    config_hooks().answers["UpdateAdapterFCBoardConfigFromFile"] = 215;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 4, 7), 215u);
    EXPECT_TRUE(printed_line("Update not needed. HBA 6 (ZF3225-CLI) already has latest version."));
    printed().clear();
    config_hooks().compare = -1;
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 4, 7), 201u);
    EXPECT_TRUE(printed_line("Updating FW preload of HBA 6 - ZF3225-CLI..."));
    // The image on every Fenok port.
    path_hooks().calls.clear();
    EXPECT_EQ(DoConfigUpdatesAllHBAs(image_.c_str(), 4, 7), 201u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{D1, D2}));
}

TEST_F(FrontEnds, ConfigUpdatesOtherTypesAndOnePort)
{
    auto d = list({A1, A2, D1});
    CoreDevice *v = vport(d[0]);
    // Any other type: the image once per adapter, whatever its kind (the
    // Drune command refuses these ports with 360).
    EXPECT_EQ(DoConfigUpdatesAllHBAs(image_.c_str(), 0, 6), 34u);
    EXPECT_TRUE(path_hooks().calls.empty());
    EXPECT_EQ(DoConfigUpdatesAllHBAs(nullptr, 0, 6), 215u);

    EXPECT_EQ(DoConfigUpdatesSingleHBA(nullptr, nullptr, 3), 8u);
    EXPECT_EQ(DoConfigUpdatesSingleHBA(v, image_.c_str(), 3), 0u);
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], image_.c_str(), 7), 0u);
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], image_.c_str(), 9), 0u);
    EXPECT_TRUE(config_hooks().calls.empty());
    // Pomet: payloads only, no image.
    payload(0x0241, "BCk3xx.DAT");
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], image_.c_str(), 3), 201u);
    EXPECT_TRUE(path_hooks().calls.empty());
    config_hooks().answers["UpdatePometAdapterBrdCfgFromDatFile"] = 213;
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], nullptr, 3), 0u);
    config_hooks().answers["UpdatePometAdapterBrdCfgFromDatFile"] = 9;
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], nullptr, 3), 34u);
    // Fenok: the image after the payload steps, its result ignored.
    answer_by_port({{D1, 5}});
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[2], image_.c_str(), 7), 0u);
    EXPECT_EQ(ran(), (std::vector<uint32_t>{D1}));
    // Other types run the all-ports command with the port's subsystem id.
    path_hooks().calls.clear();
    answer_by_port({});
    EXPECT_EQ(DoConfigUpdatesSingleHBA(d[0], image_.c_str(), 5), 0u);
    EXPECT_TRUE(path_hooks().calls.empty());
}

TEST_F(FrontEnds, Wizard)
{
    list({A1, A2, C1});
    std::string file = dir_ + "/flash.ctl";
    snprintf(g_FlashVersionCfgFileName, 260, "%s", file.c_str());
    EXPECT_EQ(DUPupdateFlashWizard(1), 330u);
    ASSERT_NE(getUserOptionROMReq(), nullptr);
    EXPECT_EQ(getUserOptionROMReq()->Region, 0xFFu);
    // A newer image for A's ports, none for C.
    std::ofstream(file) << "; versions\n0x0241,0xf5c1,Board,99.99,99.99,99.99,99.99.99," << image_ << "\n";
    EXPECT_EQ(DUPupdateFlashWizard(1), 0u);
    EXPECT_EQ(g_iFlashMode, 1);
    EXPECT_EQ(path_hooks().calls,
              (std::vector<std::string>{"CNAPometOptionROMRegionUpdate 0 1", "CNAPometOptionROMRegionUpdate 1 1"}));
    path_hooks().calls.clear();
    // The wizard's flash mode forces the write of an entry's image; without
    // an entry for any port nothing is updated.
    std::ofstream(file) << "0x0999,0xf5c1,Board,99.99,99.99,99.99,99.99.99," << image_ << "\n";
    EXPECT_EQ(DUPupdateFlashWizard(1), 331u);
    EXPECT_TRUE(path_hooks().calls.empty());
    free_devs();
    EXPECT_EQ(DUPupdateFlashWizard(1), 8u);
}

} // namespace
