// The FC board configuration (SerDes) table over the simulated adapters:
// versions and their text comparison, the save per chip kind, the update
// per chip kind (kind 27 into the copy not in force, then the auxiliary
// image status; held-back changes of each board configuration writer),
// the direct-read fallback, and the outcome texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "board_template.h"
#include "fwtables_fixture.h"
#include "stats/port_features.h"

namespace {

// Templates and data files: the old chips' table (signature, version minor
// and major, entry count at 8) and the two-part tables of the newer ones
// (board part, SerDes part at `serdes`).
std::string old_table(uint32_t sig, uint8_t minor, uint8_t major, uint16_t entries)
{
    return f32("Table Signature", sig) + f8("Version minor", minor) + f8("Version major", major) +
           f16("Reserved 6", 0) + f16("No of Serdes Entries", entries);
}

// The entry count: 2058 on chip kinds 21 and 24, 4630 on 25 and 27.
uint32_t count_at(uint32_t serdes) { return serdes == 2048 ? 2058 : 4630; }

std::string two_part(uint32_t board_sig, uint32_t serdes, uint32_t serdes_sig, const uint8_t version[3],
                     uint16_t entries, uint32_t ssvid = 0, uint32_t ssdid = 0)
{
    return f32("Board Signature", board_sig) + f8("Reserved 4", 0) + f8("Version sub", version[2]) +
           f8("Version minor", version[1]) + f8("Version major", version[0]) + f32("Board Checksum", 0) +
           f16("Subsystem Vendor ID", ssvid) + f16("Subsystem Device ID", ssdid) + zeros(16, serdes) +
           f32("Serdes Signature", serdes_sig) + f32("Serdes Checksum", 0) + zeros(serdes + 8, count_at(serdes)) +
           f16("No of Serdes Entries", entries);
}

struct Family {
    const char *name;
    uint32_t instance;
    uint16_t device_id;
    const char *serial, *model;
    uint32_t board_sig, serdes, serdes_sig; // serdes 0: the old chips' table
    uint32_t region;                        // read, and written but on kind 27
    const char *tmpl;
};

const Family kFamilies[] = {
    {"kind 12", FwTablesTest::K12, 0, "ZT12A", "ZF0802-FT", FWAREA_SIG_SERDES, 0, 0, 0x2B, "serdes_table.dat"},
    {"kind 15", FwTablesTest::K12, ZDEV_CNA_10G_B, "ZT12A", "ZF0802-FT", FWAREA_SIG_SERDES, 0, 0, 0x2B, "serdes_table.dat"},
    {"kind 21", FwTablesTest::K21, 0, "ZT21A", "ZC1601-FT", FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, 0xBA,
     "serdes_table_pomet.dat"},
    {"kind 24", FwTablesTest::K24, 0, "ZT24A", "ZF1602-FT", FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, 0xBA,
     "serdes_table_pomet.dat"},
    {"kind 25", FwTablesTest::K25, 0, "ZT25A", "ZF3202-FT", FWAREA_SIG_BOARD_FENOK, 4608, FWAREA_SIG_SERDES_FENOK, 0xBA,
     "fbck4xx.dat"},
    {"kind 27", FwTablesTest::K27, 0, "ZT27A", "ZT6402-FT", FWAREA_SIG_BOARD_TULP, 4608, FWAREA_SIG_SERDES_TULP, 0xBA,
     "fbck5xx.dat"},
};

std::string table_lines(const Family &f, const uint8_t version[3], uint16_t entries, uint32_t ssvid = 0)
{
    return f.serdes == 0 ? old_table(f.board_sig, version[1], version[0], entries)
                         : two_part(f.board_sig, f.serdes, f.serdes_sig, version, entries, ssvid);
}

} // namespace

class SerdesTable : public FwTablesTest {
  protected:
    // Write options and regions of the writes, passed on to the adapter.
    std::vector<std::pair<uint16_t, uint32_t>> writes_;
    SDStatus answer_ = SD_OK;
    void record_writes()
    {
        sd_fake().region_write = [this](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
            writes_.push_back({(uint16_t)o, region});
            SDStatus st = sd_real_update_region(h, o, buf, size, region);
            return st == SD_OK ? answer_ : st;
        };
    }
};

TEST_F(SerdesTable, VersionsByChipKind)
{
    struct Case {
        uint32_t instance;
        uint16_t device_id;
        uint8_t version[3];
        uint16_t entries;
        uint32_t signature;
    } cases[] = {
        {K12, 0, {1, 9, 9}, 16, FWAREA_SIG_SERDES},
        {K21, 0, {2, 1, 0}, 8, FWAREA_SIG_BOARD_POMET},
        {K25, 0, {2, 1, 0}, 12, FWAREA_SIG_BOARD_FENOK},
        {K27, 0, {2, 1, 0}, 12, FWAREA_SIG_BOARD_TULP}, // always 0xBA
    };
    for (const Case &c : cases) {
        CoreDevice *d = port(c.instance, c.device_id);
        FreeSerdesVersion();
        ASSERT_EQ(GetSerdesVersionFromAdapter(d), 0u) << c.instance;
        const SerdesVersionPair *v = GetSerdesVersion();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(v->Adapter, v->Adapter + 3), std::vector<uint8_t>(c.version, c.version + 3))
            << c.instance;
        EXPECT_EQ(v->EntryCount, c.entries) << c.instance;
        uint32_t sig = 0;
        memcpy(&sig, v->AdapterSignature, 4);
        EXPECT_EQ(sig, c.signature) << c.instance;
    }
    EXPECT_EQ(GetSerdesVersionFromAdapter(nullptr), 8u);
    EXPECT_EQ(GetSerdesVersionFromAdapter(port(K12, ZDEV_CNA_G2_V9M)), 121u);
    EXPECT_EQ(GetSerdesVersionFromFile(port(K25), nullptr), 121u);
    // Too short a table records nothing from past its end.
    FreeSerdesVersion();
    std::vector<uint8_t> t(4631, 7);
    ASSERT_EQ(RetrieveSerdesVersion(port(K25), t.data(), 0, (uint32_t)t.size()), 0u);
    EXPECT_EQ(GetSerdesVersion()->Adapter[0], 0);
}

TEST_F(SerdesTable, FileSideAndTextComparison)
{
    CoreDevice *d = port(K24);
    const uint8_t v[3] = {2, 10, 0};
    std::string dat = file("b.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, v, 8));
    ASSERT_EQ(GetSerdesVersionFromAdapter(d), 0u);
    ASSERT_EQ(GetSerdesVersionFromFile(d, dat.c_str()), 0u);
    SerdesVersionPair *r = GetSerdesVersion();
    EXPECT_EQ(r->Adapter[1], 1);
    EXPECT_EQ(r->File[1], 10);
    // "2.10" sorts before "2.1"? No: after; the file counts as newer.
    EXPECT_GT(CompareSerdesTableVersion(), 0);
    struct Case {
        uint8_t adapter[2], file[2];
        int sign;
    } cases[] = {
        {{1, 10}, {1, 9}, 1}, // "1.9" after "1.10"
        {{1, 9}, {1, 10}, -1},
        {{3, 0}, {3, 0}, 0},
    };
    for (const Case &c : cases) {
        memcpy(r->Adapter, c.adapter, 2);
        memcpy(r->File, c.file, 2);
        int got = CompareSerdesTableVersion();
        EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, c.sign);
    }
    FreeSerdesVersion();
    EXPECT_EQ(CompareSerdesTableVersion(), 0);
}

TEST_F(SerdesTable, SaveByChipKind)
{
    const uint8_t zero[3] = {0, 0, 0};
    for (const Family &f : kFamilies) {
        CoreDevice *d = port(f.instance, f.device_id);
        file(f.tmpl, "; " + std::string(f.name) + " board config\r\n" + table_lines(f, zero, 0), true);
        std::string out = dir_ + "/" + f.serial + (f.device_id != 0 ? "-15" : "") + ".dat";
        printed().clear();
        ASSERT_EQ(SaveAdapterSerdesRegionToFile(d, out.c_str()), 0u) << f.name << ": " << printed().back();
        std::string saved = slurp(out);
        EXPECT_EQ(saved.rfind("; " + std::string(f.name) + " board config\r\n", 0), 0u) << f.name;
        char sig[64];
        snprintf(sig, sizeof sig, " Signature [0-FFFFFFFFh] = %X\r\n", f.board_sig);
        EXPECT_NE(saved.find(sig), std::string::npos) << f.name;
        // 1.9 on the old chips, 2.1.0 on the others (kind 27: 0xBA, not 0x10B's 1.1.0).
        EXPECT_NE(saved.find(f.serdes == 0 ? "Version major [0-FFh] = 1\r\n" : "Version major [0-FFh] = 2\r\n"),
                  std::string::npos)
            << f.name;
        EXPECT_NE(saved.find(f.serdes == 0 ? "No of Serdes Entries [0-FFFFh] = 10\r\n"
                                           : f.serdes == 2048 ? "No of Serdes Entries [0-FFFFh] = 8\r\n"
                                                              : "No of Serdes Entries [0-FFFFh] = C\r\n"),
                  std::string::npos)
            << f.name << saved.substr(saved.size() > 200 ? saved.size() - 200 : 0);
        EXPECT_TRUE(printed_line("Current FC board config table of HBA " + std::to_string(f.instance) +
                                 " has been saved to file " + out + "."))
            << f.name;
        EXPECT_EQ(GetSerdesVersion(), nullptr) << f.name;
        EXPECT_EQ(GetOptionRomRegionBuffer(), nullptr) << f.name;
    }
}

TEST_F(SerdesTable, SaveOutcomeTexts)
{
    CoreDevice *d = port(K24);
    std::string out = dir_ + "/o.dat";
    EXPECT_EQ(SaveAdapterSerdesRegionToFile(d, out.c_str()), 194u);
    EXPECT_TRUE(printed_line("Failed to save FC board config table of HBA 2 (" + out + ")!"));
    const uint8_t zero[3] = {0, 0, 0};
    file("serdes_table_pomet.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES_TULP, zero, 0), true);
    EXPECT_EQ(SaveAdapterSerdesRegionToFile(d, out.c_str()), 35u);
    EXPECT_TRUE(printed_line("Failed to save FC board config table of HBA 2 (" + out + ")!"));
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    file("serdes_table_pomet.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, zero, 0), true);
    std::string kept = file("kept.dat", "keep");
    EXPECT_EQ(SaveAdapterSerdesRegionToFile(d, kept.c_str()), 1u);
    EXPECT_EQ(slurp(kept), "keep");
    EXPECT_TRUE(printed_line("Cannot open default/template file!"));
    CoreDevice *k8 = port(K12, ZDEV_4G_OEM_A);
    EXPECT_EQ(SaveAdapterSerdesRegionToFile(k8, out.c_str()), 20u);
    EXPECT_TRUE(printed_line("Flash save option is unsupported with this HBA 0 (ZF0802-FT)!"));
}

TEST_F(SerdesTable, DirectReadFallback)
{
    // A region the adapter does not list: the flash is read by offset,
    // which the access library does not serve.
    CoreDevice *d = port(K25);
    std::string out = dir_ + "/f.dat";
    EXPECT_EQ(SaveSerdesParametersToDatFile(d, 0x2B, out.c_str()), 36u);
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    sd_fake().rom_read = [&](uint8_t *, uint32_t offset, uint32_t size) -> SDStatus {
        reads.push_back({offset, size});
        return SD_OK;
    };
    EXPECT_EQ(SaveSerdesParametersToDatFile(d, 0x2B, out.c_str()), 194u); // read, then no template
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], std::make_pair(0x9D0000u, 0x20000u));
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(SerdesTable, UpdateByChipKind)
{
    record_writes();
    const uint8_t v[3] = {3, 2, 0};
    for (const Family &f : kFamilies) {
        CoreDevice *d = port(f.instance, f.device_id);
        writes_.clear();
        std::string dat = file(std::string(f.serial) + ".dat", table_lines(f, v, 5));
        printed().clear();
        ASSERT_EQ(UpdateAdapterSerdesRegionFromFile(d, dat.c_str()), 0u) << f.name << ": " << printed().back();
        EXPECT_TRUE(printed_line("FC board config updated successfully (HBA instance " + std::to_string(f.instance) +
                                 " - " + f.model +
                                 "). Please reboot the system."))
            << f.name;
        uint32_t target = f.instance == K27 ? 0x10B : f.region;
        ASSERT_FALSE(writes_.empty()) << f.name;
        EXPECT_EQ(writes_[0], std::make_pair((uint16_t)1, target)) << f.name; // no reset
        std::vector<uint8_t> now = region(d, target, f.serdes == 0 ? 0x1000 : f.serdes == 2048 ? 0x3000 : 0x2000);
        if (f.serdes == 0) {
            EXPECT_EQ(now[5], 3) << f.name;
            EXPECT_EQ(now[8], 5) << f.name;
        } else {
            EXPECT_EQ(now[7], 3) << f.name;
            EXPECT_EQ(now[count_at(f.serdes)], 5) << f.name;
            // Both parts sealed.
            EXPECT_EQ(word_sum(now, 0, f.serdes), 0u) << f.name;
            EXPECT_EQ(word_sum(now, f.serdes, count_at(f.serdes) + 2), 0u) << f.name;
        }
        EXPECT_EQ(GetSerdesVersion(), nullptr) << f.name;
    }
}

TEST_F(SerdesTable, Kind27WritesTheOtherCopyThenItsImageStatus)
{
    CoreDevice *d = port(K27);
    const uint8_t v[3] = {3, 2, 0};
    std::vector<uint8_t> ba = region(d, 0xBA, 0x2000);
    std::string dat = file("k27.dat", two_part(FWAREA_SIG_BOARD_TULP, 4608, FWAREA_SIG_SERDES_TULP, v, 5));
    ASSERT_EQ(UpdateAdapterSerdesRegionFromFile(d, dat.c_str()), 0u);
    std::vector<int> j = journal("ZT27A");
    ASSERT_GE(j.size(), 2u);
    EXPECT_EQ(j[0], 0x10B);
    for (size_t i = 1; i < j.size(); i++)
        EXPECT_TRUE(j[i] == 0x125 || j[i] == 0x126) << i << ": " << j[i];
    EXPECT_EQ(region(d, 0xBA, 0x2000), ba);
    // Without the active-region record the copy in force is unknown.
    sd_fake().active_regions = [](uint32_t, ActiveRegionsInfo *) -> SDStatus { return SD_ERR_NOT_SUPPORTED; };
    sd_fake().region_read = [](uint32_t h, void *buf, uint32_t size, uint32_t region) -> SDStatus {
        if (region == 0x95 || region == 0x96)
            return 0x20000073u;
        return sd_real_read_region(h, buf, size, region);
    };
    size_t before = journal("ZT27A").size();
    EXPECT_EQ(UpdateSerdesTableFromDatFile(d, 0xBA, dat.c_str()), 360u);
    EXPECT_EQ(journal("ZT27A").size(), before);
}

// Changes of the board configuration held back by the firmware all go to
// the copy not in force; the auxiliary image status names that copy after
// each, so the copy that takes force holds the last change. The same for
// each writer of the board configuration.
TEST_F(SerdesTable, Kind27HeldBackChangesKeepTheLastInTheNamedCopy)
{
    file("fbck5xx.dat", board_template(kFour, FWAREA_SIG_SERDES_TULP), true);
    struct Row {
        const char *name;
        std::function<uint32_t(CoreDevice *, int)> change; // the n-th change
    };
    const Row rows[] = {
        {"UpdateSerdesTableFromDatFile",
         [this](CoreDevice *d, int n) {
             const uint8_t v[3] = {3, (uint8_t)(2 + n), 0};
             std::string dat = file("k27.dat", two_part(FWAREA_SIG_BOARD_TULP, 4608, FWAREA_SIG_SERDES_TULP, v, 5));
             return UpdateSerdesTableFromDatFile(d, 0xBA, dat.c_str());
         }},
        {"ConfigureAdapterFECSupport",
         [](CoreDevice *d, int n) {
             FecDataInfo w;
             memset(&w, 0, sizeof w);
             w.PortNumber = (uint8_t)(n + 1);
             w.AccessDirection = 1;
             memset(&w.FECPort1, 0xFE, 4);
             (&w.FECPort1)[n] = 1;
             return ConfigureAdapterFECSupport(d, &w);
         }},
        {"ConfigureAdapterBBCRSCN",
         [](CoreDevice *d, int n) { return ConfigureAdapterBBCRSCN(d, 1, (uint8_t)(9 - 4 * n), 0); }},
    };
    json &k27 = desc_["adapters"][4];
    k27["active_follows_image_status"] = true;
    // Both copies large enough for the credit-recovery settings.
    for (json &r : k27["flash"]["flt"]["regions"])
        if (r["code"] == "0xBA" || r["code"] == "0x10B") {
            r["start"] = r["code"] == "0xBA" ? "0x110000" : "0x130000";
            r["size"] = "0x10000";
        }
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        reuse();
        CoreDevice *d = port(K27);
        port(K27_P2);
        ActiveRegionsInfo active;
        ASSERT_EQ(sd_real_active_regions(d->DeviceHandle, &active), 0u);
        ASSERT_EQ(active.ActiveBoardConfig, 1);
        const std::vector<uint8_t> old = region(d, 0xBA, 0x10000);
        std::vector<uint32_t> regions;
        sd_fake().region_write = [&regions](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t region) {
            regions.push_back(region);
            SDStatus st = sd_real_update_region(h, o, b, s, region);
            return st == SD_OK && region != 0x125 && region != 0x126 ? SD_ERR_NOT_ACTIVATED : st;
        };
        std::vector<uint8_t> last;
        for (int n = 0; n < 2; n++) {
            SCOPED_TRACE(n);
            regions.clear();
            ASSERT_EQ(r.change(d, n), 0u);
            EXPECT_EQ(regions, (std::vector<uint32_t>{0x10B, 0x125, 0x126}));
            // The written copy is named; the other stays in force until then.
            EXPECT_EQ(region(d, 0x125, 0x10000)[5] & 0x01, 0x01);
            last = region(d, 0x10B, 0x10000);
            EXPECT_TRUE(last != old);
        }
        sd_fake_reset();
        ASSERT_EQ(sd_real_reload_nvram(d->DeviceHandle), 0u);
        ASSERT_EQ(sd_real_active_regions(d->DeviceHandle, &active), 0u);
        EXPECT_EQ(active.ActiveBoardConfig, 2);
        EXPECT_TRUE(region(d, active.ActiveBoardConfig == 2 ? 0x10B : 0xBA, 0x10000) == last);
        RemoveAllAdaptersFromAdapterList();
        free_devs();
    }
}

TEST_F(SerdesTable, UpdateOutcomes)
{
    record_writes();
    CoreDevice *d = port(K24);
    const uint8_t v[3] = {3, 2, 0};
    std::string good = file("g.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, v, 5));
    // Written, not activated: success.
    answer_ = SD_ERR_NOT_ACTIVATED;
    EXPECT_EQ(UpdateAdapterSerdesRegionFromFile(d, good.c_str()), 0u);
    EXPECT_TRUE(printed_line("FC board config updated successfully (HBA instance 2 - ZF1602-FT). Please reboot the "
                             "system."));
    answer_ = 0x20000063u;
    std::string missing = dir_ + "/missing.dat";
    struct Case {
        const char *name;
        std::string path;
        uint32_t status;
        std::string text;
    } cases[] = {
        {"write failed", good, 360, "Failed to update FC board config table of HBA 2 (ZF1602-FT)!"},
        {"SerDes signature", file("s.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES_TULP, v, 5)),
         35, "Incorrect FC board config file for HBA 2 (ZF1602-FT)!"},
        {"vendor id", file("v.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, v, 5, 0x1111)), 11,
         "Incorrect file for HBA 2 (ZF1602-FT) (ssvid or ssvid)!"},
        {"no file", missing, 1, "Cannot open default/template file!"},
    };
    for (const Case &c : cases) {
        printed().clear();
        EXPECT_EQ(UpdateAdapterSerdesRegionFromFile(d, c.path.c_str()), c.status) << c.name;
        EXPECT_TRUE(printed_line(c.text)) << c.name << ": " << (printed().empty() ? "" : printed().back());
    }
    EXPECT_EQ(UpdateAdapterSerdesRegionFromFile(port(K26), good.c_str()), 121u);
    EXPECT_TRUE(printed_line("Operation not supported or disabled with current HBA 8 (ZD0002-FT)!"));
    EXPECT_EQ(UpdateAdapterSerdesRegionFromFile(nullptr, good.c_str()), 8u);
    EXPECT_TRUE(printed_line("No compatible HBA(s) found in current system !"));
    CoreDevice *vp = port(K24_P2);
    vp->DeviceNodeProperty.PortInterfaceType = 3;
    EXPECT_EQ(UpdateAdapterSerdesRegionFromFile(vp, good.c_str()), 286u);
    EXPECT_TRUE(printed_line("Ignored virtual HBA (21:00:00:0a:f5:c1:24:02)!"));
}

TEST_F(SerdesTable, PendingRequestCarriesTheRegion)
{
    // The chosen region goes into the request's region field; the file
    // name behind it stays.
    CoreDevice *d = port(K24);
    ASSERT_EQ(addUserOptionROMRequest("all", file("image.bin", "image").c_str()), 0u);
    UserOptionROMRequest *req = getUserOptionROMReq();
    ASSERT_NE(req, nullptr);
    std::string name = req->FileName;
    const uint8_t zero[3] = {0, 0, 0};
    file("serdes_table_pomet.dat", two_part(FWAREA_SIG_BOARD_POMET, 2048, FWAREA_SIG_SERDES, zero, 0), true);
    ASSERT_EQ(SaveAdapterSerdesRegionToFile(d, (dir_ + "/r.dat").c_str()), 0u);
    EXPECT_EQ(req->Region, 0xBAu);
    EXPECT_EQ(std::string(req->FileName), name);
}
