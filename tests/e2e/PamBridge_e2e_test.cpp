// The PAM bridge under pam_wrapper and pam_matrix: sessions of different
// accounts on one thread answer each by its own credentials, whatever the
// order, while the service's module stays loaded between them.
#include "DaemonHarness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a helper program in a child process under pam_wrapper and compares its printed lines with
// the status expected for each name and password. The fixture writes a throwaway password database
// and PAM service files; run() builds the environment and arguments, forks, waits for the child
// and hands back its lines. The test passes the same accounts in different orders, so a status
// carried over from an earlier session would show up as a wrong line.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// The helper prints this in decimal, so a refused session reads as "demo 4103" (4096 + 7).
const int kAuthErr = 0x1000 + 7; // the bridge's status for PAM_AUTH_ERR

class PamBridge : public ::testing::Test {
protected:
    std::string dir_;

    void SetUp() override
    {
        char tmpl[] = "/tmp/krbnfc-pam-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ + "/pam.d");
        // pam_matrix reads each line as name:password:service, so both accounts are valid for
        // daemonvx only.
        std::ofstream(dir_ + "/passdb") << "demo:Demo-pw1:daemonvx\nops:0ps-pw2:daemonvx\n";
        std::ofstream(dir_ + "/pam.d/daemonvx") << "auth required " FCM_PAM_MATRIX " passdb=" << dir_
                                                << "/passdb\naccount required " FCM_PAM_MATRIX " passdb=" << dir_
                                                << "/passdb\n";
        // PAM falls back to "other" for a service without its own file; denying there keeps a
        // misnamed service from passing.
        std::ofstream(dir_ + "/pam.d/other") << "auth required " FCM_PAM_DENY "\naccount required " FCM_PAM_DENY
                                                "\n";
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The helper's output lines for these sessions, run in that order.
    std::vector<std::string> run(const std::vector<std::string> &sessions)
    {
        std::vector<std::string> env;
        for (char **e = environ; *e != nullptr; e++) {
            std::string entry(*e);
            // Both variables are set anew below, and a duplicate entry could hide the new value.
            if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0)
                env.push_back(entry);
        }
        const char *asan = getenv("ASAN_OPTIONS");
        // AddressSanitizer would stop the helper because another library is preloaded ahead of its
        // runtime; inherited options are kept after the colon.
        env.push_back(std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? std::string(":") + asan : ""));
        env.push_back("LD_PRELOAD=" FCM_PAM_WRAPPER_LIB);
        env.push_back("PAM_WRAPPER=1");
        env.push_back("PAM_WRAPPER_SERVICE_DIR=" + dir_ + "/pam.d");
        env.push_back("UID_WRAPPER_DISABLE_DEEPBIND=1");
        std::vector<std::string> args = {FCM_PAM_SEQUENCE, "daemonvx", "pam_matrix.so"};
        args.insert(args.end(), sessions.begin(), sessions.end());
        std::vector<char *> argv, envp;
        // These pointers refer into the strings, so args and env must not change from here on.
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string out = dir_ + "/out";
        PamWrapperStart pamStart;
        pid_t pid = fork();
        if (pid == 0) {
            FILE *f = freopen(out.c_str(), "w", stdout);
            (void)f;
            execve(argv[0], argv.data(), envp.data());
            // Reached only if execve fails; 127 then fails the exit status check in the parent.
            _exit(127);
        }
        pamStart.started(pid);
        int st = 0;
        EXPECT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << readFile(out);
        std::vector<std::string> lines;
        std::istringstream in(readFile(out));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

} // namespace

TEST_F(PamBridge, EachSessionIsAnsweredByItsOwnCredentialsInEitherOrder)
{
    const std::string refused = std::to_string(kAuthErr);
    struct Case {
        std::vector<std::string> sessions;
        std::vector<std::string> want;
    } cases[] = {
        {{"demo:wrong", "ops:0ps-pw2"}, {"demo " + refused, "ops 0"}},
        {{"ops:0ps-pw2", "demo:wrong"}, {"ops 0", "demo " + refused}},
        {{"demo:Demo-pw1", "ops:Demo-pw1", "ops:0ps-pw2", "demo:0ps-pw2", "demo:Demo-pw1"},
         {"demo 0", "ops " + refused, "ops 0", "demo " + refused, "demo 0"}},
        {{"nobody:Demo-pw1", "demo:Demo-pw1"}, {"nobody " + refused, "demo 0"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> got = run(c.sessions);
        // The extra line is the closing "modules" count, printed after the sessions.
        ASSERT_EQ(got.size(), c.want.size() + 1);
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(got[i], c.want[i]) << c.sessions[i];
        EXPECT_NE(got.back(), "modules 0") << "the module stays loaded after the last session";
    }
}
