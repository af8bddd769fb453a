// Fixture of the second XML report tests: the XML report fixture over the
// host of xmlreports2-host.json (a 64G adapter of chip kind 27 with two
// ports and a virtual port, a converged adapter's FC and FCoE functions, a
// V9M and a Drune converged port), the hooks of xml2_hooks.h cleared.
#pragma once

#include <fstream>

#include "xml2_hooks.h"
#include "mfg/mfg.h"
#include "xml_fixture.h"

class Xml2Test : public XmlReportTest {
public:
    // Ports by instance.
    enum { T0 = 0, TV, T1, CNA, V9M, FCOE_FN, DRUNE };

protected:
    void SetUp() override
    {
        // The description is in place before the access library first loads.
        ReportTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("xmlreports2-host.json");
        use(desc_);
        bXmlOutPut = 1;
        bXmlOutPut2 = 0;
        getHostSystemType();
        xml2_hooks() = Xml2Hooks();
    }

    void TearDown() override
    {
        xml2_hooks() = Xml2Hooks();
        XmlReportTest::TearDown();
    }

    void prefs(const std::string &text)
    {
        WEXOSetInstallationDir((dir_ + "/inst/").c_str(), 0);
        WEXOSetReferenceFile();
        std::ofstream(dir_ + "/inst/vgcli.properties") << text;
    }

    // The printed document against tests/fixtures/xmlreports/<name>, which
    // FCM_WRITE_EXPECTED=1 writes anew with the build stamp and the host
    // texts left open; the document parses whole.
    void expect_doc(const std::string &name, bool fragment = false)
    {
        const char *w = getenv("FCM_WRITE_EXPECTED");
        if (w != nullptr && strcmp(w, "1") == 0) {
            std::string text = joined(printed());
            char stamp[64];
            snprintf(stamp, sizeof(stamp), "v%d.%d.%d Build %d ", CLI_VERSION_MAJOR, CLI_VERSION_MINOR,
                     CLI_VERSION_SUBMINOR, CLI_VERSION_BUILD);
            replace_all(text, stamp, "@STAMP@");
            const std::tuple<size_t, const char *, const char *> hosts[] = {{0, "Name", "@HOST@"},
                                                                           {64, "OSType", "@OSTYPE@"},
                                                                           {128, "OSVersion", "@OSVERSION@"},
                                                                           {260, "NLXAPIVersion", "@NLXAPI@"},
                                                                           {328, "FOAPIVersion", "@FOAPI@"}};
            for (const auto &h : hosts) {
                std::string tag = std::get<1>(h);
                replace_all(text, "<" + tag + ">" + host_text(std::get<0>(h)) + "</" + tag + ">",
                            "<" + tag + ">" + std::get<2>(h) + "</" + tag + ">");
            }
            std::ofstream(std::string(FCM_FIXTURES) + "/xmlreports/" + name) << text;
        }
        expect_document(name, fragment);
        printed().clear();
    }
};

// The FCoE function sits where the report fixture's opener expects one.
static_assert((int)Xml2Test::FCOE_FN == (int)ReportTest::FCOE, "FCoE function instance");
