// The E-port (DCBX) regions of the Pomet and Drune converged adapters
// (0x76, 0x85, 0xA7, 0xA8) written from a parameter file: one region, the
// four regions of a port, or every matching adapter, and the
// manufacturing dispatchers by family code.
#include <string.h>

#include <mutex>

#include "../flashupdate/flashupdate.h"
#include "fwtables.h"
#include "mpi_internal.h"


namespace {

const uint32_t kRegions[] = {0x76, 0x85, 0xA7, 0xA8};

struct Family {
    uint32_t code;
    bool (*kind_ok)(uint32_t kind);
    uint32_t (*port_update)(CoreDevice *, const char *, uint8_t *, uint32_t);
};

bool pomet_kind(uint32_t k) { return k == 21 || k == 24; }
bool drune_kind(uint32_t k) { return k == 26; }

const Family kPomet = {3, pomet_kind, UpdatePometAdapterEPortsConfig};
const Family kDrune = {6, drune_kind, UpdateDruneAdapterEPortsConfig};

uint32_t checked_port(CoreDevice *dev, const char *path, uint8_t *staging, uint32_t region, const Family &f)
{
    if (path == nullptr)
        return MPI_ERR_OPEN;
    uint32_t rc = fwt_check_file_quiet(path);
    if (rc != 0)
        return rc;
    if (dev == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return MPI_ERR_NO_DEVICE;
    }
    rc = dcbx_port_refusal(dev, f.kind_ok(CoreGetKZPType(dev)));
    if (rc != 0)
        return rc;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, region, &size) != 0)
        return EPORT_ERR_UPDATE;
    return UpdatePometAdapterEportConfigFromFile(dev, path, staging, region, size);
}

const FwtOutcome kPortTexts[] = {
    {1, {"Unable to open file '%s' for reading!", FwtArgs::File}},
    {2, {"Unable to read file %s (Read error) !", FwtArgs::File}},
    {11, {"Incorrect file for HBA %u (%s) (ssvid or ssvid)!", FwtArgs::Hba}},
    {13, {"Selected file (%s) appears to be corrupted!", FwtArgs::File}},
    {15, {"Selected file has invalid data (%s)!", FwtArgs::File}},
    {35, {"Incorrect input data file for HBA %u (%s)!", FwtArgs::Hba}},
    {115, {"Unable to allocate memory!", FwtArgs::None}},
};

bool listed(uint32_t rc)
{
    for (const FwtOutcome &o : kPortTexts)
        if (o.status == rc)
            return true;
    return false;
}

// The four regions of one port, stopping at the first that fails.
uint32_t update_port(CoreDevice *dev, const char *path, uint32_t family, const Family &f)
{
    MpiWriteLock lock;
    if (dev == nullptr) {
        fwt_show(kFwtNoAdapter, true);
        return EPORT_ERR_UPDATE;
    }
    if (isVirtualPortHBA(dev) != 0 || family != f.code || !f.kind_ok(CoreGetKZPType(dev)))
        return EPORT_ERR_UPDATE;
    FwtBuffer staging;
    if (!staging.alloc(EPORT_BUFFER)) {
        fwt_show("Unable to allocate memory!", true);
        return MPI_ERR_NO_MEMORY;
    }
    fwt_print(fwt_format("Updating Eport Parameters of HBA instance %u - %s...", dev->DeviceInstance,
                         fwt_raw_model(dev).c_str()));
    uint32_t rc = 0;
    bool reboot = false;
    for (uint32_t region : kRegions) {
        rc = f.port_update(dev, path, staging.data, region);
        if (!mpi_done(rc))
            break;
        reboot = reboot || rc == MPI_REBOOT;
        rc = 0;
    }
    if (rc == 0) {
        fwt_show("Success", false, 1);
        return reboot ? MPI_REBOOT : 0;
    }
    if (!listed(rc)) {
        fwt_show(fwt_fill({"Unable to update EPort config data of HBA %u (%s)!", FwtArgs::Hba}, dev, path), true);
        return EPORT_ERR_UPDATE;
    }
    fwt_show(fwt_outcome(rc, dev, path, kPortTexts, {"", FwtArgs::None}), true);
    return rc;
}

uint32_t update_all(const char *path, uint32_t family, uint32_t ssdid, const Family &f)
{
    uint32_t rc = mpi_list_and_file_checks(path, MPI_ERR_NO_DEVICE);
    if (rc != 0)
        return rc;
    return mpi_update_listed(
        [&](const CoreDevice *dev) { return family == f.code && f.kind_ok(CoreGetKZPType(dev)); }, ssdid,
        [&](CoreDevice *dev) { return update_port(dev, path, family, f); }, EPORT_ERR_UPDATE);
}

} // namespace

uint32_t dcbx_port_refusal(const CoreDevice *dev, bool kind_ok)
{
    if (isVirtualPortHBA(dev) != 0) {
        fwt_show(fwt_virtual_text(dev, kFwtOptionVirtual), true);
        return MPI_ERR_VIRTUAL;
    }
    if (!kind_ok) {
        fwt_show(fwt_fill({"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::HbaRaw}, dev,
                          nullptr),
                 true);
        return MPI_ERR_KIND;
    }
    return 0;
}

uint32_t mpi_list_and_file_checks(const char *path, uint32_t no_device)
{
    WexoDeviceList *list = GetMyDeviceList();
    if (list == nullptr || list->DeviceHead == nullptr) {
        fwt_print(kFwtNoHba);
        return no_device;
    }
    return fwt_check_file(path);
}

uint32_t mpi_update_listed(const std::function<bool(const CoreDevice *)> &match, uint32_t ssdid,
                           const std::function<uint32_t(CoreDevice *)> &update, uint32_t failure)
{
    WexoDeviceList *list = GetMyDeviceList();
    uint32_t last = 0, failed = 0;
    for (CoreDevice *dev = list != nullptr ? list->DeviceHead : nullptr; dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0 || !match(dev))
            continue;
        if (ssdid != 0xFFFFu && dev->DeviceChipProperty.SubSystemId != ssdid)
            continue;
        // Each adapter once, through the port its flash is written by.
        uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
        if (status != 1 && status != 3)
            continue;
        last = update(dev);
        if (!mpi_done(last))
            failed++;
    }
    return failed != 0 ? failure : last;
}

ZC_EXPORT uint32_t UpdatePometAdapterEportConfigFromFile(CoreDevice *dev, const char *path, uint8_t *staging,
                                                         uint32_t region, uint32_t size)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (staging == nullptr)
        return EPORT_ERR_UPDATE;
    // A region must fit its 1 KiB section of the staging buffer.
    FwtBuffer work;
    uint32_t rc = dcbx_stage_region(dev, region, size, staging, work);
    if (rc != 0)
        return rc;
    rc = UpdatePometEPortParametersBuffer(dev, path, staging, size, region);
    if (rc != 0)
        return rc;
    return dcbx_write_back(dev, region, staging, work);
}

ZC_EXPORT uint32_t UpdatePometAdapterEPortsConfig(CoreDevice *dev, const char *path, uint8_t *staging,
                                                  uint32_t region)
{
    return checked_port(dev, path, staging, region, kPomet);
}

ZC_EXPORT uint32_t UpdateDruneAdapterEPortsConfig(CoreDevice *dev, const char *path, uint8_t *staging,
                                                  uint32_t region)
{
    return checked_port(dev, path, staging, region, kDrune);
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToPometHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    return update_port(dev, path, family, kPomet);
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToDruneHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    return update_port(dev, path, family, kDrune);
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToAllPometHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    return update_all(path, family, ssdid, kPomet);
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToAllDruneHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    return update_all(path, family, ssdid, kDrune);
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToHBAPort(CoreDevice *dev, const char *path, uint32_t family)
{
    uint32_t rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    if (dev == nullptr || isVirtualPortHBA(dev) != 0) {
        fwt_print(kFwtNoAdapter);
        return EPORT_ERR_UPDATE;
    }
    if (family == kPomet.code)
        return update_port(dev, path, family, kPomet);
    if (family == kDrune.code)
        return update_port(dev, path, family, kDrune);
    return 0;
}

ZC_EXPORT uint32_t PDWKUpdateEportParamsFromFileToAllHBAs(const char *path, uint32_t family, uint32_t ssdid)
{
    uint32_t rc = mpi_list_and_file_checks(path, MPI_ERR_NO_DEVICE);
    if (rc != 0)
        return rc;
    if (family == kPomet.code)
        return update_all(path, family, ssdid, kPomet);
    if (family == kDrune.code)
        return update_all(path, family, ssdid, kDrune);
    return 0;
}
