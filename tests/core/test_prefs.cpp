// The installation directory, the preference file and the small file and
// checksum helpers.
#include <limits.h>
#include <sys/stat.h>

#include <functional>

#include <fcm/files.h>

#include "test_util.h"
#include "time_bound.h"

namespace {

void write_file(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

class Prefs : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        WEXOSetInstallationDir((dir.path() + "/").c_str(), 0);
        WEXOSetReferenceFile();
    }
    void TearDown() override { unsetenv("FCM_ROOT"); }
};

TEST_F(Prefs, KeyValues)
{
    write_file(dir.file("vgcli.properties"), "node.a=\nnode.b=node.c\nnode.d=42\n");
    EXPECT_EQ(0, WEXOPreferenceGetKeyValue("node.a", 0));
    EXPECT_EQ(0, WEXOPreferenceGetKeyValue("node.c", 0)); // the token after it: none
    EXPECT_EQ(42, WEXOPreferenceGetKeyValue("node.d", 0));
    EXPECT_EQ(0, WEXOPreferenceGetKeyValue("node.none", 0));
    EXPECT_EQ(CORE_FAIL, WEXOPreferenceSetKeyValue("node.d", 1)); // opens nothing
    FILE *f = fopen(dir.file("vgcli.properties").c_str(), "r");
    char out[256] = "x";
    EXPECT_EQ(0u, WEXOPrefGetProperty(f, "node.a", out));
    EXPECT_STREQ("x", out);
    EXPECT_EQ(0u, WEXOPrefGetProperty(f, "node.d", out));
    EXPECT_STREQ("42", out);
    EXPECT_EQ(CORE_FAIL, WEXOPrefGetProperty(f, "zz", out));
    fclose(f);
    EXPECT_EQ(1u, WEXOPrefGetProperty(nullptr, "zz", out));
}

TEST_F(Prefs, SetPropertyOverwriteRules)
{
    std::string p = dir.file("x.properties");
    write_file(p, "keep=5\nbare\nother=1");
    EXPECT_EQ(0u, WEXOPrefSetProperty(p.c_str(), "keep", "9", 0));
    EXPECT_EQ(0u, WEXOPrefSetProperty(p.c_str(), "bare", "9", 0));
    EXPECT_EQ(0u, WEXOPrefSetProperty(p.c_str(), "new", "7", 1));
    EXPECT_EQ("keep=5\nbare=\nother=1\nnew=7\n", read_file(p));
    EXPECT_EQ(0u, WEXOPrefSetProperty(p.c_str(), "keep", "6", 1));
    EXPECT_EQ("keep=6\nbare=\nother=1\nnew=7\n", read_file(p));
    EXPECT_EQ(3u, WEXOPrefSetProperty(p.c_str(), "keep", "a\nb", 1));
    EXPECT_EQ(1u, WEXOPrefSetProperty(dir.file("no/such/dir").c_str(), "k", "v", 1));
}

// Base file first=1, second=2, the row's line, last=9: only a line whose
// own key is the key may change, every other line stays byte for byte;
// the writer by name and the writer of an open stream alike.
TEST_F(Prefs, SetPropertyKeepsEveryOtherLine)
{
    using namespace std::string_literals;
    const std::string appended = "alias.key=NewAlias\n";
    struct Row {
        const char *name;
        std::string line;
        uint32_t overwrite;
        std::string after; // the line after the call
        bool append;       // the key added at the end
    } rows[] = {
        {"key as a value", "x=alias.key", 1, "x=alias.key\n", true},
        {"key as a later piece", "a=b=c=alias.key", 1, "a=b=c=alias.key\n", true},
        {"NUL in a line", "nul=a\0b"s, 1, "nul=a\0b\n"s, true},
        {"long line", "long=" + std::string(600, 'x'), 1, "long=" + std::string(600, 'x') + "\n", true},
        {"key past 511 bytes", "pad=" + std::string(507, 'x') + "alias.key=zz", 1,
         "pad=" + std::string(507, 'x') + "alias.key=zz\n", true},
        {"longer key", "xalias.key=1", 1, "xalias.key=1\n", true},
        {"the key", "alias.key=Old", 1, appended, false},
        {"the key, CR LF", "alias.key=Old\r", 1, "alias.key=NewAlias\r\n", false},
        {"the key alone", "alias.key", 1, appended, false},
        {"kept value", "alias.key=Old=x", 0, "alias.key=Old=x\n", false},
        {"kept, the key alone", "alias.key", 0, "alias.key=\n", false},
        {"kept, the key alone, CR LF", "alias.key\r", 0, "alias.key=\r\n", false},
        {"key as a value, kept", "x=alias.key", 0, "x=alias.key\n", true},
    };
    std::string p = dir.file("agent.properties");
    for (const Row &r : rows) {
        const std::string want = "first=1\nsecond=2\n" + r.after + "last=9\n" + (r.append ? appended : "");
        write_file(p, "first=1\nsecond=2\n" + r.line + "\nlast=9\n");
        EXPECT_EQ(0u, WEXOPrefSetProperty(p.c_str(), "alias.key", "NewAlias", r.overwrite)) << r.name;
        EXPECT_EQ(want, read_file(p)) << r.name;
        if (r.overwrite == 0)
            continue; // the stream writer always sets the value
        write_file(p, "first=1\nsecond=2\n" + r.line + "\nlast=9\n");
        FILE *f = fopen(p.c_str(), "r+");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(0u, PrefSetProperty(f, "alias.key", "NewAlias")) << r.name;
        fclose(f);
        EXPECT_EQ(want, read_file(p)) << "stream: " << r.name;
    }
    // A last line without its line feed gets one before the new entry.
    write_file(p, "first=1\nlast=9");
    FILE *f = fopen(p.c_str(), "r+");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(0u, PrefSetProperty(f, "alias.key", "NewAlias"));
    fclose(f);
    EXPECT_EQ("first=1\nlast=9\n" + appended, read_file(p));
}

// What a writer sets is what the readers read: the writer by name, the
// stream writer and the two readers agree on the line of a key.
TEST_F(Prefs, WhatIsSetIsWhatIsRead)
{
    struct Row {
        const char *name;
        std::string before;
        const char *key;
        uint32_t rc;       // non-zero: refused, the file stays as it was
        std::string after;
        const char *read;  // what both readers give for the key; null: none
    } rows[] = {
        {"key as another line's value", "foo=bar\nbar=7\n", "bar", 0, "foo=bar\nbar=8\n", "8"},
        {"key in a long line's tail", "x=" + std::string(509, 'a') + "key=evil\nkey=1\n", "key", 0,
         "x=" + std::string(509, 'a') + "key=evil\nkey=8\n", "8"},
        {"CR LF kept", "a=1\r\nkey=old\r\nb=2\r\n", "key", 0, "a=1\r\nkey=8\r\nb=2\r\n", "8"},
        {"empty key refused", "a=1\n", "", 3, "a=1\n", nullptr},
    };
    std::string p = dir.file("agent.properties");
    for (const Row &r : rows) {
        for (bool stream : {false, true}) {
            write_file(p, r.before);
            uint32_t rc;
            if (stream) {
                FILE *w = fopen(p.c_str(), "r+");
                ASSERT_NE(nullptr, w);
                rc = PrefSetProperty(w, r.key, "8");
                fclose(w);
            } else {
                rc = WEXOPrefSetProperty(p.c_str(), r.key, "8", 1);
            }
            EXPECT_EQ(r.rc == 0 ? 0u : stream ? CORE_FAIL : r.rc, rc) << r.name << (stream ? " (stream)" : "");
            EXPECT_EQ(r.rc == 0 ? r.after : r.before, read_file(p)) << r.name << (stream ? " (stream)" : "");
            FILE *f = fopen(p.c_str(), "r");
            ASSERT_NE(nullptr, f);
            char out[CORE_PREF_VALUE_SIZE] = "none";
            EXPECT_EQ(r.read != nullptr ? 0u : CORE_FAIL, WEXOPrefGetProperty(f, r.key, out)) << r.name;
            EXPECT_STREQ(r.read != nullptr ? r.read : "none", out) << r.name;
            const char *v = PrefGetProperty(f, r.key);
            EXPECT_STREQ(r.read, v) << r.name;
            fclose(f);
        }
    }
}

// A link at the name: both writers change the file it resolves to (in a
// folder of its own here), keep its mode and leave the link; a link that
// leads nowhere is refused with the writer's failure and stays as it was.
// Before the mend the writer by name put a file of its own at the link's
// name and the target kept key=1.
TEST_F(Prefs, WritersThroughALinkChangeItsTarget)
{
    std::filesystem::create_directories(dir.file("real"));
    const std::string target = dir.file("real/real.txt");
    const std::string link = dir.file("link.txt");
    ASSERT_EQ(0, symlink("real/real.txt", link.c_str()));
    for (bool stream : {false, true}) {
        write_file(target, "a=0\nkey=1\n");
        ASSERT_EQ(0, chmod(target.c_str(), 0640));
        uint32_t rc;
        if (stream) {
            FILE *f = fopen(link.c_str(), "r+");
            ASSERT_NE(nullptr, f);
            rc = PrefSetProperty(f, "key", "2");
            fclose(f);
        } else {
            rc = WEXOPrefSetProperty(link.c_str(), "key", "2", 1);
        }
        EXPECT_EQ(0u, rc) << stream;
        EXPECT_EQ("a=0\nkey=2\n", read_file(target)) << stream;
        struct stat st;
        ASSERT_EQ(0, lstat(link.c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << stream;
        ASSERT_EQ(0, stat(target.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777) << stream;
        // Nothing is left beside either name.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.file("real")), {})) << stream;
    }
    const std::string dangling = dir.file("dangling.txt");
    ASSERT_EQ(0, symlink("real/none.txt", dangling.c_str()));
    EXPECT_EQ(1u, WEXOPrefSetProperty(dangling.c_str(), "key", "2", 1));
    struct stat st;
    ASSERT_EQ(0, lstat(dangling.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(std::filesystem::exists(dir.file("real/none.txt")));
}

// What a writer sets, its reader gives back whole: the writer by name and
// WEXOPrefGetProperty share a bound of 255 bytes, the stream writer and
// PrefGetProperty one of 511; a longer value is refused with the file as it
// was. Before the mend both were set and read back cut with success.
TEST_F(Prefs, AValueIsSetOnlyWhenItsReaderGivesItBackWhole)
{
    struct Row {
        bool stream;
        size_t length;
        uint32_t rc;
    } rows[] = {
        {false, CORE_PREF_VALUE_SIZE - 1, 0},
        {false, CORE_PREF_VALUE_SIZE, 3},
        {false, 4000, 3},
        {true, CORE_PREF_STREAM_VALUE_SIZE - 1, 0},
        {true, CORE_PREF_STREAM_VALUE_SIZE, CORE_FAIL},
    };
    const std::string p = dir.file("agent.properties");
    const std::string before = "a=1\nkey=old\n";
    for (const Row &r : rows) {
        const std::string value(r.length, 'v');
        write_file(p, before);
        uint32_t rc;
        if (r.stream) {
            FILE *w = fopen(p.c_str(), "r+");
            ASSERT_NE(nullptr, w);
            rc = PrefSetProperty(w, "key", value.c_str());
            fclose(w);
        } else {
            rc = WEXOPrefSetProperty(p.c_str(), "key", value.c_str(), 1);
        }
        EXPECT_EQ(r.rc, rc) << r.length;
        if (r.rc != 0) {
            EXPECT_EQ(before, read_file(p)) << r.length;
            continue;
        }
        EXPECT_EQ("a=1\nkey=" + value + "\n", read_file(p)) << r.length;
        FILE *f = fopen(p.c_str(), "r");
        ASSERT_NE(nullptr, f);
        if (r.stream) {
            const char *v = PrefGetProperty(f, "key");
            EXPECT_EQ(value, v != nullptr ? v : "") << r.length;
        } else {
            char out[CORE_PREF_VALUE_SIZE] = "";
            EXPECT_EQ(0u, WEXOPrefGetProperty(f, "key", out)) << r.length;
            EXPECT_EQ(value, out) << r.length;
        }
        fclose(f);
    }
}

// A preference file whose name takes up to all of NAME_MAX is written by
// each writer: its new file has a name that fits, in the same folder, and
// none is left there. Before the mend "<name>.XXXXXX" was over NAME_MAX
// from 249 bytes on (ENAMETOOLONG), and every writer answered its failure.
TEST_F(Prefs, NamesUpToNameMaxAreWritten)
{
    struct Writer {
        const char *name;
        bool creates; // writes a file that is not there
        std::function<bool(const std::string &)> set;
    } writers[] = {
        {"writer by name", true, [](const std::string &p) { return WEXOPrefSetProperty(p.c_str(), "key", "v", 1) == 0; }},
        {"stream writer", false,
         [](const std::string &p) {
             FILE *f = fopen(p.c_str(), "r+");
             bool ok = f != nullptr && PrefSetProperty(f, "key", "v") == 0;
             if (f != nullptr)
                 fclose(f);
             return ok;
         }},
        {"entry editor", false,
         [](const std::string &p) {
             FILE *f = fopen(p.c_str(), "r");
             bool ok = f != nullptr && core_properties_edit(f, p.c_str(), "key=v") == 0;
             if (f != nullptr)
                 fclose(f);
             return ok;
         }},
        {"secret file writer", true, [](const std::string &p) { return fcm::replace_private_file(p.c_str(), "key=v\n"); }},
    };
    std::filesystem::create_directories(dir.file("long"));
    for (size_t length : {(size_t)NAME_MAX - 7, (size_t)NAME_MAX - 6, (size_t)NAME_MAX}) {
        const std::string p = dir.file("long/" + std::string(length, 'n'));
        for (const Writer &w : writers) {
            for (bool there : {true, false}) {
                if (!there && !w.creates)
                    continue;
                std::filesystem::remove(p);
                if (there)
                    write_file(p, "a=1\n");
                EXPECT_TRUE(w.set(p)) << w.name << ", " << length << " bytes" << (there ? "" : ", no file");
                const std::string content = read_file(p);
                EXPECT_NE(std::string::npos, content.find("key=v\n")) << w.name << ", " << length << " bytes";
                EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.file("long")), {}))
                    << w.name << ", " << length << " bytes";
            }
        }
        std::filesystem::remove(p);
    }
}

// A FIFO at the name is refused at once: no call waits for its other end
// (the writer by name, and the open of the readers and of the QoS writer
// in every mode).
TEST_F(Prefs, PreferenceFilesRefuseAFifo)
{
    std::string p = dir.file("agent.properties");
    ASSERT_EQ(0, mkfifo(p.c_str(), 0600));
    // Before the mend the calls waited in open() or in the read for ever;
    // 10 s is room for a loaded machine.
    uint32_t rc = 0;
    FILE *opened[6] = {};
    within_seconds(10, "preference file calls on a FIFO", [&] {
        rc = WEXOPrefSetProperty(p.c_str(), "k", "v", 1);
        for (int32_t mode = 0; mode < 6; mode++)
            opened[mode] = WEXOOpenPreferenceFile(p.c_str(), mode);
    });
    EXPECT_EQ(1u, rc);
    for (int32_t mode = 0; mode < 6; mode++) {
        EXPECT_EQ(nullptr, opened[mode]) << mode;
        if (opened[mode] != nullptr)
            fclose(opened[mode]);
    }
    struct stat st;
    ASSERT_EQ(0, lstat(p.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Prefs, InstallationAndCurrentDirectories)
{
    struct Dir {
        const char *name;
        uint32_t (*set)(const char *, uint32_t);
        uint32_t (*get)(char *, uint32_t);
    } dirs[] = {
        {"installation", WEXOSetInstallationDir, WEXOGetInstallationDir},
        {"current", WEXOSetCurrentDir, WEXOGetCurrentDir},
    };
    for (const Dir &d : dirs) {
        EXPECT_EQ(0u, d.set("/some/where", 0)) << d.name;
        EXPECT_EQ(CORE_FAIL, d.set(nullptr, 0)) << d.name;
        char out[260] = "x";
        EXPECT_EQ(0u, d.get(out, sizeof(out))) << d.name;
        EXPECT_STREQ("/some/where", out) << d.name; // a refused change keeps the old one
        EXPECT_EQ(0u, d.get(out, 5)) << d.name;
        EXPECT_STREQ("/som", out) << d.name;
        EXPECT_EQ(CORE_FAIL, d.get(nullptr, 5)) << d.name;
    }
}

TEST_F(Prefs, ApplicationPathFoundInTmpOnly)
{
    std::filesystem::create_directories(dir.file("tmp"));
    write_file(dir.file("tmp/adapters_adapter_provider.properties"), "");
    WEXOSetInstallationDir("/nowhere", 0);
    EXPECT_EQ(0u, CheckApplicationPath());
    char d[260];
    WEXOGetInstallationDir(d, sizeof(d));
    EXPECT_STREQ("/nowhere", d);
    std::filesystem::remove(dir.file("tmp/adapters_adapter_provider.properties"));
    EXPECT_EQ(270u, CheckApplicationPath());
    WEXOGetInstallationDir(d, sizeof(d));
    EXPECT_EQ(dir.path() + "/opt/Pellhaven/LumoraCLI", d);
}

TEST_F(Prefs, SetAppPathNamesTheFiles)
{
    std::filesystem::create_directories(dir.file("inst/data"));
    write_file(dir.file("inst/data/adapters_adapter_provider.properties"), "");
    EXPECT_EQ(0u, SetAppPath(dir.file("inst").c_str()));
    EXPECT_EQ(dir.file("inst/vgcli.properties"), WEXOGetConfigFileName());
    EXPECT_EQ(dir.file("inst/menu.properties"), GetMenuConfigFileName());
    EXPECT_EQ(dir.file("inst/agent.properties"), WEXOGetAliasFileName());
    EXPECT_EQ(dir.file("etc/agent.properties"), WEXOGetGlobalAliasFileName());
}

TEST_F(Prefs, MenuFileTakesSixtyRecords)
{
    std::string p = dir.file("menu.properties");
    std::string text = "# comment\n; other\n   \n";
    for (int i = 0; i < 70; i++)
        text += "opt" + std::to_string(i) + "=1=" + std::to_string(i) + "\n";
    write_file(p, text);
    EXPECT_EQ(61u, BuildAndParseMenuConfigFile(p.c_str()));
    EXPECT_STREQ("opt59", ParserConfig[59].Name);
    EXPECT_EQ(59, ParserConfig[59].UserValue);
    EXPECT_EQ(7, GetCommandLineOptionStatus("OPT7", 61));
    EXPECT_EQ(-1, GetCommandLineOptionStatus("opt0", 61)); // record 0 is not searched
    EXPECT_EQ(CORE_FAIL, BuildAndParseMenuConfigFile(dir.file("none").c_str()));
}

TEST_F(Prefs, AbortKey)
{
    struct Case {
        const char *line;
        uint32_t want;
    } cases[] = {{"node.app.diag.ascii.abortkey=q\n", 113}, {"node.app.diag.ascii.abortkey=cr\n", 10},
                 {"other=1\n", 10}};
    for (const Case &c : cases) {
        write_file(dir.file("vgcli.properties"), c.line);
        EXPECT_EQ(c.want, GetAsciiAbortConfigKey(nullptr)) << c.line;
    }
    std::filesystem::remove(dir.file("vgcli.properties"));
    EXPECT_EQ(10u, GetAsciiAbortConfigKey(nullptr));
}

TEST(Files, Checksums)
{
    uint8_t b[32];
    for (int i = 0; i < 32; i++)
        b[i] = (uint8_t)(i * 13 + 1);
    ComputeChecksum32(b, 32, 8, 1);
    EXPECT_EQ(0u, VerifyChecksum32(b, 32, 8));
    b[3] ^= 0x40;
    EXPECT_NE(0u, VerifyChecksum32(b, 32, 8));
    uint16_t c = ComputeChecksum16(b, 32, 4, 1);
    uint16_t sum = 0;
    for (int i = 0; i < 32; i += 2)
        sum = (uint16_t)(sum + (b[i] | b[i + 1] << 8));
    EXPECT_EQ(0, sum);
    EXPECT_EQ(c, (uint16_t)(b[4] | b[5] << 8));
    EXPECT_EQ(0u, ComputeChecksum32(b, 8, 6, 1)); // word past the end: refused
}

std::string convert(uint32_t (*fn)(FILE *, FILE *, uint32_t), const std::string &in, uint32_t all)
{
    FILE *i = tmpfile(), *o = tmpfile();
    fwrite(in.data(), 1, in.size(), i);
    rewind(i);
    EXPECT_EQ(0u, fn(i, o, all));
    rewind(o);
    std::string out;
    int ch;
    while ((ch = fgetc(o)) != EOF)
        out += (char)ch;
    fclose(i);
    fclose(o);
    return out;
}

TEST(Files, LineEndConversions)
{
    EXPECT_EQ("a\r\nb\nc", convert(ConvertDosFileToUnixFile, "a\r\r\nb\r\nc\r", 0));
    EXPECT_EQ("a\rb\n", convert(ConvertDosFileToUnixFile, "a\rb\n", 0));
    EXPECT_EQ("ab\n", convert(ConvertDosFileToUnixFile, "a\rb\r\n", 1));
    EXPECT_EQ("a\r\nb\r\n", convert(ConvertUnixFileToDosFile, "a\nb\r\n", 0));
    EXPECT_EQ("a\r\nb\r\r\n", convert(ConvertUnixFileToDosFile, "a\nb\r\n", 1));
}

TEST(Files, SmallHelpers)
{
    char ext[64];
    EXPECT_STREQ("tgz", GetFileExtension("driver.v1.tgz", ext));
    EXPECT_EQ(nullptr, GetFileExtension("noext", ext));
    EXPECT_STREQ("", ext);
    char name[32] = "image.bin";
    EXPECT_EQ(0u, GetFileNameNoExtension(name, sizeof(name)));
    EXPECT_STREQ("image", name);
    EXPECT_EQ(0u, CheckFileExtension("BIN", "bin"));
    EXPECT_EQ(140u, CheckFileExtension("bin", "prm"));
    ScratchDir dir;
    EXPECT_EQ(0u, saveBufferToFile("abc", 3, dir.file("f").c_str()));
    uint32_t size = 0;
    EXPECT_EQ(0u, getFileSize(dir.file("f").c_str(), &size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(1u, getFileSize(dir.file("none").c_str(), &size));
    EXPECT_EQ(1u, IsFileExist(dir.file("f").c_str()));
    EXPECT_EQ(0u, IsFileExist(dir.path().c_str()));
    EXPECT_EQ(1u, isDirExists(dir.path().c_str()));
    EXPECT_EQ(1u, WriteBufferToFile(dir.file("no/f").c_str(), "w", "a", 1));
    const uint8_t bin[3] = {1, 0, 2};
    EXPECT_EQ(1u, IsBinary(bin, 3));
    EXPECT_EQ(0u, IsBinary(bin, 1));
}

} // namespace
