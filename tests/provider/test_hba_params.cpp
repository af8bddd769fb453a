// HBA parameters of the provider over records and trees of the test: what
// each chip kind offers, the display texts, the change checks, the boot
// entries, the boot-mode lock and the link speed toward all targets.
#include <gtest/gtest.h>

#include <fcm/zastrel_ids.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "device.h"
#include "library_double.h"

namespace {

using libdouble::Tree;

constexpr uint32_t kNA = KRBN_FC_PRVDR_NOT_OFFERED;

// A block in which every setting reads 1, with working sizes and counts.
HbaParamsInfo workingBlock()
{
    HbaParamsInfo b;
    memset(&b, 0, sizeof b);
    uint32_t *words = reinterpret_cast<uint32_t *>(&b);
    for (size_t i = 0; i < offsetof(HbaParamsInfo, DisableBIOS) / 4; i++)
        words[i] = 1;
    b.DataRate = 2;
    b.FrameSize = 2048;
    b.OperationMode = 6;
    b.InterruptDelayTimer = 2;
    b.LoginRetryCount = 8;
    b.ExecutionThrottle = 128;
    b.DisableBIOS = 0;
    b.RecvOutOfOrderDataBit = 1;
    b.EnableLRBit = 1;
    b.EnableFabricAssignWWN = 1;
    b.EnableFabricAssignBootLun = 0;
    b.EnableDistanceSupport = 1;
    b.DisableSCM = 0;
    b.EnableVirtualLane = 1;
    return b;
}

TEST(HbaParameters, EachChipKindMarksWhatItDoesNotOffer)
{
    struct Case {
        uint16_t device;
        const char *rom;
        std::vector<std::pair<uint32_t TSSR_FC_PORT_HBA_PARAM::*, uint32_t>> want;
    };
    using P = TSSR_FC_PORT_HBA_PARAM;
    const Case cases[] = {
        {ZDEV_1G_A, "",
         {{&P::DataRate, kNA}, {&P::OperationMode, kNA}, {&P::InterruptDelayTimer, kNA}, {&P::RecvOutOfOrderDataBit, kNA},
          {&P::EnableExtendedLogging, 1}, {&P::EnableLipReset, 1}, {&P::EnableFabricAssignWWN, kNA}}},
        {ZDEV_2G_A, "", {{&P::DataRate, 2}, {&P::OperationMode, kNA}, {&P::InterruptDelayTimer, kNA}}},
        {ZDEV_2G_OEM_B, "",
         {{&P::OperationMode, 6}, {&P::RecvOutOfOrderDataBit, kNA}, {&P::EnableExtendedLogging, 1}}},
        {ZDEV_4G_OEM_A, "",
         {{&P::EnableExtendedLogging, kNA}, {&P::EnableLipReset, kNA}, {&P::RecvOutOfOrderDataBit, 1},
          {&P::EnableFabricAssignBootLun, kNA}, {&P::DisableSCM, kNA}, {&P::EnableVirtualLane, kNA}}},
        {ZDEV_CNA_G3_FC, "", {{&P::ExecutionThrottle, kNA}}},
        {ZDEV_CNA_10G_A, "",
         {{&P::HardLoopId, kNA}, {&P::EnableHardLoopId, kNA}, {&P::EnableLipFullLogin, kNA},
          {&P::ConnectionOptions, 1}}},
        {ZDEV_STRANDVEL_A1, "",
         {{&P::DataRate, 1}, {&P::ConnectionOptions, 2}, {&P::OperationMode, kNA}, {&P::InterruptDelayTimer, 0},
          {&P::HardLoopId, kNA}}},
        {ZDEV_32G_F1, "",
         {{&P::DisableSCM, 1}, {&P::EnableFabricAssignBootLun, 0}, {&P::EnableFabricAssignWWN, 1},
          {&P::ExecutionThrottle, 128}, {&P::EnableVirtualLane, kNA}}},
        {ZDEV_64G_T1, "", {{&P::EnableVirtualLane, 1}, {&P::DisableSCM, 1}}},
        {ZDEV_32G_F1, "4.02.01", {{&P::DisableBIOS, kNA}}},
        {ZDEV_32G_F1, "3.45", {{&P::DisableBIOS, 0}}},
    };
    for (const Case &c : cases) {
        auto d = makeDevice(c.device);
        setText(d->DeviceNodeProperty.OptionRomVersion, sizeof d->DeviceNodeProperty.OptionRomVersion, c.rom);
        TSSR_FC_PORT_HBA_PARAM r;
        memset(&r, 0, sizeof r);
        KRBN_FC_PRVDR_ValidateHBAParameters(d.get(), &r, workingBlock());
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(c.want[i].second, r.*c.want[i].first) << std::hex << c.device << " row " << i;
    }
}

TEST(HbaParameters, DisplayTexts)
{
    TSSR_FC_PORT_HBA_PARAM r;
    memset(&r, 0, sizeof r);
    r.DataRate = 8;
    r.ConnectionOptions = 3;
    r.HardLoopId = kNA;
    r.EnableHardLoopId = kNA;
    r.OperationMode = 1;
    r.InterruptDelayTimer = 3;
    r.LoopResetDelay = 5;
    r.RecvOutOfOrderDataBit = 1;
    r.EnableFabricAssignWWN = kNA;
    r.PreferFCP = 1;
    r.DisableSCM = 1;
    r.DisableBIOS = kNA;
    r.EnableVirtualLane = 0;
    r.FrameSize = 2112;
    TSSR_FC_PORT_HBA_PARAM_TEXT t;
    memset(&t, 0, sizeof t);
    KRBN_FC_PRVDR_TranslatePortParamsToStrings(&r, &t);
    EXPECT_STREQ("UNKNOWN", t.DataRate);
    EXPECT_STREQ("UNKNOWN", t.ConnectionOptions);
    EXPECT_STREQ("N/A", t.HardLoopId);
    EXPECT_STREQ("N/A", t.EnableHardLoopId);
    EXPECT_STREQ("UNKNOWN", t.OperationMode);
    EXPECT_STREQ("3 (100us)", t.InterruptDelayTimer);
    EXPECT_STREQ("5 seconds", t.LoopResetDelay);
    EXPECT_STREQ("Enabled", t.OutOfOrderFrameAssembly);
    EXPECT_STREQ("N/A", t.FabricAssignWWN);
    EXPECT_STREQ("1-Login to FCP LUNs,ignore NVMe LUNs behind the same storage", t.PreferFCPSupport);
    EXPECT_STREQ("Enabled", t.PLWTSupport);
    EXPECT_STREQ("N/A", t.HostAdapterBIOS);
    EXPECT_STREQ("Disabled", t.VirtualLane);
    EXPECT_STREQ("2112", t.FrameSize);
    EXPECT_STREQ("Disabled", t.EnableFibreChannelTapeSupport);

    r.DataRate = kNA;
    r.RecvOutOfOrderDataBit = kNA;
    r.OperationMode = 0;
    r.DisableBIOS = 1;
    KRBN_FC_PRVDR_TranslatePortParamsToStrings(&r, &t);
    EXPECT_STREQ("N/A", t.DataRate);
    EXPECT_STREQ("N/A", t.OutOfOrderFrameAssembly);
    EXPECT_STREQ("0 - Interrupt for every I / O completion", t.OperationMode);
    EXPECT_STREQ("Disabled", t.HostAdapterBIOS);
    KRBN_FC_PRVDR_TranslatePortParamsToStrings(nullptr, &t);
    KRBN_FC_PRVDR_TranslatePortParamsToStrings(&r, nullptr);
}

constexpr uint8_t kPort[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x90, 0x01};
constexpr uint8_t kFcp[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xb0, 0x01};
constexpr uint8_t kNvme[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0xc0, 0x01};

// One port of a chip kind over the test's tree, its block in the hooks.
class Changes : public ::testing::Test {
protected:
    Tree tree;
    ProtocolEntry *entry = nullptr;
    HbaParamsInfo block = workingBlock();
    int writes = 0;
    HbaParamsInfo written;

    void port(uint16_t device)
    {
        AdapterEntry *a = tree.adapter("S1");
        PhyPortEntry *p = tree.port(a, 0, 0x3b, 0);
        entry = tree.protocol(p, device, 3, 1, kPort);
        ZeltaTarget *t = tree.target(entry, 0x010400, kFcp);
        tree.lun(t, 0, 100, 512);
        tree.lun(t, 5, 100, 512);
        tree.target(entry, 0x010500, kNvme, 2, 0x800);
        tree.install();
        auto &h = libdouble::hooks();
        h.hbaParams = [this](ZeltaDevice *, HbaParamsInfo *b) { *b = block; return 0u; };
        h.bootInfo = h.hbaParams;
        h.bfsMode = [](uint8_t) { return 0u; };
        h.updateHbaParams = [this](ZeltaDevice *, HbaParamsInfo *b) { writes++, written = *b; return 0u; };
        h.setBootInfo = h.updateHbaParams;
    }

    TSSR_FC_PORT_HBA_PARAM current()
    {
        TSSR_FC_PORT_HBA_PARAM r;
        memset(&r, 0, sizeof r);
        KRBN_FC_PRVDR_ValidateHBAParameters(&entry->ZeltaDevice, &r, block);
        r.PhyPortHandle = KRBN_FC_PRVDR_GetPortHandle(&entry->ZeltaDevice);
        return r;
    }
};

TEST_F(Changes, RefusalsByChipKind)
{
    port(ZDEV_32G_F1);
    struct Case {
        uint16_t device;
        void (*edit)(TSSR_FC_PORT_HBA_PARAM &);
        const char *message; // null: written
    } cases[] = {
        {ZDEV_2G_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.DataRate = 3; },
         "Failed !! 'DataRate' >= '4 Gbps' is not applicable to current HBA !!!"},
        {ZDEV_2G_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.DataRate = 1; }, nullptr},
        {ZDEV_4G_PCIX, [](TSSR_FC_PORT_HBA_PARAM &r) { r.DataRate = 4; },
         "Failed !! 'DataRate' > '4 Gbps' is not applicable to current HBA !!!"},
        {ZDEV_4G_EXTRA, [](TSSR_FC_PORT_HBA_PARAM &r) { r.DataRate = 0; },
         "Failed !! 'DataRate' == '1 Gbps' or  'DataRate' > '8 Gbps' is not applicable to current HBA !!!"},
        {ZDEV_CNA_GEN1, [](TSSR_FC_PORT_HBA_PARAM &r) { r.ConnectionOptions = 0; },
         "Failed !! 'ConnectionOptions' is not applicable to current HBA !!!"},
        {ZDEV_1G_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.DataRate = 4; }, nullptr}, // not offered: ignored
        {ZDEV_4G_OEM_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.EnableLRBit = 0; }, nullptr}, // not offered
        {ZDEV_2G_OEM_B, [](TSSR_FC_PORT_HBA_PARAM &r) { r.EnableExtendedLogging = 0; }, nullptr},
        {ZDEV_4G_OEM_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.RecvOutOfOrderDataBit = 0; }, nullptr},
        {ZDEV_4G_OEM_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.EnableFabricAssignBootLun = 1; },
         "Failed !! 'FabricAssignBootLun' is not applicable to current HBA !!!"},
        {ZDEV_32G_F1, [](TSSR_FC_PORT_HBA_PARAM &r) { r.OperationMode = 0; }, nullptr},
        {ZDEV_32G_F1, [](TSSR_FC_PORT_HBA_PARAM &r) { r.InterruptDelayTimer = 9; r.OperationMode = 0; },
         "Failed !! 'InterruptDelayTimer' value '9' is not applicable with OperationMode value '0' !!!"},
        {ZDEV_32G_F1, [](TSSR_FC_PORT_HBA_PARAM &r) { r.EnableHardLoopId = 0; r.HardLoopId = 5; },
         "Failed !! 'HardLoopId' cannot be set when 'EnableHardLoopId' is '0' (Disabled) !!!"},
        {ZDEV_32G_F1, [](TSSR_FC_PORT_HBA_PARAM &r) { r.FrameSize = 2112; },
         "Failed !! 'FrameSize' value provided is not applicable to current HBA !!!"},
        {ZDEV_16G_A, [](TSSR_FC_PORT_HBA_PARAM &r) { r.EnableDistanceSupport = 0; },
         "Failed !! 'EnableDistanceSupport' is not applicable to current HBA !!!"},
    };
    for (const Case &c : cases) {
        entry->ZeltaDevice.DeviceChipProperty.DeviceId = c.device;
        TSSR_FC_PORT_HBA_PARAM r = current();
        c.edit(r);
        // The parameter kind takes the SCM switch in the disable sense.
        r.DisableSCM = r.DisableSCM == 1 ? 0 : r.DisableSCM == 0 ? 1 : r.DisableSCM;
        writes = 0;
        char message[128] = {};
        const uint32_t st = KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 1, message, sizeof message - 1, 0);
        SCOPED_TRACE(std::to_string(c.device) + " " + message);
        if (c.message == nullptr) {
            EXPECT_EQ(0u, st);
            EXPECT_EQ(1, writes);
        } else {
            EXPECT_EQ(2u, st);
            EXPECT_STREQ(c.message, message);
            EXPECT_EQ(0, writes);
        }
    }
}

TEST_F(Changes, AnUnchangedRecordWritesTheBlockAsRead)
{
    port(ZDEV_32G_F1);
    TSSR_FC_PORT_HBA_PARAM r = current();
    r.DisableSCM = 0;
    char message[128] = {};
    ASSERT_EQ(0u, KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 1, message, sizeof message, 0));
    EXPECT_EQ(0, memcmp(&written, &block, sizeof block));

    // A library failure is told in a buffer below the status text's size too.
    libdouble::hooks().updateHbaParams = [](ZeltaDevice *, HbaParamsInfo *) { return 6u; };
    char small[128] = {};
    EXPECT_EQ(6u, KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 1, small, 127, 0));
    EXPECT_STRNE("", small);
}

TEST_F(Changes, BootEntriesMustNameATargetAndLunOfThePort)
{
    port(ZDEV_32G_F1);
    struct Case {
        const uint8_t *name;
        uint16_t lun;
        const char *message;
    } cases[] = {
        {kFcp, 5, nullptr},
        {kFcp, 7, "Failed !! Invalid 'Drive2LUN' provided !!"},
        {kNvme, 1, "Failed !! Setting 'Alt2BootPortName' is not supported on NVMe targets !!"},
        {kPort, 0, "Failed !! Invalid 'Drive2WWPN' provided !!"},
        {nullptr, 3, "Failed !! Invalid 'Drive2LUN' provided !!"},
        {nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        TSSR_FC_PORT_HBA_PARAM r = current();
        if (c.name != nullptr)
            memcpy(r.Alt2BootPortName, c.name, 8);
        r.BootLunNumber2 = c.lun;
        writes = 0;
        char message[128] = {};
        const uint32_t st = KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 0, message, sizeof message, 1);
        EXPECT_EQ(c.message == nullptr ? 0u : 2u, st) << message;
        EXPECT_STREQ(c.message == nullptr ? "" : c.message, message);
        EXPECT_EQ(c.message == nullptr ? 1 : 0, writes);
    }
    // UEFI entries reach drive 7; BIOS ones stop at drive 3.
    TSSR_FC_PORT_HBA_PARAM r = current();
    memcpy(r.Alt6BootPortName, kPort, 8);
    char message[128] = {};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 0, message, sizeof message, 1));
    EXPECT_EQ(2u, KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 0, message, sizeof message, 2));
    EXPECT_STREQ("Failed !! Invalid 'Drive6WWPN' provided !!", message);
}

TEST_F(Changes, OldestGenerationsTakeNoFabricBootLun)
{
    port(ZDEV_8G_A);
    block.EnableFabricAssignBootLun = 1;
    TSSR_FC_PORT_HBA_PARAM r = current();
    char message[128] = {};
    EXPECT_EQ(2u, KRBN_FC_PRVDR_SetPortHBAParameter(1, &r, 0, message, sizeof message, 1));
    EXPECT_STREQ("Failed !! 'EnableFabricAssignBootLun' is not supported on this HBA !!", message);
    EXPECT_EQ(0, writes);
}

TEST_F(Changes, EachRecordCarriesItsOwnReadStatus)
{
    AdapterEntry *a = tree.adapter("S1");
    PhyPortEntry *p = tree.port(a, 0, 0x3b, 0);
    const uint8_t second[8] = {0x21, 0, 0, 0x0a, 0xf5, 0xc1, 0x90, 0x02};
    tree.protocol(p, ZDEV_32G_F1, 3, 1, kPort);
    tree.protocol(tree.port(a, 1, 0x3b, 0), ZDEV_32G_F1, 4, 2, second);
    tree.install();
    libdouble::hooks().bfsMode = [](uint8_t) { return 0u; };
    libdouble::hooks().bootInfo = [](ZeltaDevice *d, HbaParamsInfo *) { return d->DeviceHandle == 3 ? 6u : 0u; };
    TSSR_FC_PORT_HBA_PARAM *list = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortHBAParameter(1, &list, &count, 0, 1));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(6u, list->ReadStatus);
    EXPECT_EQ(0u, list->pNext->ReadStatus);
    KRBN_FC_PRVDR_FreePortHBAParameter(list);
}

TEST_F(Changes, BootReadsOfTwoModesDoNotInterleave)
{
    port(ZDEV_32G_F1);
    static std::atomic<uint8_t> mode{0};
    static thread_local uint8_t mine = 0;
    static std::atomic<int> mixed{0};
    mixed = 0;
    auto &h = libdouble::hooks();
    h.bfsMode = [](uint8_t m) {
        mode = m;
        mine = m;
        return 0u;
    };
    h.bootInfo = [](ZeltaDevice *, HbaParamsInfo *) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (mode.load() != mine)
            mixed++;
        return 0u;
    };
    auto reads = [](uint8_t kind) {
        for (int i = 0; i < 40; i++) {
            TSSR_FC_PORT_HBA_PARAM *list = nullptr;
            uint32_t count = 0;
            KRBN_FC_PRVDR_GetPortHBAParameter(1, &list, &count, 0, kind);
            KRBN_FC_PRVDR_FreePortHBAParameter(list);
        }
    };
    std::thread bios(reads, KRBN_FC_PRVDR_BOOT_BIOS);
    std::thread uefi(reads, KRBN_FC_PRVDR_BOOT_UEFI);
    bios.join();
    uefi.join();
    EXPECT_EQ(0, mixed.load());
}

TEST_F(Changes, LinkSpeedTowardAllTargets)
{
    port(ZDEV_32G_F1);
    const uint64_t handle = KRBN_FC_PRVDR_GetPortHandle(&entry->ZeltaDevice);
    char text[64] = {};
    uint32_t max = 0;
    KRBN_FC_PRVDR_GetSupportedSpeed(&entry->ZeltaDevice, 25, text, sizeof text, &max);
    ASSERT_NE(0u, max);
    uint32_t asked = 0;
    libdouble::hooks().linkSpeedAll = [&](ZeltaDevice *, uint32_t speed, uint8_t *wwpn, uint32_t) {
        asked = speed;
        memcpy(wwpn, kFcp, 8);
        return speed == 0x8 ? 6u : 0u;
    };
    char message[128] = {};
    EXPECT_EQ(2u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, handle, static_cast<uint16_t>(max + 1), message,
                                                            sizeof message));
    char want[96];
    snprintf(want, sizeof want, "Error ! Invalid Input ! Maximum supported speed is %X Gbps !", max);
    EXPECT_STREQ(want, message);
    if (max >= 0x10) {
        EXPECT_EQ(142u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, handle, 0x10, message, sizeof message));
        EXPECT_STREQ("Speed 10 Gbps is not supported", message);
    }
    EXPECT_EQ(0u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, handle, 0x4, message, sizeof message));
    EXPECT_EQ(0x4u, asked);
    EXPECT_EQ(6u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, handle, 0x8, message, sizeof message));
    EXPECT_NE(nullptr, strstr(message, " on target having WWPN 50:0a:f5:c1:00:00:b0:01")) << message;
    EXPECT_EQ(114u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, 0x12345678, 0x4, message, sizeof message));

    entry->ZeltaDevice.TargetList = ZeltaTargetList{};
    EXPECT_EQ(0u, KRBN_FC_PRVDR_UpdateLinkSpeedToAllTargets(1, handle, 0x4, message, sizeof message));
    EXPECT_STREQ("No target found", message);
}

} // namespace
