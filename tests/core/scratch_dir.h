// A scratch directory under /tmp, removed with everything in it when the
// object goes, and whole-file reads: shared by the library's test layers.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ScratchDir {
  public:
    explicit ScratchDir(const std::string &prefix = "core_tests")
    {
        std::string tmpl = "/tmp/" + prefix + ".XXXXXX";
        const char *d = mkdtemp(tmpl.data());
        path_ = d ? d : "";
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &rel) const { return path_ + "/" + rel; }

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
