// The board configuration area of the V9M family (region 0x71): its
// checksum, the MAC slots kept across an update, the save to a .dat file
// and the update from one.
#include <stdio.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../flashupdate/flashupdate.h"
#include "adapter_lock.h"
#include "config_areas.h"

namespace {

const uint32_t kBoardRegion = 0x71;
const uint32_t kChecksumOffset = 4092;
const uint32_t kMagicOffset = 296;
const uint32_t kMagic = 0x12345678;
const uint32_t kIdentityWord = 380;
const uint32_t kIdentityBlock = 404;
const uint32_t kIdentityBlockSize = 28;
const uint32_t kMemoryType = 496;
const uint32_t kMacSlots = 2048;
const uint32_t kMacSlotCount = 8;
const uint32_t kMacSlotSize = 8;

bool v9m_kind(const CoreDevice *dev)
{
    uint32_t k = CoreGetKZPType(dev);
    return k >= 16 && k <= 18;
}

void show(uint32_t status, const std::string &text, uint32_t reboot = 0)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(status, status != 0 ? text.c_str() : nullptr, reboot, 1, 1);
    else if (!text.empty())
        tavpPrint(text.c_str());
}

const char *memory_text(uint32_t type) { return type != 0 ? "DDR3 (27x27)" : "DDR2 (31x31)"; }

// The update of both forms: `v9m` checks the magic number in place of
// the identity.
uint32_t update_from_dat(const CoreDevice *dev, const char *path, bool v9m)
{
    const char *who = v9m ? "UpdateV9MAdapterBrdCfgFromDatFile" : "UpdateAdapterBrdCfgFromDatFile";
    if (dev == nullptr) {
        show(1, "Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    uint32_t n = dev->DeviceInstance;
    std::string model = cfg_model(dev);
    if (isVirtualPortHBA(dev)) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        show(1, cfg_format("Option is not available with virtual port HBA "
                           "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!",
                           w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]));
        return CFG_ERR_VIRTUAL_PORT;
    }
    if (!v9m_kind(dev)) {
        show(1, cfg_format("Operation not supported or disabled with current HBA %u (%s)!", n, model.c_str()));
        return CFG_ERR_UNSUPPORTED;
    }
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0) {
        show(1, cfg_format("Operation is not supported with current HBA %u (%s)!", n, model.c_str()));
        return CFG_ERR_NOT_SUPPORTED_HBA;
    }
    uint32_t fsize = 0;
    // A file named on the command line: the request path rules.
    uint32_t rc = core_request_path_ok(path) ? getFileSize(path, &fsize) : 1;
    if (rc == 1) {
        show(1, cfg_format("Unable to open file '%s' for reading!", path));
        return rc;
    }
    if (rc == CFG_ERR_FILE_CORRUPT) {
        show(1, cfg_format("Selected file (%s) appears to be corrupted!", path));
        return rc;
    }
    AdapterConfigLock lock(dev);
    std::lock_guard<std::recursive_mutex> flash(FlashWriteLock());
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    rc = cfg_read_region(dev, kBoardRegion, CFG_BRDCFG_SIZE, &buf, &size);
    if (rc != 0) {
        if (rc != CFG_ERR_NO_MEMORY)
            show(1, cfg_format("Unable to retrieve firmware area data of this HBA %u (%s)!", n, model.c_str()));
        return rc;
    }
    uint8_t current[CFG_BRDCFG_SIZE];
    memcpy(current, buf, sizeof(current));
    // A file that cannot be laid over the area is not written.
    rc = updateBufferFromHex32File(dev, path, buf, size, kBoardRegion);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to read board config file %s (%d)", who, path, (int)rc);
        if (rc == 1)
            show(1, cfg_format("Unable to open file '%s' for reading!", path));
        else if (rc == CFG_ERR_NO_MEMORY)
            show(1, "Unable to allocate memory!");
        else
            show(1, cfg_format("Selected file (%s) appears to be corrupted!", path));
        CoreFree(buf);
        return rc;
    }
    uint32_t new_type = cfg_le32(buf + kMemoryType), cur_type = cfg_le32(current + kMemoryType);
    if (new_type != cur_type) {
        WEXOLogMessage(CORE_MSG_DEBUG, "[Debug] BrdCfg file for %s adapter.\n", memory_text(new_type));
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: [ERROR] Incorrect Brd Config for this adapter.\n", who);
        show(1, cfg_format("Incorrect Board Config file for HBA %u (%s)!", n, model.c_str()));
        CoreFree(buf);
        return 5;
    }
    if (!v9m) {
        if (memcmp(buf + kIdentityWord, current + kIdentityWord, 4) != 0 ||
            memcmp(buf + kIdentityBlock, current + kIdentityBlock, kIdentityBlockSize) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG,
                           "UpdateAdapterBrdCfgFromDatFile: [ERROR] SSID mismatch. Incorrect Brd Config for this "
                           "adapter.\n");
            show(1, cfg_format("Incorrect Board Config file for HBA %u (%s)!", n, model.c_str()));
            CoreFree(buf);
            return 5;
        }
    } else if (cfg_le32(buf + kMagicOffset) != kMagic) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateV9MAdapterBrdCfgFromDatFile: Magic Number error.\n");
        show(1, cfg_format("Selected file (%s) appears to be corrupted!", path));
        CoreFree(buf);
        return CFG_ERR_FILE_CORRUPT;
    }
    PreserveBrdConfigData(buf, current);
    cfg_put_le32(buf + kChecksumOffset, ComputeBrdConfigChecksum(buf, CFG_BRDCFG_SIZE));
    if (ValidateBrdConfigChecksum(buf, CFG_BRDCFG_SIZE) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Checksum Calculation Error.\n", who);
        show(1, cfg_format("Selected file has incorrect checksum (%s)!", path));
        CoreFree(buf);
        return CFG_ERR_BAD_CHECKSUM;
    }
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Updating Board Config parameters of HBA %u - %s...", n, model.c_str()).c_str());
    SDStatus st = AppUpdateOptionRomEx2(dev, buf, kBoardRegion, size, 0);
    CoreFree(buf);
    if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
        const char *text = "Successful, please reboot for the change to take effect.";
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(st == SD_OK ? 0 : 1, st == SD_OK ? nullptr : text, 1, 1, 1);
        else
            tavpPrint(text);
        return st;
    }
    show(1, cfg_format("Unable to update %s of HBA %u. Error 0x%x (%s)!", "Board Config Parameters", n, st,
                       SDGetErrorString(st)));
    return CFG_ERR_BOARD_WRITE;
}

} // namespace

ZC_EXPORT uint32_t ComputeBrdConfigChecksum(uint8_t *area, uint32_t length)
{
    if (area == nullptr)
        return 0;
    cfg_put_le32(area + kChecksumOffset, 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= length; i += 4)
        sum += cfg_le32(area + i);
    return 0u - sum;
}

ZC_EXPORT uint32_t ValidateBrdConfigChecksum(const uint8_t *area, uint32_t length)
{
    if (area == nullptr)
        return 0;
    if (cfg_le32(area + kChecksumOffset) == 0)
        return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= length; i += 4)
        sum += cfg_le32(area + i);
    return sum;
}

ZC_EXPORT void PreserveBrdConfigData(uint8_t *area, const uint8_t *current)
{
    if (area == nullptr || current == nullptr)
        return;
    memcpy(area + kMacSlots, current + kMacSlots, kMacSlotCount * kMacSlotSize);
    for (uint32_t i = 0; i < kMacSlotCount; i++) {
        // The slot holds the address with its last octet first.
        const uint8_t *m = current + kMacSlots + i * kMacSlotSize;
        WEXOLogMessage(CORE_MSG_DEBUG, "[INFO] MAC-%u : %02x:%02x:%02x:%02x:%02x:%02x\n", i, m[5], m[4], m[3], m[2],
                       m[1], m[0]);
    }
}

ZC_EXPORT uint32_t FindBrdCfgTemplateDir(char *path, uint32_t, uint32_t, uint32_t kind, uint32_t size)
{
    if (path == nullptr || size == 0)
        return CORE_FAIL;
    if (kind < 16 || kind > 18) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindBrdCfgTemplateDir: Template not available for this card ");
        return 19;
    }
    char dir[256] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    snprintf(path, size, "%s/%s/%s", dir, "data", "brdcfg.dat");
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindBrdCfgTemplateDir: Missing template file (%s)", path);
        return 194;
    }
    fclose(f);
    return 0;
}

ZC_EXPORT uint32_t SaveBrdCfgDataToFile(const CoreDevice *dev, const char *path)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint16_t chip = 0;
    if (isAdapterSupported(dev, &chip) == 0)
        return CFG_ERR_NOT_SUPPORTED_HBA;
    if (!v9m_kind(dev)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ERROR_OPTION_UNSUPPORTED_HBA");
        return CFG_ERR_UNSUPPORTED;
    }
    uint32_t ssvid = dev->DeviceChipProperty.SubVendorId, ssdid = dev->DeviceChipProperty.SubSystemId;
    uint8_t *buf = nullptr;
    uint32_t size = 0;
    uint32_t rc = cfg_read_region(dev, kBoardRegion, CFG_BRDCFG_SIZE, &buf, &size);
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SaveBrdCfgDataToFile: Unable to get current firmware area of HBA instance %d!",
                       (int)dev->DeviceInstance);
        return rc;
    }
    char tmpl[256] = {0};
    rc = FindBrdCfgTemplateDir(tmpl, ssdid, ssvid, CoreGetKZPType(dev), sizeof(tmpl));
    if (rc != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "SaveBrdCfgDataToFile: Unable to find Brd config template file!");
        CoreFree(buf);
        return rc;
    }
    if (bXmlOutPut == 0)
        tavpPrint(cfg_format("Saving current MPI config table of HBA %u - %s to %s...", dev->DeviceInstance,
                             cfg_model(dev).c_str(), path != nullptr ? path : "")
                      .c_str());
    rc = WriteMpiBufferToFile(buf, tmpl, path, ssdid, ssvid, size);
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t SaveAdapterBrdCfgToDatFile(const CoreDevice *dev, const char *path)
{
    if (dev == nullptr) {
        show(1, "No compatible HBA(s) found in current system !");
        return CFG_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev)) {
        const uint8_t *w = dev->DevicePortProperty.WWPN;
        show(1, cfg_format("Ignored virtual HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!", w[0], w[1], w[2], w[3],
                           w[4], w[5], w[6], w[7]));
        return CFG_ERR_VIRTUAL_PORT;
    }
    uint32_t rc = SaveBrdCfgDataToFile(dev, path);
    uint32_t n = dev->DeviceInstance;
    std::string model = cfg_model(dev);
    const char *p = path != nullptr ? path : "";
    std::string text;
    switch (rc) {
    case 0:
        show(0, "");
        return 0;
    case 1:
        text = "Cannot open default/template file!";
        break;
    case 2:
        text = cfg_format("Unable to read file %s (Read error) !", p);
        break;
    case 5:
        text = cfg_format("Incorrect config file for HBA %u (%s)!", n, model.c_str());
        break;
    case 6:
        text = cfg_format("Input file (%s) has incorrect size!", p);
        break;
    case 7:
        text = cfg_format("Operation not supported or disabled with current HBA %u (%s)!", n, model.c_str());
        break;
    case 11:
        text = cfg_format("Incorrect file for HBA %u (%s) (ssvid or ssvid)!", n, model.c_str());
        break;
    case 13:
        text = cfg_format("Selected file (%s) appears to be corrupted!", p);
        break;
    case 14:
        text = cfg_format("Selected file has incorrect checksum (%s)!", p);
        break;
    case 15:
        text = cfg_format("Selected file has invalid data (%s)!", p);
        break;
    case 35:
        text = cfg_format("Incorrect Board Config file for HBA %u (%s)!", n, model.c_str());
        break;
    case 80:
        text = cfg_format("Specified HBA serial number is invalid (HBA %u)!", n);
        break;
    case 115:
        text = "Unable to allocate memory!";
        break;
    case 194:
        text = cfg_format("Unable to find Board Config template file for HBA %u (%s)!", n, model.c_str());
        break;
    default:
        text = cfg_format("Unable to save MPI config settings of HBA %u (%s)!", n, p);
        break;
    }
    show(1, text);
    return rc;
}

ZC_EXPORT uint32_t UpdateAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_from_dat(dev, path, false);
}

ZC_EXPORT uint32_t UpdateV9MAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_from_dat(dev, path, true);
}
