// The LUNs and NVMe namespaces of a port's targets as elements of the
// command-line XML report, and the selective LUN settings of the failover
// configuration (which LUNs of a bound target are enabled), in both forms.
#include <stdio.h>
#include <string.h>

#include "../conffiles/binding.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::attr;
using cli_xml::Line;

namespace {

using cli_xml::Frame;

const Frame &kFirst = cli_xml::frame(false);
const Frame &kSecond = cli_xml::frame(true);

// The closing status block of a list written as its own document.
void closing_status(const Frame &f, uint32_t head)
{
    if (head != 0)
        f.status(0, nullptr, 0, 0, 1);
}

bool is_namespace(const CoreLun *l) { return (l->LunFlags & 0x1) != 0; }

// The unique name is at most the record's 32 bytes, whatever the count says.
size_t wwuln_size(const CoreLun *l)
{
    return l->LunWWULNSize < sizeof(l->LunWWULN) ? l->LunWWULNSize : sizeof(l->LunWWULN);
}

void size_line(const CoreLun *l)
{
    float mb = (float)CoreCalcLunSize(l->LunLastBlock, l->LunBlockSize);
    if (mb < 1000.0f)
        Line().fixedf("\t\tSize=\"%.2f MB\"", (double)mb).print();
    else
        Line().fixedf("\t\tSize=\"%.2f GB\"", (double)(mb * 0.0009765625f)).print();
}

void lun_element(bool second, const CoreLun *l)
{
    if (l == nullptr)
        return;
    if (is_namespace(l))
        Line().fixedf(second ? "\t<Namespace ID=\"%u\"" : "\t<Namespace ID=\"%d\"", l->LunID).print();
    else
        Line().fixedf("\t<LUN ID=\"%d\"", l->LunID).print();
    size_t n = wwuln_size(l);
    if (n > 0) {
        std::string w = "\t\tWWULN=\"";
        char b[4];
        for (size_t i = 0; i < n; i++) {
            snprintf(b, sizeof(b), i + 1 < n ? "%02x:" : "%02x\"", l->LunWWULN[i]);
            w += b;
        }
        tavpPrint(w.c_str());
    } else {
        tavpPrint("\t\tWWULN=\"Unknown\"");
    }
    attr("Vendor", cli_xml::field(l->LunInquiryData + 8, 8));
    attr("Product", cli_xml::field(l->LunInquiryData + 16, 16));
    if (is_namespace(l))
        attr("Revision", cli_xml::field(l->NvmeLunRevision, sizeof(l->NvmeLunRevision)));
    else
        attr("Revision", cli_xml::field(l->LunInquiryData + 32, 4));
    if (n == 0)
        tavpPrint("\t\tSize= \"Unknown\"");
    else
        size_line(l);
    const char *type = getLUNTypeString(getDeviceType(l->LunInquiryData[0]));
    if (isLinux24Kernel() != 0) {
        Line().fixed("\t\tType=\"").value(type).fixed("\"/>").print();
        return;
    }
    Line().fixed("\t\tType=\"").value(type).fixed("\"").print();
    Line()
        .fixed("\t\tOSLunName=\"")
        .value(l->LunOSDeviceName, sizeof(l->LunOSDeviceName))
        .fixed("\"/>")
        .print();
}

void luns_of(bool second, const CoreTarget *t)
{
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        lun_element(second, l);
}

// body() inside the target's element, where one is asked for.
template <typename Body>
void in_target(const Frame &f, const CoreTarget *t, bool wrap, Body body)
{
    if (wrap)
        f.target_header(t);
    body();
    if (wrap)
        f.target_footer();
}

void wrapped_luns(const Frame &f, const CoreTarget *t)
{
    in_target(f, t, true, [&] { luns_of(f.second, t); });
}

// One LUN inside its adapter's and its target's elements, each where
// asked. A footer goes with its header, so the document stays whole.
void framed_lun(const Frame &f, const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t hba,
                uint32_t wrap)
{
    if (hba != 0)
        f.hba_header(dev);
    in_target(f, tgt, wrap != 0, [&] { lun_element(f.second, lun); });
    if (hba != 0)
        f.hba_footer(dev);
}

uint32_t lun_info(const Frame &f, const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                  uint32_t hba, uint32_t wrap)
{
    // A LUN needs its target, a target its device.
    if ((dev == nullptr && tgt == nullptr && lun != nullptr) || (dev == nullptr && tgt != nullptr && lun == nullptr))
        return 1;
    if (head != 0)
        f.main_header();
    if (dev == nullptr && tgt == nullptr) {
        for (const CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
            f.hba_header(d);
            for (const CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
                wrapped_luns(f, t);
            f.hba_footer(d);
        }
    } else if (tgt == nullptr) {
        if (hba != 0)
            f.hba_header(dev);
        for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
            wrapped_luns(f, t);
        if (hba != 0)
            f.hba_footer(dev);
    } else if (lun == nullptr) {
        in_target(f, tgt, wrap != 0, [&] { luns_of(f.second, tgt); });
    } else {
        framed_lun(f, dev, tgt, lun, hba, wrap);
    }
    closing_status(f, head);
    return 0;
}

uint32_t specific_lun(const Frame &f, const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                      uint32_t hba, uint32_t wrap)
{
    if (head != 0)
        f.main_header();
    framed_lun(f, dev, tgt, lun, hba, wrap);
    if (head != 0)
        f.main_footer();
    return 0;
}

// Selective LUNs.

bool has_lun(const CoreTarget *t, uint32_t id)
{
    for (const CoreLun *l = t->LunHead; l != nullptr; l = l->Next)
        if (l->LunID == id)
            return true;
    return false;
}

bool enabled(const FoLunDataEntry &e, uint32_t lun) { return (e.Lun[lun] & FO_LUN_ENABLED) != 0; }

// Hands each LUN 0 to 255 of the target that its stored entries name to
// out(entry, lun); nothing when the LUN data cannot be had.
template <typename Out>
void selective_walk(const CoreDevice *dev, const CoreTarget *t, Out out)
{
    if (dev == nullptr || t == nullptr)
        return;
    HeapBlock<FOLunDataList> luns;
    if (luns.get() == nullptr || pb_read_luns(dev, luns.get(), 1) != 0)
        return;
    const DiscTargetProperty &p = t->DiscTargetProperty;
    uint32_t n = pb_lun_count(luns.get());
    for (uint32_t i = 0; i < n; i++) {
        const FoLunDataEntry &e = luns->Entry[i];
        if (memcmp(e.NodeName, p.WWNN, 8) != 0 || memcmp(e.PortName, p.WWPN, 8) != 0)
            continue;
        for (uint32_t lun = 0; lun < 256; lun++)
            if (has_lun(t, lun))
                out(e, lun);
    }
}

void enabled_line(const char *indent, const char *gap, const FoLunDataEntry &e, uint32_t lun)
{
    Line()
        .fixedf("%s<EnabledLUN ID=\"%u\"  LUNWWNN=\"%s\"%sLUNWWPN=\"%s\" />\n", indent, lun,
                cli_xml::wwn(e.NodeName).c_str(), gap, cli_xml::wwn(e.PortName).c_str())
        .print();
}

// The type and information texts of a target, or of none.
struct TargetTexts {
    char type[64] = "Device";
    char info[32] = "N/A";
    explicit TargetTexts(const CoreTarget *t)
    {
        if (t == nullptr)
            return;
        GetDeviceTypeStr(t, type, sizeof(type));
        pb_target_info(t, info, sizeof(info));
    }
};

void selective_line(const char *enable, const TargetTexts &texts, const uint8_t *wwpn, uint32_t lun)
{
    Line()
        .fixedf("\t\t<SelectiveLunInfo Enable=\"%s\" Type=\"", enable)
        .value(texts.type, sizeof(texts.type))
        .fixed("\" LUNInfo=\"")
        .value(texts.info, sizeof(texts.info))
        .fixedf("\" LUNWWPN=\"%s\" LUNID=\"%u\" />\n", cli_xml::wwn(wwpn).c_str(), lun)
        .print();
}

void selective_first(const CoreDevice *dev, const CoreTarget *t)
{
    selective_walk(dev, t, [](const FoLunDataEntry &e, uint32_t lun) {
        if (enabled(e, lun))
            enabled_line("                ", "                 ", e, lun);
    });
}

void selective_second(const CoreDevice *dev, const CoreTarget *t, uint32_t wrap)
{
    if (dev == nullptr || t == nullptr)
        return;
    TargetTexts texts(t);
    selective_walk(dev, t, [&](const FoLunDataEntry &e, uint32_t lun) {
        if (wrap != 0)
            XML_2_EmitTargetHeader(t);
        selective_line(enabled(e, lun) ? "Yes" : "No", texts, e.PortName, lun);
        if (wrap != 0)
            XML_2_EmitTargetFooter();
    });
}

// One target of a selective LUN list.
void selective_target(const Frame &f, const CoreDevice *dev, const CoreTarget *t, uint32_t wrap)
{
    if (f.second) {
        selective_second(dev, t, wrap);
        return;
    }
    in_target(f, t, wrap != 0, [&] { selective_first(dev, t); });
}

void selective_luns(const Frame &f, const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba,
                    uint32_t wrap)
{
    if (dev == nullptr && tgt != nullptr) {
        if (head != 0) {
            f.main_header();
            f.status(1, "Invalid Target/Device Combination", 0, 0, 1);
        }
        return;
    }
    if (head != 0)
        f.main_header();
    // The first form always wraps the targets of a whole list.
    uint32_t list_wrap = f.second ? wrap : 1;
    if (dev == nullptr) {
        for (const CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
            f.hba_header(d);
            for (const CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
                selective_target(f, d, t, list_wrap);
            f.hba_footer(d);
        }
    } else {
        if (hba != 0)
            f.hba_header(dev);
        if (tgt != nullptr) {
            selective_target(f, dev, tgt, wrap);
        } else {
            if (f.second)
                tavpPrint("<SelectiveLUN>");
            for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next)
                selective_target(f, dev, t, list_wrap);
            if (f.second)
                tavpPrint("</SelectiveLUN>");
        }
        if (hba != 0)
            f.hba_footer(dev);
    }
    closing_status(f, head);
}

// One LUN added to (selected) or removed from the selection.
void single_lun(const Frame &f, bool selected, const CoreDevice *dev, const CoreTarget *tgt, const FoLunDataEntry *e,
                uint32_t lun, uint32_t head, uint32_t hba, uint32_t wrap, uint32_t status)
{
    if (head != 0)
        f.main_header();
    if (hba != 0)
        f.hba_header_footer(dev, 1, 0);
    uint32_t id = lun & 0xFFFFu;
    if (e != nullptr && f.second) {
        in_target(f, tgt, selected && wrap != 0,
                  [&] { selective_line(selected ? "Yes" : "No", TargetTexts(tgt), e->PortName, id); });
    } else if (e != nullptr && selected) {
        in_target(f, tgt, wrap != 0, [&] { enabled_line("", " ", *e, id); });
    }
    if (hba != 0)
        f.hba_header_footer(nullptr, 0, 1);
    if (status != 0)
        f.status(0, nullptr, 0, 0, 0);
    if (head != 0)
        f.main_footer();
}

} // namespace

ZC_EXPORT void XML_2_EmitOnlyThisLunInfo(const CoreDevice *, const CoreTarget *, const CoreLun *lun)
{
    lun_element(true, lun);
}

ZC_EXPORT void XML_EmitOnlyThisLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitOnlyThisLunInfo(dev, tgt, lun);
        return;
    }
    lun_element(false, lun);
}

ZC_EXPORT uint32_t XML_2_EmitLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                                     uint32_t hba, uint32_t wrap)
{
    return lun_info(kSecond, dev, tgt, lun, head, hba, wrap);
}

ZC_EXPORT uint32_t XML_EmitLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                                   uint32_t hba, uint32_t wrap)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitLunInfo(dev, tgt, lun, head, hba, wrap);
    return lun_info(kFirst, dev, tgt, lun, head, hba, wrap);
}

ZC_EXPORT uint32_t XML_2_EmitSpecificLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun,
                                             uint32_t head, uint32_t hba, uint32_t wrap)
{
    return specific_lun(kSecond, dev, tgt, lun, head, hba, wrap);
}

ZC_EXPORT uint32_t XML_EmitSpecificLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun,
                                           uint32_t head, uint32_t hba, uint32_t wrap)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitSpecificLunInfo(dev, tgt, lun, head, hba, wrap);
    return specific_lun(kFirst, dev, tgt, lun, head, hba, wrap);
}

ZC_EXPORT void XML_2_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt, uint32_t wrap)
{
    selective_second(dev, tgt, wrap);
}

ZC_EXPORT void XML_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitSelectiveLunsThisOneTarget(dev, tgt, 1);
        return;
    }
    selective_first(dev, tgt);
}

ZC_EXPORT void XML_2_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba,
                                       uint32_t wrap)
{
    selective_luns(kSecond, dev, tgt, head, hba, wrap);
}

ZC_EXPORT void XML_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba,
                                     uint32_t wrap)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitSelectiveLuns(dev, tgt, head, hba, wrap);
        return;
    }
    selective_luns(kFirst, dev, tgt, head, hba, wrap);
}

ZC_EXPORT void XML_2_EmitSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *tgt,
                                                const FoLunDataEntry *entry, uint32_t lun, uint32_t head,
                                                uint32_t hba, uint32_t wrap, uint32_t status)
{
    single_lun(kSecond, true, dev, tgt, entry, lun, head, hba, wrap, status);
}

ZC_EXPORT void XML_EmitSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *tgt,
                                              const FoLunDataEntry *entry, uint32_t lun, uint32_t head, uint32_t hba,
                                              uint32_t wrap, uint32_t status)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitSelectiveSingleLunInfo(dev, tgt, entry, lun, head, hba, wrap, status);
        return;
    }
    single_lun(kFirst, true, dev, tgt, entry, lun, head, hba, wrap, status);
}

ZC_EXPORT void XML_2_EmitUnSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *tgt,
                                                  const FoLunDataEntry *entry, uint32_t lun, uint32_t head,
                                                  uint32_t hba, uint32_t wrap, uint32_t status)
{
    single_lun(kSecond, false, dev, tgt, entry, lun, head, hba, wrap, status);
}

ZC_EXPORT void XML_EmitUnSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *tgt,
                                                const FoLunDataEntry *entry, uint32_t lun, uint32_t head,
                                                uint32_t hba, uint32_t wrap, uint32_t status)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitUnSelectiveSingleLunInfo(dev, tgt, entry, lun, head, hba, wrap, status);
        return;
    }
    single_lun(kFirst, false, dev, tgt, entry, lun, head, hba, wrap, status);
}
