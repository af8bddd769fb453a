// The registration of the access library in the real /etc/hba.conf for a
// test: the file saved, rewritten with our line under the lock the SNIA
// tests share, and put back whatever happens (a copy beside it survives a
// crash and is restored by the next run).
#pragma once

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fcm/zastrel_ids.h"

namespace hba_conf {

inline const char *kConf = "/etc/hba.conf";
inline const char *kSaved = "/etc/hba.conf.snia-test-saved";
inline const char *kLock = "/tmp/snia-test-hba-conf.lock";

inline bool read_file(const std::string &path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// Replaces path with text in one rename, keeping the mode.
inline bool write_file(const std::string &path, const std::string &text, mode_t mode)
{
    std::string tmp = path + ".snia-test-tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && fchmod(fd, mode) == 0 &&
              fsync(fd) == 0;
    close(fd);
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// The registration of /etc/hba.conf: saved, rewritten with our line and
// put back.
class HbaConf {
public:
    bool take()
    {
        lock_fd_ = open(kLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX) != 0)
            return false;
        std::string saved;
        if (read_file(kSaved, &saved)) { // left by a run that did not finish
            if (!write_file(kConf, saved, 0644))
                return false;
            unlink(kSaved);
        }
        struct stat st;
        existed_ = stat(kConf, &st) == 0;
        mode_ = existed_ ? (st.st_mode & 07777) : 0644;
        if (existed_ && !read_file(kConf, &original_))
            return false;
        return write_file(kSaved, original_, 0600);
    }

    bool register_library(const std::string &lib)
    {
        std::istringstream in(original_);
        std::string line, text;
        while (std::getline(in, line)) {
            size_t at = line.find_first_not_of(" \t");
            if (at != std::string::npos && line.compare(at, strlen(ZASTREL_HBA_LIBRARY_NAME),
                                                        ZASTREL_HBA_LIBRARY_NAME) == 0)
                continue;
            text += line + "\n";
        }
        text += std::string(ZASTREL_HBA_LIBRARY_NAME) + "\t" + lib + "\n";
        changed_ = true;
        return write_file(kConf, text, mode_);
    }

    void restore()
    {
        if (changed_) {
            if (existed_) {
                EXPECT_TRUE(write_file(kConf, original_, mode_));
            } else {
                unlink(kConf);
            }
            changed_ = false;
        }
        unlink(kSaved);
    }

    ~HbaConf()
    {
        restore();
        if (lock_fd_ >= 0)
            close(lock_fd_);
    }

private:
    int lock_fd_ = -1;
    bool existed_ = false;
    bool changed_ = false;
    mode_t mode_ = 0644;
    std::string original_;
};

} // namespace hba_conf
