// A program that runs one command and returns from main: the process ends
// cleanly, with nothing of the command still running while the libraries'
// objects are destroyed. Run several times, since an ending that races a
// thread does not fail every time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "cli_fixture.h"

extern char **environ;

namespace {

class RunAndReturn : public CliTest {
protected:
    struct Ended {
        int status = -1;
        std::string out, err;
    };

    // The program over these arguments, its output and errors in files.
    Ended run_program(const std::vector<std::string> &args)
    {
        std::vector<std::string> store = {CLI_RUN_AND_RETURN};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &s : store)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        std::string out = dir_ + "/program.out", err = dir_ + "/program.err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The program's event database takes this test's semaphore, not the machine's.
        setenv("CLI_PROBE_DB_SEMKEY", std::to_string(semkey_).c_str(), 1);
        pid_t pid = -1;
        Ended e;
        EXPECT_EQ(0, posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&fa);
        unsetenv("CLI_PROBE_DB_SEMKEY");
        // A program that hangs at its end is ended here, after a generous wait.
        for (int waited = 0; pid > 0 && waitpid(pid, &e.status, WNOHANG) == 0; waited++) {
            if (waited == 1200) {
                kill(pid, SIGKILL);
                waitpid(pid, &e.status, 0);
                ADD_FAILURE() << "the program did not end within 120 s";
                break;
            }
            usleep(100000);
        }
        e.out = read_file(out);
        e.err = read_file(err);
        return e;
    }
};

TEST_F(RunAndReturn, ACommandThatOpensTheAdaptersEndsCleanly)
{
    // The start-up loads the SNIA library, which reads the /etc/hba.conf of
    // the test's own host (the program runs in it too).
    use(fixture("core-adapters-sim.json"));
    std::string file = dir_ + "/args";
    std::ofstream(file, std::ios::binary) << "-g";
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-f", file}, {"-g"}}) {
        for (int i = 0; i < 5; i++) {
            Ended e = run_program(args);
            ASSERT_TRUE(WIFEXITED(e.status)) << "run " << i << " ended by signal\n" << e.err;
            EXPECT_EQ(0, WEXITSTATUS(e.status)) << "run " << i << "\n" << e.err;
            EXPECT_EQ(std::string::npos, e.err.find("Sanitizer")) << e.err;
            // The command's output (discarded by the library's empty print
            // function) is all the program would show: none of the log lines.
            EXPECT_EQ("", e.out) << "run " << i;
        }
    }
}

// A program that opens an adapter through the device-management API and
// returns with it open: the access library stops its event thread as the
// process ends.
TEST_F(RunAndReturn, AnAdapterLeftOpenEndsCleanly)
{
    use(fixture("core-adapters-sim.json"));
    setenv("CLI_PROBE_SD_OPEN", "1", 1);
    for (int i = 0; i < 5; i++) {
        Ended e = run_program({});
        ASSERT_TRUE(WIFEXITED(e.status)) << "run " << i << " ended by signal\n" << e.err;
        EXPECT_EQ(0, WEXITSTATUS(e.status)) << "run " << i << "\n" << e.err;
        EXPECT_EQ(std::string::npos, e.err.find("Sanitizer")) << e.err;
    }
    unsetenv("CLI_PROBE_SD_OPEN");
}

} // namespace
