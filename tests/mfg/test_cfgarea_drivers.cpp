// The four driver levels of the configuration areas as one table run over
// each area: family selectors and chip kinds, the empty device list, the
// file checks, the subsystem device id filter, the flash-update admission
// (port 1 of a two-port adapter, the port of a one-port one), a failing
// port among two and the OEM exception of the Pomet feature run.
#include <gtest/gtest.h>

#include "cfgarea_fixture.h"

namespace {

using PortFn = uint32_t (*)(const CoreDevice *, const char *, uint32_t);
using AllFn = uint32_t (*)(const char *, uint32_t, uint32_t);

struct AreaFns {
    const char *name;
    const char *region; // as the fault rule names it
    uint32_t failure;
    PortFn port[3]; // V9M, Pomet, Drune; null: no such family
    PortFn dispatch;
    AllFn all[3];
    AllFn all_dispatch;
    const char *good;     // a file every family takes
    const char *p21_only; // ids of the kind-21 adapter
};

const AreaFns kAreas[] = {
    {"feature",
     "0xa6",
     1802,
     {nullptr, PDWKUpdateFeatureConfigAreaFromFileToPometHBAPort, PDWKUpdateFeatureConfigAreaFromFileToDruneHBAPort},
     PDWKUpdateFeatureConfigAreaFromFileToHBAPort,
     {nullptr, PDWKUpdateFeatureConfigAreaFromFileToAllPometHBAPort,
      PDWKUpdateFeatureConfigAreaFromFileToAllDruneHBAPort},
     PDWKUpdateFeatureConfigAreaFromFileToAllHBAs,
     "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem vendor ID [0-FFFFh] = F5C1\n"
     "subsystem device ID [0-FFFFh] = 0\n",
     "FCFG Signature [0-FFFFFFFFh] = 47434647\nsubsystem device ID [0-FFFFh] = 0221\n"},
    {"user info",
     "0x80",
     1600,
     {PDWKUpdateUserInfoRegionFromFileToV9MHBAPort, PDWKUpdateUserInfoRegionFromFileToPometHBAPort,
      PDWKUpdateUserInfoRegionFromFileToDruneHBAPort},
     PDWKUpdateUserInfoRegionFromFileToHBAPort,
     {PDWKUpdateUserInfoRegionFromFileToAllV9MHBAs, PDWKUpdateUserInfoRegionFromFileToAllPometHBAs,
      PDWKUpdateUserInfoRegionFromFileToAllDruneHBAs},
     PDWKUpdateUserInfoRegionFromFileToAllHBAs,
     "Signature [0-FFFFFFFFh] = 5A5A5A5A\nSubsystem device ID [0-FFFFh] = 0\n",
     "Signature [0-FFFFFFFFh] = 5A5A5A5A\nSubsystem device ID [0-FFFFh] = 0221\n"},
    {"active",
     "0x93",
     1803,
     {PDWKUpdateActiveCfgFromFileToV9MHBAPort, PDWKUpdateActiveCfgFromFileToPometHBAPort,
      PDWKUpdateActiveCfgFromFileToDruneHBAPort},
     PDWKUpdateActiveCfgFromFileToHBAPort,
     {PDWKUpdateActiveCfgFromFileToAllV9MHBAs, PDWKUpdateActiveCfgFromFileToAllPometHBAs,
      PDWKUpdateActiveCfgFromFileToAllDruneHBAs},
     PDWKUpdateActiveCfgFromFileToAllHBAs,
     "Signature [0-FFFFFFFFh] = FADEFADE\nChecksum [0-FFFFh] = 0\n",
     nullptr},
    {"default",
     "0x91",
     1804,
     {PDWKUpdateDefaultCfgFromFileToV9MHBAPort, PDWKUpdateDefaultCfgFromFileToPometHBAPort,
      PDWKUpdateDefaultCfgFromFileToDruneHBAPort},
     PDWKUpdateDefaultCfgFromFileToHBAPort,
     {PDWKUpdateDefaultCfgFromFileToAllV9MHBAs, PDWKUpdateDefaultCfgFromFileToAllPometHBAs,
      PDWKUpdateDefaultCfgFromFileToAllDruneHBAs},
     PDWKUpdateDefaultCfgFromFileToAllHBAs,
     "Signature [0-FFFFFFFFh] = FADEFADE\nChecksum [0-FFFFh] = 0\n",
     nullptr},
};

enum Level { PORT, DISPATCH, ALL, ALL_DISPATCH };
enum Family { V9M = 0, POMET, DRUNE };
enum File { GOOD, MISSING, EMPTY };
const uint32_t FAIL = 0xFFFFFFFFu; // the area's failure code
const int NUL = -1;

struct Scenario {
    const char *name;
    Level level;
    int family; // PORT and ALL
    int port;   // PORT and DISPATCH: an instance, or NUL
    uint32_t selector;
    File file = GOOD;
    uint32_t rc = 0;
    std::vector<int> written = {};
    uint32_t filter = 0xFFFF;
    bool listed = true;
    int fail_host = 0; // the simulated driver fails this host's writes of the area
    uint8_t oem = 0;
};

const int P24 = MfgTest::P24, P21 = MfgTest::P21, P26 = MfgTest::P26, P16 = MfgTest::P16, P17 = MfgTest::P17,
          P18 = MfgTest::P18;

const Scenario kScenarios[] = {
    {"Pomet driver, kind 24", PORT, POMET, P24, 3, GOOD, 0, {P24}},
    {"Pomet driver, kind 21", PORT, POMET, P21, 3, GOOD, 0, {P21}},
    {"Pomet driver refuses Drune", PORT, POMET, P26, 3, GOOD, FAIL},
    {"Drune driver, kind 26", PORT, DRUNE, P26, 6, GOOD, 0, {P26}},
    {"Pomet driver, selector 6", PORT, POMET, P24, 6, GOOD, FAIL},
    {"Pomet driver, no device", PORT, POMET, NUL, 3, GOOD, FAIL},
    {"V9M driver, kind 16", PORT, V9M, P16, 2, GOOD, 0, {P16}},
    {"V9M driver, kind 18", PORT, V9M, P18, 2, GOOD, 0, {P18}},
    {"Pomet driver refuses V9M", PORT, POMET, P16, 3, GOOD, FAIL},
    {"dispatch selector 3", DISPATCH, 0, P24, 3, GOOD, 0, {P24}},
    {"dispatch selector 6", DISPATCH, 0, P26, 6, GOOD, 0, {P26}},
    {"dispatch selector 6 on kind 24", DISPATCH, 0, P24, 6, GOOD, FAIL},
    {"dispatch selector 2", DISPATCH, 0, P16, 2, GOOD, 0, {P16}},
    {"dispatch selector 9", DISPATCH, 0, P24, 9, GOOD, 0},
    {"dispatch, no device", DISPATCH, 0, NUL, 3, GOOD, 8},
    {"dispatch, missing file", DISPATCH, 0, P24, 3, MISSING, 1},
    {"dispatch, empty file", DISPATCH, 0, P24, 3, EMPTY, 13},
    {"all Pomet: port 1 of each adapter", ALL, POMET, 0, 3, GOOD, 0, {P21, P24}},
    {"all Pomet, filter 0x0221", ALL, POMET, 0, 3, GOOD, 0, {P21}, 0x0221},
    {"all Pomet, selector 6", ALL, POMET, 0, 6, GOOD, 0},
    {"all Drune", ALL, DRUNE, 0, 6, GOOD, 0, {P26}},
    {"all V9M: one-port adapters too", ALL, V9M, 0, 2, GOOD, 0, {P16, P17, P18}},
    {"all Pomet, empty list", ALL, POMET, 0, 3, GOOD, 8, {}, 0xFFFF, false},
    {"all Pomet, missing file", ALL, POMET, 0, 3, MISSING, 1},
    {"all Pomet, empty file: each port refuses", ALL, POMET, 0, 3, EMPTY, FAIL},
    {"all Pomet, a failing port among two", ALL, POMET, 0, 3, GOOD, FAIL, {P21, P24}, 0xFFFF, true, 42},
    {"all adapters, selector 3", ALL_DISPATCH, 0, 0, 3, GOOD, 0, {P21, P24}},
    {"all adapters, selector 6", ALL_DISPATCH, 0, 0, 6, GOOD, 0, {P26}},
    {"all adapters, selector 2", ALL_DISPATCH, 0, 0, 2, GOOD, 0, {P16, P17, P18}},
    {"all adapters, selector 9", ALL_DISPATCH, 0, 0, 9, GOOD, 0},
    {"all adapters, empty list", ALL_DISPATCH, 0, 0, 3, GOOD, 8, {}, 0xFFFF, false},
    {"all adapters, missing file", ALL_DISPATCH, 0, 0, 3, MISSING, 1},
    {"all adapters, empty file: each port refuses", ALL_DISPATCH, 0, 0, 3, EMPTY, FAIL},
};

} // namespace

class CfgAreaDrivers : public CfgAreaTest {
protected:
    std::vector<CoreDevice *> ports_;
    int fault_host_ = 0;

    // Every port listed in order, on a description with the fault wanted;
    // the ports are opened again only when the description changes.
    void start(const AreaFns &a, const Scenario &s)
    {
        if (s.fail_host != fault_host_) {
            desc_ = patterned();
            if (s.fail_host != 0)
                desc_ = with_fault(desc_, {{"id", 22}, {"host", s.fail_host}, {"region", a.region}, {"status", 6}});
            rewrite();
            unload();
            fault_host_ = s.fail_host;
            devs_.insert(devs_.end(), ports_.begin(), ports_.end());
            ports_.clear();
        }
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        RemoveAllAdaptersFromAdapterList();
        bool open = ports_.empty();
        for (uint32_t i = P16; open && i <= P18; i++) {
            CoreDevice *d = open_dev(i);
            set(d, d->DeviceCurrentNVRAM, 127, d->DeviceChipProperty.SubVendorId);
            set(d, d->DeviceCurrentNVRAM, 128, d->DeviceChipProperty.SubSystemId);
            devs_.pop_back();
            ports_.push_back(d);
        }
        for (CoreDevice *d : ports_) {
            d->Next = d->Prev = nullptr;
            if (s.listed)
                list_dev(d);
        }
        writes_.clear();
        printed().clear();
        uOEMType = s.oem;
    }
    void TearDown() override
    {
        for (CoreDevice *d : ports_)
            devs_.push_back(d);
        ports_.clear();
        CfgAreaTest::TearDown();
    }

    // The ports written, in order (retries of one write counted once).
    std::vector<int> ports_written() const
    {
        std::vector<int> out;
        for (const Write &w : writes_)
            for (size_t i = 0; i < ports_.size(); i++)
                if (ports_[i]->DeviceHandle == w.handle && (out.empty() || out.back() != (int)i))
                    out.push_back((int)i);
        return out;
    }

    void run_table(const AreaFns &a);

    uint32_t run(const AreaFns &a, const Scenario &s, const std::string &path)
    {
        const CoreDevice *dev = s.port == NUL ? nullptr : ports_[s.port];
        switch (s.level) {
        case PORT:
            return a.port[s.family](dev, path.c_str(), s.selector);
        case DISPATCH:
            return a.dispatch(dev, path.c_str(), s.selector);
        case ALL:
            return a.all[s.family](path.c_str(), s.selector, s.filter);
        default:
            return a.all_dispatch(path.c_str(), s.selector, s.filter);
        }
    }
};

// The table over one area.
void CfgAreaDrivers::run_table(const AreaFns &a)
{
    std::string good = file("good.txt", a.good);
    std::string empty = file("empty.txt", "");
    for (const Scenario &s : kScenarios) {
        SCOPED_TRACE(s.name);
        if ((s.level == PORT || s.level == ALL) && a.port[s.family] == nullptr)
            continue;
        start(a, s);
        std::string path = s.file == GOOD ? good : s.file == EMPTY ? empty : dir_ + "/none.txt";
        uint32_t want = s.rc == FAIL ? a.failure : s.rc;
        std::vector<int> wrote = s.written;
        if (s.selector == 2 && a.port[V9M] == nullptr)
            wrote.clear(); // the feature area has no V9M family: selector 2 is unknown
        EXPECT_EQ(run(a, s, path), want);
        EXPECT_EQ(ports_written(), wrote);
    }
}

TEST_F(CfgAreaDrivers, FeatureArea) { run_table(kAreas[0]); }
TEST_F(CfgAreaDrivers, UserInfoArea) { run_table(kAreas[1]); }
TEST_F(CfgAreaDrivers, ActiveConfigArea) { run_table(kAreas[2]); }
TEST_F(CfgAreaDrivers, DefaultConfigArea) { run_table(kAreas[3]); }

// The Pomet feature-configuration run counts a wrong subsystem id as a
// failure only when the OEM type of the command line is not 3.
TEST_F(CfgAreaDrivers, OemTypeThreeForgivesAWrongIdOfTheFeatureRun)
{
    const AreaFns &feature = kAreas[0];
    std::string path = file("p21.txt", feature.p21_only);
    for (uint8_t oem : {0, 3}) {
        SCOPED_TRACE(oem);
        Scenario s{"", ALL, POMET, 0, 3};
        s.oem = oem;
        start(feature, s);
        EXPECT_EQ(PDWKUpdateFeatureConfigAreaFromFileToAllPometHBAPort(path.c_str(), 3, 0xFFFF),
                  oem == 3 ? 11u : 1802u);
        EXPECT_EQ(ports_written(), std::vector<int>{P21});
    }
    // No exception in the other areas.
    Scenario s{"", ALL, POMET, 0, 3};
    s.oem = 3;
    start(kAreas[1], s);
    path = file("p21.txt", kAreas[1].p21_only);
    EXPECT_EQ(PDWKUpdateUserInfoRegionFromFileToAllPometHBAs(path.c_str(), 3, 0xFFFF), 1600u);
}

TEST_F(CfgAreaDrivers, MessagesOfTheDrivers)
{
    const AreaFns &a = kAreas[2];
    std::string good = file("good.txt", a.good);
    Scenario s{"", ALL, POMET, 0, 3};
    s.listed = false;
    start(a, s);
    EXPECT_EQ(PDWKUpdateActiveCfgFromFileToAllHBAs(good.c_str(), 3, 0xFFFF), 8u);
    EXPECT_EQ(printed(), std::vector<std::string>{"No compatible HBA(s) found in current system !"});
    printed().clear();
    EXPECT_EQ(PDWKUpdateActiveCfgFromFileToHBAPort(nullptr, good.c_str(), 3), 8u);
    EXPECT_EQ(PDWKUpdateActiveCfgFromFileToPometHBAPort(nullptr, good.c_str(), 3), 1803u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"Adapter not found!", "Adapter not found!"}));
}
