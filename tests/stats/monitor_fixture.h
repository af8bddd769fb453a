// Fixture of the command-line monitor tests: the port-statistics fixture
// with standard input on a pipe that the test writes keys into (kept
// open, so that no key is waiting once they are read), the options table
// set per test, and helpers over the console lines and files written.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "portstats_fixture.h"
#include "stats/monitors.h"

class MonitorTest : public PortStatsTest {
protected:
    int saved_stdin_ = -1;
    int keys_ = -1;

    void SetUp() override
    {
        PortStatsTest::SetUp();
        if (HasFatalFailure())
            return;
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        saved_stdin_ = dup(0);
        ASSERT_GE(dup2(fds[0], 0), 0);
        close(fds[0]);
        keys_ = fds[1];
        options("1", "5", "N/A");
    }

    void TearDown() override
    {
        if (saved_stdin_ >= 0) {
            dup2(saved_stdin_, 0);
            close(saved_stdin_);
        }
        if (keys_ >= 0)
            close(keys_);
        PortStatsTest::TearDown();
    }

    void keys(const std::string &k) { ASSERT_EQ((ssize_t)k.size(), write(keys_, k.data(), k.size())); }

    // Standard input at its end, as a script's or a service's is.
    void end_input()
    {
        close(keys_);
        keys_ = -1;
    }

    static void options(const char *auto_poll, const char *rate, const char *log)
    {
        AddUserDataForHBAStatistics("AP", auto_poll, USER_STAT_OPTIONS);
        AddUserDataForHBAStatistics("SR", rate, USER_STAT_OPTIONS);
        AddUserDataForHBAStatistics("LF", log, USER_STAT_OPTIONS);
    }

    // The standing clock at 1700000000 again, its sleeps forgotten.
    // The standing clock at `at`: a second of its own keeps a port's reads
    // apart from those of a run before (the statistics rate holds for a
    // port, not for a device record).
    static void restart_clock(time_t at = 1700000000)
    {
        unsetenv("FCM_CLOCK");
        (void)fcm::now();
        clock_base() = at;
        set_clock(at);
    }
    static time_t &clock_base()
    {
        static time_t base = 1700000000;
        return base;
    }

    // Seconds the standing clock moved since the test set it.
    static long long slept() { return (long long)fcm::now() - (long long)clock_base(); }

    static size_t count_prefix(const std::string &prefix)
    {
        size_t n = 0;
        for (const std::string &l : lines())
            if (l.compare(0, prefix.size(), prefix) == 0)
                n++;
        return n;
    }

    static std::string file_text(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static bool exists(const std::string &path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    static std::vector<std::string> split_lines(const std::string &text)
    {
        std::vector<std::string> out;
        std::stringstream s(text);
        std::string l;
        while (std::getline(s, l))
            out.push_back(l);
        return out;
    }
};
