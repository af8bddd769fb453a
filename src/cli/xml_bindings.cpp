// The persistent target bindings and the discovered targets of a port as
// elements of the command-line XML report, and an error status in its
// adapter and target context.
#include <stdio.h>
#include <string.h>

#include "../conffiles/binding.h"
#include "../core/discovery.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Frame;
using cli_xml::Line;
using cli_xml::port_id;
using cli_xml::wwn;

namespace {

// Writes a port's target bindings and discovered targets as XML, and wraps error statuses in the
// same context. The exported functions come mostly in pairs: the plain name switches to the XML_2_
// one when bXmlOutPut2 is set, and both then call one shared helper with the Frame of their form.
// That Frame supplies the headers, footers and status, while the helpers keep the nesting order.
// Bindings pass through a process-wide target item list that is filled and emptied for one port at
// a time, so two ports cannot be handled at once.
const char kNoHba[] = "No compatible HBA(s) found in current system !";

void binding_line_first(const uint8_t *wwnn, const uint8_t *wwpn, const uint8_t *pid, const TargetItem *item)
{
    Line()
        .fixedf("<TargetBinding TargetWWNN=\"%s\" TargetWWPN=\"%s\" TargetPortID=\"%s\" ", wwn(wwnn).c_str(),
                wwn(wwpn).c_str(), port_id(pid).c_str())
        .fixedf(item != nullptr ? "TargetID=\"%u\" />" : "TargetID=\" \" />", item != nullptr ? item->TargetId : 0)
        .print();
}

// Unlike the first form it also lists type and info of the target, and says through Bind whether a
// stored binding was found.
void binding_line_second(const CoreTarget *t, const uint8_t *wwpn, const uint8_t *pid, const TargetItem *item)
{
    char type[64] = {0};
    GetDeviceTypeStr(t, type, sizeof(type));
    char info[32];
    pb_target_info(t, info, sizeof(info));
    Line()
        .fixedf("<BindingInfo Bind=\"%s\" Type=\"", item != nullptr ? "Yes" : "No")
        .value(type, sizeof(type))
        .fixed("\" TargetInfo=\"")
        .value(info, sizeof(info))
        .fixedf("\" TargetWWPN=\"%s\" TargetPortID=\"%s\" ", wwn(wwpn).c_str(), port_id(pid).c_str())
        .fixedf(item != nullptr ? "TargetID=\"%u\" />" : "TargetID=\" \" />", item != nullptr ? item->TargetId : 0)
        .print();
}

// The port's discovered targets against its stored bindings, one line
// each; the process-wide target item list is rebuilt and freed here.
void binding_lines(bool second, CoreDevice *dev)
{
    // Empties whatever an earlier caller left, so items of another port cannot match this port's
    // targets.
    FreeTargetItemList();
    // The same value goes into building the list and into searching it; if they differed, the
    // search would compare by another key than the list was built for.
    uint32_t by_port_name = pb_by_port_name(dev);
    if (second)
        tavpPrint("<PersistentBinding>");
    GetTargetItemBindingListfromHBA(dev, by_port_name);
    // With an empty list no target line is written, though the second form still writes its
    // enclosing element.
    if (GetTotalTargetInTargetItemList() > 0) {
        for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
            const DiscTargetProperty &p = t->DiscTargetProperty;
            const TargetItem *it = SearchTargetInTargetItemList(p.WWNN, p.WWPN, p.PortId, 0, by_port_name);
            if (second)
                binding_line_second(t, it != nullptr ? it->PortName : p.WWPN, it != nullptr ? it->PortId : p.PortId,
                                    it);
            else if (it != nullptr)
                binding_line_first(it->NodeName, it->PortName, it->PortId, it);
            else
                binding_line_first(p.WWNN, p.WWPN, p.PortId, nullptr);
        }
    }
    if (second)
        tavpPrint("</PersistentBinding>");
    FreeTargetItemList();
}

void device_target_footer(const Frame &f, uint32_t head, uint32_t hba, uint32_t status, uint32_t rc)
{
    // The second argument asks for the header and the third for the footer, so hba passes straight
    // through and 0 writes neither.
    f.hba_header_footer(nullptr, 0, hba);
    if (status != 0) {
        // Code 8, no device, becomes an error status; any other code reaching this point is
        // reported as success.
        if (rc == 8)
            f.status(1, kNoHba, 0, 0, 0);
        else
            f.status(0, nullptr, 0, 0, 0);
    }
    if (head != 0)
        f.main_footer();
}

// Returns 0 when the targets were written, 8 without a device and 121 for a port type outside the
// list. The main header is written before these checks, so each early return has to close what was
// opened.
uint32_t device_target_info(const Frame &f, CoreDevice *dev, uint32_t head, uint32_t hba, uint32_t wrap,
                            uint32_t status, uint32_t any_chip)
{
    if (head != 0)
        f.main_header();
    if (hba != 0)
        f.hba_header_footer(dev, 1, 0);
    if (dev == nullptr) {
        device_target_footer(f, head, hba, status, 8);
        return 8;
    }
    uint32_t k = CoreGetKZPType(dev);
    // A non-zero any_chip lifts the limit on port types and is also handed on to the target
    // writers.
    if (any_chip == 0 && k != 10 && k != 11 && k != 12 && k != 15) {
        char text[256];
        std::string model = f.second ? cli_xml::cleaned_model_text(dev) : cli_xml::model_text(dev);
        snprintf(text, sizeof(text), "Operation not supported or disabled with current HBA %u (%s)!",
                 dev->DeviceInstance, model.c_str());
        f.hba_header_footer(nullptr, 0, hba);
        // Written even when status is 0, unlike the status in device_target_footer, so the refusal
        // is always visible in the report.
        f.status(1, text, 0, 0, 0);
        if (head != 0)
            f.main_footer();
        return 121;
    }
    uint16_t i = 0;
    for (CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        if (wrap != 0)
            f.target_header(t);
        // Index i counts list positions and must advance in step with the list. With TargetCount 2
        // and three nodes, the third gets its wrapper at most, with no refresh and no details.
        if (i < dev->TargetCount) {
            // The record is refreshed from the driver's entry of its position.
            SDGetDiscTargetProperty(dev->DeviceHandle, 0, i, 0, &t->DiscTargetProperty);
            if (f.second)
                XML_2_EmitPrintSingleTargetInfo(dev, t, any_chip);
            else
                XML_EmitPrintSingleTargetInfo(dev, t, any_chip);
            i++;
        }
        if (wrap != 0)
            f.target_footer();
    }
    device_target_footer(f, head, hba, status, 0);
    return 0;
}

// The one-port binding writers of a form.
void just_one(const Frame &f, CoreDevice *dev, uint32_t hba)
{
    // The second form reports the missing adapter as an error status; the first writes nothing.
    if (dev == nullptr) {
        if (f.second)
            f.status(1, "Adapter not found!", 0, 1, 1);
        return;
    }
    if (hba != 0)
        f.hba_header(dev);
    binding_lines(f.second, dev);
    if (hba != 0)
        f.hba_footer(dev);
}

// A null device means all ports of the device list. The result is 0 in both cases.
uint32_t target_persist_binding(const Frame &f, CoreDevice *dev, uint32_t head, uint32_t hba)
{
    if (head != 0)
        f.main_header();
    if (dev != nullptr) {
        just_one(f, dev, hba);
    } else {
        for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            just_one(f, d, hba);
    }
    if (head != 0) {
        f.status(0, nullptr, 0, 0, 0);
        f.main_footer();
    }
    return 0;
}

// Builds a complete report around one status: main, adapter and target are opened in that order
// and closed in reverse, which keeps the elements nested.
void error_message(const Frame &f, const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                   uint32_t reboot)
{
    f.main_header();
    f.hba_header_footer(dev, 1, 0);
    f.target_header(tgt);
    f.status(status, text, reboot, 0, 0);
    f.target_footer();
    f.hba_header_footer(dev, 0, 1);
    f.main_footer();
}

} // namespace

ZC_EXPORT void XML_2_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba)
{
    just_one(cli_xml::frame(true), dev, hba);
}

ZC_EXPORT void XML_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitJustOneHBATargetPersistBinding(dev, hba);
        return;
    }
    just_one(cli_xml::frame(false), dev, hba);
}

// Reads the store directly; the entries show the targets' current port ids.
ZC_EXPORT void XML_3_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba)
{
    if (dev == nullptr)
        return;
    if (hba != 0)
        XML_2_EmitHBAHeader(dev);
    HeapBlock<FOPortSummaryList> list;
    // If the memory or the read fails, the entries are left out but the adapter header and footer
    // still appear.
    if (list.get() != nullptr && pb_read_targets(dev, list.get()) == 0) {
        uint32_t n = pb_entry_count(list.get());
        for (uint32_t i = 0; i < n; i++) {
            FoPortSummaryEntry &e = list->Entry[i];
            // The three port id bytes are replaced in the heap copy just read, so the store itself
            // keeps its old id. A target that is not currently discovered shows the stored one.
            const CoreTarget *t = FindTargetByWWNNAndWWPNInTargetList(dev, e.NodeName, e.PortName);
            if (t != nullptr)
                memcpy(e.PortId, t->DiscTargetProperty.PortId, 3);
            Line()
                .fixedf("<TargetBinding TargetWWNN=\"%s\" TargetWWPN=\"%s\" TargetPortID=\"%s\" TargetID=\"%u\" />",
                        wwn(e.NodeName).c_str(), wwn(e.PortName).c_str(), port_id(e.PortId).c_str(), e.TargetId)
                .print();
        }
    }
    if (hba != 0)
        XML_2_EmitHBAFooter(dev);
}

ZC_EXPORT uint32_t XML_2_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba)
{
    return target_persist_binding(cli_xml::frame(true), dev, head, hba);
}

ZC_EXPORT uint32_t XML_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitTargetPersistBinding(dev, head, hba);
    return target_persist_binding(cli_xml::frame(false), dev, head, hba);
}

// The unnamed 64-bit argument has no effect in either form; the plain variant merely passes it
// along.
ZC_EXPORT uint32_t XML_2_EmitDeviceTargetInfo(CoreDevice *dev, uint64_t, uint32_t head, uint32_t hba, uint32_t wrap,
                                              uint32_t status, uint32_t any_chip)
{
    return device_target_info(cli_xml::frame(true), dev, head, hba, wrap, status, any_chip);
}

ZC_EXPORT uint32_t XML_EmitDeviceTargetInfo(CoreDevice *dev, uint64_t unused, uint32_t head, uint32_t hba,
                                            uint32_t wrap, uint32_t status, uint32_t any_chip)
{
    if (bXmlOutPut2 != 0)
        return XML_2_EmitDeviceTargetInfo(dev, unused, head, hba, wrap, status, any_chip);
    return device_target_info(cli_xml::frame(false), dev, head, hba, wrap, status, any_chip);
}

ZC_EXPORT void XML_2_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status,
                                      const char *text, uint32_t reboot)
{
    error_message(cli_xml::frame(true), dev, tgt, status, text, reboot);
}

ZC_EXPORT void XML_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                                    uint32_t reboot)
{
    if (bXmlOutPut2 != 0) {
        XML_2_EmitErrorMessage(dev, tgt, status, text, reboot);
        return;
    }
    error_message(cli_xml::frame(false), dev, tgt, status, text, reboot);
}
