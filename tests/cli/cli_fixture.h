// Fixture of the command-line tests: the access tests' scratch root over
// the simulated adapters, an installation directory with the tool's
// preference file, the console lines collected, and argument vectors the
// parser may change as the tool's own would be.
#pragma once

#include <libxml/parser.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_parse.h"
#include "cli/frame/xml_frame.h"
#include "lib_sim_fixture.h"

inline std::vector<std::string> &cli_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<std::string> &cli_prompts()
{
    static std::vector<std::string> lines;
    return lines;
}

// Mutable copies of the arguments, entry 0 the program name.
class Argv {
public:
    Argv(std::initializer_list<std::string> args) : Argv(std::vector<std::string>(args)) {}
    explicit Argv(const std::vector<std::string> &args)
    {
        store_.push_back("tool");
        for (const std::string &a : args)
            store_.push_back(a);
        for (std::string &s : store_)
            ptrs_.push_back(&s[0]);
        ptrs_.push_back(nullptr);
    }
    int32_t argc() const { return (int32_t)store_.size(); }
    char **argv() { return ptrs_.data(); }
    std::string at(size_t i) const { return ptrs_[i]; }

private:
    std::vector<std::string> store_;
    std::vector<char *> ptrs_;
};

class CliTest : public LibSimFixture {
protected:
    std::string inst_;

    void SetUp() override
    {
        LibSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The default installation directory under the scratch root: the
        // path set-up keeps it and names the tool's files in it.
        inst_ = dir_ + "/opt/Pellhaven/LumoraCLI";
        std::filesystem::create_directories(inst_);
        std::filesystem::create_directories(dir_ + "/var/adm");
        SetAppPath(inst_.c_str());
        cli_lines().clear();
        cli_prompts().clear();
        core_set_print_sinks([](const char *l) { cli_lines().push_back(l); },
                             [](const char *l) { cli_prompts().push_back(l); });
        InitializeParameters();
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        InitializeParameters();
        WEXOUnInitializeLogFile();
        LibSimFixture::TearDown();
    }

    void prefs(const std::string &text) { std::ofstream(inst_ + "/vgcli.properties") << text; }

    // One parse as the entry runs it: defaults, then both passes.
    uint32_t parse(std::initializer_list<std::string> args)
    {
        Argv a(args);
        InitializeParameters();
        cli_lines().clear();
        return ParseArg(a.argc(), a.argv());
    }

    uint32_t run(const std::vector<std::string> &args)
    {
        Argv a(args);
        cli_lines().clear();
        return RunFCCommandLine(a.argc(), a.argv());
    }

    static std::string joined()
    {
        std::string out;
        for (const std::string &l : cli_lines())
            out += l + "\n";
        return out;
    }

    static std::vector<std::string> lines() { return cli_lines(); }

    // The captured lines form a well-formed document for libxml2 (no
    // entities substituted, no network).
    static bool parses(const std::vector<std::string> &doc)
    {
        std::string text;
        for (const std::string &l : doc)
            text += l + "\n";
        xmlDocPtr d = xmlReadMemory(text.data(), (int)text.size(), "report.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        bool ok = d != nullptr;
        xmlFreeDoc(d);
        return ok;
    }

    // The calls the simulated driver answered.
    std::string trace() const { return read_file(dir_ + "/trace"); }
};
