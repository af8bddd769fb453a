// The manufacturing command: every keyword with its number, file operand,
// subsystem device id filter and option-ROM request, then the refusals.
#include <fstream>

#include "command_cases.h"
#include "flashupdate/flashupdate.h"

namespace {

class MfgCommand : public CommandTest {
protected:
    std::string file_;
    void SetUp() override
    {
        CommandTest::SetUp();
        file_ = dir_ + "/mfg.dat";
        std::ofstream(file_) << std::string(0x10000, 'm');
    }
};

// How a keyword is given: its operands after the keyword.
enum Form { Alone, WithFile, WithId, WithRegionAndFile };

struct Row {
    const char *word;
    int32_t number;
    Form form;
    bool subsys;     // takes a subsystem device id after its file (or region)
    uint32_t region; // the recorded region request; 0xFFFFFFFF none
    bool image;      // the file is recorded as an option-ROM image
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

const Row kRows[] = {
    {"dre", 70, Alone, false, kNone, false},        {"ifc", 68, Alone, false, kNone, false},
    {"brc", 78, Alone, false, kNone, false},        {"cfl", 51, WithFile, true, kNone, false},
    {"cfs", 82, WithFile, false, kNone, false},     {"nvl", 52, WithFile, true, kNone, false},
    {"nvs", 80, WithFile, true, kNone, false},      {"nvfs", 97, WithFile, false, kNone, false},
    {"nvc", 83, WithFile, false, kNone, false},     {"fnl", 53, WithFile, true, kNone, false},
    {"fns", 81, WithFile, false, kNone, false},     {"fnc", 84, WithFile, false, kNone, false},
    {"fal", 54, WithFile, true, kNone, false},      {"fac", 95, WithFile, false, kNone, false},
    {"fjl", 55, WithFile, true, kNone, false},      {"fcl", 56, WithFile, true, kNone, false},
    {"fcc", 85, WithFile, false, kNone, false},     {"fcs", 98, WithFile, false, 0xA6, false},
    {"fbl", 57, WithFile, true, kNone, false},      {"fbs", 96, WithFile, false, 0xBA, false},
    {"fbc", 86, WithFile, false, kNone, false},     {"fll", 65, WithFile, true, kNone, false},
    {"flc", 87, WithFile, false, kNone, false},     {"ecl", 62, WithFile, true, kNone, false},
    {"ecc", 88, WithFile, false, kNone, false},     {"ldc", 63, WithFile, false, kNone, true},
    {"cdc", 89, WithFile, false, kNone, false},     {"lac", 64, WithFile, true, kNone, false},
    {"cac", 90, WithFile, false, kNone, false},     {"sil", 60, WithFile, true, kNone, true},
    {"sic", 91, WithFile, false, kNone, false},     {"rsl", 58, WithFile, true, kNone, false},
    {"rsc", 92, WithFile, false, kNone, false},     {"uil", 61, WithFile, true, kNone, false},
    {"uic", 93, WithFile, false, kNone, false},     {"mtl", 59, WithFile, true, kNone, false},
    {"mtc", 94, WithFile, false, kNone, false},     {"idl", 66, WithFile, true, kNone, false},
    {"ipl", 67, WithFile, true, kNone, false},      {"dxl", 69, WithFile, true, kNone, false},
    {"lsa", 71, WithFile, true, kNone, false},      {"fcfwl", 72, WithFile, true, kNone, false},
    {"fefwl", 73, WithFile, true, kNone, false},    {"ffl", 73, WithFile, true, kNone, false},
    {"efd", 99, WithFile, false, 0xFF, false},      {"srl", 74, WithFile, true, kNone, false},
    {"pcl", 75, WithFile, true, kNone, false},      {"pcld", 77, WithFile, true, kNone, false},
    {"pol", 76, WithFile, true, kNone, false},      {"cie", 106, WithId, false, kNone, false},
    {"pbe", 107, WithId, false, kNone, false},      {"ibe", 108, WithId, false, kNone, false},
    {"bse", 155, WithId, false, kNone, false},      {"rfe", 109, WithId, true, 0x1C, false},
    {"rfd", 99, WithRegionAndFile, false, 0x1C, false}, {"rfl", 200, WithRegionAndFile, false, 0x1C, false},
    {"ufc", 201, WithFile, true, kNone, true},      {"fwps", 202, WithId, false, kNone, false},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 58, "every manufacturing keyword");

TEST_F(MfgCommand, EveryKeyword)
{
    for (const Row &r : kRows) {
        for (const char *prefix : {"--", "/"}) {
            std::string kw = std::string(prefix) + r.word;
            std::vector<std::string> args = {"-pdwkoem", "1", kw};
            if (r.form == WithFile)
                args.push_back(file_);
            else if (r.form == WithId)
                args.push_back(r.region != kNone ? "0x1C" : "ab");
            else if (r.form == WithRegionAndFile)
                args.insert(args.end(), {"0x1C", file_});
            SCOPED_TRACE(kw);
            ASSERT_EQ(0u, parse_vector(args)) << g_ParseErrMsg;
            EXPECT_EQ(r.number, g_CmdOperation);
            EXPECT_EQ(1u, bPDWKUpdate);
            bool has_file = r.form == WithFile || r.form == WithRegionAndFile;
            EXPECT_EQ(has_file ? file_ : std::string(), FileName);
            // "--cie" and its sisters read the id from the operand after them.
            uint32_t id = r.form == WithId && r.region == kNone && strcmp(r.word, "fwps") != 0 ? 0xAB : 0xFFFF;
            EXPECT_EQ(id, g_SubSysDeviceId);
            UserOptionROMRequest *q = getUserOptionROMReq();
            if (r.region != kNone) {
                ASSERT_NE(nullptr, q);
                EXPECT_EQ(r.region, q->Region);
            }
            if (r.image) {
                ASSERT_NE(nullptr, q);
                EXPECT_EQ(file_, q->FileName);
                EXPECT_EQ(FU_REGION_OPTION_ROM, q->Region);
            } else if (q != nullptr) {
                EXPECT_STREQ("", q->FileName);
            }
            // The subsystem device id filter, read as hexadecimal.
            if (r.subsys) {
                args.push_back("1f");
                ASSERT_EQ(0u, parse_vector(args)) << g_ParseErrMsg;
                EXPECT_EQ(0x1Fu, g_SubSysDeviceId);
            }
        }
    }
}

TEST_F(MfgCommand, Refusals)
{
    const std::string file = file_;
    expect_cases({
        {{"-pdwkoem", "1", "--cie"}, 135, -1, nullptr, "Unsupported command line option '--cie'!"},
        {{"-pdwkoem", "1", "--cie", "ab", "cd"}, 0, 106, [] { return g_SubSysDeviceId == 0xFFFF; }, nullptr},
        {{"-pdwkoem", "1", "--dre", "x"}, 135, -1, nullptr, "Unsupported command line option '--dre'!"},
        {{"-pdwkoem", "1", "-nvl", file}, 135, -1, nullptr, "Unsupported command line option '-nvl'!"},
        {{"-pdwkoem", "1", "--nosuch", file}, 135, -1, nullptr, "Unsupported command line option '--nosuch'!"},
        {{"-pdwkoem", "x1", "--nvl", file}, 135, -1, nullptr, "Unsupported command line option '--nvl'!"},
        {{"-pdwkoem", "1", "--rfd", "0x1C"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-pdwkoem", "1"}, 134, -1, nullptr, "Option requires additional input(s)!"},
        {{"-pdwkoem", "1", "--nvl", file, "ff", "extra"}, 0, 52, [] { return g_SubSysDeviceId == 0xFFFF; }, nullptr},
    });
    std::string longname = "/" + std::string(300, 'f');
    expect_cases({{{"-pdwkoem", "1", "--fcc", longname}, 0, 85, [] { return strlen(FileName) == 255; }, nullptr},
                  {{"-pdwkoem", "1", "--fcl", longname}, 0, 56, [] { return strlen(FileName) == 259; }, nullptr}});
}

} // namespace
