// The converged adapters' board configuration (region 0x71) rebuilt from a
// .dat file while the adapter's own MAC address table survives, the
// related feature configuration (0xA6), the ports' ENode MAC addresses
// from the board configuration, and the board configuration saves, which
// refuse every request.
#include "mfg_internal.h"

#include "../config/config_areas.h"
#include "../templates/templates.h"

namespace {

const uint32_t kBoardRegion = 0x71;
const uint32_t kFcBoardRegion = 0xBA;
const uint32_t kFeatureRegion = 0xA6;
const uint32_t kPometArea = 20480;
const uint32_t kV9MArea = 4096;
const uint32_t kFeatureArea = 4096;
const uint32_t kPometMacTable = 0x400;
const uint32_t kV9MMacTable = 0x800;
const uint32_t kMacTableSize = 0x80;
const uint32_t kPometIds = 0x1800; // eight 32-bit subsystem-id words
const uint32_t kBoardChecksum = 28;

// Entry k of a MAC table as the printed address (the entry holds it last
// byte first).
void mac_entry(uint8_t *out, const uint8_t *table, uint32_t k)
{
    const uint8_t *e = table + 8 * k;
    for (int i = 0; i < 6; i++)
        out[i] = e[5 - i];
}

void print_macs(const uint8_t *table, uint32_t index)
{
    // The port's entries: those of its parity.
    for (uint32_t k = index & 1; k < 16; k += 2) {
        uint8_t m[6];
        mac_entry(m, table, k);
        CoreLogMessage(CORE_MSG_DEBUG, "Boad Config Mac Address[%u]: %02x:%02x:%02x:%02x:%02x:%02x", k, m[0], m[1],
                       m[2], m[3], m[4], m[5]);
    }
}

// A region that must hold at least `area` bytes for the update to copy.
uint32_t refuse_small(const CoreDevice *dev, uint32_t size, uint32_t area)
{
    if (size >= area)
        return 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "Region of %u bytes is smaller than its %u-byte area", size, area);
    MfgShow(MfgFormat("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                      cli_xml::cleaned_model_text(dev).c_str()));
    return 121;
}

// Reads the region (under the caller's lock) and lays the file over it:
// `adapter` is the area as read, `area` as the file left it. 0, or the
// status after its message.
using AreaReader = uint32_t (*)(const CoreDevice *, const char *, uint8_t *, uint32_t, uint32_t);
uint32_t lay_file(const CoreDevice *dev, const char *path, uint32_t region, uint32_t area_size, AreaReader reader,
                  std::vector<uint8_t> &image, std::vector<uint8_t> &adapter, std::vector<uint8_t> &area)
{
    uint32_t size = 0;
    uint32_t rc = MfgReadRegionShown(dev, region, image, &size, MFG_SHOW_ALLOC | MFG_SHOW_DATA,
                                     cli_xml::cleaned_model_text(dev));
    if (rc != 0)
        return rc;
    if ((rc = refuse_small(dev, size, area_size)) != 0)
        return rc;
    adapter.assign(image.begin(), image.begin() + area_size);
    rc = reader(dev, path, image.data(), size, region);
    if (rc != 0) {
        MfgShow(MfgReaderText(rc, dev, path));
        return rc;
    }
    area.assign(image.begin(), image.begin() + area_size);
    return 0;
}

// Board configuration of the Pomet and Drune families.
uint32_t update_board(const CoreDevice *dev, const char *path, uint32_t chips)
{
    const MfgGate gate = {chips, true, false, false, true};
    uint32_t rc = MfgCheckPort(dev, gate, path);
    if (rc != 0)
        return rc;
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    MfgRegionLock lock(dev);
    std::vector<uint8_t> image, adapter, area;
    rc = lay_file(dev, path, kBoardRegion, kPometArea, updatePometBoardConfigBuffer, image, adapter, area);
    if (rc != 0)
        return rc;
    if (memcmp(area.data() + kPometIds, adapter.data() + kPometIds, 32) != 0) {
        MfgShow(MfgFormat("Incorrect Board Config file for HBA %u (%s)!", n, model.c_str()));
        return 5;
    }
    PreserveBrdConfigData_pomet(area.data(), adapter.data());
    uint32_t index = GetPortIndex(dev) - 1;
    PrintMacAddresses_pomet(area.data(), index);
    uint8_t enode[6];
    GetENodeMacAddress_pomet(enode, area.data(), index);
    PrintENodeMacAddress(enode);
    ComputeFeatureConfigAreaChecksum(area.data(), kPometArea, kBoardChecksum);
    memcpy(image.data(), area.data(), kPometArea);
    if (ValidatePometBrdConfigChecksum(image.data(), kPometArea, kBoardChecksum) != 0) {
        MfgShow(MfgFormat("Selected file has incorrect checksum (%s)!", path));
        return 14;
    }
    MfgProgress(MfgFormat("Updating Board Config parameters of HBA %u - %s...", n, model.c_str()));
    return MfgWriteRegion(dev, image, kBoardRegion, 1801, "Board Config Parameters", "Success");
}

// The ENode MAC address of a port from the board configuration of its
// family: the area's first `area_size` bytes.
uint32_t enode_from_board(const CoreDevice *dev, uint8_t *address, uint32_t chips, uint32_t area_size,
                          void (*take)(uint8_t *, const uint8_t *, uint32_t),
                          void (*print)(const uint8_t *, uint32_t))
{
    if (dev == nullptr) {
        MfgShow("Adapter not found!");
        return 8;
    }
    const MfgGate gate = {chips, true, false, false, false};
    uint32_t rc = MfgCheckPort(dev, gate, nullptr);
    if (rc != 0)
        return rc;
    MfgRegionLock lock(dev);
    uint32_t size = 0;
    std::vector<uint8_t> image;
    rc = MfgReadRegionShown(dev, kBoardRegion, image, &size, MFG_SHOW_ALLOC | MFG_SHOW_DATA,
                            cli_xml::cleaned_model_text(dev));
    if (rc != 0)
        return rc;
    if ((rc = refuse_small(dev, size, area_size)) != 0)
        return rc;
    uint32_t index = GetPortIndex(dev) - 1;
    print(image.data(), index);
    take(address, image.data(), index);
    PrintENodeMacAddress(address);
    return 0;
}

uint32_t pomet_work(const CoreDevice *dev, const MfgArgs &a) { return UpdatePometAdapterBrdCfgFromDatFile(dev, a.path); }
uint32_t drune_work(const CoreDevice *dev, const MfgArgs &a) { return UpdateDruneAdapterBrdCfgFromDatFile(dev, a.path); }
uint32_t v9m_work(const CoreDevice *dev, const MfgArgs &a) { return UpdateV9MAdapterBrdCfgFromDatFile(dev, a.path); }

const MfgFit kPometFits[] = {{3, MfgChips(21, 24), MFG_FIT_ALL}};
const MfgFit kDruneFits[] = {{6, MfgChips(26), MFG_FIT_ALL}};
const MfgFit kV9MFits[] = {{2, MfgChips(16, 17, 18), MFG_FIT_ALL}};
const MfgFamily kBoardFamilies[] = {
    {"PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs", kPometFits, 1, pomet_work, nullptr, 1801, 8, 0},
    {"PDWKUpdateCNABoardConfigRegionFromFileToAllDruneHBAs", kDruneFits, 1, drune_work, nullptr, 1801, 8, 0},
    {"PDWKUpdateCNABoardConfigRegionFromFileToAllV9MHBAs", kV9MFits, 1, v9m_work, nullptr, 1801, 8, 0},
};
const MfgArea kBoardArea = {kBoardFamilies, 3, 1801, 8, 8, 8,
                            MFG_AREA_FILE_CHECK | MFG_AREA_PORT_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK |
                                MFG_AREA_UNKNOWN_MSG};
enum { POMET, DRUNE, V9M };

// The saves: the port's file is "<model>_<instance>_<base>".
uint32_t save_named(const CoreDevice *dev, const char *base, uint32_t region)
{
    std::string name = MfgFormat("%s_%u_%s", cli_xml::cleaned_model_text(dev).c_str(), dev->DeviceInstance,
                                 base != nullptr ? base : "");
    return SavePometAdapterBrdCfgToDatFile(dev, name.c_str(), region);
}
uint32_t save_cna(const CoreDevice *dev, const MfgArgs &a) { return SavePometAdapterBrdCfgToDatFile(dev, a.path, kBoardRegion); }
uint32_t save_fc(const CoreDevice *dev, const MfgArgs &a) { return SavePometAdapterBrdCfgToDatFile(dev, a.path, kFcBoardRegion); }
uint32_t save_cna_all(const CoreDevice *dev, const MfgArgs &a) { return save_named(dev, a.path, kBoardRegion); }
uint32_t save_fc_all(const CoreDevice *dev, const MfgArgs &a) { return save_named(dev, a.path, kFcBoardRegion); }

const MfgFamily kSaveFamilies[] = {
    {"PDWKSaveCNABoardConfigToFile", kPometFits, 1, save_cna, nullptr, 360, 8, 0},
    {"PDWKSaveFCBoardConfigToFile", kPometFits, 1, save_fc, nullptr, 360, 8, 0},
    {"PDWKSaveAllCNABoardConfigToFiles", kPometFits, 1, save_cna_all, nullptr, 360, 8, 0},
    {"PDWKSaveAllFCBoardConfigToFiles", kPometFits, 1, save_fc_all, nullptr, 360, 8, 0},
};
const MfgArea kSaveArea = {kSaveFamilies, 4, 360, 8, 360, 360, MFG_AREA_ADMIT};

} // namespace

ZC_EXPORT void GetENodeMacAddress_pomet(uint8_t *address, const uint8_t *area, uint32_t index)
{
    mac_entry(address, area + kPometMacTable, 2 + (index & 1));
}

ZC_EXPORT void GetENodeMacAddress_V9M(uint8_t *address, const uint8_t *area, uint32_t index)
{
    mac_entry(address, area + kV9MMacTable, 2 + (index & 1));
}

ZC_EXPORT void PrintMacAddresses_pomet(const uint8_t *area, uint32_t index) { print_macs(area + kPometMacTable, index); }

ZC_EXPORT void PrintMacAddresses_V9M(const uint8_t *area, uint32_t index) { print_macs(area + kV9MMacTable, index); }

ZC_EXPORT void PrintENodeMacAddress(const uint8_t *a)
{
    CoreLogMessage(CORE_MSG_DEBUG, "ENode Mac Address: %02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4],
                   a[5]);
}

ZC_EXPORT void PreserveBrdConfigData_pomet(uint8_t *file_copy, const uint8_t *adapter_copy)
{
    memcpy(file_copy + kPometMacTable, adapter_copy + kPometMacTable, kMacTableSize);
}

ZC_EXPORT uint32_t ValidatePometBrdConfigChecksum(uint8_t *area, uint32_t size, uint32_t position)
{
    uint32_t stored = MfgLe32(area + position);
    uint32_t computed = ComputeFeatureConfigAreaChecksum(area, size, position);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidatePometBrdConfigChecksum: stored=0x%08x computed=0x%08x", stored, computed);
    return stored == computed ? 0 : computed;
}

ZC_EXPORT uint32_t UpdatePometAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_board(dev, path, MfgChips(21, 24));
}

ZC_EXPORT uint32_t UpdateDruneAdapterBrdCfgFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_board(dev, path, MfgChips(26));
}

ZC_EXPORT uint32_t UpdateAdapterFeatureConfigFromDatFile(const CoreDevice *dev, const char *path)
{
    static const MfgGate gate = {MfgChips(21, 24), true, false, false, true};
    uint32_t rc = MfgCheckPort(dev, gate, path);
    if (rc != 0)
        return rc;
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    MfgRegionLock lock(dev);
    std::vector<uint8_t> image, adapter, area;
    rc = lay_file(dev, path, kFeatureRegion, kFeatureArea, updateBufferFromHex32File, image, adapter, area);
    if (rc != 0)
        return rc;
    const uint32_t memory_type = 0x1F0;
    static const uint32_t ids[] = {0x17C, 0x194, 0x198, 0x19C, 0x1A0, 0x1A4, 0x1A8, 0x1AC};
    bool same = MfgLe32(&area[memory_type]) == MfgLe32(&adapter[memory_type]);
    for (uint32_t at : ids)
        same = same && MfgLe32(&area[at]) == MfgLe32(&adapter[at]);
    if (!same) {
        WEXOLogMessage(CORE_MSG_DEBUG, "UpdateAdapterFeatureConfigFromDatFile: file memory type %s",
                       MfgLe32(&area[memory_type]) == 0 ? "DDR2 (31x31)" : "DDR3 (27x27)");
        MfgShow(MfgFormat("Incorrect Board Config file for HBA %u (%s)!", n, model.c_str()));
        return 5;
    }
    PreserveBrdConfigData(area.data(), adapter.data());
    memcpy(image.data(), area.data(), kFeatureArea);
    MfgPut32(&image[kFeatureArea - 4], ComputeBrdConfigChecksum(image.data(), kFeatureArea));
    if (ValidateBrdConfigChecksum(image.data(), kFeatureArea) != 0) {
        MfgShow(MfgFormat("Selected file has incorrect checksum (%s)!", path));
        return 14;
    }
    MfgProgress(MfgFormat("Updating Board Config parameters of HBA %u - %s...", n, model.c_str()));
    return MfgWriteRegion(dev, image, kFeatureRegion, 470, "Board Config Parameters",
                          "Successful, please reboot for the change to take effect.");
}

ZC_EXPORT uint32_t GetPometENodeMacAddrFromBrdCfg(const CoreDevice *dev, uint8_t *address)
{
    return enode_from_board(dev, address, MfgChips(21, 24, 26), kPometArea, GetENodeMacAddress_pomet,
                            PrintMacAddresses_pomet);
}

ZC_EXPORT uint32_t GetV9MENodeMacAddrFromBrdCfg(const CoreDevice *dev, uint8_t *address)
{
    return enode_from_board(dev, address, MfgChips(16, 17, 18), kV9MArea, GetENodeMacAddress_V9M,
                            PrintMacAddresses_V9M);
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                                        uint32_t hba_type)
{
    return MfgPortDriver(kBoardArea, POMET, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                                        uint32_t hba_type)
{
    return MfgPortDriver(kBoardArea, DRUNE, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToV9MHBAPort(const CoreDevice *dev, const char *path,
                                                                      uint32_t hba_type)
{
    return MfgPortDriver(kBoardArea, V9M, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                                   uint32_t hba_type)
{
    return MfgPortDispatch(kBoardArea, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllPometHBAs(const char *path, uint32_t hba_type,
                                                                        uint32_t filter)
{
    return MfgAllDriver(kBoardArea, POMET, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllDruneHBAs(const char *path, uint32_t hba_type,
                                                                        uint32_t filter)
{
    return MfgAllDriver(kBoardArea, DRUNE, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllV9MHBAs(const char *path, uint32_t hba_type,
                                                                      uint32_t filter)
{
    return MfgAllDriver(kBoardArea, V9M, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateCNABoardConfigRegionFromFileToAllHBAs(const char *path, uint32_t hba_type,
                                                                   uint32_t filter)
{
    return MfgAllDispatch(kBoardArea, {path, hba_type, 0}, filter);
}

// The saves refuse every request: the board configuration text of these
// families is not written back to files.
ZC_EXPORT uint32_t SavePometAdapterBrdCfgToDatFile(const CoreDevice *dev, const char *, uint32_t)
{
    static const MfgGate gate = {MfgChips(21, 24), true, false, false, false};
    uint32_t rc = MfgCheckPort(dev, gate, nullptr);
    if (rc != 0)
        return rc;
    MfgShow(MfgFormat("Incorrect region number for HBA instance %u - %s!", dev->DeviceInstance,
                      cli_xml::cleaned_model_text(dev).c_str()));
    return 35;
}

ZC_EXPORT uint32_t PDWKSaveCNABoardConfigToFile(const CoreDevice *dev, const char *path, uint32_t hba_type)
{
    return MfgPortDriver(kSaveArea, 0, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKSaveFCBoardConfigToFile(const CoreDevice *dev, const char *path, uint32_t hba_type)
{
    return MfgPortDriver(kSaveArea, 1, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKSaveAllCNABoardConfigToFiles(const char *base, uint32_t hba_type)
{
    return MfgAllDriver(kSaveArea, 2, {base, hba_type, 0}, 0xFFFF);
}

ZC_EXPORT uint32_t PDWKSaveAllFCBoardConfigToFiles(const char *base, uint32_t hba_type)
{
    return MfgAllDriver(kSaveArea, 3, {base, hba_type, 0}, 0xFFFF);
}
