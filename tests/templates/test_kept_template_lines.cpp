// A template read again inside one read scope: its lines are taken apart
// once and handed to the later readers as a fresh read hands them, log
// lines included; a changed file or a new scope is read afresh.
#include <stdlib.h>

#include <filesystem>

#include "read_scope.h"
#include "stats/port_features.h"
#include "templates/fwarea_internal.h"
#include "templates_fixture.h"
#include "test_util.h"
#include "zelta/zelta.h"

namespace {

int g_classified = 0;

int32_t counting_classify(char *line)
{
    g_classified++;
    return parseFwAreaDataType(line);
}

// Every visit as text; stops at the field at `stop_at` when set.
class Recorder : public FwVisitor {
  public:
    std::vector<std::string> seen;
    uint32_t stop_at = UINT32_MAX;

    uint32_t field(FwField &f) override
    {
        char b[200];
        snprintf(b, sizeof b, "field %s cls=%x text=%d at=%u width=%u value=%x size=%u", f.line, f.cls, f.text,
                 f.offset, f.width, f.value, f.size);
        seen.push_back(b);
        return f.offset == stop_at ? 77u : 0u;
    }
    uint32_t placed(const FwField &f) override
    {
        std::string s = "placed at=" + std::to_string(f.offset) + " bytes=";
        for (uint32_t i = 0; i < f.count; i++)
            s += std::to_string(f.bytes[i]) + ",";
        seen.push_back(s);
        return 0;
    }
};

struct Read {
    uint32_t rc = 0, end = 0;
    std::vector<std::string> seen;
    std::vector<uint8_t> area;
    bool operator==(const Read &o) const { return rc == o.rc && end == o.end && seen == o.seen && area == o.area; }
};

} // namespace

class KeptTemplateLines : public TemplatesTest {
  protected:
    std::string root_;
    FwReadRules rules_ = fw_rules_firmware_area();

    void SetUp() override
    {
        TemplatesTest::SetUp();
        if (HasFatalFailure())
            return;
        root_ = dir_ + "/root";
        std::filesystem::create_directories(root_ + "/var/tmp");
        setenv("FCM_ROOT", root_.c_str(), 1);
        InitializeLogMessageFile();
        SetCoreEnableDebugMessage(1);
        rules_.classify = counting_classify;
    }
    void TearDown() override
    {
        SetCoreEnableDebugMessage(0);
        WEXOUnInitializeLogFile();
        unsetenv("FCM_ROOT");
        TemplatesTest::TearDown();
    }

    size_t logged(const std::string &text) const
    {
        std::string log = read_file(root_ + "/var/tmp/zelta.log");
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n++;
        return n;
    }

    Read read(const std::string &path, uint32_t stop_at = UINT32_MAX, bool kept = true)
    {
        Read r;
        Recorder v;
        v.stop_at = stop_at;
        r.area.assign(64, 0xEE);
        r.rc = kept ? fw_read_file_kept(path.c_str(), rules_, r.area.data(), (uint32_t)r.area.size(), v, &r.end)
                    : fw_read_file(path.c_str(), rules_, r.area.data(), (uint32_t)r.area.size(), v, &r.end);
        r.seen = v.seen;
        return r;
    }

    // Number fields packed across bytes, a text, a comment and a line
    // the classifier does not know (it logs that line).
    std::string tmpl(const std::string &model) const
    {
        return "; a template\r\n" + num("Signature", "0-FFFFFFFFh", "27464243") + num("Low bits", "0-7h", "5") +
               num("High bits", "0-1Fh", "1A") + text("Model", 8, model) + "this line has no range at all\r\n" +
               num("Checksum", "0-FFFFh", "0") + num("HostFECsupport", "0-FFh", "2");
    }
};

TEST_F(KeptTemplateLines, ReadOnceInAScopeAndHandedOnAsAFreshReadHandsIt)
{
    std::string path = file(tmpl("ZF3202AB"));
    g_classified = 0;
    Read fresh = read(path, UINT32_MAX, false);
    const int lines = g_classified;
    ASSERT_EQ(fresh.rc, 0u);
    ASSERT_EQ(fresh.end, 16u);
    ASSERT_EQ(logged("unknown line this line has no range at all"), 1u);

    {
        CoreReadScope scope;
        g_classified = 0;
        EXPECT_EQ(read(path), fresh);
        EXPECT_EQ(g_classified, lines);
        // The second reader gets the kept lines: only the unknown line is
        // classified again, so that it is logged again.
        g_classified = 0;
        EXPECT_EQ(read(path), fresh);
        EXPECT_EQ(g_classified, 1);
        EXPECT_EQ(logged("unknown line this line has no range at all"), 3u);

        // A visitor that stops early stops the kept lines at the same field.
        Read stopped = read(path, 4, false);
        ASSERT_EQ(stopped.rc, 77u);
        EXPECT_EQ(read(path, 4), stopped);

        // The same path with other bytes is read afresh.
        std::ofstream(path, std::ios::binary) << tmpl("ZF3202XY");
        g_classified = 0;
        Read changed = read(path);
        EXPECT_EQ(g_classified, lines);
        EXPECT_NE(changed.seen, fresh.seen);
        EXPECT_EQ(changed, read(path, UINT32_MAX, false));
        std::ofstream(path, std::ios::binary) << tmpl("ZF3202AB");
    }
    // A new scope reads the file again.
    CoreReadScope scope;
    g_classified = 0;
    EXPECT_EQ(read(path), fresh);
    EXPECT_EQ(g_classified, lines);
}

TEST_F(KeptTemplateLines, AFileThatFailsIsNotKept)
{
    // A visitor stopping the first read leaves nothing kept.
    std::string path = file(tmpl("ZF3202AB"));
    CoreReadScope scope;
    read(path, 4);
    g_classified = 0;
    read(path);
    EXPECT_GT(g_classified, 1);

    // A malformed line fails the same way, with its log line, each time.
    std::string bad = file(tmpl("ZF3202AB") + "Broken[0-FFh]=\r\n");
    Read fresh = read(bad, UINT32_MAX, false);
    ASSERT_EQ(fresh.rc, 15u);
    EXPECT_EQ(read(bad), fresh);
    EXPECT_EQ(read(bad), fresh);
    EXPECT_EQ(logged("Number field without a value: Broken[0-FFh]="), 3u);
    // Past the area: the same status and visits.
    std::vector<uint8_t> small(4);
    for (int i = 0; i < 2; i++) {
        FwReadRules store = rules_;
        Recorder v;
        uint32_t end = 99;
        EXPECT_EQ(fw_read_file_kept(path.c_str(), store, small.data(), 4, v, &end), 15u);
        EXPECT_EQ(end, 99u);
    }
}

TEST_F(KeptTemplateLines, FecSettingsOfTwoPortsInAScopeFollowTheTemplateFile)
{
    file(board_template(kFour, FWAREA_SIG_SERDES_FENOK), "install/data/fbck4xx.dat");
    as_kind(ZDEV_32G_F1);
    std::vector<uint8_t> area(0x1300, 0);
    area[kFour.training[1]] = 0x01;
    area[kFour.fec[1]] = 0x02;
    auto fec = [&](uint8_t port, uint32_t *rc) {
        FecDataInfo info;
        memset(&info, 0, sizeof info);
        info.PortNumber = port;
        *rc = AccessAdapterFECSettings(dev_, &info, area.data(), (uint32_t)area.size(), 0xBA);
        return std::vector<uint8_t>{info.FECPort1, info.FECPort2};
    };
    uint32_t rc = 0;
    CoreReadScope scope;
    EXPECT_EQ(fec(1, &rc), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(fec(2, &rc), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(rc, 0u);
    // The template rewritten inside the scope: its new signature counts.
    file(board_template(kFour, FWAREA_SIG_SERDES_TULP), "install/data/fbck4xx.dat");
    fec(2, &rc);
    EXPECT_EQ(rc, 35u);
}

// The kept lines are cut as a fresh read cuts them: at 99 characters (the
// rest a line of its own), at a zero byte, and the last line without its
// line end; a file that cannot be read fails with the fresh read's status.
TEST_F(KeptTemplateLines, KeptLinesAreCutAsAFreshReadCutsThem)
{
    const std::string text = ";" + std::string(98, '-') + "Value[0-FFh]= 5\r\n" + "unclassified " +
                             std::string(86, 'A') + "second part of it\r\n" + std::string("Nul[0-FFh]= 7") + '\0' +
                             "junk[0-FFh]= 9\r\n" + "Wide[0-FFh]= 3" + std::string(85, ' ') + "\n" +
                             "Last[0-FFh]= 1";
    std::string path = file(text);
    Read fresh = read(path, UINT32_MAX, false);
    ASSERT_EQ(fresh.rc, 0u);
    EXPECT_EQ(fresh.end, 4u);
    EXPECT_EQ(std::vector<uint8_t>(fresh.area.begin(), fresh.area.begin() + 5),
              (std::vector<uint8_t>{5, 7, 3, 1, 0xEE}));
    {
        CoreReadScope scope;
        EXPECT_EQ(read(path), fresh);
        EXPECT_EQ(read(path), fresh);
        EXPECT_EQ(read(dir_ + "/none.dat").rc, 1u);
        EXPECT_EQ(read(file("")).rc, 13u);
    }
    EXPECT_EQ(logged("unknown line unclassified " + std::string(86, 'A')), 3u);
    EXPECT_EQ(logged("unknown line second part of it"), 3u);
    EXPECT_EQ(logged("Unable to open file " + dir_ + "/none.dat"), 1u);
}
