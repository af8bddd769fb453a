// HBA parameters decoded from a simulated NVRAM image.
#include <iomanip>

#include "inv_fixture.h"

namespace {

// A bit field of the NVRAM image: byte offset, lowest bit, bit count of a
// little-endian word.
struct Loc {
    uint32_t offset;
    uint32_t bit;
    uint32_t bits;
};

void put(std::vector<uint8_t> &img, Loc l, uint32_t value)
{
    uint32_t w = 0;
    memcpy(&w, &img[l.offset], 4);
    uint32_t mask = l.bits == 32 ? 0xFFFFFFFFu : ((1u << l.bits) - 1u);
    w = (w & ~(mask << l.bit)) | ((value & mask) << l.bit);
    memcpy(&img[l.offset], &w, 4);
}

std::string hex(const std::vector<uint8_t> &img)
{
    std::ostringstream os;
    for (uint8_t b : img)
        os << std::hex << std::setw(2) << std::setfill('0') << (int)b;
    return os.str();
}

uint32_t field32(const HbaParamsInfo &p, size_t off)
{
    uint32_t v;
    memcpy(&v, reinterpret_cast<const uint8_t *>(&p) + off, 4);
    return v;
}

struct Row {
    const char *name;
    size_t offset;
    Loc loc;
    uint32_t value;
};

#define ROW(f, o, b, n, v) {#f, offsetof(HbaParamsInfo, f), {o, b, n}, v}

// Fields read on every chip kind, with distinct values.
const Row kRows[] = {
    ROW(DataRate, 0x34, 13, 3, 4),
    ROW(ConnectionOptions, 0x30, 4, 3, 2),
    ROW(EnableFibreChannelTapeSupport, 0x30, 12, 1, 1),
    ROW(MaxLunsPerTarget, 0x150, 0, 16, 128),
    ROW(EnableHardLoopId, 0x2c, 0, 1, 1),
    ROW(HardLoopId, 0x12, 0, 16, 125),
    ROW(FrameSize, 0x0c, 0, 16, 2048),
    ROW(EnableLipFullLogin, 0x100, 10, 1, 1),
    ROW(EnableTargetReset, 0x100, 11, 1, 1),
    ROW(LoopResetDelay, 0x148, 0, 8, 5),
    ROW(LoginRetryCount, 0x24, 0, 8, 8),
    ROW(PortDownRetryCount, 0x154, 0, 16, 30),
    ROW(ExecutionThrottle, 0x0e, 0, 16, 65535),
    ROW(OperationMode, 0x30, 0, 4, 6),
    ROW(InterruptDelayTimer, 0x28, 0, 16, 2),
    ROW(Enable64BitsAddressing, 0x2c, 3, 1, 1),
    ROW(DisableBIOS, 0x100, 1, 1, 1),
    ROW(EnableSelectableBoot, 0x100, 3, 1, 1),
    ROW(EnableSelectiveLogin, 0x144, 0, 1, 1),
    ROW(EnableSelectiveLUN, 0x144, 5, 1, 1),
    ROW(ForceWorldLogin, 0x144, 7, 1, 1),
    ROW(DescendingLoopIDSearch, 0x2c, 10, 1, 1),
    ROW(EnableLRBit, 0x196, 0, 1, 1),
    ROW(EnableFabricAssignWWN, 0x2c, 6, 1, 1),
    ROW(EnableFabricAssignBootLun, 0x19c, 0, 1, 1),
    ROW(EnableDport, 0x2c, 7, 1, 1),
    ROW(MinSpeed, 0xc0, 0, 8, 3),
    ROW(SubSystemVendorID0, 0x1f8, 0, 16, 0xF5C1),
    ROW(SubSystemDeviceID0, 0x1fa, 0, 16, 0x0123),
};

} // namespace

class HbaParamsTest : public InvTest {
protected:
    std::vector<uint8_t> img_ = std::vector<uint8_t>(512, 0);

    void SetUp() override
    {
        InvTest::SetUp();
        for (const Row &r : kRows)
            put(img_, r.loc, r.value);
        put(img_, {0x156, 0, 16}, 300);   // link down timeout beyond 255
        put(img_, {0x196, 2, 4}, 1);      // distance, read on later chips only
        put(img_, {0x196, 6, 1}, 1);      // Prefer FCP, idem
        put(img_, {0x145, 6, 1}, 1);      // NVMe enable
        put(img_, {0xc1, 0, 3}, 5);       // port disable, fabric priority, virtual lane: 1, 0, 1
        const uint8_t boot[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0x08, 0x01};
        memcpy(&img_[0x114], boot, 8);
        put(img_, {0x11c, 0, 16}, 7);
        const uint8_t alt4[8] = {0x51, 1, 2, 3, 4, 5, 6, 7};
        memcpy(&img_[0x1a0], alt4, 8);
        put(img_, {0x1a8, 0, 16}, 0x1234);
    }

    void load(size_t port = 0)
    {
        json desc = base();
        desc["adapters"][0]["ports"][port]["nvram"] = hex(img_);
        use(desc);
    }
};

TEST_F(HbaParamsTest, FieldsDecodeFromTheirVariables)
{
    load();
    CoreDevice *d = open_dev(P8G);
    HbaParamsInfo p;
    memset(&p, 0xEE, sizeof(p));
    EXPECT_EQ(GetHBAParamsInfo(d, &p, nullptr, 0), 0u);
    for (const Row &r : kRows)
        EXPECT_EQ(field32(p, r.offset), r.value) << r.name;
    // Both subsystem pairs name one bit field each.
    EXPECT_EQ(p.SubSystemVendorID1, p.SubSystemVendorID0);
    EXPECT_EQ(p.SubSystemDeviceID1, p.SubSystemDeviceID0);
    // Numbers without a location read 0.
    EXPECT_EQ(p.EnableLipReset, 0u);
    EXPECT_EQ(p.EnableExtendedLogging, 0u);
    EXPECT_EQ(p.EnableFastCommandPosting, 0u);
    EXPECT_EQ(p.LinkDownTimeout, 0u); // 300 is beyond the limit
    EXPECT_EQ(p.NVMeEnable, 1u);
    EXPECT_EQ(p.PortDisableState, 1u);
    EXPECT_EQ(p.EnableFabricPriority, 0u);
    EXPECT_EQ(p.EnableVirtualLane, 1u);
    const uint8_t boot[8] = {0x50, 0x0a, 0xf5, 0xc1, 0, 0, 0x08, 0x01};
    EXPECT_EQ(memcmp(p.BootPortName, boot, 8), 0);
    EXPECT_EQ(p.BootLunNumber, 7u);
    const uint8_t alt4[8] = {0x51, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(memcmp(p.Alt4BootPortName, alt4, 8), 0);
    EXPECT_EQ(p.Alt4BootLunNumber, 0x1234u);
    // Fields of later chips and fields never read keep the caller's bytes.
    EXPECT_EQ(p.EnableDistanceSupport, 0xEEEEEEEEu);
    EXPECT_EQ(p.PreferFCP, 0xEEEEEEEEu);
    EXPECT_EQ(p.DisableSCM, 0xEEEEEEEEu);
    EXPECT_EQ(p.LinkDownError, 0xEEEEEEEEu);
    EXPECT_EQ(p.HbaBind, 0xEEEEEEEEu);
    EXPECT_EQ(p.BootTargetID, 0xEEEEu);
    // The image read went into the current copy of the record.
    EXPECT_EQ(memcmp(d->DeviceInitialNVRAM, img_.data(), 512), 0);
}

TEST_F(HbaParamsTest, LinkDownTimeoutLimit)
{
    put(img_, {0x156, 0, 16}, 255);
    load();
    CoreDevice *d = open_dev(P8G);
    HbaParamsInfo p = {};
    EXPECT_EQ(GetHBAParamsInfo(d, &p, nullptr, 1), 0u);
    EXPECT_EQ(p.LinkDownTimeout, 255u);
    EXPECT_EQ(memcmp(d->DeviceCurrentNVRAM, img_.data(), 512), 0); // the working copy
}

TEST_F(HbaParamsTest, FailuresLeaveTheRecord)
{
    load();
    CoreDevice *d = open_dev(P8G);
    HbaParamsInfo p;
    memset(&p, 0xEE, sizeof(p));
    HbaParamsInfo before = p;
    EXPECT_EQ(GetHBAParamsInfo(d, &p, nullptr, 2), SD_ERR_INVALID_PARAMETER);
    EXPECT_EQ(memcmp(&p, &before, sizeof(p)), 0);
    EXPECT_EQ(GetHBAParamsInfo(nullptr, &p, nullptr, 0), 8u);
    EXPECT_EQ(GetHBAParamsInfo(bare_dev(0x5800), &p, nullptr, 0), SD_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(memcmp(&p, &before, sizeof(p)), 0);
}

TEST_F(HbaParamsTest, OldestChipsKeepRateAndInterruptFields)
{
    // Chip kinds 0 and 1 have no data rate, operation mode or delay timer.
    CoreDevice *d = open_dev(P8G);
    d->DeviceChipProperty.DeviceId = ZDEV_1G_B;
    HbaParamsInfo p;
    memset(&p, 0xEE, sizeof(p));
    uint32_t st = GetHBAParamsInfo(d, &p, nullptr, 0);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(p.DataRate, 0xEEEEEEEEu);
    EXPECT_EQ(p.OperationMode, 0xEEEEEEEEu);
    EXPECT_EQ(p.InterruptDelayTimer, 0xEEEEEEEEu);
    EXPECT_EQ(p.FrameSize, 0u); // read from the (empty) image
}
