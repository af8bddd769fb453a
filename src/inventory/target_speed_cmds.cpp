// The command line's target link speed (iIDMA) commands: the rates listed
// in the per-target setting list applied to the selected targets, one rate
// to every target of a port or of every port, and the rates shown.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../cli/frame/xml_frame.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";
constexpr uint32_t kFallbackCode = 0x04;
const uint8_t kAllTargets[8] = {0};

// A text built into a 256-byte line.
struct Text {
    char s[256] = {0};
    Text(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(s, sizeof(s), fmt, ap);
        va_end(ap);
    }
};

bool unsupported_family(const CoreDevice *dev) { return isV9MHBA(dev) != 0 || isDruneHBA(dev) != 0; }

Text model_text(const CoreDevice *dev, const char *form)
{
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    return Text(form, dev->DeviceInstance, model);
}

Text ignored_virtual(const CoreDevice *dev)
{
    return Text("Ignored virtual HBA (" INV_WWN_FMT ")!", INV_WWN_ARGS(dev->DevicePortProperty.WWPN));
}

const char kNotSupported[] = "Operation not supported or disabled with current HBA %u (%s)!";
const char kNoIidma[] = "Target link speed (iiDMA) option is unsupported with current HBA %u (%s)!";

// The outcome text of one target's set request, printed outside XML mode.
void outcome(const CoreDevice *dev, const CoreTarget *t, uint32_t code, uint32_t rc)
{
    if (bXmlOutPut != 0)
        return;
    const uint8_t *w = t->DiscTargetProperty.WWPN;
    uint32_t gbps = inv_iidma_gbps(code);
    switch (rc) {
    case 0:
        inv_print("New iiDMA setting (%u Gbps) has been applied to target " INV_WWN_FMT " (HBA  %u).", gbps,
                  INV_WWN_ARGS(w), dev->DeviceInstance);
        break;
    case 231:
        inv_print("New iiDMA setting (%u Gbps) has been applied to target " INV_WWN_FMT
                  " (HBA  %u). Warning: Configuration will be lost upon reboot since data was not succesfully written "
                  "to config file!",
                  gbps, INV_WWN_ARGS(w), dev->DeviceInstance);
        break;
    case 233:
        inv_print("Unsupported iiDMA setting (%u Gbps) for target " INV_WWN_FMT " (HBA %u)!", gbps, INV_WWN_ARGS(w),
                  dev->DeviceInstance);
        break;
    default:
        inv_print("Failed to apply new iiDMA setting (%u Gbps) to target " INV_WWN_FMT " (HBA %u)!", gbps,
                  INV_WWN_ARGS(w), dev->DeviceInstance);
        break;
    }
}

Text apply_failed(const CoreDevice *dev, uint32_t code)
{
    return Text("Unable to apply new iiDMA setting (%u Gbps) to all targets on this HBA %u)!", inv_iidma_gbps(code),
                dev->DeviceInstance);
}

Text all_refused(const CoreDevice *dev, uint32_t code)
{
    return Text("Unsupported iiDMA setting (%u Gbps) for all target(s) on this HBA %u)!", inv_iidma_gbps(code),
                dev->DeviceInstance);
}

// The XML frame of the all-targets handler: the document head unless the
// command runs over every port, the port's HBA element, and statuses with
// a foot only when this handler wrote the head.
struct AllTargetsFrame {
    bool xml = bXmlOutPut != 0;
    bool own_head = false;
    bool hba_open = false;

    explicit AllTargetsFrame(const CoreDevice *dev)
    {
        if (!xml)
            return;
        if (bAllHBA == 0) {
            XML_EmitMainHeader();
            own_head = true;
        }
        if (dev != nullptr) {
            XML_EmitHBAHeaderFooter(dev, 1, 0);
            hba_open = true;
        }
    }

    void status(uint32_t st, const char *text)
    {
        if (!xml)
            return;
        if (hba_open)
            XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        hba_open = false;
        XML_EmitStatusMessage(st, text, 0, 0, own_head ? 1 : 0);
    }

    uint32_t fail(uint32_t result, const Text &t)
    {
        if (xml)
            status(1, t.s);
        else
            tavpPrint(t.s);
        return result;
    }
};

void free_list_unless_all_ports()
{
    if (bAllHBA == 0)
        FreeBeaconTargetList();
}

} // namespace

uint32_t inv_iidma_gbps(uint32_t code)
{
    char digits[16];
    snprintf(digits, sizeof(digits), "%x", code);
    uint32_t v = 0;
    for (const char *p = digits; *p >= '0' && *p <= '9'; p++)
        v = v * 10 + (uint32_t)(*p - '0');
    return v;
}

ZC_EXPORT uint32_t SetFCTargetLinkSpeedSelectedTargets(const CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetLinkSpeedSelectedTargets: enter");
    if (dev == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        inv_report(286, ignored_virtual(dev).s);
        return 286;
    }
    if (unsupported_family(dev)) {
        inv_report(121, model_text(dev, kNotSupported).s);
        return 121;
    }
    if (CoreGetKZPType(dev) <= 9) {
        inv_report(232, model_text(dev, kNoIidma).s);
        return 232;
    }
    Text aborted("Configuration aborted. Unable to find specified target(s) on this HBA %u)!", dev->DeviceInstance);
    if (dev->TargetHead == nullptr) {
        FreeBeaconTargetList();
        inv_report(234, aborted.s);
        return 234;
    }
    bool kind27 = CoreGetKZPType(dev) == 27;
    uint32_t handled = 0;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const BeaconTargetEntry *e = FindTargetInBeaconList(dev, t->DiscTargetProperty.WWPN);
        if (e == nullptr)
            continue;
        uint32_t code = e->Value;
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetLinkSpeedSelectedTargets: iLinkSpeed=0x%x", code);
        if (!inv_iidma_allowed(dev, code, true)) {
            if (bXmlOutPut == 0) {
                if (kind27)
                    inv_print("Unsupported iiDMA setting (%u Gbps) for target " INV_WWN_FMT " (HBA %u)!",
                              inv_iidma_gbps(code), INV_WWN_ARGS(t->DiscTargetProperty.WWPN), dev->DeviceInstance);
                else
                    tavpPrint(all_refused(dev, code).s);
            }
            FreeBeaconTargetList();
            if (bXmlOutPut == 0)
                return 233;
            XML_EmitStatusMessage(1, apply_failed(dev, code).s, 0, 1, 1);
            return 231;
        }
        outcome(dev, t, code, SetFCTargetIIDMA(dev, t, code));
        handled++;
    }
    FreeBeaconTargetList();
    if (handled == 0) {
        inv_report(234, aborted.s);
        return 234;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 1, 1);
    return 0;
}

ZC_EXPORT uint32_t SetFCTargetLinkSpeedAllTargets(const CoreDevice *dev)
{
    AllTargetsFrame frame(dev);
    if (dev == nullptr) {
        free_list_unless_all_ports();
        return frame.fail(8, Text("Adapter not found!"));
    }
    if (isVirtualPortHBA(dev) != 0)
        return frame.fail(286, ignored_virtual(dev));
    if (unsupported_family(dev))
        return frame.fail(121, model_text(dev, kNotSupported));
    if (CoreGetKZPType(dev) <= 9) {
        free_list_unless_all_ports();
        return frame.fail(232, model_text(dev, kNoIidma));
    }
    if (dev->TargetCount == 0) {
        free_list_unless_all_ports();
        return frame.fail(8, Text("No fabric attached devices on selected HBA %u!", dev->DeviceInstance));
    }
    if (dev->TargetHead == nullptr) {
        free_list_unless_all_ports();
        if (!frame.xml)
            return 8;
        frame.status(0, nullptr);
        return 0;
    }
    uint32_t last = 0;
    uint32_t last_code = kFallbackCode;
    bool failed = false;
    for (const CoreTarget *t = dev->TargetHead; t != nullptr; t = t->Next) {
        const BeaconTargetEntry *e = FindTargetInBeaconList(dev, t->DiscTargetProperty.WWPN);
        if (e == nullptr)
            e = FindTargetInBeaconList(dev, kAllTargets);
        uint32_t code = kFallbackCode;
        if (e != nullptr) {
            code = e->Value;
            WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetLinkSpeedAllTargets: **iLinkSpeed=%d", code);
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetLinkSpeedAllTargets: iLinkSpeed=0x%x", code);
        if (!inv_iidma_allowed(dev, code, false)) {
            if (!frame.xml)
                tavpPrint(all_refused(dev, code).s);
            free_list_unless_all_ports();
            if (!frame.xml)
                return 233;
            frame.status(1, apply_failed(dev, code).s);
            return 231;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "SetFCTargetLinkSpeedAllTargets: Setting iidma 0x%x to current target...", code);
        last = SetFCTargetIIDMA(dev, t, code);
        last_code = code;
        outcome(dev, t, code, last);
        failed = failed || last != 0;
    }
    free_list_unless_all_ports();
    if (!frame.xml)
        return last;
    if (!failed) {
        frame.status(0, nullptr);
        return 0;
    }
    frame.status(1, apply_failed(dev, last_code).s);
    return 231;
}

ZC_EXPORT uint32_t SetFCTargetLinkSpeedAllTargetsAllHBAs(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list->DeviceHead == nullptr) {
        inv_report(8, kNoHba);
        return 8;
    }
    bool xml = bXmlOutPut != 0;
    if (xml)
        XML_EmitMainHeader();
    // The per-port handler leaves the list and the document frame to this
    // one while it runs over every port.
    uint32_t all_before = bAllHBA;
    bAllHBA = 1;
    uint32_t result = 0;
    uint32_t completed = 0;
    bool failed = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || unsupported_family(d)) {
            Text t = model_text(d, kNotSupported);
            if (xml)
                XML_EmitStatusMessage(1, t.s, 0, 0, 0);
            else
                tavpPrint(t.s);
            continue;
        }
        result = SetFCTargetLinkSpeedAllTargets(d);
        if (result == 0)
            completed++;
        else
            failed = true;
    }
    bAllHBA = all_before;
    FreeBeaconTargetList();
    if (xml) {
        if (!failed) {
            XML_EmitStatusMessage(0, nullptr, 1, 0, 1);
        } else {
            Text t("Failed to apply new iiDMA setting to all available targets (%d of %u HBA completed)!",
                   (int32_t)completed, list->DeviceCount);
            XML_EmitStatusMessage(1, t.s, completed != 0 ? 1 : 0, 0, 1);
            if (completed != 0)
                result = 231;
        }
    }
    return result;
}

ZC_EXPORT uint32_t DisplayAllFCTargetLinkSpeedsAllHBAs(void)
{
    bool xml = bXmlOutPut != 0;
    if (xml)
        XML_EmitMainHeader();
    uint32_t rc = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (xml) {
            rc = XML_EmitDeviceTargetInfo(d, 0, 0, 1, 1, 0, 0);
            continue;
        }
        rc = PrintTargetInformation(d, 0);
        if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            GetEnterKeystroke();
        }
    }
    if (xml) {
        if (rc == 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        else
            XML_EmitStatusMessage(rc, kNoHba, 0, 0, 1);
    }
    return rc;
}
