// The board configuration area of the V9M family: checksum rules, the
// update from a .dat file over an area served by region hooks, and the
// save.
#include <fstream>

#include "areas_fixture.h"

namespace {

class BoardArea : public AreasTest {
protected:
    std::vector<uint8_t> flash_;   // region 0x71 as the adapter holds it
    std::vector<uint8_t> written_; // the last region write
    int writes_ = 0, reads_ = 0;
    SDStatus write_status_ = SD_OK;
    std::string dat_;

    void SetUp() override
    {
        AreasTest::SetUp();
        flash_.assign(CFG_BRDCFG_SIZE, 0);
        put32(flash_, 496, 1);       // DDR3
        put32(flash_, 380, 0xA1B2);  // identity word
        put32(flash_, 404, 0x1111);  // identity block
        put32(flash_, 428, 0x7777);
        for (int slot = 0; slot < 8; slot++)
            for (int b = 0; b < 6; b++)
                flash_[2048 + slot * 8 + b] = (uint8_t)(0x10 * slot + b);
        dat_ = dir_ + "/board.dat";
        std::ofstream(dat_) << "values\n";
    }

    // The kind-16 record over the kind-12 port, its region 0x71 served by
    // the hooks.
    CoreDevice *port(uint32_t region_size = CFG_BRDCFG_SIZE, uint16_t device = ZDEV_CNA_G2_A)
    {
        CoreDevice *d = open_as(device);
        list_dev(d);
        flash_.resize(region_size, 0);
        sd_fake().rom_layout = [region_size](uint32_t, uint32_t *layout) {
            uint32_t room = layout[1];
            layout[1] = 1;
            if (room < 1)
                return (SDStatus)0x20000072u;
            layout[2] = 0x71;
            layout[3] = region_size;
            return SD_OK;
        };
        sd_fake().region_read = [this](uint32_t, void *buf, uint32_t size, uint32_t region) {
            reads_++;
            if (region != 0x71 || size < flash_.size())
                return (SDStatus)0x20000064u;
            memcpy(buf, flash_.data(), flash_.size());
            return SD_OK;
        };
        sd_fake().region_write = [this](uint32_t, uint32_t, void *buf, uint32_t size, uint32_t) {
            writes_++;
            written_.assign(static_cast<uint8_t *>(buf), static_cast<uint8_t *>(buf) + size);
            return write_status_;
        };
        return d;
    }
    // The file's values: byte 100, the memory type, the identity and the
    // magic number, with the MAC slots overwritten.
    void file(uint32_t memory = 1, uint32_t identity = 0xA1B2, uint32_t magic = 0x12345678, uint32_t rc = 0)
    {
        area_neighbours().dat_read = [=](const char *, uint8_t *buf, uint32_t size, uint32_t region) {
            EXPECT_EQ(region, 0x71u);
            EXPECT_GE(size, CFG_BRDCFG_SIZE);
            buf[100] = 0x42;
            cfg_put_le32(buf + 496, memory);
            cfg_put_le32(buf + 380, identity);
            cfg_put_le32(buf + 296, magic);
            memset(buf + 2048, 0xEE, 64);
            return rc;
        };
    }
};

TEST_F(BoardArea, ChecksumRules)
{
    std::vector<uint8_t> a(CFG_BRDCFG_SIZE, 0);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = (uint8_t)(i * 13);
    put32(a, 4092, 0xDEADBEEF);
    EXPECT_EQ(ComputeBrdConfigChecksum(a.data(), 0), 0u);
    EXPECT_EQ(cfg_le32(a.data() + 4092), 0u);
    EXPECT_EQ(ValidateBrdConfigChecksum(a.data(), 4096), 0u); // word 0: no checksum
    put32(a, 4092, ComputeBrdConfigChecksum(a.data(), 4096));
    EXPECT_EQ(word_sum(a.data(), 4096), 0u);
    EXPECT_EQ(ValidateBrdConfigChecksum(a.data(), 4096), 0u);
    a[7] ^= 1;
    EXPECT_NE(ValidateBrdConfigChecksum(a.data(), 4096), 0u);
}

TEST_F(BoardArea, UpdateKeepsTheMacSlotsAndChecksums)
{
    file();
    CoreDevice *d = port();
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, dat_.c_str()), 0u);
    ASSERT_EQ(writes_, 1);
    ASSERT_EQ(written_.size(), CFG_BRDCFG_SIZE);
    EXPECT_EQ(written_[100], 0x42);
    EXPECT_TRUE(std::equal(flash_.begin() + 2048, flash_.begin() + 2112, written_.begin() + 2048));
    EXPECT_EQ(word_sum(written_.data(), 4096), 0u);
    EXPECT_TRUE(printed_line("Successful, please reboot for the change to take effect."));

    // The adapter reset is disabled: still written, asks for a reboot.
    write_status_ = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, dat_.c_str()), SD_ERR_NOT_ACTIVATED);
    write_status_ = 0x20000066u;
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, dat_.c_str()), 470u);
}

TEST_F(BoardArea, MismatchesWriteNothing)
{
    struct Row {
        const char *name;
        bool v9m;
        uint32_t memory, identity, magic, reader;
        uint32_t rc;
    };
    const Row rows[] = {
        {"DDR2 file on a DDR3 board", false, 0, 0xA1B2, 0x12345678, 0, 5},
        {"identity differs", false, 1, 0xA1B3, 0x12345678, 0, 5},
        {"V9M: magic number", true, 1, 0xA1B3, 0x12345677, 0, 13},
        {"V9M: memory type first", true, 0, 0xA1B2, 0x12345678, 0, 5},
        {"reader reports a corrupt file", false, 1, 0xA1B2, 0x12345678, 13, 13},
        {"reader finds no template", true, 1, 0xA1B2, 0x12345678, 1, 1},
    };
    CoreDevice *d = port();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        file(r.memory, r.identity, r.magic, r.reader);
        writes_ = 0;
        uint32_t rc = r.v9m ? UpdateV9MAdapterBrdCfgFromDatFile(d, dat_.c_str())
                            : UpdateAdapterBrdCfgFromDatFile(d, dat_.c_str());
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(writes_, 0);
    }
    // The V9M form does not compare the identity.
    file(1, 0xA1B3, 0x12345678);
    EXPECT_EQ(UpdateV9MAdapterBrdCfgFromDatFile(d, dat_.c_str()), 0u);
    EXPECT_EQ(writes_, 1);
}

TEST_F(BoardArea, GatesAndShortRegion)
{
    file();
    CoreDevice *d = port(2048);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, dat_.c_str()), 36u);
    EXPECT_EQ(writes_, 0);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, (dir_ + "/none.dat").c_str()), 1u);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, (dir_ + "/../x/board.dat").c_str()), 1u);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(d, "board.dat"), 1u);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(nullptr, dat_.c_str()), 8u);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(virtual_of(d), dat_.c_str()), 286u);
    reads_ = 0;
    CoreDevice *k21 = open_as(ZDEV_CNA_G3_FC);
    list_dev(k21);
    ASSERT_EQ(CoreGetKZPType(k21), 21u);
    EXPECT_EQ(SaveBrdCfgDataToFile(k21, (dir_ + "/out.dat").c_str()), 121u);
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(k21, dat_.c_str()), 121u);
    EXPECT_EQ(reads_, 0);
    CoreDevice *unlisted = open_as(ZDEV_CNA_G2_A);
    unlisted->DevicePortProperty.WWPN[7] ^= 0x33; // not on the adapter list
    EXPECT_EQ(UpdateAdapterBrdCfgFromDatFile(unlisted, dat_.c_str()), 7u);
}

TEST_F(BoardArea, SaveUsesTheTemplateOfTheInstallation)
{
    CoreDevice *d = port();
    WEXOSetInstallationDir(dir_.c_str(), 0);
    std::string out = dir_ + "/out.dat";
    EXPECT_EQ(SaveBrdCfgDataToFile(d, out.c_str()), 194u);
    EXPECT_EQ(SaveAdapterBrdCfgToDatFile(d, out.c_str()), 194u);
    EXPECT_TRUE(printed_line("Unable to find Board Config template file for HBA 1 (ZF0412-CFG)!"));
    ASSERT_EQ(mkdir((dir_ + "/data").c_str(), 0755), 0);
    std::ofstream(dir_ + "/data/brdcfg.dat") << "template\n";
    std::string tmpl_seen;
    std::vector<uint8_t> area;
    area_neighbours().dat_write = [&](const uint8_t *buf, const char *tmpl, const char *) {
        tmpl_seen = tmpl;
        area.assign(buf, buf + CFG_BRDCFG_SIZE);
        return 0u;
    };
    EXPECT_EQ(SaveAdapterBrdCfgToDatFile(d, out.c_str()), 0u);
    EXPECT_EQ(tmpl_seen, dir_ + "/data/brdcfg.dat");
    EXPECT_EQ(area, flash_);
    char path[256];
    EXPECT_EQ(FindBrdCfgTemplateDir(path, 0, 0, 21, sizeof(path)), 19u);
    EXPECT_EQ(FindBrdCfgTemplateDir(nullptr, 0, 0, 16, 0), 0xFFFFFFFFu);
}

} // namespace
