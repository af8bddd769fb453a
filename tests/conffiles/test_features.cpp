// The HBA feature list of the legacy driver over the driver's options line
// in the module configuration file.
#include "fo_fixture.h"

namespace {

class Features : public FoTest {
  protected:
    void SetUp() override
    {
        FoTest::SetUp();
        adapter(1, "xovafcb", 1, 0x2100000af5c10002ull);
        compat().InstRc = 0;
        compat().InstOut = 1;
    }

    struct List {
        uint32_t Count;
        HbaFeatureEntry Entry[8];
    };

    static std::string names(const List &l)
    {
        std::string out;
        for (uint32_t i = 0; i < l.Count; i++)
            out += std::string(l.Entry[i].Name) + ";";
        return out;
    }
};

} // namespace

TEST_F(Features, RoomForOneThenTheFive)
{
    List l{};
    l.Count = 1;
    EXPECT_EQ(0x20000072u, SDGetHbaSupportedFeatureList(1, &l));
    EXPECT_EQ(5u, l.Count);
    ASSERT_EQ(0u, SDGetHbaSupportedFeatureList(1, &l));
    EXPECT_EQ("Persistent Only;Persistent+New;New Only;Bind by WWPN;Bind by PID;", names(l));
    struct Want {
        uint32_t id, group, max, def, cur;
    } want[] = {{1, 2, 1, 0, 0}, {2, 2, 1, 1, 1}, {16, 2, 2, 2, 2}, {4, 1, 1, 1, 1}, {8, 1, 1, 0, 0}};
    for (int i = 0; i < 5; i++) {
        const HbaFeatureEntry &e = l.Entry[i];
        EXPECT_EQ(want[i].id, e.FeatureId);
        EXPECT_EQ(want[i].group, e.Group);
        EXPECT_EQ(want[i].max, e.Maximum);
        EXPECT_EQ(want[i].def, e.Default);
        EXPECT_EQ(want[i].cur, e.Current);
        EXPECT_EQ(0x62u, e.Flags) << i; // no options line: no 0x10
        EXPECT_EQ(1u, e.Version);
        EXPECT_EQ(88u, e.Size);
    }
    EXPECT_EQ(0x20000064u, SDGetHbaSupportedFeatureList(1, nullptr));
}

TEST_F(Features, CurrentValuesFromTheOptionsLine)
{
    struct Case {
        const char *line;
        uint32_t cur[5];  // features 1, 2, 16, 4, 8
        uint32_t flag[5]; // 0x10 each
    } cases[] = {
        {"options xovafcb Bind=1\n", {0, 1, 2, 0, 1}, {0, 0, 0, 1, 1}},
        {"options xovafcb Bind=7\n", {0, 1, 2, 1, 0}, {0, 0, 0, 1, 1}},
        {"options xovafcb Bind=0 ConfigRequired=2\n", {2, 0, 1, 1, 0}, {1, 1, 1, 1, 1}},
        {"options xovafcb\tConfigRequired=0\n", {0, 1, 0, 1, 0}, {1, 1, 1, 0, 0}},
        {"options xovafcb Bind=x\n", {0, 1, 2, 1, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        write("etc/modprobe.conf", std::string("# options xovafcb Bind=0\n") + c.line);
        List l{};
        l.Count = 5;
        ASSERT_EQ(0u, SDGetHbaSupportedFeatureList(1, &l)) << c.line;
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(c.cur[i], l.Entry[i].Current) << c.line << i;
            EXPECT_EQ(c.flag[i] != 0, (l.Entry[i].Flags & 0x10) != 0) << c.line << i;
        }
    }
    HbaFeatureEntry e{};
    ASSERT_EQ(0u, SDGetHbaFeature(1, 16, &e));
    EXPECT_STREQ("New Only", e.Name);
    EXPECT_EQ(0x20000073u, SDGetHbaFeature(1, 3, &e));
    EXPECT_EQ(0x20000073u, SDGetHbaFeature(1, 32, &e));
    EXPECT_EQ(0x20000064u, SDGetHbaFeature(1, 1, nullptr));
}

TEST_F(Features, SettingsRewriteTheOptionsLine)
{
    struct Case {
        const char *name;
        std::vector<HbaFeatureSetting> set;
        std::string before, after;
    } cases[] = {
        {"bind by port id", {{8, 1, 0, 0}}, "options xovafcb Bind=0 X=1\n", "options xovafcb Bind=1 X=1\n"},
        {"bind by WWPN removes Bind=", {{4, 1, 0, 0}}, "options xovafcb Bind=1 X=1\n", "options xovafcb X=1\n"},
        {"new only is appended", {{16, 1, 0, 0}}, "options xovafcb X=1\n", "options xovafcb X=1 ConfigRequired=2\n"},
        {"feature 1 to 0 keeps the line", {{1, 0, 0, 0}}, "options xovafcb ConfigRequired=2\n",
         "options xovafcb ConfigRequired=2\n"},
        {"list in order", {{1, 1, 0, 0}, {2, 1, 0, 0}}, "options xovafcb\n", "options xovafcb ConfigRequired=0\n"},
        {"no line yet", {{8, 1, 0, 0}}, "alias a b\n", "alias a b\n\noptions xovafcb Bind=1\n"},
        // Before the mend the rewrite took the readers' first 64 KiB of the
        // statement: the option cut and the rest of it gone.
        {"a statement over 64 KiB is rewritten whole", {{8, 1, 0, 0}},
         "options xovafcb Pad=" + std::string(70000, 'p') + " Bind=0 X=1\n",
         "options xovafcb Pad=" + std::string(70000, 'p') + " Bind=1 X=1\n"},
        // Before the mend the values written back were those of the
        // readers' first 64 KiB: an option past them was reset to 0.
        {"an option past the first 64 KiB keeps its value", {{8, 1, 0, 0}},
         "options xovafcb Bind=2 Pad=" + std::string(70000, 'p') + " ConfigRequired=3 X=1\n",
         "options xovafcb Bind=1 Pad=" + std::string(70000, 'p') + " ConfigRequired=3 X=1\n"},
        {"a list leaves an option past the first 64 KiB as it is", {{16, 0, 0, 0}, {2, 0, 0, 0}},
         "options xovafcb ConfigRequired=1 Pad=" + std::string(70000, 'p') + " Bind=2\n",
         "options xovafcb ConfigRequired=1 Pad=" + std::string(70000, 'p') + " Bind=2\n"},
        // Before the mend the statement was rebuilt from its tokens: each
        // run of blanks became one blank, a trailing one went.
        {"blanks, tabs and a trailing blank are kept", {{8, 1, 0, 0}}, "options xovafcb  Bind=0\tX=1 \n",
         "options xovafcb  Bind=1\tX=1 \n"},
        {"an option added follows the last token", {{16, 1, 0, 0}}, "options xovafcb\tX=1  \n",
         "options xovafcb\tX=1 ConfigRequired=2  \n"},
        {"an option removed goes with the blanks before it", {{4, 1, 0, 0}}, "options xovafcb X=1  Bind=1\tY=2 \n",
         "options xovafcb X=1\tY=2 \n"},
    };
    int runs = 0;
    for (const Case &c : cases) {
        write("etc/conf.modules", c.before);
        uint8_t buf[4 + 16 * 4] = {0};
        uint32_t n = (uint32_t)c.set.size();
        memcpy(buf, &n, 4);
        memcpy(buf + 4, c.set.data(), n * sizeof(HbaFeatureSetting));
        ASSERT_EQ(0u, n == 1 ? SDSetHbaFeature(1, c.set[0].FeatureId, c.set[0].Value, c.set[0].Flag)
                             : SDSetHbaFeatureList(1, buf))
            << c.name;
        EXPECT_EQ(c.after, file("etc/conf.modules")) << c.name;
        EXPECT_EQ(++runs, depmod_runs()) << c.name;
    }
}

// Settings of two processes at once, one asking Bind=1 (feature 8), the
// other ConfigRequired=1 (feature 1), each keep the other's change: each
// reads and rewrites the statement under the module configuration file's
// lock. Before the mend both answered 0 and one change was mostly gone.
TEST_F(Features, SettingsOfTwoProcessesAtOnceKeepBothChanges)
{
    for (int trial = 0; trial < 8; trial++) {
        write("etc/conf.modules", "options xovafcb Bind=2 t=x\n");
        std::vector<int> st = at_once(2, [](uint32_t k) { return SDSetHbaFeature(1, k == 0 ? 8 : 1, 1, 0); });
        EXPECT_EQ(0, st[0]) << trial;
        EXPECT_EQ(0, st[1]) << trial;
        EXPECT_EQ("options xovafcb Bind=1 t=x ConfigRequired=1\n", file("etc/conf.modules")) << trial;
    }
}

TEST_F(Features, RefusedSettingsWriteNothing)
{
    write("etc/conf.modules", "options xovafcb Bind=1\n");
    struct {
        uint32_t n;
        HbaFeatureSetting s[2];
    } list = {2, {{8, 1, 0, 0}, {4, 1, 2, 0}}};
    EXPECT_EQ(0x20000064u, SDSetHbaFeatureList(1, &list));
    list.s[1] = {3, 1, 0, 0};
    EXPECT_EQ(0x20000073u, SDSetHbaFeatureList(1, &list));
    EXPECT_EQ(0x20000073u, SDSetHbaFeature(1, 17, 1, 0));
    EXPECT_EQ(0x20000064u, SDSetHbaFeatureList(1, nullptr));
    EXPECT_EQ("options xovafcb Bind=1\n", file("etc/conf.modules"));
    EXPECT_EQ(0, depmod_runs());
}

TEST_F(Features, UnresolvedHandle)
{
    // The access library of this system resolves no handle.
    compat().InstRc = 1;
    List l{};
    l.Count = 1;
    EXPECT_EQ(0x20000064u, SDGetHbaSupportedFeatureList(1, &l));
    EXPECT_EQ(1u, l.Count);
    EXPECT_EQ(0x20000064u, SDSetHbaFeature(1, 8, 1, 0));
    HbaFeatureEntry e{};
    EXPECT_EQ(0x20000064u, SDGetHbaFeature(1, 8, &e));
}
