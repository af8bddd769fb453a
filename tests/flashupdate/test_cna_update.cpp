// The converged adapters' region-update drivers over simulated adapters of
// the four families: the regions written and their order, the carried-over
// BIOS defaults, the memo block and VPD refresh, the outcome lines, the
// refusals before any write and the failures of a write.
#include "../conffiles/xml_doc.h"
#include "cna_update_fixture.h"

namespace {

typedef uint32_t (*Driver)(CoreDevice *, const char *, uint16_t);

Driver driver_of(int instance)
{
    switch (instance) {
    case CnaUpdateTest::FIRST:
        return CNAOptionROMRegionUpdate;
    case CnaUpdateTest::V9M:
        return CNAV9ORevA0ptionROMRegionUpdate;
    case CnaUpdateTest::DRUNE:
        return CNADruneOptionROMRegionUpdate;
    default:
        return CNAPometOptionROMRegionUpdate;
    }
}

const char *kSavedOne = "Flash update complete. Changes have been saved to adapter(s).";
const char *kSavedMany = "Flash update complete. Changes have been saved to adapter.";
const char *kReboot = "Flash update complete. You must reboot in order for the changes to become effective.";
const char *kErrorsMany = "Flash update complete with errors (Unable to update VPD version).";
const char *kSizeMismatch = "Incompatible flash image (Region size mismatched)!";

} // namespace

class CnaDriverTest : public CnaUpdateTest {
protected:
    CoreDevice *d_ = nullptr;

    // The port's record; both Pomet ports are listed so that the adapter
    // counts two.
    CoreDevice *prepare(int instance, bool second_port = true)
    {
        d_ = dev(instance);
        if (instance == POMET && second_port)
            dev(POMET_P2);
        return d_;
    }

    uint32_t run(int instance, const std::string &path, uint16_t disable_reset = 0)
    {
        return driver_of(instance)(d_, path.c_str(), disable_reset);
    }

    std::string model() const
    {
        char m[64];
        fu_model_text(d_, m, sizeof m);
        return m;
    }

    std::string text(const char *fmt) const
    {
        char line[256];
        snprintf(line, sizeof line, fmt, d_->DeviceInstance, model().c_str());
        return line;
    }

    // The region's bytes as the adapter holds them now.
    Bytes region(uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d_, code, &size), 0u);
        Bytes b(size);
        EXPECT_EQ(SDGetOptionRomEx(d_->DeviceHandle, 0, b.data(), size, code), 0u);
        return b;
    }
};

TEST_F(CnaDriverTest, EachMemberWritesItsOrderThenMemoBlockAndVpd)
{
    struct Case {
        int instance;
        std::vector<int> journal;
        std::vector<uint32_t> boot_codes; // written over a saved copy
        const char *outcome;
    } cases[] = {
        // The access library rewrites the FC VPD after the boot code and
        // firmware writes of this chip.
        {FIRST, {0x2E, 0x41, 0x40, 0x07, 0x14, 0x01, 0x14, 0x14, 0x16, 0x2C, 0x2D}, {0x07}, kSavedOne},
        {V9M, {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x74, 0x81}, {0x07}, kSavedOne},
        {POMET,
         {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x89, 0x81, 0x14, 0x16},
         {0x07, 0xA2},
         kSavedMany},
        {DRUNE, {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xB1, 0xA3, 0x97, 0x81}, {0xA2}, kSavedOne},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(serial_of(c.instance));
        printed().clear();
        prepare(c.instance);
        ASSERT_EQ(run(c.instance, image_file(d_, c.instance)), 0u);
        EXPECT_EQ(written(c.instance), c.journal);
        EXPECT_TRUE(printed_line(c.outcome));
        // The adapter's BIOS defaults stand in the new boot code.
        for (uint32_t code : c.boot_codes) {
            Bytes b = region(code);
            ASSERT_GT(b.size(), 0x306u);
            EXPECT_EQ(0, memcmp(&b[0x100], "MEKZP ", 6)) << code;
            EXPECT_EQ(b[0x106], 0x77) << code;
            EXPECT_EQ(b[0x102 + 511], 0x77) << code;
        }
    }
    EXPECT_EQ(GetVpdUpdateRetCode(), 0u);
}
