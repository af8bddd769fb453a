// The remaining iSCSI work of the converged ports (the firmware control
// block rebuilt from the factory defaults in flash, the iSCSI boot mode,
// the driver-use region erase) and the driver layers through which the
// manufacturing commands reach every iSCSI operation.
#include "mfg_internal.h"

#include "../cli/state/option_state.h"
#include "mfg_iscsi.h"

namespace {

std::string retrieve_text(const CoreDevice *dev, const std::string &model)
{
    return MfgFormat("Unable to retrieve firmware area data of this HBA %u (%s)!", dev->DeviceInstance,
                     model.c_str());
}

uint32_t fd_v9m(const CoreDevice *d, const MfgArgs &a) { return UpdateAdapterIscsiFactoryDefaultsFromDatFile(d, a.path); }
uint32_t fd_pomet(const CoreDevice *d, const MfgArgs &a)
{
    return UpdatePometAdapterIscsiFactoryDefaultsFromDatFile(d, a.path);
}
uint32_t par_v9m(const CoreDevice *d, const MfgArgs &a) { return UpdateAdapterIscsiParametersFromDatFile(d, a.path); }
uint32_t par_pomet(const CoreDevice *d, const MfgArgs &a)
{
    return UpdatePometAdapterIscsiParametersFromDatFile(d, a.path);
}
uint32_t populate(const CoreDevice *d, const MfgArgs &) { return PopulateIscsiFwCtrBlkFromIscsiFactoryDefaults(d); }
uint32_t erase(const CoreDevice *d, const MfgArgs &) { return EraseiSCSIDriverUseRegion(d); }

const MfgFit kV9M[] = {{2, MfgChips(16, 17, 18), MFG_FIT_ALL}};
const MfgFit kPomet[] = {{3, MfgChips(21, 24), MFG_FIT_ALL}};
const MfgFit kDrune[] = {{6, MfgChips(26), MFG_FIT_ALL}};
const uint32_t kUpdateFlags =
    MFG_AREA_FILE_CHECK | MFG_AREA_PORT_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK | MFG_AREA_UNKNOWN_MSG;

const MfgFamily kFdFamilies[] = {
    {"PDWKUpdateiSCSIFactoryDefaultsFromFileToAllV9MHBAs", kV9M, 1, fd_v9m, nullptr, 1900, 8, 0},
    {"PDWKUpdateiSCSIFactoryDefaultsFromFileToAllPometHBAs", kPomet, 1, fd_pomet, nullptr, 1900, 8, 0},
    {"PDWKUpdateiSCSIFactoryDefaultsFromFileToAllDruneHBAs", kDrune, 1, fd_pomet, nullptr, 1900, 8, 0},
};
const MfgArea kFdArea = {kFdFamilies, 3, 360, 8, 8, 8, kUpdateFlags};

const MfgFamily kParFamilies[] = {
    {"PDWKUpdateiSCSIParametersFromFileToAllV9MHBAs", kV9M, 1, par_v9m, nullptr, 1901, 8, 0},
    {"PDWKUpdateiSCSIParametersFromFileToAllPometHBAs", kPomet, 1, par_pomet, nullptr, 1901, 8, 0},
    {"PDWKUpdateiSCSIParametersFromFileToAllDruneHBAs", kDrune, 1, par_pomet, nullptr, 1901, 8, 0},
};
const MfgArea kParArea = {kParFamilies, 3, 360, 8, 8, 8, kUpdateFlags};

const MfgFamily kPopulateFamily[] = {
    {"PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion", kPomet, 1, populate, nullptr, 1902, 8, 0},
};
const MfgArea kPopulateArea = {kPopulateFamily, 1, 1902, 8, 1902, 1902, 0};

const MfgFamily kEraseFamily[] = {
    {"PDWKEraseiSCSIDriverRegionAllV9MHBAs", kV9M, 1, erase, nullptr, 1901, 8, 0},
};
const MfgArea kEraseArea = {kEraseFamily, 1, 144, 8, 1901, 1901, MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK};

enum { V9M, POMET, DRUNE };

} // namespace

ZC_EXPORT uint32_t PopulateIscsiFwCtrBlkFromIscsiFactoryDefaults(const CoreDevice *dev)
{
    static const MfgGate gate = {MfgChips(21, 24), false, true, true, false};
    uint32_t rc = MfgCheckPort(dev, gate, nullptr);
    if (rc != 0)
        return rc;
    std::string model = cli_xml::model_text(dev);
    uint32_t n = dev->DeviceInstance;
    MfgRegionLock lock(dev);
    uint32_t size = 0;
    MfgReadStep step;
    std::vector<uint8_t> image;
    rc = MfgReadRegion(dev, ISCSI_FD_REGION, image, &size, &step);
    if (step == MFG_READ_SIZE) {
        MfgShow(retrieve_text(dev, model));
        return 36;
    }
    if (step == MFG_READ_ALLOC)
        MfgShow("Unable to allocate memory!");
    else if (step == MFG_READ_DATA)
        MfgShow(retrieve_text(dev, model));
    if (rc != 0)
        return rc;
    if (size < ISCSI_FD_SUMMED) {
        MfgShow(MfgFormat("Operation not supported or disabled with current HBA %u (%s)!", n, model.c_str()));
        return 121;
    }
    std::vector<uint8_t> copy(image.begin(), image.begin() + ISCSI_FD_SUMMED);
    if (MfgLe32(&copy[ISCSI_FD_SIGNATURE]) != ISCSI_FD_SIGNATURE_VALUE) {
        MfgShow(MfgFormat("Invalid iSCSI factory default signature of HBA %u (%s)!", n, model.c_str()));
        return 1903;
    }
    if (ValidatePometIscsiFactoryDefaultsChecksum(image.data(), ISCSI_FD_SUMMED) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "PopulateIscsiFwCtrBlkFromIscsiFactoryDefaults: Checksum Calculation Error.\n");
        MfgShow(MfgFormat("Incorrect iSCSI factory default checksums of HBA %u (%s)!", n, model.c_str()));
        return 1904;
    }
    uint32_t fcb_size = 0;
    std::vector<uint8_t> fcb;
    rc = GetOptionROMRegionSize(dev, ISCSI_FCB_REGION, &fcb_size);
    if (rc != 0 || fcb_size == 0) {
        MfgShow(retrieve_text(dev, model));
        return 36;
    }
    if (!MfgAlloc(fcb, fcb_size, (uint8_t)0xFF)) {
        MfgShow("Unable to allocate memory!");
        return 115;
    }
    MfgPopulateIfcb(copy.data(), fcb.data(), fcb_size);
    MfgProgress(MfgFormat("Updating iSCSI Firmware Control Block of HBA %u - %s...", n, model.c_str()));
    return MfgWriteRegion(dev, fcb, ISCSI_FCB_REGION, 1902, "iSCSI Facotry Defaults",
                          "Successful, please reboot for the change to take effect.");
}

ZC_EXPORT uint32_t GetiSCSIBootConfigInfo(const CoreDevice *dev, uint8_t *mode)
{
    if (dev == nullptr)
        return 8;
    if (CoreGetKZPType(dev) <= 15 || isFCoECNA(dev) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Error unsupported HBA!");
        return 121;
    }
    uint32_t port = GetPortIndex(dev);
    if (port < 1 || port > 4) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetiSCSIBootConfigInfo: physicalPort value out of range 1..4");
        return 8;
    }
    uint32_t size = 0;
    MfgReadStep step;
    std::vector<uint8_t> image;
    uint32_t rc;
    {
        MfgRegionLock lock(dev);
        rc = MfgReadRegion(dev, ISCSI_PARAM_REGION, image, &size, &step);
    }
    if (rc != 0)
        return rc;
    uint32_t at = ISCSI_PARAM_FLAGS + 0x400 * (port - 1);
    // Ports 3 and 4 need a region of their own blocks.
    if (at + 2 > size) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetiSCSIBootConfigInfo: region of %u bytes holds no flags of port %u", size,
                       port);
        return 37;
    }
    struct {
        uint16_t ISCSIFlags;
        uint8_t ISCSIMode;
    } boot;
    boot.ISCSIFlags = MfgLe16(&image[at]);
    boot.ISCSIMode = (uint8_t)(boot.ISCSIFlags >> 8);
    if (boot.ISCSIMode > 4) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetiSCSIBootConfigInfo: Invalid mode  pBootInfo->ISCSIFlags = 0x%4.4x",
                       boot.ISCSIFlags);
        boot.ISCSIMode = 4;
    }
    if (mode != nullptr)
        *mode = boot.ISCSIMode;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetiSCSIBootConfigInfo:  exit %d", 0);
    return 0;
}

ZC_EXPORT uint32_t EraseiSCSIDriverUseRegion(const CoreDevice *dev)
{
    if (dev == nullptr) {
        MfgShow("Adapter not found!");
        return 1901;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "EraseiSCSIDriverUseRegion: chip revision 0x%x", GetAdapterChipRevision(dev));
    static const MfgGate gate = {MfgChips(16, 17, 18), false, false, false, false};
    uint32_t rc = MfgCheckPort(dev, gate, nullptr);
    if (rc != 0)
        return rc;
    uint32_t size = 0;
    std::vector<uint8_t> buf;
    {
        MfgRegionLock lock(dev);
        rc = GetOptionROMRegionSize(dev, ISCSI_DRIVER_REGION, &size);
        if (rc == 0 && size == 0)
            rc = 37;
        if (rc != 0)
            return rc;
        if (!MfgAlloc(buf, size, (uint8_t)0xFF)) {
            WEXOLogMessage(CORE_MSG_DEBUG, "EraseiSCSIDriverUseRegion: Unable to allocate memory for optionrom buffer!");
            return 115;
        }
        SDStatus wrc = AppUpdateOptionRomEx2(dev, buf.data(), ISCSI_DRIVER_REGION, size, 0);
        rc = wrc == 0 ? 0 : wrc == MFG_SD_NOT_ACTIVATED ? MFG_REBOOT : wrc;
        if (rc == 0 || rc == MFG_REBOOT) {
            if (bXmlOutPut != 0)
                XML_EmitStatusMessage(0, "Success", 1, 1, 1);
            else
                tavpPrint("Success");
        } else {
            MfgShow(MfgWriteFailText("iSCSI Driver Use Region", dev, wrc));
        }
    }
    OSSSleep(5);
    return rc;
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToV9MHBAPort(const CoreDevice *dev, const char *path,
                                                                      uint32_t hba_type)
{
    return MfgPortDriver(kFdArea, V9M, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                                        uint32_t hba_type)
{
    return MfgPortDriver(kFdArea, POMET, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                                        uint32_t hba_type)
{
    return MfgPortDriver(kFdArea, DRUNE, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToV9MHBAPort(const CoreDevice *dev, const char *path,
                                                                 uint32_t hba_type)
{
    return MfgPortDriver(kParArea, V9M, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                                   uint32_t hba_type)
{
    return MfgPortDriver(kParArea, POMET, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                                   uint32_t hba_type)
{
    return MfgPortDriver(kParArea, DRUNE, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdatePopuldateiSCSIFCBFromiSCSIFactoryDefaultRegion(const CoreDevice *dev, uint32_t hba_type)
{
    return MfgPortDriver(kPopulateArea, 0, dev, {nullptr, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKEraseiSCSIDriverRegionV9MHBAPort(const CoreDevice *dev, uint32_t hba_type)
{
    return MfgPortDriver(kEraseArea, 0, dev, {nullptr, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                                   uint32_t hba_type)
{
    return MfgPortDispatch(kFdArea, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                              uint32_t hba_type)
{
    return MfgPortDispatch(kParArea, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKEraseiSCSIDriverRegionHBAPort(const CoreDevice *dev, uint32_t hba_type)
{
    return MfgPortDispatch(kEraseArea, dev, {nullptr, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllV9MHBAs(const char *path, uint32_t hba_type,
                                                                      uint32_t filter)
{
    return MfgAllDriver(kFdArea, V9M, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllPometHBAs(const char *path, uint32_t hba_type,
                                                                        uint32_t filter)
{
    return MfgAllDriver(kFdArea, POMET, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllDruneHBAs(const char *path, uint32_t hba_type,
                                                                        uint32_t filter)
{
    return MfgAllDriver(kFdArea, DRUNE, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToAllV9MHBAs(const char *path, uint32_t hba_type,
                                                                 uint32_t filter)
{
    return MfgAllDriver(kParArea, V9M, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToAllPometHBAs(const char *path, uint32_t hba_type,
                                                                   uint32_t filter)
{
    return MfgAllDriver(kParArea, POMET, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToAllDruneHBAs(const char *path, uint32_t hba_type,
                                                                   uint32_t filter)
{
    return MfgAllDriver(kParArea, DRUNE, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKEraseiSCSIDriverRegionAllV9MHBAs(uint32_t hba_type, uint32_t filter)
{
    return MfgAllDriver(kEraseArea, 0, {nullptr, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIFactoryDefaultsFromFileToAllHBAs(const char *path, uint32_t hba_type,
                                                                   uint32_t filter)
{
    return MfgAllDispatch(kFdArea, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateiSCSIParametersFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter)
{
    return MfgAllDispatch(kParArea, {path, hba_type, 0}, filter);
}

// Unlike the per-port dispatcher, an HBA type without the erase answers 8.
ZC_EXPORT uint32_t PDWKEraseiSCSIDriverRegionAllHBAs(uint32_t hba_type, uint32_t filter)
{
    MfgArea area = kEraseArea;
    area.unknown_type = 8;
    return MfgAllDispatch(area, {nullptr, hba_type, 0}, filter);
}
