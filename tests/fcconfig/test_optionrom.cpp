// The option-ROM update of a port: the missing image, the device chosen
// to flash, the engine's results over a double of its run, the tree's
// version texts refreshed afterwards, the payload files, and one update
// through the real engine.
#include <filesystem>
#include <fstream>

#include "fcconfig_fixture.h"
#include "flashupdate/flashupdate.h"

namespace {

inline const char *const kK26a = "21:00:00:0a:f5:c1:06:00"; // kind 26, port 1
inline const char *const kK26b = "21:00:00:0a:f5:c1:06:01"; // kind 26, port 2

class OptionRomUpdate : public FcConfigTest {
  protected:
    struct Run {
        CoreDevice *dev;
        std::string image;
        uint16_t disable_reset;
        uint32_t in_progress;
    };
    std::vector<Run> runs_;
    std::string image_;

    void SetUp() override
    {
        FcConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        image_ = dir_ + "/image.bin";
        std::ofstream(image_, std::ios::binary) << std::string(64, '\x5a');
    }

    // The engine answers `status`, after `during` when given.
    void engine(uint32_t status, std::function<void(CoreDevice *)> during = nullptr)
    {
        work_doubles().engine = [this, status, during](CoreDevice *d, const char *f, uint16_t disable) {
            runs_.push_back({d, f != nullptr ? f : "", disable, gFlashUpdateInProgress});
            if (during)
                during(d);
            return status;
        };
    }

    static AdapterEntry *entry_of(const char *serial)
    {
        return FindAdapterEntryUsingSerialNo(ZELTA_GetAdapterList(), serial);
    }
};

TEST_F(OptionRomUpdate, MissingImageIsRefusedWithTheFlagCleared)
{
    engine(0);
    std::string none = dir_ + "/none.bin";
    EXPECT_EQ(3u, ZELTA_doOptionROMUpdate(port(kK25), none.c_str(), 1));
    EXPECT_EQ(3u, ZELTA_doOptionROMUpdate(port(kK25), nullptr, 1));
    EXPECT_EQ(0u, gFlashUpdateInProgress);
    EXPECT_TRUE(runs_.empty());
}

TEST_F(OptionRomUpdate, DeviceChosenToFlash)
{
    engine(0);
    ZeltaDevice s = stranger();
    EXPECT_EQ(6u, ZELTA_doOptionROMUpdate(nullptr, image_.c_str(), 1));
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(&s, image_.c_str(), 1));
    // The odd port of a chip whose ports share one flash does nothing.
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(port(kK26a), image_.c_str(), 1));
    EXPECT_TRUE(runs_.empty());
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): Success doing flash update"));
    // The same on chip kind 17.
    live(kK25)->DeviceChipProperty.DeviceId = ZDEV_CNA_G2_V9M;
    ASSERT_EQ(17u, GetKZPType(live(kK25)));
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(port(kK25), image_.c_str(), 1));
    EXPECT_TRUE(runs_.empty());
    live(kK25b)->DeviceChipProperty.DeviceId = ZDEV_CNA_G2_V9M;
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(port(kK25b), image_.c_str(), 1));
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(port(kK26b), image_.c_str(), 0));
    ASSERT_EQ(2u, runs_.size());
    EXPECT_EQ(live(kK25b), runs_[0].dev);
    EXPECT_EQ(image_, runs_[0].image);
    EXPECT_EQ(0u, runs_[0].disable_reset);
    EXPECT_EQ(1u, runs_[0].in_progress);
    EXPECT_EQ(live(kK26b), runs_[1].dev);
    EXPECT_EQ(1u, runs_[1].disable_reset); // option 0: no reset
    EXPECT_EQ(0u, gFlashUpdateInProgress);
    // The image is the user's request for all regions.
    ASSERT_NE(nullptr, getUserOptionROMReq());
    EXPECT_STREQ(image_.c_str(), getUserOptionROMReq()->FileName);
    // A virtual port is never flashed.
    live(kK24)->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(0u, ZELTA_doOptionROMUpdate(port(kK24), image_.c_str(), 1));
    EXPECT_EQ(2u, runs_.size());
}

TEST_F(OptionRomUpdate, EngineResultsTranslated)
{
    struct Case {
        uint32_t engine;
        uint32_t want;
    } cases[] = {
        {0, 0},     {201, 201}, {286, 121}, {520, 103}, {(uint32_t)-5, 6}, {115, 40}, {9, 104}, {33, 105},
        {25, 107},  {80, 110},  {19, 113},  {8, 114},   {24, 133},         {467, 133}, {522, 522}, {4242, 6},
    };
    for (const Case &c : cases) {
        engine(c.engine);
        EXPECT_EQ(c.want, ZELTA_doOptionROMUpdate(port(kK25), image_.c_str(), 1)) << c.engine;
    }
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code = 286"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): doOptionROMUpdate call completed, return code as reboot required = 201"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code as FW lockdown state = 467"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code as "
                       "ZELTA_UPDATE_ERROR_VALIDATE_FLASH_IMAGE_COMPONENTS = 522"));
}

TEST_F(OptionRomUpdate, SuccessRefreshesTheTreeAndRunsThePayloadSteps)
{
    AdapterEntry *a = entry_of("CFG0005");
    ASSERT_NE(nullptr, a);
    std::string before = a->FlashBIOSVersion;
    engine(201, [](CoreDevice *d) {
        memset(d->DeviceNodeProperty.OptionRomVersion, 0, sizeof(d->DeviceNodeProperty.OptionRomVersion));
        memcpy(d->DeviceNodeProperty.OptionRomVersion, "9.87", 4);
    });
    EXPECT_EQ(201u, ZELTA_doOptionROMUpdate(port(kK25), image_.c_str(), 1));
    EXPECT_EQ("9.87", std::string(a->FlashBIOSVersion)) << before;
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): Found Adapter Entry with SerialNo = CFG0005"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): Successfully refreshed option ROM versions"));
    // No payload files for this adapter: logged, the result stands.
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): FC_UpdateFWPreloadTableToHBA call failed, return code = 350"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): FC_UpdatePEPBoardConfigFromFileToHBA call failed, return code = 211"));
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): FC_UpdateFCBoardConfigFromFileToHBA call failed, return code = 360"));
    // The library lock is free again.
    EXPECT_EQ(1, lock_value(0));
    // A failed run refreshes nothing.
    engine(19, [](CoreDevice *d) { memcpy(d->DeviceNodeProperty.OptionRomVersion, "1.11", 4); });
    EXPECT_EQ(113u, ZELTA_doOptionROMUpdate(port(kK25), image_.c_str(), 1));
    EXPECT_EQ("9.87", std::string(a->FlashBIOSVersion));
}

// The payload functions over payload files of the installation directory.
class PayloadFiles : public FcConfigTest {
  protected:
    void SetUp() override
    {
        FcConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        WEXOSetInstallationDir(dir_.c_str(), (uint32_t)dir_.size());
    }

    std::string payload(const CoreDevice *d, const char *base, uint16_t ssvid, uint16_t ssdid)
    {
        std::filesystem::create_directories(dir_ + "/data");
        char name[64];
        snprintf(name, sizeof(name), "x%04Xx%04X_%s", ssvid, ssdid, base);
        std::string p = dir_ + "/data/" + name;
        std::ofstream(p, std::ios::binary) << "payload";
        (void)d;
        return p;
    }
};

TEST_F(PayloadFiles, BoardConfigurationsByChipKindAndWorkAnswer)
{
    CoreDevice *d = live(kK25);
    uint16_t ssvid = d->DeviceChipProperty.SubVendorId, ssdid = d->DeviceChipProperty.SubSystemId;
    EXPECT_EQ(211u, FC_UpdatePEPBoardConfigFromFileToHBA(d, "PEPk4BC.dat", 7));
    std::string pep = payload(d, "PEPk4BC.dat", ssvid, ssdid);
    std::vector<std::pair<std::string, uint32_t>> seen;
    uint32_t answer = 214;
    work_doubles().file_work = [&](const std::string &work, CoreDevice *, const char *f, uint32_t kind) {
        seen.push_back({work + " " + (f != nullptr ? f : ""), kind});
        return answer;
    };
    EXPECT_EQ(0u, FC_UpdatePEPBoardConfigFromFileToHBA(d, "PEPk4BC.dat", 7));
    answer = 213;
    EXPECT_EQ(211u, FC_UpdatePEPBoardConfigFromFileToHBA(d, "PEPk4BC.dat", 9));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("UpdateAdapterPEPBoardConfigFromFile " + pep, seen[0].first);
    EXPECT_EQ(7u, seen[0].second);
    EXPECT_EQ(9u, seen[1].second);
    // Nothing to do: board kind out of range, other chip kinds, virtual ports.
    EXPECT_EQ(0u, FC_UpdatePEPBoardConfigFromFileToHBA(d, "PEPk4BC.dat", 10));
    EXPECT_EQ(0u, FC_UpdateFCBoardConfigFromFileToHBA(d, "Zk4FBC.dat", 9));
    EXPECT_EQ(0u, FC_UpdatePEPBoardConfigFromFileToHBA(live(kK24), "PEPk4BC.dat", 7));
    EXPECT_EQ(0u, FC_UpdatePEPBoardConfigFromFileToHBA(nullptr, "PEPk4BC.dat", 7));
    EXPECT_EQ(2u, seen.size());
    // The FC board configuration takes its ids from the port's NVRAM.
    EXPECT_EQ(360u, FC_UpdateFCBoardConfigFromFileToHBA(d, "Zk4FBC.dat", 8));
    uint16_t nv_ssvid = SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127);
    uint16_t nv_ssdid = SDGetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128);
    std::string fbc = payload(d, "Zk4FBC.dat", nv_ssvid, nv_ssdid);
    answer = 215;
    EXPECT_EQ(0u, FC_UpdateFCBoardConfigFromFileToHBA(d, "Zk4FBC.dat", 8));
    answer = 32769;
    EXPECT_EQ(360u, FC_UpdateFCBoardConfigFromFileToHBA(d, "Zk4FBC.dat", 8));
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ("UpdateAdapterFCBoardConfigFromFile " + fbc, seen[2].first);
    EXPECT_EQ(8u, seen[2].second);
}

TEST_F(PayloadFiles, PreloadTableByChipKind)
{
    EXPECT_EQ(215u, FC_UpdateFWPreloadTableToHBA(nullptr));
    CoreDevice *d = live(kK24);
    // A chip kind without a preload table: nothing looked up.
    d->DeviceChipProperty.DeviceId = ZDEV_CNA_GEN1;
    ASSERT_EQ(13u, CoreGetKZPType(d));
    EXPECT_EQ(0u, FC_UpdateFWPreloadTableToHBA(d));
    EXPECT_FALSE(logged("Skipping Fw preload table update of HBA"));
    EXPECT_EQ(350u, FC_UpdateFWPreloadTableToHBA(live(kK25)));
    EXPECT_TRUE(logged("UpdateFWPreloadTableToAllHBAs: Skipping Fw preload table update of HBA"));
    // With its file: the versions decide; an equal version is no update.
    CoreDevice *k25 = live(kK25);
    payload(k25, "Zk4FWA.dat", k25->DeviceChipProperty.SubVendorId, k25->DeviceChipProperty.SubSystemId);
    int calls = 0;
    work_doubles().file_work = [&](const std::string &, CoreDevice *, const char *, uint32_t) {
        calls++;
        return 0u;
    };
    EXPECT_EQ(0u, FC_UpdateFWPreloadTableToHBA(k25));
    EXPECT_EQ(0, calls);
}

// One update through the real flash update engine: an image that is no
// flash image is refused and nothing is written.
TEST_F(OptionRomUpdate, RealEngineRefusesAnImageThatIsNone)
{
    uint32_t st = ZELTA_doOptionROMUpdate(port(kK12), image_.c_str(), 1);
    EXPECT_NE(0u, st);
    EXPECT_NE(201u, st);
    EXPECT_EQ(0u, gFlashUpdateInProgress);
    EXPECT_TRUE(logged("FC_doOptionROMUpdate(): doOptionROMUpdate call failed, return code = "));
    EXPECT_FALSE(logged("FC_doOptionROMUpdate(): Refreshing different versions"));
}

} // namespace
