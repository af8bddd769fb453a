// The flash control file, its list, the entries built from the file and
// from simulated adapters, the lookup and the update policy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "cli/cli.h"
#include "discovery_fixture.h"
#include "fcm/zastrel_ids.h"
#include "flashimage/flashctl.h"

namespace {

std::string version(const uint8_t *v, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? "." : "") + std::to_string(v[i]);
    return s;
}

std::vector<FlashCtrVersionEntry *> entries()
{
    std::vector<FlashCtrVersionEntry *> out;
    for (FlashCtrVersionEntry *e = g_VersionCtrEntryList; e != nullptr; e = e->Next)
        out.push_back(e);
    return out;
}

class ControlFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/fi-ctl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override
    {
        DeleteFlashCtrVersionList();
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string write(const std::string &text, const char *name = "flash.ctl")
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string dir_;
};

TEST_F(ControlFile, ParsesTheLineExamples)
{
    std::string path = write("   # a comment after blanks\n"
                             "\n"
                             "; another comment\n"
                             "0x1234,0x5678,Model X,3.10,6.05,4.02,8.01.05,image.bin,01.02.03\n"
                             "0x1111,,0x2222\t,Model Y,1.00,2.00,,3.00,3.00.01,  spaced name.bin  ,1.2.3,extra\n"
                             "0x3333,0x4444,Short\n");
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(path.c_str()));
    auto list = entries();
    ASSERT_EQ(3u, list.size());
    const FlashCtrVersionEntry *a = list[0];
    EXPECT_STREQ("0x1234", a->SubSystemDeviceId);
    EXPECT_STREQ("0x5678", a->SubSystemVendorId);
    EXPECT_STREQ("Model X", a->Model);
    EXPECT_EQ("3.10", version(a->BiosVersion, 2));
    EXPECT_EQ("6.5", version(a->EfiVersion, 2));
    EXPECT_EQ("4.2", version(a->FCodeVersion, 2));
    EXPECT_EQ("8.1.5", version(a->FirmwareVersion, 3));
    EXPECT_STREQ("image.bin", a->ImageFileName);
    EXPECT_EQ("1.2.3", version(a->MultiBootVersion, 3));
    // Empty fields between delimiters do not count.
    const FlashCtrVersionEntry *b = list[1];
    EXPECT_STREQ("0x2222", b->SubSystemVendorId);
    EXPECT_STREQ("Model Y", b->Model);
    EXPECT_EQ("2.0", version(b->EfiVersion, 2));
    EXPECT_EQ("3.0", version(b->FCodeVersion, 2));
    EXPECT_EQ("3.0.1", version(b->FirmwareVersion, 3));
    EXPECT_STREQ("spaced name.bin", b->ImageFileName);
    EXPECT_EQ("1.2.3", version(b->MultiBootVersion, 3));
    // A short line keeps nothing of the line before.
    const FlashCtrVersionEntry *c = list[2];
    EXPECT_STREQ("Short", c->Model);
    EXPECT_EQ("0.0", version(c->BiosVersion, 2));
    EXPECT_EQ("0.0.0", version(c->FirmwareVersion, 3));
    EXPECT_STREQ("", c->ImageFileName);
    EXPECT_EQ(nullptr, c->Next);
}

TEST_F(ControlFile, NewEntriesAreAppendedToTheList)
{
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(write("0x1,0x2,A\n", "a.ctl").c_str()));
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(write("0x3,0x4,B\n0x5,0x6,C\n", "b.ctl").c_str()));
    auto list = entries();
    ASSERT_EQ(3u, list.size());
    EXPECT_STREQ("A", list[0]->Model);
    EXPECT_STREQ("C", list[2]->Model);
}

TEST_F(ControlFile, MalformedLinesAreSkipped)
{
    std::string long_name(300, 'n');
    std::string long_line = "0x1,0x2," + std::string(400, 'm') + ",1.00\n";
    std::string path = write("0x12345678901,0x2,TooLongId\n"
                             "0x1,0x2," + std::string(32, 'M') + "\n" +
                             long_line + "0x7,0x8,Kept,1.00\n");
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(path.c_str()));
    auto list = entries();
    ASSERT_EQ(1u, list.size());
    EXPECT_STREQ("Kept", list[0]->Model);
}

TEST_F(ControlFile, FilesThatCannotBeReadLeaveTheListAlone)
{
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(write("0x1,0x2,A\n").c_str()));
    ASSERT_EQ(0, symlink((dir_ + "/flash.ctl").c_str(), (dir_ + "/link.ctl").c_str()));
    for (std::string bad : {dir_ + "/missing.ctl", std::string("flash.ctl"), dir_ + "/../x.ctl", dir_ + "/link.ctl",
                            dir_})
        EXPECT_EQ(330u, BuildFlashCtrListFromFile(bad.c_str())) << bad;
    EXPECT_EQ(330u, BuildFlashCtrListFromFile(nullptr));
    EXPECT_EQ(1u, entries().size());
}

TEST(FlashControl, FillVersionStoresAtMostTheFieldsWidth)
{
    uint8_t v[4] = {9, 9, 9, 9};
    char text[] = "1.2.300.4";
    EXPECT_EQ(0u, FillVersion(text, v, 3));
    EXPECT_EQ(1, v[0]);
    EXPECT_EQ(2, v[1]);
    EXPECT_EQ(300 & 0xFF, v[2]);
    EXPECT_EQ(9, v[3]);
    char empty[] = "";
    EXPECT_EQ(0u, FillVersion(empty, v, 3));
    EXPECT_EQ(1, v[0]);
    EXPECT_EQ(0xFFFFFFFFu, FillVersion(nullptr, v, 3));
}

TEST(FlashControl, ListCreateInsertDelete)
{
    FlashCtrVersionEntry *a = CreateNewEntry();
    FlashCtrVersionEntry *b = CreateNewEntry();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, InsertNewEntry(a));
    EXPECT_EQ(a, InsertNewEntry(b));
    EXPECT_EQ(b, a->Next);
    PrintFlashCtrVersionList(g_VersionCtrEntryList);
    DeleteFlashCtrVersionList();
    EXPECT_EQ(nullptr, g_VersionCtrEntryList);
}

// Entries with versions given as texts.
FlashCtrVersionEntry entry(const char *bios, const char *efi, const char *fcode, const char *fw, const char *mb)
{
    FlashCtrVersionEntry e;
    memset(&e, 0, sizeof(e));
    std::string t;
    t = bios;
    FillVersion(&t[0], e.BiosVersion, 2);
    t = efi;
    FillVersion(&t[0], e.EfiVersion, 2);
    t = fcode;
    FillVersion(&t[0], e.FCodeVersion, 2);
    t = fw;
    FillVersion(&t[0], e.FirmwareVersion, 3);
    t = mb;
    FillVersion(&t[0], e.MultiBootVersion, 3);
    return e;
}

CoreDevice device_of_kind(uint32_t kind)
{
    CoreDevice d;
    memset(&d, 0, sizeof(d));
    d.DeviceChipProperty.DeviceId = kind == 12 ? ZDEV_4G_EXTRA : 0;
    for (const auto &row : zastrel::kChipKinds)
        if (row.kind == kind) {
            d.DeviceChipProperty.DeviceId = row.id;
            break;
        }
    EXPECT_EQ(kind, CoreGetKZPType(&d));
    return d;
}

class Policy : public ::testing::Test {
  protected:
    void TearDown() override { g_iFlashMode = 0; }
};

TEST_F(Policy, TableForEveryModeAndChipKindColumn)
{
    const FlashCtrVersionEntry same = entry("3.10", "6.05", "4.02", "8.01.05", "1.2.3");
    const FlashCtrVersionEntry newer_fcode = entry("3.09", "6.05", "4.02", "8.01.05", "1.2.3");
    const FlashCtrVersionEntry adapter_fcode = entry("3.10", "6.05", "4.01", "8.01.05", "1.2.3");
    const FlashCtrVersionEntry newer_mb = entry("3.10", "6.05", "4.02", "8.01.05", "1.2.4");
    const FlashCtrVersionEntry older_all = entry("3.09", "6.04", "4.01", "8.01.04", "1.2.2");
    const FlashCtrVersionEntry older_boot = entry("3.09", "6.04", "4.01", "8.01.04", "1.2.3");
    struct Case {
        int mode;
        uint32_t kind;
        const FlashCtrVersionEntry *a, *f;
        uint32_t update;
        const char *why;
    } cases[] = {
        {0, 10, &adapter_fcode, &newer_fcode, 1, "FCode decides"},
        {0, 10, &same, &same, 0, "all equal"},
        {0, 10, &same, &newer_mb, 0, "multi-boot not looked at below kind 12"},
        {0, 12, &same, &newer_mb, 1, "multi-boot on kind 12"},
        {0, 13, &same, &newer_mb, 1, "multi-boot on kind 13"},
        {0, 24, &same, &newer_mb, 1, "kinds above 14: multi-boot"},
        {0, 24, &older_boot, &same, 0, "kinds above 14: only multi-boot"},
        {0, 14, &older_all, &same, 1, "kind 14 is an other kind: BIOS"},
        {0, 5, &same, &newer_mb, 0, "other kinds: BIOS only"},
        {1, 10, &same, &same, 1, "force write"},
        {1, 27, &same, &older_all, 1, "force write"},
        {1, 3, &same, &older_all, 1, "force write"},
        {2, 10, &same, &same, 1, "force rewrite, equal"},
        {2, 10, &same, &older_all, 0, "force rewrite, file older"},
        {2, 27, &same, &same, 1, "force rewrite, equal multi-boot"},
        {2, 27, &newer_mb, &same, 0, "force rewrite, file multi-boot older"},
        {2, 5, &same, &same, 1, "force rewrite, equal BIOS"},
        {3, 10, &same, &same, 0, "force downgrade, all equal"},
        {3, 10, &same, &older_all, 1, "force downgrade, older"},
        {3, 27, &same, &newer_mb, 1, "force downgrade, multi-boot differs"},
        {3, 27, &same, &adapter_fcode, 0, "force downgrade, only FCode differs"},
        {3, 5, &older_all, &same, 1, "force downgrade, BIOS differs"},
        {7, 10, &same, &older_all, 0, "unknown mode"},
        {-1, 27, &older_all, &same, 0, "unknown mode"},
    };
    for (const Case &c : cases) {
        g_iFlashMode = c.mode;
        CoreDevice d = device_of_kind(c.kind);
        EXPECT_EQ(c.update, GetFlashUpdatePolicy(&d, c.a, c.f)) << c.why << " mode " << c.mode << " kind " << c.kind;
    }
}

TEST_F(Policy, VersionsCompareAsTexts)
{
    FlashCtrVersionEntry a = entry("9.00", "0.0", "0.0", "0.0.0", "0.0.0");
    FlashCtrVersionEntry f = entry("10.00", "0.0", "0.0", "0.0.0", "0.0.0");
    CoreDevice d = device_of_kind(5);
    EXPECT_EQ(0u, GetFlashUpdatePolicy(&d, &a, &f)); // "10.00" sorts before "9.00"
    EXPECT_EQ(1u, GetFlashUpdatePolicy(&d, &f, &a));
    EXPECT_EQ(0u, GetFlashUpdatePolicy(nullptr, &a, &f)); // kind 2 without a device
    EXPECT_EQ(0u, GetFlashUpdatePolicy(&d, nullptr, &f));
}

// Entries built from simulated adapters and looked up in the list.
class FromAdapter : public DiscoveryTest {
  protected:
    void SetUp() override
    {
        DiscoveryTest::SetUp();
        if (HasFatalFailure())
            return;
        use(description());
        capture([] { CoreInitializeDevices(); });
    }
    void TearDown() override
    {
        DeleteFlashCtrVersionList();
        DiscoveryTest::TearDown();
    }

    // NVRAM with the subsystem vendor id at 0x1F8 and device id at 0x1FA.
    static std::string nvram(uint16_t ssvid, uint16_t ssdid)
    {
        std::string hex;
        char b[4];
        for (int i = 0; i < 0x1F8; i++)
            hex += "00 ";
        for (uint8_t v : {(uint8_t)ssvid, (uint8_t)(ssvid >> 8), (uint8_t)ssdid, (uint8_t)(ssdid >> 8)}) {
            snprintf(b, sizeof(b), "%02x ", v);
            hex += b;
        }
        return hex;
    }

    static json description()
    {
        json d = {{"driver", {{"version", "4.1.30.0"}}}};
        d["adapters"] = json::array();
        d["adapters"].push_back(
            {{"model", "ZT0402-FC"}, {"serial", "CTL04A"}, {"optrom_version", "3.10"},
             {"firmware_version", "8.01.05"}, {"flash_fw_version", {8, 1, 5, 0}}, {"efi_version", {6, 5, 0, 0}},
             {"fcode_version", {4, 2, 0, 0}}, {"pci", {{"device", "0x5442"}, {"bus", "0x10"}}},
             {"ports",
              {{{"host", 0}, {"wwnn", "20:00:00:0a:f5:c1:04:01"}, {"wwpn", "21:00:00:0a:f5:c1:04:01"},
                {"nvram", {{"kind", "nvram"}, {"hex", nvram(0xF5C1, 0x1A2B)}}}}}}});
        d["adapters"].push_back(
            {{"model", "ZT0802-FC"}, {"serial", "CTL08A"}, {"optrom_version", "3.20"},
             {"pci", {{"device", "0x5800"}, {"bus", "0x20"}}},
             // The multi-boot block at the end of the built-in layout's firmware region.
             {"flash", {{"blobs", {{{"address", "0xBFFC0"}, {"hex", "5a 4d 42 56 03 0a 02"}}}}}},
             {"ports",
              {{{"host", 1}, {"wwnn", "20:00:00:0a:f5:c1:08:01"}, {"wwpn", "21:00:00:0a:f5:c1:08:01"},
                {"nvram", {{"kind", "nvram"}, {"hex", nvram(0xF5C1, 0x0001)}}}}}}});
        return d;
    }

    static CoreDevice *by_device_id(uint16_t id)
    {
        for (CoreDevice *d : devices())
            if (d->DeviceChipProperty.DeviceId == id)
                return d;
        return nullptr;
    }
};

TEST_F(FromAdapter, EntryFromTheAdaptersVersions)
{
    CoreDevice *d = by_device_id(0x5442);
    ASSERT_NE(nullptr, d);
    FlashCtrVersionEntry e;
    memset(&e, 0xEE, sizeof(e));
    ASSERT_EQ(&e, BuildFlashCtrListFromHBA(d, &e));
    EXPECT_STREQ("0x1a2b", e.SubSystemDeviceId);
    EXPECT_STREQ("0xf5c1", e.SubSystemVendorId);
    EXPECT_STREQ("ZT0402-FC", e.Model);
    EXPECT_EQ("3.10", version(e.BiosVersion, 2));
    EXPECT_EQ("6.5", version(e.EfiVersion, 2));
    EXPECT_EQ("4.2", version(e.FCodeVersion, 2));
    EXPECT_EQ("8.1.5", version(e.FirmwareVersion, 3));
    EXPECT_EQ("0.0.0", version(e.MultiBootVersion, 3));
    EXPECT_EQ(nullptr, e.Next);
    EXPECT_EQ(nullptr, BuildFlashCtrListFromHBA(nullptr, &e));

    CoreDevice *k12 = by_device_id(0x5800);
    ASSERT_NE(nullptr, k12);
    ASSERT_EQ(&e, BuildFlashCtrListFromHBA(k12, &e));
    EXPECT_EQ("3.20", version(e.BiosVersion, 2));
    EXPECT_EQ("0.0", version(e.EfiVersion, 2));
    EXPECT_EQ("0.0.0", version(e.FirmwareVersion, 3));
    EXPECT_EQ("3.10.2", version(e.MultiBootVersion, 3));
}

TEST_F(FromAdapter, LookupBySubsystemIdsIgnoringCase)
{
    CoreDevice *d = by_device_id(0x5442);
    ASSERT_NE(nullptr, d);
    FlashCtrVersionEntry out;
    memset(&out, 0x5A, sizeof(out));
    const FlashCtrVersionEntry untouched = out;
    EXPECT_EQ(&out, GetVersionFromFlashCtrFile(d, &out)); // empty list
    EXPECT_EQ(0, memcmp(&out, &untouched, sizeof(out)));

    char tmpl[] = "/tmp/fi-ctl-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string path = std::string(tmpl) + "/flash.ctl";
    std::ofstream(path) << "0x0001,0xF5C1,Other,1.00\n0X1A2B,0XF5C1,Mine,3.11,0.0,0.0,0.0.0,new.bin\n";
    ASSERT_EQ(0u, BuildFlashCtrListFromFile(path.c_str()));
    (void)!system(("rm -rf '" + std::string(tmpl) + "'").c_str());

    ASSERT_EQ(&out, GetVersionFromFlashCtrFile(d, &out));
    EXPECT_STREQ("Mine", out.Model);
    EXPECT_STREQ("new.bin", out.ImageFileName);
    EXPECT_EQ(nullptr, out.Next); // the copy does not point into the list
    DeleteFlashCtrVersionList();
    EXPECT_STREQ("Mine", out.Model);

    // The adapter's entry against the file's: standard mode updates to 3.11.
    FlashCtrVersionEntry hba;
    BuildFlashCtrListFromHBA(d, &hba);
    EXPECT_EQ(1u, GetFlashUpdatePolicy(d, &hba, &out));
}

TEST(FlashControlKinds, OldChipsTakeCleanedTexts)
{
    CoreDevice d;
    memset(&d, 0, sizeof(d));
    d.DeviceChipProperty.DeviceId = ZDEV_2G_PCIX_B; // kind 5
    memcpy(d.DeviceNodeProperty.OptionRomVersion, "\x01 1.42", 7);
    memcpy(d.DeviceNodeProperty.FirmwareVersion, "3.03.27", 7);
    d.DeviceNodeProperty.EfiVersion = 0x0506;
    d.DeviceNodeProperty.OptionRomFlags = 0x3;
    FlashCtrVersionEntry e;
    ASSERT_EQ(&e, BuildFlashCtrListFromHBA(&d, &e));
    EXPECT_EQ("1.42", version(e.BiosVersion, 2));
    EXPECT_EQ("3.3.27", version(e.FirmwareVersion, 3));
    EXPECT_EQ("0.0", version(e.EfiVersion, 2));
    EXPECT_EQ("0.0", version(e.FCodeVersion, 2));
}

} // namespace
