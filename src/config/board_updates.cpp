// The PEP and FC board configuration areas of the two newest FC chip
// generations brought up to date from payload files after a flash update:
// the payload file of an adapter, the versions on both sides and the
// update of one adapter or of all.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../cli/cli.h"
#include "../core/reqfile.h"
#include "../flashimage/flashimage.h"
#include "../mfg/mfg_internal.h"
#include "config_areas.h"
#include "nvram_image.h"

namespace {

const uint32_t kPepRegion = 0xCF;

std::string raw_model(const CoreDevice *dev)
{
    char m[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(m, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    return m;
}

// A regular file that opens for reading, never through a link.
bool readable_regular(const char *path)
{
    int fd = core_open_request_fd(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Version check of a PEP image: signature and word sum.
uint32_t pep_version(const uint8_t *image, uint8_t *out, const char *who)
{
    if (image != nullptr && isPEPBoardConfigImage(cfg_le32(image)) != 0 &&
        HLPR_Sum32(image, CFG_PEP_IMAGE_SIZE / 4) == 0) {
        out[0] = image[7];
        out[1] = image[6];
        out[2] = image[5];
        out[3] = image[4];
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: version %d.%d.%d.%d", who, out[0], out[1], out[2], out[3]);
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: validation failed!", who);
    return CFG_ERR_PEP_IMAGE;
}

// The message and the returned status of a writer's status.
uint32_t write_outcome(const CoreDevice *dev, const char *path, uint32_t st, bool fc)
{
    uint32_t n = dev->DeviceInstance;
    std::string model = raw_model(dev);
    std::string text;
    uint32_t result = st;
    switch (st) {
    case 0:
    case CFG_REBOOT_REQUIRED:
        text = "Successful, please reboot for the change to take effect.";
        break;
    case 1:
        text = cfg_format("Unable to open file '%s' for reading!", path);
        break;
    case 2:
        text = cfg_format("Unable to read file %s (Read error) !", path);
        break;
    case 8:
        text = "No compatible HBA(s) found in current system !";
        break;
    case 11:
        text = cfg_format("Incorrect file for HBA %u (%s) (ssvid or ssvid)!", n, model.c_str());
        break;
    case 13:
        text = cfg_format("Selected file (%s) appears to be corrupted!", path);
        break;
    case 15:
        text = cfg_format("Selected file has invalid data (%s)!", path);
        break;
    case 35:
        text = cfg_format(fc ? "Incorrect FC board config file for HBA %u (%s)!"
                             : "Incorrect PEP board config file for HBA %u (%s)!",
                          n, model.c_str());
        break;
    case 115:
        text = "Unable to allocate memory!";
        break;
    case CFG_LATEST_VERSION:
        text = cfg_format("Update not needed. HBA %u (%s) already has latest version.", n, model.c_str());
        break;
    case CFG_SAME_VERSION:
        text = cfg_format("Update not needed. HBA %u (%s) already has up-to-date version.", n, model.c_str());
        break;
    default:
        text = cfg_format("Unable to continue. File validation failed (%s)!", path);
        if (fc)
            result = CFG_ERR_FC_UPDATE;
        break;
    }
    tavpPrint(text.c_str());
    return result;
}

// One adapter of either update.
uint32_t update_one(const CoreDevice *dev, const char *path, uint32_t option, uint32_t selector, bool fc)
{
    uint32_t kind = dev != nullptr ? CoreGetKZPType(dev) : 0;
    bool selector_ok = fc ? selector == 7 || selector == 8 : selector >= 7 && selector <= 9;
    if (dev == nullptr || path == nullptr || isVirtualPortHBA(dev) || !selector_ok || (kind != 25 && kind != 27))
        return CFG_ERR_NO_DEVICE;
    std::string model = raw_model(dev);
    uint32_t status = CheckAdapterFlashUpdateStatus(dev, option);
    if (status != 1 && status != 3) {
        WEXOLogMessage(CORE_MSG_DEBUG, fc ? "Skipping FC board config update of HBA %d (%s)"
                                          : "Skipping PEP board config of HBA %d (%s)",
                       (int)dev->DeviceInstance, model.c_str());
        return CFG_SKIPPED;
    }
    auto write = [&]() {
        return fc ? PDWKUpdateFCBoardConfigFromFileToHBAPort(dev, path, selector)
                  : PDWKUpdatePEPBoardConfigFromFileToHBAPort(dev, path, selector);
    };
    if (GetForceUpdateOption() != 0)
        return write();
    uint32_t cmp = fc ? CompareFCBoardConfigVersion(dev, path) : ComparePEPBoardConfigVersion(dev, path);
    if (cmp != CFG_VERSION_NEWER) {
        if (fc)
            WEXOLogMessage(CORE_MSG_DEBUG, "Not updating FC board config of HBA %d (%s) (Reason=0x%x)",
                           (int)dev->DeviceInstance, model.c_str(), cmp);
        return write_outcome(dev, path, cmp == CFG_VERSION_SAME ? CFG_SAME_VERSION : CFG_LATEST_VERSION, fc);
    }
    return write_outcome(dev, path, write(), fc);
}

enum class AllKind { Pep, PepCmdLine, Fc };

uint32_t update_all(const char *name, uint32_t selector, AllKind which)
{
    const char *who = which == AllKind::Fc          ? "UpdateFCBoardConfigFromFileToAllHBAs"
                      : which == AllKind::Pep       ? "UpdatePEPBoardConfigFromFileToAllHBAs"
                                                    : "UpdatePEPBoardConfigFromFileCmdLineToAllHBAs";
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        tavpPrint("No compatible HBA(s) found in current system !");
        return CFG_SKIPPED;
    }
    int eligible = 0, updated = 0, failed = 0;
    for (CoreDevice *d = list->DeviceHead; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d))
            continue;
        uint32_t kind = CoreGetKZPType(d);
        bool fits;
        if (which == AllKind::Fc)
            fits = ((selector == 7 || selector == 8) && kind == 25) || (selector == 9 && kind == 27);
        else if (which == AllKind::Pep)
            fits = selector >= 7 && selector <= 9 && (kind == 25 || kind == 27);
        else
            fits = (selector == 7 || selector == 8) && (kind == 25 || kind == 27);
        if (!fits)
            continue;
        eligible++;
        uint32_t ssdid = core_nvram_image_value(d, CoreImage::Current, 128);
        uint32_t ssvid = core_nvram_image_value(d, CoreImage::Current, 127);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA %d ssvid=0x%04x ssdid=0x%04x", who, (int)d->DeviceInstance, ssvid,
                       ssdid);
        char path[260] = {0};
        if (which == AllKind::PepCmdLine) {
            snprintf(path, sizeof(path), "%s", name != nullptr ? name : "");
        } else if (FindMatchingPayloadFile(name, path, sizeof(path), ssdid, ssvid) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: HBA %d Found no matching file!", who, (int)d->DeviceInstance);
            continue;
        }
        uint32_t fsize = 0;
        uint32_t rc = which == AllKind::PepCmdLine && !core_request_path_ok(path) ? 1 : getFileSize(path, &fsize);
        if (rc == 1) {
            tavpPrint(cfg_format("Unable to open file '%s' for reading!", path).c_str());
            return rc;
        }
        if (rc == CFG_ERR_FILE_CORRUPT) {
            tavpPrint(cfg_format("Selected file (%s) appears to be corrupted!", path).c_str());
            return rc;
        }
        rc = which == AllKind::Fc ? UpdateAdapterFCBoardConfigFromFile(d, path, 0, selector)
                                  : UpdateAdapterPEPBoardConfigFromFile(d, path, 0, selector);
        if (rc == 0 || rc == CFG_SAME_VERSION || rc == CFG_SKIPPED)
            updated++;
        else if (rc != CFG_LATEST_VERSION)
            failed++;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: eligible=%d updated=%d failed=%d", who, eligible, updated, failed);
    // A port without a payload file, or already newest, has not failed.
    if (failed == 0)
        return 0;
    return which == AllKind::Fc ? CFG_ERR_FC_UPDATE : CFG_ERR_PEP_UPDATE;
}

} // namespace

ZC_EXPORT uint32_t FindMatchingPayloadFile(const char *name, char *path, uint32_t size, uint32_t ssdid, uint32_t ssvid)
{
    if (name == nullptr || path == nullptr || size == 0)
        return 0;
    // The name is a file of the data folder, not a path.
    if (strchr(name, '/') != nullptr || strcmp(name, "..") == 0 || strcmp(name, ".") == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindMatchingPayloadFile: Invalid payload file name (%s)", name);
        path[0] = '\0';
        return 0;
    }
    char prefix[16];
    snprintf(prefix, sizeof(prefix), "x%04Xx%04X", ssvid & 0xFFFF, ssdid & 0xFFFF);
    char dir[256] = {0};
    WEXOGetInstallationDir(dir, sizeof(dir));
    snprintf(path, size, "%s/data/%s_%s", dir, prefix, name);
    if (readable_regular(path)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindMatchingPayloadFile: Using payload file %s", path);
        return 1;
    }
    memset(dir, 0, sizeof(dir));
    WEXOGetCurrentDir(dir, sizeof(dir));
    snprintf(path, size, "%s/data/%s_%s", dir, prefix, name);
    if (readable_regular(path)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindMatchingPayloadFile: Using payload file %s", path);
        return 1;
    }
    return 0;
}

ZC_EXPORT uint32_t GetAdapterPEPBrdCfgVersion(const uint8_t *image, PepVersionPair *versions, uint32_t)
{
    if (versions == nullptr)
        return CFG_ERR_PEP_IMAGE;
    return pep_version(image, versions->Adapter, "GetAdapterPEPBrdCfgVersion");
}

ZC_EXPORT uint32_t GetPEPBrdCfgVersionFromFile(const uint8_t *image, PepVersionPair *versions, uint32_t)
{
    if (versions == nullptr)
        return CFG_ERR_PEP_IMAGE;
    return pep_version(image, versions->File, "GetPEPBrdCfgVersionFromFile");
}

ZC_EXPORT uint32_t ReadPEPBoardConfigBufferFromFile(const CoreDevice *dev, const char *path,
                                                    PepVersionPair *versions, uint32_t)
{
    if (dev == nullptr)
        return CFG_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind != 25 && kind != 27) {
        std::string text = cfg_format("Operation not supported or disabled with current HBA %u (%s)!",
                                      dev->DeviceInstance, raw_model(dev).c_str());
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, text.c_str(), 0, 1, 1);
        else
            tavpPrint(text.c_str());
        return CFG_ERR_UNSUPPORTED;
    }
    if (path == nullptr)
        return CFG_ERR_NO_PATH;
    uint32_t fsize = 0;
    uint32_t rc = getFileSize(path, &fsize);
    if (rc == 1) {
        tavpPrint(cfg_format("Unable to open file '%s' for reading!", path).c_str());
        return rc;
    }
    if (rc == CFG_ERR_FILE_CORRUPT) {
        tavpPrint(cfg_format("Selected file (%s) appears to be corrupted!", path).c_str());
        return rc;
    }
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(CFG_PEP_IMAGE_SIZE));
    if (buf == nullptr)
        return CFG_ERR_NO_MEMORY;
    rc = GetPEPBoardConfigBufferFromFile(dev, path, buf, CFG_PEP_IMAGE_SIZE, kPepRegion);
    if (rc == 0)
        rc = GetPEPBrdCfgVersionFromFile(buf, versions, 0);
    CoreFree(buf);
    return rc;
}

ZC_EXPORT uint32_t CompareFCBoardConfigVersion(const CoreDevice *dev, const char *path)
{
    if (dev == nullptr || path == nullptr)
        return CFG_VERSION_OLDER;
    if (GetSerdesVersionFromAdapter(dev) != 0 || GetSerdesVersionFromFile(dev, path) != 0)
        return CFG_VERSION_OLDER;
    const SerdesVersionPair *v = GetSerdesVersion();
    if (v == nullptr)
        return CFG_VERSION_OLDER;
    WEXOLogMessage(CORE_MSG_DEBUG, "Adapter verion==%d.%d.%d", v->Adapter[0], v->Adapter[1], v->Adapter[2]);
    WEXOLogMessage(CORE_MSG_DEBUG, "File verion=%d.%d.%d", v->File[0], v->File[1], v->File[2]);
    for (int i = 0; i < 3; i++) {
        if (v->File[i] > v->Adapter[i])
            return CFG_VERSION_NEWER;
        if (v->File[i] < v->Adapter[i])
            return CFG_VERSION_OLDER;
    }
    return CFG_VERSION_SAME;
}

ZC_EXPORT uint32_t UpdateAdapterPEPBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                                       uint32_t selector)
{
    return update_one(dev, path, option, selector, false);
}

ZC_EXPORT uint32_t UpdateAdapterFCBoardConfigFromFile(const CoreDevice *dev, const char *path, uint32_t option,
                                                      uint32_t selector)
{
    uint32_t rc = update_one(dev, path, option, selector, true);
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterFCBoardConfigFromFile: Return %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t UpdatePEPBoardConfigFromFileToAllHBAs(const char *name, uint32_t selector)
{
    return update_all(name, selector, AllKind::Pep);
}

ZC_EXPORT uint32_t UpdateFCBoardConfigFromFileToAllHBAs(const char *name, uint32_t selector)
{
    return update_all(name, selector, AllKind::Fc);
}

ZC_EXPORT uint32_t UpdatePEPBoardConfigFromFileCmdLineToAllHBAs(const char *path, uint32_t selector)
{
    return update_all(path, selector, AllKind::PepCmdLine);
}
