// A port's boot-from-SAN settings as elements of the command-line XML
// report: the selectable-boot setting with its boot targets, the fixed
// unsupported form, and the UEFI and NVMe boot parameters with their drive
// mappings.
#include <stdio.h>
#include <string.h>

#include "../config/config.h"
#include "state/option_state.h"
#include "xml_writers.h"

using cli_xml::Line;

namespace {

// Turns a port's boot-from-SAN record into XML. The device-info writers have two forms, chosen by
// name or by bXmlOutPut2, and share one helper for settings and one for unsupported adapters. The
// two drive-mapping writers are gated by bits of the configured boot mode instead, and use the
// local Frame so that headers and footers match on every return. Boot targets reach the output
// through slots, whose order sets the drive and alternate numbers. The NVMe writer also reads the
// host identity and a boot block, and frees both itself.
bool efi_host() { return g_bIsIA64Host != 0 || g_MacOSXi386 != 0; }

// A name of eight zero bytes counts as no target; a single non-zero byte is enough to make it set.
bool wwn_set(const uint8_t *w)
{
    for (int i = 0; i < 8; i++)
        if (w[i] != 0)
            return true;
    return false;
}

const uint8_t kZero[8] = {0};

// The boot target slots in drive order: primary, alternates 1 to 3, then
// targets 4 to 7. LUNs are written as their whole 16-bit value.
struct Slot {
    // Points into the caller's record, so a slot is valid only as long as that record.
    const uint8_t *wwpn;
    uint16_t lun;
};

// The position is the number printed later: 0 is the primary, 1 to 3 become Alt1 to Alt3, and 0 to
// 7 become Drive0 to Drive7. Reordering the rows would relabel the targets.
std::vector<Slot> slots(const HbaParamsInfo *r)
{
    return {{r->BootPortName, r->BootLunNumber},         {r->Alt1BootPortName, r->Alt1BootLunNumber},
            {r->Alt2BootPortName, r->Alt2BootLunNumber}, {r->Alt3BootPortName, r->Alt3BootLunNumber},
            {r->Alt4BootPortName, r->Alt4BootLunNumber}, {r->Alt5BootPortName, r->Alt5BootLunNumber},
            {r->Alt6BootPortName, r->Alt6BootLunNumber}, {r->Alt7BootPortName, r->Alt7BootLunNumber}};
}

// A null device or record writes nothing, not even the headers. The zero, zero call from the
// all-information report yields just the boot elements.
void boot_device_info(bool second, const CoreDevice *dev, const HbaParamsInfo *r, uint32_t head, uint32_t hba)
{
    if (dev == nullptr || r == nullptr)
        return;
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    if (second)
        tavpPrint("<BootDeviceInfo>");
    bool set = wwn_set(r->BootPortName);
    bool efi = efi_host();
    // On an EFI host the two selective switches take the place of the single selectable-boot
    // switch.
    if (efi)
        Line()
            .fixedf("\t\t<BootParam EnableSelectiveLogin=\"%d\" EnableSelectiveLUN=\"%d\" />",
                    (int32_t)r->EnableSelectiveLogin, (int32_t)r->EnableSelectiveLUN)
            .print();
    else
        Line().fixedf("\t\t<BootParam EnableSelectableBoot=\"%d\" />", (int32_t)r->EnableSelectableBoot).print();
    if (!second) {
        // An unset port name blanks the node name as well, so a leftover node name is not shown
        // alone. The LUN is still printed as stored.
        std::string wwnn = cli_xml::wwn(set ? r->BootNodeName : kZero), wwpn = cli_xml::wwn(set ? r->BootPortName : kZero);
        Line()
            .fixedf(efi && set ? "\t\t<BootDevice TargetWWNN=\"%s\" TargetWWPN=\"%s\" LUNID=\"%d\" />"
                               : "\t\t<BootDevice TargetWWNN=\"%s\" TargetWWPN=\"%s\" LUNID=\"%u\" />",
                    wwnn.c_str(), wwpn.c_str(), r->BootLunNumber)
            .print();
    } else {
        // The two formats differ in the spaces before the closing slash, two when set and one when
        // not. It is the same XML, but a change shows up in a text comparison.
        if (set)
            Line()
                .fixedf("\t\t<BootDevice TargetWWPN=\"%s\" LUNID=\"%u\"  />", cli_xml::wwn(r->BootPortName).c_str(),
                        r->BootLunNumber)
                .print();
        else
            Line()
                .fixedf("\t\t<BootDevice TargetWWPN=\"%s\" LUNID=\"%u\" />", cli_xml::wwn(kZero).c_str(),
                        r->BootLunNumber)
                .print();
        // The alternates belong to the second form on hosts that are not EFI. All three are
        // written even if their names are zero.
        if (!efi) {
            std::vector<Slot> s = slots(r);
            for (int i = 1; i <= 3; i++)
                Line()
                    .fixedf("\t\t<Alt%dBootDevice TargetWWPN=\"%s\" LUNID=\"%u\"  />", i, cli_xml::wwn(s[i].wwpn).c_str(),
                            s[i].lun)
                    .print();
        }
        tavpPrint("</BootDeviceInfo>");
    }
    // Called in any case; the last argument decides whether the adapter footer is written.
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    if (head != 0)
        XML_EmitMainFooter();
}

void boot_unsupported(bool second, const CoreDevice *dev, uint32_t head, uint32_t hba, const char *text,
                      uint32_t status)
{
    if (dev == nullptr)
        return;
    if (head != 0)
        XML_EmitMainHeader();
    if (hba != 0)
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    tavpPrint(second ? "<BootDeviceInfo>" : "<BootDevice>");
    tavpPrint("\t\t<Param EnableSelectableBoot=\"Unsupported\" />");
    tavpPrint("\t\t<BootDevice TargetWWPN=\"Unsupported\" LUNID=\"Unsupported\" />");
    tavpPrint(second ? "</BootDeviceInfo>" : "</BootDevice>");
    XML_EmitHBAHeaderFooter(nullptr, 0, hba);
    // The status code is 0 even though the feature is unsupported, and a null text becomes an
    // empty message.
    if (status != 0) {
        char msg[256] = {0};
        if (text != nullptr)
            core_copy(msg, sizeof(msg), text);
        XML_EmitStatusMessage(0, msg, 0, 0, 0);
    }
    if (head != 0)
        XML_EmitMainFooter();
}

void uefi_parameters(const HbaParamsInfo *r)
{
    tavpPrint("\t<UEFIBootParameters>");
    Line().fixedf("\t\t<BootParam SelectiveLogin=\"%d\" />", (int32_t)r->EnableSelectiveLogin).print();
    Line().fixedf("\t\t<BootParam SelectiveLUNLogin=\"%d\" />", (int32_t)r->EnableSelectiveLUN).print();
    Line().fixedf("\t\t<BootParam WorldLogin=\"%d\" />", (int32_t)r->ForceWorldLogin).print();
    // Inverts the stored flag: DisableBIOS 1 prints AdapterDriver 0, and DisableBIOS 0 prints 1.
    Line().fixedf("\t\t<BootParam AdapterDriver=\"%d\" />", r->DisableBIOS != 0 ? 0 : 1).print();
    Line().fixedf("\t\t<BootParam FabricAssignBootLUN=\"%d\" />", (int32_t)r->EnableFabricAssignBootLun).print();
    tavpPrint("\t</UEFIBootParameters>");
}

// Writes the opening elements when constructed and the closing ones when it goes out of scope, so
// a return at any later point still leaves a closed report. It must be constructed before the
// first element is printed.
struct Frame {
    uint32_t head, hba;
    Frame(const CoreDevice *dev, uint32_t h, uint32_t w) : head(h), hba(w)
    {
        if (head != 0)
            XML_EmitMainHeader();
        if (hba != 0)
            XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    ~Frame()
    {
        // The adapter footer precedes the main footer, the reverse of the constructor's order.
        XML_EmitHBAHeaderFooter(nullptr, 0, hba);
        if (head != 0)
            XML_EmitMainFooter();
    }
};

// Starts inside the NVMESettings element that the caller opened and ends inside
// UEFIBootDriveMapping, which the caller must close. Both paths of the NVMe writer rely on this.
void nvme_settings_lines(const HbaParamsInfo *r, const std::string &nqn, const std::string &id)
{
    Line().fixedf("\t\t<FC NVME=\"%u\" />", r->NVMeEnable).print();
    Line().fixed("\t\t<Host NQN=\"").value(nqn.c_str()).fixed("\" />").print(6 * 256 + 32);
    Line().fixed("\t\t<Host ID=\"").value(id.c_str()).fixed("\" />").print();
    tavpPrint("\t</NVMESettings>");
    tavpPrint("\t<UEFIBootDriveMapping>");
}

} // namespace

extern "C" {

ZC_EXPORT void XML_2_PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *rec, uint32_t, uint32_t head,
                                         uint32_t hba)
{
    boot_device_info(true, dev, rec, head, hba);
}

ZC_EXPORT void XML_PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *rec, uint32_t unused, uint32_t head,
                                       uint32_t hba)
{
    if (bXmlOutPut2 != 0) {
        XML_2_PrintBootDeviceInfo(dev, rec, unused, head, hba);
        return;
    }
    boot_device_info(false, dev, rec, head, hba);
}

ZC_EXPORT void XML_2_PrintBootDeviceUnsupport(const CoreDevice *dev, uint32_t head, uint32_t hba, const char *text,
                                              uint32_t status)
{
    boot_unsupported(true, dev, head, hba, text, status);
}

ZC_EXPORT void XML_PrintBootDeviceUnsupport(const CoreDevice *dev, uint32_t head, uint32_t hba, const char *text,
                                            uint32_t status)
{
    // Passes the call on unchanged when the second form is switched on, so callers of the plain
    // name need not test the flag.
    if (bXmlOutPut2 != 0) {
        XML_2_PrintBootDeviceUnsupport(dev, head, hba, text, status);
        return;
    }
    boot_unsupported(false, dev, head, hba, text, status);
}

ZC_EXPORT uint32_t XML_PrintBootFromSANParametersAndDriveMapping(const CoreDevice *dev, const HbaParamsInfo *rec,
                                                                 uint32_t head, uint32_t hba)
{
    // Returns before the Frame exists, so code 8 comes with no output at all.
    if (dev == nullptr || rec == nullptr)
        return 8;
    uint8_t mode = GetBfsConfigMode();
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_PrintBootFromSANParametersAndDriveMapping: mode=%d BIOS=%d", mode,
                   CoreIsBiosAvailableWithAdapter(dev));
    Frame frame(dev, head, hba);
    // The mode is a set of bits, and this function looks at its own bit alone. Without it the
    // report holds just the frame and the result is 0.
    if ((mode & BFS_MODE_UEFI) == 0)
        return 0;
    uefi_parameters(rec);
    tavpPrint("\t<UEFIBootDriveMapping>");
    std::vector<Slot> s = slots(rec);
    // All eight drives are listed, unset ones with a zero name. Drive0 is the primary target and
    // Drive4 is alternate 4.
    for (int k = 0; k < 8; k++)
        Line().fixedf("\t\t<Drive%d WWPN=\"%s\" LUNID=\"%u\"  />", k, cli_xml::wwn(s[k].wwpn).c_str(), s[k].lun).print();
    tavpPrint("\t</UEFIBootDriveMapping>");
    return 0;
}

ZC_EXPORT uint32_t XML_PrintNVMeBootFromSANParametersAndDriveMapping(const CoreDevice *cdev, const HbaParamsInfo *rec,
                                                                     uint32_t head, uint32_t hba)
{
    if (cdev == nullptr || rec == nullptr)
        return 8;
    // The helpers below are called with a non-const device, while the exported signature takes a
    // const one.
    CoreDevice *dev = const_cast<CoreDevice *>(cdev);
    uint8_t mode = GetBfsConfigMode();
    uint32_t efi = CoreIsEfiAvailableWithAdapter(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "XML_PrintNVMeBootFromSANParametersAndDriveMapping: mode=%d EFI=%d", mode, efi);
    Frame frame(dev, head, hba);
    if ((mode & BFS_MODE_NVME) == 0)
        return 0;
    uefi_parameters(rec);
    tavpPrint("\t<NVMESettings>");
    // Both stay empty strings if the host query and the boot block yield nothing, and the Host
    // lines are then written with empty values.
    std::string nqn, id;
    NvmeHostInfo *host = static_cast<NvmeHostInfo *>(CoreZMalloc(sizeof(NvmeHostInfo)));
    if (host != nullptr) {
        // The driver's host identity is a first choice that stands unless a valid boot block
        // replaces it further down.
        if (SDGetNVMeHostInfo(dev->DeviceHandle, 0, host) == 0) {
            nqn = cli_xml::field(host->HostNqn, sizeof(host->HostNqn));
            id = cli_xml::hex(host->HostId, sizeof(host->HostId));
        }
        CoreFree(host);
    }
    FcNVMeBootParams *block = static_cast<FcNVMeBootParams *>(CoreZMalloc(sizeof(FcNVMeBootParams)));
    // Without memory for the block the settings still go out with the driver's identity, the
    // mapping is closed empty and the result is 0.
    if (block == nullptr) {
        nvme_settings_lines(rec, nqn, id);
        tavpPrint("\t</UEFIBootDriveMapping>");
        return 0;
    }
    uint32_t rc = GetNVMeBootDeviceEntries(dev, block);
    // The signature is looked at only after a successful read. An invalid one leaves rc at 0, so
    // the caller cannot tell it from a valid block by the result; a failed read returns its own
    // code.
    if (rc == 0 && isValidNVMeParamsSignature(block->Signature) != 0) {
        nqn = cli_xml::field(block->HostNQN, 255);
        id = cli_xml::hex(block->HostID, sizeof(block->HostID));
    } else {
        // A failed read or an invalid block shows eight empty entries.
        memset(block, 0, sizeof(*block));
    }
    nvme_settings_lines(rec, nqn, id);
    // An adapter without EFI gets an empty mapping element, while its settings above are still
    // written.
    if (efi != 0) {
        for (int k = 0; k < FC_NVME_BOOT_ENTRIES; k++) {
            const FcNVMeBootEntry &e = block->BootEntry[k];
            // The slot number is decimal from 0, but controller and namespace ids are hexadecimal
            // without a prefix, so 16 prints as "10".
            Line()
                .fixedf("\t\t<Storage ID=\"%d\" Enabled=\"%d\" WWPN=\"%s\" WWNN=\"%s\"  NQN=\"", k, e.Flags,
                        cli_xml::wwn(e.TargetWWPN).c_str(), cli_xml::wwn(e.TargetWWNN).c_str())
                .value(e.TargetNQN, sizeof(e.TargetNQN))
                .fixedf("\" ControllerID=\"%x\" NamespaceID=\"%x\" />", e.ControllerID, e.TargetNSID)
                .print(6 * 256 + 160);
        }
    }
    tavpPrint("\t</UEFIBootDriveMapping>");
    // The entries are read straight from the block, so it is freed after the loop; the Frame then
    // writes the footers as the function returns.
    CoreFree(block);
    return rc;
}

} // extern "C"
