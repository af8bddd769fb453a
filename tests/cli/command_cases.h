// Table-driven second-pass cases: an argument vector, the status, the
// sub-operation, a check of the state left behind and the final text.
#pragma once

#include <functional>

#include "cli_fixture.h"

struct CommandCase {
    std::vector<std::string> args;
    uint32_t status;
    int32_t op;
    std::function<bool()> state;
    const char *text; // the final parse-error text; null: no parse error
};

class CommandTest : public CliTest {
protected:
    uint32_t parse_vector(const std::vector<std::string> &args)
    {
        Argv a(args);
        InitializeParameters();
        cli_lines().clear();
        return ParseArg(a.argc(), a.argv());
    }

    void expect_cases(const std::vector<CommandCase> &cases)
    {
        for (const CommandCase &c : cases) {
            std::string label;
            for (const std::string &a : c.args)
                label += a + " ";
            SCOPED_TRACE(label);
            EXPECT_EQ(c.status, parse_vector(c.args));
            EXPECT_EQ(c.op, g_CmdOperation);
            if (c.state) {
                EXPECT_TRUE(c.state());
            }
            if (c.text != nullptr) {
                EXPECT_EQ(1u, bParseErr);
                EXPECT_STREQ(c.text, g_ParseErrMsg);
                EXPECT_EQ(std::vector<std::string>{c.text}, lines()) << "reported once";
            } else {
                EXPECT_EQ(0u, bParseErr) << g_ParseErrMsg;
                EXPECT_TRUE(lines().empty());
            }
        }
    }
};
