// The PEP board configuration update of the FC chip kinds 25 and 27: the
// region as the adapter holds it, the .dat file laid over it and sealed by
// the firmware-area reader, the whole region written back. The flash
// update of the daemon reaches it through the per-port entry.
#include "mfg_internal.h"

#include "../flashimage/flashimage.h"
#include "../templates/templates.h"

namespace {

// Chip kind 27 keeps two copies; the active global regions say which.
uint32_t pep_region(const CoreDevice *dev)
{
    if (CoreGetKZPType(dev) != 27)
        return 0xCF;
    ActiveRegionsInfo active{};
    if (CoreGetActiveRegions(const_cast<CoreDevice *>(dev), &active) != 0)
        active.ActiveGlobalRegions = 0;
    return active.ActiveGlobalRegions == 1 ? 0xCF : 0x106;
}

uint32_t pep_work(const CoreDevice *dev, const MfgArgs &a) { return UpdatePEPBrdCfgFromDatFile(dev, a.path); }

const MfgFit kPepFits[] = {
    {7, MfgChips(25), MFG_FIT_PORT | MFG_FIT_WALK},
    {8, MfgChips(25), MFG_FIT_PORT},
    {9, MfgChips(27), MFG_FIT_PORT | MFG_FIT_WALK},
};
const MfgFamily kPepFamily[] = {
    {"PDWKUpdatePEPBoardConfigFromFileToAllHBAs", kPepFits, 3, pep_work, nullptr, 211, 8, 0},
};
const MfgArea kPepArea = {kPepFamily, 1, 211, 8, 211, 211, MFG_AREA_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK};

} // namespace

ZC_EXPORT uint32_t UpdatePEPBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdatePEPBrdCfgFromDatFile: Enter...");
    static const MfgGate gate = {MfgChips(25, 27), true, false, true, true};
    uint32_t rc = MfgCheckPort(dev, gate, path);
    if (rc != 0)
        return rc;
    uint32_t region = pep_region(dev);
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    MfgRegionLock lock(dev);
    uint32_t size = 0;
    MfgReadStep step;
    std::vector<uint8_t> image;
    rc = MfgReadRegion(dev, region, image, &size, &step);
    if (step == MFG_READ_SIZE)
        MfgShow(MfgFormat("Unable to validate flash layout tables of HBA %u (%s)!", n,
                          cli_xml::model_text(dev).c_str()));
    else if (step == MFG_READ_DATA)
        MfgShow(MfgFormat("Unable to retrieve firmware area data of this HBA %u (%s)!", n, model.c_str()));
    if (rc != 0)
        return rc;
    rc = updatePEPBoardConfigBuffer(dev, path, image.data(), size, region);
    if (rc != 0) {
        MfgShow(MfgReaderText(rc, dev, path));
        return rc;
    }
    MfgProgress(MfgFormat("Updating PEP board bonfig of HBA %u - %s...", n, model.c_str()));
    rc = MfgWriteRegion(dev, image, region, 211, "PEP Board Config", "Success");
    WEXOLogMessage(CORE_MSG_DEBUG, "UpdatePEPBrdCfgFromDatFile: returns %d", (int)rc);
    return rc;
}

ZC_EXPORT uint32_t PDWKUpdatePEPBoardConfigFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                             uint32_t hba_type)
{
    return MfgPortDriver(kPepArea, 0, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdatePEPBoardConfigFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter)
{
    return MfgAllDriver(kPepArea, 0, {path, hba_type, 0}, filter);
}
