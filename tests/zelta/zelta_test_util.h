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

#include "scratch_dir.h"
#include "zelta.h"

// A temporary directory with etc/ and var/tmp/, made the root of every
// fixed path for the life of the object.
class ScratchRoot {
  public:
    ScratchRoot()
    {
        std::filesystem::create_directories(dir_.file("etc"));
        std::filesystem::create_directories(dir_.file("var/tmp"));
        setenv("FCM_ROOT", dir_.path().c_str(), 1);
    }
    ~ScratchRoot() { unsetenv("FCM_ROOT"); }
    std::string file(const std::string &rel) const { return dir_.path() + rel; }

  private:
    ScratchDir dir_{"zelta_tests"};
};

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
