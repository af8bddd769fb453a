// Command-line operations around the two image sets: making one set the
// active one, repairing the boot code of the active set in place, the
// version of the flash layout table, the active copy of a region and the
// display of an adapter's active regions.
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/bootcode.h"
#include "../flashimage/flashimage.h"
#include "../inventory/inventory.h"
#include "../templates/templates.h"
#include "flashupdate.h"
#include "fenok_update.h"
#include "fu_internal.h"
#include "image_sets.h"

namespace {

const char kVirtualPort[] = "Option is not available with virtual port HBA "
                            "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";
const uint32_t kLayoutTableRegion = 0x1C;
const uint32_t kBootCodeK21 = 0xA2;
const uint32_t kBootCodeSet2 = 0x09;

void progress(const char *text)
{
    if (bXmlOutPut == 0)
        tavpDiagnosticsPrint(text);
}

void mark(bool ok)
{
    if (bXmlOutPut == 0)
        tavpPrint(ok ? "Success" : "Failed");
}

// The virtual-port refusal: printed in either output mode.
uint32_t refuse_virtual_port(const CoreDevice *dev)
{
    char line[256];
    fu_virtual_port_text(dev, kVirtualPort, line, sizeof line);
    tavpPrint(line);
    return FU_ERR_VIRTUAL_PORT;
}

uint32_t refuse_kind(const CoreDevice *dev)
{
    char model[64], line[256];
    fu_model_text(dev, model, sizeof model);
    fu_format(line, sizeof line, "Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
              model);
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, line, 0, 1, 1);
    else
        tavpPrint(line);
    return 121;
}

// The progress of one switch: the requested copy first, its verification
// after a pause, then the other copy; nothing in XML mode.
void switch_progress_after(const char *first, const char *second, const char *what)
{
    if (bXmlOutPut != 0)
        return;
    char line[96];
    snprintf(line, sizeof line, "Verifying %s %s data... ", first, what);
    progress(line);
    mark(true);
    OSSSleep(1);
    snprintf(line, sizeof line, "Updating Adapter %s %s... ", second, what);
    progress(line);
    mark(true);
    snprintf(line, sizeof line, "Verifying %s %s data... ", second, what);
    progress(line);
    mark(true);
    OSSSleep(1);
}

void switch_progress_before(const char *first, const char *what)
{
    char line[96];
    snprintf(line, sizeof line, "Updating Adapter %s %s... ", first, what);
    progress(line);
}

} // namespace

ZC_EXPORT uint32_t SetAdapterActiveRegion(CoreDevice *dev, uint8_t set, uint8_t aux)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return refuse_virtual_port(dev);
    uint32_t kind = CoreGetKZPType(dev);
    if (kind < 25)
        return refuse_kind(dev);
    ActiveRegionsInfo active;
    memset(&active, 0, sizeof active);
    uint32_t rc = CoreGetActiveRegions(dev, &active);
    if (rc != 0)
        return rc;

    if (aux == 0) {
        bool secondary = set == 2;
        active.ActiveGlobalRegions = secondary ? 1 : 2;
        WEXOLogMessage(CORE_MSG_DEBUG,
                       secondary ? "SetAdapterActiveRegion: uUpdateRegionSet=%d (Secondary)!"
                                 : "SetAdapterActiveRegion: uUpdateRegionSet=%d (Primary)!",
                       set);
        const char *first = secondary ? "Secondary" : "Primary";
        const char *second = secondary ? "Primary" : "Secondary";
        switch_progress_before(first, "Image Status");
        rc = CoreUpdateImageStatus(dev, &active, 0);
        mark(rc == 0);
        if (rc != 0)
            return 203;
        switch_progress_after(first, second, "Image Status");
        if (kind == 27)
            WEXOLogMessage(CORE_MSG_DEBUG, "SetAdapterActiveRegion: Not updating aux image status region");
        return 0;
    }

    if (kind < 27)
        return refuse_kind(dev);
    bool primary_active = active.ActiveGlobalRegions == 1;
    const char *first = primary_active ? "Secondary" : "Primary";
    const char *second = primary_active ? "Primary" : "Secondary";
    switch_progress_before(first, "Aux Image Status");
    rc = CoreUpdateAuxImageStatus(dev, &active, 0, aux);
    mark(rc == 0);
    if (rc != 0)
        return 204;
    switch_progress_after(first, second, "Aux Image Status");
    return 0;
}

ZC_EXPORT uint32_t FixAdapterOptionRomBootCode(CoreDevice *dev)
{
    if (dev == nullptr)
        return 0xFFFFFFFFu;
    if (isVirtualPortHBA(dev) != 0)
        return refuse_virtual_port(dev);
    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    uint32_t kind = CoreGetKZPType(dev);
    uint32_t chip_rev = GetAdapterChipRevision(dev);
    uint16_t ssdid = fu_ssdid(dev);
    uint16_t ssvid = fu_ssvid(dev);
    WEXOLogMessage(CORE_MSG_DEBUG, "FixAdapterOptionRomBootCode: kind=%u chipRev=0x%x ssvid=0x%x ssdid=0x%x", kind,
                   chip_rev, ssvid, ssdid);

    uint32_t region = FU_REGION_BOOT;
    uint32_t set = 1;
    if (kind == 21) {
        region = kBootCodeK21;
    } else if (kind >= 25) {
        uint32_t size = 0;
        if (GetOptionROMRegionSize(dev, IMAGE_STATUS_REGION_PRI, &size) == 0 && size >= sizeof(ImageStatusRecord)) {
            uint8_t *status = static_cast<uint8_t *>(CoreZMalloc(size));
            if (status == nullptr)
                return FU_ERR_NO_MEMORY;
            const ImageStatusRecord *rec = reinterpret_cast<const ImageStatusRecord *>(status);
            // Each family checks its records with its own signature.
            uint32_t signature = kind == 25 ? IMAGE_STATUS_SIGNATURE_K25 : IMAGE_STATUS_SIGNATURE_K27;
            if (getHBAOptionROMInfos(dev, status, IMAGE_STATUS_REGION_PRI, size) == 0 &&
                CoreIsImageStatusRegionValid(rec, signature) != 0 && CoreGetImageStatusMask(rec) == 0) {
                region = kBootCodeSet2;
                set = 2;
            }
            CoreFree(status);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "FixAdapterOptionRomBootCode: region 0x%x of image set %u", region, set);

    // The region is handled at its own size: a larger one is neither cut
    // nor overrun.
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    uint8_t *current = size != 0 ? static_cast<uint8_t *>(CoreZMalloc(size)) : nullptr;
    uint8_t *fixed = size != 0 ? static_cast<uint8_t *>(CoreZMalloc(size)) : nullptr;
    auto release = [&] {
        CoreFree(current);
        CoreFree(fixed);
    };
    if (current == nullptr || fixed == nullptr) {
        tavpPrint("Unable to allocate memory for read buffer!");
        release();
        return FU_ERR_NO_MEMORY;
    }
    rc = getHBAOptionROMInfos(dev, current, region, size);
    if (rc != 0) {
        release();
        return rc;
    }
    memcpy(fixed, current, size);
    char model[64];
    fu_model_text(dev, model, sizeof model);
    rc = UpdateAllPciHeaders(fixed, ssvid, ssdid, dev->DeviceChipProperty.DeviceId, model, size);
    if (rc != 0) {
        release();
        return rc;
    }
    // The copy of the chosen set: the region read is the region written.
    region = GetActualRegionToUpdate(region, nullptr, set);
    if (CorePreserveKZPDefaults(dev, current, size, fixed, size) != 0) {
        mark(false);
        release();
        return FU_ERR_WRITE;
    }
    progress("Updating Adapter FC Boot Code... ");
    uint16_t options = 0;
    SDStatus st = AppUpdateOptionRomEx3(dev, fixed, region, size, &options);
    release();
    bool ok = st == SD_OK || st == SD_ERR_NOT_ACTIVATED;
    mark(ok);
    return ok ? 0 : FU_ERR_WRITE;
}

ZC_EXPORT uint32_t FixAllAdaptersOptionRomBootCode(void)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        tavpPrint("No compatible HBA(s) found in current system !");
        return FU_ERR_NO_DEVICE;
    }
    uint32_t result = 0;
    char last[33] = {0};
    bool seen = false;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0)
            continue;
        char serial[33] = {0};
        GetAdapterSerialNo(d, serial);
        if (seen && striscmp(serial, last) == 0)
            continue;
        seen = true;
        memcpy(last, serial, sizeof last);
        uint32_t rc = FixAdapterOptionRomBootCode(d);
        if (rc != 0)
            result = rc;
    }
    return result;
}

ZC_EXPORT uint16_t GetAdapterFlashLayoutVersion(CoreDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, kLayoutTableRegion, &size);
    uint16_t version = 0;
    if (rc == 0 && size != 0) {
        // The table is validated over its full 4,096 bytes.
        uint32_t room = size > FLASH_LAYOUT_TABLE_SIZE ? size : FLASH_LAYOUT_TABLE_SIZE;
        uint8_t *table = static_cast<uint8_t *>(CoreZMalloc(room));
        if (table == nullptr) {
            rc = FU_ERR_NO_MEMORY;
        } else {
            rc = getHBAOptionROMInfos(dev, table, kLayoutTableRegion, room);
            if (rc == 0)
                version = GetFlashLayoutVersion(reinterpret_cast<const FlashLayoutTable *>(table));
            CoreFree(table);
        }
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFlashLayoutVersion: version=0x%x status=%u", version, rc);
    return version;
}

ZC_EXPORT uint32_t GetActiveRegionNumberFromHBA(CoreDevice *dev, uint32_t region, uint32_t *out)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint8_t mask = 1;
    uint32_t rc = GetAdapterImageStatusMask(dev, 1, &mask);
    if (rc != 0)
        mask = 1;
    uint32_t mapped = GetActiveRegionNumber(region, nullptr, mask == 1 ? 1 : 2);
    if (out != nullptr)
        *out = mapped;
    return rc;
}

ZC_EXPORT void resetTulpImageStatusHeader(uint8_t *record, uint32_t set, uint32_t aux)
{
    if (record == nullptr)
        return;
    if (set == 1) {
        record[0] = 1;
        record[1] = 1;
    }
    record[12] = aux != 0 ? 0xED : 0xDF;
    record[13] = 0xFA;
    record[14] = 0xCE;
    record[15] = 0xFA;
    CoreCalculateChecksum32(record, sizeof(ImageStatusRecord), 8);
}

ZC_EXPORT int32_t DisplayAdapterActiveRegions(CoreDevice *dev)
{
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return -1;
    }
    uint32_t kind = CoreGetKZPType(dev);
    if (kind <= 24) {
        tavpPrint("Command is not supported with current adapter!");
        return -1;
    }
    FlashActiveRegions r;
    memset(&r, 0, sizeof r);
    int32_t rc = CoreGetAdapterFlashActiveRegions(dev, &r);
    if (rc != 0) {
        tavpPrint("Failed to get adapter active regions!");
        return rc;
    }
    const char *name = r.ActiveGlobalRegions == 1 ? "Primary" : r.ActiveGlobalRegions == 2 ? "Secondary" : "Invalid";
    bool newest = kind >= 27;
    char line[128];
    if (bXmlOutPut == 0) {
        PrintHBAHeader(dev);
        snprintf(line, sizeof line, "Active Region: %s", name);
        tavpPrint(line);
        snprintf(line, sizeof line, "Active Generation Number: %d", r.Generation);
        tavpPrint(line);
        snprintf(line, sizeof line, "Active Fw: %d ", r.ActiveGlobalRegions);
        tavpPrint(line);
        if (newest) {
            const struct {
                const char *fmt;
                int value;
            } rows[] = {
                {"Active FC Board Config: %d", r.ActiveBoardConfig}, {"Active NVRAM/VPD: %d", r.ActiveVpdNvram},
                {"Active NPIV 0,1: %d", r.ActiveNpivConfig01},       {"Active NPIV 2,3: %d", r.ActiveNpivConfig23},
                {"Active NVMe Parameters: %d", r.ActiveNVMeParameters}, {"Tool ID: %d", r.ToolId},
            };
            for (const auto &row : rows) {
                snprintf(line, sizeof line, row.fmt, row.value);
                tavpPrint(line);
            }
        }
        return 0;
    }
    using cli_xml::Line;
    XML_EmitMainHeader();
    XML_EmitHBAHeader(dev);
    tavpPrint("<Info>");
    char model[64];
    fu_model_text(dev, model, sizeof model);
    Line().fixed("\t\t<Model>").value(model).fixed("</Model>").print();
    Line().fixedf("\t\t<ActiveRegion>%s</ActiveRegion>", name).print();
    Line().fixedf("\t\t<GenerationNo>%d</GenerationNo>", r.Generation).print();
    if (r.ActiveGlobalRegions == 1 || r.ActiveGlobalRegions == 2)
        Line().fixedf("\t\t<ActiveFw>%d</ActiveFw>", r.ActiveGlobalRegions).print();
    else
        Line().fixedf("\t\t<ActiveFw>%d (Invalid)</ActiveFw>", r.ActiveGlobalRegions).print();
    // The component copies exist on the newest family only.
    Line().fixedf("\t\t<ActiveFBC>%d</ActiveFBC>", newest ? r.ActiveBoardConfig : 0).print();
    Line().fixedf("\t\t<ActiveVpdNVRam>%d</ActiveVpdNVRam>", newest ? r.ActiveVpdNvram : 0).print();
    Line().fixedf("\t\t<ActiveNPIV01>%d</ActiveNPIV01>", newest ? r.ActiveNpivConfig01 : 0).print();
    Line().fixedf("\t\t<ActiveNPIV23>%d</ActiveNPIV23>", newest ? r.ActiveNpivConfig23 : 0).print();
    if (newest) {
        Line().fixedf("\t\t<ActiveNVMeParameters>%d</ActiveNVMeParameters>", r.ActiveNVMeParameters).print();
        Line().fixedf("\t\t<ToolID>%d</ToolID>", r.ToolId).print();
    }
    tavpPrint("</Info>");
    XML_EmitHBAFooter(dev);
    XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}
