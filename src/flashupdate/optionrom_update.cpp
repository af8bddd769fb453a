// The option-ROM update: an image file checked against the adapter and
// written region by region over the adapter's current content, and the
// older whole-image variant of the command line.
#include <string.h>

#include <memory>
#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../flashimage/bootcode.h"
#include "../flashimage/bytes.h"
#include "fu_internal.h"
#include "read_scope.h"

namespace {

// The chip kind 12 board whose whole-image update carries EDC firmware.
const uint16_t kEdcSsdid = 0x0176;
const uint32_t kEdcRegion = 0x12;
const uint32_t kEdcOffset = 0xC0000;
const uint32_t kEdcSize = 0x20000;
const uint32_t kFirmwareOffset = 0x80000;

const char *kNotAcceptable = kFuNotAcceptableData;

struct Buffer {
    uint8_t *p = nullptr;
    ~Buffer() { CoreFree(p); }
};
struct List {
    uint32_t *p = nullptr;
    ~List() { CoreFree(p); }
    uint32_t count() const { return p[1]; }
    uint32_t code(uint32_t i) const { return p[2 + 2 * i]; }
    uint32_t size(uint32_t i) const { return p[3 + 2 * i]; }
};

bool edc_board(const CoreDevice *dev, uint16_t ssdid, uint16_t ssvid)
{
    return CoreGetKZPType(dev) == 12 && ssdid == kEdcSsdid && ssvid == ZASTREL_PCI_VENDOR_ID;
}

// The region list as Part of the region primitives fetch it: 0, 115 or 37.
uint32_t fetch_list(const CoreDevice *dev, List &list, SDStatus *status)
{
    uint32_t probe[4] = {0, 0, 0, 0};
    SDGetOptionRomLayout(dev->DeviceHandle, 0, probe);
    uint32_t count = probe[1];
    list.p = static_cast<uint32_t *>(CoreZMalloc((uint64_t)count * 8 + 8));
    if (list.p == nullptr)
        return FU_ERR_NO_MEMORY;
    list.p[1] = count;
    *status = SDGetOptionRomLayout(dev->DeviceHandle, 0, list.p);
    if (*status != SD_OK)
        return FU_ERR_REGION_MISSING;
    if (list.p[1] > count)
        list.p[1] = count;
    return 0;
}

// The refusal text of an image check's result.
void refusal_text(uint32_t rc, const char *path, const CoreDevice *dev, const char *model, uint16_t ssdid,
                  uint16_t ssvid, char *line, size_t size)
{
    uint32_t inst = dev->DeviceInstance;
    switch (rc) {
    case FI_ID_MISMATCH:
        fu_format(line, size, "Incorrect flash image for HBA %u (%s)(SSDID/SSVID mismatched)!", inst, model);
        break;
    case FI_BAD_CHECKSUM:
    case FI_FW_BAD_CHECKSUM:
    case FI_FW_SHORT:
        fu_format(line, size, "Flash image file has invalid checksum!");
        break;
    case FI_NOT_AN_IMAGE:
        fu_format(line, size, "Boot/Multi-boot image file %s does not have valid signature header!", path);
        break;
    case FI_BAD_HEADER:
        fu_format(line, size, "Boot/Multi-boot image file %s does not have valid signature data!", path);
        break;
    case FI_FW_NOT_FOR_ADAPTER:
    case FU_ERR_FW_SIZE:
        fu_format(line, size,
                  "%s is not an acceptable flash FW file for this HBA %u (%s), wrong size and wrong file for this "
                  "specific adapter!",
                  path, inst, model);
        break;
    case FU_ERR_BOOT_SIZE:
        fu_format(line, size,
                  "%s is not an acceptable flash boot code file for this HBA %u (%s), wrong size and wrong file for "
                  "this specific adapter!",
                  path, inst, model);
        break;
    case FU_ERR_IMAGE_SIZE:
        fu_format(line, size, kNotAcceptable, path, inst, model);
        break;
    default:
        fu_format(line, size, "Incorrect flash image for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", inst, model, ssdid,
                  ssvid);
        break;
    }
}

// A region's content written whole; the statuses that count as written.
bool written(SDStatus st) { return st == SD_OK || st == SD_ERR_NOT_ACTIVATED; }

// What both updates learn before they touch the flash.
struct Opening {
    char model[64] = {0};
    uint16_t ssdid = 0;
    uint16_t ssvid = 0;
    uint32_t inst = 0;
    std::vector<uint8_t> file;
};

// The opening both updates share: the XML headers, the adapter checks and
// the image file read whole. A refusal is reported here and its status
// returned; 0 leaves `o` filled.
uint32_t open_update(CoreDevice *dev, const char *path, Opening &o)
{
    char line[256] = {0};
    if (bXmlOutPut != 0) {
        if (bAllHBA == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    if (dev == nullptr) {
        fu_report("Adapter not found!", true, 0);
        return FU_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        fu_virtual_port_text(dev,
                             "Option is not available with virtual port HBA "
                             "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                             line, sizeof line);
        fu_report(line, true, 0);
        return FU_ERR_VIRTUAL_PORT;
    }
    fu_model_text(dev, o.model, sizeof o.model);
    o.ssdid = fu_ssdid(dev);
    o.ssvid = fu_ssvid(dev);
    o.inst = dev->DeviceInstance;
    uint32_t rc = fu_read_image_file(path, o.file);
    if (rc == FU_ERR_OPEN) {
        fu_format(line, sizeof line, "Unable to open boot/multi-boot image file (%s)!", path);
        fu_report(line, true, 0);
        return FU_ERR_OPEN;
    }
    if (rc == FU_ERR_NO_MEMORY) {
        fu_report("Unable to allocate memory for read buffer!", true, 0);
        return FU_ERR_NO_MEMORY;
    }
    if (rc != 0) {
        fu_format(line, sizeof line, "Selected file (%s) appears to be corrupted!", path);
        fu_report(line, true, 0);
        return FU_ERR_UNREADABLE;
    }
    return 0;
}

// The console line that says the write begins (none in XML output).
void announce_update(CoreDevice *dev, uint32_t inst, const char *model)
{
    if (bXmlOutPut != 0)
        return;
    char line[256] = {0};
    if (CoreGetKZPType(dev) < 8 || QueryHBAType(dev) == 0)
        fu_format(line, sizeof line, "Updating Flash on HBA %u - %8s. Please wait...", inst, model);
    else
        fu_format(line, sizeof line, "Updating Flash on HBA port(s) - %s. Please wait...", model);
    tavpPrint(line);
}

} // namespace

ZC_EXPORT uint32_t OptionROMRegionUpdate(CoreDevice *dev, const char *path)
{
    char line[256] = {0};
    Opening o;
    uint32_t rc = open_update(dev, path, o);
    if (rc != 0)
        return rc;
    uint32_t fsize = (uint32_t)o.file.size();

    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    List list;
    SDStatus st = SD_OK;
    rc = fetch_list(dev, list, &st);
    if (rc == FU_ERR_NO_MEMORY)
        return rc;
    if (rc != 0) {
        fu_format(line, sizeof line, "Unable to retrieve flash update layout table of HBA %u (Error=%d)!", o.inst, st);
        fu_report(line, true, 0);
        return FU_ERR_REGION_MISSING;
    }
    if (list.count() == 0) {
        fu_report("Specified flash update region is invalid!", true, 0);
        return FU_ERR_REGION_MISSING;
    }
    UserOptionROMRequest *req = getUserOptionROMReq();
    uint32_t want = req != nullptr ? req->Region : FU_REGION_ALL;
    uint32_t rsize = 0;
    bool found = false;
    for (uint32_t i = 0; i < list.count() && !found; i++)
        if (list.code(i) == want) {
            rsize = list.size(i);
            found = true;
        }
    if (!found || rsize < 1 || fsize > rsize) {
        fu_format(line, sizeof line, kNotAcceptable, path, o.inst, o.model);
        fu_report(line, true, 0);
        return FU_ERR_IMAGE_SIZE;
    }
    Buffer region;
    region.p = static_cast<uint8_t *>(CoreZMalloc(rsize));
    if (region.p == nullptr) {
        fu_report("Unable to allocate memory!", true, 0);
        return FU_ERR_NO_MEMORY;
    }
    // The bytes beyond the file's end keep the flash's current content; a
    // region that cannot be read is not written from zeros.
    if (getHBAOptionROMInfos(dev, region.p, want, rsize) != 0) {
        fu_format(line, sizeof line, "Error: Unable to read specified flash region of HBA %u (%s)!\n", o.inst, o.model);
        fu_report(line, true, 0);
        return FU_ERR_REGION_READ;
    }

    rc = validateUpdateMultibootOptionROM(o.ssdid, o.ssvid, o.file.data(), fsize, o.model,
                                          dev->DeviceChipProperty.DeviceId, 0);
    bool edc = edc_board(dev, o.ssdid, o.ssvid);
    if (edc && (!fi_fits(fsize, kEdcOffset, kEdcSize) || memcmp(o.file.data() + kEdcOffset, "ZEDC", 4) != 0))
        rc = FU_ERR_IMAGE_SIZE;
    if (rc != 0 && rc != FI_FW_VALID) {
        refusal_text(rc, path, dev, o.model, o.ssdid, o.ssvid, line, sizeof line);
        fu_report(line, true, 0);
        return rc;
    }
    uint32_t region_code = req != nullptr ? req->Region : FU_REGION_ALL;

    // Every write must lie inside the region buffer: planned before the first.
    struct Write {
        uint32_t code;
        uint32_t from;
        uint32_t size;
        bool edc;
    };
    std::vector<Write> plan;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < list.count(); i++) {
        uint32_t code = list.code(i), size = list.size(i);
        if (region_code != FU_REGION_ALL) {
            if (code == region_code)
                plan.push_back({code, 0, size, false});
            continue;
        }
        if (code == FU_REGION_BOOT || code == 5) {
            plan.push_back({code, pos, size, false});
        } else if (code == 1) {
            pos = kFirmwareOffset;
            plan.push_back({code, pos, size, false});
        } else if (edc && code == kEdcRegion) {
            pos = kEdcOffset;
            plan.push_back({code, pos, size, true});
        }
    }
    for (const Write &w : plan)
        if (!w.edc && !fi_fits(rsize, w.from, w.size)) {
            fu_format(line, sizeof line, kNotAcceptable, path, o.inst, o.model);
            fu_report(line, true, 0);
            return FU_ERR_IMAGE_SIZE;
        }

    announce_update(dev, o.inst, o.model);
    memcpy(region.p, o.file.data(), fsize);
    st = SD_OK;
    bool any = false, failed = false;
    for (const Write &w : plan) {
        if (w.edc) {
            Buffer edc_buf;
            edc_buf.p = static_cast<uint8_t *>(CoreZMalloc(w.size != 0 ? w.size : 1));
            if (edc_buf.p == nullptr) {
                fu_report("Unable to allocate memory!", true, 0);
                return FU_ERR_NO_MEMORY;
            }
            st = SDGetOptionRomEx(dev->DeviceHandle, 0, edc_buf.p, w.size, w.code);
            if (st != SD_OK) {
                failed = true;
                break;
            }
            memcpy(edc_buf.p, o.file.data() + kEdcOffset, w.size < kEdcSize ? w.size : kEdcSize);
            st = SDUpdateOptionRomEx2(dev->DeviceHandle, 0, edc_buf.p, w.size, w.code);
            core_scope_forget();
        } else {
            st = SDUpdateOptionRomEx(dev->DeviceHandle, 0, region.p + w.from, w.size, w.code);
            core_scope_forget();
        }
        any = true;
        if (!written(st)) {
            failed = true;
            break;
        }
    }
    if (!any || failed) {
        fu_format(line, sizeof line, "Flash update failed on this HBA %u with error (0x%x) (%s)!", o.inst, st,
                  SDGetErrorString(st));
        fu_report(line, true, 0);
        return FU_ERR_WRITE;
    }
    if (st == SD_ERR_NOT_ACTIVATED) {
        fu_report("Flash update complete. You must reboot in order for the changes to become effective.", false, 1);
        return FU_REBOOT_REQUIRED;
    }
    if (CoreGetKZPType(dev) >= 8 && QueryHBAType(dev) != 0)
        fu_report("Flash update complete. Changes have been saved to adapter.", false, 1);
    else
        fu_report("Flash update complete. Changes have been saved to adapter(s).", false, 1);
    return 0;
}

ZC_EXPORT uint32_t doOptionROMUpdate(CoreDevice *dev, const char *path)
{
    char line[256] = {0};
    Opening o;
    uint32_t rc = open_update(dev, path, o);
    if (rc != 0)
        return rc;
    uint32_t fsize = (uint32_t)o.file.size();

    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    UserOptionROMRequest *req = getUserOptionROMReq();
    uint32_t want = req != nullptr ? req->Region : FU_REGION_ALL;
    uint32_t current = 0, wsize = 0;
    {
        List list;
        SDStatus st = SD_OK;
        if (fetch_list(dev, list, &st) == 0 && list.count() > 0) {
            uint32_t from = list.count();
            for (uint32_t i = 0; i < list.count(); i++)
                if (list.code(i) == want) {
                    from = i;
                    current = want;
                    break;
                }
            for (uint32_t i = from == list.count() ? 0 : from; i < list.count(); i++)
                if (list.size(i) > wsize)
                    wsize = list.size(i);
        }
    }
    rc = validateUpdateMultibootOptionROM(o.ssdid, o.ssvid, o.file.data(), fsize, o.model,
                                          dev->DeviceChipProperty.DeviceId, 0);
    if (rc != 0 && rc != FI_FW_VALID) {
        if (rc == FI_ID_MISMATCH)
            fu_format(line, sizeof line, "Incorrect file for HBA %u (%s) (ssvid or ssvid)!", o.inst, o.model);
        else if (rc == FI_UNKNOWN_HBA || rc == FI_NOT_FOR_ADAPTER)
            fu_format(line, sizeof line, "Incorrect flash image for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", o.inst,
                      o.model, o.ssdid, o.ssvid);
        else
            refusal_text(rc, path, dev, o.model, o.ssdid, o.ssvid, line, sizeof line);
        fu_report(line, true, 0);
        return rc;
    }
    announce_update(dev, o.inst, o.model);
    if (current == 0 || wsize == 0 || (current != FU_REGION_ALL && current != 1 && current != FU_REGION_BOOT))
        return rc;
    Buffer img;
    img.p = static_cast<uint8_t *>(CoreZMalloc(wsize));
    if (img.p == nullptr) {
        fu_report("Unable to allocate memory!", true, 0);
        return FU_ERR_NO_MEMORY;
    }
    memcpy(img.p, o.file.data(), fsize < wsize ? fsize : wsize);
    SDStatus st;
    if (current == FU_REGION_ALL) {
        Buffer old;
        old.p = static_cast<uint8_t *>(CoreZMalloc(wsize));
        if (old.p == nullptr) {
            fu_report("Unable to allocate memory!", true, 0);
            return FU_ERR_NO_MEMORY;
        }
        if (SDGetOptionRomEx(dev->DeviceHandle, 0, old.p, wsize, FU_REGION_ALL) != SD_OK) {
            fu_format(line, sizeof line, "Error: Unable to read specified flash region of HBA %u (%s)!\n", o.inst,
                      o.model);
            fu_report(line, true, 0);
            return FU_ERR_REGION_READ;
        }
        if (wsize >= 0x100000)
            PreserveOptionROMUnusedData(img.p, old.p);
        st = SDUpdateOptionRomEx(dev->DeviceHandle, 0, img.p, wsize, FU_REGION_ALL);
        core_scope_forget();
    } else if (rc == FI_FW_VALID) {
        st = SD_ERR_FAILED;
    } else {
        st = SDUpdateOptionRomEx(dev->DeviceHandle, 0, img.p, wsize, current);
        core_scope_forget();
    }
    if (st == SD_OK) {
        if (CoreGetKZPType(dev) >= 8 && QueryHBAType(dev) != 0)
            fu_report("Flash update complete. You must reboot in order for the changes to become effective.", false,
                      1);
        else
            fu_report("Flash update complete. Changes have been saved to adapter(s).", false, 1);
        return 0;
    }
    if (st == SD_ERR_NOT_ACTIVATED) {
        fu_report("Flash update complete. You must reboot in order for the changes to become effective.", false, 1);
        return st;
    }
    fu_format(line, sizeof line, "Flash update failed on this HBA %u with error (0x%x) (%s)!", o.inst, st,
              SDGetErrorString(st));
    fu_report(line, true, 0);
    return FU_ERR_WRITE;
}
