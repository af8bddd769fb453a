// Agent properties streams, the entry editor and the merge.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "getline_hook.h"
#include "test_util.h"
#include "time_bound.h"

// Set in a child writer: the rename that would put its new file at the
// name ends the process with SIGKILL instead, a kill at the last moment
// before the file is replaced.
static volatile bool g_killAtRename = false;

extern "C" int rename(const char *from, const char *to) noexcept
{
    if (g_killAtRename)
        raise(SIGKILL);
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

void write_file(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A writer of one key of a preference file at path (to the value "v").
struct Writer {
    const char *name;
    std::function<uint32_t(const std::string &path, const std::string &key)> set;
};

const Writer kByName = {"writer by name", [](const std::string &p, const std::string &k) {
                            return WEXOPrefSetProperty(p.c_str(), k.c_str(), "v", 1);
                        }};
const Writer kStream = {"stream writer", [](const std::string &p, const std::string &k) {
                            FILE *f = fopen(p.c_str(), "r+");
                            if (f == nullptr)
                                return CORE_FAIL;
                            uint32_t rc = PrefSetProperty(f, k.c_str(), "v");
                            fclose(f);
                            return rc;
                        }};
const Writer kEditor = {"entry editor", [](const std::string &p, const std::string &k) {
                            FILE *f = fopen(p.c_str(), "r");
                            if (f == nullptr)
                                return CORE_FAIL;
                            uint32_t rc = core_properties_edit(f, p.c_str(), (k + "=v").c_str());
                            fclose(f);
                            return rc;
                        }};

// The merge of an older copy of etc/agent.properties (under FCM_ROOT) that
// holds the key: the path given must be that file or a link there.
const Writer kMerge = {"merge", [](const std::string &, const std::string &k) {
                           std::ofstream(fcm::path("/etc/agent.properties.orig"), std::ios::binary) << k << "=v\n";
                           return MergePropertiesFiles();
                       }};

// Runs f in a child process (as uid:gid when uid is not 0) and answers
// its result, or -1 when the child did not exit.
int in_child(uid_t uid, const std::function<uint32_t()> &f)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(100);
        _exit((int)f() & 0xff);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The keys of a properties file's key=value lines.
std::set<std::string> keys_of(const std::string &text)
{
    std::set<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find('=') != std::string::npos)
            keys.insert(line.substr(0, line.find('=')));
    return keys;
}

// Runs each job in a child process of its own, all at once; true when
// every child exited 0.
bool run_at_once(const std::vector<std::function<bool()>> &jobs)
{
    std::vector<pid_t> pids;
    for (const auto &job : jobs) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(job() ? 0 : 1);
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

TEST(Properties, GetTakesThePieceAfterTheKey)
{
    ScratchDir dir;
    write_file(dir.file("p"), "alpha=1\nbeta=two\nnode.x=\nalpha2=beta\n");
    FILE *f = fopen(dir.file("p").c_str(), "r");
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ("1", PrefGetProperty(f, "alpha"));
    EXPECT_STREQ("two", PrefGetProperty(f, "beta"));
    EXPECT_EQ(nullptr, PrefGetProperty(f, "node.x")); // key is the last piece
    // A value text is found as a piece too: the search stops at its line.
    EXPECT_EQ(nullptr, PrefGetProperty(f, "two"));
    EXPECT_EQ(nullptr, PrefGetProperty(f, "missing"));
    fclose(f);
    EXPECT_EQ(nullptr, PrefGetProperty(nullptr, "alpha"));
    EXPECT_EQ(CORE_FAIL, PrefSetProperty(nullptr, "alpha", "1"));
}

TEST(Properties, SetRewritesAndAppends)
{
    ScratchDir dir;
    std::string p = dir.file("p");
    write_file(p, "alpha=longvalue\n# note\nbeta=2\n");
    FILE *f = fopen(p.c_str(), "r+");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(0u, PrefSetProperty(f, "alpha", "s"));
    EXPECT_EQ(0u, PrefSetProperty(f, "gamma", "3"));
    EXPECT_STREQ("3", PrefGetProperty(f, "gamma")); // the stream sees the new file
    EXPECT_EQ(0u, PrefClosePreferenceFile(f));
    EXPECT_EQ("alpha=s\n# note\nbeta=2\ngamma=3\n", read_file(p));
}

TEST(Properties, SetRefusesLineBreaksAndEquals)
{
    ScratchDir dir;
    std::string p = dir.file("p");
    write_file(p, "alpha=1\n");
    FILE *f = fopen(p.c_str(), "r+");
    for (const char *v : {"a\nb=c", "a\rb", "x=y"})
        EXPECT_EQ(CORE_FAIL, PrefSetProperty(f, "alpha", v)) << v;
    EXPECT_EQ(CORE_FAIL, PrefSetProperty(f, "bad\nkey", "1"));
    fclose(f);
    EXPECT_EQ("alpha=1\n", read_file(p));
}

TEST(Properties, FailedWriteLeavesTheOldFileWhole)
{
    ScratchDir dir;
    std::string p = dir.file("p");
    std::string old = "alpha=1\nbeta=2\n";
    write_file(p, old);
    pid_t pid = fork();
    if (pid == 0) {
        // No file may grow beyond 8 bytes: the rewrite cannot be written.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {8, 8};
        setrlimit(RLIMIT_FSIZE, &rl);
        FILE *f = fopen(p.c_str(), "r+");
        uint32_t a = PrefSetProperty(f, "alpha", "a-much-longer-value");
        uint32_t b = WEXOPrefSetProperty(p.c_str(), "beta", "another-long-value", 1);
        _exit(a == CORE_FAIL && b == 3 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(old, read_file(p));
    // No new file is left behind.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// A writer killed at the last moment before its new file takes the name
// (kill -9 at the rename, in a child of its own) leaves the name as it
// was: no file where there was none, the old file whole where there was
// one; and what it left beside is not in the way of the next writer.
// Before the mend the writer by name made the missing file to lock it, and
// the kill left an empty file at the name.
TEST(Properties, AWriterKilledBeforeItsRenameLeavesTheNameAsItWas)
{
    ScratchDir dir;
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    const std::string p = dir.file("etc/agent.properties");
    struct Row {
        const Writer *writer;
        bool missing; // no file at the name before the call
    } rows[] = {{&kByName, true}, {&kByName, false}, {&kStream, false}, {&kEditor, false}, {&kMerge, false}};
    for (const Row &r : rows) {
        const std::string name = std::string(r.writer->name) + (r.missing ? ", no file" : "");
        std::filesystem::remove(p);
        if (!r.missing)
            write_file(p, "a=1\n");
        pid_t pid = fork();
        if (pid == 0) {
            g_killAtRename = true;
            r.writer->set(p, "key");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0)) << name;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << name << ": the writer never reached its rename";
        struct stat st;
        if (r.missing) {
            EXPECT_NE(0, lstat(p.c_str(), &st)) << name << ": a file of " << st.st_size << " bytes at the name";
        } else {
            EXPECT_EQ("a=1\n", read_file(p)) << name;
        }
        EXPECT_EQ(0u, r.writer->set(p, "key")) << name << ": the next writer";
        std::set<std::string> want = {"key"};
        if (!r.missing)
            want.insert("a");
        EXPECT_EQ(want, keys_of(read_file(p))) << name;
    }
    unsetenv("FCM_ROOT");
}

// Through a link at the name to a file on another filesystem (/dev/shm),
// or to a file of the writer's own from a folder it may not write (uid
// 1234 here), every writer replaces the file the link leads to by a new
// file beside it and leaves the link. Before the mend the merge made its
// new file beside the link, etc/agent.properties.temp, and answered
// CORE_FAIL: at the rename across filesystems (EXDEV), or at the open in
// the folder it may not write.
TEST(Properties, WritersThroughALinkWriteBesideTheFileItLeadsTo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the folder the writer may not write needs a writer of another uid";
    ScratchDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    std::filesystem::create_directories(dir.file("real"));
    ASSERT_EQ(0, chown(dir.file("real").c_str(), 1234, 1234));
    std::string shm = "/dev/shm/core_tests.XXXXXX";
    if (mkdtemp(&shm[0]) == nullptr)
        GTEST_SKIP() << "no /dev/shm";
    struct Gone {
        std::string path;
        ~Gone()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } gone{shm};
    struct stat a, b;
    const bool other_fs = stat(shm.c_str(), &a) == 0 && stat(dir.path().c_str(), &b) == 0 && a.st_dev != b.st_dev;
    struct Place {
        const char *name;
        std::string target;
        uid_t writer;
    } places[] = {
        {"another filesystem", shm + "/agent.properties", 0},
        {"a folder the writer may not write", dir.file("real/agent.properties"), 1234},
    };
    const std::string link = dir.file("etc/agent.properties");
    for (const Place &place : places) {
        if (place.writer == 0 && !other_fs)
            continue; // skipped below
        std::filesystem::remove(link);
        ASSERT_EQ(0, symlink(place.target.c_str(), link.c_str()));
        for (const Writer *w : {&kByName, &kStream, &kEditor, &kMerge}) {
            const std::string name = std::string(place.name) + ", " + w->name;
            write_file(place.target, "a=0\nkey=1\n");
            ASSERT_EQ(0, chown(place.target.c_str(), place.writer, place.writer));
            // The merge's older copy is the parent's to make: etc is not
            // the writer's.
            write_file(dir.file("etc/agent.properties.orig"), "key=o\n");
            const Writer merge = {"merge", [](const std::string &, const std::string &) { return MergePropertiesFiles(); }};
            const Writer *call = w == &kMerge ? &merge : w;
            EXPECT_EQ(0, in_child(place.writer, [&] { return call->set(link, "key"); })) << name;
            EXPECT_EQ(w == &kMerge ? "key=o\na=0\n" : "a=0\nkey=v\n", read_file(place.target)) << name;
            struct stat st;
            ASSERT_EQ(0, lstat(link.c_str(), &st)) << name;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
        // Nothing is left beside the target.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(std::filesystem::path(place.target).parent_path()),
                                   {}))
            << place.name;
    }
    unsetenv("FCM_ROOT");
    if (!other_fs)
        GTEST_SKIP() << "/dev/shm is on the scratch folder's filesystem: no link to another filesystem was tried";
}

// Every writer gives the rewritten file back to its owner: a file of mode
// 0640 owned by 1234:1234 comes back so (the tests run as root), through a
// link too; a secret file keeps its owner as well. A writer that may not
// give a file away (uid 1234 on a file of 1235's, in a folder it may
// write) still writes it, the file then its own. Before the mend the file
// came back owned by the writer, and its account could no longer read it.
TEST(Properties, RewrittenFilesKeepTheirOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    ScratchDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    std::filesystem::create_directories(dir.file("real"));
    const std::string p = dir.file("etc/agent.properties");
    ASSERT_EQ(0, symlink("../real/agent.properties", dir.file("etc/linked.properties").c_str()));
    const Writer kSecret = {"secret file writer", [](const std::string &path, const std::string &k) {
                                return fcm::replace_private_file(path.c_str(), k + "=v\n") ? 0u : CORE_FAIL;
                            }};
    struct Row {
        const Writer *writer;
        std::string name; // the name written
        std::string file; // the file it holds
        mode_t mode;      // the mode it comes back with
    } rows[] = {
        {&kByName, p, p, 0640},
        {&kStream, p, p, 0640},
        {&kEditor, p, p, 0640},
        {&kMerge, p, p, 0640},
        {&kByName, dir.file("etc/linked.properties"), dir.file("real/agent.properties"), 0640},
        {&kSecret, p, p, 0600},
    };
    for (const Row &r : rows) {
        const std::string name = r.writer->name + std::string(r.name != r.file ? " through a link" : "");
        write_file(r.file, "a=0\nkey=1\n");
        ASSERT_EQ(0, chmod(r.file.c_str(), 0640));
        ASSERT_EQ(0, chown(r.file.c_str(), 1234, 1234));
        EXPECT_EQ(0u, r.writer->set(r.name, "key")) << name;
        EXPECT_NE(std::string::npos, read_file(r.file).find("key=v\n")) << name;
        struct stat st;
        ASSERT_EQ(0, stat(r.file.c_str(), &st)) << name;
        EXPECT_EQ(1234u, st.st_uid) << name;
        EXPECT_EQ(1234u, st.st_gid) << name;
        EXPECT_EQ(r.mode, st.st_mode & 07777) << name;
    }
    // A writer that may not keep the owner.
    std::filesystem::create_directories(dir.file("open"));
    ASSERT_EQ(0, chmod(dir.file("open").c_str(), 0777));
    const std::string other = dir.file("open/agent.properties");
    write_file(other, "a=0\n");
    ASSERT_EQ(0, chown(other.c_str(), 1235, 1235));
    EXPECT_EQ(0, in_child(1234, [&] { return kByName.set(other, "key"); }));
    EXPECT_EQ("a=0\nkey=v\n", read_file(other));
    struct stat st;
    ASSERT_EQ(0, stat(other.c_str(), &st));
    EXPECT_EQ(1234u, st.st_uid);
    EXPECT_EQ(0644u, st.st_mode & 07777);
    unsetenv("FCM_ROOT");
}

TEST(Properties, EntryEditor)
{
    ScratchDir dir;
    std::string p = dir.file("agent.properties");
    write_file(p, "# head\nhost.a.hba.alias=one\nbroken line\nnode.b=2\n");
    FILE *f = fopen(p.c_str(), "r");
    EXPECT_EQ(0u, core_properties_edit(f, p.c_str(), "node.b=3\n"));
    fclose(f);
    EXPECT_EQ("host.a.hba.alias=one\nnode.b=3\n", read_file(p));
    f = fopen(p.c_str(), "r");
    EXPECT_EQ(0u, core_properties_edit(f, p.c_str(), "host.a.hba.alias="));
    fclose(f);
    EXPECT_EQ("node.b=3\n", read_file(p));
    f = fopen(p.c_str(), "r");
    EXPECT_EQ(CORE_FAIL, core_properties_edit(f, p.c_str(), "node.b=x=y"));
    fclose(f);
    EXPECT_EQ("node.b=3\n", read_file(p));
    // The exported editor opens nothing in this system.
    EXPECT_EQ(CORE_FAIL, CoreSetStringIntoPropertiesFile("node.b=4", nullptr));
    char out[256] = "untouched";
    EXPECT_EQ(CORE_FAIL, CoreGetStringValueFromPropertiesFile("node.b", out));
    EXPECT_STREQ("untouched", out);
}

// Base file first=1, second=2, the row's line, last=9, another key set:
// entry lines stay byte for byte, comments and broken lines go, and a line
// the editor cannot hold whole refuses the call with the file unchanged.
TEST(Properties, EntryEditorKeepsEntryLinesWhole)
{
    using namespace std::string_literals;
    const std::string added = "other=7\n";
    struct Row {
        const char *name;
        std::string line;
        uint32_t rc;       // CORE_FAIL: the file stays as it was
        std::string after; // the line after the call
        bool append;
    } rows[] = {
        {"300-byte value", "long2=" + std::string(300, 'y'), CORE_FAIL, "", false},
        {"255 bytes with its feed", "long2=" + std::string(248, 'y'), 0, "long2=" + std::string(248, 'y') + "\n", true},
        {"256 bytes with its feed", "long2=" + std::string(249, 'y'), CORE_FAIL, "", false},
        {"NUL in a line", "nul=a\0b"s, CORE_FAIL, "", false},
        {"CR LF", "crlf=1\r", 0, "crlf=1\r\n", true},
        {"key as a value", "x=other", 0, "x=other\n", true},
        {"equals in the value", "a=b=c", 0, "a=b=c\n", true},
        {"the key", "other=1", 0, added, false},
        {"comment", "# note=x", 0, "", true},
        {"long comment", "# " + std::string(260, 'z') + "=y", 0, "", true},
        {"no equals", "broken", 0, "", true},
        {"no value", "empty=", 0, "", true},
    };
    ScratchDir dir;
    std::string p = dir.file("agent.properties");
    for (const Row &r : rows) {
        std::string before = "first=1\nsecond=2\n" + r.line + "\nlast=9\n";
        write_file(p, before);
        FILE *f = fopen(p.c_str(), "r");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(r.rc, core_properties_edit(f, p.c_str(), "other=7")) << r.name;
        fclose(f);
        std::string want = r.rc != 0 ? before : "first=1\nsecond=2\n" + r.after + "last=9\n" + (r.append ? added : "");
        EXPECT_EQ(want, read_file(p)) << r.name;
    }
}

// Whole files: an answered failure leaves the file as it was.
TEST(Properties, EntryEditorFailureLeavesTheFile)
{
    struct Row {
        const char *name;
        std::string before;
        std::string entry;
        uint32_t rc;
        std::string after;
    } rows[] = {
        {"empty file", "", "other=7", CORE_FAIL, ""},
        {"comments only", "# one\n#two=2\n", "other=7", CORE_FAIL, "# one\n#two=2\n"},
        {"entry too long", "first=1\n", "other=" + std::string(250, 'v'), CORE_FAIL, "first=1\n"},
        {"last line unterminated", "first=1\nlast=9", "other=7", 0, "first=1\nlast=9\nother=7\n"},
    };
    ScratchDir dir;
    std::string p = dir.file("agent.properties");
    for (const Row &r : rows) {
        write_file(p, r.before);
        FILE *f = fopen(p.c_str(), "r");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(r.rc, core_properties_edit(f, p.c_str(), r.entry.c_str())) << r.name;
        fclose(f);
        EXPECT_EQ(r.after, read_file(p)) << r.name;
    }
}

// A line reader that stops before the end (getline out of memory on the
// second line) fails every writer that reads a file's lines, and the
// file stays as it was.
TEST(Properties, AReadStoppedBeforeTheEndFailsTheWrite)
{
    ScratchDir dir;
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    const std::string p = dir.file("etc/agent.properties");
    const std::string orig = dir.file("etc/agent.properties.orig");
    const std::string before = "a=1\nlong=xyz\nkey=1\nz=9\n";
    struct Row {
        const char *name;
        std::function<uint32_t()> call;
        uint32_t rc;
    } rows[] = {
        {"writer by name", [&] { return WEXOPrefSetProperty(p.c_str(), "key", "2", 1); }, 2},
        {"stream writer",
         [&] {
             FILE *f = fopen(p.c_str(), "r+");
             uint32_t rc = PrefSetProperty(f, "key", "2");
             fclose(f);
             return rc;
         },
         CORE_FAIL},
        {"entry editor",
         [&] {
             FILE *f = fopen(p.c_str(), "r");
             uint32_t rc = core_properties_edit(f, p.c_str(), "key=2");
             fclose(f);
             return rc;
         },
         CORE_FAIL},
        {"merge", [] { return MergePropertiesFiles(); }, CORE_FAIL},
    };
    for (const Row &r : rows) {
        write_file(p, before);
        write_file(orig, "key=0\n");
        fail_getline_from(2);
        uint32_t rc = r.call();
        fail_getline_from(0);
        EXPECT_EQ(r.rc, rc) << r.name;
        EXPECT_EQ(before, read_file(p)) << r.name;
        EXPECT_EQ("key=0\n", read_file(orig)) << r.name;
    }
    unsetenv("FCM_ROOT");
}

// The real thing: a 16 MiB line under address-space limits from too small
// for the line to ample. Each call either sets the key with every other
// line kept, or answers a failure with the file as it was; no exception
// ends the process. Before the mend a limit too small for the line
// answered 0 and left 10 bytes: the long line and those after it lost.
TEST(Properties, AddressSpaceLimitNeverLosesTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and ends the process where memory runs out "
                    "instead of failing the allocation: this test runs in a build without sanitizers";
#else
    ScratchDir dir;
    const std::string p = dir.file("agent.properties");
    const std::string tail = "\nkey=1\nz=9\n";
    const std::string before = "a=1\nlong=" + std::string(16u << 20, 'x') + tail;
    std::string after = before;
    after.replace(after.size() - tail.size(), tail.size(), "\nkey=2\nz=9\n");
    int answered = 0, refused = 0;
    for (size_t extra_mib = 4; extra_mib <= 160; extra_mib += 4) {
        write_file(p, before);
        pid_t pid = fork();
        if (pid == 0) {
            // The limit is what the process holds now and extra_mib more.
            size_t vm_kib = 0;
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmSize:", 0) == 0)
                    vm_kib = std::stoul(line.substr(7));
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = (rlim_t)(vm_kib + extra_mib * 1024) * 1024;
            if (vm_kib == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
                _exit(100);
            _exit((int)WEXOPrefSetProperty(p.c_str(), "key", "2", 1));
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " at +" << extra_mib << " MiB";
        int rc = WEXITSTATUS(status);
        ASSERT_NE(100, rc);
        std::string now = read_file(p);
        if (rc == 0) {
            answered++;
            EXPECT_TRUE(now == after) << "+" << extra_mib << " MiB: answered 0 with " << now.size() << " bytes";
        } else {
            refused++;
            EXPECT_TRUE(rc == 2 || rc == 3) << rc << " at +" << extra_mib << " MiB";
            EXPECT_TRUE(now == before) << "+" << extra_mib << " MiB: refused with " << now.size() << " bytes";
        }
    }
    // The sweep reaches both sides: too small for the line, and ample.
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
#endif
}

// Writers of one file at once, in processes of their own, each setting
// keys of its own: every key a call answered 0 for is in the file. Before
// the mend each renamed its copy over the others' and a third to a half of
// the keys were lost.
TEST(Properties, WritersAtOnceKeepEachOthersKeys)
{
    const int kKeys = 200;
    const std::vector<std::vector<const Writer *>> runs = {
        {&kByName, &kByName}, {&kStream, &kStream}, {&kEditor, &kEditor}, {&kByName, &kStream, &kEditor}};
    ScratchDir dir;
    const std::string p = dir.file("agent.properties");
    for (const auto &run : runs) {
        std::string name;
        std::vector<std::function<bool()>> jobs;
        std::set<std::string> want = {"base"};
        for (size_t w = 0; w < run.size(); w++) {
            name += std::string(run[w]->name) + ";";
            for (int i = 0; i < kKeys; i++)
                want.insert("w" + std::to_string(w) + ".k" + std::to_string(i));
            jobs.push_back([&, w] {
                bool ok = true;
                for (int i = 0; i < kKeys; i++)
                    ok = run[w]->set(p, "w" + std::to_string(w) + ".k" + std::to_string(i)) == 0 && ok;
                return ok;
            });
        }
        write_file(p, "base=1\n");
        EXPECT_TRUE(run_at_once(jobs)) << name << ": a call failed";
        std::set<std::string> have = keys_of(read_file(p));
        size_t lost = 0;
        for (const std::string &k : want)
            lost += have.count(k) == 0;
        EXPECT_EQ(0u, lost) << name << ": " << lost << " of " << want.size() << " keys lost";
        // No copy is left beside the file.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()), {})) << name;
    }
}

// The merge and a writer at once: the writer's keys and every merged
// older copy's key are in the file.
TEST(Properties, MergeAndWriterAtOnceKeepEachOthersKeys)
{
    ScratchDir dir;
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    const std::string p = dir.file("etc/agent.properties");
    const std::string orig = dir.file("etc/agent.properties.orig");
    const int kKeys = 200, kMerges = 50;
    write_file(p, "base=1\n");
    std::vector<std::function<bool()>> jobs = {
        [&] {
            bool ok = true;
            for (int i = 0; i < kKeys; i++)
                ok = kByName.set(p, "w.k" + std::to_string(i)) == 0 && ok;
            return ok;
        },
        [&] {
            bool ok = true;
            for (int i = 0; i < kMerges; i++) {
                write_file(orig, "m" + std::to_string(i) + "=o\n");
                ok = MergePropertiesFiles() == 0 && ok;
            }
            return ok;
        },
    };
    EXPECT_TRUE(run_at_once(jobs)) << "a call failed";
    std::set<std::string> have = keys_of(read_file(p));
    size_t lost = have.count("base") == 0;
    for (int i = 0; i < kKeys; i++)
        lost += have.count("w.k" + std::to_string(i)) == 0;
    for (int i = 0; i < kMerges; i++)
        lost += have.count("m" + std::to_string(i)) == 0;
    EXPECT_EQ(0u, lost) << lost << " keys lost";
    unsetenv("FCM_ROOT");
}

// A caller with a folder of its own that it may write but not read (mode
// 0333 or 0311, uid 4321 here) writes its own file of mode 0666 there, and
// makes a missing one, as every writer does elsewhere. Before the mend the
// writers' lock opened the folder for reading: the writer by name answered
// 1, the others CORE_FAIL, and the file stayed as it was.
TEST(Properties, AFolderTheWriterMayWriteButNotReadIsWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a writer of another uid needs root to start";
    ScratchDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    const std::string etc = dir.file("etc");
    std::filesystem::create_directories(etc);
    ASSERT_EQ(0, chown(etc.c_str(), 4321, 4321));
    const std::string p = dir.file("etc/agent.properties");
    struct Row {
        const Writer *writer;
        bool missing;
        std::string after;
    } rows[] = {
        {&kByName, false, "a=0\nkey=v\n"}, {&kByName, true, "key=v\n"}, {&kStream, false, "a=0\nkey=v\n"},
        {&kEditor, false, "a=0\nkey=v\n"}, {&kMerge, false, "key=v\na=0\n"},
    };
    for (mode_t mode : {0333, 0311}) {
        for (const Row &r : rows) {
            const std::string name = std::string(r.writer->name) + (r.missing ? ", no file" : "") + ", folder " +
                                     std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) +
                                     std::to_string(mode & 7);
            std::filesystem::remove(p);
            if (!r.missing) {
                write_file(p, "a=0\nkey=1\n");
                ASSERT_EQ(0, chown(p.c_str(), 4321, 4321));
                ASSERT_EQ(0, chmod(p.c_str(), 0666));
            }
            ASSERT_EQ(0, chmod(etc.c_str(), mode));
            EXPECT_EQ(0, in_child(4321, [&] { return r.writer->set(p, "key"); })) << name;
            EXPECT_EQ(r.after, read_file(p)) << name;
            struct stat st;
            ASSERT_EQ(0, stat(p.c_str(), &st)) << name;
            EXPECT_EQ(r.missing ? 0644u : 0666u, st.st_mode & 07777) << name;
            EXPECT_EQ(4321u, st.st_uid) << name;
            // Nothing is left beside the file.
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(etc), {})) << name;
        }
    }
    unsetenv("FCM_ROOT");
}

// A child that holds the writers' lock of a file until the test lets it go
// (or 30 s have passed), as a writer of a large file would.
class LockHolder {
  public:
    LockHolder(const std::string &path, bool create)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            CorePrefLock lock(path.c_str(), create);
            char c = lock.locked() ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1)
                _exit(1);
            struct pollfd pfd = {release[0], POLLIN, 0};
            poll(&pfd, 1, 30000);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        // The lock is taken at once: nothing else holds it.
        struct pollfd pfd = {ready[0], POLLIN, 0};
        char c = 'n';
        held_ = poll(&pfd, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~LockHolder()
    {
        // A byte, not the end of the pipe: a writer forked since holds its
        // other end too.
        if (release_ >= 0) {
            ssize_t n = write(release_, "x", 1);
            (void)n;
            close(release_);
        }
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Runs f in a child process and waits for it up to limit_ms: its result,
// or -1 when it did not exit in time (it is then ended).
int in_child_within(int limit_ms, const std::function<uint32_t()> &f)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit((int)f() & 0xff);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    if (got == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// While a writer holds the lock of one file of etc (for up to 30 s), a
// writer of another file there ends well within a third of that, whatever
// the two writers are and whether the files are there. A writer of the
// held file, by its name or through a link, waits, and sets its key once
// the holder lets go. Before the mend the lock was the folder's: every
// writer of etc waited for the holder.
TEST(Properties, AWriterOfOneFileDoesNotWaitForAWriterOfAnother)
{
    ScratchDir dir;
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    const std::string agent = dir.file("etc/agent.properties");
    const std::string other = dir.file("etc/other.properties");
    const std::string fresh = dir.file("etc/new.properties");
    const std::string link = dir.file("etc/link.properties");
    ASSERT_EQ(0, symlink("agent.properties", link.c_str()));
    struct Row {
        std::string held;    // the file whose lock is held
        const Writer *writer;
        std::string written; // the name written
        bool waits;          // the same file: the writer waits for the holder
    } rows[] = {
        {agent, &kByName, other, false}, {agent, &kStream, other, false}, {agent, &kEditor, other, false},
        {agent, &kByName, fresh, false}, {other, &kMerge, agent, false},  {fresh, &kByName, other, false},
        {fresh, &kMerge, agent, false},  {agent, &kByName, link, true},   {link, &kEditor, agent, true},
        {fresh, &kByName, fresh, true},
    };
    for (const Row &r : rows) {
        const std::string name = std::string(r.writer->name) + " of " + r.written + ", " + r.held + " held";
        for (const std::string &f : {agent, other})
            write_file(f, "a=1\n");
        std::filesystem::remove(fresh);
        auto holder = std::make_unique<LockHolder>(r.held, true);
        ASSERT_TRUE(holder->held()) << name;
        int rc;
        if (!r.waits) {
            rc = in_child_within(10000, [&] { return r.writer->set(r.written, "key"); });
        } else {
            pid_t pid = fork();
            if (pid == 0)
                _exit((int)r.writer->set(r.written, "key") & 0xff);
            usleep(500000);
            int status = 0;
            pid_t early = waitpid(pid, &status, WNOHANG);
            EXPECT_EQ(0, early) << name << ": did not wait for the holder";
            holder.reset();
            if (early == 0) {
                ASSERT_EQ(pid, waitpid(pid, &status, 0)) << name;
            }
            rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        EXPECT_EQ(0, rc) << name;
        EXPECT_EQ(1u, keys_of(read_file(r.written)).count("key")) << name;
    }
    unsetenv("FCM_ROOT");
}

// Writers that find no file make it one at a time: in processes or
// threads of their own, at once, every key set is in the file made, and
// nothing is left beside it.
TEST(Properties, WritersOfAMissingFileAtOnceKeepEachOthersKeys)
{
    const int kWriters = 4, kRounds = 30;
    ScratchDir dir;
    const std::string p = dir.file("agent.properties");
    struct Runner {
        const char *name;
        std::function<bool(const std::vector<std::function<bool()>> &)> run;
    } runners[] = {
        {"processes", run_at_once},
        {"threads",
         [](const std::vector<std::function<bool()>> &jobs) {
             std::vector<char> ok(jobs.size(), 0);
             std::vector<std::thread> threads;
             for (size_t i = 0; i < jobs.size(); i++)
                 threads.emplace_back([&, i] { ok[i] = jobs[i]() ? 1 : 0; });
             for (std::thread &t : threads)
                 t.join();
             return std::count(ok.begin(), ok.end(), 1) == (long)jobs.size();
         }},
    };
    for (const Runner &runner : runners) {
        size_t lost = 0;
        for (int round = 0; round < kRounds; round++) {
            std::filesystem::remove(p);
            std::vector<std::function<bool()>> jobs;
            for (int w = 0; w < kWriters; w++)
                jobs.push_back([&, w] { return kByName.set(p, "k" + std::to_string(w)) == 0; });
            EXPECT_TRUE(runner.run(jobs)) << runner.name << ": a call failed in round " << round;
            std::set<std::string> have = keys_of(read_file(p));
            lost += kWriters - have.size();
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()), {})) << runner.name;
        }
        EXPECT_EQ(0u, lost) << runner.name << ": " << lost << " keys lost";
    }
}

// The editor and the merge through a link at the name change the file it
// resolves to and keep its mode, as the two setters do.
TEST(Properties, EditorAndMergeThroughALinkChangeItsTarget)
{
    ScratchDir dir;
    setenv("FCM_ROOT", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("etc"));
    std::filesystem::create_directories(dir.file("real"));
    const std::string target = dir.file("real/agent.properties");
    const std::string link = dir.file("etc/agent.properties");
    ASSERT_EQ(0, symlink("../real/agent.properties", link.c_str()));
    struct Row {
        const char *name;
        std::function<uint32_t()> call;
        std::string after;
    } rows[] = {
        {"entry editor", [&] { return kEditor.set(link, "key"); }, "a=0\nkey=v\n"},
        {"merge",
         [&] {
             write_file(dir.file("etc/agent.properties.orig"), "key=o\n");
             return MergePropertiesFiles();
         },
         "key=o\na=0\n"},
    };
    for (const Row &r : rows) {
        write_file(target, "a=0\nkey=1\n");
        ASSERT_EQ(0, chmod(target.c_str(), 0640));
        EXPECT_EQ(0u, r.call()) << r.name;
        EXPECT_EQ(r.after, read_file(target)) << r.name;
        struct stat st;
        ASSERT_EQ(0, lstat(link.c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << r.name;
        ASSERT_EQ(0, stat(target.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777) << r.name;
    }
    unsetenv("FCM_ROOT");
}

// An empty value leaves no line of the key for either reader, wherever
// its lines stand. Before the mend only the first went, and both readers
// then answered the second.
TEST(Properties, EntryEditorEmptyValueLeavesNoLineOfTheKey)
{
    struct Row {
        const char *name;
        std::string before, after;
    } rows[] = {
        {"two lines", "alias.key=first\nalias.key=second\n", ""},
        {"lines apart", "a=1\nalias.key=first\nb=2\nalias.key=second\r\nc=3\n", "a=1\nb=2\nc=3\n"},
        {"last line unterminated", "a=1\nalias.key=first\nalias.key=second", "a=1\n"},
        {"the key as a value stays", "x=alias.key\nalias.key=v\n", "x=alias.key\n"},
    };
    ScratchDir dir;
    const std::string p = dir.file("agent.properties");
    for (const Row &r : rows) {
        write_file(p, r.before);
        FILE *f = fopen(p.c_str(), "r");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(0u, core_properties_edit(f, p.c_str(), "alias.key=")) << r.name;
        fclose(f);
        EXPECT_EQ(r.after, read_file(p)) << r.name;
        f = fopen(p.c_str(), "r");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(nullptr, PrefGetProperty(f, "alias.key")) << r.name;
        char out[CORE_PREF_VALUE_SIZE] = "none";
        EXPECT_EQ(CORE_FAIL, WEXOPrefGetProperty(f, "alias.key", out)) << r.name;
        EXPECT_STREQ("none", out) << r.name;
        fclose(f);
    }
}

// A field of /proc/self/status in KiB.
long status_kib(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    return -1;
}

// The memory the editor takes for a file of a million short lines (10 MB),
// in a child of its own: its peak resident size grows by at most three
// times the file. Before the mend a node of 272 bytes per line took more
// than 50 times the file under the sanitizers.
TEST(Properties, EntryEditorMemoryWithinAFewTimesTheFile)
{
    ScratchDir dir;
    const std::string p = dir.file("agent.properties");
    {
        std::string text;
        for (int i = 0; i < 1000000; i++)
            text += "k" + std::to_string(i) + "=1\n";
        write_file(p, text);
    }
    const long file_kib = (long)(std::filesystem::file_size(p) / 1024);
    int out[2];
    ASSERT_EQ(0, pipe(out));
    pid_t pid = fork();
    if (pid == 0) {
        // A new process's peak starts at its resident size.
        long before = status_kib("VmHWM:");
        FILE *f = fopen(p.c_str(), "r");
        long got[2] = {f != nullptr ? (long)core_properties_edit(f, p.c_str(), "k5=2") : -1, 0};
        got[1] = status_kib("VmHWM:") - before;
        ssize_t n = write(out[1], got, sizeof(got));
        _exit(n == (ssize_t)sizeof(got) ? 0 : 1);
    }
    close(out[1]);
    long got[2] = {-1, -1};
    ssize_t n = read(out[0], got, sizeof(got));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_EQ((ssize_t)sizeof(got), n);
    EXPECT_EQ(0, got[0]);
    EXPECT_LE(got[1], 3 * file_kib) << "the editor's peak grew by " << got[1] << " KiB for a file of " << file_kib
                                    << " KiB";
    std::ifstream in(p);
    std::string line;
    for (int i = 0; i < 6 && std::getline(in, line); i++) {
    }
    EXPECT_EQ("k5=2", line);
}

TEST(Properties, AliasEntryNamesItsAdapter)
{
    CoreDevice *d = make_device(5);
    d->DevicePortProperty.WWPN[0] = 0xab;
    capture([&] { AddDeviceToDeviceList(d); });
    const char *entry = "adapter.wwpn.ab:11:12:13:14:15:16:05.name=x";
    EXPECT_EQ(5u, GetAdapterNumberFromWWPNString(entry));
    EXPECT_EQ(CORE_FAIL, GetAdapterNumberFromWWNNString(entry));
    EXPECT_EQ(CORE_FAIL, GetAdapterNumberFromWWPNString("short.name=x"));
    capture([] { RemoveAllDevicesFromDeviceList(); });
}

class Merge : public testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        setenv("FCM_ROOT", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("etc"));
    }
    void TearDown() override { unsetenv("FCM_ROOT"); }
};

TEST_F(Merge, OlderCopyWinsAndNewKeysStay)
{
    write_file(dir.file("etc/agent.properties"), "node.a=new\nnode.ab=5\nnode.c = 7\nnode.x=1\n");
    write_file(dir.file("etc/agent.properties.orig"), "node.a=old\nnode.c=9\nnode.xy=2\n");
    EXPECT_EQ(0u, MergePropertiesFiles());
    EXPECT_EQ("node.a=old\nnode.c=9\nnode.xy=2\nnode.ab=5\nnode.x=1\n", read_file(dir.file("etc/agent.properties")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("etc/agent.properties.orig")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("etc/agent.properties.temp")));
}

// The current file first=1, second=2, the row's line, last=9 merged with
// an older copy second=0: the older copy's keys win, every other line of
// the current file stays byte for byte.
TEST_F(Merge, KeepsEveryOtherLineWhole)
{
    using namespace std::string_literals;
    struct Row {
        const char *name;
        std::string line;
        bool kept;
    } rows[] = {
        {"NUL in a line", "nul=a\0b"s, true},
        {"long line", "long=" + std::string(600, 'x'), true},
        {"key past 511 bytes", "pad=" + std::string(507, 'x') + "second=5", true},
        {"CR LF", "crlf=1\r", true},
        {"longer key", "secondx=5", true},
        {"the older copy's key", "second=5", false},
        {"the key with a blank", "second =5", false},
    };
    std::string cur = dir.file("etc/agent.properties");
    for (const Row &r : rows) {
        write_file(cur, "first=1\nsecond=2\n" + r.line + "\nlast=9\n");
        write_file(dir.file("etc/agent.properties.orig"), "second=0\n");
        EXPECT_EQ(0u, MergePropertiesFiles()) << r.name;
        EXPECT_EQ("second=0\nfirst=1\n" + (r.kept ? r.line + "\n" : "") + "last=9\n", read_file(cur)) << r.name;
    }
    // An older copy without its last line feed: the merged lines start on
    // a line of their own.
    write_file(cur, "first=1\nlast=9\n");
    write_file(dir.file("etc/agent.properties.orig"), "second=0");
    EXPECT_EQ(0u, MergePropertiesFiles());
    EXPECT_EQ("second=0\nfirst=1\nlast=9\n", read_file(cur));
}

// A FIFO at either of the merge's names is refused at once, and the files
// stay as they were. What stands at the name the merge once made its new
// file at (etc/agent.properties.temp) is not in the way: its new file is
// one of its own beside the file it replaces.
TEST_F(Merge, AFifoAtANameIsRefused)
{
    struct Row {
        const char *name;
        bool fifo; // else a folder
        uint32_t rc;
    } rows[] = {
        {"etc/agent.properties", true, CORE_FAIL},
        {"etc/agent.properties.orig", true, CORE_FAIL},
        {"etc/agent.properties.temp", true, 0},
        {"etc/agent.properties.temp", false, 0},
    };
    for (const Row &r : rows) {
        write_file(dir.file("etc/agent.properties"), "node.a=new\n");
        write_file(dir.file("etc/agent.properties.orig"), "node.b=old\n");
        std::filesystem::remove(dir.file(r.name));
        if (r.fifo) {
            ASSERT_EQ(0, mkfifo(dir.file(r.name).c_str(), 0600)) << r.name;
        } else {
            std::filesystem::create_directories(dir.file(r.name));
        }
        // Before the mend open() waited for ever for the FIFO's other end;
        // 10 s is room for a loaded machine.
        uint32_t rc = 1;
        within_seconds(10, "MergePropertiesFiles with a FIFO", [&] { rc = MergePropertiesFiles(); });
        EXPECT_EQ(r.rc, rc) << r.name;
        struct stat st;
        ASSERT_EQ(0, lstat(dir.file(r.name).c_str(), &st)) << r.name;
        EXPECT_TRUE(r.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) << r.name;
        std::filesystem::remove(dir.file(r.name));
        if (std::string(r.name) != "etc/agent.properties") {
            EXPECT_EQ(r.rc == 0 ? "node.b=old\nnode.a=new\n" : "node.a=new\n", read_file(dir.file("etc/agent.properties")))
                << r.name;
        }
    }
}

TEST_F(Merge, FailuresKeepBothFiles)
{
    EXPECT_EQ(CORE_FAIL, MergePropertiesFiles());
    write_file(dir.file("etc/agent.properties"), "node.a=new\n");
    EXPECT_EQ(CORE_FAIL, MergePropertiesFiles());
    write_file(dir.file("etc/agent.properties.orig"), "node.b=old\n");
    // The merged file cannot be written: no file may grow beyond 8 bytes.
    EXPECT_EQ(0, in_child(0, [] {
                  signal(SIGXFSZ, SIG_IGN);
                  struct rlimit rl = {8, 8};
                  setrlimit(RLIMIT_FSIZE, &rl);
                  return MergePropertiesFiles() == CORE_FAIL ? 0u : 1u;
              }));
    EXPECT_EQ("node.a=new\n", read_file(dir.file("etc/agent.properties")));
    EXPECT_EQ("node.b=old\n", read_file(dir.file("etc/agent.properties.orig")));
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.file("etc")), {}));
}

} // namespace
