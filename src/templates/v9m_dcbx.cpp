// The manufacturing update of the V9M adapters' DCBX regions (0x76 for
// port 0, 0x85 for port 1) from a parameter file, keeping each port's MAC
// data as the adapter held it.
#include <string.h>

#include <mutex>

#include "../flashupdate/flashupdate.h"
#include "fwtables.h"
#include "mpi_internal.h"


namespace {

const uint32_t kV9MFamily = 2;
const uint32_t kMacOffset = 36;

bool v9m_kind(const CoreDevice *dev)
{
    uint32_t k = CoreGetKZPType(dev);
    return k >= 16 && k <= 18;
}

// The family step's texts; the adapter is named by its model as stored.
const FwtOutcome kTexts[] = {
    {1, {"Unable to open file '%s' for reading!", FwtArgs::File}},
    {2, {"Unable to read file %s (Read error) !", FwtArgs::File}},
    {5, {"Incorrect config file for HBA %u (%s)!", FwtArgs::HbaRaw}},
    {6, {"Input file (%s) has incorrect size!", FwtArgs::File}},
    {7, {"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::HbaRaw}},
    {11, {"Incorrect file for HBA %u (%s) (ssvid or ssvid)!", FwtArgs::HbaRaw}},
    {13, {"Selected file (%s) appears to be corrupted!", FwtArgs::File}},
    {14, {"Selected file has incorrect checksum (%s)!", FwtArgs::File}},
    {15, {"Selected file has invalid data (%s)!", FwtArgs::File}},
    {35, {"Incorrect input data file for HBA %u (%s)!", FwtArgs::HbaRaw}},
    {80, {"Specified HBA serial number is invalid (HBA %u)!", FwtArgs::Instance}},
    {115, {"Unable to allocate memory!", FwtArgs::None}},
    {194, {"Unable to find template file for HBA %u (%s)!", FwtArgs::HbaRaw}},
    {354, {"Incorrect input data file for HBA %u (%s)!", FwtArgs::HbaRaw}},
    {12, {nullptr, FwtArgs::None}},
};

} // namespace

ZC_EXPORT void PreserveDCBXMACData(uint8_t *destination, const uint8_t *source)
{
    if (destination != nullptr && source != nullptr)
        memcpy(destination + kMacOffset, source + kMacOffset, 8);
}

ZC_EXPORT uint32_t UpdateV9MAdapterDCBXConfigFromFile(CoreDevice *dev, const char *path, uint8_t *buffer,
                                                      uint32_t region, uint32_t size)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    // Only the two ports' regions, each within its 1 KiB section.
    if (buffer == nullptr || (region != 0x76 && region != 0x85) || size > DCBX_SECTION) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DCBX region 0x%x of 0x%x bytes refused", region, size);
        return EPORT_ERR_UPDATE;
    }
    FwtBuffer work;
    uint32_t rc = dcbx_stage_region(dev, region, size, buffer, work);
    if (rc != 0)
        return rc;
    uint32_t start = eport_section_start(region);
    uint8_t as_read[DCBX_SECTION] = {0};
    memcpy(as_read, buffer + start, size);
    rc = UpdateV9MEPortParametersBuffer(dev, path, buffer, size, region);
    PreserveDCBXMACData(buffer + start, as_read);
    if (rc != 0)
        return rc;
    // The kept MAC data belongs in the section's checksum.
    dcbx_store_section_checksum(buffer, start);
    return dcbx_write_back(dev, region, buffer, work);
}

ZC_EXPORT uint32_t UpdateV9MDCBXParametersFromDatFile(CoreDevice *dev, const char *path, uint8_t *buffer,
                                                      uint32_t region)
{
    if (dev == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return MPI_ERR_KIND;
    }
    uint32_t rc = dcbx_port_refusal(dev, v9m_kind(dev));
    if (rc != 0)
        return rc;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0)
        return EPORT_ERR_UPDATE;
    if (path == nullptr)
        return MPI_ERR_OPEN;
    rc = fwt_check_file_quiet(path);
    if (rc != 0)
        return rc;
    return UpdateV9MAdapterDCBXConfigFromFile(dev, path, buffer, region, size);
}

ZC_EXPORT uint32_t PDWKUpdateDCBXParametersFromFileToV9MHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    MpiWriteLock lock;
    if (dev == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return DCBX_ERR_V9M;
    }
    if (isVirtualPortHBA(dev) != 0 || family != kV9MFamily || !v9m_kind(dev))
        return DCBX_ERR_V9M;
    FwtBuffer buffer;
    if (!buffer.alloc(EPORT_BUFFER)) {
        fwt_show("Unable to allocate memory!", true);
        return MPI_ERR_NO_MEMORY;
    }
    fwt_print(fwt_format("Updating Eport Parameters of HBA %u - %s...", dev->DeviceInstance,
                         fwt_raw_model(dev).c_str()));
    // Port 1's region only after port 0's went in.
    uint32_t rc = UpdateV9MDCBXParametersFromDatFile(dev, path, buffer.data, 0x76);
    bool reboot = rc == MPI_REBOOT;
    if (mpi_done(rc)) {
        rc = UpdateV9MDCBXParametersFromDatFile(dev, path, buffer.data, 0x85);
        reboot = reboot || rc == MPI_REBOOT;
    }
    if (mpi_done(rc)) {
        fwt_show("Success", false, 1);
        return reboot ? MPI_REBOOT : 0;
    }
    bool listed = false;
    std::string text = fwt_outcome(rc, dev, path, kTexts, {"Unable to update EPort config data of HBA %u (%s)",
                                                           FwtArgs::HbaRaw},
                                   &listed);
    fwt_show(text, true);
    return listed ? rc : EPORT_ERR_UPDATE;
}

ZC_EXPORT uint32_t PDWKUpdateDCBXParametersFromFileToAllV9MHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    uint32_t rc = mpi_list_and_file_checks(path, DCBX_ERR_V9M);
    if (rc != 0)
        return rc;
    // Only the V9M adapters the filter names.
    return mpi_update_listed([&](const CoreDevice *dev) { return family == kV9MFamily && v9m_kind(dev); }, ssdid,
                             [&](CoreDevice *dev) { return PDWKUpdateDCBXParametersFromFileToV9MHBAPort(dev, path, family); },
                             DCBX_ERR_V9M);
}

ZC_EXPORT uint32_t PDWKUpdateDCBXParametersFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    uint32_t rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    if (dev == nullptr || isVirtualPortHBA(dev) != 0) {
        fwt_print(kFwtNoAdapter);
        return DCBX_ERR_V9M;
    }
    return family == kV9MFamily ? PDWKUpdateDCBXParametersFromFileToV9MHBAPort(dev, path, family) : 0;
}

ZC_EXPORT uint32_t PDWKUpdateDCBXParametersFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    uint32_t rc = mpi_list_and_file_checks(path, MPI_ERR_NO_DEVICE);
    if (rc != 0)
        return rc;
    return family == kV9MFamily ? PDWKUpdateDCBXParametersFromFileToAllV9MHBAs(path, family, ssdid) : 0;
}
