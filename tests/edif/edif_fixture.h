// Fixture of the EDIF configuration tests: a scratch root with the
// configuration directory, the service's reload program as a stand-in
// that records its arguments and exits with a chosen status, the console
// lines and the library's log lines collected, and parameter records
// appended as the command-line parser would.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/state/option_state.h"
#include "conffiles/edif_config.h"
#include "core/core.h"

// Every line the library logged (both log routines), kept by the hooks.
std::vector<std::string> &edif_log_lines();

class EdifTest : public ::testing::Test {
protected:
    std::string root_, dir_, conf_;

    void SetUp() override
    {
        char tmpl[] = "/tmp/edif-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("FCM_ROOT", root_.c_str(), 1);
        dir_ = root_ + "/etc/swan";
        std::filesystem::create_directories(dir_);
        std::filesystem::create_directories(root_ + "/usr/sbin");
        conf_ = dir_ + "/auth-els.conf";
        ASSERT_EQ(0u, CoreSetEDiffConfigPath(dir_.c_str()));
        reload_stand_in(0);
        lines().clear();
        edif_log_lines().clear();
        core_set_print_sinks([](const char *l) { lines().push_back(l); }, nullptr);
        bXmlOutPut = 0;
        DeleteEConfigParametersList();
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        DeleteEConfigParametersList();
        CoreSetEDiffConfigPath("");
        bXmlOutPut = 0;
        SetCoreEnableDebugMessage(0);
        std::filesystem::remove_all(root_);
        unsetenv("FCM_ROOT");
    }

    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> l;
        return l;
    }

    static std::string joined()
    {
        std::string out;
        for (const std::string &l : lines())
            out += l + "\n";
        return out;
    }

    // The reload program: records its arguments, exits with status.
    void reload_stand_in(int status)
    {
        std::string prog = root_ + "/usr/sbin/swanctl";
        std::ofstream(prog) << "#!/bin/sh\necho \"$@\" >> \"" << root_ << "/swanctl.args\"\nexit " << status << "\n";
        chmod(prog.c_str(), 0755);
    }

    std::string reload_calls() const { return read(root_ + "/swanctl.args"); }

    static std::string read(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void write_conf(const std::string &text) { std::ofstream(conf_) << text; }
    std::string conf() const { return read(conf_); }

    // A parameter record appended to the command line's list.
    EConfigParamEntry *record(const char *group, uint16_t groupid, uint16_t type, const char *name,
                              const char *svalue = "", int32_t ivalue = 0)
    {
        EConfigParamEntry *e = static_cast<EConfigParamEntry *>(CoreZMalloc(sizeof(EConfigParamEntry)));
        core_copy(e->group, sizeof(e->group), group);
        e->groupid = groupid;
        e->type = type;
        core_copy(e->name, sizeof(e->name), name);
        core_copy(e->svalue, sizeof(e->svalue), svalue);
        e->ivalue = ivalue;
        EConfigParamEntry **at = &g_EConfigParametersList;
        while (*at != nullptr)
            at = &(*at)->next;
        *at = e;
        return e;
    }
};

// A small file of the service's layout, every group present.
inline const char *kEdifSample = "auth-els\n"
                                 "{\n"
                                 "   load = yes\n"
                                 "   vmware = 7.0\n"
                                 "   disabled_remotes\n"
                                 "   {\n"
                                 "      remote_1\n"
                                 "      {\n"
                                 "            # WWPN of remote port\n"
                                 "            wwpn = 21:00:00:0a:f5:c1:a0:01\n"
                                 "            # WWPN separated by: .:-\n"
                                 "            wwpn_separator = .:-\n"
                                 "      }\n"
                                 "      remote_2\n"
                                 "      {\n"
                                 "            # wwpn = 21:00:00:0a:f5:c1:a0:02\n"
                                 "            wwpn_separator = .:-\n"
                                 "      }\n"
                                 "   }\n"
                                 "   rekey_config\n"
                                 "   {\n"
                                 "      rekey_1\n"
                                 "      {\n"
                                 "            key_size = 256\n"
                                 "            reauth_time = 86400\n"
                                 "            rekey_time = 28800\n"
                                 "            ike_auth_direct_child = false\n"
                                 "      }\n"
                                 "   }\n"
                                 "   shared_secret_config\n"
                                 "   {\n"
                                 "      shared_secret_1\n"
                                 "      {\n"
                                 "            # Shared key between initiator and target\n"
                                 "            shared_secret = Kx9-Secret.Value\n"
                                 "      }\n"
                                 "   }\n"
                                 "   algorithm_config\n"
                                 "   {\n"
                                 "      esp_proposal = aes128gcm16-aes256gcm16\n"
                                 "      ike_proposal = aes256gcm16\n"
                                 "   }\n"
                                 "}\n";
