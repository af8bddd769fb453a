// The flash save by update kind: the BIOS alone, the whole flash, the
// refusals, and the whole-flash saves of chip kinds 12 and 15, over the
// kind-8 board with the record naming other chips.
#include "config/config.h"
#include "fu_fixture.h"

namespace {

class FlashSave : public FlashUpdateTest {
protected:
    CoreDevice *d_ = nullptr;
    Bytes flash_;

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        d_ = open_dev(K8);
        strcpy(d_->DeviceDriverProperty.DriverVersion, "8.02.01");
        sd_fake().bios_read = [](uint32_t, void *buf, uint32_t size) {
            memset(buf, 0x42, size);
            static_cast<uint8_t *>(buf)[0] = 0x55;
            static_cast<uint8_t *>(buf)[1] = 0xAA;
            return SD_OK;
        };
    }

    // A whole-flash region 0xFF of `size` bytes whose content is
    // flash_: 55 AA at `header`, the rest a pattern.
    void whole_flash(uint32_t size, uint32_t header)
    {
        flash_.assign(size, 0);
        for (uint32_t i = 0; i < size; i++)
            flash_[i] = (uint8_t)(i >> 8);
        flash_[header] = 0x55;
        flash_[header + 1] = 0xAA;
        sd_fake().rom_layout = [size](uint32_t, uint32_t *layout) {
            uint32_t room = layout[1];
            layout[1] = 1;
            if (room < 1)
                return (SDStatus)0x20000072u;
            layout[2] = FU_REGION_ALL;
            layout[3] = size;
            return SD_OK;
        };
        sd_fake().region_read = [this](uint32_t, void *buf, uint32_t size, uint32_t region) -> SDStatus {
            if (region != FU_REGION_ALL)
                return SD_ERR_FAILED;
            memcpy(buf, flash_.data(), std::min<size_t>(size, flash_.size()));
            return SD_OK;
        };
    }

    Bytes saved(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(FlashSave, ByUpdateKind)
{
    char model[64];
    cfg_model_text(d_, model, sizeof model);
    std::string m = model;
    struct Row {
        uint16_t id;
        uint32_t want;
        std::string text; // the last line, or its start
        uint32_t file;    // bytes saved
    } rows[] = {
        {ZDEV_2G_A, 0, "BIOS file saved successfully (HBA 0 - " + m + ").", 0x20000},
        {ZDEV_2G_OEM_A, 0, "BIOS file saved successfully (HBA 0 - " + m + ").", 0x20000},
        {ZDEV_2G_PCIX_B, 0, "Flash File saved successfully (HBA 0 - " + m + ").", 0x100000},
        {ZDEV_4G_OEM_A, 0, "Flash File saved successfully (HBA 0 - " + m + ").", 0x100000},
        {ZDEV_1G_B, 7, "Flash save option is unsupported with this HBA 0 (" + m + ")!", 0},
        {ZDEV_1G_A, 7, "Unknown adapter type (HBA 0 SSVID=", 0},
        {ZDEV_CNA_G2_A, 7, "Unsupported HBA 0 (" + m + ")!", 0},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.id);
        whole_flash(0x100000, 0);
        d_->DeviceChipProperty.DeviceId = r.id;
        std::string out = dir_ + "/save" + std::to_string(n++) + ".bin";
        printed().clear();
        EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), r.want);
        ASSERT_FALSE(printed().empty());
        EXPECT_EQ(printed().back().rfind(r.text, 0), 0u) << printed().back();
        Bytes b = saved(out);
        EXPECT_EQ(b.size(), r.file);
        if (r.file == 0x100000) {
            EXPECT_EQ(b, flash_);
        }
    }
}

TEST_F(FlashSave, WholeFlashOfTheConvergedAndEdcFamilies)
{
    // Kind 12: a 2 MiB flash is saved as its first MiB.
    d_->DeviceChipProperty.DeviceId = ZDEV_8G_A;
    ASSERT_EQ(CoreGetKZPType(d_), 12u);
    whole_flash(0x200000, 0);
    std::string out = dir_ + "/k12.bin";
    ASSERT_EQ(SaveFlashToFile(d_, out.c_str()), 0u) << (printed().empty() ? "" : printed().back());
    EXPECT_EQ(saved(out), Bytes(flash_.begin(), flash_.begin() + 0x100000));

    // Kind 15: the MiB that starts 2 MiB in.
    d_->DeviceChipProperty.DeviceId = ZDEV_CNA_10G_B;
    ASSERT_EQ(CoreGetKZPType(d_), 15u);
    whole_flash(0x300000, 0x200000);
    out = dir_ + "/k15.bin";
    ASSERT_EQ(SaveFlashToFile(d_, out.c_str()), 0u);
    EXPECT_EQ(saved(out), Bytes(flash_.begin() + 0x200000, flash_.end()));

    // A flash too short to hold that MiB is refused; nothing saved.
    whole_flash(0x200000, 0);
    out = dir_ + "/k15short.bin";
    printed().clear();
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 36u);
    EXPECT_EQ(printed().back().rfind("Unable to read current flash of this HBA 0) (0x", 0), 0u) << printed().back();
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    // Without the ROM header: 22, a failure in XML too, nothing saved.
    whole_flash(0x300000, 0);
    out = dir_ + "/k15bad.bin";
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 22u);
    EXPECT_TRUE(printed_line("Warning: Flash saved of current HBA 0 doesn't have valid header signature!"));
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    // The inbox driver is refused; an empty driver text ends with 7.
    strcpy(d_->DeviceDriverProperty.DriverVersion, "7.08.0033.1-vmw");
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 120u);
    EXPECT_TRUE(printed_line("Command aborted (Unsupported OS or driver)!"));
    memset(d_->DeviceDriverProperty.DriverVersion, 0, sizeof d_->DeviceDriverProperty.DriverVersion);
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 7u);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(FlashSave, UnreadableFlashIsRefused)
{
    d_->DeviceChipProperty.DeviceId = ZDEV_2G_A;
    sd_fake().bios_read = [](uint32_t, void *, uint32_t) { return SD_ERR_FAILED; };
    std::string out = dir_ + "/bios.bin";
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 36u);
    d_->DeviceChipProperty.DeviceId = ZDEV_4G_OEM_A;
    whole_flash(0x100000, 0);
    sd_fake().region_read = [](uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_FAILED; };
    EXPECT_EQ(SaveFlashToFile(d_, out.c_str()), 36u);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// A default-area marker too near the end of the current flash for its 512
// bytes is not taken: nothing is copied from past the buffer (ASan).
TEST_F(FlashSave, DefaultAreaMarkerNearTheEndIsIgnored)
{
    CoreDevice *d = open_dev(K24);
    Bytes a = rom_image(bios(ZDEV_16G_A, true, false));
    a.resize(0x1000);
    a[2] = 8;
    put16(&a[0x60 + 16], 8);
    memcpy(&a[0x200], "MEKZP ", 6);
    memset(&a[0x206], 0x22, 510);
    Bytes img = a, cur(a.size(), 0x11);
    memcpy(&cur[cur.size() - 300], "MEKZP ", 6);
    ASSERT_EQ(PreserveFlashDefaultArea(d, cur.data(), img.data(), (uint32_t)img.size()), 0);
    EXPECT_EQ(img[0x206], 0x22);
    EXPECT_EQ(img[0x3FF], 0x22);
    // A marker whose area just fits is taken.
    Bytes fits(a.size(), 0x11);
    memcpy(&fits[fits.size() - 514], "MEKZP ", 6);
    ASSERT_EQ(PreserveFlashDefaultArea(d, fits.data(), img.data(), (uint32_t)img.size()), 0);
    EXPECT_EQ(img[0x206], 0x11);
}

} // namespace
