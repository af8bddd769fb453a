// Helpers of the management API tests: a scratch root behind the path
// seam, file reading and the library log's lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelta.h"

// A temporary directory with etc/ and var/tmp/, made the root of every
// fixed path for the life of the object.
class ScratchRoot {
  public:
    ScratchRoot()
    {
        char tmpl[] = "/tmp/zelta_tests.XXXXXX";
        const char *d = mkdtemp(tmpl);
        path_ = d ? d : "";
        std::filesystem::create_directories(path_ + "/etc");
        std::filesystem::create_directories(path_ + "/var/tmp");
        setenv("FCM_ROOT", path_.c_str(), 1);
    }
    ~ScratchRoot()
    {
        unsetenv("FCM_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string &rel) const { return path_ + rel; }

  private:
    std::string path_;
};

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        out.push_back(line);
    return out;
}
