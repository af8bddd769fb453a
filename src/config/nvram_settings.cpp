// Small settings kept in NVRAM and in the global NVRAM region: the EDC
// choice of adapters with the EDC chip, the D-Port option, the minimum
// link speed and the SAN congestion-management switch.
#include <stdio.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "adapter_lock.h"
#include "config_areas.h"
#include "../inventory/inventory.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

// Shows and changes a few NVRAM settings of one port or of all ports of an adapter. The EDC
// handlers read one status byte from a global region, unpack it into configured and running flags,
// and turn these into texts and a summary status. The D-Port and congestion handlers check the
// adapter and the value, then go through set_and_commit, which reads the image, changes one
// variable and commits it under the adapter lock. Their all-ports forms find the sibling ports by
// comparing serial numbers. Output is text or XML depending on bXmlOutPut.
const uint32_t kGlobalNvramRegion = 0x18;
// Index of the status byte; GetAdapterEDCSettings passes this plus one to cfg_read_region, as 9
// bytes is the shortest length that contains index 8.
const uint32_t kEdcStatusByte = 8;
// This and the next constant are variable ids for SDGetVariableValue and SDSetVariableValue,
// whereas kMinLinkSpeedOffset is a plain byte index into the image.
const uint32_t kIdEnableDPort = 132;
const uint32_t kIdDisableScm = 137;
const uint32_t kMinLinkSpeedOffset = 0x38;
const char *kDashes28 = "----------------------------";
const char *kDashes27 = "---------------------------";

// The model field may fill its array with no terminator. The local copy is zeroed and one byte
// longer, so the string built from it ends inside the buffer.
std::string raw_model(const CoreDevice *dev)
{
    char m[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(m, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    return m;
}

// A report line of the EDC and D-Port handlers: the XML status element
// with the caller's head and foot, else a line.
void report(uint32_t status, const std::string &text, uint32_t reboot, uint32_t head, uint32_t foot)
{
    // In XML mode the text goes out only with a nonzero status, so a success message such as the
    // one from completion_text appears in text mode alone; the reboot flag carries that news in
    // XML.
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, status != 0 ? text.c_str() : nullptr, reboot, head, foot);
    else if (!text.empty())
        tavpPrint(text.c_str());
}

// The first flag fills the low byte and the second the high byte: (1, 0) gives 0x0001, (0, 1)
// gives 0x0100 and (1, 1) gives 0x0101, the values the text functions compare with.
uint16_t edc_value(uint8_t first, uint8_t second) { return (uint16_t)(first | second << 8); }

// Takes the configured pair in c and the running pair in r. With nothing configured, text output
// falls back to the running value, while XML output does not: c 0 with r 0x0001 names the running
// module in text and says "Invalid status" in XML.
const char *configured_text(uint16_t c, uint16_t r, bool xml)
{
    switch (c) {
    case 0x0001:
        return "Zastrel or Cisco IO Module";
    case 0x0100:
        return "Brocade IO Module";
    case 0x0101:
        return "Invalid instruction for boot code";
    default:
        break;
    }
    if (xml)
        return "Invalid status";
    if (c == 0 && r == 0x0001)
        return "Zastrel or Cisco IO Module";
    if (c == 0 && r == 0x0100)
        return "Brocade IO Module.";
    return "Unknown";
}

// Only a single set flag has a module name; neither flag (0) and both flags (0x0101) come out as
// invalid.
const char *running_text(uint16_t r)
{
    if (r == 0x0001)
        return "Zastrel or Cisco IO Module";
    if (r == 0x0100)
        return "Brocade IO Module";
    return "Invalid status";
}

// One verdict in two wordings, for text and for XML, plus the status returned to the caller.
// Status 0 means that the running module was recognised and nothing is pending.
struct EdcSummary {
    const char *text;
    const char *xml;
    uint32_t status;
};

// With flags of 0 or 1 the tests exclude one another, and the last return is left with the pairs
// where both values are nonzero. A configured 0x0001 with a running 0, for example, gives
// CFG_EDC_REBOOT_PENDING.
EdcSummary edc_summary(uint16_t c, uint16_t r)
{
    if (c == 0 && r == 0)
        return {"Undefined state. Please run the appropriate EDC update package!",
                "Undefined state. Please run the appropriate EDC update package", CFG_EDC_INVALID_CONFIG};
    if (c != 0 && r == 0)
        return {"Configured EDC setting doesn't match the Running EDC setting. A reboot may be needed!",
                "Configured EDC setting doesn't match the Running EDC setting. A reboot may be needed",
                CFG_EDC_REBOOT_PENDING};
    if (c == 0 && r == 0x0001)
        return {"Zastrel or Cisco IO Module is running.", "Zastrel or Cisco IO Module is running.", 0};
    if (c == 0 && r == 0x0100)
        return {"Brocade IO Module is running.", "Brocade IO Module is running.", 0};
    if (c == 0 && r == 0x0101)
        return {"Invalid status", "Invalid status", CFG_EDC_INVALID_STATUS};
    return {"Invalid configuration. Please run the appropriate EDC update package!",
            "Invalid configuration. Please run the appropriate EDC update package", CFG_EDC_INVALID_CONFIG};
}

// The chip-kind and firmware gate of the D-Port option: 0, 7 or 18.
uint32_t dport_gate(const CoreDevice *dev, std::string &text)
{
    char fw[sizeof(dev->DeviceNodeProperty.FirmwareVersion) + 1] = {0};
    char raw[sizeof(fw)] = {0};
    // The firmware field is copied into a zeroed buffer one byte longer first, so that CleanStr
    // gets a terminated string even when the field is full.
    memcpy(raw, dev->DeviceNodeProperty.FirmwareVersion, sizeof(dev->DeviceNodeProperty.FirmwareVersion));
    CleanStr(raw, fw);
    bool fw_ok = isFirmwareWithDPortSupport(fw) != 0;
    uint32_t kind = CoreGetKZPType(dev);
    bool kind_ok = kind == 24 || kind == 25 || kind == 27;
    std::string model = raw_model(dev);
    // The chip is blamed only when the firmware is fine. An adapter that fails both tests gets the
    // firmware message from the next block.
    if (!kind_ok && fw_ok) {
        text = cfg_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                          model.c_str());
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    if (!fw_ok) {
        text = cfg_format("Unsupported firmware on HBA %u (%s)", dev->DeviceInstance, model.c_str());
        return CFG_ERR_UNSUPPORTED_FW;
    }
    return 0;
}

// Two devices count as ports of one adapter when striscmp finds their serial numbers equal; the
// all-ports loops rest on this test alone.
bool same_adapter(const CoreDevice *d, const char *serial)
{
    char other[32] = {0};
    GetAdapterSerialNo(d, other);
    return striscmp(serial, other) == 0;
}

// Reads the port's NVRAM into its current image, sets one id and commits
// it. 0, 81 (read failed, `read_failed` set) or the commit's status.
uint32_t set_and_commit(CoreDevice *d, const char *who, uint32_t id, uint32_t value, bool &read_failed)
{
    // The flag is separate from the status because errors of the set and commit steps are passed
    // through unchanged, so the number alone would not tell the caller which step failed.
    read_failed = false;
    // Held from the read through the commit, so that no other holder of this lock can change the
    // NVRAM in between and have its change overwritten.
    AdapterConfigLock lock(d);
    uint8_t image[CFG_NVRAM_SIZE];
    SDStatus st = core_read_nvram_image(d, CoreImage::Current, 0, 1, image, sizeof(image));
    if (st != SD_OK) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: SDGetNVRam() Error=0x%x (%s)", who, st, SDGetErrorString(st));
        read_failed = true;
        return CFG_ERR_NVRAM_READ;
    }
    // If the id cannot be set, the method leaves before the current image is replaced, so nothing
    // has been changed yet.
    st = SDSetVariableValue(d->DeviceHandle, image, id, value);
    if (st != SD_OK)
        return st;
    // The commit keeps the adapter's own fields from the current image.
    core_set_nvram_image(d, CoreImage::Current, image, sizeof(image));
    return updateNVRam(d, image, sizeof(image), 1, 1);
}

// Meant for use after a successful commit. The callers make the same IsNoRebootRequired test for
// their flag or status, so wording and flag agree.
std::string completion_text(const CoreDevice *d)
{
    return IsNoRebootRequired() != 0
               ? cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u.", d->DeviceInstance)
               : cfg_format("HBA Parameters update complete. Changes have been saved to HBA %u and a reboot is "
                            "required.",
                            d->DeviceInstance);
}

// One port of the D-Port change: 0, 81 or 82, with its messages.
uint32_t dport_one(CoreDevice *d, uint32_t value)
{
    bool read_failed = false;
    uint32_t rc = set_and_commit(d, "ConfigureAdapterDPortSettings", kIdEnableDPort, value, read_failed);
    if (read_failed) {
        report(1, cfg_format("Unable to read NVRAM of HBA %u (%s)!", d->DeviceInstance, raw_model(d).c_str()), 0, 1,
               1);
        return CFG_ERR_NVRAM_READ;
    }
    // Set and commit errors alike become CFG_ERR_NVRAM_COMMIT for the caller; the original code is
    // kept only in the log.
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterDPortSettings: Error=0x%x (%s)", rc, SDGetErrorString(rc));
        report(1, cfg_format("Failed to update HBA parameters of selected HBA %u!", d->DeviceInstance), 0, 1, 1);
        return CFG_ERR_NVRAM_COMMIT;
    }
    report(0, completion_text(d), IsNoRebootRequired() != 0 ? 0 : 1, 1, 1);
    return 0;
}

} // namespace

// Returns 1 if the buffer starts with the four signature bytes, the trailing blank included, and 0
// if not. Compare the result with 1, since a null buffer has a code of its own. The size argument
// is not looked at, so the buffer must hold at least 4 bytes.
ZC_EXPORT uint32_t isValidGlobalNVRAMSignature(const uint8_t *buffer, uint32_t)
{
    if (buffer == nullptr)
        return CFG_ERR_NO_BUFFER;
    if (memcmp(buffer, "KZP ", 4) == 0)
        return 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "isValidGlobalNVRAMSignature: Invalid signature!");
    return 0;
}

// The byte pointer is treated as an AdapterEdcSettings, so it must point to room for one. The
// flags are written only after the region has been read and its signature accepted; on an error
// return the caller's data is as it was.
ZC_EXPORT uint32_t GetAdapterEDCSettings(CoreDevice *dev, uint8_t *settings)
{
    AdapterEdcSettings *edc = reinterpret_cast<AdapterEdcSettings *>(settings);
    if (dev == nullptr || edc == nullptr)
        return CFG_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev))
        return CFG_ERR_VIRTUAL_PORT;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    // After a successful read the buffer belongs to this method, and both exits that follow free
    // it.
    uint32_t rc = cfg_read_region(dev, kGlobalNvramRegion, kEdcStatusByte + 1, &buf, &size);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Region=0x%x Region Size=%d, Region RetSize=%d",
                   kGlobalNvramRegion, (int)size, (int)size);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Unable to get region size (%d)", (int)rc);
        return rc;
    }
    if (isValidGlobalNVRAMSignature(buf, size) != 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Invalid Signature!");
        CoreFree(buf);
        return CFG_ERR_EDC_SIGNATURE;
    }
    uint8_t s = buf[kEdcStatusByte];
    CoreFree(buf);
    // Bits 0 and 1 are the configured pair, bits 4 and 5 the running pair. A status byte of 0x21
    // therefore gives configured (1, 0) and running (0, 1).
    edc->ConfiguredEdc1 = s & 0x01;
    edc->ConfiguredEdc2 = (s >> 1) & 0x01;
    edc->RunningEdc1 = (s >> 4) & 0x01;
    edc->RunningEdc2 = (s >> 5) & 0x01;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: uEDCStatus=%d", s);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Flash EDC1 = %d", edc->ConfiguredEdc1);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Flash EDC2 = %d", edc->ConfiguredEdc2);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Running EDC1 = %d", edc->RunningEdc1);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterEDCSettings: Running EDC2 = %d", edc->RunningEdc2);
    return 0;
}

// With document set, the main header and the closing status are printed; with element set, the
// adapter's own header and footer. With both 0 only the settings come out, for a caller that
// frames them itself. The return is the summary status, so a nonzero value can describe the
// settings and not a failure to show them.
ZC_EXPORT uint32_t XML_DisplayEDCSettings(const CoreDevice *dev, const AdapterEdcSettings *edc, uint32_t document,
                                          uint32_t element)
{
    if (dev == nullptr || edc == nullptr) {
        XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, document, document);
        return 9;
    }
    uint16_t c = edc_value(edc->ConfiguredEdc1, edc->ConfiguredEdc2);
    uint16_t r = edc_value(edc->RunningEdc1, edc->RunningEdc2);
    EdcSummary s = edc_summary(c, r);
    if (document != 0)
        XML_EmitMainHeader();
    if (element != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    tavpPrint("<Configured>");
    tavpPrint(cfg_format("<EDCSetting>%s</EDCSetting>", configured_text(c, r, true)).c_str());
    tavpPrint("</Configured>");
    tavpPrint("<Running>");
    tavpPrint(cfg_format("<EDCSetting>%s</EDCSetting>", running_text(r)).c_str());
    tavpPrint("</Running>");
    if (s.status == 0)
        tavpPrint("<StatusSummary>OK</StatusSummary>");
    tavpPrint(cfg_format("<StatusSummary>%s</StatusSummary>", s.xml).c_str());
    if (element != 0)
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
    // Head is 0 because the main header already went out above; foot is 1 to close the document.
    if (document != 0)
        XML_EmitStatusMessage(s.status != 0 ? 1 : 0, s.status != 0 ? s.xml : nullptr, 0, 0, 1);
    return s.status;
}

// Checks the device, reads its settings and shows them. The order of the checks decides the
// message: a null device, then a virtual port, then an adapter without EDC support. The return is
// either an error code or the status from edc_summary.
ZC_EXPORT uint32_t DisplayAdapterEDCSettings(const CoreDevice *dev, uint32_t head, uint32_t foot)
{
    if (dev == nullptr) {
        report(1, "Adapter not found!", 0, head, foot);
        return CFG_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev)) {
        report(1, "Option is not available with virtual port HBA (" + cfg_wwn_text(dev->DevicePortProperty.WWPN) + ")!", 0, head, foot);
        return CFG_ERR_VIRTUAL_PORT;
    }
    if (isVitesseEDCUpdateSupported(dev) == 0) {
        report(1, cfg_format("Unsupported HBA %u (%s)!", dev->DeviceInstance, raw_model(dev).c_str()), 0, head, foot);
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    // This block is freed on both ways out below, after a failed read and after the display.
    AdapterEdcSettings *edc = static_cast<AdapterEdcSettings *>(CoreZMalloc(sizeof(AdapterEdcSettings)));
    if (edc == nullptr) {
        report(1, "Unable to allocate memory!", 0, head, foot);
        return CFG_ERR_NO_MEMORY;
    }
    uint32_t rc = GetAdapterEDCSettings(const_cast<CoreDevice *>(dev), reinterpret_cast<uint8_t *>(edc));
    if (rc != 0) {
        // The text for codes not singled out below, so an unexpected read error is shown as an
        // invalid configuration.
        const char *text = "Invalid configuration. Please run the appropriate EDC update package!";
        // Declared outside the branches because text may point into it until report has run.
        std::string vp;
        if (rc == CFG_ERR_NO_MEMORY)
            text = "Unable to allocate memory!";
        else if (rc == CFG_ERR_INBOX_DRIVER)
            text = "Please update driver to the latest version and try again";
        else if (rc == CFG_ERR_EDC_SIGNATURE)
            text = "Unable to find valid signature. Please run the appropriate EDC update package!";
        else if (rc == CFG_ERR_VIRTUAL_PORT) {
            vp = "Option is not available with virtual port HBA (" + cfg_wwn_text(dev->DevicePortProperty.WWPN) + ")!";
            text = vp.c_str();
        }
        report(1, text, 0, head, foot);
        CoreFree(edc);
        return rc;
    }
    uint32_t status;
    if (bXmlOutPut != 0) {
        status = XML_DisplayEDCSettings(dev, edc, head, foot);
    } else {
        uint16_t c = edc_value(edc->ConfiguredEdc1, edc->ConfiguredEdc2);
        uint16_t r = edc_value(edc->RunningEdc1, edc->RunningEdc2);
        EdcSummary s = edc_summary(c, r);
        PrintHBAHeader(dev);
        tavpPrint("Configured EDC Setting:");
        tavpPrint(kDashes28);
        tavpPrint(configured_text(c, r, false));
        tavpPrint(kDashes28);
        tavpPrint("Running EDC Setting:");
        tavpPrint(kDashes28);
        tavpPrint(running_text(r));
        tavpPrint(kDashes28);
        tavpPrint("Status Summary:");
        tavpPrint(kDashes28);
        tavpPrint(s.text);
        status = s.status;
    }
    CoreFree(edc);
    return status;
}

// Walks the physical ports that are not FCoE. Those without EDC support count as candidates but
// are neither shown nor treated as failed. One nonzero status, or no candidate at all, makes the
// result CFG_ERR_EDC_QUERY.
ZC_EXPORT uint32_t DisplayAllAdapterEDCSettings(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        report(1, "No compatible HBA(s) found in current system !", 0, 1, 1);
        return CFG_ERR_NO_DEVICE;
    }
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    int candidates = 0, shown_ok = 0;
    bool failed = false, any_edc = false;
    uint32_t last = CFG_ERR_NO_DEVICE;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) || isFCOeHBA(d))
            continue;
        candidates++;
        if (isVitesseEDCUpdateSupported(d) == 0)
            continue;
        any_edc = true;
        // The status of the settings counts here too: a port that was read without error but has a
        // reboot pending is recorded as failed.
        last = DisplayAdapterEDCSettings(d, 0, 0);
        if (last == 0)
            shown_ok++;
        else
            failed = true;
    }
    if (failed || candidates == 0) {
        // With 4 candidates, 2 of them with EDC support and 1 of those failing, the text reads "(1
        // of 4)".
        std::string text = cfg_format("Unable to query all adapters (%d of %d)", shown_ok, candidates);
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, text.c_str(), 1, 0, 1);
        else
            tavpPrint(text.c_str());
        return CFG_ERR_EDC_QUERY;
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, 1, 0, 1);
    // No port failed if this is reached, so last is 0 whenever a port was shown.
    return any_edc ? last : CFG_ERR_NO_DEVICE;
}

ZC_EXPORT uint32_t ConfigureAdapterDPortSettings(CoreDevice *dev, uint8_t value, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterDPortSettings: Enter (Val=%d Ports=%d)", value, (int)all_ports);
    if (dev == nullptr)
        return 0;
    std::string model = raw_model(dev);
    if (isMezzHBA(dev) != 0) {
        report(1, cfg_format("Port Diagnostics test is unsupported with current HBA %u (%s)", dev->DeviceInstance,
                             model.c_str()),
               0, 1, 1);
        return CFG_ERR_MEZZ;
    }
    std::string text;
    uint32_t rc = dport_gate(dev, text);
    if (rc != 0) {
        report(1, text, 0, 1, 1);
        return rc;
    }
    // The value is unsigned, so this one test limits it to 0 and 1. It comes after the adapter
    // checks, so an unsupported adapter is reported as such whatever the value.
    if (value > 1) {
        report(1, cfg_format("Unable to update D_port config setting (%d) of HBA %u (%s)!", value, dev->DeviceInstance,
                             model.c_str()),
               0, 1, 1);
        return CFG_ERR_BAD_SETTING;
    }
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    if (all_ports == 0)
        return dport_one(dev, value);
    // Virtual ports share the physical port's NVRAM: their writes always
    // fail, so they are passed over.
    uint32_t result = 0;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) || !same_adapter(d, serial))
            continue;
        result = dport_one(d, value);
        // A failed read ends the loop, whereas after a failed commit the remaining ports are still
        // tried. The return is the status of the last port handled; each port has printed its own
        // message.
        if (result == CFG_ERR_NVRAM_READ)
            break;
    }
    return result;
}

ZC_EXPORT uint32_t DisplayAdapterDPortCfgInfo(CoreDevice *dev, uint32_t all_ports)
{
    if (dev == nullptr)
        return 0;
    std::string text;
    uint32_t rc = dport_gate(dev, text);
    if (rc != 0) {
        report(1, text, 0, 1, 1);
        return rc;
    }
    if (isMezzHBA(dev) != 0) {
        report(1, cfg_format("Port Diagnostics test is unsupported with current HBA %u (%s)", dev->DeviceInstance,
                             raw_model(dev).c_str()),
               0, 1, 1);
        return CFG_ERR_MEZZ;
    }
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    CoreDevice *first = all_ports != 0 ? GetMyDeviceList()->DeviceHead : dev;
    // With all_ports 0 the step yields null, so the body runs once, for dev. Otherwise the loop
    // starts at the list head, not at dev, and the serial number picks the ports.
    for (CoreDevice *d = first; d != nullptr; d = all_ports != 0 ? d->Next : nullptr) {
        if (all_ports != 0 && !same_adapter(d, serial))
            continue;
        std::string model = raw_model(d);
        SDStatus st;
        uint8_t image[CFG_NVRAM_SIZE];
        {
            // The inner block drops the lock as soon as the image is copied, so no output is
            // written while it is held.
            AdapterConfigLock lock(d);
            st = core_read_nvram_image(d, CoreImage::Current, 0, 1, image, sizeof(image));
        }
        if (st != SD_OK) {
            report(1, cfg_format("Unable to read NVRAM of HBA %u (%s)!", d->DeviceInstance, model.c_str()), 0, 1, 1);
            // For a single port the failed read is the result; in the all-ports form the port is
            // reported and passed over.
            if (all_ports == 0)
                return CFG_ERR_NVRAM_READ;
            continue;
        }
        uint32_t option = SDGetVariableValue(d->DeviceHandle, image, kIdEnableDPort);
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterDPortCfgInfo: HBA %d (%s) Port=%d: D_Port option=%d",
                       (int)d->DeviceInstance, model.c_str(), (int)GetPortIndex(d), (int)option);
        if (bXmlOutPut != 0)
            continue;
        char sn[32] = {0};
        GetAdapterSerialNo(d, sn);
        tavpPrint(kDashes27);
        tavpPrint(cfg_format("%s (SN %s) ", model.c_str(), sn).c_str());
        tavpPrint(kDashes27);
        tavpPrint("=======");
        tavpPrint(cfg_format("Port %d: ", (int)GetPortIndex(d)).c_str());
        tavpPrint("=======");
        tavpPrint(option != 0 ? "DPort  : Enable" : "DPort  : Disable");
    }
    return 0;
}

// Gives the stored byte for chip kind 25 and 0 for other kinds, so a 0 does not tell a stored zero
// from a chip without this value. If either pointer is null the return is CORE_FAIL and *speed is
// not touched.
ZC_EXPORT uint32_t GetAdapterNvramMinLinkSpeed(const CoreDevice *dev, uint32_t *speed)
{
    if (dev == nullptr || speed == nullptr)
        return CORE_FAIL;
    uint8_t image[CFG_NVRAM_SIZE];
    core_copy_nvram_image(dev, CoreImage::Current, image, sizeof(image));
    *speed = CoreGetKZPType(dev) == 25 ? image[kMinLinkSpeedOffset] : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNvramMinLinkSpeed: NVRAM Minimum Link Speed=%d", (int)*speed);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterNvramMinLinkSpeed: return %d", 0);
    return 0;
}

// A nonzero minimum link speed counts as a fixed rate. A null device gives 0, as does a chip kind
// other than 25.
ZC_EXPORT uint32_t IsFixedDataRate(const CoreDevice *dev)
{
    uint32_t speed = 0;
    if (GetAdapterNvramMinLinkSpeed(dev, &speed) != 0)
        return 0;
    return speed != 0 ? 1 : 0;
}

namespace {

// One port of the congestion switch: 0 saved and active, 201 saved and
// active after a reboot, 81 or 82; `text` gets its message.
uint32_t scm_one(CoreDevice *d, uint32_t stored, std::string &text)
{
    // Unlike dport_one, this prints nothing and hands its text back, so that the all-ports caller
    // can send a single XML message for several ports.
    bool read_failed = false;
    uint32_t rc = set_and_commit(d, "ConfigureAdapterSANCongMgmtOption", kIdDisableScm, stored, read_failed);
    if (read_failed) {
        text = cfg_format("Unable to read NVRAM of HBA %u (%s)!", d->DeviceInstance, raw_model(d).c_str());
        return CFG_ERR_NVRAM_READ;
    }
    if (rc != 0) {
        text = cfg_format("Failed to update HBA parameters of selected HBA %u!", d->DeviceInstance);
        return CFG_ERR_NVRAM_COMMIT;
    }
    text = completion_text(d);
    // Both values mean that the change was saved, so callers must not take CFG_REBOOT_REQUIRED for
    // a failure.
    return IsNoRebootRequired() != 0 ? 0 : CFG_REBOOT_REQUIRED;
}

} // namespace

ZC_EXPORT uint32_t ConfigureAdapterSANCongMgmtOption(CoreDevice *dev, uint8_t value, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ConfigureAdapterSANCongMgmtOption: Enter (Val=%d)", value);
    if (dev == nullptr)
        return 0;
    std::string model = raw_model(dev);
    // Accepts by order and not from a list: kind 24 is refused here although the D-Port gate takes
    // it.
    if (CoreGetKZPType(dev) < 25) {
        report(1, cfg_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                             model.c_str()),
               0, 1, 1);
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    if (value > 1) {
        report(1, cfg_format("Unable to modify NVRAM settings of HBA %u (%s). Invalid setting (%d)",
                             dev->DeviceInstance, model.c_str(), value),
               0, 1, 1);
        return CFG_ERR_BAD_SETTING;
    }
    // The NVRAM bit disables congestion management.
    uint32_t stored = value == 1 ? 0 : 1;
    char serial[32] = {0};
    GetAdapterSerialNo(dev, serial);
    std::string text;
    if (all_ports == 0) {
        uint32_t rc = scm_one(dev, stored, text);
        if (rc == 0 || rc == CFG_REBOOT_REQUIRED)
            report(0, text, rc == 0 ? 0 : 1, 1, 1);
        else
            report(1, text, 0, 1, 1);
        return rc;
    }
    uint32_t result = 0;
    bool reboot = false, failed = false;
    std::string fail_text;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) || !same_adapter(d, serial))
            continue;
        result = scm_one(d, stored, text);
        // A failed read ends the run at once; ports handled before it keep their committed change.
        if (result == CFG_ERR_NVRAM_READ) {
            if (bXmlOutPut != 0)
                XML_EmitStatusMessage(1, text.c_str(), 0, 0, 0);
            else
                tavpPrint(text.c_str());
            return result;
        }
        // Text output reports each port as it is done, while XML waits for the one message after
        // the loop.
        if (bXmlOutPut == 0)
            tavpPrint(text.c_str());
        // Reboot and failure are collected over the ports because result holds only the latest
        // status. If several ports fail, fail_text keeps the last message.
        if (result == CFG_REBOOT_REQUIRED)
            reboot = true;
        else if (result != 0) {
            failed = true;
            fail_text = text;
        }
    }
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(failed ? 1 : 0, failed ? fail_text.c_str() : nullptr, reboot ? 1 : 0, 1, 1);
    return result;
}
