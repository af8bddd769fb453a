// Whole-region manufacturing updates: a binary file copied over the start
// of any flash region the adapter's layout lists, and the flash layout
// table (region 0x1C) rebuilt from a .dat file and sealed with its 16-bit
// checksum.
#include "mfg_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/reqfile.h"
#include "../templates/templates.h"
#include "read_scope.h"

namespace {

const uint32_t kLayoutRegion = 0x1C;

// The binary update's texts and failure code by region.
struct BinaryRegion {
    uint32_t region;
    const char *what; // of "Updating %s of HBA instance ..." and "Unable to update %s of HBA ..."
    uint32_t failure;
};
const BinaryRegion kBinaryRegions[] = {
    {0xB1, "reset sequence", 1400},
    {0xA3, "mini-dump templates", 1500},
    {0xD2, "PEP Soft ROM", 212},
};

const BinaryRegion *binary_region(uint32_t region)
{
    for (const BinaryRegion &r : kBinaryRegions)
        if (r.region == region)
            return &r;
    return nullptr;
}

uint32_t binary_failure(uint32_t region)
{
    const BinaryRegion *r = binary_region(region);
    return r != nullptr ? r->failure : 1202;
}

std::string binary_fail_text(uint32_t region, const CoreDevice *dev)
{
    const BinaryRegion *r = binary_region(region);
    std::string model = cli_xml::cleaned_model_text(dev);
    if (r != nullptr)
        return MfgFormat("Unable to update %s of HBA %u (%s)", r->what, dev->DeviceInstance, model.c_str());
    return MfgFormat("Unable to update flash region 0x%x of HBA %u (%s)", region, dev->DeviceInstance, model.c_str());
}

// The whole binary file: 0, 2 not opened, 6 shorter than it measured.
uint32_t read_binary(const char *path, uint32_t expected, std::vector<uint8_t> &out)
{
    int fd = core_open_request_fd(path);
    if (fd < 0)
        return 2;
    if (!MfgAlloc(out, expected)) {
        close(fd);
        return 2;
    }
    size_t got = 0;
    while (got < expected) {
        ssize_t n = read(fd, out.data() + got, expected - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    return got < expected ? 6 : 0;
}

const MfgFit kBinaryFits[] = {
    {3, MfgChips(21, 24), MFG_FIT_PORT | MFG_FIT_WALK},
    {7, MfgChips(25), MFG_FIT_PORT | MFG_FIT_WALK},
    {9, MfgChips(27), MFG_FIT_PORT | MFG_FIT_WALK},
};
bool binary_fits(const CoreDevice *dev, uint32_t hba_type)
{
    uint32_t kind = CoreGetKZPType(dev);
    for (const MfgFit &f : kBinaryFits)
        if (f.hba_type == hba_type && kind < 32 && (f.chips & (1u << kind)) != 0)
            return true;
    return false;
}

uint32_t binary_work(const CoreDevice *dev, const MfgArgs &a)
{
    return PDWKUpdateFromBinaryFileToHBAPort(dev, a.path, a.param, a.hba_type);
}

const MfgFamily kBinaryFamily[] = {
    {"PDWKUpdateFromBinaryFileToAllHBAs", kBinaryFits, 3, binary_work, nullptr, 1202, 8, 0},
};

// The flash layout table of either family; `v9m` picks the V9M form.
uint32_t update_layout(const CoreDevice *dev, const char *path, bool v9m)
{
    const MfgGate gate = {v9m ? MfgChips(16, 17, 18) : MfgChips(21, 24, 25, 27), true, false, false, true};
    uint32_t rc = MfgCheckPort(dev, gate, path);
    if (rc != 0)
        return rc;
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    MfgRegionLock lock(dev);
    uint32_t size = 0;
    std::vector<uint8_t> image;
    rc = MfgReadRegionShown(dev, kLayoutRegion, image, &size, MFG_SHOW_ALLOC | (v9m ? MFG_SHOW_DATA : MFG_SHOW_SIZE),
                            model);
    if (rc != 0)
        return rc;
    rc = updateFlashLayoutTableBuffer(dev, path, image.data(), size, kLayoutRegion);
    if (rc != 0) {
        MfgShow(MfgReaderText(rc, dev, path));
        return rc;
    }
    MfgProgress(MfgFormat("Updating flash layout table of HBA instance %u (%s)...", n, model.c_str()));
    return MfgWriteRegion(dev, image, kLayoutRegion, 1805, "Flash Layout Table", "Success");
}

uint32_t layout_pomet(const CoreDevice *dev, const MfgArgs &a) { return UpdatePometFlashLayoutTableFromDatFile(dev, a.path); }
uint32_t layout_v9m(const CoreDevice *dev, const MfgArgs &a) { return UpdateV9MFlashLayoutTableFromDatFile(dev, a.path); }
uint32_t layout_none(const CoreDevice *, const MfgArgs &) { return 1805; }

const uint32_t kPortUses = MFG_FIT_PORT | MFG_FIT_WALK | MFG_FIT_DISPATCH;
const MfgFit kLayoutV9MFits[] = {{2, MfgChips(16, 17, 18), MFG_FIT_ALL}};
const MfgFit kLayoutPometFits[] = {
    {3, MfgChips(21, 24), MFG_FIT_ALL},
    {7, MfgChips(25), kPortUses},
    {8, MfgChips(25), kPortUses},
    {9, MfgChips(27), kPortUses},
};
// The Drune family has no flash layout table update: its entry refuses.
const MfgFit kLayoutDruneFits[] = {{6, MfgChips(26), MFG_FIT_WALK | MFG_FIT_DISPATCH | MFG_FIT_ALL_DISPATCH}};
const MfgFamily kLayoutFamilies[] = {
    {"PDWKUpdateFlashLayoutTableFromFileToAllV9MHBAs", kLayoutV9MFits, 1, layout_v9m, nullptr, 1805, 8, 0},
    {"PDWKUpdateFlashLayoutTableFromFileToAllPometHBAs", kLayoutPometFits, 4, layout_pomet, nullptr, 1805, 8, 0},
    {"PDWKUpdateFlashLayoutTableFromFileToAllDruneHBAs", kLayoutDruneFits, 1, layout_none, nullptr, 1805, 8, 0},
};
const MfgArea kLayoutArea = {kLayoutFamilies, 3, 360, 8, 8, 8,
                             MFG_AREA_FILE_CHECK | MFG_AREA_PORT_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK |
                                 MFG_AREA_UNKNOWN_MSG};
enum { V9M, POMET, DRUNE };

} // namespace

ZC_EXPORT uint32_t PDWKUpdateFromBinaryFileToHBAPort(const CoreDevice *dev, const char *path, uint32_t region,
                                                     uint32_t hba_type)
{
    uint32_t file_size = 0;
    uint32_t rc = getFileSize(path, &file_size);
    if (rc == 1 || rc == 13) {
        MfgCheckFile(path);
        return rc;
    }
    std::vector<uint8_t> file;
    rc = read_binary(path, file_size, file);
    if (rc != 0) {
        tavpPrint(MfgFormat(rc == 2 ? "Unable to open file '%s' for reading!"
                                    : "Selected file (%s) appears to be corrupted!",
                            path)
                      .c_str());
        return rc;
    }
    if (dev == nullptr) {
        tavpPrint("Adapter not found!");
        return 8;
    }
    uint32_t failure = binary_failure(region);
    if (isVirtualPortHBA(dev) != 0 || !binary_fits(dev, hba_type))
        return failure;
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);
    MfgRegionLock lock(dev);
    uint32_t size = 0;
    bool listed = false;
    rc = MfgLayoutRegionSize(dev, region, &size, &listed);
    if (rc == 36)
        tavpPrint(MfgFormat("Unable to read adapter flash layout table of HBA %u (%s)!", n, model.c_str()).c_str());
    if (rc != 0)
        return rc;
    if (!listed || size < 1) {
        WEXOLogMessage(CORE_MSG_DEBUG, "PDWKUpdateFromBinaryFileToHBAPort: region 0x%x not in the flash layout", region);
        tavpPrint(binary_fail_text(region, dev).c_str());
        return 37;
    }
    // The file is copied over the start of the region: it must fit.
    if (file.size() > size) {
        tavpPrint(MfgFormat("Selected file (%s) appears to be corrupted!", path).c_str());
        return 13;
    }
    std::vector<uint8_t> image;
    if (!MfgAlloc(image, size)) {
        tavpPrint("Unable to allocate memory!");
        return 115;
    }
    SDStatus st = SDGetOptionRomEx(dev->DeviceHandle, 0, image.data(), size, region);
    if (st != 0) {
        tavpPrint(MfgFormat("Unable to retrieve current flash region of HBA instance %u (%s). Error = 0x%x (%s)", n,
                            model.c_str(), st, SDGetErrorString(st))
                      .c_str());
        return 1202;
    }
    if (!file.empty())
        memcpy(image.data(), file.data(), file.size());
    const BinaryRegion *r = binary_region(region);
    if (r != nullptr)
        MfgProgress(MfgFormat("Updating %s of HBA instance %u (%s)...", r->what, n, model.c_str()));
    else
        MfgProgress(MfgFormat("Updating flash region 0x%x of HBA instance %u (%s)...", region, n, model.c_str()));
    st = SDUpdateOptionRomEx2(dev->DeviceHandle, 0, image.data(), size, region);
    core_scope_forget();
    rc = MfgWriteStatus(st, failure);
    tavpPrint(rc == failure ? binary_fail_text(region, dev).c_str() : "Success");
    return rc;
}

ZC_EXPORT uint32_t PDWKUpdateFromBinaryFileToAllHBAs(const char *path, uint32_t region, uint32_t hba_type)
{
    MfgArea area = {kBinaryFamily, 1, binary_failure(region), 8, 8, 8,
                    MFG_AREA_FILE_CHECK | MFG_AREA_ADMIT | MFG_AREA_REBOOT_OK};
    return MfgAllDriver(area, 0, {path, hba_type, region}, 0xFFFF);
}

ZC_EXPORT uint32_t UpdatePometFlashLayoutTableFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_layout(dev, path, false);
}

ZC_EXPORT uint32_t UpdateV9MFlashLayoutTableFromDatFile(const CoreDevice *dev, const char *path)
{
    return update_layout(dev, path, true);
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayOutTableFromFileToV9MHBAPort(const CoreDevice *dev, const char *path,
                                                                  uint32_t hba_type)
{
    return MfgPortDriver(kLayoutArea, V9M, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayOutTableFromFileToPometHBAPort(const CoreDevice *dev, const char *path,
                                                                    uint32_t hba_type)
{
    return MfgPortDriver(kLayoutArea, POMET, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayOutTableFromFileToDruneHBAPort(const CoreDevice *dev, const char *path,
                                                                    uint32_t hba_type)
{
    return MfgPortDriver(kLayoutArea, DRUNE, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayOutTableFromFileToHBAPort(const CoreDevice *dev, const char *path,
                                                               uint32_t hba_type)
{
    return MfgPortDispatch(kLayoutArea, dev, {path, hba_type, 0});
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayoutTableFromFileToAllPometHBAs(const char *path, uint32_t hba_type,
                                                                    uint32_t filter)
{
    return MfgAllDriver(kLayoutArea, POMET, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayoutTableFromFileToAllV9MHBAs(const char *path, uint32_t hba_type,
                                                                  uint32_t filter)
{
    return MfgAllDriver(kLayoutArea, V9M, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayoutTableFromFileToAllDruneHBAs(const char *path, uint32_t hba_type,
                                                                    uint32_t filter)
{
    return MfgAllDriver(kLayoutArea, DRUNE, {path, hba_type, 0}, filter);
}

ZC_EXPORT uint32_t PDWKUpdateFlashLayoutTableFromFileToAllHBAs(const char *path, uint32_t hba_type, uint32_t filter)
{
    return MfgAllDispatch(kLayoutArea, {path, hba_type, 0}, filter);
}
