// The NVRAM of a converged port rebuilt from an NVRAM definition file: a
// new image from the file, the adapter's own identity carried over, the
// ENode MAC address put in from the board configuration, sealed and
// written to the port's NVRAM region. The FC kinds go to the NVRAM file
// update of the configuration stores.
#include "mfg_internal.h"

#include "../cli/state/option_state.h"
#include "../config/nvram_def.h"
#include "../config/nvram_text.h"
#include "read_scope.h"

namespace {

const uint32_t kNvramSize = 512;
const uint32_t kMac = 64;       // ENode MAC address, 6 bytes
const uint32_t kSecondMac = 352;

// A family member of the NVRAM update.
struct NvramFamily {
    uint8_t regions[2][2]; // [NVRAM type 1][functions 0, 2, 6]: region
    uint32_t (*enode)(const CoreDevice *, uint8_t *);
    bool clear_mac_on_fc; // other NVRAM types clear bytes 64 to 69 of the adapter image
};

const NvramFamily kV9M = {{{0x17, 0x17}, {0x17, 0x15}}, GetV9MENodeMacAddrFromBrdCfg, false};
const NvramFamily kPomet = {{{0x17, 0x15}, {0xAC, 0xAA}}, GetPometENodeMacAddrFromBrdCfg, true};
const NvramFamily kDrune = {{{0xAA, 0xAA}, {0xAC, 0xAA}}, GetPometENodeMacAddrFromBrdCfg, true};

void copy_vars(const CoreDevice *dev, uint8_t *image, const uint8_t *adapter, uint32_t first, uint32_t last)
{
    for (uint32_t v = first; v <= last; v++)
        SDSetVariableValue(dev->DeviceHandle, image, v, SDGetVariableValue(dev->DeviceHandle, adapter, v));
}

uint32_t update_port(const CoreDevice *dev, const char *path, uint32_t nvram_type, const NvramFamily &f)
{
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    CorePciProperty pci{};
    CoreGetAdapterPCIProperty(dev, &pci);
    uint32_t fn = pci.PciFunction;
    bool even = fn == 0 || fn == 2 || fn == 6;
    uint32_t region = f.regions[nvram_type == 1 ? 1 : 0][even ? 1 : 0];

    MfgRegionLock lock(dev);
    uint32_t size = 0;
    bool listed = false;
    uint32_t rc = MfgLayoutRegionSize(dev, region, &size, &listed);
    if (rc == 36)
        tavpPrint(MfgFormat("Unable to get option rom flash layout of HBA %u (%s)!", n, model.c_str()).c_str());
    if (rc != 0)
        return rc;
    if (!listed)
        region = 0; // the access library refuses region 0
    if (!listed || size == 0)
        size = kNvramSize;
    if (size < kNvramSize) {
        tavpPrint(MfgFormat("Failed to update HBA parameters of selected HBA %u!", n).c_str());
        return 82;
    }
    std::vector<uint8_t> adapter;
    if (!MfgAlloc(adapter, size)) {
        tavpPrint("Unable to allocate memory for temporary buffer!");
        return 115;
    }
    if (SDGetOptionRomEx(dev->DeviceHandle, 0, adapter.data(), size, region) != 0) {
        tavpPrint(MfgFormat("Selected file (%s) appears to have invalid data!", path != nullptr ? path : "").c_str());
        return 82;
    }
    if (nvram_type == 1) {
        uint8_t mac[6] = {0};
        if (PDWKIsNvramENodeMACAddressZero(adapter.data()) != 0 && f.enode(dev, mac) == 0)
            PDWKUpdateNvramENodeMACAddressFromBoardCfgMACAdress(adapter.data(), mac);
    } else if (f.clear_mac_on_fc) {
        memset(&adapter[kMac], 0, 6);
    }
    std::vector<uint8_t> image;
    if (!MfgAlloc(image, size) || PDWKUpdateNvramBuffer(dev, path, image.data(), adapter.data(), kNvramSize, 1) != 0) {
        tavpPrint(MfgFormat("Failed to update HBA parameters of selected HBA %u!", n).c_str());
        return 82;
    }
    PDWKPreserveNvramData(dev, image.data(), adapter.data());
    // The NVRAM checksum first: the region's seal covers its result.
    ComputeNVRAMDataChecksum(image.data(), size);
    ComputeChecksum32(image.data(), size, size - 4, 1);
    if (bXmlOutPut == 0)
        tavpPrint(MfgFormat(nvram_type == 1 ? "Updating FCoE NVRAM Data on HBA %u (%s)..."
                                            : "Updating FC NVRAM Data on HBA %u (%s)...",
                            n, model.c_str())
                      .c_str());
    SDStatus wrc = SDUpdateOptionRomEx2(dev->DeviceHandle, 0, image.data(), size, region);
    core_scope_forget();
    rc = MfgWriteStatus(wrc, 82);
    if (rc == 82)
        tavpPrint(MfgFormat("Failed to update HBA parameters of selected HBA %u!", n).c_str());
    else
        tavpPrint("Success");
    return rc;
}

uint32_t v9m_work(const CoreDevice *dev, const MfgArgs &a) { return update_port(dev, a.path, a.param, kV9M); }
uint32_t pomet_work(const CoreDevice *dev, const MfgArgs &a) { return update_port(dev, a.path, a.param, kPomet); }
uint32_t drune_work(const CoreDevice *dev, const MfgArgs &a) { return update_port(dev, a.path, a.param, kDrune); }
uint32_t fc_work(const CoreDevice *dev, const MfgArgs &a)
{
    return UpdateAdapterNVRAMFromFile(const_cast<CoreDevice *>(dev), a.path);
}
// The FC kinds take only NVRAM type 0.
bool fc_accept(const CoreDevice *, const MfgArgs &a) { return a.param == 0; }

const MfgFit kV9MFits[] = {{2, MfgChips(16, 17, 18), MFG_FIT_ALL}};
const MfgFit kPometFits[] = {{3, MfgChips(21, 24), MFG_FIT_ALL}};
const MfgFit kDruneFits[] = {{6, MfgChips(26), MFG_FIT_ALL}};
const MfgFit kFcFits[] = {{5, MfgChips(12), MFG_FIT_ALL}, {7, MfgChips(25), MFG_FIT_ALL}, {9, MfgChips(27), MFG_FIT_ALL}};
const MfgFamily kFamilies[] = {
    {"PDWKUpdateNVRAMFromFileToAllV9MHBAs", kV9MFits, 1, v9m_work, nullptr, 82, 82, 0},
    {"PDWKUpdateNVRAMFromFileToAllPometHBAs", kPometFits, 1, pomet_work, nullptr, 8, 8, 0},
    {"PDWKUpdateNVRAMFromFileToAllDruneHBAs", kDruneFits, 1, drune_work, nullptr, 8, 82, 0},
    {"PDWKUpdateNVRAMFromFileToAllFCHBAs", kFcFits, 3, fc_work, fc_accept, 8, 8, 0},
};
// Each port keeps its own NVRAM: every fitting port is updated.
const MfgArea kArea = {kFamilies, 4, 82, 8, 8, 8, MFG_AREA_FILE_CHECK | MFG_AREA_REBOOT_OK | MFG_AREA_UNKNOWN_MSG};
enum { V9M, POMET, DRUNE, FC };

} // namespace

ZC_EXPORT uint32_t PDWKUpdateNvramBuffer(const CoreDevice *dev, const char *path, uint8_t *image,
                                         const uint8_t *adapter, uint32_t size, uint32_t)
{
    (void)adapter; // the identity entries are only logged against the port's ids
    if (dev == nullptr)
        return 8;
    return cfg_build_mfg_nvram(dev, path, image, size);
}

ZC_EXPORT uint32_t PDWKPreserveFirmwareNVRAMData(uint32_t type, uint8_t *image, const uint8_t *adapter)
{
    memcpy(image + 128, adapter + 128, 128);
    if (type == 2) {
        memcpy(image + 476, adapter + 476, 4);
        memcpy(image + 488, adapter + 488, 15);
    } else {
        memcpy(image + 500, adapter + 500, 3);
        memcpy(image + 488, adapter + 488, 12);
    }
    return 0;
}

ZC_EXPORT uint32_t PDWKPreserveAltWWNNVRAMData(uint8_t *image, const uint8_t *adapter)
{
    memcpy(image + 384, adapter + 384, 16);
    image[257] = (uint8_t)((image[257] & 0x1F) | (adapter[257] & 0xE0));
    image[259] = (uint8_t)((image[259] & 0xFC) | (adapter[259] & 0x02));
    return 0;
}

ZC_EXPORT uint32_t PDWKPreserveMACAddressNVRAMData(uint8_t *image, const uint8_t *adapter)
{
    memcpy(image + kMac, adapter + kMac, 6);
    memcpy(image + kSecondMac, adapter + kSecondMac, 6);
    return 0;
}

ZC_EXPORT uint32_t PDWKPreserveNvramData(const CoreDevice *dev, uint8_t *image, const uint8_t *adapter)
{
    copy_vars(dev, image, adapter, 24, 31); // port name
    copy_vars(dev, image, adapter, 17, 17); // node-name option
    if (SDGetVariableValue(dev->DeviceHandle, adapter, 17) != 0)
        copy_vars(dev, image, adapter, 35, 42);
    uint32_t g4 = CoreGetKZP4GbType(dev);
    if ((int32_t)g4 > 0)
        PDWKPreserveFirmwareNVRAMData(g4, image, adapter);
    bool g16 = (int32_t)CoreGetKZP16GbType(dev) > 0 || (int32_t)CoreGetKZPm5xxType(dev) > 0;
    if ((int32_t)g4 > 0 || (int32_t)CoreGetKZP8GbType(dev) > 0 || g16)
        PDWKPreserveAltWWNNVRAMData(image, adapter);
    if (g16)
        PDWKPreserveMACAddressNVRAMData(image, adapter);
    return 0;
}

ZC_EXPORT uint32_t PDWKIsNvramENodeMACAddressZero(const uint8_t *image)
{
    for (uint32_t i = 0; i < 6; i++)
        if (image[kMac + i] != 0)
            return 0;
    return 1;
}

ZC_EXPORT uint32_t PDWKUpdateNvramENodeMACAddressFromBoardCfgMACAdress(uint8_t *image, const uint8_t *mac)
{
    memcpy(image + kMac, mac, 6);
    return 0;
}

ZC_EXPORT uint32_t ComputeNVRAMDataChecksum(uint8_t *image, uint32_t size)
{
    if (image == nullptr)
        return 0;
    if (size == 256) {
        uint8_t sum = 0;
        for (uint32_t i = 0; i < 255; i++)
            sum = (uint8_t)(sum + image[i]);
        image[255] = (uint8_t)(0u - sum);
        return image[255];
    }
    if (size < kNvramSize)
        return 0x20000072;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 127; i++)
        sum += MfgLe32(image + 4 * i);
    MfgPut32(image + 508, 0u - sum);
    return 0u - sum;
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToV9MHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                                       uint32_t hba_type)
{
    return MfgPortDriver(kArea, V9M, dev, {path, hba_type, nvram_type});
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                         uint32_t nvram_type, uint32_t hba_type)
{
    return MfgPortDriver(kArea, POMET, dev, {path, hba_type, nvram_type});
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                         uint32_t nvram_type, uint32_t hba_type)
{
    return MfgPortDriver(kArea, DRUNE, dev, {path, hba_type, nvram_type});
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToFCHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                                      uint32_t hba_type)
{
    return MfgPortDriver(kArea, FC, dev, {path, hba_type, nvram_type});
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t nvram_type,
                                                    uint32_t hba_type)
{
    return MfgPortDispatch(kArea, dev, {path, hba_type, nvram_type});
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToAllV9MHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                                       uint32_t filter)
{
    return MfgAllDriver(kArea, V9M, {path, hba_type, nvram_type}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToAllPometHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                                         uint32_t filter)
{
    return MfgAllDriver(kArea, POMET, {path, hba_type, nvram_type}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToAllDruneHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                                         uint32_t filter)
{
    return MfgAllDriver(kArea, DRUNE, {path, hba_type, nvram_type}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToAllFCHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                                      uint32_t filter)
{
    return MfgAllDriver(kArea, FC, {path, hba_type, nvram_type}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateNVRAMFromFileToAllHBAs(const char *path, uint32_t nvram_type, uint32_t hba_type,
                                                    uint32_t filter)
{
    return MfgAllDispatch(kArea, {path, hba_type, nvram_type}, filter);
}
