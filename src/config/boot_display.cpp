// The command-line reports of a port's boot-from-SAN settings: the
// settings block, the drive table of the boot entries and the report over
// all adapters. They read the boot fields and the boot configuration mode
// and change nothing.
#include "../cli/cli.h"
#include "../inventory/inventory.h"
#include "../zelta/zelta.h"
#include "config.h"

namespace {

// Shows a port's boot fields as text or, when bXmlOutPut is set, hands them to the XML printers.
// Three of the per-port reports share per_port_frame, which runs the checks, reads the record and
// picks the printer; the others go through their own checks in their own order. The text reports
// are built from settings_lines and drive_table, and the value of GetBfsConfigMode decides which
// lines and how many drives appear. Each report reads a fresh HbaParamsInfo, so no record is kept
// between calls.
const char *const kTitle = "Boot Settings:";
const char *const kSeparator = "-----------------------------------";
const char *const kNoHba = "No compatible HBA(s) found in current system !";

const char *on_off(uint32_t v) { return v != 0 ? "Enabled" : "Disabled"; }

void line(const std::string &text) { tavpPrint(text.c_str()); }

std::string no_rom_bios(const CoreDevice *dev)
{
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    return cfg_format("Command aborted. Current HBA %u (%s) does not have ROM BIOS", dev->DeviceInstance, model);
}

// Names the port by its WWPN, while the other per-port refusals here use the instance number.
std::string wwpn_read_failure(const CoreDevice *dev)
{
    return "Unable to retrieve HBA parameters of HBA WWPN " + cfg_wwn_text(dev->DevicePortProperty.WWPN) + "!";
}

// A per-port refusal of the reports.
void refuse(const CoreDevice *dev, const std::string &text)
{
    // In XML mode the text has to travel inside the XML output; printing it directly would put a
    // loose line between the elements.
    if (bXmlOutPut != 0)
        XML_PrintBootDeviceUnsupport(dev, 1, 1, text.c_str(), 1);
    else
        line(text);
}

// Boot from SAN is not configurable on this adapter.
uint32_t refuse_unsupported(const CoreDevice *dev)
{
    refuse(dev, cfg_format("Boot from SAN configuration is unsupported with current HBA (Instance %u)!",
                           dev->DeviceInstance));
    return CFG_ERR_NOT_SUPPORTED_HBA;
}

// NVMe boot devices need chip kind 25 or later.
uint32_t refuse_nvme(const CoreDevice *dev)
{
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    refuse(dev, cfg_format("Boot from SAN settings with NVMe devices is not supported with current HBA %u (%s)!",
                           dev->DeviceInstance, model));
    return CFG_ERR_NOT_SUPPORTED_HBA;
}

// The boot settings, then the FC boot entries.
uint32_t show_fc_boot(const CoreDevice *dev, const HbaParamsInfo *rec)
{
    // The drive entries follow only when the settings returned 0. Both functions test for the ROM
    // BIOS and print the same refusal, so going on after a failure would show that message twice.
    uint32_t rc = DisplayNVRAMBootSettings(dev, rec);
    return rc != 0 ? rc : DisplayNVRAMBootDeviceEntries(dev, rec);
}

// The boot settings, then the NVMe drive mapping.
uint32_t show_nvme_boot(CoreDevice *dev, const HbaParamsInfo *rec)
{
    // The record serves the settings block only; the drive mapping is given just the device. A
    // failed settings block ends the report with its status.
    uint32_t rc = DisplayNVRAMBootSettings(dev, rec);
    return rc != 0 ? rc : DisplayNvmeBootDriveMapping(dev);
}


// Stands in for `refuse` when there is no device: that helper passes `dev` on to the XML printer,
// while a status message needs only the text.
void no_device(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, 1, 1);
    else
        tavpPrint(text);
}

// The settings lines by mode; `all_adapters_lun` also names the fabric-
// assigned boot LUN of adapters without that feature.
void settings_lines(const CoreDevice *dev, const HbaParamsInfo *p, bool all_adapters_lun)
{
    PrintHBAHeader(dev);
    line(kTitle);
    line(kSeparator);
    // The whole mode value is compared, so any mode other than plain BIOS gets the login lines and
    // the driver state.
    if (GetBfsConfigMode() == BFS_MODE_BIOS) {
        // The field is a disable flag, so the wording is turned round: 1 prints "Disabled" and any
        // other value "Enabled".
        line(cfg_format("Adapter BIOS            : %s", p->DisableBIOS == 1 ? "Disabled" : "Enabled"));
        line(cfg_format("Selectable Boot         : %s", on_off(p->EnableSelectableBoot)));
    } else {
        line(cfg_format("Selective Login         : %s", on_off(p->EnableSelectiveLogin)));
        line(cfg_format("Selective LUN Login     : %s", on_off(p->EnableSelectiveLUN)));
        line(cfg_format("World Login             : %s", on_off(p->ForceWorldLogin)));
        line(cfg_format("Adapter Driver          : %s", p->DisableBIOS == 1 ? "Disabled" : "Enabled"));
    }
    // A mezzanine adapter never gets this line. For the rest, an adapter that
    // isBrocadeFeatureUnSupportedAdapters flags gets it only with `all_adapters_lun`:
    // DisplayNVRAMBootSettings prints it for such an adapter, while PrintAdapterBootParams leaves
    // it out.
    bool shown = isMezzHBA(dev) == 0 && (all_adapters_lun || isBrocadeFeatureUnSupportedAdapters(dev) == 0);
    if (shown)
        line(cfg_format("Fabric Assigned Boot LUN: %s", on_off(p->EnableFabricAssignBootLun)));
}

// The drives first to last of the table, one block each.
void drive_table(const CoreDevice *dev, const HbaParamsInfo *p, int first, int last)
{
    PrintHBAHeader(dev);
    line(kTitle);
    line(kSeparator);
    line(kSeparator);
    // Both ends are included, so 0 to 3 prints four blocks, with a separator between them but none
    // after the last. A slot without a target still gets its block, with a name of all zeros.
    for (int s = first; s <= last; s++) {
        if (s != first)
            line(kSeparator);
        line(cfg_format("Drive %s WWPN                 LUN", std::to_string(s).c_str()));
        line("-------------------------    ------");
        const uint8_t *n = cfg_slot_name(p, s);
        line(cfg_format("%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x     %4d", n[0], n[1], n[2], n[3], n[4], n[5], n[6],
                        n[7], cfg_slot_lun(p, s) & 0xFF));
    }
}

// The last drive a mode shows; -1 for none.
int last_drive(const CoreDevice *dev, uint8_t mode)
{
    // The mode must equal one of the two values; a value that carries further bits ends at -1. In
    // UEFI mode the chip kind sets the range: kind 24 shows drives 0 to 3, kind 25 shows 0 to 7.
    if (mode == BFS_MODE_BIOS)
        return 3;
    if (mode == BFS_MODE_UEFI)
        return CoreGetKZPType(dev) > 24 ? 7 : 3;
    return -1;
}

// Prints the table or a refusal, always as plain text, so callers have to deal with XML mode
// first. The ROM BIOS is tested here as well because the exported callers can be reached without
// the settings block.
uint32_t table_by_mode(const CoreDevice *dev, const HbaParamsInfo *p)
{
    uint8_t mode = GetBfsConfigMode();
    if (mode == BFS_MODE_BIOS && CoreIsBiosAvailableWithAdapter(dev) == 0) {
        line(no_rom_bios(dev));
        return CFG_ERR_NO_ROM_BIOS;
    }
    int last = last_drive(dev, mode);
    // A mode without a drive table ends here with an error status and no message.
    if (last < 0)
        return CFG_ERR_NO_DEVICE;
    drive_table(dev, p, 0, last);
    return 0;
}

// Selects the final printer in per_port_frame. ViewSingle also adds the adapter support test,
// which the other two do not run.
enum class Frame { ViewSingle, BiosParams, DriveMapping };

// The order of the checks decides which refusal the user sees: no device, then unsupported
// adapter, then no ROM BIOS, then a failed read. Each one returns at once, so the record is read
// only for a port that has passed the earlier ones, and printed only after a good read.
uint32_t per_port_frame(CoreDevice *dev, Frame which, const char *who)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", who);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Boot Config Type=%d", who, GetBfsConfigMode());
    if (dev == nullptr) {
        no_device("Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    uint16_t chip = 0;
    if (which == Frame::ViewSingle && isAdapterSupported(dev, &chip) == 0)
        return refuse_unsupported(dev);
    // This tests the BIOS bit, not the whole value, so a mode that has the bit next to others must
    // also find a ROM BIOS.
    if ((GetBfsConfigMode() & BFS_MODE_BIOS) != 0 && CoreIsBiosAvailableWithAdapter(dev) == 0) {
        refuse(dev, no_rom_bios(dev));
        return CFG_ERR_NO_ROM_BIOS;
    }
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    uint32_t rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0) {
        refuse(dev, wwpn_read_failure(dev));
        return rc;
    }
    // In XML mode all three reports give the same output; `which` matters only for text.
    if (bXmlOutPut != 0) {
        XML_PrintBootDeviceInfo(dev, &rec, 1, 1, 1);
        return 0;
    }
    switch (which) {
    case Frame::ViewSingle:
        PrintBootDeviceInfo(dev, &rec, 1);
        return 0;
    case Frame::BiosParams:
        return PrintAdapterBootParams(dev, &rec);
    case Frame::DriveMapping:
        return PrintAdapterFCPBootDriveMapping(dev, &rec);
    }
    // Each of the three enumerators returns inside the switch; this line gives the function a
    // value for any other.
    return 0;
}

} // namespace

// Prints the settings block first and then chooses the drive range, so a refusal further down
// appears below settings already shown. The third parameter is unnamed and has no effect.
ZC_EXPORT void PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *p, uint32_t)
{
    if (dev == nullptr || p == nullptr) {
        line(kNoHba);
        return;
    }
    uint32_t kind = CoreGetKZPType(dev);
    uint8_t mode = GetBfsConfigMode();
    WEXOLogMessage(CORE_MSG_DEBUG, "PrintBootDeviceInfo: ChipType=%d BootConfigType=%d", (int)kind, mode);
    settings_lines(dev, p, false);
    if (!cfg_zero8(p->BootPortName)) {
        // On an EFI host only drive 0 is shown when a primary target is set. Elsewhere UEFI mode
        // with chip kind 25 shows drives 0 to 7, while kind 24, or BIOS mode with any kind, shows
        // 0 to 3.
        int last = 0;
        if (!cfg_efi_host())
            last = mode == BFS_MODE_UEFI && kind > 24 ? 7 : 3;
        drive_table(dev, p, 0, last);
        return;
    }
    // Boot from the first device found.
    if (mode == BFS_MODE_BIOS) {
        drive_table(dev, p, 0, 3);
        return;
    }
    char model[64];
    cfg_model_text(dev, model, sizeof(model));
    // Reached only without a primary target and outside plain BIOS mode. The full table of eight
    // drives then needs chip kind 25 or later and NVMeEnable off; otherwise one line of text takes
    // its place.
    if (kind < 25) {
        line(cfg_format("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model));
        return;
    }
    if (p->NVMeEnable != 0) {
        line("Selected functionality is not available with this version.");
        return;
    }
    drive_table(dev, p, 0, 7);
}

ZC_EXPORT uint32_t PrintAdapterBootParams(const CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr || p == nullptr) {
        line(kNoHba);
        return CFG_ERR_NO_DEVICE;
    }
    settings_lines(dev, p, false);
    return 0;
}

// Differs from PrintAdapterBootParams in three ways: it refuses BIOS mode on an adapter without
// ROM BIOS, it asks for the fabric-assigned LUN line on all but mezzanine adapters, and it ends
// with a separator so that the drive table can follow.
ZC_EXPORT uint32_t DisplayNVRAMBootSettings(const CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr || p == nullptr) {
        line(kNoHba);
        return CFG_ERR_NO_DEVICE;
    }
    if (GetBfsConfigMode() == BFS_MODE_BIOS && CoreIsBiosAvailableWithAdapter(dev) == 0) {
        line(no_rom_bios(dev));
        return CFG_ERR_NO_ROM_BIOS;
    }
    settings_lines(dev, p, true);
    line(kSeparator);
    return 0;
}

ZC_EXPORT uint32_t DisplayNVRAMBootDeviceEntries(const CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr || p == nullptr) {
        line(kNoHba);
        return CFG_ERR_NO_DEVICE;
    }
    // In XML mode the table is skipped and counts as success, so a caller that chains the two
    // parts still gets 0.
    if (bXmlOutPut != 0)
        return 0;
    return table_by_mode(dev, p);
}

// Unlike DisplayNVRAMBootDeviceEntries, this does not look at bXmlOutPut and prints text in any
// case. per_port_frame calls it only after its own XML branch has returned.
ZC_EXPORT uint32_t PrintAdapterFCPBootDriveMapping(const CoreDevice *dev, const HbaParamsInfo *p)
{
    if (dev == nullptr || p == nullptr) {
        line(kNoHba);
        return CFG_ERR_NO_DEVICE;
    }
    return table_by_mode(dev, p);
}

ZC_EXPORT uint32_t ViewSingleAdapterBootDevices(CoreDevice *dev)
{
    return per_port_frame(dev, Frame::ViewSingle, "ViewSingleAdapterBootDevices");
}

ZC_EXPORT uint32_t DisplayAdapterBiosBootParams(CoreDevice *dev)
{
    return per_port_frame(dev, Frame::BiosParams, "DisplayAdapterBiosBootParams");
}

ZC_EXPORT uint32_t DisplayFCPBootDriveMapping(CoreDevice *dev)
{
    return per_port_frame(dev, Frame::DriveMapping, "DisplayFCPBootDriveMapping");
}

// Needs the UEFI bit in the mode and checks it before the read, so in any other mode the port is
// not queried. XML mode takes one combined printer, while text goes through the settings and then
// the drives.
ZC_EXPORT uint32_t DisplayAdapterFCPBootSettings(CoreDevice *dev)
{
    if (dev == nullptr) {
        no_device("Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    if ((GetBfsConfigMode() & BFS_MODE_UEFI) == 0)
        return CFG_ERR_NO_DEVICE;
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    uint32_t rc = GetBootDeviceInfo(dev, &rec, 1);
    if (rc != 0) {
        refuse(dev, wwpn_read_failure(dev));
        return rc;
    }
    if (bXmlOutPut != 0)
        return XML_PrintBootFromSANParametersAndDriveMapping(dev, &rec, 1, 1);
    return show_fc_boot(dev, &rec);
}

ZC_EXPORT uint32_t DisplayAdapterBfsParameters(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    uint32_t rc = GetBootDeviceInfo(dev, &rec, 1);
    uint8_t mode = GetBfsConfigMode();
    // The mode is judged before the result of the read, so a port in a mode without the UEFI bit
    // is reported as unsupported even if its read failed as well.
    if ((mode & BFS_MODE_UEFI) == 0)
        return refuse_unsupported(dev);
    if ((mode & BFS_MODE_NVME) != 0) {
        if (CoreGetKZPType(dev) < 25)
            return refuse_nvme(dev);
        return show_nvme_boot(dev, &rec);
    }
    if (rc != 0) {
        refuse(dev, wwpn_read_failure(dev));
        return rc;
    }
    return show_fc_boot(dev, &rec);
}

// Here the read failure comes first, ahead of the EFI and NVMe refusals. The adapter itself is
// asked for EFI support, not the configuration mode, which then only chooses between the NVMe and
// the FC report.
ZC_EXPORT uint32_t DisplayAdapterUEFIBootSettings(CoreDevice *dev)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    HbaParamsInfo rec;
    memset(&rec, 0, sizeof(rec));
    if (GetBootDeviceInfo(dev, &rec, 1) != 0) {
        refuse(dev, wwpn_read_failure(dev));
        // Callers get this fixed code, not the status of the read, which is dropped.
        return CFG_ERR_BOOT_PARAMS_READ;
    }
    if (CoreIsEfiAvailableWithAdapter(dev) == 0)
        return refuse_unsupported(dev);
    if ((GetBfsConfigMode() & BFS_MODE_NVME) != 0) {
        // The chip kind is tested before the output form, so an older adapter gets the same
        // refusal in XML and in text.
        if (CoreGetKZPType(dev) < 25)
            return refuse_nvme(dev);
        if (bXmlOutPut != 0)
            return XML_PrintNVMeBootFromSANParametersAndDriveMapping(dev, &rec, 1, 1);
        return show_nvme_boot(dev, &rec);
    }
    if (bXmlOutPut != 0)
        return XML_PrintBootFromSANParametersAndDriveMapping(dev, &rec, 1, 1);
    return show_fc_boot(dev, &rec);
}

// Walks the whole device list and carries on past ports it cannot show, so one failed read does
// not end the report. Virtual and unsupported ports get a line of their own and leave `status` as
// it was.
ZC_EXPORT uint32_t ViewAllAdaptersAllBootDevices(void)
{
    bool xml = bXmlOutPut != 0;
    if (xml)
        XML_EmitMainHeader();
    // An empty list is not an error: the result is 0, and XML mode still gets its closing status
    // after the header, while text mode prints nothing.
    CoreDevice *d = GetMyDeviceList()->DeviceHead;
    if (d == nullptr) {
        if (xml)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        return 0;
    }
    uint32_t status = 0;
    for (; d != nullptr; d = d->Next) {
        // Virtual and FCoE ports are sorted out before the support test, and the `continue` also
        // bypasses the menu pause at the end of the loop body.
        if (isVirtualPortHBA(d) || isFCOeHBA(d)) {
            std::string text = "Ignored virtual HBA (" + cfg_wwn_text(d->DevicePortProperty.WWPN) + ")!";
            if (xml)
                XML_PrintBootDeviceUnsupport(d, 0, 0, text.c_str(), 0);
            else
                line(text);
            continue;
        }
        char model[64];
        cfg_model_text(d, model, sizeof(model));
        uint16_t chip = 0;
        if (isAdapterSupported(d, &chip) == 0) {
            std::string text = cfg_format("Unsupported HBA %u (%s)!", d->DeviceInstance, model);
            if (xml)
                XML_PrintBootDeviceUnsupport(d, 0, 0, text.c_str(), 0);
            else
                line(text);
        } else {
            HbaParamsInfo rec;
            memset(&rec, 0, sizeof(rec));
            status = GetBootDeviceInfo(d, &rec, 1);
            if (status != 0) {
                // The buffer is one byte longer than the Model field and starts zeroed, so the
                // copied text ends in a null even when the model fills the field completely.
                char raw[sizeof(d->DeviceNodeProperty.Model) + 1] = {0};
                memcpy(raw, d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model));
                std::string text = cfg_format("Unable to retrieve HBA parameters of HBA %u (%s)!", d->DeviceInstance, raw);
                if (xml)
                    XML_EmitStatusMessage(1, text.c_str(), 0, 0, 0);
                else
                    line(text);
            } else if (xml) {
                XML_PrintBootDeviceInfo(d, &rec, 1, 0, 1);
            } else {
                PrintBootDeviceInfo(d, &rec, 1);
            }
        }
        // In menu mode the report waits after every adapter that got past the virtual-port test,
        // including unsupported ones, failed reads and the last in the list.
        if (bMenu != 0) {
            tavpDiagnosticsPrint("\n\t\tPress <Enter> to continue: ");
            TAVP_GetEnterKeystroke();
        }
    }
    // The closing status has to come after the loop, since the elements of the individual ports
    // are written inside it.
    if (xml) {
        if (status != 0)
            XML_EmitStatusMessage(status, kNoHba, 0, 0, 1);
        else
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    }
    return status;
}
