// The banner, the version query and the return-code listing in its text
// and XML forms, read from the exit-codes file.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli_fixture.h"

namespace {

class Version : public CliTest {
protected:
    void codes(const std::string &text) { std::ofstream(WEXOGetExitCodesFileName(), std::ios::binary) << text; }
    static std::vector<std::string> rows()
    {
        std::vector<std::string> r = lines();
        return r.size() > 4 ? std::vector<std::string>(r.begin() + 4, r.end()) : std::vector<std::string>();
    }
};

TEST_F(Version, BannerAndVersionQuery)
{
    DisplayVersion();
    ASSERT_EQ(4u, lines().size());
    EXPECT_EQ("Lumora FCAPI", lines()[0]);
    EXPECT_EQ("Version 2.5.1 (Build 8)", lines()[1]);
    EXPECT_EQ("Build Type:  Release", lines()[2]);
    EXPECT_EQ(0u, lines()[3].find("Build Date:  "));
    EXPECT_EQ(13u + 11u + 1u + 8u, lines()[3].size()); // "Aug 30 2022 03:24:26"

    char full[64];
    memset(full, 'x', sizeof(full));
    EXPECT_EQ(0x02050108u, GetAppVersion(full, sizeof(full)));
    std::string text = full;
    EXPECT_EQ(0u, text.find("2.5.1.8 "));
    EXPECT_EQ(28u, text.size());
    for (size_t i = text.size(); i < sizeof(full); i++)
        EXPECT_EQ('\0', full[i]) << i;
    char shortbuf[10];
    EXPECT_EQ(0x02050108u, GetAppVersion(shortbuf, sizeof(shortbuf)));
    EXPECT_EQ(text.substr(0, 9), shortbuf);
    char one[1] = {'x'};
    EXPECT_EQ(0x02050108u, GetAppVersion(one, 1));
    EXPECT_EQ('\0', one[0]);
    char untouched[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(0x02050108u, GetAppVersion(untouched, 0));
    EXPECT_EQ('a', untouched[0]);
    EXPECT_EQ(0x02050108u, GetAppVersion(nullptr, 10));
}

TEST_F(Version, TextListing)
{
    codes("# comment\n\n   # indented\n- rule\n"
          "0=Success,The command completed\n"
          "1=OpenFailed\n"
          "2\n"
          "3=Name,first,second,last\n"
          "abc=NotANumber,first field is text\n"
          "5=\tTabbed , %n%s\n"
          "6=" +
          std::string(45, 'N') + ",long name\n");
    EXPECT_EQ(0u, DisplayAppExitCodes());
    ASSERT_GE(lines().size(), 4u);
    EXPECT_EQ(std::string(79, '-'), lines()[0]);
    EXPECT_EQ("Return", lines()[1]);
    EXPECT_EQ("Code    Name                    \t\tDescription", lines()[2]);
    auto pad = [](const std::string &s) { return s + std::string(s.size() < 39 ? 39 - s.size() : 0, ' '); };
    std::vector<std::string> expect = {
        "0\t" + pad("Success") + " The command completed",
        "1\t" + pad("OpenFailed") + " ",
        "2\t" + pad("") + " ",
        "3\t" + pad("Name") + " last",
        "0\t" + pad("NotANumber") + " first field is text",
        "5\t" + pad("Tabbed") + " %n%s",
        "6\t" + std::string(45, 'N') + " long name",
    };
    EXPECT_EQ(expect, rows());
    EXPECT_TRUE(cli_prompts().empty());
}

TEST_F(Version, MenuModePausesBeforeRows26And51)
{
    std::string text;
    for (int i = 0; i < 60; i++)
        text += std::to_string(i) + "=N" + std::to_string(i) + ",D\n";
    codes(text);
    EXPECT_EQ(0u, DisplayAppExitCodes());
    EXPECT_TRUE(cli_prompts().empty());
    cli_lines().clear();

    bMenu = 1;
    core_set_print_sinks([](const char *l) { cli_lines().push_back(l); },
                         [](const char *l) {
                             cli_prompts().push_back(l + std::string("@") + std::to_string(cli_lines().size()));
                         });
    EXPECT_EQ(0u, DisplayAppExitCodes());
    // Four header lines, so a pause before row k comes after k + 3 lines.
    std::vector<std::string> expect = {"\n\t\tPress <Enter> to continue: @29", "\n\t\tPress <Enter> to continue: @54"};
    EXPECT_EQ(expect, cli_prompts());
    EXPECT_EQ(64u, lines().size());
}

TEST_F(Version, XmlListingAndMissingFile)
{
    codes("7=Bad<Name>,A & B \"quoted\"\n");
    bXmlOutPut = 1;
    EXPECT_EQ(0u, DisplayAppExitCodes());
    std::vector<std::string> doc = lines();
    EXPECT_TRUE(parses(doc));
    EXPECT_EQ("    <VersionInfo>", doc.at(4));
    auto at = std::find(doc.begin(), doc.end(), "\t<AppReturnCodes>");
    ASSERT_NE(doc.end(), at);
    EXPECT_EQ("\t\t<ReturnCode Number=\"7\" Name=\"Bad&lt;Name&gt;\"  Description=\"A &amp; B &quot;quoted&quot;\"/>",
              *(at + 1));
    EXPECT_EQ("\t</AppReturnCodes>", *(at + 2));
    EXPECT_EQ("</Zastrel>", doc.back());
    // The XML form is the whole answer: no text table after it.
    EXPECT_EQ(doc.end(), std::find(doc.begin(), doc.end(), "Return"));

    cli_lines().clear();
    codes("");
    EXPECT_EQ(0u, XML_DisplayAppExitCodes());
    doc = lines();
    at = std::find(doc.begin(), doc.end(), "\t<AppReturnCodes>");
    ASSERT_NE(doc.end(), at);
    EXPECT_EQ("\t</AppReturnCodes>", *(at + 1));

    unlink(WEXOGetExitCodesFileName());
    cli_lines().clear();
    EXPECT_EQ(1u, DisplayAppExitCodes());
    doc = lines();
    EXPECT_TRUE(parses(doc));
    std::string msg = std::string("    <ErrorMsg> Unable to open file '") + WEXOGetExitCodesFileName() +
                      "' for reading! </ErrorMsg>";
    EXPECT_NE(doc.end(), std::find(doc.begin(), doc.end(), msg));
    bXmlOutPut = 0;
    cli_lines().clear();
    EXPECT_EQ(1u, DisplayAppExitCodes());
    EXPECT_EQ(std::string("Unable to open file '") + WEXOGetExitCodesFileName() + "' for reading!", lines().back());
    EXPECT_EQ(5u, lines().size());
}

TEST_F(Version, ShippedFileListsTheLibrarysCodes)
{
    std::ifstream in(std::string(FCM_SOURCE_DIR) + "/src/cli/fcwexo-exitcodes.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    ASSERT_FALSE(ss.str().empty());
    codes(ss.str());
    EXPECT_EQ(0u, DisplayAppExitCodes());
    std::vector<std::string> r = rows();
    ASSERT_GT(r.size(), 20u);
    for (const char *code : {"0\t", "1\t", "115\t", "130\t", "134\t", "137\t", "201\t"})
        EXPECT_TRUE(std::any_of(r.begin(), r.end(), [&](const std::string &l) { return l.rfind(code, 0) == 0; }))
            << code;
}

} // namespace
