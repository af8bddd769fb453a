// Terminal modes, key reads, the user name entry and the menu control file.
#include <fcntl.h>
#include <termios.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

#include "test_util.h"

namespace {

// Standard input replaced by a pipe (or a pseudo-terminal) for one test.
class Stdin : public testing::Test {
  protected:
    int saved = -1;
    int writer = -1;
    void SetUp() override { saved = dup(0); }
    void TearDown() override
    {
        if (writer >= 0)
            close(writer);
        dup2(saved, 0);
        close(saved);
    }
    void use_pipe()
    {
        int p[2];
        ASSERT_EQ(0, pipe(p));
        dup2(p[0], 0);
        close(p[0]);
        writer = p[1];
    }
    void use_pty()
    {
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m, 0);
        ASSERT_EQ(0, grantpt(m));
        ASSERT_EQ(0, unlockpt(m));
        int s = open(ptsname(m), O_RDWR | O_NOCTTY);
        ASSERT_GE(s, 0);
        dup2(s, 0);
        close(s);
        writer = m;
    }
};

TEST_F(Stdin, KeyReadsOnAPipe)
{
    use_pipe();
    EXPECT_EQ(0u, set_tty_cooked()); // mode 0: nothing to do
    EXPECT_EQ(0, kbhit());
    std::thread later([this] {
        usleep(50000);
        (void)!write(writer, "k", 1);
    });
    EXPECT_EQ('k', kb_getc_w());
    later.join();
    EXPECT_EQ(1, write(writer, "z", 1));
    EXPECT_EQ(1, kbhit());
    EXPECT_EQ('z', kb_getc());
    close(writer);
    writer = -1;
    EXPECT_EQ(0, kb_getc()); // end of input
    EXPECT_EQ(0, kb_getc_w());
}

// The monitors' key: the byte, none waiting, or what the caller makes of
// the end of input, which keeps testing as ready.
TEST_F(Stdin, MonitorKeyTellsTheEndOfInputFromNoKey)
{
    use_pipe();
    EXPECT_EQ(CORE_NO_KEY, kb_key('q'));
    EXPECT_EQ(2, write(writer, "a\0", 2));
    EXPECT_EQ('a', kb_key('q'));
    EXPECT_EQ(CORE_NO_KEY, kb_key('q')) << "a zero byte is no key";
    close(writer);
    writer = -1;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ('q', kb_key('q'));
        EXPECT_EQ(CORE_NO_KEY, kb_key(CORE_NO_KEY));
    }
}

TEST_F(Stdin, CbreakThenCookedRestoresTheSavedSettings)
{
    use_pty();
    ASSERT_EQ(0u, get_terminfo());
    struct termios before;
    tcgetattr(0, &before);
    EXPECT_EQ(0, kbhit());
    struct termios mid;
    tcgetattr(0, &mid);
    EXPECT_EQ(0u, mid.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(0u, set_tty_cooked());
    struct termios after;
    tcgetattr(0, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
}

TEST_F(Stdin, RawThenCbreakThenCookedRestoresTheSettingsBeforeRaw)
{
    use_pty();
    struct termios before;
    ASSERT_EQ(0, tcgetattr(0, &before));
    ASSERT_EQ(0u, set_tty_raw());
    struct termios raw;
    tcgetattr(0, &raw);
    EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | IEXTEN | ISIG));
    EXPECT_EQ(0u, raw.c_iflag & (BRKINT | ICRNL | INPCK | ISTRIP | IXON));
    EXPECT_EQ(0u, raw.c_oflag & OPOST);
    EXPECT_EQ((tcflag_t)CS8, raw.c_cflag & (CSIZE | PARENB));
    EXPECT_EQ(1, raw.c_cc[VMIN]);
    EXPECT_EQ(0, raw.c_cc[VTIME]);
    // Cbreak changes the current settings and keeps what raw mode saved.
    ASSERT_EQ(0u, set_tty_cbreak());
    struct termios cbreak;
    tcgetattr(0, &cbreak);
    EXPECT_EQ(0u, cbreak.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(0u, set_tty_cooked());
    struct termios after;
    tcgetattr(0, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
}

TEST_F(Stdin, UserNameEntry)
{
    use_pty();
    std::vector<std::string> stars;
    static std::vector<std::string> *out;
    out = &stars;
    core_set_print_sinks(nullptr, [](const char *t) { out->push_back(t); });
    // Each key is typed once the entry waits for it (a key read flushes
    // what was typed before).
    auto type = [this](const char *keys) {
        return std::thread([this, keys] {
            for (const char *k = keys; *k != '\0'; k++) {
                usleep(100000);
                (void)!write(writer, k, 1);
            }
        });
    };
    std::thread t = type("bx\bb\n");
    char name[16];
    EXPECT_EQ(name, getUserName(name, sizeof(name)));
    t.join();
    EXPECT_STREQ("bb", name);
    EXPECT_EQ(4u, stars.size()); // b, x, the rub-out, b
    // An empty answer is an error, not a built-in default.
    t = type("\n");
    EXPECT_EQ(nullptr, GetPassword(name, sizeof(name)));
    t.join();
    core_set_print_sinks(nullptr, nullptr);
}

TEST(MenuControl, FileRules)
{
    ScratchDir dir;
    std::string p = dir.file("menu.cfg");
    std::ofstream(p) << "# sections\nEnable_Help=2\nenable_exit 0\nEnable_FCOE=1\nEnable_Refresh\n";
    EXPECT_EQ(0u, MC_ParseConfigFile(p.c_str()));
    auto entry = [](const char *n) -> MenuControlEntry & {
        for (MenuControlEntry &e : MenuControlList)
            if (strcmp(e.Name, n) == 0)
                return e;
        return MenuControlList[0];
    };
    EXPECT_EQ(1u, entry("Enable_Help").Loaded);
    EXPECT_EQ(0u, entry("Enable_Exit").Loaded);
    EXPECT_EQ(0u, entry("Enable_FCOE").Loaded); // no supported adapter: default 0
    EXPECT_EQ(1u, entry("Enable_Refresh").Loaded); // takes the line before's 1
    EXPECT_EQ(CORE_FAIL, MC_ParseConfigFile(dir.file("none").c_str()));
}

} // namespace
