// Fixture of the NVRAM file tests: the configuration store fixture with an
// installation directory holding the shipped templates, and helpers that
// write definition files and read saved ones.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/nvram_def.h"
#include "config/nvram_text.h"
#include "config_fixture.h"

class NvramFiles : public ConfigTest {
protected:
    std::string install_;

    void SetUp() override
    {
        ConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        install_ = dir_ + "/install";
        ASSERT_EQ(mkdir(install_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((install_ + "/data").c_str(), 0755), 0);
        for (auto &e : std::filesystem::directory_iterator(std::string(FCM_FIXTURES) + "/../../data"))
            std::filesystem::copy_file(e.path(), install_ + "/data/" + e.path().filename().string());
        WEXOSetInstallationDir(install_.c_str(), 0);
        for (UserOptionEntry &e : NOVRAMProgOptionTable)
            e.Value = strcmp(e.Alias, "SN") == 0 ? 12345 : 0;
        g_ForceUpdate = 0;
    }

    void TearDown() override
    {
        WEXOSetInstallationDir("", 0);
        ConfigTest::TearDown();
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    static void write(const std::string &p, const std::string &text)
    {
        std::ofstream o(p, std::ios::binary);
        o << text;
    }
    static std::string slurp(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> lines_of(const std::string &text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t nl = text.find('\n', at);
            size_t end = nl == std::string::npos ? text.size() : nl + 1;
            out.push_back(text.substr(at, end - at));
            at = end;
        }
        return out;
    }

    // A definition file of the given field lines, padded with 32-bit lines
    // to fill `bytes` bytes after `used` bytes of fields.
    static std::string def_file(const std::vector<std::string> &fields, uint32_t used, uint32_t bytes = 512)
    {
        std::string t = "; test definition\r\n";
        for (const std::string &f : fields)
            t += f + "\r\n";
        for (uint32_t o = used; o + 4 <= bytes; o += 4)
            t += "Padding word at " + std::to_string(o) + " [0-4294967295]= 0\r\n";
        return t;
    }
    static uint32_t le32(const uint8_t *p)
    {
        return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
};
