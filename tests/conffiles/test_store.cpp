// The failover configuration store: the option text in both forms (parse,
// write, parse), merges and path renumbering, the new-form save with its
// module, the old form's options line, deletes and the module dependency
// tool.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "store_fixture.h"
#include "time_bound.h"
#include "zelta/zelta.h"

namespace {

// A rename over the name given fails while it is set: a write that
// cannot land.
std::string g_failed_rename_target;

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    using Fn = int (*)(const char *, const char *);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    if (!g_failed_rename_target.empty() && g_failed_rename_target == to) {
        errno = EIO;
        return -1;
    }
    return next(from, to);
}

namespace {

const std::string kPort0 = "scsi-xova0-adapter-port=2100000af5c10001\\;";
std::string tgt(const std::string &rest) { return "scsi-xova0-tgt-3-di-1-" + rest + "\\;"; }
const std::string kZeroMask(64, '0');

// A mask whose first digit is d, the others 0.
std::string mask(char d) { return std::string(1, d) + std::string(63, '0'); }

// An adapter of the tests (its instance and port name) and one target of
// it, saved through the store.
struct StoreTarget {
    FoHbaData hba{};
    TargetList t;
    uint32_t instance;
    StoreTarget(uint32_t inst, uint64_t port, uint64_t target_port) : instance(inst)
    {
        set_name(hba.PortName, port);
        set_name(t->Entry[0].PortName, target_port);
        t->EntryCount = 1;
    }
    uint32_t set() { return ISDFoSetTargetData(1, instance, &hba, t.get(), 1); }
};

// The old-form adapter of the xova2xxx tests (port 2100000af5c10002) and
// one target of it.
struct OldFormTarget : StoreTarget {
    OldFormTarget() : StoreTarget(2, 0x2100000af5c10002ull, 0x5100000000000002ull)
    {
        set_name(t->Entry[0].NodeName, 0x5000000000000002ull);
        t->Entry[0].TargetId = 1;
    }
};

// The new-form adapter of the tests (instance 0, port 2100000af5c10001)
// and one target of it.
struct NewFormTarget : StoreTarget {
    NewFormTarget() : StoreTarget(0, 0x2100000af5c10001ull, 0x5100000000000001ull) {}
};

// An old-form statement of the driver (its line end not included) of two
// adapters, 2100000af5c10001 in slot 0 and ...02 in slot 1, of ten targets
// each whose LUNs 256 to 1700 are disabled: about 140 kB, the slot 1
// targets past its first 64 KiB.
std::string long_old_statement(const std::string &driver)
{
    FoSlots s;
    for (uint32_t a = 0; a < 2; a++) {
        set_name(s[a].PortName, 0x2100000af5c10001ull + a);
        for (uint32_t i = 0; i < 10; i++) {
            FoPortSummaryEntry &t = s[a].Targets->Entry[i];
            FoLunDataEntry &l = s[a].Luns->Entry[i];
            set_name(t.NodeName, 0x5000000000000000ull + 0x100 * a + i);
            set_name(t.PortName, 0x5100000000000000ull + 0x100 * a + i);
            t.TargetId = (uint8_t)i;
            memcpy(l.NodeName, t.NodeName, 8);
            memcpy(l.PortName, t.PortName, 8);
            l.TargetId = t.TargetId;
            memset(l.Lun, FO_LUN_ENABLED | FO_LUN_PREFERRED, sizeof(l.Lun));
            memset(l.Lun + 256, FO_LUN_PREFERRED, 1700 - 256 + 1);
        }
    }
    std::string line = "options " + driver + " ConfigRequired=1 xov2xopts=scsi-xova";
    xovapi_set_data_to_old_line(&line, s.get(), 1);
    line.pop_back(); // its line feed
    return line;
}

// Whether slot a of two parses holds the same targets and LUNs.
::testing::AssertionResult same_slot(FoSlots &want, FoSlots &got, uint32_t a)
{
    if (memcmp(want[a].PortName, got[a].PortName, 8) != 0)
        return ::testing::AssertionFailure() << "slot " << a << ": another adapter";
    if (memcmp(want[a].Targets, got[a].Targets, sizeof(FOPortSummaryList)) != 0)
        return ::testing::AssertionFailure() << "slot " << a << ": targets differ, " << got[a].Targets->EntryCount
                                             << " of " << want[a].Targets->EntryCount;
    if (memcmp(want[a].Luns, got[a].Luns, sizeof(FOLunDataList)) != 0)
        return ::testing::AssertionFailure() << "slot " << a << ": LUNs differ";
    return ::testing::AssertionSuccess();
}

class Store : public StoreTest {
  protected:
    FoSlots slots_;
    FoStoreAdapterRecord &slot(uint32_t a) { return slots_[a]; }
    uint32_t parse(const std::string &text) { return xovapi_get_data_from_line(text.c_str(), slots_.get()); }
    uint32_t parse_old(const std::string &line) { return xovapi_get_data_from_old_line(line.c_str(), slots_.get()); }
    // The driver's statement of a module configuration file, whole.
    std::string statement(const std::string &rel, const std::string &driver)
    {
        std::string content = file(rel);
        FoStatement st = fo_find_statement(content, driver);
        return st.found() ? content.substr(st.Begin, st.End - st.Begin) : std::string();
    }
    // A driver module without the driver's table: the new form has no text
    // there and the module write has nothing to do.
    void module_without_store_table(const char *driver)
    {
        ModuleTable t;
        t.Name = "other_conf";
        t.WithOptions = false;
        std::string p = module_path(dir_.path(), driver);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << module_image(t);
    }
    // The folder of the driver's module.
    std::string modules_folder() const
    {
        return std::filesystem::path(module_path(dir_.path(), "xovafca")).parent_path();
    }
    // Empty etc and data folders, and no module.
    void fresh_folders()
    {
        for (const char *d : {"etc", "data", "lib"})
            std::filesystem::remove_all(dir_.file(d));
        std::filesystem::create_directories(dir_.file("etc"));
        std::filesystem::create_directories(dir_.file("data"));
    }
    // What stands in the folders (relative to the root, or absolute): each
    // name (relative to the root) with its kind, mode, owner and group, and its link text or bytes
    // (a long file by its size and hash).
    std::map<std::string, std::string> snapshot(const std::vector<std::string> &folders) const
    {
        std::map<std::string, std::string> out;
        for (const std::string &d : folders)
            for (const auto &e : std::filesystem::directory_iterator(d[0] == '/' ? d : dir_.file(d))) {
                struct stat st;
                std::string what = "missing";
                if (lstat(e.path().c_str(), &st) == 0) {
                    char head[64];
                    snprintf(head, sizeof(head), "%o %u:%u ", (unsigned)st.st_mode, (unsigned)st.st_uid,
                             (unsigned)st.st_gid);
                    what = head;
                }
                if (e.is_symlink()) {
                    what += "link " + std::filesystem::read_symlink(e.path()).string();
                } else if (e.is_fifo()) {
                    what += "fifo";
                } else {
                    const std::string bytes = read_file(e.path());
                    what += bytes.size() <= 100 ? "file " + bytes
                                                : "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                                      std::to_string(std::hash<std::string>()(bytes));
                }
                out[e.path().lexically_relative(dir_.path()).string()] = what;
            }
        return out;
    }
};

} // namespace

TEST_F(Store, NewFormParseCases)
{
    struct Case {
        const char *name;
        std::string text;
        uint32_t want;
        std::function<void(FoStoreAdapterRecord &)> check;
    } cases[] = {
        {"a number", "5", 0x20000076, nullptr},
        {"no store token", "options=1", 0x20000078, nullptr},
        {"a target before its slot's adapter token is ignored",
         tgt("node=5000000000000001") + kPort0 + "scsi-xova0-tgt-4-di-0-node=5000000000000002\\;" +
             "scsi-xova0-tgt-4-di-0-port=5100000000000002\\;scsi-xova0-tgt-4-di-0-control=10\\;",
         0,
         [](FoStoreAdapterRecord &s) {
             EXPECT_EQ(1, s.Targets->EntryCount);
             EXPECT_EQ(4, s.Targets->Entry[0].TargetId);
             EXPECT_EQ(0x02, s.Targets->Entry[0].NodeName[7]);
             EXPECT_EQ(0x10, s.Targets->Entry[0].Control);
             EXPECT_EQ(0x02, s.Luns->Entry[0].PortName[7]);
         }},
        {"preferred block 0 refused", kPort0 + tgt("lun_preferred-0=" + kZeroMask), 0x20000078, nullptr},
        {"preferred block 256",
         kPort0 + tgt("lun_preferred-256=" + mask('8')), 0,
         [](FoStoreAdapterRecord &s) {
             EXPECT_EQ(0xC0, s.Luns->Entry[0].Lun[511]);
             EXPECT_EQ(0x80, s.Luns->Entry[0].Lun[256]);
             EXPECT_EQ(0x80, s.Luns->Entry[0].Lun[510]);
             EXPECT_EQ(0xC0, s.Luns->Entry[0].Lun[255]);
         }},
        {"an all-zero disabled mask keeps the block enabled", kPort0 + tgt("lun-disabled=" + kZeroMask), 0,
         [](FoStoreAdapterRecord &s) { EXPECT_EQ(0xC0, s.Luns->Entry[0].Lun[0]); }},
        {"disabled LUNs 0 and 255", kPort0 + tgt("lun-disabled=8" + std::string(62, '0') + "1"), 0,
         [](FoStoreAdapterRecord &s) {
             EXPECT_EQ(0x40, s.Luns->Entry[0].Lun[255]);
             EXPECT_EQ(0x40, s.Luns->Entry[0].Lun[0]);
             EXPECT_EQ(0xC0, s.Luns->Entry[0].Lun[1]);
         }},
        {"block past LUN 4095", kPort0 + tgt("lun_disabled-3841=" + mask('f')), 0x20000078, nullptr},
        {"last block", kPort0 + tgt("lun_disabled-3840=" + mask('8')), 0,
         [](FoStoreAdapterRecord &s) { EXPECT_EQ(0x40, s.Luns->Entry[0].Lun[4095]); }},
        {"short mask", kPort0 + tgt("lun-disabled=ff"), 0x20000078, nullptr},
        {"short name", kPort0 + tgt("node=5000"), 0x20000078, nullptr},
        {"token without a value", kPort0 + "scsi-xova0-tgt-3-di-1-node\\;", 0x20000078, nullptr},
        {"port id", kPort0 + tgt("pid=0a0b0c"), 0,
         [](FoStoreAdapterRecord &s) { EXPECT_EQ(0x0C, s.Targets->Entry[0].PortId[2]); }},
    };
    for (const Case &c : cases) {
        FoSlots fresh;
        uint32_t st = xovapi_get_data_from_line(c.text.c_str(), fresh.get());
        EXPECT_EQ(c.want, st) << c.name;
        if (c.check)
            c.check(fresh[0]);
    }
}

TEST_F(Store, MoreThan256TargetsInASlotAreRefused)
{
    std::string text = kPort0;
    for (int i = 0; i < 257; i++)
        text += "scsi-xova0-tgt-" + std::to_string(i % 250) + "-di-0-control=00\\;";
    EXPECT_EQ(0x20000078u, parse(text));
    EXPECT_EQ(0, slot(0).Targets->Entry[255].Control);
}

TEST_F(Store, LunsStartNotPreferredWithFeatureBit0x100)
{
    features(0x100);
    ASSERT_EQ(0u, parse(kPort0));
    EXPECT_EQ(0x80, slot(31).Luns->Entry[255].Lun[4095]);
    features(0);
    ASSERT_EQ(0u, parse(kPort0));
    EXPECT_EQ(0xC0, slot(31).Luns->Entry[255].Lun[4095]);
}

TEST_F(Store, OldFormParse)
{
    std::string line = "options xova2xxx ConfigRequired=1 xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                       "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;scsi-xova0-tgt-0-di-0-lun_disabled=3,17,\\;"
                       "scsi-xova0-tgt-0-di-0-lun_preferred=4000,5000,\\;scsi-xova0-tgt-0-di-0-control=00\\;\n";
    features(0x100); // the old form starts every LUN as 0xC0 all the same
    ASSERT_EQ(0u, parse_old(line));
    EXPECT_EQ(0x01, slot(0).PortName[7]);
    const FoLunDataEntry &e = slot(0).Luns->Entry[0];
    EXPECT_EQ(0x40, e.Lun[3]);
    EXPECT_EQ(0x40, e.Lun[17]);
    EXPECT_EQ(0xC0, e.Lun[4]);
    EXPECT_EQ(0xC0, e.Lun[4000]);
    EXPECT_EQ(0x20000076u, parse_old("options xova2xxx xov2xopts=1\n"));
    EXPECT_EQ(0x20000078u, parse_old("options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                                     "scsi-xova0-tgt-0-di-0-node\\;\n"));
}

TEST_F(Store, OneSlotReaderFindsTheAdapterInAnySlot)
{
    std::string text = "scsi-xova0-adapter-port=2100000af5c10009\\;scsi-xova0-tgt-1-di-0-node=5000000000000009\\;"
                       "scsi-xova0-tgt-1-di-0-control=00\\;"
                       "scsi-xova5-adapter-port=2100000af5c10001\\;scsi-xova5-tgt-2-di-1-node=5000000000000005\\;"
                       "scsi-xova5-tgt-2-di-1-port=5100000000000005\\;scsi-xova5-tgt-2-di-1-control=10\\;\n";
    FoSlots one(1);
    uint8_t wwpn[8];
    set_name(wwpn, 0x2100000af5c10001ull);
    ASSERT_EQ(0u, xovapi_get_data_from_line_for_wwpn(text.c_str(), one.get(), wwpn));
    EXPECT_EQ(0, memcmp(one[0].PortName, wwpn, 8));
    EXPECT_EQ(1, one[0].Targets->EntryCount);
    EXPECT_EQ(2, one[0].Targets->Entry[0].TargetId);
    EXPECT_EQ(0x05, one[0].Targets->Entry[0].NodeName[7]);
    set_name(wwpn, 0x2100000af5c100FFull);
    FoSlots none(1);
    EXPECT_EQ(0u, xovapi_get_data_from_line_for_wwpn(text.c_str(), none.get(), wwpn));
    EXPECT_EQ(0, none[0].Targets->EntryCount);
}

TEST_F(Store, WriteParseRoundTripsOfBothForms)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull, 0x1);
    for (bool old_form : {false, true}) {
        FoSlots src;
        for (uint32_t a = 0; a < FO_SLOTS; a++)
            for (FoLunDataEntry &e : src[a].Luns->Entry)
                memset(e.Lun, 0xC0, sizeof(e.Lun));
        for (uint32_t a : {0u, 7u}) {
            FoStoreAdapterRecord &s = src[a];
            set_name(s.PortName, 0x2100000af5c10001ull + a);
            for (uint32_t i : {0u, 2u}) {
                FoPortSummaryEntry &t = s.Targets->Entry[i];
                set_name(t.NodeName, 0x5000000000000000ull + 16 * a + i);
                set_name(t.PortName, 0x5100000000000000ull + 16 * a + i);
                t.TargetId = (uint8_t)(10 + i);
                t.DeviceIndex = (uint8_t)i;
                t.Control = (uint8_t)(i == 2 ? 0x40 : 0x10);
                t.PortId[0] = 0x01, t.PortId[2] = (uint8_t)i;
                memcpy(s.Luns->Entry[i].NodeName, t.NodeName, 8);
                memcpy(s.Luns->Entry[i].PortName, t.PortName, 8);
            }
            s.Luns->Entry[0].Lun[5] = 0x80;   // not preferred
            s.Luns->Entry[0].Lun[300] = 0x40; // disabled
            s.Luns->Entry[2].Lun[4095] = 0x00;
        }
        std::string text;
        if (old_form) {
            text = "options xovafca ConfigRequired=1 xov2xopts=scsi-xova\n";
            xovapi_set_data_to_old_line(&text, src.get(), 1);
            EXPECT_EQ(0u, text.find("options xovafca ConfigRequired=1 xov2xopts=scsi-xova0-adapter-port=")) << text;
        } else {
            ASSERT_EQ(0u, xovapi_set_data_to_line(src.get(), &text, 1));
        }
        ASSERT_EQ('\n', text.back());
        FoSlots back;
        ASSERT_EQ(0u, old_form ? xovapi_get_data_from_old_line(text.c_str(), back.get())
                               : xovapi_get_data_from_line(text.c_str(), back.get()))
            << text;
        for (uint32_t a : {0u, 7u}) {
            SCOPED_TRACE(std::string(old_form ? "old" : "new") + " slot " + std::to_string(a));
            FoStoreAdapterRecord &s = back[a];
            EXPECT_EQ(0, memcmp(s.PortName, src[a].PortName, 8));
            EXPECT_EQ(2, s.Targets->EntryCount);
            for (uint32_t k = 0; k < 2; k++) {
                const FoPortSummaryEntry &want = src[a].Targets->Entry[2 * k];
                const FoPortSummaryEntry &got = s.Targets->Entry[k];
                EXPECT_EQ(0, memcmp(got.NodeName, want.NodeName, 8));
                EXPECT_EQ(0, memcmp(got.PortName, want.PortName, 8));
                EXPECT_EQ(0, memcmp(got.PortId, want.PortId, 3));
                EXPECT_EQ(want.TargetId, got.TargetId);
                EXPECT_EQ(want.DeviceIndex, got.DeviceIndex);
                EXPECT_EQ(want.Control, got.Control);
            }
            EXPECT_EQ(0x40, s.Luns->Entry[0].Lun[300]);
            EXPECT_EQ(0x00, s.Luns->Entry[1].Lun[4095] & 0x80);
            // Only slot 0's instance is failover-capable and writes preferred
            // masks, and only for targets without control bit 0x40.
            if (a == 0)
                EXPECT_EQ(0x80, s.Luns->Entry[0].Lun[5]);
            else
                EXPECT_EQ(0xC0, s.Luns->Entry[0].Lun[5]);
        }
    }
}

TEST_F(Store, PreferredAndDisabledLines)
{
    adapter(0, "xovafca", 0, 1, 0x1);
    FoSlots s;
    for (FoLunDataEntry &e : s[0].Luns->Entry)
        memset(e.Lun, 0xC0, sizeof(e.Lun));
    set_name(s[0].PortName, 0x2100000af5c10001ull);
    set_name(s[0].Targets->Entry[0].PortName, 0x5100000000000001ull);
    s[0].Luns->Entry[0].Lun[1000] = 0x40;
    auto count = [](const std::string &t, const char *what) {
        size_t n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1))
            n++;
        return n;
    };
    std::string text;
    ASSERT_EQ(0u, xovapi_set_data_to_line(s.get(), &text, 1));
    EXPECT_EQ(1u, count(text, "-preferred="));
    EXPECT_EQ(15u, count(text, "-lun_preferred-"));
    EXPECT_EQ(1u, count(text, "-lun_disabled-768=")) << text; // the one block with a disabled LUN
    EXPECT_EQ(0u, count(text, "-lun-disabled="));
    // With bit 0x100, blocks without a preferred LUN are left out.
    features(0x100);
    for (FoLunDataEntry &e : s[0].Luns->Entry)
        memset(e.Lun, 0x80, sizeof(e.Lun));
    s[0].Luns->Entry[0].Lun[2] = 0xC0;
    ASSERT_EQ(0u, xovapi_set_data_to_line(s.get(), &text, 1));
    EXPECT_EQ(1u, count(text, "-preferred="));
    EXPECT_EQ(0u, count(text, "-lun_preferred-"));
    // A control byte with 0x40: no preferred lines.
    s[0].Targets->Entry[0].Control = 0x40;
    ASSERT_EQ(0u, xovapi_set_data_to_line(s.get(), &text, 1));
    EXPECT_EQ(0u, count(text, "preferred"));
    // Mode 0: the adapter line only.
    ASSERT_EQ(0u, xovapi_set_data_to_line(s.get(), &text, 0));
    EXPECT_EQ("scsi-xova0-adapter-port=2100000af5c10001\\;\n", text);
}

TEST_F(Store, PathRenumbering)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> controls, indexes, want;
    } cases[] = {
        {"0 0 2", {1, 1, 1}, {0, 0, 2}, {0, 1, 2}},
        {"0 1 2", {1, 1, 1}, {0, 1, 2}, {0, 1, 2}},
        {"2 0 1", {1, 1, 1}, {2, 0, 1}, {2, 0, 1}},
        {"1 2 3", {1, 1, 1}, {1, 2, 3}, {0, 1, 2}},
        {"two control bytes 0", {0, 1, 0}, {0, 1, 2}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        FoSlots s;
        for (uint32_t a = 0; a < 3; a++) {
            FoPortSummaryEntry &e = s[a].Targets->Entry[1];
            s[a].Targets->EntryCount = 2;
            set_name(e.NodeName, 0x5000000000000077ull); // one target seen by three adapters
            set_name(e.PortName, 0x5100000000000070ull + a);
            e.Control = c.controls[a];
            e.DeviceIndex = c.indexes[a];
            set_name(s[a].Targets->Entry[0].NodeName, 0x5000000000000000ull + a); // one per adapter
        }
        xovapi_validate_portsummary_data(s.get());
        for (uint32_t a = 0; a < 3; a++) {
            EXPECT_EQ(c.want[a], s[a].Targets->Entry[1].DeviceIndex) << c.name << " " << a;
            EXPECT_EQ(0, s[a].Targets->Entry[0].DeviceIndex) << c.name;
        }
    }
}

TEST_F(Store, MergesKeepOnlyTheCallersTargets)
{
    TargetList stored, user;
    set_name(stored->Entry[0].PortName, 0xA1);
    stored->Entry[0].TargetId = 1;
    set_name(stored->Entry[1].PortName, 0xA2); // not in the caller's list
    set_name(user->Entry[3].PortName, 0xA1);
    user->Entry[3].TargetId = 9;
    user->Entry[3].Control = 0x10;
    set_name(user->Entry[4].PortName, 0xA3); // new
    update_new_targets_from_user(stored.get(), user.get());
    EXPECT_EQ(9, stored->Entry[0].TargetId);
    EXPECT_EQ(0x10, stored->Entry[0].Control);
    EXPECT_EQ(0xA3, stored->Entry[1].PortName[7]); // the dropped entry's place is reused

    LunList sl, ul;
    set_name(sl->Entry[0].PortName, 0xB1);
    sl->Entry[0].DeviceIndex = 4;
    set_name(ul->Entry[0].PortName, 0xB1);
    ul->Entry[0].DeviceIndex = 7;
    ul->Entry[0].TargetId = 3;
    ul->Entry[0].Lun[9] = 0x80;
    set_name(ul->Entry[1].PortName, 0xB2);
    ul->Entry[1].DeviceIndex = 2;
    update_new_luns_from_user(sl.get(), ul.get());
    EXPECT_EQ(4, sl->Entry[0].DeviceIndex); // kept
    EXPECT_EQ(3, sl->Entry[0].TargetId);
    EXPECT_EQ(0x80, sl->Entry[0].Lun[9]);
    EXPECT_EQ(2, sl->Entry[1].DeviceIndex);
}

TEST_F(Store, NewFormWriteSavesFileAndModuleAndRunsDepmodOnce)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    store("scsi-xova3-adapter-port=2100000af5c10099\\;scsi-lbtype-2-key0-tgtname=5000000000000001\\;\n");
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList t;
    t->EntryCount = 1;
    set_name(t->Entry[0].NodeName, 0x5000000000000001ull);
    set_name(t->Entry[0].PortName, 0x5100000000000001ull);
    t->Entry[0].TargetId = 6;
    t->Entry[0].Control = 0x40;
    ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    std::string conf = file("etc/xovafca.conf");
    EXPECT_NE(std::string::npos, conf.find("scsi-xova3-adapter-port=2100000af5c10099")) << conf; // other slot kept
    EXPECT_NE(std::string::npos, conf.find("scsi-xova0-tgt-6-di-0-node=5000000000000001")) << conf;
    EXPECT_NE(std::string::npos, conf.find("scsi-lbtype-2-key0-tgtname=5000000000000001")) << conf; // carried over
    EXPECT_EQ(conf, module_text());
    EXPECT_TRUE(exists("etc/xovafca.conf.bak"));
    EXPECT_EQ(1, depmod_runs());
    // Read back through the store.
    TargetList back;
    ASSERT_EQ(0u, ISDFoGetTargetData(1, 0, &hba, back.get(), 1));
    EXPECT_EQ(1, back->EntryCount);
    EXPECT_EQ(6, back->Entry[0].TargetId);
}

TEST_F(Store, EmptyStoreStartsLunsAsTheParserDoes)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module();
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList t;
    t->EntryCount = 1;
    set_name(t->Entry[0].PortName, 0x5100000000000001ull);
    ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    EXPECT_EQ(std::string::npos, file("etc/xovafca.conf").find("disabled")) << file("etc/xovafca.conf");
}

TEST_F(Store, FailedModuleWriteRestoresTheFile)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module("xovafca", 40); // too small for the new text
    std::string before = "scsi-xova0-adapter-port=2100000af5c10001\\;\n";
    write("etc/xovafca.conf", before);
    std::string module_before = read_file(module_path(dir_.path(), "xovafca"));
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList t;
    set_name(t->Entry[0].PortName, 0x5100000000000001ull);
    Captured got = capture([&] { EXPECT_EQ(0x20000078u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1)); });
    EXPECT_EQ(before, file("etc/xovafca.conf"));
    EXPECT_EQ(module_before, read_file(module_path(dir_.path(), "xovafca")));
}

TEST_F(Store, AllSlotsTakenByOtherAdapters)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    std::string text;
    for (int a = 0; a < 32; a++) {
        char tok[64];
        snprintf(tok, sizeof(tok), "scsi-xova%d-adapter-port=2200000af5c100%02x\\;", a, a);
        text += tok;
    }
    store(text + "\n");
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList t;
    EXPECT_EQ(0x20000074u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    EXPECT_EQ(text + "\n", file("etc/xovafca.conf"));
}

TEST_F(Store, OldFormWriteIntoTheOptionsLine)
{
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    write("etc/modules.conf", "# options xova2xxx commented\nalias scsi_hostadapter xova2xxx\n"
                              "options xova2xxx MaxDepth=32\n");
    OldFormTarget o;
    ASSERT_EQ(0u, o.set());
    std::string conf = file("etc/modules.conf");
    EXPECT_EQ(0u, conf.find("# options xova2xxx commented\nalias scsi_hostadapter xova2xxx\n")) << conf;
    EXPECT_NE(std::string::npos,
              conf.find("options xova2xxx ConfigRequired=1 xov2xopts=scsi-xova1-adapter-port=2100000af5c10002\\;"))
        << conf;
    EXPECT_EQ(1, depmod_runs());
    // The store reads it back; the line now exists and is rewritten in place.
    TargetList back;
    ASSERT_EQ(0u, ISDFoGetTargetData(1, 2, &o.hba, back.get(), 1));
    EXPECT_EQ(1, back->EntryCount);
    EXPECT_EQ(0x02, back->Entry[0].PortName[7]);
    ASSERT_EQ(0u, o.set());
    std::string again = file("etc/modules.conf");
    size_t n = 0;
    for (size_t at = again.find("options xova2xxx"); at != std::string::npos; at = again.find("options xova2xxx", at + 1))
        n++;
    EXPECT_EQ(2u, n) << again; // the commented line and the one options line
    EXPECT_EQ(2, depmod_runs());
    // A store option that holds a number is refused.
    write("etc/modules.conf", "options xova2xxx xov2xopts=1\n");
    EXPECT_EQ(0x20000078u, o.set());
    EXPECT_EQ("options xova2xxx xov2xopts=1\n", file("etc/modules.conf"));
    // Without a module configuration file nothing is written, and the write
    // says so.
    std::filesystem::remove(dir_.file("etc/modules.conf"));
    EXPECT_EQ(0x20000078u, o.set());
    EXPECT_FALSE(exists("etc/modules.conf"));
}

TEST_F(Store, ModuleOptionsLineEdits)
{
    struct Case {
        const char *name;
        const char *file;
        std::string before, after;
        bool zbak;
    } cases[] = {
        {"store cut", "etc/modules.conf",
         "options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;\n",
         "options xova2xxx ConfigRequired=1 xov2xuseextopts=1\n", true},
        {"other options kept", "etc/modules.conf", "options xova2xxx Bind=1\n",
         "options xova2xxx ConfigRequired=1 Bind=1 xov2xuseextopts=1\n", false},
        {"already done", "etc/modules.conf", "options xova2xxx ConfigRequired=0 xov2xuseextopts=1\n",
         "options xova2xxx ConfigRequired=0 xov2xuseextopts=1\n", false},
        {"modprobe file", "etc/modprobe.conf", "options xova2xxx Bind=0\n",
         "options xova2xxx ConfigRequired=1 Bind=0\n", false},
        {"no line", "etc/modules.conf", "alias x y\n",
         "alias x y\n\noptions xova2xxx ConfigRequired=1 xov2xuseextopts=1\n", false},
        {"a longer name is another driver", "etc/modprobe.conf", "options xova2xxxy Bind=0\n",
         "options xova2xxxy Bind=0\n\noptions xova2xxx ConfigRequired=1\n", false},
        // The statement is the word options at the start of a line (after
        // blanks). Before the mend it was found anywhere in a line.
        {"blanks before the statement", "etc/modprobe.conf", " \toptions xova2xxx b\n",
         " \toptions xova2xxx ConfigRequired=1 b\n", false},
        {"the words mid-line are no statement", "etc/modprobe.conf", "options xova2xxxy a options xova2xxx b\n",
         "options xova2xxxy a options xova2xxx b\n\noptions xova2xxx ConfigRequired=1\n", false},
        {"nooptions is no statement", "etc/modprobe.conf", "nooptions xova2xxx b\n",
         "nooptions xova2xxx b\n\noptions xova2xxx ConfigRequired=1\n", false},
        {"xoptions is no statement, old form", "etc/modules.conf", "xoptions xova2xxx b\n",
         "xoptions xova2xxx b\n\noptions xova2xxx ConfigRequired=1 xov2xuseextopts=1\n", false},
    };
    for (const Case &c : cases) {
        for (const char *f : {"etc/modules.conf", "etc/modprobe.conf", "etc/modules.conf.zbak"})
            std::filesystem::remove(dir_.file(f));
        write(c.file, c.before);
        ASSERT_EQ(0u, xovapi_update_old_conf_file("xova2xxx", 0)) << c.name;
        EXPECT_EQ(c.after, file(c.file)) << c.name;
        EXPECT_EQ(c.zbak, exists(std::string(c.file) + ".zbak")) << c.name;
        if (c.zbak) {
            EXPECT_EQ(c.before, file(std::string(c.file) + ".zbak"));
        }
    }
}

// A FIFO at the module configuration file's name is refused at once: the
// writers answer their failure and write nothing.
TEST_F(Store, AFifoAtTheModuleFileIsRefused)
{
    write("etc/modules.conf", "options xova2xxx Bind=1\n");
    ASSERT_EQ(0, mkfifo(dir_.file("etc/modprobe.conf").c_str(), 0600));
    // Before the mend open() waited for ever for a writer; 10 s is room for
    // a loaded machine.
    uint32_t update = 0, replace = 0;
    within_seconds(10, "module file writers on a FIFO", [&] {
        update = xovapi_update_old_conf_file("xova2xxx", 0);
        replace = fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false);
    });
    EXPECT_EQ(0x20000078u, update);
    EXPECT_EQ(0x20000078u, replace);
    EXPECT_EQ("options xova2xxx Bind=1\n", file("etc/modules.conf"));
    struct stat st;
    ASSERT_EQ(0, lstat(dir_.file("etc/modprobe.conf").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A statement at the end of the file without its line feed is the
// statement: the reader answers it, and each writer changes it and adds no
// second one. Before the mend it was no statement there, so each writer
// added another and the reader kept answering none.
TEST_F(Store, AStatementAtTheEndWithoutALineFeedIsTheStatement)
{
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    struct Row {
        const char *name;
        std::function<uint32_t()> call;
        std::string after; // empty: one statement of the driver, the last line
    } rows[] = {
        {"options lines replaced",
         [] { return fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false); },
         "a=1\noptions xova2xxx X=1\n"},
        {"old file update", [] { return xovapi_update_old_conf_file("xova2xxx", 0); },
         "a=1\noptions xova2xxx ConfigRequired=1 xov2xuseextopts=1\n"},
        {"old form write",
         [] { return OldFormTarget().set(); },
         ""},
    };
    for (const Row &r : rows) {
        write("etc/modules.conf", "a=1\noptions xova2xxx");
        std::string line;
        EXPECT_EQ(0u, fo_read_options_line("xova2xxx", false, &line)) << r.name;
        EXPECT_EQ("options xova2xxx", line) << r.name;
        ASSERT_EQ(0u, r.call()) << r.name;
        std::string conf = file("etc/modules.conf");
        if (!r.after.empty()) {
            EXPECT_EQ(r.after, conf) << r.name;
            continue;
        }
        size_t n = 0;
        for (const std::string &l : fo_lines(conf))
            n += fo_options_statement(l, "xova2xxx") != std::string::npos;
        EXPECT_EQ(1u, n) << r.name << ": " << conf;
        EXPECT_EQ(0u, conf.find("a=1\n")) << r.name << ": " << conf;
    }
}

// Each writer of the driver's statement changes the statement its readers
// take, as it changes a file of that statement alone, and keeps every
// other byte: the blanks before it on its line, the lines around it with
// their own ends (CR, CR LF), a later statement of the driver. Before the
// mend the writers took the statement's whole LF-ended line (and each
// such line of the driver): on a file of CR line ends its neighbours went
// with it, and the reader answered them as part of the statement.
TEST_F(Store, AWriterChangesTheStatementAndKeepsEveryOtherByte)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    const std::string slots = "xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                              "scsi-xova1-adapter-port=2100000af5c10002\\;";
    struct Writer {
        const char *name;
        std::string statement;
        std::function<uint32_t()> call;
    } writers[] = {
        {"options lines replaced", "options xova2xxx Bind=5",
         [] { return fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false); }},
        {"old file update", "options xova2xxx " + slots, [] { return xovapi_update_old_conf_file("xova2xxx", 0); }},
        {"old form write", "options xova2xxx ConfigRequired=1 " + slots, [] { return OldFormTarget().set(); }},
        {"old form delete", "options xova2xxx " + slots,
         [] {
             uint8_t name[8];
             set_name(name, 0x2100000af5c10002ull);
             return ISDFoDeletePersistentDeviceEntry(name);
         }},
    };
    struct Around {
        const char *name;
        std::string before, end, after;
    } arounds[] = {
        {"CR line ends", "a=1\r", "\r", "z=9\r"},
        {"CR LF line ends", "a=1\r\n", "\r\n", "z=9\r\n"},
        {"blanks before it on its line", " \t", "\n", "z=9\n"},
        {"a line that only holds the words before it", "nooptions xova2xxx Bind=1\n", "\n", "z=9\n"},
        {"a comment on a CR line before it", "# options xova2xxx Bind=0\r", "\r", ""},
        {"a later statement of the driver", "", "\n", "options xova2xxx Later=1\n"},
    };
    for (const Writer &w : writers) {
        write("etc/modules.conf", w.statement + "\n");
        ASSERT_EQ(0u, w.call()) << w.name;
        const std::string alone = file("etc/modules.conf");
        ASSERT_TRUE(!alone.empty() && alone.back() == '\n' && alone.find_first_of("\r\n") == alone.size() - 1)
            << w.name << ": " << alone;
        const std::string changed = alone.substr(0, alone.size() - 1);
        for (const Around &a : arounds) {
            const std::string name = std::string(w.name) + ", " + a.name;
            write("etc/modules.conf", a.before + w.statement + a.end + a.after);
            std::string line;
            EXPECT_EQ(0u, fo_read_options_line("xova2xxx", true, &line)) << name;
            EXPECT_EQ(w.statement, line) << name;
            ASSERT_EQ(0u, w.call()) << name;
            EXPECT_EQ(a.before + changed + a.end + a.after, file("etc/modules.conf")) << name;
        }
    }
}

// A module configuration file that is there but cannot be read whole
// (over 16 MiB here) ends the search: the reader and the writers answer
// their failure, the log names the file, and no file changes. Before the
// mend it was passed over as if absent, and the next file in the list was
// written.
TEST_F(Store, AModuleFileThatCannotBeReadWholeEndsTheSearch)
{
    const std::string big = "options xova2xxx xov2xopts=5\n" + std::string(17u << 20, '#') + "\n";
    write("etc/modprobe.conf", big);
    write("etc/modules.conf", "options xova2xxx Bind=1\n");
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    std::string line;
    EXPECT_EQ(0x20000078u, fo_read_options_line("xova2xxx", true, &line));
    EXPECT_EQ(0x20000078u, xovapi_update_old_conf_file("xova2xxx", 0));
    EXPECT_EQ(0x20000078u, fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false));
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
    EXPECT_EQ("options xova2xxx Bind=1\n", file("etc/modules.conf"));
    EXPECT_TRUE(file("etc/modprobe.conf") == big);
    EXPECT_NE(std::string::npos, file("var/tmp/zelta.log").find(dir_.file("etc/modprobe.conf")))
        << file("var/tmp/zelta.log");
}

// A writer never leaves a file its readers cannot read whole: on a module
// configuration file of exactly the readers' bound (16 MiB) each writer
// whose change would make it longer answers its failure, the log names
// the file, and the file stays byte for byte; a change that ends at the
// bound is written and read back. The driver's store file is kept within
// its reader's bound the same way. Before the mend the old-form writer
// answered 0 and left 16 MiB + 17 bytes, which its own reader and every
// later writer then refused.
TEST_F(Store, AWriterNeverLeavesAFileItsReadersCannotRead)
{
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    struct Row {
        const char *name;
        std::string statement;
        std::function<uint32_t()> call;
    } rows[] = {
        {"options lines replaced", "options xova2xxx",
         [] { return fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false); }},
        {"old file update", "options xova2xxx Bind=1", [] { return xovapi_update_old_conf_file("xova2xxx", 0); }},
        {"old form write", "options xova2xxx ConfigRequired=1 xov2xopts=scsi-xova1-adapter-port=2100000af5c10002\\;",
         [] { return OldFormTarget().set(); }},
    };
    // A file of the statement and comment lines, size bytes in all.
    auto padded = [](const std::string &statement, size_t size) {
        const std::string head = statement + "\n";
        return head + std::string(size - head.size() - 1, '#') + "\n";
    };
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    for (const Row &r : rows) {
        const std::string full = padded(r.statement, FO_MODULE_CONF_MAX);
        write("etc/modules.conf", full);
        EXPECT_EQ(0x20000078u, r.call()) << r.name;
        const std::string now = file("etc/modules.conf");
        EXPECT_TRUE(now == full) << r.name << ": " << now.size() << " bytes";
    }
    // " X=1" makes it 4 bytes longer: exactly the bound.
    write("etc/modules.conf", padded("options xova2xxx", FO_MODULE_CONF_MAX - 4));
    EXPECT_EQ(0u, rows[0].call());
    EXPECT_EQ(FO_MODULE_CONF_MAX, file("etc/modules.conf").size());
    std::string line;
    EXPECT_EQ(0u, fo_read_options_line("xova2xxx", true, &line));
    EXPECT_EQ("options xova2xxx X=1", line);
    // The store file: its reader takes up to FO_TEXT_MAX bytes.
    EXPECT_EQ(0x20000078u, xovapi_save_line_to_file("xovafca", std::string(FO_TEXT_MAX + 1, 'a')));
    EXPECT_FALSE(exists("etc/xovafca.conf"));
    EXPECT_EQ(0u, xovapi_save_line_to_file("xovafca", std::string(FO_TEXT_MAX, 'a')));
    std::string text;
    EXPECT_EQ(0u, xovapi_get_opt_from_file("xovafca", &text));
    EXPECT_EQ(FO_TEXT_MAX, text.size());
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
    const std::string log = file("var/tmp/zelta.log");
    EXPECT_NE(std::string::npos, log.find(dir_.file("etc/modules.conf") + " left as it is")) << log;
    EXPECT_NE(std::string::npos, log.find(dir_.file("etc/xovafca.conf") + " left as it is")) << log;
}

// A rewritten module configuration file and the driver's store file keep
// their owner, group and mode (1234:1234 here; the tests run as root).
// Before the mend they came back owned by the writer, the store file
// 0644.
TEST_F(Store, RewrittenFilesKeepTheirOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    struct Row {
        const char *name;
        const char *file;
        std::function<uint32_t()> call;
        mode_t mode;
    } rows[] = {
        {"module file", "etc/modules.conf", [] { return xovapi_update_old_conf_file("xova2xxx", 0); }, 0640},
        {"store file", "etc/xovafca.conf", [] { return xovapi_save_line_to_file("xovafca", "y\n"); }, 0640},
    };
    for (const Row &r : rows) {
        write(r.file, "options xova2xxx Bind=1\n");
        ASSERT_EQ(0, chmod(dir_.file(r.file).c_str(), 0640));
        ASSERT_EQ(0, chown(dir_.file(r.file).c_str(), 1234, 1234));
        ASSERT_EQ(0u, r.call()) << r.name;
        struct stat st;
        ASSERT_EQ(0, stat(dir_.file(r.file).c_str(), &st)) << r.name;
        EXPECT_NE("options xova2xxx Bind=1\n", file(r.file)) << r.name;
        EXPECT_EQ(1234u, st.st_uid) << r.name;
        EXPECT_EQ(1234u, st.st_gid) << r.name;
        EXPECT_EQ(r.mode, st.st_mode & 07777) << r.name;
    }
}

// A backup takes the owner, group and mode of the file it copies, not
// those of an earlier backup at its name: the store file's .bak and the
// module file's .zbak alike. Before the mend a root-only file's old bytes
// went into a backup that kept the earlier one's owner (uid 1234), who
// could read them.
TEST_F(Store, ABackupHasTheOwnerAndModeOfTheFileItCopies)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    const std::string store = "scsi-xova0-adapter-port=2100000af5c10001\\;\n";
    const std::string statement = "options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;\n";
    struct Row {
        const char *name;
        const char *file, *backup;
        const std::string *before;
        std::function<uint32_t()> call;
        uid_t file_owner;
        mode_t file_mode;
        uid_t earlier_owner;
        mode_t earlier_mode;
    } rows[] = {
        {"store file of root, an earlier backup of 1234", "etc/xovafca.conf", "etc/xovafca.conf.bak", &store,
         [] { return xovapi_save_line_to_file("xovafca", "y\n"); }, 0, 0600, 1234, 0600},
        {"store file of 1234, an earlier backup of root", "etc/xovafca.conf", "etc/xovafca.conf.bak", &store,
         [] { return xovapi_save_line_to_file("xovafca", "y\n"); }, 1234, 0640, 0, 0644},
        {"module file of root, an earlier backup of 1234", "etc/modules.conf", "etc/modules.conf.zbak", &statement,
         [] { return xovapi_update_old_conf_file("xova2xxx", 0); }, 0, 0600, 1234, 0644},
    };
    for (const Row &r : rows) {
        fresh_folders();
        write(r.file, *r.before);
        ASSERT_EQ(0, chown(dir_.file(r.file).c_str(), r.file_owner, r.file_owner));
        ASSERT_EQ(0, chmod(dir_.file(r.file).c_str(), r.file_mode));
        write(r.backup, "earlier\n");
        ASSERT_EQ(0, chown(dir_.file(r.backup).c_str(), r.earlier_owner, r.earlier_owner));
        ASSERT_EQ(0, chmod(dir_.file(r.backup).c_str(), r.earlier_mode));
        ASSERT_EQ(0u, r.call()) << r.name;
        EXPECT_EQ(*r.before, file(r.backup)) << r.name;
        struct stat st;
        ASSERT_EQ(0, stat(dir_.file(r.backup).c_str(), &st)) << r.name;
        EXPECT_EQ(r.file_owner, st.st_uid) << r.name;
        EXPECT_EQ(r.file_owner, st.st_gid) << r.name;
        EXPECT_EQ(r.file_mode, st.st_mode & 07777) << r.name;
    }
}

TEST_F(Store, OldFormDeletes)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    std::string line = "options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                       "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;scsi-xova0-tgt-0-di-0-port=5100000000000001\\;"
                       "scsi-xova0-tgt-0-di-0-control=00\\;"
                       "scsi-xova0-tgt-1-di-0-node=5000000000000002\\;scsi-xova0-tgt-1-di-0-port=5100000000000002\\;"
                       "scsi-xova0-tgt-1-di-0-control=00\\;"
                       "scsi-xova1-adapter-port=2100000af5c10002\\;\n";
    write("etc/modules.conf", line);
    uint8_t name[8];
    set_name(name, 0x5000000000000001ull);
    ASSERT_EQ(0u, ISDFoDeletePersistentTargetEntry(name));
    std::string conf = file("etc/modules.conf");
    EXPECT_EQ(std::string::npos, conf.find("5000000000000001")) << conf;
    EXPECT_NE(std::string::npos, conf.find("scsi-xova0-tgt-1-di-0-node=5000000000000002")) << conf;
    EXPECT_EQ(1, depmod_runs());
    // Nothing found: unchanged.
    EXPECT_EQ(0x20000064u, ISDFoDeletePersistentTargetEntry(name));
    EXPECT_EQ(conf, file("etc/modules.conf"));
    // The device entry drops its whole slot.
    set_name(name, 0x2100000af5c10002ull);
    ASSERT_EQ(0u, ISDFoDeletePersistentDeviceEntry(name));
    EXPECT_EQ(std::string::npos, file("etc/modules.conf").find("scsi-xova1-adapter-port")) << file("etc/modules.conf");
    EXPECT_EQ(2, depmod_runs());
    // The store-wide lists see the rest.
    uint8_t names[256];
    ASSERT_EQ(0u, ISDFoGetPersistentDeviceEntryList(names));
    EXPECT_EQ(0x01, names[7]);
    EXPECT_TRUE(fo_zero(names + 8, 248));
    ASSERT_EQ(0u, ISDFoGetPersistentTargetEntryList(names));
    EXPECT_EQ(0x02, names[7]);
    EXPECT_TRUE(fo_zero(names + 8, 248));
}

// An old-form delete whose module file cannot be written is no delete: it
// answers the store's failure and leaves the file as it was (it answered 0
// with the entry still there), and a delete that can be written then goes
// through.
TEST_F(Store, AnOldFormDeleteNotWrittenIsNoDelete)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    const std::string line = "options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                             "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;"
                             "scsi-xova0-tgt-0-di-0-port=5100000000000001\\;scsi-xova0-tgt-0-di-0-control=00\\;\n";
    write("etc/modules.conf", line);
    uint8_t name[8];
    set_name(name, 0x5000000000000001ull);
    g_failed_rename_target = dir_.file("etc/modules.conf");
    const uint32_t refused = ISDFoDeletePersistentTargetEntry(name);
    g_failed_rename_target.clear();
    EXPECT_EQ(0x20000078u, refused);
    EXPECT_EQ(line, file("etc/modules.conf"));
    EXPECT_EQ(0, depmod_runs());
    ASSERT_EQ(0u, ISDFoDeletePersistentTargetEntry(name));
    EXPECT_EQ(std::string::npos, file("etc/modules.conf").find("5000000000000001")) << file("etc/modules.conf");
}

TEST_F(Store, NewFormDeleteOfATarget)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    store("scsi-xova0-adapter-port=2100000af5c10001\\;"
          "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;scsi-xova0-tgt-0-di-0-port=5100000000000001\\;"
          "scsi-xova0-tgt-0-di-0-control=40\\;scsi-lbtype-1-key0-tgtname=5000000000000003\\;\n");
    uint8_t name[8];
    set_name(name, 0x5000000000000001ull);
    ASSERT_EQ(0u, ISDFoDeletePersistentTargetEntry(name));
    std::string conf = file("etc/xovafca.conf");
    EXPECT_EQ(std::string::npos, conf.find("5000000000000001")) << conf;
    EXPECT_NE(std::string::npos, conf.find("scsi-lbtype-1-key0-tgtname=5000000000000003")) << conf;
    EXPECT_EQ(conf, module_text());
    EXPECT_EQ(1, depmod_runs());
}

// The module dependency tool runs with every file of the save let go: a
// writer of the store or of the module file does not wait for it. Before
// the mend the new form's save ran it with the store file still locked.
TEST_F(Store, TheModuleToolRunsWithTheSavedFilesLetGo)
{
    // The tool says which of the files it finds locked.
    std::ofstream(dir_.file("sbin/depmod"))
        << "#!/bin/sh\nfor f in etc/xovafca.conf etc/xova2xxx.conf etc/modules.conf; do\n"
        << "  [ -e \"" << dir_.path() << "/$f\" ] || continue\n"
        << "  flock -n -x \"" << dir_.path() << "/$f\" true || echo \"$f\" >> \"" << dir_.file("depmod.held")
        << "\"\ndone\necho \"$@\" >> \"" << dir_.file("depmod.runs") << "\"\n";
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    const uint8_t target[8] = {0x51, 0, 0, 0, 0, 0, 0, 0x01};
    struct Row {
        const char *name;
        bool newForm;
        std::function<uint32_t()> call;
    } rows[] = {
        {"the new form's save", true, [] { return NewFormTarget().set(); }},
        {"the old form's save", false, [] { return OldFormTarget().set(); }},
        {"the delete", true, [&] { return ISDFoDeletePersistentDeviceEntry(target); }},
    };
    int runs = 0;
    for (const Row &r : rows) {
        if (r.newForm)
            new_form(0);
        else
            compat().InstRc = 1; // no instance answers: the old form
        write("etc/modules.conf", "options xovafca X=1\noptions xova2xxx MaxDepth=32\n");
        store("scsi-xova3-adapter-port=5100000000000001\\;scsi-lbtype-2-key0-tgtname=5000000000000001\\;\n");
        std::filesystem::remove(dir_.file("depmod.held"));
        uint32_t st = 1;
        capture([&] { st = r.call(); });
        EXPECT_EQ(0u, st) << r.name;
        EXPECT_EQ(++runs, depmod_runs()) << r.name;
        EXPECT_EQ("", file("depmod.held")) << r.name;
    }
}

TEST_F(Store, UnknownDriverNamesAreRefusedBeforeAnyFile)
{
    adapter(0, "../../x", 0, 1);
    write("etc/modules.conf", "options ../../x a\n");
    FoHbaData hba{};
    TargetList t;
    EXPECT_EQ(0x20000064u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    EXPECT_EQ(0x20000064u, ISDFoGetTargetData(1, 0, &hba, t.get(), 1));
    new_form(0);
    EXPECT_EQ(0x20000064u, ISDFoSetTargetData(1, 0, &hba, t.get(), 1));
    EXPECT_EQ("options ../../x a\n", file("etc/modules.conf"));
    EXPECT_EQ(0, depmod_runs());
}

TEST_F(Store, MovingToTheNewFormKeepsTheOldStoresOtherSlots)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module_without_store_table("xovafca");
    std::string old_line = "options xovafca xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                           "scsi-xova1-adapter-port=2100000af5c10002\\;scsi-xova1-tgt-2-di-0-node=5000000000000002\\;"
                           "scsi-xova1-tgt-2-di-0-port=5100000000000002\\;scsi-xova1-tgt-2-di-0-control=40\\;\n";
    write("etc/modules.conf", old_line);
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList tl;
    set_name(tl->Entry[0].PortName, 0x5100000000000001ull);
    tl->Entry[0].Control = 0x40;
    tl->EntryCount = 1;
    capture([&] { ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, tl.get(), 1)); });
    std::string conf = file("etc/xovafca.conf");
    EXPECT_NE(std::string::npos, conf.find("scsi-xova1-tgt-2-di-0-node=5000000000000002")) << conf;
    EXPECT_NE(std::string::npos, conf.find("scsi-xova0-tgt-0-di-0-port=5100000000000001")) << conf;
    EXPECT_EQ("options xovafca ConfigRequired=1 xov2xuseextopts=1\n", file("etc/modules.conf"));
    EXPECT_EQ(old_line, file("etc/modules.conf.zbak"));
    EXPECT_EQ(1, depmod_runs());
}

// A store of a statement over 64 KiB moved to the new form takes every
// target of it: the other adapter's ten come over whole. Before the mend
// the move parsed the readers' first 64 KiB of the statement alone.
TEST_F(Store, MovingALongOldStoreToTheNewFormTakesItWhole)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module_without_store_table("xovafca");
    const std::string old_line = long_old_statement("xovafca");
    ASSERT_GT(old_line.size(), 2 * 65536u);
    write("etc/modules.conf", old_line + "\n");
    FoSlots want;
    ASSERT_EQ(0u, xovapi_get_data_from_old_line(old_line.c_str(), want.get()));
    ASSERT_EQ(10, want[1].Targets->EntryCount);
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList tl;
    set_name(tl->Entry[0].NodeName, 0x5000000000000000ull);
    set_name(tl->Entry[0].PortName, 0x5100000000000000ull);
    tl->EntryCount = 1;
    capture([&] { ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, tl.get(), 1)); });
    FoSlots got;
    ASSERT_EQ(0u, xovapi_get_data_from_line(file("etc/xovafca.conf").c_str(), got.get()));
    EXPECT_TRUE(same_slot(want, got, 1));
    EXPECT_EQ(old_line + "\n", file("etc/modules.conf.zbak"));
}

// The move to the new form reads the old store or fails: with the module
// configuration file over what its readers take whole (16 MiB) holding an
// old store of four adapters, the save answers its failure and makes no
// file, and the module configuration file stays byte for byte. Before the
// mend the move took the failed read for "no old store", answered 0 and
// made a store file of the one adapter.
TEST_F(Store, AnOldStoreThatCannotBeReadWholeFailsTheMove)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module_without_store_table("xovafca");
    std::string old_line = "options xovafca xov2xopts=";
    for (int a = 0; a < 4; a++)
        old_line += "scsi-xova" + std::to_string(a) + "-adapter-port=2100000af5c1000" + std::to_string(a + 1) + "\\;";
    const std::string big = old_line + "\n" + std::string(FO_MODULE_CONF_MAX, '#') + "\n";
    write("etc/conf.modules", big);
    const std::string modules = modules_folder();
    const auto was = snapshot({"etc", modules});
    capture([&] { EXPECT_EQ(0x20000078u, NewFormTarget().set()); });
    EXPECT_FALSE(exists("etc/xovafca.conf"));
    EXPECT_EQ(was, snapshot({"etc", modules}));
}

// A store file that stands there but cannot be read whole (over what its
// reader takes) is no empty store either: the save of an adapter when the
// module has no text and the load-balancing set answer their failure, and
// the file stays byte for byte. Before the mend each started from an empty
// store, answered 0 and put a store of its own in the file's place.
TEST_F(Store, AStoreFileThatCannotBeReadIsNoEmptyStore)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    module_without_store_table("xovafca");
    write("etc/modules.conf", "options xovafca X=1\n");
    write("etc/xovafca.conf", "scsi-xova1-adapter-port=2100000af5c10002\\;\n" + std::string(FO_TEXT_MAX, '#') + "\n");
    const std::string modules = modules_folder();
    const auto was = snapshot({"etc", modules});
    struct Row {
        const char *name;
        std::function<uint32_t()> call;
    } rows[] = {
        {"the save of an adapter", [] { return NewFormTarget().set(); }},
        {"the load-balancing set",
         [] {
             FoLbPolicy p{};
             p.EntryCount = 1;
             set_name(p.Entry[0].NodeName, 0x5000000000000001ull);
             p.Entry[0].Type = 2;
             return ISDFoSetLBPolicy(1, 0, &p, 1);
         }},
    };
    for (const Row &r : rows) {
        capture([&] { EXPECT_EQ(0x20000078u, r.call()) << r.name; });
        EXPECT_EQ(was, snapshot({"etc", modules})) << r.name;
    }
}

// The old-form save of one adapter's targets keeps every other byte of a
// statement over 64 KiB: the other adapter's ten targets with their LUN
// lists, and the lines around it. Before the mend the save parsed the
// readers' first 64 KiB of the statement, answered 0 and wrote the
// statement back without the other adapter's targets.
TEST_F(Store, AnOldFormSaveKeepsTheOtherAdaptersOfALongStatement)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    const std::string before = long_old_statement("xova2xxx");
    ASSERT_GT(before.size(), 2 * 65536u);
    ASSERT_GT(before.find("scsi-xova1-tgt-9-di-0-control"), 65536u);
    write("etc/modules.conf", "alias a b\n" + before + "\nz=9\n");
    FoSlots want;
    ASSERT_EQ(0u, xovapi_get_data_from_old_line(before.c_str(), want.get()));
    ASSERT_EQ(10, want[1].Targets->EntryCount);
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList tl;
    for (uint32_t i = 0; i < 3; i++) {
        set_name(tl->Entry[i].NodeName, 0x5200000000000000ull + i);
        set_name(tl->Entry[i].PortName, 0x5300000000000000ull + i);
        tl->Entry[i].TargetId = (uint8_t)(20 + i);
    }
    tl->EntryCount = 3;
    ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, tl.get(), 1));
    const std::string conf = file("etc/modules.conf");
    EXPECT_EQ(0u, conf.find("alias a b\n"));
    EXPECT_EQ(conf.size() - 5, conf.rfind("\nz=9\n"));
    FoSlots got;
    ASSERT_EQ(0u, xovapi_get_data_from_old_line(statement("etc/modules.conf", "xova2xxx").c_str(), got.get()));
    EXPECT_TRUE(same_slot(want, got, 1));
    EXPECT_EQ(3, got[0].Targets->EntryCount);
    EXPECT_EQ(0x53, got[0].Targets->Entry[2].PortName[0]);
    EXPECT_EQ(2, got[0].Targets->Entry[2].PortName[7]);
}

// An old-form save whose statement would take the file past its readers'
// bound is refused and the file stays byte for byte; one that ends at the
// bound is written and keeps the other adapter's target. The statement
// carries a long option before its store. Before the mend the save parsed
// the readers' first 64 KiB (no store there), answered 0 and wrote a fresh
// statement in place of the whole one.
TEST_F(Store, AnOldFormSavePastTheFilesBoundIsRefused)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    const std::string store = "xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                              "scsi-xova1-adapter-port=2100000af5c10002\\;"
                              "scsi-xova1-tgt-2-di-0-node=5000000000000002\\;"
                              "scsi-xova1-tgt-2-di-0-port=5100000000000002\\;scsi-xova1-tgt-2-di-0-control=00\\;";
    auto conf = [&](size_t pad) { return "options xova2xxx Pad=" + std::string(pad, 'p') + " " + store + "\n"; };
    FoHbaData hba{};
    set_name(hba.PortName, 0x2100000af5c10001ull);
    TargetList tl;
    set_name(tl->Entry[0].NodeName, 0x5000000000000001ull);
    set_name(tl->Entry[0].PortName, 0x5100000000000001ull);
    tl->EntryCount = 1;
    // How much the save adds: the same on a short statement.
    write("etc/modules.conf", conf(10));
    ASSERT_EQ(0u, ISDFoSetTargetData(1, 0, &hba, tl.get(), 1));
    const size_t grows = file("etc/modules.conf").size() - conf(10).size();
    ASSERT_GT(grows, 0u);
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    struct Row {
        const char *name;
        size_t after; // the file's size the save would leave
        bool written;
    } rows[] = {
        {"one past the bound", FO_MODULE_CONF_MAX + 1, false},
        {"at the bound", FO_MODULE_CONF_MAX, true},
    };
    for (const Row &r : rows) {
        const std::string full = conf(10 + (r.after - grows - conf(10).size()));
        write("etc/modules.conf", full);
        const uint32_t st = ISDFoSetTargetData(1, 0, &hba, tl.get(), 1);
        const std::string now = file("etc/modules.conf");
        if (!r.written) {
            EXPECT_EQ(0x20000078u, st) << r.name;
            EXPECT_TRUE(now == full) << r.name << ": " << now.size() << " bytes";
            continue;
        }
        EXPECT_EQ(0u, st) << r.name;
        EXPECT_EQ(r.after, now.size()) << r.name;
        EXPECT_NE(std::string::npos, now.find("scsi-xova1-tgt-2-di-0-port=5100000000000002", now.size() - 4096))
            << r.name;
    }
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
}

// The module writers follow a link at the module configuration file as
// the preference writers do: the link stays and the file it resolves to
// (in another folder here) takes the new content, its mode kept (and its
// owner, where the tests may give files away). A link that leads nowhere
// or loops is refused, and nothing changes in either folder. Before the
// mend each writer put a regular file of its own in the link's place and
// left the file it led to as it was.
TEST_F(Store, ModuleWritersFollowALink)
{
    adapter(0, "xova2xxx", 0, 0x2100000af5c10001ull);
    adapter(1, "xovafcb", 1, 0x2100000af5c10003ull);
    adapter(2, "xova2xxx", 1, 0x2100000af5c10002ull);
    compat().InstRc = 0;
    compat().InstOut = 1;
    const std::string store = "xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;"
                              "scsi-xova1-adapter-port=2100000af5c10002\\;";
    struct Writer {
        const char *name;
        std::string content;
        std::function<uint32_t()> call;
    } writers[] = {
        {"driver parameters", "options xovafcb Bind=0 X=1\n", [] { return SDSetHbaFeature(1, 8, 1, 0); }},
        {"options lines replaced", "options xova2xxx Bind=5\n",
         [] { return fo_replace_options_lines("xova2xxx", true, "options xova2xxx X=1\n", false); }},
        {"old file update", "options xova2xxx " + store + "\n",
         [] { return xovapi_update_old_conf_file("xova2xxx", 0); }},
        {"old form write", "options xova2xxx ConfigRequired=1 " + store + "\n", [] { return OldFormTarget().set(); }},
        {"old form delete", "options xova2xxx " + store + "\n",
         [] {
             uint8_t name[8];
             set_name(name, 0x2100000af5c10002ull);
             return ISDFoDeletePersistentDeviceEntry(name);
         }},
    };
    const bool root = geteuid() == 0;
    const std::string link = dir_.file("etc/conf.modules");
    const std::string real = dir_.file("data/modules.real");
    for (const Writer &w : writers) {
        std::filesystem::remove_all(dir_.file("etc"));
        std::filesystem::remove_all(dir_.file("data"));
        std::filesystem::create_directories(dir_.file("data"));
        // What the writer makes of a regular file.
        write("etc/conf.modules", w.content);
        ASSERT_EQ(0u, w.call()) << w.name;
        const std::string want = file("etc/conf.modules");
        ASSERT_NE(w.content, want) << w.name;
        std::filesystem::remove_all(dir_.file("etc"));
        std::filesystem::create_directories(dir_.file("etc"));

        write("data/modules.real", w.content);
        ASSERT_EQ(0, chmod(real.c_str(), 0640));
        if (root) {
            ASSERT_EQ(0, chown(real.c_str(), 1234, 1234));
        }
        ASSERT_EQ(0, symlink("../data/modules.real", link.c_str()));
        EXPECT_EQ(0u, w.call()) << w.name;
        struct stat st;
        ASSERT_EQ(0, lstat(link.c_str(), &st)) << w.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << w.name;
        std::error_code ec;
        EXPECT_EQ("../data/modules.real", std::filesystem::read_symlink(link, ec).string()) << w.name;
        EXPECT_EQ(want, file("data/modules.real")) << w.name;
        ASSERT_EQ(0, lstat(real.c_str(), &st)) << w.name;
        EXPECT_EQ(0640u, st.st_mode & 07777) << w.name;
        if (root) {
            EXPECT_EQ(1234u, st.st_uid) << w.name;
            EXPECT_EQ(1234u, st.st_gid) << w.name;
        }

        struct Bad {
            const char *name;
            std::vector<std::pair<const char *, const char *>> links; // name, where it leads
        } bads[] = {
            {"a link that leads nowhere", {{"etc/conf.modules", "../data/missing"}}},
            {"a loop", {{"etc/conf.modules", "loop"}, {"etc/loop", "conf.modules"}}},
        };
        for (const Bad &b : bads) {
            std::filesystem::remove_all(dir_.file("etc"));
            std::filesystem::create_directories(dir_.file("etc"));
            for (const auto &l : b.links)
                ASSERT_EQ(0, symlink(l.second, dir_.file(l.first).c_str()));
            const auto was = snapshot({"etc", "data"});
            EXPECT_NE(0u, w.call()) << w.name << ", " << b.name;
            EXPECT_EQ(was, snapshot({"etc", "data"})) << w.name << ", " << b.name;
        }
    }
}

// The store file's writer and the module image's writer follow a link at
// their name as the module writers do: the link stays and the file it
// resolves to (in another folder here) takes what the writer makes of a
// regular file, with its own mode and its owner where the tests may give
// files away; the store file's backup is the old content of the file
// replaced. A link that leads nowhere or loops is refused, and nothing
// changes in any folder. Before the mend the store file's writer put a
// regular file of its own in the link's place (with no backup) and left
// the file it led to as it was, for a good link and a bad one alike; the
// module image's writer did so for a good link.
TEST_F(Store, StoreFileAndModuleImageFollowALink)
{
    const std::string conf = dir_.file("etc/xovafca.conf");
    const std::string image = module_path(dir_.path(), "xovafca");
    const std::string modules = std::filesystem::path(image).parent_path();
    struct Writer {
        const char *name;
        std::string at; // the name written
        mode_t mode;    // of the file it leads to afterwards (0640 before)
        const char *backup;
        std::function<uint32_t()> call;
    } writers[] = {
        {"store file", conf, 0640, "etc/xovafca.conf.bak", [] { return xovapi_save_line_to_file("xovafca", "y\n"); }},
        {"module image", image, 0640, nullptr, [] { return fo_save_new_form("xovafca", "y\n"); }},
    };
    const bool root = geteuid() == 0;
    const std::string real = dir_.file("data/real");
    // Regular files at every name: the store file and the module.
    auto fresh = [&] {
        for (const char *d : {"etc", "data", "lib"})
            std::filesystem::remove_all(dir_.file(d));
        std::filesystem::create_directories(dir_.file("data"));
        write("etc/xovafca.conf", "scsi-xova1-adapter-port=2100000af5c10002\\;\n");
        module("xovafca", 60000, "old text\n");
    };
    for (const Writer &w : writers) {
        // What the writer makes of a regular file.
        fresh();
        const std::string old = read_file(w.at);
        ASSERT_EQ(0u, w.call()) << w.name;
        const std::string want = read_file(w.at);
        ASSERT_NE(old, want) << w.name;

        fresh();
        ASSERT_EQ(0, rename(w.at.c_str(), real.c_str()));
        ASSERT_EQ(0, chmod(real.c_str(), 0640));
        if (root) {
            ASSERT_EQ(0, chown(real.c_str(), 1234, 1234));
        }
        ASSERT_EQ(0, symlink(real.c_str(), w.at.c_str()));
        EXPECT_EQ(0u, w.call()) << w.name;
        struct stat st;
        ASSERT_EQ(0, lstat(w.at.c_str(), &st)) << w.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << w.name;
        std::error_code ec;
        EXPECT_EQ(real, std::filesystem::read_symlink(w.at, ec).string()) << w.name;
        EXPECT_TRUE(want == read_file(real)) << w.name; // a module image is long
        ASSERT_EQ(0, lstat(real.c_str(), &st)) << w.name;
        EXPECT_EQ(w.mode, st.st_mode & 07777) << w.name;
        if (root) {
            EXPECT_EQ(1234u, st.st_uid) << w.name;
            EXPECT_EQ(1234u, st.st_gid) << w.name;
        }
        if (w.backup != nullptr) {
            EXPECT_EQ(old, file(w.backup)) << w.name;
        }

        struct Bad {
            const char *name;
            std::vector<std::pair<std::string, std::string>> links; // name, where it leads
        } bads[] = {
            {"a link that leads nowhere", {{w.at, dir_.file("data/missing")}}},
            {"a loop", {{w.at, "loop"}, {std::filesystem::path(w.at).parent_path() / "loop", w.at}}},
        };
        for (const Bad &b : bads) {
            fresh();
            ASSERT_EQ(0, unlink(w.at.c_str()));
            for (const auto &l : b.links)
                ASSERT_EQ(0, symlink(l.second.c_str(), l.first.c_str()));
            const auto was = snapshot({"etc", "data", modules});
            capture([&] { EXPECT_NE(0u, w.call()) << w.name << ", " << b.name; });
            EXPECT_EQ(was, snapshot({"etc", "data", modules})) << w.name << ", " << b.name;
        }
    }
}

// A new-form save whose module write fails puts back exactly what the
// save replaced, and nothing changes in any folder: through a link at the
// store file into another folder, the file it leads to gets its bytes,
// mode and owner back and the link stays; a store file the save made goes
// again, and an earlier save's backup is never put in its place but kept
// as it was; a link that leads nowhere is refused. A text the module's
// table has no room for is refused before anything is written; a module
// write that fails on the way (the file size limit here) runs the
// restore. Before the mend the save put a regular file in the link's
// place and the restore then put an earlier save's backup there, or
// removed it; a restored regular file came back owned by the writer; and
// the earlier save's backup was lost.
TEST_F(Store, AFailedModuleWritePutsBackWhatTheSaveReplaced)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    const std::string modules = modules_folder();
    struct Row {
        const char *name;
        const char *file;   // the store file's bytes are there; null: none
        bool link;          // a link at the store file leads to data/store.real
        bool earlier_backup;
    } rows[] = {
        {"a link into another folder", "data/store.real", true, false},
        {"a link, an earlier save's backup beside it", "data/store.real", true, true},
        {"a link that leads nowhere", nullptr, true, false},
        {"no file, an earlier save's backup beside it", nullptr, false, true},
        {"a regular file", "etc/xovafca.conf", false, false},
        {"a regular file, an earlier save's backup beside it", "etc/xovafca.conf", false, true},
    };
    const bool root = geteuid() == 0;
    NewFormTarget target;
    struct Failure {
        const char *name;
        uint32_t room;   // of the module's table
        rlim_t limit;    // of the file size while saving: the module is longer
    } failures[] = {{"no room in the table", 40, RLIM_INFINITY}, {"the module write fails", 60000, 30000}};
    for (const Failure &f : failures) {
        for (const Row &r : rows) {
            const std::string name = std::string(f.name) + ", " + r.name;
            fresh_folders();
            module("xovafca", f.room);
            if (r.file != nullptr) {
                write(r.file, "scsi-xova0-adapter-port=2100000af5c10001\\;\n");
                ASSERT_EQ(0, chmod(dir_.file(r.file).c_str(), 0640));
                if (root) {
                    ASSERT_EQ(0, chown(dir_.file(r.file).c_str(), 1234, 1234));
                }
            }
            if (r.link) {
                ASSERT_EQ(0, symlink("../data/store.real", dir_.file("etc/xovafca.conf").c_str()));
            }
            if (r.earlier_backup)
                write("etc/xovafca.conf.bak", "scsi-xova0-adapter-port=2100000af5c10009\\;\n");
            const auto want = snapshot({"etc", "data", modules});
            struct rlimit was;
            ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &was));
            struct rlimit limit = was;
            limit.rlim_cur = f.limit;
            void (*sigxfsz)(int) = signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
            uint32_t st = 0;
            capture([&] { st = target.set(); });
            setrlimit(RLIMIT_FSIZE, &was);
            signal(SIGXFSZ, sigxfsz);
            EXPECT_EQ(0x20000078u, st) << name;
            EXPECT_EQ(want, snapshot({"etc", "data", modules})) << name;
        }
    }
}

// A store file that cannot be read for its backup (here larger than the
// copy takes) is left as it is and the save refused: its content could
// not be put back after a failed module write. Before the mend the save
// replaced it without a backup.
TEST_F(Store, AStoreFileThatCannotBeBackedUpIsLeftAsItIs)
{
    const std::string conf = dir_.file("etc/xovafca.conf");
    {
        std::ofstream(conf, std::ios::binary) << "x";
    }
    std::filesystem::resize_file(conf, FO_BACKUP_MAX + 1); // sparse
    EXPECT_EQ(0x20000078u, xovapi_save_line_to_file("xovafca", "y\n"));
    EXPECT_EQ(FO_BACKUP_MAX + 1, std::filesystem::file_size(conf));
    EXPECT_FALSE(exists("etc/xovafca.conf.bak"));
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir_.file("etc")))
        left.push_back(e.path().filename());
    EXPECT_EQ(std::vector<std::string>{"xovafca.conf"}, left); // no new file left beside it
}

// A FIFO at the module image's name is refused at once, as every reader of
// these files refuses one: the new form's save answers its failure before
// anything is written, and the readers answer from the store file. Before
// the mend the open waited for ever for a writer, after the save had
// replaced the store file.
TEST_F(Store, AFifoAtTheModuleImageIsRefusedAtOnce)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    const std::string image = module_path(dir_.path(), "xovafca");
    const std::string modules = std::filesystem::path(image).parent_path();
    std::filesystem::create_directories(modules);
    ASSERT_EQ(0, mkfifo(image.c_str(), 0600));
    write("etc/xovafca.conf", "scsi-xova0-adapter-port=2100000af5c10001\\;"
                              "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;"
                              "scsi-xova0-tgt-0-di-0-port=5100000000000001\\;scsi-xova0-tgt-0-di-0-control=40\\;\n");
    const auto was = snapshot({"etc", modules});
    NewFormTarget target;
    TargetList back;
    uint32_t save = 0, image_read = 0, read = 0;
    std::string text = "kept";
    // 10 s is room for a loaded machine; before the mend it never came back.
    within_seconds(10, "new-form save and readers on a FIFO", [&] {
        save = target.set();
        image_read = xovapi_get_opt_vals("xovafca", &text);
        read = ISDFoGetTargetData(1, 0, &target.hba, back.get(), 1);
    });
    EXPECT_EQ(0x20000078u, save);
    EXPECT_EQ(1u, image_read);
    EXPECT_EQ("kept", text);
    EXPECT_EQ(0u, read);
    EXPECT_EQ(1, back->EntryCount);
    EXPECT_EQ(0x01, back->Entry[0].PortName[7]);
    EXPECT_EQ(was, snapshot({"etc", modules}));
}

// The new form's save refuses what is not a regular file at its store
// file's name, or at the end of a link there, as every other writer does:
// it answers its failure at once and nothing changes in any folder.
// Before the mend it put a regular file in the FIFO's place.
TEST_F(Store, AFifoAtTheStoreFileIsRefused)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    const std::string modules = modules_folder();
    struct Row {
        const char *name;
        const char *fifo;
        const char *link; // at the store file's name, to the FIFO; null: none
    } rows[] = {
        {"at its name", "etc/xovafca.conf", nullptr},
        {"at the end of a link", "data/fifo", "../data/fifo"},
    };
    NewFormTarget target;
    for (const Row &r : rows) {
        fresh_folders();
        module("xovafca", 60000, "scsi-xova0-adapter-port=2100000af5c10001\\;\n");
        ASSERT_EQ(0, mkfifo(dir_.file(r.fifo).c_str(), 0644)) << r.name;
        if (r.link != nullptr) {
            ASSERT_EQ(0, symlink(r.link, dir_.file("etc/xovafca.conf").c_str())) << r.name;
        }
        const auto was = snapshot({"etc", "data", modules});
        uint32_t line = 0, save = 0;
        within_seconds(10, "new-form save on a FIFO", [&] {
            line = xovapi_save_line_to_file("xovafca", "y\n");
            save = target.set();
        });
        EXPECT_EQ(0x20000078u, line) << r.name;
        EXPECT_EQ(0x20000078u, save) << r.name;
        EXPECT_EQ(was, snapshot({"etc", "data", modules})) << r.name;
    }
}

// The new form's save keeps its store file's mode (and that of the file a
// link there leads to), and makes a new one 0644. Before the mend every
// save left the file 0644.
TEST_F(Store, TheStoreFileKeepsItsMode)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    struct Row {
        const char *name;
        mode_t before; // 0: no file
        bool link;     // the store file a link to data/store.real
    } rows[] = {
        {"0640", 0640, false},
        {"0600", 0600, false},
        {"0640 through a link", 0640, true},
        {"a new file", 0, false},
    };
    NewFormTarget target;
    for (const Row &r : rows) {
        fresh_folders();
        module("xovafca");
        const std::string real = r.link ? "data/store.real" : "etc/xovafca.conf";
        if (r.before != 0) {
            write(real, "scsi-xova0-adapter-port=2100000af5c10001\\;\n");
            ASSERT_EQ(0, chmod(dir_.file(real).c_str(), r.before));
        }
        if (r.link) {
            ASSERT_EQ(0, symlink("../data/store.real", dir_.file("etc/xovafca.conf").c_str()));
        }
        ASSERT_EQ(0u, target.set()) << r.name;
        struct stat st;
        ASSERT_EQ(0, lstat(dir_.file(real).c_str(), &st)) << r.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << r.name;
        EXPECT_EQ(r.before != 0 ? r.before : 0644, st.st_mode & 07777) << r.name;
        EXPECT_NE(std::string::npos, file(real).find("5100000000000001")) << r.name;
    }
}

// Two new-form saves at once are each one step for the other. Two
// threads save over and over, for about a second a pair: a text that fits
// the module's table and one that does not; then two texts that both fit.
// A fitting text always answers 0 and the other always its failure; every
// other save is made under a lock its saver holds on, and when it answers
// 0 its text is in the store file and the module alike; at the end the
// two files hold the same text. Before the mend the module took what the
// store file held when it was read, so the unfitting text answered 0 (its
// text never in the module), the fitting one was refused, and the files
// could end apart.
TEST_F(Store, TwoNewFormSavesAtOnce)
{
    const std::string fits_a = "scsi-xova0-adapter-port=2100000af5c10001\\;\n";
    const std::string fits_b = "scsi-xova1-adapter-port=2100000af5c10002\\;\n";
    const std::string too_long = "scsi-xova2-adapter-port=2100000af5c10003\\;" + std::string(3000, 'x') + "\n";
    struct Pair {
        const char *name;
        const std::string *text[2];
        uint32_t want[2];
    } pairs[] = {
        {"one fits, one does not", {&fits_a, &too_long}, {0, 0x20000078u}},
        {"both fit", {&fits_a, &fits_b}, {0, 0}},
    };
    for (const Pair &p : pairs) {
        module("xovafca", 2000, "");
        std::filesystem::remove(dir_.file("etc/xovafca.conf"));
        std::filesystem::remove(dir_.file("etc/xovafca.conf.bak"));
        std::atomic<int> wrong{0}, apart{0}, saves[2] = {{0}, {0}};
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
        auto saver = [&](int k) {
            const std::string &text = *p.text[k];
            for (int n = 0; std::chrono::steady_clock::now() < until; n++) {
                uint32_t st;
                if (n % 2 == 0) {
                    st = fo_save_new_form("xovafca", text);
                } else {
                    FoStoreLock lock("xovafca");
                    st = fo_save_new_form(lock, "xovafca", text);
                    if (st == 0 && (file("etc/xovafca.conf") != text || module_text() != text))
                        apart++;
                }
                saves[k]++;
                if (st != p.want[k])
                    wrong++;
            }
        };
        capture([&] {
            std::thread a(saver, 0), b(saver, 1);
            a.join();
            b.join();
        });
        EXPECT_GT(saves[0].load(), 0) << p.name;
        EXPECT_GT(saves[1].load(), 0) << p.name;
        EXPECT_EQ(0, wrong.load()) << p.name << ": of " << saves[0] + saves[1] << " saves";
        EXPECT_EQ(0, apart.load()) << p.name;
        const std::string conf = file("etc/xovafca.conf");
        EXPECT_EQ(conf, module_text()) << p.name;
        EXPECT_TRUE(conf == *p.text[0] || (p.want[1] == 0 && conf == *p.text[1])) << p.name << ": " << conf;
    }
}

// Two adapters of one driver saved at once keep each other: each save
// reads the store and saves it as one step, so neither takes away the
// target the other added. Before the mend a save read the store before
// the other's save and wrote it back without the other's target.
TEST_F(Store, TwoAdaptersSavedAtOnceKeepEachOther)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    adapter(1, "xovafca", 1, 0x2100000af5c10002ull);
    module("xovafca", 60000, "");
    struct Saver {
        FoHbaData hba{};
        TargetList tl;
    } savers[2];
    for (uint32_t k = 0; k < 2; k++) {
        set_name(savers[k].hba.PortName, 0x2100000af5c10001ull + k);
        savers[k].tl->EntryCount = 1;
    }
    std::atomic<int> failed{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    auto save = [&](uint32_t k) {
        for (uint32_t n = 1; std::chrono::steady_clock::now() < until; n++) {
            // A new target each round: the last one saved stays.
            set_name(savers[k].tl->Entry[0].PortName, 0x5100000000000000ull + 0x10000 * k + n);
            if (FoSetDataToPersistentStorage(k, &savers[k].hba, nullptr, savers[k].tl.get()) != 0)
                failed++;
        }
    };
    capture([&] {
        std::thread a(save, 0), b(save, 1);
        a.join();
        b.join();
    });
    EXPECT_EQ(0, failed.load());
    const std::string text = module_text();
    EXPECT_EQ(file("etc/xovafca.conf"), text);
    FoSlots got;
    ASSERT_EQ(0u, xovapi_get_data_from_line(text.c_str(), got.get()));
    for (uint32_t k = 0; k < 2; k++) {
        uint8_t want[8];
        memcpy(want, savers[k].tl->Entry[0].PortName, 8);
        bool found = false;
        for (uint32_t a = 0; a < FO_SLOTS; a++)
            found = found || (memcmp(got[a].PortName, savers[k].hba.PortName, 8) == 0 &&
                              memcmp(got[a].Targets->Entry[0].PortName, want, 8) == 0);
        EXPECT_TRUE(found) << "adapter " << k << ": " << text;
    }
}

// Old-form saves of four processes at once, each for its own adapter, keep
// each other: each reads, rebuilds and replaces the module configuration
// file under that file's lock, so every save that answers 0 finds its
// adapter in the statement at the end. Before the mend a later rename
// carried an earlier reader's view and saves that answered 0 lost their
// adapter.
TEST_F(Store, OldFormSavesOfFourProcessesAtOnceKeepEachOther)
{
    for (uint32_t k = 0; k < 4; k++)
        adapter(k, "xova2xxx", (uint16_t)k, 0x2100000af5c10001ull + k);
    for (int trial = 0; trial < 5; trial++) {
        write("etc/modules.conf", "alias a b\n");
        std::vector<int> st = at_once(4, [](uint32_t k) {
            FoHbaData hba{};
            set_name(hba.PortName, 0x2100000af5c10001ull + k);
            return xovapi_set_data_to_old_persist_store(k, &hba, nullptr, nullptr);
        });
        FoSlots got;
        const std::string line = statement("etc/modules.conf", "xova2xxx");
        ASSERT_EQ(0u, xovapi_get_data_from_old_line(line.c_str(), got.get())) << line;
        for (uint32_t k = 0; k < 4; k++) {
            EXPECT_EQ(0, st[k]) << "trial " << trial << ", adapter " << k;
            uint8_t want[8];
            set_name(want, 0x2100000af5c10001ull + k);
            EXPECT_EQ(0, memcmp(want, got[k].PortName, 8)) << "trial " << trial << ", adapter " << k << ": " << line;
        }
    }
}

// Two processes rewriting their own drivers' statements of one module
// configuration file at once: each write that answers 0 stays, so each
// reads its statement back as it last wrote it, and the file ends with
// both last writes. Before the mend each read its statement back older
// than its last write, and the file could end with an older one.
TEST_F(Store, TwoProcessesRewritingTheirStatementsKeepTheirLastWrites)
{
    const char *drivers[] = {"xova2xxx", "xovafcb"};
    constexpr int kWrites = 150;
    write("etc/modules.conf", "alias a b\noptions xova2xxx a=0\noptions xovafcb a=0\n");
    std::vector<int> st = at_once(2, [&](uint32_t k) -> uint32_t {
        const std::string driver = drivers[k];
        for (int n = 1; n <= kWrites; n++) {
            const std::string mine = "options " + driver + " a=" + std::to_string(n);
            std::string back;
            if (fo_replace_options_lines(driver, true, mine + "\n", false) != 0 ||
                fo_read_options_line(driver, true, &back) != 0 || back != mine)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(0, st[0]);
    EXPECT_EQ(0, st[1]);
    EXPECT_EQ("alias a b\noptions xova2xxx a=150\noptions xovafcb a=150\n", file("etc/modules.conf"));
}

// A module replaced between the two steps of a save (its image made with
// the new text, then written) is left as the replacement stands, byte for
// byte, and the write refused, logged: the save then puts the store file
// back. Before the mend the write answered 0 and put the old module back
// with the new text in it, the replacement gone.
TEST_F(Store, AModuleReplacedDuringASaveIsLeftAsItIs)
{
    struct Row {
        const char *name;
        size_t lead; // of the replacement's table
        bool in_place;
    } rows[] = {
        {"a longer version renamed over it", 700, false},
        {"one of the same length renamed over it", 100, false},
        {"a longer version written into it", 700, true},
    };
    const std::string path = module_path(dir_.path(), "xovafca");
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    for (const Row &r : rows) {
        module("xovafca", 400, "old-options");
        FoModuleImage m;
        ASSERT_EQ(0u, fo_module_with_text("xovafca", "NEW-OPTIONS\n", &m)) << r.name;
        ModuleTable t;
        t.Options = "new-version";
        t.OptionsRoom = 400;
        const std::string replacement = module_image(t, r.lead);
        if (r.in_place) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << replacement;
        } else {
            std::ofstream(path + ".new", std::ios::binary) << replacement;
            ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
        }
        EXPECT_EQ(1u, fo_write_module_image(m)) << r.name;
        EXPECT_TRUE(read_file(path) == replacement) << r.name;
    }
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
    const std::string log = file("var/tmp/zelta.log");
    EXPECT_NE(std::string::npos, log.find(path + " left as it is")) << log;
}

// A module configuration file another program replaces (renamed over it
// or written into it) while a writer holds it is left as the replacement
// stands, and the write refused, logged; the holder's own write and a
// second one after it go through. Before the mend the write answered 0
// and put back what was read before, with the new statement in it: the
// replacement was gone.
TEST_F(Store, AModuleFileReplacedWhileHeldIsLeftAsItIs)
{
    struct Row {
        const char *name;
        bool in_place;
    } rows[] = {
        {"a file renamed over it", false},
        {"the file written into", true},
    };
    const std::string path = dir_.file("etc/modules.conf");
    const std::string replacement = "options xova2xxx Bind=0\nalias new one\n";
    std::filesystem::create_directories(dir_.file("var/tmp"));
    InitializeLogMessageFile();
    SetCoreEnableDebugMessage(1);
    for (const Row &r : rows) {
        write("etc/modules.conf", "options xova2xxx Bind=1\n");
        FoModuleConf conf(false);
        ASSERT_TRUE(conf.held()) << r.name;
        if (r.in_place) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << replacement;
        } else {
            write("etc/modules.conf.new", replacement);
            ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str())) << r.name;
        }
        EXPECT_EQ(0x20000078u, fo_replace_options_lines(conf, "xova2xxx", "options xova2xxx X=1\n", false)) << r.name;
        EXPECT_EQ(replacement, file("etc/modules.conf")) << r.name;
    }
    write("etc/modules.conf", "options xova2xxx Bind=1\n");
    {
        FoModuleConf conf(false);
        EXPECT_EQ(0u, fo_replace_options_lines(conf, "xova2xxx", "options xova2xxx X=1\n", false));
        EXPECT_EQ(0u, fo_replace_options_lines(conf, "xova2xxx", "options xova2xxx X=2\n", false));
    }
    EXPECT_EQ("options xova2xxx X=2\n", file("etc/modules.conf"));
    SetCoreEnableDebugMessage(0);
    WEXOUnInitializeLogFile();
    const std::string log = file("var/tmp/zelta.log");
    EXPECT_NE(std::string::npos, log.find(path + " left as it is: it changed since it was read")) << log;
}

// The next writer of a file removes the copies an earlier one killed
// before its rename left beside it (hidden, the file's name and a six
// letter suffix), and nothing else: not another file's copies, not a name
// of another shape, not what is no regular file. Before the mend they
// stayed for ever.
TEST_F(Store, TheNextWriterRemovesTheCopiesAKilledOneLeft)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    const std::string modules = modules_folder();
    const std::string image = std::filesystem::path(module_path(dir_.path(), "xovafca")).filename();
    struct Writer {
        const char *name;
        std::vector<std::string> files; // written by it, relative to the folder
        std::string folder;
        std::function<uint32_t()> call;
    } writers[] = {
        {"new-form save", {"xovafca.conf", "xovafca.conf.bak"}, "etc",
         [] { return fo_save_new_form("xovafca", "scsi-xova0-adapter-port=2100000af5c10001\\;\n"); }},
        {"new-form save, the module", {image}, modules,
         [] { return fo_save_new_form("xovafca", "scsi-xova0-adapter-port=2100000af5c10001\\;\n"); }},
        {"module file update", {"modules.conf", "modules.conf.zbak"}, "etc",
         [] { return xovapi_update_old_conf_file("xova2xxx", 0); }},
        {"options lines replaced", {"modules.conf"}, "etc",
         [] { return fo_replace_options_lines("xova2xxx", false, "options xova2xxx X=1\n", false); }},
    };
    for (const Writer &w : writers) {
        fresh_folders();
        module("xovafca", 60000, "");
        write("etc/xovafca.conf", "scsi-xova0-adapter-port=2100000af5c10009\\;\n");
        write("etc/modules.conf", "options xova2xxx xov2xopts=scsi-xova0-adapter-port=2100000af5c10001\\;\n");
        auto at = [&](const std::string &name) {
            return w.folder[0] == '/' ? w.folder + "/" + name : dir_.file(w.folder + "/" + name);
        };
        std::vector<std::string> gone, kept;
        for (const std::string &f : w.files) {
            for (const char *suffix : {"AbC123", "zzzzzz", "000000"})
                gone.push_back("." + f + "." + suffix);
            for (const char *suffix : {"AbC12", "AbC1234", "AbC-12"})
                kept.push_back("." + f + "." + suffix);
            kept.push_back(f + ".AbC123");
            kept.push_back(".x" + f + ".AbC123");
        }
        for (const std::string &n : gone)
            std::ofstream(at(n)) << "left";
        for (const std::string &n : kept)
            std::ofstream(at(n)) << "other";
        const std::string dir = "." + w.files[0] + ".DIR123", link = "." + w.files[0] + ".LNK123";
        ASSERT_TRUE(std::filesystem::create_directory(at(dir)));
        ASSERT_EQ(0, symlink("nowhere", at(link).c_str()));
        capture([&] { ASSERT_EQ(0u, w.call()) << w.name; });
        for (const std::string &n : gone)
            EXPECT_FALSE(std::filesystem::exists(at(n))) << w.name << ": " << n;
        for (const std::string &n : kept)
            EXPECT_EQ("other", read_file(at(n))) << w.name << ": " << n;
        EXPECT_TRUE(std::filesystem::is_directory(at(dir))) << w.name;
        EXPECT_TRUE(std::filesystem::is_symlink(at(link))) << w.name;
    }
}

// The flocks taken (or, waiting, waited for) on the file of inode ino, by
// /proc/locks.
int flocks_of(ino_t ino, bool waiting)
{
    const std::string inode = ":" + std::to_string(ino) + " ";
    std::ifstream in("/proc/locks");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(" FLOCK ") != std::string::npos && (line.find("->") != std::string::npos) == waiting &&
             line.find(inode) != std::string::npos;
    return n;
}

ino_t inode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Polls ready() until it holds or 10 s have passed.
bool poll_until(const std::function<bool()> &ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A delete reads the load-balancing list and writes it back under one
// lock: a policy another saver sets while the delete runs stays as it was
// set. The delete takes the store's lock first, then the setter waits for
// it. Before the mend the delete read the list under the driver's lock and
// wrote it back under a new one: the setter went in between, and the
// delete put back the policy it had read over the one set.
TEST_F(Store, ADeleteKeepsAPolicySetMeanwhile)
{
    adapter(0, "xovafca", 0, 0x2100000af5c10001ull);
    new_form(0);
    // A second driver of the new form: the walk reads its store too.
    adapter(1, "xovafcb", 1, 0x2100000af5c10002ull);
    inst_entry(1).AdapterHandle = 101;
    module("xovafcb", 60000, "");
    const std::string before = "scsi-xova0-adapter-port=2100000af5c10001\\;"
                               "scsi-xova0-tgt-0-di-0-node=5000000000000001\\;"
                               "scsi-xova0-tgt-0-di-0-port=5100000000000001\\;scsi-xova0-tgt-0-di-0-control=40\\;"
                               "scsi-lbtype-1-key0-tgtname=5000000000000003\\;\n";
    const uint8_t target[8] = {0x50, 0, 0, 0, 0, 0, 0, 0x01}, node[8] = {0x50, 0, 0, 0, 0, 0, 0, 0x03};
    const std::string conf = dir_.file("etc/xovafca.conf");
    for (int trial = 0; trial < 3; trial++) {
        store(before);
        const ino_t first = inode_of(conf);
        uint32_t deleted = 1, set = 1;
        std::atomic<bool> done{false};
        capture([&] {
            std::thread a;
            {
                FoStoreLock held("xovafca");
                a = std::thread([&] {
                    deleted = ISDFoDeletePersistentTargetEntry(target);
                    done = true;
                });
                EXPECT_TRUE(poll_until([&] { return flocks_of(first, true) > 0; })) << trial;
            }
            // The delete holds the store (its first file, or the one it
            // saved), or is through already; the setter comes after.
            EXPECT_TRUE(poll_until([&] {
                return flocks_of(first, false) + flocks_of(inode_of(conf), false) > 0 || done.load();
            })) << trial;
            std::thread b([&] {
                FoLbPolicy p{};
                p.EntryCount = 1;
                memcpy(p.Entry[0].NodeName, node, 8);
                p.Entry[0].Type = 3;
                set = ISDFoSetLBPolicy(1, 0, &p, 1);
            });
            a.join();
            b.join();
        });
        EXPECT_EQ(0u, deleted) << trial;
        EXPECT_EQ(0u, set) << trial;
        const std::string now = file("etc/xovafca.conf");
        EXPECT_EQ(std::string::npos, now.find("5000000000000001")) << trial << ": " << now;
        EXPECT_NE(std::string::npos, now.find("scsi-lbtype-3-key0-tgtname=5000000000000003")) << trial << ": " << now;
        EXPECT_EQ(now, module_text()) << trial;
    }
}

TEST(StoreHelpers, LeadingSpacesAndUniqueNames)
{
    char text[] = " \t options x";
    RemoveLeadingSpaces(text, text);
    EXPECT_STREQ("options x", text);
    uint8_t list[256] = {0};
    uint32_t count = 0;
    uint8_t name[8] = {0x50, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 40; i++) {
        name[7] = (uint8_t)(i % 35);
        AddUniqueTargetToPersistentList(name, list, &count);
    }
    EXPECT_EQ(32u, count); // 35 distinct names, room for 32
    EXPECT_EQ(31, list[8 * 31 + 7]);
    name[7] = 3;
    count = 5;
    AddUniqueTargetToPersistentList(name, list, &count);
    EXPECT_EQ(5u, count);
}
