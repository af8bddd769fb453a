// The per-port header of the command-line reports, the adapter information
// block, PCI identity, SerDes parameters, flash versions, the FC event trace
// file, the "#" host lines of exported files and a few port accessors.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "../cli/state/option_state.h"
#include "../cli/xml_writers.h"
#include "inventory.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "../stats/port_stats.h"

namespace {

const char kNoHba[] = "No compatible HBA(s) found in current system !";
const char kNotFound[] = "Adapter not found!";
constexpr uint32_t kTraceSize = 0x40000;

// Host information record: the host name in its first 64 bytes.
struct HostInfo {
    void *rec = CreateNewHostInformation();
    bool read = rec != nullptr && GetHostInformation(rec) == 0;
    ~HostInfo()
    {
        if (rec != nullptr)
            DeleteHostInformation(rec);
    }
    std::string name() const
    {
        if (rec == nullptr)
            return "";
        const char *n = static_cast<const char *>(rec);
        return std::string(n, strnlen(n, 64));
    }
};

void serial_of(const CoreDevice *dev, char *out)
{
    memset(out, 0, 32);
    GetAdapterSerialNo(dev, out);
    out[31] = '\0';
    if (out[0] == '\0')
        GetAdapterSerialNoFromAPIs(dev, out);
}

bool same_adapter(const CoreDevice *a, const char *serial)
{
    char other[32];
    memset(other, 0, sizeof(other));
    GetAdapterSerialNo(a, other);
    other[31] = '\0';
    return striscmp(other, serial) == 0;
}

void print_version3(const char *label, const uint8_t *v)
{
    if (v[0] == 0 && v[1] == 0 && v[2] == 0)
        inv_field(label, "N/A");
    else
        inv_field(label, "%d.%02d.%02d", v[0], v[1], v[2]);
}

// "010203" as "01.02.03": a dot after every second character but the last.
std::string dotted(const char *text)
{
    std::string out;
    size_t n = strlen(text);
    for (size_t i = 0; i < n; i++) {
        out += text[i];
        if (i % 2 == 1 && i + 1 < n)
            out += '.';
    }
    return out;
}

// The flash image (and on newer chips the family firmware) version lines.
// With fallback, a memo block that cannot be read is answered by the
// multi-boot image text and "N/A" lines; without it such lines are left out.
void flash_image_lines(CoreDevice *dev, bool fallback)
{
    if (CoreGetKZPType(dev) > 12) {
        uint8_t memo[sizeof(SFlashMemoBlock)];
        memset(memo, 0, sizeof(memo));
        if (GetAdapterFlashMemoBlock(dev, memo) == 0) {
            const SFlashMemoBlock *m = reinterpret_cast<const SFlashMemoBlock *>(memo);
            print_version3("Flash Image Version", m->MultiBootVersion);
            print_version3("Family Firmware Version", m->FamilyFirmwareVersion);
            return;
        }
        if (!fallback)
            return;
        char text[65] = {0};
        if (RetrieveMBIVersionFromAdapter(dev, text, 64) != 0)
            inv_field("Flash Image Version", "N/A");
        else
            inv_field("Flash Image Version", "%s", dotted(text).c_str());
        inv_field("Family Firmware Version", "N/A");
        return;
    }
    CnaImageVersions v;
    memset(&v, 0, sizeof(v));
    if (getMBImageVersionInFirmwareFromAdapter(dev, &v) == 0)
        inv_field("Flash Image Version", "%d.%02d.%02d", v.ExistingMbi[0], v.ExistingMbi[1], v.ExistingMbi[2]);
    else if (fallback)
        inv_field("Flash Image Version", "N/A");
}

uint32_t component_versions(CoreDevice *dev)
{
    FlashComponentVersions rec;
    memset(&rec, 0, sizeof(rec));
    GetAdapterFlashComponentsVersion(dev, reinterpret_cast<uint8_t *>(&rec));
    return PrintAdapterFlashComponentsVersion(dev, reinterpret_cast<const uint8_t *>(&rec));
}

// One byte of a freshly read port property, or the read's status.
uint32_t port_byte(const CoreDevice *dev, uint8_t DevicePortProperty::*field)
{
    if (dev == nullptr)
        return SD_ERR_DEVICE_NOT_FOUND;
    DevicePortProperty prop;
    memset(&prop, 0, sizeof(prop));
    SDStatus st = SDGetHbaDevicePortProperty(dev->DeviceHandle, 0, &prop);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SDGetHbaDevicePortProperty on HBA %d failed (%x - %s)", dev->DeviceInstance,
                       st, SDGetErrorString(st));
        return st;
    }
    return prop.*field;
}

void dashes54(void) { tavpPrint("------------------------------------------------------"); }

} // namespace

ZC_EXPORT void PrintHBAHeader(const CoreDevice *cdev)
{
    if (cdev == nullptr)
        return;
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(cdev, &mine);
    inv_separator();
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    char wwpn[24];
    inv_wwn_text(dev->DevicePortProperty.WWPN, wwpn, sizeof(wwpn));
    const uint8_t *id = dev->DevicePortProperty.PortId;
    if (isVirtualPortHBA(dev) != 0)
        inv_print("HBA Instance %u: %s vPort %d WWPN %s PortID %02x:%02x:%02x", dev->DeviceInstance, model,
                  (int)GetVirtualPortID(dev), wwpn, id[0], id[1], id[2]);
    else if (isFCOeHBA(dev) != 0)
        inv_print("HBA Instance %u: %s", dev->DeviceInstance, model);
    else
        inv_print("HBA Instance %u: %s Port %d WWPN %s PortID %02x:%02x:%02x", dev->DeviceInstance, model,
                  (int)GetPortIndex(dev), wwpn, id[0], id[1], id[2]);
    char status[32] = {0};
    GetAdapterStatus(dev, status, sizeof(status));
    inv_print("Link: %s", status);
    inv_separator();
}

ZC_EXPORT uint32_t GetAdapterPortState(CoreDevice *dev) { return port_byte(dev, &DevicePortProperty::PortState); }

ZC_EXPORT uint32_t GetAdapterConnectionMode(CoreDevice *dev) { return port_byte(dev, &DevicePortProperty::Topology); }

ZC_EXPORT uint32_t GetAdapterFlashFirmwareVersion(CoreDevice *dev, char *text, int32_t size)
{
    if (dev == nullptr)
        return 8;
    DeviceNodeProperty node;
    memset(&node, 0, sizeof(node));
    SDStatus st = SDGetHbaDeviceNodeProperty(dev->DeviceHandle, &node);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFlashFirmwareVersion: Error %x (%s)", st, SDGetErrorString(st));
        return 135;
    }
    if (text == nullptr || size < 1)
        return 135;
    const DeviceNodeProperty &n = dev->DeviceNodeProperty;
    const uint8_t *v = reinterpret_cast<const uint8_t *>(&n.FlashFirmwareVersion);
    if (n.OptionRomFlags & 0x1u)
        snprintf(text, (size_t)size, "%d.%02d.%02d", v[0], v[1], v[2]);
    else
        snprintf(text, (size_t)size, "N/A");
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterPCIFunctionNumber(const CoreDevice *dev)
{
    if (dev == nullptr)
        return CORE_FAIL;
    CorePciProperty pci;
    memset(&pci, 0, sizeof(pci));
    uint32_t function = CoreGetAdapterPCIProperty(dev, &pci) == 0 ? pci.PciFunction : 0;
    fprintf(stdout, "%d\n", (int)function);
    fflush(stdout);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterPCIFunction(const CoreDevice *dev)
{
    if (dev == nullptr) {
        tavpPrint(kNoHba);
        return 8;
    }
    CorePciProperty *pci = static_cast<CorePciProperty *>(CoreZMalloc(sizeof(CorePciProperty)));
    if (pci == nullptr)
        return 8;
    PrintHBAHeader(dev);
    uint32_t rc = CoreGetAdapterPCIProperty(dev, pci);
    if (rc == 0) {
        WexoPrint(0, "Device ID                      : 0x%04x\n", pci->DeviceId);
        WexoPrint(0, "Chip Type                      : 0x%04x\n", pci->ChipRevision);
        WexoPrint(0, "PCI Bus Number                 : %d\n", pci->PciBus);
        WexoPrint(0, "PCI Device Number              : %d\n", pci->PciDevice);
        WexoPrint(0, "PCI Function Number            : %d\n", pci->PciFunction);
    }
    CoreFree(pci);
    return rc;
}

ZC_EXPORT uint32_t DisplayAllAdaptersPCIFunction(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr)
        return CORE_FAIL;
    if (list->DeviceHead == nullptr) {
        tavpPrint(kNoHba);
        return 8;
    }
    uint32_t rc = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next)
        rc = DisplayAdapterPCIFunction(d);
    return rc;
}

ZC_EXPORT uint32_t DisplayAdapterSerdesParams(CoreDevice *dev)
{
    if (bXmlOutPut != 0)
        return XML_EmitReadAdaptersSerdesParams(dev);
    if (dev == nullptr) {
        tavpPrint(kNoHba);
        return 8;
    }
    char text[257] = {0};
    SDStatus st = SDReadSerdesParams(dev->DeviceHandle, text, 256);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterSerdesParams: SDReadSerdesParams return 0x%lx (%s)",
                       (unsigned long)st, SDGetErrorString(st));
        char model[40];
        inv_model_text(dev, model, sizeof(model));
        inv_print("Unable to read serdes parameter of adapter instance %u (%s)", dev->DeviceInstance, model);
        return 700;
    }
    tavpPrint(text);
    return 0;
}

ZC_EXPORT uint32_t PrintHBAInformation(CoreDevice *record)
{
    // The report refreshes the record it describes in a copy of its own.
    CoreDevice mine;
    CoreDevice *dev = core_copy_device(record, &mine);
    if (dev == nullptr)
        return 0;
    HostInfo host;
    inv_separator();
    inv_field("Host Name", "%s", host.name().c_str());
    char serial[32];
    serial_of(dev, serial);
    char own[32];
    memset(own, 0, sizeof(own));
    GetAdapterSerialNo(dev, own);
    own[31] = '\0';
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || !same_adapter(d, own))
            continue;
        uint16_t devfn = d->DeviceChipProperty.PciDevFn;
        inv_field("PCI Location", "PCI bus %d device %d function %d", d->DeviceChipProperty.PciBus,
                  (devfn & 0xFF) >> 3, devfn & 0x7);
    }
    updateModelStrForSingleBIOSHBA(dev);
    char model[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(model, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    inv_field("HBA Model", "%s", model);
    inv_field("Device KZP ID", "KZP%04x", dev->DeviceChipProperty.DeviceId);
    uint32_t kind = CoreGetKZPType(dev);
    if (kind > 14)
        inv_field("Chip Revision", "%s", GetFCChipVersionMappingStr(dev->DeviceChipProperty.ChipRevision, kind));
    char desc[129] = {0};
    GetAdapterDescription(dev, desc, 128);
    inv_field("HBA Description", "%s", desc);
    char alias[257] = {0};
    GetAdapterAlias(dev, alias, 0);
    inv_field("HBA Alias", "%s", alias);
    inv_field("Serial Number", "%s", serial);
    char raw[sizeof(dev->DeviceNodeProperty.DriverVersion) + 1] = {0};
    memcpy(raw, dev->DeviceNodeProperty.DriverVersion, sizeof(dev->DeviceNodeProperty.DriverVersion));
    char driver[sizeof(raw)] = {0};
    CleanStr(raw, driver);
    inv_field("Driver Version", "%.64s", driver);
    component_versions(dev);
    flash_image_lines(dev, true);
    uint8_t state = 0;
    uint32_t rc = GetAdapterLockdownMode(dev, 1, &state);
    inv_field("Firmware Update Lockdown", "%s", inv_lockdown_text(rc, state, InvLockdownLine::Information));
    return 0;
}

ZC_EXPORT uint32_t DisplayHBAGeneralInformation(uint32_t instance)
{
    CoreDevice *dev = FindDeviceInDeviceListByDeviceNumber(instance);
    if (dev == nullptr)
        return inv_no_such_instance(instance);
    uint32_t rc;
    if (bXmlOutPut != 0) {
        rc = XML_EmitHBAInformation(dev, 1, 1);
    } else {
        rc = PrintHBAInformation(dev);
        inv_separator();
    }
    return inv_query_result(rc, instance);
}

ZC_EXPORT uint32_t ResyncAllAdaptersFlashVersion(void) { return 0; }

ZC_EXPORT uint32_t GetAdapterFCTrace(CoreDevice *dev, const char *file)
{
    if (dev == nullptr) {
        inv_report(8, kNotFound);
        return 8;
    }
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(kTraceSize));
    if (buf == nullptr)
        return 8;
    char model[40];
    inv_model_text(dev, model, sizeof(model));
    char text[512];
    uint32_t size = kTraceSize;
    SDStatus st = SDGetTraceBuffer(dev->DeviceHandle, buf, &size);
    uint32_t rc;
    if (st != 0) {
        snprintf(text, sizeof(text), "Unable to get FCE trace of HBA instance %u (%s) ", dev->DeviceInstance, model);
        inv_report(202, text);
        rc = 202;
    } else if (file == nullptr) {
        rc = 8;
    } else {
        // The trace is adapter memory saved as root: a new file only, never
        // through a link or over an existing one.
        int fd = core_create_request_file(file);
        bool ok = fd >= 0 && core_write_all(fd, buf, size < kTraceSize ? size : kTraceSize);
        if (fd >= 0 && close(fd) != 0)
            ok = false;
        if (fd >= 0 && !ok)
            unlink(file);
        if (!ok) {
            snprintf(text, sizeof(text), "Unable to open file '%s' for writing!", file);
            inv_report(1, text);
            rc = 1;
        } else {
            snprintf(text, sizeof(text), "FCE trace of HBA instance %u (%s) has been saved successfully as %s",
                     dev->DeviceInstance, model, file);
            inv_report(0, text);
            rc = 0;
        }
    }
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t DisplayAdapterHostInfo(const CoreDevice *dev, FILE *out)
{
    if (dev == nullptr)
        return CORE_FAIL;
    void *rec = CreateNewHostInformation();
    if (rec == nullptr)
        return CORE_FAIL;
    uint32_t rc = GetHostInformation(rec);
    FILE *f = out != nullptr ? out : stdout;
    if (rc == 0)
        fprintf(f, "#Host Name: %.64s\n", static_cast<const char *>(rec));
    char model[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(model, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    fprintf(f, "#HBA Model: %s\n", model);
    char serial[32];
    serial_of(dev, serial);
    fprintf(f, "#HBA Serial Number: %s\n", serial);
    fprintf(f, "#HBA Port: %d\n", (int)GetPortIndex(dev));
    char wwpn[24];
    inv_wwn_text(dev->DevicePortProperty.WWPN, wwpn, sizeof(wwpn));
    fprintf(f, "#HBA WWPN: %s\n", wwpn);
    fflush(f);
    DeleteHostInformation(rec);
    return rc;
}

ZC_EXPORT uint32_t DisplayAdapterFlashComponentsVersion(CoreDevice *dev, uint32_t, uint32_t header)
{
    if (dev == nullptr) {
        tavpPrint(kNotFound);
        return 8;
    }
    if (header != 0)
        PrintHBAHeader(dev);
    flash_image_lines(dev, false);
    return component_versions(dev);
}

ZC_EXPORT uint32_t DisplayAllAdaptersFlashComponentsVersion(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        tavpPrint(kNoHba);
        return 8;
    }
    uint32_t rc = 8;
    char previous[32] = {0};
    bool first = true;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        char serial[32];
        serial_of(d, serial);
        if (!first && striscmp(serial, previous) == 0)
            continue;
        first = false;
        core_copy(previous, sizeof(previous), serial);
        char model[sizeof(d->DeviceNodeProperty.Model) + 1] = {0};
        memcpy(model, d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model));
        dashes54();
        inv_field("HBA Model", "%s", model);
        inv_field("Serial Number", "%s", serial);
        dashes54();
        rc = DisplayAdapterFlashComponentsVersion(d, 0, 0);
    }
    return rc;
}
