// NVRAM text files: the template path, the saved text, the save and load
// round trip through the simulated ports, and the file rules.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "nvram_files_fixture.h"

class NvramText : public NvramFiles {};

TEST_F(NvramText, TemplatePathByIdsAndChipKindWithDefaultFallback)
{
    CoreDevice *d = open_dev(K12);
    char p[260];
    // Missing adapter-specific files fall back to the default name.
    EXPECT_EQ(FindNVRAMDir(d, p, sizeof p, 0x1234, ZASTREL_PCI_VENDOR_ID), 1u);
    EXPECT_EQ(std::string(p), install_ + "/data/default_nvramk2.dat");
    write(install_ + "/data/x1234_nvramk2.dat", "x");
    EXPECT_EQ(FindNVRAMDir(d, p, sizeof p, 0x1234, ZASTREL_PCI_VENDOR_ID), 0u);
    EXPECT_EQ(std::string(p), install_ + "/data/x1234_nvramk2.dat");
    write(install_ + "/data/x1137x00ab_nvramk2.dat", "x");
    EXPECT_EQ(FindNVRAMDir(d, p, sizeof p, 0x00ab, 0x1137), 0u);
    EXPECT_EQ(std::string(p), install_ + "/data/x1137x00ab_nvramk2.dat");
    // Chip kind 10 uses its own default name.
    CoreDevice *k10 = open_as(0x5432);
    if (CoreGetKZPType(k10) == 10) {
        EXPECT_EQ(FindNVRAMDir(k10, p, sizeof p, 1, 2), 1u);
        EXPECT_EQ(std::string(p), install_ + "/data/default_nvramk1a.dat");
    }
    EXPECT_EQ(FindNVRAMDir(nullptr, p, sizeof p, 1, 2), 0u);
}

TEST_F(NvramText, SavedTextFollowsTheTemplate)
{
    CoreDevice *d = open_dev(K12);
    list_dev(d);
    std::string out = path("saved.txt");
    ASSERT_EQ(SaveSingleAdapterNVRAMToFile(d, out.c_str()), 0u);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text = slurp(out);
    std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> tmpl = lines_of(slurp(install_ + "/data/default_nvramk2.dat"));
    ASSERT_EQ(lines.size(), tmpl.size());
    EXPECT_EQ(lines[0], tmpl[0]); // comments copied
    EXPECT_EQ(lines[4], "NVRAM signature [\"4\"]= \"KZP \"\r\n");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frame Size [0-65535]= " +
                                                       std::to_string(get(d, d->DeviceCurrentNVRAM, 19)) + "\r\n"),
              lines.end());
    // A zero 8-byte string is seven blanks.
    std::string def = def_file({"Empty name text [\"8\"]= \"ZZZZZZZZ\""}, 8);
    write(install_ + "/data/t8.dat", def);
    uint8_t img[512] = {0};
    std::string o2 = path("t8.txt");
    ASSERT_EQ(DumpNVRAMtoFile(img, 512, (install_ + "/data/t8.dat").c_str(), o2.c_str(), 0, 0, 1), 0u);
    EXPECT_EQ(lines_of(slurp(o2))[1], "Empty name text [\"8\"]= \"       \"\r\n");
    // The dump stops before a field passes the image size.
    std::string o3 = path("t8b.txt");
    EXPECT_EQ(DumpNVRAMtoFile(img, 256, (install_ + "/data/t8.dat").c_str(), o3.c_str(), 0, 0, 1), 13u);
    EXPECT_NE(access(o3.c_str(), F_OK), 0);
}

TEST_F(NvramText, ExistingFilesAndLinksAreNeverWritten)
{
    CoreDevice *d = open_dev(K12);
    list_dev(d);
    std::string existing = path("exists.txt"), target = path("target.txt"), link = path("link.txt");
    write(existing, "keep");
    write(target, "target");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(SaveSingleAdapterNVRAMToFile(d, existing.c_str()), 1u);
    EXPECT_EQ(SaveSingleAdapterNVRAMToFile(d, link.c_str()), 1u);
    EXPECT_EQ(slurp(existing), "keep");
    EXPECT_EQ(slurp(target), "target");
    // A relative name is taken against the working directory.
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(std::filesystem::path(existing).parent_path().c_str()), 0);
        uint32_t rc = SaveSingleAdapterNVRAMToFile(d, "relative.txt");
        ASSERT_EQ(chdir(cwd), 0);
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(access(path("relative.txt").c_str(), F_OK), 0);
    }
    // Both templates missing: 1 and no file.
    std::filesystem::remove(install_ + "/data/default_nvramk2.dat");
    std::string none = path("none.txt");
    EXPECT_EQ(SaveSingleAdapterNVRAMToFile(d, none.c_str()), 1u);
    EXPECT_NE(access(none.c_str(), F_OK), 0);
    EXPECT_EQ(SaveSingleAdapterNVRAMToFile(nullptr, none.c_str()), 8u);
}

TEST_F(NvramText, SaveEditLoadChangesOnlyThatField)
{
    CoreDevice *d = open_dev(K12);
    list_dev(d);
    std::vector<uint8_t> img = stored(d);
    set(d, img.data(), 19, 1024);
    set(d, img.data(), 21, 200);
    set_name(d, img.data(), 24, "21:00:00:0a:f5:c1:02:00");
    store(d, img);
    std::string out = path("port.txt");
    ASSERT_EQ(SaveSingleAdapterNVRAMToFile(d, out.c_str()), 0u);
    std::string text = slurp(out);
    size_t at = text.find("Execution Throttle [0-65535]= 200\r\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, strlen("Execution Throttle [0-65535]= 200"), "Execution Throttle [0-65535]= 321");
    std::string edited = path("edited.txt");
    write(edited, text);
    std::vector<uint8_t> before = stored(d);
    ASSERT_EQ(UpdateAdapterNVRAMFromFile(d, edited.c_str()), 0u);
    std::vector<uint8_t> after = stored(d);
    EXPECT_EQ(get(d, after.data(), 21), 321u);
    EXPECT_EQ(get(d, after.data(), 19), 1024u);
    for (size_t i = 0; i < 508; i++) {
        if (i != 14 && i != 15) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(word_sum(after.data(), 512), 0u);

    // The port name comes from the initial image, the boot entries from
    // the current one, not from the file.
    set_name(d, d->DeviceCurrentNVRAM, 72, "50:0a:f5:c1:00:00:a0:01");
    set_name(d, d->DeviceInitialNVRAM, 24, "21:00:00:0a:f5:c1:02:99");
    ASSERT_EQ(UpdateAdapterNVRAMFromFile(d, edited.c_str()), 0u);
    after = stored(d);
    EXPECT_EQ(name_of(d, after.data(), 24), "21:00:00:0a:f5:c1:02:99");
    EXPECT_EQ(name_of(d, after.data(), 72), "50:0a:f5:c1:00:00:a0:01");
    EXPECT_EQ(get(d, after.data(), 21), 321u);

    // A wrong subsystem device id: 5 and nothing written.
    std::string wrong = text;
    at = wrong.find("PCI subsystem device ID [0-65535]= ");
    ASSERT_NE(at, std::string::npos);
    size_t eol = wrong.find("\r\n", at);
    wrong.replace(at, eol - at, "PCI subsystem device ID [0-65535]= " + std::to_string(cfg_ssdid(d) + 1));
    std::string bad = path("bad.txt");
    write(bad, wrong);
    std::vector<uint8_t> now = stored(d);
    EXPECT_EQ(UpdateAdapterNVRAMFromFile(d, bad.c_str()), 5u);
    EXPECT_EQ(stored(d), now);

    // A value wider than its field would spill into the next one: invalid
    // data, and nothing written.
    std::string wide = text;
    at = wide.find("Operation Mode [0-15]= ");
    ASSERT_NE(at, std::string::npos);
    eol = wide.find("\r\n", at);
    wide.replace(at, eol - at, "Operation Mode [0-15]= 16");
    write(bad, wide);
    EXPECT_EQ(UpdateAdapterNVRAMFromFile(d, bad.c_str()), 15u);
    EXPECT_EQ(stored(d), now);
}

TEST_F(NvramText, LoadsReadOnlyRegularFilesOfBoundedSize)
{
    CoreDevice *d = open_dev(K12);
    list_dev(d);
    std::string out = path("port.txt");
    ASSERT_EQ(SaveSingleAdapterNVRAMToFile(d, out.c_str()), 0u);
    std::string link = path("link.txt");
    ASSERT_EQ(symlink(out.c_str(), link.c_str()), 0);
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string big = path("big.txt");
    write(big, slurp(out) + std::string(70 * 1024, ';'));
    std::vector<uint8_t> now = stored(d);
    for (const std::string &p : {link, fifo, big, path("missing"), std::string("rel.txt")})
        EXPECT_EQ(UpdateAdapterNVRAMFromFile(d, p.c_str()), 1u) << p;
    EXPECT_EQ(stored(d), now);
    EXPECT_EQ(UpdateAdapterNVRAMFromFile(d, out.c_str()), 0u);
}

TEST_F(NvramText, SavesAndLoadsOnTwoThreads)
{
    CoreDevice *a = open_dev(K12);
    CoreDevice *b = open_dev(K8);
    list_dev(a);
    list_dev(b);
    std::string first = path("first.txt");
    ASSERT_EQ(SaveNVRAMToFile(a, first.c_str()), 0u);
    std::string expected = slurp(first);
    std::string load = path("load.txt");
    ASSERT_EQ(SaveNVRAMToFile(b, load.c_str()), 0u);
    std::atomic<int> bad_saves{0}, bad_loads{0};
    std::thread saver([&] {
        for (int i = 0; i < 30; i++) {
            std::string p = path("s" + std::to_string(i) + ".txt");
            if (SaveNVRAMToFile(a, p.c_str()) != 0 || slurp(p) != expected)
                bad_saves++;
        }
    });
    std::thread loader([&] {
        for (int i = 0; i < 30; i++)
            if (cfg_load_nvram_file(b, load.c_str(), 0) != 0)
                bad_loads++;
    });
    saver.join();
    loader.join();
    EXPECT_EQ(bad_saves.load(), 0);
    EXPECT_EQ(bad_loads.load(), 0);
}

TEST_F(NvramText, DumpToFileFailsOnAShortWrite)
{
    uint8_t buf[4096];
    memset(buf, 0x5A, sizeof buf);
    std::string p = path("dump.bin");
    ASSERT_EQ(DumpToFile(nullptr, buf, sizeof buf, p.c_str()), 0u);
    EXPECT_EQ(buf[4095], 0x5A);
    std::string q = path("check.bin");
    EXPECT_EQ(NVRAMFileCheck(0, buf, sizeof buf, q.c_str()), 0u);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {100, 100};
        setrlimit(RLIMIT_FSIZE, &rl);
        uint8_t b2[4096];
        memset(b2, 1, sizeof b2);
        uint32_t r1 = DumpToFile(nullptr, b2, sizeof b2, (p + "2").c_str());
        uint32_t r2 = NVRAMFileCheck(0, b2, sizeof b2, (q + "2").c_str());
        _exit(r1 == 1 && r2 == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
