// Small adapter routines around a flash update: secured-flash detection,
// the BIOS update of an older adapter's other ports, the port an adapter
// is flashed through, the multi-boot version of an image file and the CRB
// init version of an adapter.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "../cli/xml_writers.h"
#include "../flashimage/bootcode.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "../inventory/inventory.h"
#include "fenok_update.h"
#include "fu_internal.h"

namespace {

const uint32_t kFirmwareMbiHeader = 0xBFFC0;
const uint32_t kFirmwareMbiHeaderSize = 16;
const uint32_t kCrbInitRegion = 0x70;

// The OEM board whose ports must also be one PCI device.
const uint16_t kOemSsvid = 0x1137;
const uint16_t kOemSsdid = 0x004A;

bool same_serial(const CoreDevice *a, const CoreDevice *b, bool ignore_case)
{
    char sa[33] = {0}, sb[33] = {0};
    GetAdapterSerialNo(a, sa);
    GetAdapterSerialNo(b, sb);
    sa[32] = sb[32] = '\0';
    return ignore_case ? striscmp(sa, sb) == 0 : strcmp(sa, sb) == 0;
}

bool same_bytes(const uint8_t *a, const uint8_t *b) { return memcmp(a, b, 8) == 0; }

// The whole file: 0, 1 (cannot be opened), 2 (read error) or 115.
uint32_t read_file(const char *path, std::vector<uint8_t> &file)
{
    uint32_t rc = fu_read_image_file(path, file);
    return rc == FU_ERR_UNREADABLE ? FU_ERR_FILE_READ : rc;
}

// The firmware multi-boot header's version into the record's new MBI:
// whether the file holds one.
bool firmware_mbi(const std::vector<uint8_t> &file, CnaImageVersions *versions)
{
    if (file.size() >= (size_t)kFirmwareMbiHeader + kFirmwareMbiHeaderSize &&
        isCorrectFirmwareMBImage(&file[kFirmwareMbiHeader], 64) == 1) {
        memcpy(versions->NewMbi, &file[kFirmwareMbiHeader + 4], 3);
        return true;
    }
    memset(versions->NewMbi, 0, sizeof(versions->NewMbi));
    return false;
}

void show(const char *text)
{
    if (bXmlOutPut == 0)
        tavpPrint(text);
}

} // namespace

ZC_EXPORT uint32_t isSecuredFlashUpdateSupported(CoreDevice *dev)
{
    if (dev == nullptr || CoreGetKZPType(dev) < 25)
        return 0;
    OptionRomRegionInfo *layout = nullptr;
    uint32_t size = 0;
    uint32_t rc = GetOptionRomRegionLayout(dev, &layout, IMAGE_STATUS_REGION_PRI, &size);
    uint32_t found = 0;
    if (rc == 0 && layout != nullptr)
        for (uint32_t i = 0; i < layout->EntryCount; i++)
            if (layout->Entry[i].Region == IMAGE_STATUS_REGION_PRI)
                found = 1;
    CoreFree(layout);
    return found;
}

ZC_EXPORT uint32_t UpdateFlashtoAdapterOtherPorts(CoreDevice *dev, const char *path)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (path == nullptr)
        return FU_ERR_OPEN;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind > 8)
        return 0;
    uint32_t last = FU_ERR_NO_OTHER_PORT;
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
        if (d == dev || isVirtualPortHBA(d) != 0 || !same_serial(d, dev, false))
            continue;
        if (same_bytes(d->DeviceNodeProperty.WWNN, dev->DeviceNodeProperty.WWNN) ||
            same_bytes(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN) ||
            d->DeviceInstance == dev->DeviceInstance)
            continue;
        if (kind != 8 && isHostSystemType("IA64") != 0)
            continue;
        last = DoStdBiosUpdate(d, path);
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateFlashtoAdapterOtherPorts: HBA %u status %u", d->DeviceInstance, last);
        if (last == 0)
            UpdateHBADeviceNodeProperty(d);
    }
    return last;
}

ZC_EXPORT CoreDevice *FindNLXDeviceToUpdateFlash(CoreDevice *dev)
{
    if (dev == nullptr)
        return nullptr;
    uint32_t port = GetPortIndex(dev);
    if (CoreGetKZPType(dev) <= 7 || port % 2 == 1)
        return dev;
    // The device database keeps no flash sequence number: it is 0, so the
    // port searched for (one below it) is never found.
    const uint32_t flash_sequence = 0;
    bool oem = dev->DeviceChipProperty.SubVendorId == kOemSsvid && dev->DeviceChipProperty.SubSystemId == kOemSsdid;
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
        if (d == dev || isVirtualPortHBA(d) != 0 || !same_serial(d, dev, true))
            continue;
        if (same_bytes(d->DevicePortProperty.WWPN, dev->DevicePortProperty.WWPN) ||
            d->DeviceInstance == dev->DeviceInstance)
            continue;
        if (GetPortIndex(d) != flash_sequence - 1)
            continue;
        if (oem && IsReallyTheSameDevice(d, dev) != 0)
            continue;
        return d;
    }
    return dev;
}

ZC_EXPORT void GetPCIBusDevFuncNumbers(const CoreDevice *dev, uint8_t *bus, uint8_t *device, uint8_t *function)
{
    if (dev == nullptr)
        return;
    uint8_t devfn = (uint8_t)dev->DeviceChipProperty.PciDevFn;
    if (bus != nullptr)
        *bus = (uint8_t)dev->DeviceChipProperty.PciBus;
    if (device != nullptr)
        *device = (uint8_t)(devfn >> 3);
    if (function != nullptr)
        *function = (uint8_t)(devfn & 0x7);
}

ZC_EXPORT uint32_t IsReallyTheSameDevice(const CoreDevice *candidate, const CoreDevice *dev)
{
    if (candidate == nullptr || dev == nullptr)
        return 0xFFFFFFFFu;
    uint8_t cb = 0, cd = 0, cf = 0, b = 0, d = 0, f = 0;
    GetPCIBusDevFuncNumbers(candidate, &cb, &cd, &cf);
    GetPCIBusDevFuncNumbers(dev, &b, &d, &f);
    return cb == b && cd == d && cf <= f ? 0 : 0xFFFFFFFFu;
}

ZC_EXPORT uint32_t getMBImageVersionInFirmwareFromFile(const char *path, CnaImageVersions *versions)
{
    if (path == nullptr)
        return FU_ERR_OPEN;
    if (versions == nullptr)
        return FU_ERR_BAD_OUTPUT;
    std::vector<uint8_t> file;
    uint32_t rc = read_file(path, file);
    if (rc != 0)
        return rc;
    return firmware_mbi(file, versions) ? 0 : FU_ERR_NO_MBI_HEADER;
}

ZC_EXPORT uint32_t getImageVersionInFromFile(const char *path, CnaImageVersions *versions)
{
    if (versions == nullptr)
        return FU_ERR_BAD_OUTPUT;
    memset(versions->NewMbi, 0, sizeof(versions->NewMbi));
    memset(versions->NewFfv, 0, sizeof(versions->NewFfv));
    if (path == nullptr)
        return FU_ERR_OPEN;
    std::vector<uint8_t> file;
    uint32_t rc = read_file(path, file);
    if (rc != 0)
        return rc;
    if (file.size() >= ILT_HEADER_SIZE && ILT_Header_CompareSignature(file.data()) != 0) {
        memcpy(versions->NewMbi, &file[13], 3);
        if (ILT_Header_GetTableVersion(file.data()) > 3) {
            // Major, minor, third, fourth into bytes 116, 117, 119, 118.
            versions->NewFfv[0] = file[21];
            versions->NewFfv[1] = file[22];
            versions->NewFfv[3] = file[23];
            versions->NewFfv[2] = file[24];
        }
        return 0;
    }
    firmware_mbi(file, versions);
    return 0;
}

ZC_EXPORT uint32_t RetrieveFirmwareMBImageVersionFromFile(const char *path, char *text, int32_t size)
{
    return fu_version_text(text, size, "%02d.%02d.%02d", offsetof(CnaImageVersions, NewMbi),
                           [path](CnaImageVersions *v) { return getMBImageVersionInFirmwareFromFile(path, v); });
}

ZC_EXPORT uint32_t DisplayMBImageVersionFromFile(const char *path)
{
    if (path == nullptr)
        return 0;
    char text[64] = {0};
    uint32_t rc = RetrieveFirmwareMBImageVersionFromFile(path, text, sizeof(text));
    if (bXmlOutPut != 0) {
        XML_EmitDisplayImageMultibootVersion(path, text, 1);
        return rc;
    }
    if (rc == 0) {
        tavpPrint(text);
    } else {
        char line[512];
        fu_format(line, sizeof(line), "Unable to read multiboot version from image file %s", path);
        tavpPrint(line);
    }
    return rc;
}

ZC_EXPORT uint32_t getCRBInitVersionFromAdapter(CoreDevice *dev, CnaImageVersions *versions)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FU_ERR_VIRTUAL_PORT;
    if (CoreGetKZPType(dev) <= 16)
        return FU_ERR_NO_DEVICE;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, kCrbInitRegion, &size) != 0 || size == 0)
        return FU_ERR_NO_DEVICE;
    std::vector<uint8_t> region(size, 0);
    uint32_t got = size;
    if (GetOptionROMRegionData(dev, region.data(), kCrbInitRegion, &got) != 0)
        return FU_ERR_NO_DEVICE;
    return GetAdapterCRBinitVersion(region.data(), versions, GetAdapterChipRevision(dev), size);
}

ZC_EXPORT uint32_t RetrieveCRBInitVersionFromAdapter(CoreDevice *dev, char *text, int32_t size)
{
    if (dev == nullptr)
        return 0;
    return fu_version_text(text, size, "%d.%02d.%02d", offsetof(CnaImageVersions, ExistingCrbInit),
                           [dev](CnaImageVersions *v) { return getCRBInitVersionFromAdapter(dev, v); });
}

ZC_EXPORT uint32_t DisplayCRBInitVersionFromAdapter(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    char model[64], line[256], text[64] = {0};
    fu_model_text(dev, model, sizeof(model));
    uint32_t kind = CoreGetKZPType(dev);
    if (kind != 17 && kind != 21 && kind != 24) {
        if (bXmlOutPut != 0) {
            XML_EmitDisplayHbaCRBInitVersion(dev, "", 1, 1);
        } else {
            fu_format(line, sizeof(line), "Command not supported  with HBA %u (%s)", dev->DeviceInstance, model);
            show(line);
        }
        return 0;
    }
    uint32_t rc = RetrieveCRBInitVersionFromAdapter(dev, text, sizeof(text));
    if (bXmlOutPut != 0) {
        XML_EmitDisplayHbaCRBInitVersion(dev, text, 1, 1);
        return rc;
    }
    if (rc == 0)
        fu_format(line, sizeof(line), "CRBInit Version: %s", text);
    else
        fu_format(line, sizeof(line), "Unable to read CRBInit version of HBA %u (%s)", dev->DeviceInstance, model);
    show(line);
    return rc;
}
