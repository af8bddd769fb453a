// The status-block variants of the command-line XML report without a
// fixed Reboot element.
#include "xml_frame.h"

#include "../state/option_state.h"

using cli_xml::Line;

namespace {

void status_variant(bool second, uint32_t status, const char *text, bool with_reboot, uint32_t reboot,
                    uint32_t head, uint32_t foot)
{
    if (head != 0) {
        if (second)
            XML_2_EmitMainHeader();
        else
            XML_EmitMainHeader();
    }
    Line().fixedf("    <Status>%d</Status>", (int32_t)status).print();
    if (text != nullptr)
        Line().fixed("    <ErrorMsg>").value(text).fixed("</ErrorMsg>").print();
    if (with_reboot && reboot < 2)
        Line().fixedf("    <Reboot>%d</Reboot>", (int32_t)reboot).print();
    if (foot != 0)
        tavpPrint("</Zastrel>");
}

} // namespace

extern "C" {

ZC_EXPORT void XML_2_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot)
{
    status_variant(true, status, text, false, 0, head, foot);
}

ZC_EXPORT void XML_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot)
{
    status_variant(bXmlOutPut2 != 0, status, text, false, 0, head, foot);
}

ZC_EXPORT void XML_2_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head,
                                         uint32_t foot)
{
    status_variant(true, status, text, true, reboot, head, foot);
}

ZC_EXPORT void XML_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head,
                                       uint32_t foot)
{
    status_variant(bXmlOutPut2 != 0, status, text, true, reboot, head, foot);
}

} // extern "C"
