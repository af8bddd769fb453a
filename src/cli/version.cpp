// The tool's banner, its version query, the build element of the XML
// report and the listing of the return codes read from the exit-codes file.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "../zelta/zelta.h"
#include "cli_parse.h"
#include "frame/xml_frame.h"

namespace {

// Reports what the tool is and which codes it can return, as plain text or as XML. The banner, the
// version query and the XML build element draw on one set of version macros and constants, so they
// agree with each other. Both exit-code listings open the same preference file and pass it to
// walk_entries, which parses a line through read_entry and calls the listing's row function to
// format it. The listing that opened the file also supplies the two text buffers and closes the
// file afterwards.
const char kBuildDate[] = __DATE__;
// The compiler fills in date and time when it compiles this source, so they stay as they were when
// only other sources are rebuilt.
const char kBuildTime[] = __TIME__;
const char kDescription[] = "Korbine FC/FCoE Common Library";
const char kCopyright[] = "Copyright (c) Korbine. All rights reserved.";
const char kBuildType[] = "Release";
// One byte per part, major on top: 1.2.3 build 4 packs to 0x01020304. A part above 255 would spill
// into the byte of the part before it.
constexpr uint32_t kPackedVersion = (uint32_t)CLI_VERSION_MAJOR << 24 | (uint32_t)CLI_VERSION_MINOR << 16 |
                                    (uint32_t)CLI_VERSION_SUBMINOR << 8 | (uint32_t)CLI_VERSION_BUILD;
// Shared size of the line buffer and of both text buffers, so a field cut from a line fits its
// buffer.
constexpr size_t kField = 256;
constexpr uint32_t kRowsPerPage = 25;

// One entry of the exit-codes file.
struct ExitCode {
    int32_t code;
    const char *name;
    const char *description;
};

// Cuts a line into its fields at "=", ",", CR and LF, dropping empty ones.
// Returns false for a comment.
bool read_entry(char *line, char *name, char *description, int32_t *code)
{
    char *p = line;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        p++;
    // Blank lines and lines opening with "-", such as a ruled separator, are skipped in the same
    // way as "#" lines.
    if (*p == '\0' || *p == '#' || *p == '-')
        return false;
    char *save = nullptr;
    int field = 0;
    // Cuts the caller's line in place. "5=ERR_X,Some text" gives code 5, name "ERR_X" and
    // description "Some text". As strtok_r merges adjacent separators, a field counts by its
    // position among the non-empty ones.
    for (char *f = strtok_r(p, "=,\r\n", &save); f != nullptr; f = strtok_r(nullptr, "=,\r\n", &save)) {
        field++;
        // strtol yields 0 for a field without leading digits, so such a line is still listed, with
        // code 0.
        if (field == 1) {
            *code = (int32_t)strtol(f, nullptr, 10);
            continue;
        }
        Trim(f);
        core_copy(field == 2 ? name : description, kField, f);
    }
    return true;
}

// Reads the open exit-codes file to its end and hands each entry over.
void walk_entries(FILE *f, char *name, char *description, const std::function<void(const ExitCode &)> &row)
{
    char line[kField];
    for (;;) {
        // Both buffers must hold kField bytes. They are cleared for each line because read_entry
        // leaves a buffer untouched when its field is absent, and the previous entry's text would
        // show again.
        memset(name, 0, kField);
        memset(description, 0, kField);
        if (fgets(line, sizeof(line), f) == nullptr)
            break;
        int32_t code = 0;
        // The entry points into the two shared buffers, which the next line overwrites, so the row
        // function must finish with the text before it returns.
        if (read_entry(line, name, description, &code))
            row({code, name, description});
    }
}

void build_info(bool second, uint32_t with_head)
{
    using cli_xml::Line;
    // A non-zero with_head makes the element a report of its own, with header before and status
    // after. With 0 the caller writes both, as the exit-code report does.
    if (with_head != 0) {
        if (second)
            XML_2_EmitMainHeader();
        else
            XML_EmitMainHeader();
    }
    tavpPrint("    <VersionInfo>");
    Line().fixed("\t<Name>").value(CLI_APP_NAME).fixed("</Name>").print();
    Line()
        .fixedf("\t<Version>v%d.%d.%d Build %d %s</Version>", CLI_VERSION_MAJOR, CLI_VERSION_MINOR,
                CLI_VERSION_SUBMINOR, CLI_VERSION_BUILD, "")
        .print();
    Line().fixed("\t<CopyRight>").value(kCopyright).fixed("</CopyRight>").print();
    Line().fixed("\t<Desc>").value(kDescription).fixed("</Desc>").print();
    Line().fixed("\t<BuildType>").value(kBuildType).fixed("</BuildType>").print();
    Line().fixedf("\t<BuildDate>%s %s</BuildDate>", kBuildDate, kBuildTime).print();
    tavpPrint("    </VersionInfo>");
    if (with_head != 0) {
        if (second)
            XML_2_EmitStatusMessage(0, nullptr, 0, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
}

// Declared apart from its definition because GCC does not take the attribute on the definition.
// With it, the compiler checks the arguments against the format.
void print_line(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void print_line(const char *fmt, ...)
{
    char line[kField];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 255 characters is cut, so a long description loses its end rather than
    // overrunning the line.
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

} // namespace

ZC_EXPORT void DisplayVersion(void)
{
    tavpPrint(CLI_APP_NAME);
    print_line("Version %d.%d.%d (Build %d)%s", CLI_VERSION_MAJOR, CLI_VERSION_MINOR, CLI_VERSION_SUBMINOR,
               CLI_VERSION_BUILD, "");
    print_line("Build Type:  %s", kBuildType);
    print_line("Build Date:  %s %s", kBuildDate, kBuildTime);
}

ZC_EXPORT uint32_t GetAppVersion(char *dest, uint32_t length)
{
    // A null or zero-length destination is allowed: the text is skipped and the packed number is
    // still returned.
    if (dest != nullptr && length > 0) {
        char text[64];
        snprintf(text, sizeof(text), "%d.%d.%d.%d %s %s", CLI_VERSION_MAJOR, CLI_VERSION_MINOR, CLI_VERSION_SUBMINOR,
                 CLI_VERSION_BUILD, kBuildDate, kBuildTime);
        strncpy(dest, text, length);
        dest[length - 1] = '\0';
    }
    return kPackedVersion;
}

ZC_EXPORT uint32_t XML_2_EmitAppBuildInfo(uint32_t with_head)
{
    build_info(true, with_head);
    return 0;
}

ZC_EXPORT uint32_t XML_EmitAppBuildInfo(uint32_t with_head)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitAppBuildInfo(with_head);
    build_info(false, with_head);
    return 0;
}

ZC_EXPORT uint32_t XML_DisplayAppExitCodes(void)
{
    // The header and build element go out before the file is opened, so a failed open can still be
    // reported as a status inside a closed report.
    XML_EmitMainHeader();
    XML_EmitAppBuildInfo(0);
    const char *file = WEXOGetExitCodesFileName();
    FILE *f = WEXOOpenPreferenceFile(file, 0);
    if (f == nullptr) {
        char text[kField];
        snprintf(text, sizeof(text), "Unable to open file '%s' for reading!", file);
        XML_EmitStatusMessage(1, text, 0, 0, 0);
        XML_EmitMainFooter();
        return 1;
    }
    tavpPrint("\t<AppReturnCodes>");
    char name[kField], description[kField];
    walk_entries(f, name, description, [](const ExitCode &e) {
        cli_xml::Line()
            .fixedf("\t\t<ReturnCode Number=\"%d\" Name=\"", e.code)
            .value(e.name)
            .fixed("\"  Description=\"")
            .value(e.description)
            .fixed("\"/>")
            .print();
    });
    PrefClosePreferenceFile(f);
    tavpPrint("\t</AppReturnCodes>");
    XML_EmitStatusMessage(0, nullptr, 0, 0, 0);
    XML_EmitMainFooter();
    return 0;
}

ZC_EXPORT uint32_t DisplayAppExitCodes(void)
{
    // The XML report is the whole answer when XML output is on.
    if (bXmlOutPut != 0)
        return XML_DisplayAppExitCodes();
    const std::string rule(79, '-');
    tavpPrint(rule.c_str());
    tavpPrint("Return");
    tavpPrint("Code    Name                    \t\tDescription");
    tavpPrint(rule.c_str());
    const char *file = WEXOGetExitCodesFileName();
    WEXOLogMessage(CLI_LOG, "DisplayAppExitCodes: file=%s\n", file);
    FILE *f = WEXOOpenPreferenceFile(file, 0);
    if (f == nullptr) {
        print_line("Unable to open file '%s' for reading!", file);
        return 1;
    }
    char *name = static_cast<char *>(CoreZMalloc(kField));
    // Description stays null if either allocation fails, so the single test below covers both
    // buffers.
    char *description = name != nullptr ? static_cast<char *>(CoreZMalloc(kField)) : nullptr;
    if (description == nullptr) {
        tavpPrint(CLI_TXT_NO_MEMORY);
        PrefClosePreferenceFile(f);
        core_free(name);
        return CLI_ST_NO_MEMORY;
    }
    int32_t page = 0;
    walk_entries(f, name, description, [&page](const ExitCode &e) {
        // Rows 1 to 25 raise the count to 25. In menu mode row 26 waits for Enter first and then
        // counts as row 1 of its page, so the next wait comes before row 51.
        if (page < (int32_t)kRowsPerPage) {
            page++;
        } else if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
            page = 1;
        } else {
            // Outside the menu the rows run on without a wait.
            page++;
        }
        print_line("%d\t%-39s %s", e.code, e.name, e.description);
    });
    PrefClosePreferenceFile(f);
    CoreFree(name);
    CoreFree(description);
    return 0;
}
