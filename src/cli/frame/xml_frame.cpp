// The frame of the command-line XML report: document head and foot, the
// status block, the HBA and Target wrappers, the two forms, and the line
// composer shared by every XML writer.
#include "xml_frame.h"

#include <libxml/xmlmemory.h>
#include <libxml/entities.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../state/option_state.h"

namespace cli_xml {

std::string escape(const char *text, size_t size)
{
    if (text == nullptr)
        return std::string();
    std::string clean;
    for (size_t i = 0; i < size && text[i] != '\0'; i++) {
        unsigned char c = (unsigned char)text[i];
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            continue;
        clean += (char)c;
    }
    xmlChar *enc = xmlEncodeSpecialChars(nullptr, reinterpret_cast<const xmlChar *>(clean.c_str()));
    if (enc == nullptr)
        return std::string();
    std::string out(reinterpret_cast<const char *>(enc));
    xmlFree(enc);
    return out;
}

Line &Line::fixed(const char *text)
{
    segs_.push_back({text != nullptr ? text : "", false});
    return *this;
}

Line &Line::fixedf(const char *fmt, ...)
{
    char buf[kLineMax + 1];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    segs_.push_back({buf, false});
    return *this;
}

Line &Line::value(const char *text)
{
    segs_.push_back({escape(text), true});
    return *this;
}

Line &Line::value(const char *text, size_t size)
{
    segs_.push_back({escape(text, size), true});
    return *this;
}

// Cuts an escaped value to at most n bytes without splitting an entity.
static void cut_value(std::string &v, size_t n)
{
    if (v.size() <= n)
        return;
    size_t amp = v.rfind('&', n);
    if (amp != std::string::npos && v.find(';', amp) >= n)
        n = amp;
    v.resize(n);
}

std::string Line::str(size_t max) const
{
    std::vector<Seg> segs = segs_;
    size_t total = 0;
    for (const Seg &s : segs)
        total += s.text.size();
    for (size_t i = segs.size(); i-- > 0 && total > max;) {
        if (!segs[i].value)
            continue;
        size_t over = total - max;
        size_t keep = segs[i].text.size() > over ? segs[i].text.size() - over : 0;
        size_t before = segs[i].text.size();
        cut_value(segs[i].text, keep);
        total -= before - segs[i].text.size();
    }
    std::string out;
    for (const Seg &s : segs)
        out += s.text;
    if (out.size() > max)
        out.resize(max);
    return out;
}

void Line::print(size_t max) const { tavpPrint(str(max).c_str()); }

std::string wwn(const uint8_t *n)
{
    char t[24];
    snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    return t;
}

std::string port_id(const uint8_t *id)
{
    char t[12];
    snprintf(t, sizeof t, "%02x:%02x:%02x", id[0], id[1], id[2]);
    return t;
}

std::string model_text(const CoreDevice *dev)
{
    const char *m = dev->DeviceNodeProperty.Model;
    return std::string(m, strnlen(m, sizeof(dev->DeviceNodeProperty.Model) - 1));
}

std::string cleaned_model_text(const CoreDevice *dev)
{
    std::string model = model_text(dev);
    char work[64] = {0};
    StripEndWhiteSpace(model.c_str(), work);
    // Room for a 31-character model and the "-S" suffix.
    char cleaned[34] = {0};
    core_copy(cleaned, 32, work);
    if (isSUNHBA(dev) != 0 && strstr(cleaned, "-S") == nullptr)
        s_strcat(cleaned, sizeof(cleaned), "-S");
    return cleaned;
}

} // namespace cli_xml

using cli_xml::Line;

namespace {

void head(bool second)
{
    tavpPrint("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    tavpPrint("<Zastrel>");
    Line().fixed("    <AppName>").value(CLI_APP_NAME).fixed("</AppName>").print();
    Line()
        .fixedf("    <AppVersion>v%d.%d.%d Build %d %s</AppVersion>", CLI_VERSION_MAJOR, CLI_VERSION_MINOR,
                CLI_VERSION_SUBMINOR, CLI_VERSION_BUILD, "")
        .print();
    if (second)
        tavpPrint("    <AppXmlVersion>2.0</AppXmlVersion>");
}

void status_block(bool second, uint32_t status, const char *text, uint32_t reboot, uint32_t with_head,
                  uint32_t with_foot)
{
    if (with_head != 0)
        head(second);
    Line().fixedf("    <Status> %d </Status>", (int32_t)status).print();
    if (text != nullptr)
        Line().fixed("    <ErrorMsg> ").value(text).fixed(" </ErrorMsg>").print();
    Line().fixedf("    <Reboot> %d </Reboot>", (int32_t)reboot).print();
    if (with_foot != 0)
        tavpPrint("</Zastrel>");
}

// The identity line of a port: the indent, then Instance, HBAModel, the
// port attribute and the names.
void identity_line(const CoreDevice *dev, const char *indent, const std::string &model, const char *port_attr,
                   uint32_t port)
{
    Line()
        .fixedf("%s<HBA Instance=\"%u\" HBAModel=\"", indent, dev->DeviceInstance)
        .value(model.c_str())
        .fixedf("\" %s=\"%d\" WWNN=\"%s\" WWPN=\"%s\" />", port_attr, (int32_t)port,
                cli_xml::wwn(dev->DeviceNodeProperty.WWNN).c_str(), cli_xml::wwn(dev->DevicePortProperty.WWPN).c_str())
        .print();
}

void hba_header_footer(bool second, const CoreDevice *dev, uint32_t open, uint32_t close)
{
    if (open != 0)
        tavpPrint("\t<HBA>");
    if (dev != nullptr)
        identity_line(dev, "\t", second ? cli_xml::cleaned_model_text(dev) : cli_xml::model_text(dev), "HBAPort",
                      GetPortIndex(dev));
    if (close != 0)
        tavpPrint("\t</HBA>");
}

// Bit 3 of the target's type flags byte: an NVMe target.
constexpr uint32_t kTargetNvme = 0x800u;

void target_header(bool second, const CoreTarget *tgt)
{
    tavpPrint("\t<Target>");
    if (tgt == nullptr)
        return;
    const DiscTargetProperty &p = tgt->DiscTargetProperty;
    Line().fixedf("\t\t<WWNN>%s</WWNN>", cli_xml::wwn(p.WWNN).c_str()).print();
    Line().fixedf("\t\t<WWPN>%s</WWPN>", cli_xml::wwn(p.WWPN).c_str()).print();
    if (!second)
        return;
    Line().fixedf("\t\t<PortID>%s</PortID>", cli_xml::port_id(p.PortId).c_str()).print();
    Line()
        .fixedf("\t\t<StorageType>%s</StorageType>", (tgt->TargetFlags & kTargetNvme) != 0 ? "NVMe Disk" : "FCP Disk")
        .print();
}

} // namespace

ZC_EXPORT void XML_2_EmitMainHeader(void) { head(true); }

ZC_EXPORT void XML_EmitMainHeader(void)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitMainHeader();
        return;
    }
    head(false);
}

ZC_EXPORT void XML_2_EmitMainFooter(void) { tavpPrint("</Zastrel>"); }

ZC_EXPORT void XML_EmitMainFooter(void)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitMainFooter();
        return;
    }
    tavpPrint("</Zastrel>");
}

ZC_EXPORT void XML_2_EmitStatusMessage(uint32_t status, const char *text, uint32_t reboot, uint32_t with_head,
                                       uint32_t with_foot)
{
    status_block(true, status, text, reboot, with_head, with_foot);
}

ZC_EXPORT void XML_EmitStatusMessage(uint32_t status, const char *text, uint32_t reboot, uint32_t with_head,
                                     uint32_t with_foot)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitStatusMessage(status, text, reboot, with_head, with_foot);
        return;
    }
    status_block(false, status, text, reboot, with_head, with_foot);
}

ZC_EXPORT void XML_2_EmitHBAHeader(const CoreDevice *dev)
{
    tavpPrint("     <HBA> ");
    if (dev == nullptr)
        return;
    if (isVirtualPortHBA(dev) != 0)
        identity_line(dev, "        ", cli_xml::cleaned_model_text(dev), "VirtualPort",
                      dev->DeviceNodeProperty.VirtualPortId);
    else
        identity_line(dev, "        ", cli_xml::cleaned_model_text(dev), "HBAPort", GetPortIndex(dev));
}

ZC_EXPORT void XML_EmitHBAHeader(const CoreDevice *dev)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitHBAHeader(dev);
        return;
    }
    tavpPrint("     <HBA> ");
    if (dev == nullptr)
        return;
    Line()
        .fixedf("        <HBA Port=\"%u\" WWNN=\"%s\"         WWPN=\"%s\" />", dev->DeviceInstance,
                cli_xml::wwn(dev->DeviceNodeProperty.WWNN).c_str(), cli_xml::wwn(dev->DevicePortProperty.WWPN).c_str())
        .print();
}

ZC_EXPORT void XML_2_EmitHBAFooter(const CoreDevice *) { tavpPrint("     </HBA> "); }

ZC_EXPORT void XML_EmitHBAFooter(const CoreDevice *dev)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitHBAFooter(dev);
        return;
    }
    tavpPrint("     </HBA> ");
}

ZC_EXPORT void XML_2_EmitHBAHeaderFooter(const CoreDevice *dev, uint32_t open, uint32_t close)
{
    hba_header_footer(true, dev, open, close);
}

ZC_EXPORT void XML_EmitHBAHeaderFooter(const CoreDevice *dev, uint32_t open, uint32_t close)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitHBAHeaderFooter(dev, open, close);
        return;
    }
    hba_header_footer(false, dev, open, close);
}

ZC_EXPORT void XML_2_EmitTargetHeader(const CoreTarget *tgt) { target_header(true, tgt); }

ZC_EXPORT void XML_EmitTargetHeader(const CoreTarget *tgt)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitTargetHeader(tgt);
        return;
    }
    target_header(false, tgt);
}

ZC_EXPORT void XML_2_EmitTargetFooter(void) { tavpPrint("\t</Target>"); }

ZC_EXPORT void XML_EmitTargetFooter(void)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitTargetFooter();
        return;
    }
    tavpPrint("\t</Target>");
}

namespace cli_xml {

const Frame &frame(bool second)
{
    static const Frame first = {false,
                                XML_EmitMainHeader,
                                XML_EmitMainFooter,
                                XML_EmitStatusMessage,
                                XML_EmitHBAHeader,
                                XML_EmitHBAFooter,
                                XML_EmitHBAHeaderFooter,
                                XML_EmitTargetHeader,
                                XML_EmitTargetFooter};
    static const Frame twin = {true,
                               XML_2_EmitMainHeader,
                               XML_2_EmitMainFooter,
                               XML_2_EmitStatusMessage,
                               XML_2_EmitHBAHeader,
                               XML_2_EmitHBAFooter,
                               XML_2_EmitHBAHeaderFooter,
                               XML_2_EmitTargetHeader,
                               XML_2_EmitTargetFooter};
    return second ? twin : first;
}

} // namespace cli_xml
