// The manufacturing region writer: one firmware, boot code or data region
// of an adapter written from a file, with the checks of each region kind,
// the flash update session of the newer chips and the status mapping.
#include <string.h>

#include <vector>

#include "../flashimage/bootcode.h"
#include "fu_internal.h"
#include "read_scope.h"

namespace {

const uint32_t kFcoeFwLimit = 0x80000;

struct Ctx {
    CoreDevice *dev;
    const char *path;
    uint32_t kind;
    char model[64];
};

// The failure message M with a code and its device-management text.
uint32_t fail(const Ctx &c, uint32_t code, uint32_t status)
{
    char line[256];
    fu_format(line, sizeof line, "Flash update failed on this HBA %u with error (0x%x) (%s)!", c.dev->DeviceInstance,
              code, SDGetErrorString(code));
    tavpPrint(line);
    return status;
}

// The device-support value of the FC firmware by chip kind.
uint32_t fc_firmware_value(uint32_t kind)
{
    if (kind == 21 || kind == 24)
        return 32;
    return kind == 25 ? 64 : 128;
}

// The PCI device id the boot code of a region must carry.
uint16_t boot_code_id(const CoreDevice *dev, uint32_t kind, uint32_t region)
{
    if (region == 0xA2) {
        if (kind == 21)
            return zastrel::kBootIdFcoePomet;
        if (kind == 26)
            return zastrel::kBootIdFcoeDrune;
        return dev->DeviceChipProperty.DeviceId;
    }
    if (kind == 24)
        return zastrel::kBootIdFc16G;
    if (kind == 25) {
        if (isFenokHBA(dev) != 0)
            return zastrel::kBootIdFcFenok;
        return isOpenPowerPCBrandol(dev) != 0 ? zastrel::kBootIdFcOpenPowerBrandol : zastrel::kBootIdFcBrandol;
    }
    return dev->DeviceChipProperty.DeviceId;
}

// A write inside a flash update session: the write's status, and whether
// the session could be opened and closed.
struct SessionWrite {
    bool opened = false;
    bool closed = false;
    SDStatus write = SD_OK;
};

SessionWrite session_write(const Ctx &c, uint8_t *buf, uint32_t region, uint32_t size, bool not_activated_opens)
{
    SessionWrite w;
    int32_t token = 0;
    SDStatus st = SDStartFlashUpdate(c.dev->DeviceHandle, 0, &token);
    if (st != SD_OK && !(not_activated_opens && st == SD_ERR_NOT_ACTIVATED))
        return w;
    w.opened = true;
    w.write = AppUpdateOptionRomEx2(c.dev, buf, region, size, 0);
    w.closed = SDEndFlashUpdate(c.dev->DeviceHandle, 0, (uint32_t)token) == SD_OK;
    core_scope_forget();
    return w;
}

uint32_t write_firmware(const Ctx &c, uint8_t *buf, uint32_t region, uint32_t size)
{
    if (c.kind < 25) {
        SDStatus st = AppUpdateOptionRomEx2(c.dev, buf, region, size, 0);
        if (st == SD_OK)
            return 0;
        if (st == SD_ERR_NOT_ACTIVATED)
            return FU_REBOOT_REQUIRED;
        return fail(c, 459, 459);
    }
    SessionWrite w = session_write(c, buf, region, size, true);
    if (!w.opened)
        return 525;
    if (!w.closed)
        return fail(c, 459, 459);
    if (w.write == SD_OK)
        return 0;
    if (w.write == SD_ERR_NOT_ACTIVATED)
        return FU_REBOOT_REQUIRED;
    return fail(c, 459, 459);
}

uint32_t write_boot_code(const Ctx &c, uint8_t *buf, uint32_t region, uint32_t size)
{
    uint16_t id = boot_code_id(c.dev, c.kind, region);
    if (ValidateFCoEPciHeaders(buf, id, size) != 1)
        return fail(c, 0, 465);
    CnaImageVersions versions;
    memset(&versions, 0, sizeof versions);
    if (GetPometImageVersions(buf, &versions, id, size) != 0)
        return fail(c, 0, region == 0xA2 ? 464 : 463);
    uint32_t rc = UpdateAllPciHeaders(buf, fu_ssvid(c.dev), fu_ssdid(c.dev), id, c.model, size);
    if ((rc & 0xFF) != 0)
        return rc;
    if (region == 0xA2 || c.kind < 25) {
        SDStatus st = AppUpdateOptionRomEx2(c.dev, buf, region, size, 0);
        if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED)
            return st;
        return fail(c, st, region == 0xA2 ? 462 : 458);
    }
    SessionWrite w = session_write(c, buf, region, size, false);
    if (!w.opened)
        return 525;
    if (w.write == SD_OK)
        return w.closed ? 0 : fail(c, 459, 459);
    if (!w.closed)
        return fail(c, 459, 459);
    if (w.write == SD_ERR_NOT_ACTIVATED)
        return FU_REBOOT_REQUIRED;
    return fail(c, w.write, 458);
}

uint32_t write_other(const Ctx &c, uint8_t *buf, uint32_t region, uint32_t size)
{
    if (c.kind < 25) {
        SDStatus st = AppUpdateOptionRomEx2(c.dev, buf, region, size, 0);
        if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED)
            return st;
        return fail(c, st, FU_ERR_WRITE);
    }
    SessionWrite w = session_write(c, buf, region, size, false);
    if (!w.opened)
        return 525;
    if (!w.closed)
        return fail(c, FU_ERR_WRITE, FU_ERR_WRITE);
    if (w.write == SD_OK)
        return 0;
    if (w.write == SD_ERR_NOT_ACTIVATED)
        return FU_REBOOT_REQUIRED;
    return fail(c, 458, 458);
}

} // namespace

ZC_EXPORT uint32_t PDWKFlashRegionUpdate(CoreDevice *dev, const char *path, uint32_t region)
{
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return FU_ERR_NO_DEVICE;
    }
    Ctx c{dev, path, CoreGetKZPType(dev), {0}};
    fu_model_text(dev, c.model, sizeof c.model);
    uint32_t inst = dev->DeviceInstance;
    char line[320];

    std::vector<uint8_t> file;
    uint32_t rc = fu_read_image_file(path, file);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "PDWKFlashRegionUpdate: cannot read %s: %u", path, rc);
        return rc;
    }
    uint32_t fsize = (uint32_t)file.size();

    std::lock_guard<std::recursive_mutex> hold(FlashWriteLock());
    OptionRomRegionInfo *layout = nullptr;
    uint32_t size = 0;
    rc = GetOptionRomRegionLayout(dev, &layout, region, &size);
    CoreFree(layout);
    if (rc == FU_ERR_NO_MEMORY) {
        tavpPrint("Unable to allocate memory!");
        return FU_ERR_NO_MEMORY;
    }
    if (rc != 0) {
        fu_format(line, sizeof line, "Unable to retrieve flash update layout table of HBA %u (Error=%d)!", inst, 0);
        tavpPrint(line);
        return FU_ERR_REGION_MISSING;
    }
    if (size == 0) {
        fu_format(line, sizeof line, "Unable to retrieve firmware area data of this HBA %u (%s)!", inst, c.model);
        tavpPrint(line);
        return FU_ERR_REGION_READ;
    }
    std::vector<uint8_t> buf;
    try {
        buf.assign(size, 0);
    } catch (const std::bad_alloc &) {
        tavpPrint("Unable to allocate memory!");
        return FU_ERR_NO_MEMORY;
    }
    if (SDGetOptionRomEx(dev->DeviceHandle, 0, buf.data(), size, region) != SD_OK) {
        fu_format(line, sizeof line, "Unable to retrieve current option rom region of this HBA %u (%s)!", inst,
                  c.model);
        tavpPrint(line);
        return FU_ERR_REGION_READ;
    }

    // Checks of the file itself come before the copy.
    if (region == 1 || region == 2 || region == FU_REGION_FCOE_FW) {
        auto refuse_fw = [&](uint32_t rc) {
            fu_format(line, sizeof line,
                      "%s is not an acceptable flash FW file for this HBA %u (%s), wrong size and wrong file for "
                      "this specific adapter!",
                      path, inst, c.model);
            tavpPrint(line);
            return rc;
        };
        if (region == FU_REGION_FCOE_FW && fsize > kFcoeFwLimit)
            return refuse_fw(FI_FW_NOT_FOR_ADAPTER);
        uint32_t expected = region == FU_REGION_FCOE_FW ? 16 : fc_firmware_value(c.kind);
        if (ValidateRiscFirmwareGeneric(file.data(), 0, nullptr, expected, fsize) != FI_FW_VALID)
            return refuse_fw(FU_ERR_FW_SIZE);
    }
    // The file's bytes go over the start of the region; the rest keeps
    // the region's current content. A file larger than the region is not
    // written at all.
    if (fsize > size) {
        fu_format(line, sizeof line,
                  "%s is not an acceptable flash data file for this HBA %u (%s), wrong size and wrong file for this "
                  "specific adapter!!",
                  path, inst, c.model);
        tavpPrint(line);
        return FU_ERR_IMAGE_SIZE;
    }
    if (fsize != 0)
        memcpy(buf.data(), file.data(), fsize);

    switch (region) {
    case 3: {
        SDStatus st = AppUpdateOptionRomEx2(dev, buf.data(), region, size, 0);
        if (st == SD_OK)
            rc = 0;
        else if (st == SD_ERR_NOT_ACTIVATED)
            rc = FU_REBOOT_REQUIRED;
        else
            rc = fail(c, st, 900);
        break;
    }
    case 1:
    case 2:
        rc = write_firmware(c, buf.data(), region, size);
        break;
    case 7:
    case 9:
    case 0xA2:
        rc = write_boot_code(c, buf.data(), region, size);
        break;
    case FU_REGION_FCOE_FW: {
        SDStatus st = AppUpdateOptionRomEx(dev, buf.data(), region, size, 0);
        rc = st == SD_OK ? 0 : fail(c, st, 461);
        break;
    }
    default:
        rc = write_other(c, buf.data(), region, size);
        break;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "PDWKFlashRegionUpdate: region 0x%x returns %u", region, rc);
    return rc;
}
