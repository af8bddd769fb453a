// The standard BIOS update of adapters without a region layout of their
// own, the save of an adapter's boot code or whole flash to a file, and
// the carry-over of the adapter's default area and subsystem vendor id
// from the current flash into a new image.
#include <stdarg.h>
#include <string.h>

#include <vector>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "bootcode.h"
#include "bytes.h"
#include "read_scope.h"
#include "nvram_image.h"

namespace {

const uint32_t kBiosSize = 0x20000;
const uint32_t kDefaultArea = 512;

void text(char *line, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void text(char *line, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, size, fmt, ap);
    va_end(ap);
}

uint16_t nvram_id(const CoreDevice *dev, uint32_t id)
{
    return (uint16_t)core_nvram_image_value(dev, CoreImage::Current, id);
}

// The outcome of the standard update: printed, or in XML the adapter's
// status element and its closing tag.
void update_outcome(const char *line, bool completed)
{
    if (bXmlOutPut == 0) {
        tavpPrint(line);
        return;
    }
    if (bAllHBA != 0)
        XML_EmitStatusMessageNoRebootOption(completed ? 0 : 1, completed ? nullptr : line, 0, 0);
    else
        XML_EmitStatusMessage(completed ? 0 : 1, completed ? nullptr : line, completed ? 1 : 0, 0, 0);
    XML_EmitHBAHeaderFooter(nullptr, 0, 1);
}

// A save's message: printed, or an XML status block.
uint32_t save_outcome(const char *line, uint32_t status)
{
    if (bXmlOutPut == 0)
        tavpPrint(line);
    else
        XML_EmitStatusMessage(status == 0 ? 0 : 1, status == 0 ? nullptr : line, 0, bAllHBA == 0, bAllHBA == 0);
    return status;
}

// The "ME" "KZP " marker of the default area whose 512 bytes lie inside
// the buffer; -1 when none.
int64_t find_default_area(const uint8_t *buf, uint32_t size)
{
    for (uint64_t i = 0; i + 2 + kDefaultArea <= size; i++)
        if (memcmp(buf + i, "MEKZP ", 6) == 0)
            return (int64_t)i + 2;
    return -1;
}

void copy_svid(const uint8_t *cur, uint32_t cur_size, uint8_t *img, uint32_t room)
{
    if (cur_size >= 34 && room >= 34 && memcmp(cur + 28, "SVID", 4) == 0 && memcmp(img + 28, "SVID", 4) == 0) {
        img[32] = cur[32];
        img[33] = cur[33];
    }
}

} // namespace

ZC_EXPORT uint32_t DoStdBiosUpdate(CoreDevice *dev, const char *path)
{
    char line[320] = {0};
    if (dev == nullptr) {
        update_outcome("Adapter not found!", false);
        return 8;
    }
    if (bXmlOutPut != 0) {
        if (bAllHBA == 0)
            XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    char model[64] = {0};
    cfg_model_text(dev, model, sizeof model);
    uint32_t inst = dev->DeviceInstance;
    std::vector<uint8_t> buf(kBiosSize, 0);
    int32_t max = (int32_t)kBiosSize;
    uint32_t r = validateOptionROMFile(path, buf.data(), &max);
    if (r != 0) {
        if (r == 1)
            text(line, sizeof line, "Unable to open boot/multi-boot image file (%s)!", path);
        else if (r == 2)
            text(line, sizeof line, "Unable to read file %s (Read error) !", path);
        else if (r == 6)
            text(line, sizeof line,
                 "%s is not an acceptable flash data file for this HBA %u (%s), wrong size and wrong file for this "
                 "specific adapter!!",
                 path, inst, model);
        else
            text(line, sizeof line, "Incorrect flash image for HBA %u (%s)(SSDID/SSVID mismatched)!", inst, model);
        update_outcome(line, false);
        return r;
    }
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    uint16_t ssdid = nvram_id(dev, 128), ssvid = nvram_id(dev, 127);
    char record_model[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(record_model, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    uint32_t v = validateUpdateOptionROM(f, ssdid, ssvid, buf.data(), kBiosSize, record_model,
                                         dev->DeviceChipProperty.DeviceId, 0);
    fclose(f);
    switch (v) {
    case 0:
    case FI_FW_VALID: {
        if (bXmlOutPut == 0) {
            text(line, sizeof line, "Updating Flash on HBA %u - %8s. Please wait...", inst, model);
            tavpPrint(line);
        }
        SDStatus st = SDUpdateOptionRom(dev->DeviceHandle, 0, buf.data(), kBiosSize);
        core_scope_forget();
        if (st == SD_OK) {
            text(line, sizeof line, "Flash update complete. Changes have been saved to the HBA %u.\n", inst);
            update_outcome(line, true);
            return 0;
        }
        if (st == SD_ERR_NOT_ACTIVATED) {
            text(line, sizeof line,
                 "Flash update complete. Changes have been saved to the HBA %u and a reboot is required.\n", inst);
            update_outcome(line, false);
            return FU_REBOOT_REQUIRED;
        }
        text(line, sizeof line, "Flash update failed on this HBA %u with error (0x%x) (%s)!", inst, st,
             SDGetErrorString(st));
        update_outcome(line, false);
        return st;
    }
    case 5:
        text(line, sizeof line,
             "%s is not an acceptable flash data file for this HBA %u (%s), wrong size and wrong file for this "
             "specific adapter!!",
             path, inst, model);
        break;
    case 6:
        text(line, sizeof line, "Selected file (%s) appears to be corrupted!", path);
        break;
    case FI_UNKNOWN_HBA:
        text(line, sizeof line, "Incorrect flash image for HBA %u (%s)(Unknown hardware type)!", inst, model);
        break;
    case FI_NOT_FOR_ADAPTER:
        text(line, sizeof line, "Incorrect flash image for HBA %u (%s)(ssdid=0x%x ssvid=0x%x)!", inst, model, ssdid,
             ssvid);
        break;
    case FI_BAD_CHECKSUM:
    case FI_FW_BAD_CHECKSUM:
        text(line, sizeof line, "Flash image file has invalid checksum!");
        break;
    default:
        text(line, sizeof line, "Incorrect flash image for HBA %u (%s)(SSDID/SSVID mismatched)!", inst, model);
        break;
    }
    update_outcome(line, false);
    return v;
}

ZC_EXPORT uint32_t SaveFlashToFile(CoreDevice *dev, const char *path)
{
    char line[320] = {0};
    if (dev == nullptr)
        return save_outcome("No compatible HBA(s) found in current system !", 8);
    if (isVirtualPortHBA(dev) != 0) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        text(line, sizeof line, "Ignored virtual HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0], w[1], w[2],
             w[3], w[4], w[5], w[6], w[7]);
        return save_outcome(line, 286);
    }
    char model[64] = {0};
    cfg_model_text(dev, model, sizeof model);
    uint32_t inst = dev->DeviceInstance;
    uint32_t kind = CoreGetKZPType(dev);
    bool no_driver_text = false;
    if (kind == 12 || kind == 15) {
        char version[sizeof(dev->DeviceDriverProperty.DriverVersion) + 1] = {0};
        memcpy(version, dev->DeviceDriverProperty.DriverVersion, sizeof(dev->DeviceDriverProperty.DriverVersion));
        char clean[sizeof version] = {0};
        CleanStr(version, clean);
        // An empty text names no driver: the flash paths below end with 7.
        no_driver_text = clean[0] == '\0';
        if (!no_driver_text && isVMwareSpecificInboxDriver(clean) != 0)
            return save_outcome("Command aborted (Unsupported OS or driver)!", 120);
    }
    bool whole = false;
    switch (doKZPCheckForOptionROM(dev)) {
    case 1:
        if ((CheckAdapterFlashUpdateStatus(dev, 0) & ~2u) != 1) {
            text(line, sizeof line, "Flash update is unsupported or disabled with current HBA %u (%s)!", inst, model);
            return save_outcome(line, 7);
        }
        whole = true;
        break;
    case 2:
    case 3:
        break;
    case 5:
        text(line, sizeof line, "Command is not supported with HBA %u with current OS!", inst);
        return save_outcome(line, 7);
    case 6:
        text(line, sizeof line, "Unsupported HBA %u (%s)!", inst, model);
        return save_outcome(line, 7);
    case 7:
        text(line, sizeof line, "Unknown adapter type (HBA %u SSVID=0x%04x SSDID=0x%04x)!", inst, nvram_id(dev, 127),
             nvram_id(dev, 128));
        return save_outcome(line, 7);
    case 8:
    case 9:
        whole = true;
        break;
    default:
        text(line, sizeof line, "Flash save option is unsupported with this HBA %u (%s)!", inst, model);
        return save_outcome(line, 7);
    }
    if (no_driver_text)
        return save_outcome("", 7);

    std::vector<uint8_t> buf;
    uint32_t size = kBiosSize;
    if (!whole) {
        buf.assign(size, 0);
        text(line, sizeof line, "Saving current BIOS of HBA %u to file %s...", inst, path);
        if (bXmlOutPut == 0)
            tavpPrint(line);
        SDStatus st = SDGetOptionRom(dev->DeviceHandle, 0, buf.data(), size);
        if (st != SD_OK) {
            text(line, sizeof line, "Unable to read current flash of this HBA %u) (0x%x) (%s)!", inst, st,
                 SDGetErrorString(st));
            return save_outcome(line, 36);
        }
    } else {
        uint32_t probe[4] = {0, 0, 0, 0};
        SDGetOptionRomLayout(dev->DeviceHandle, 0, probe);
        std::vector<uint32_t> list((size_t)probe[1] * 2 + 2, 0);
        list[1] = probe[1];
        if (SDGetOptionRomLayout(dev->DeviceHandle, 0, list.data()) == SD_OK) {
            size = 0; // no whole-flash region: nothing to save
            for (uint32_t i = 0; i < list[1] && i < probe[1]; i++)
                if (list[2 + 2 * i] == FU_REGION_ALL) {
                    size = list[3 + 2 * i];
                    break;
                }
        }
        if (size == 0) {
            text(line, sizeof line, "Unable to read current flash of this HBA %u) (0x%x) (%s)!", inst,
                 SD_ERR_INVALID_REQUEST, SDGetErrorString(SD_ERR_INVALID_REQUEST));
            return save_outcome(line, 36);
        }
        buf.assign(size, 0);
        text(line, sizeof line, "Saving current Flash on HBA %u to %s. Please wait...", inst, path);
        if (bXmlOutPut == 0)
            tavpPrint(line);
        uint32_t rc = getHBAOptionROMInfos(dev, buf.data(), FU_REGION_ALL, size);
        if (rc != 0) {
            text(line, sizeof line, "Unable to read current flash of this HBA %u) (0x%x) (%s)!", inst, rc,
                 SDGetErrorString(rc));
            return save_outcome(line, 36);
        }
        if (kind == 12 && size == 0x200000)
            size = 0x100000;
    }
    const uint8_t *data = buf.data();
    if (kind == 15) {
        // The boot code of the first converged family lies 2 MiB in.
        if (!fi_fits(size, 0x200000, 0x100000)) {
            text(line, sizeof line, "Unable to read current flash of this HBA %u) (0x%x) (%s)!", inst,
                 SD_ERR_BUFFER_TOO_SMALL, SDGetErrorString(SD_ERR_BUFFER_TOO_SMALL));
            return save_outcome(line, 36);
        }
        data += 0x200000;
        size = 0x100000;
    }
    if (size < 2 || data[0] != 0x55 || data[1] != 0xAA) {
        text(line, sizeof line, "Warning: Flash saved of current HBA %u doesn't have valid header signature!", inst);
        return save_outcome(line, 22);
    }
    std::vector<uint8_t> out(data, data + size);
    if (dumpFlashBufferToFile(dev, out.data(), size, path) != 0) {
        if (whole)
            text(line, sizeof line, "Unable to save current Flash of HBA %u to %s!", inst, path);
        else
            text(line, sizeof line, "Failed to save current BIOS of this HBA %u) to %s !", inst, path);
        return save_outcome(line, 170);
    }
    if (whole)
        text(line, sizeof line, "Flash File saved successfully (HBA %u - %s).", inst, model);
    else
        text(line, sizeof line, "BIOS file saved successfully (HBA %u - %s).", inst, model);
    return save_outcome(line, 0);
}

ZC_EXPORT int32_t PreserveFlashDefaultArea(const CoreDevice *dev, const uint8_t *cur, uint8_t *img, uint32_t size)
{
    if (dev == nullptr || cur == nullptr || img == nullptr || CoreGetKZPType(dev) < 12)
        return -1;
    copy_svid(cur, size, img, size);
    uint32_t l1 = size >= 3 ? (uint32_t)img[2] * 512u : 0;
    if (l1 == 0 || l1 > size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "PreserveFlashDefaultArea: Skipping initial image with length %d.\n", (int)l1);
        return -1;
    }
    int64_t from = find_default_area(cur, size);
    int64_t to = find_default_area(img, size);
    if (from >= 0 && to >= 0)
        memcpy(img + to, cur + from, kDefaultArea);
    ComputeChecksum(1, img, 0, size);

    FiChainImage ci;
    uint32_t off = 0;
    if (!fi_chain_image(img, size, 0, &ci))
        return 0;
    for (;;) {
        if (ci.last)
            return 0;
        off += ci.length;
        if (!fi_chain_image(img, size, off, &ci))
            return 0;
        if (IsBiosImage(ci.data) != 0)
            break;
    }
    uint32_t room = size - off;
    uint32_t l2 = (uint32_t)img[off + 2] * 512u;
    if (l2 == 0 || l2 > room) {
        WEXOLogMessage(CORE_MSG_DEBUG, "PreserveFlashDefaultArea: Skipping next image with length %d.\n", (int)l2);
        return -1;
    }
    copy_svid(cur, size, img + off, room);
    int64_t at = find_default_area(img + off, room);
    if (at >= 0 && from >= 0)
        memcpy(img + off + at, cur + from, kDefaultArea);
    ComputeChecksum(1, img, off, size);
    return 0;
}
