// Files named to the library: anything but a regular file is refused at
// once (a FIFO never makes a reader wait), a link is never followed, and a
// relative name is taken against the working directory, for reads and for
// new files alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../cli/state/option_state.h"
#include "core.h"
#include "reqfile.h"

extern "C" uint32_t validateOptionROMFile(const char *path, uint8_t *buffer, int32_t *max_size);
extern "C" uint32_t ParseArgumentsFromFile(void);

namespace {

class RequestFiles : public ::testing::Test {
protected:
    std::string dir_, cwd_;
    void SetUp() override
    {
        char tmpl[] = "/tmp/reqfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        std::ofstream(dir_ + "/plain.bin") << "abc";
        ASSERT_EQ(0, mkfifo((dir_ + "/fifo").c_str(), 0600));
        ASSERT_EQ(0, symlink((dir_ + "/plain.bin").c_str(), (dir_ + "/link").c_str()));
        sock_ = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock_, 0);
        struct sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "%s/sock", dir_.c_str());
        ASSERT_EQ(0, bind(sock_, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
        // A reader that waits on the FIFO ends the test program.
        alarm(30);
    }
    void TearDown() override
    {
        alarm(0);
        if (chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
        close(sock_);
        std::filesystem::remove_all(dir_);
    }
    int sock_ = -1;
};

TEST_F(RequestFiles, OnlyARegularFileOpensAndNeverThroughALink)
{
    const struct {
        std::string path;
        bool opens;
    } kCases[] = {
        {dir_ + "/plain.bin", true}, {dir_ + "/fifo", false}, {dir_ + "/sock", false},
        {"/dev/null", false},        {dir_, false},           {dir_ + "/link", false},
        {dir_ + "/none", false},     {"", false},             {dir_ + "/bad\nname", false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.path);
        FILE *f = core_open_request_file(c.path.c_str());
        EXPECT_EQ(c.opens, f != nullptr);
        if (f != nullptr) {
            // The stream blocks again: a plain read gets the whole file.
            char b[8] = {0};
            EXPECT_EQ(3u, fread(b, 1, sizeof b, f));
            EXPECT_EQ(0, fcntl(fileno(f), F_GETFL) & O_NONBLOCK);
            fclose(f);
        }
        int fd = core_open_request_fd(c.path.c_str());
        EXPECT_EQ(c.opens, fd >= 0);
        if (fd >= 0)
            close(fd);
    }
    EXPECT_EQ(nullptr, core_open_request_file(nullptr));
}

TEST_F(RequestFiles, ReadersRefuseAFifoAtOnceWithTheirFileError)
{
    std::string fifo = dir_ + "/fifo";
    uint8_t buffer[16];
    int32_t max = sizeof buffer;
    EXPECT_EQ(1u, validateOptionROMFile(fifo.c_str(), buffer, &max));
    uint32_t size = 0;
    EXPECT_EQ(1u, getFileSize(fifo.c_str(), &size));
    EXPECT_EQ(0u, getFileSize((dir_ + "/plain.bin").c_str(), &size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(1u, isFileExists(fifo.c_str())); // it is there, and the probe does not wait
    snprintf(FileName, sizeof FileName, "%s", fifo.c_str());
    EXPECT_EQ(1u, ParseArgumentsFromFile());
    FileName[0] = '\0';
}

TEST_F(RequestFiles, RelativeNamesAreTakenAgainstTheWorkingDirectory)
{
    ASSERT_EQ(0, chdir(dir_.c_str()));
    FILE *f = core_open_request_file("plain.bin");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_EQ(nullptr, core_open_request_file("fifo"));
    EXPECT_EQ(nullptr, core_open_request_file("link"));
    std::filesystem::create_directories(dir_ + "/sub");
    int fd = core_create_request_file("sub/../made.dat");
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(0, lstat((dir_ + "/made.dat").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // A save never overwrites and never follows a link.
    EXPECT_LT(core_create_request_file("made.dat"), 0);
    EXPECT_LT(core_create_request_file("link"), 0);
    std::ifstream in(dir_ + "/plain.bin");
    EXPECT_EQ("abc", std::string(std::istreambuf_iterator<char>(in), {}));
}

} // namespace
