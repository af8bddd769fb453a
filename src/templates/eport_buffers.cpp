// The E-port (DCBX) parameter buffers: a parameter file applied to the
// 4,096-byte work buffer that holds the four 1 KiB DCBX sections side by
// side, writing from the section of the region being updated on, and that
// section's checksum stored.
#include <string.h>

#include "fwarea_internal.h"
#include "mpi_internal.h"

namespace {

struct Section {
    uint32_t region;
    uint32_t start;
    uint32_t signature_index;
};

const Section kSections[] = {
    {0x76, 0, 1},
    {0x85, 1024, 2},
    {0xA7, 2048, 3},
    {0xA8, 3072, 4},
};

Section section_of(uint32_t region)
{
    for (const Section &s : kSections)
        if (s.region == region)
            return s;
    return kSections[0];
}

uint32_t apply(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size, uint32_t region, MpiPass pass)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (buffer == nullptr)
        return MPI_ERR_INVALID;
    Section s = section_of(region);
    WEXOLogMessage(CORE_MSG_DEBUG, "E-port parameters of HBA %u: region 0x%x size 0x%x file %s", dev->DeviceInstance,
                   region, size, path != nullptr ? path : "(null)");
    MpiPassJob job{pass, buffer, EPORT_BUFFER, 0, 0, s.signature_index};
    if (!mpi_adapter_ids(dev, &job.ssvid, &job.ssdid))
        return MPI_ERR_NO_DEVICE;
    uint32_t fsize = 0;
    uint32_t rc = getFileSize(path, &fsize);
    if (rc != 0)
        return rc;
    FILE *f = nullptr;
    rc = fw_open_measured(path, fsize != 0 ? fsize : 1, &f);
    if (rc != 0)
        return rc;
    mpi_clear_flags();
    rc = mpi_read_pass(f, job);
    fclose(f);
    if (rc != 0)
        return rc;
    // Stored whether or not writing started.
    dcbx_store_section_checksum(buffer, s.start);
    return mpi_signature_seen() ? 0 : MPI_ERR_SIGNATURE;
}

} // namespace

ZC_EXPORT uint32_t UpdatePometEPortParametersBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                    uint32_t size, uint32_t region)
{
    return apply(dev, path, buffer, size, region, MpiPass::EPortPomet);
}

ZC_EXPORT uint32_t UpdateV9MEPortParametersBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer,
                                                  uint32_t size, uint32_t region)
{
    return apply(dev, path, buffer, size, region, MpiPass::EPortV9M);
}

uint32_t eport_section_start(uint32_t region) { return section_of(region).start; }

uint32_t dcbx_stage_region(const CoreDevice *dev, uint32_t region, uint32_t size, uint8_t *buffer, FwtBuffer &work)
{
    if (size > DCBX_SECTION)
        return EPORT_ERR_UPDATE;
    if (!work.alloc(size))
        return MPI_ERR_NO_MEMORY;
    SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, work.data, size, region);
    if (st != SD_OK)
        return st;
    memcpy(buffer + eport_section_start(region), work.data, size);
    return 0;
}

uint32_t dcbx_write_back(const CoreDevice *dev, uint32_t region, const uint8_t *buffer, FwtBuffer &work)
{
    memcpy(work.data, buffer + eport_section_start(region), work.size);
    SDStatus st = AppUpdateOptionRomEx2(dev, work.data, region, work.size, 1);
    return st == SD_ERR_NOT_ACTIVATED ? MPI_REBOOT : st;
}
