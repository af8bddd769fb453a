// The MPI configuration table of the early converged family (region 0x41):
// saved to a ".dat" data file, written back from one on one adapter or on
// all of them, and its version kept for the information displays.
#include <string.h>

#include <mutex>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../flashimage/ilt.h"
#include "../flashupdate/flashupdate.h"
#include "../inventory/inventory.h"
#include "fwtables.h"
#include "mpi_internal.h"

namespace {

MpiCfgVersion *g_version = nullptr;

MpiCfgVersion *version_record()
{
    if (g_version == nullptr)
        g_version = static_cast<MpiCfgVersion *>(CoreZMalloc(sizeof(MpiCfgVersion)));
    return g_version;
}

const char *template_name(uint32_t kind)
{
    if (kind == 15)
        return "mpicfg1.dat";
    return kind == 17 ? "v9mcfg1.dat" : "pometcfg1.dat";
}

const char *const kDone = "Successful, please reboot for the change to take effect.";
const char *const kRetrieve = "Unable to retrieve firmware area data of this HBA %u (%s)!";

// The status texts of the save and the updates beside the common ones.
const FwtOutcome kOwnTexts[] = {
    {35, {"Incorrect MPI config file for HBA %u (%s)!", FwtArgs::Hba}},
    {194, {"Unable to find Mpi config template file for HBA %u (%s)!", FwtArgs::Hba}},
    {5, {nullptr, FwtArgs::None}},  {6, {nullptr, FwtArgs::None}},   {12, {nullptr, FwtArgs::None}},
    {14, {nullptr, FwtArgs::None}}, {80, {nullptr, FwtArgs::None}},  {354, {nullptr, FwtArgs::None}},
};

// The save's text for every other status, with the output file's name.
const FwtMessage kSaveFailed = {"Unable to save MPI config settings of HBA %u (%s)!", FwtArgs::InstanceFile};

std::string save_text(uint32_t rc, const CoreDevice *dev, const char *path)
{
    return fwt_outcome(rc, dev, path, kOwnTexts, kSaveFailed);
}

std::string update_text(uint32_t rc, const CoreDevice *dev, const char *path)
{
    return fwt_outcome(rc, dev, path, kOwnTexts, {"Unable to read file %s (Read error) !", FwtArgs::File});
}

void store_version(const uint8_t *image, uint32_t size, uint8_t *to)
{
    MpiCfgParamsHeader h;
    GetMpiCfgParamsHeader(&h, image, size);
    PrintMpiCfgParamsHeaderInfo(h);
    to[0] = image[0x1E];
    to[1] = image[0x1D];
    to[2] = image[0x1C];
}

// One adapter's region written from the data file, with its report: in
// the HBA element of the device for the all-adapter pass.
uint32_t update_region(CoreDevice *dev, uint32_t region, const char *path, bool in_pass)
{
    auto show = [&](const std::string &text, bool failure) {
        if (in_pass)
            fwt_show_in_hba(dev, text, failure);
        else
            fwt_show(text, failure, failure ? 0 : 1);
    };
    MpiWriteLock lock;
    FwtBuffer image;
    uint32_t rc = mpi_read_region(dev, region, image, in_pass);
    if (rc != 0) {
        show(rc == MPI_ERR_NO_MEMORY ? "Unable to allocate memory!" : fwt_fill({kRetrieve, FwtArgs::Hba}, dev, path),
             true);
        return rc;
    }
    rc = updateMpiBuffer(dev, path, image.data, image.size, region);
    if (rc != 0) {
        show(update_text(rc, dev, path), true);
        return rc;
    }
    fwt_print(fwt_format("Updating MPI config table of HBA %u - %s...", dev->DeviceInstance, fwt_model(dev).c_str()));
    // The region's own size, never more than the image holds.
    SDStatus st = AppUpdateOptionRomEx2(dev, image.data, region, image.size, 0);
    if (st == SD_OK || st == SD_ERR_NOT_ACTIVATED) {
        show(kDone, false);
        return st == SD_OK ? 0 : MPI_REBOOT;
    }
    show(fwt_write_failure("Mpi Config Table", dev, st), true);
    return MPI_ERR_UPDATE;
}

std::string check_file_text(uint32_t rc, const char *path)
{
    const char *p = path != nullptr ? path : "";
    return rc == 1 ? fwt_format("Unable to open file '%s' for reading!", p)
                   : fwt_format("Selected file (%s) appears to be corrupted!", p);
}

} // namespace

uint32_t mpi_read_region(const CoreDevice *dev, uint32_t region, FwtBuffer &image, bool whole_read)
{
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    if (!image.alloc(size))
        return MPI_ERR_NO_MEMORY;
    if (whole_read) {
        uint32_t got = size;
        rc = GetOptionROMRegionData(dev, image.data, region, &got);
        return rc == 0 && got != size ? FWT_ERR_REGION_READ : rc;
    }
    return getHBAOptionROMInfos(dev, image.data, region, image.size);
}

uint32_t mpi_table_checks(const CoreDevice *dev)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (isAdapterSupported(dev, nullptr) == 0)
        return MPI_ERR_NOT_SUPPORTED;
    return CoreGetKZPType(dev) == 15 ? 0 : MPI_ERR_KIND;
}

ZC_EXPORT uint32_t FindMpiTemplateDir(char *path, uint32_t, uint32_t, uint32_t kind)
{
    if (path == nullptr)
        return MPI_ERR_NO_TEMPLATE;
    char dir[256] = {0};
    WEXOGetInstallationDir(dir, sizeof dir);
    int n = snprintf(path, 256, "%s/%s/%s", dir, "data", template_name(kind));
    WEXOLogMessage(CORE_MSG_DEBUG, "FindMpiTemplateDir: template file=%s", path);
    if (n <= 0 || n >= 256)
        return MPI_ERR_NO_TEMPLATE;
    FILE *f = core_open_request_file(path);
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "FindMpiTemplateDir: Missing template file (%s)", path);
        return MPI_ERR_NO_TEMPLATE;
    }
    fclose(f);
    return 0;
}

ZC_EXPORT const uint8_t *GetMpiCfgVersion(void) { return reinterpret_cast<const uint8_t *>(g_version); }

ZC_EXPORT void FreeMpiCfgVersion(void)
{
    if (g_version != nullptr)
        CoreFree(g_version);
    g_version = nullptr;
}

ZC_EXPORT uint32_t GetMpiCfgVersionFromBuffer(const uint8_t *image, uint32_t which)
{
    MpiCfgVersion *v = version_record();
    if (v == nullptr)
        return MPI_ERR_NO_MEMORY;
    if (image != nullptr)
        store_version(image, 32, which == 0 ? v->Adapter : v->File);
    return 0;
}

ZC_EXPORT uint32_t RetrieveMpiCfgFileVersion(const CoreDevice *dev, const uint8_t *, uint32_t which)
{
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    MpiCfgVersion *v = version_record();
    if (v == nullptr)
        return MPI_ERR_NO_MEMORY;
    const uint8_t *b = which == 0 ? v->Adapter : v->File;
    WEXOLogMessage(CORE_MSG_DEBUG, "RetrieveMpiCfgFileVersion: HBA %u %s version %d.%02d.%02d", dev->DeviceInstance,
                   which == 0 ? "adapter" : "file", b[0], b[1], b[2]);
    return 0;
}

namespace {

uint32_t save_mpi_data(CoreDevice *dev, const char *path, bool *output_refused)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    uint32_t rc = mpi_table_checks(dev);
    if (rc != 0)
        return rc;
    uint32_t ssvid = 0, ssdid = 0;
    if (!mpi_adapter_ids(dev, &ssvid, &ssdid))
        return MPI_ERR_NO_DEVICE;
    FwtBuffer image;
    rc = mpi_read_region(dev, MPI_REGION, image, false);
    if (rc != 0)
        return rc;
    char tmpl[256] = {0};
    if (FindMpiTemplateDir(tmpl, ssdid, ssvid, 15) != 0)
        return MPI_ERR_NO_TEMPLATE;
    if (image.size < 32)
        return MPI_ERR_INVALID;
    GetMpiCfgVersionFromBuffer(image.data, 0);
    if (RetrieveMpiCfgFileVersion(dev, image.data, 0) != 0)
        return MPI_ERR_NO_VERSION_FILE;
    rc = ValidateMpiBufferForSaveToFileOperation(dev, tmpl, image.data, image.size, MPI_REGION);
    if (rc != 0)
        return rc;
    fwt_print(fwt_format("Saving current MPI config table of HBA %u - %s to %s...", dev->DeviceInstance,
                         fwt_model(dev).c_str(), path != nullptr ? path : ""));
    return mpi_write_file(image.data, image.size, tmpl, path, output_refused);
}

} // namespace

ZC_EXPORT uint32_t SaveMpiDataToFile(CoreDevice *dev, const char *path) { return save_mpi_data(dev, path, nullptr); }

ZC_EXPORT uint32_t SaveAdapterMpiCfgToDatFile(CoreDevice *dev, const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr) {
        fwt_show(kFwtNoHba, true);
        return MPI_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        fwt_show(fwt_virtual_text(dev, kFwtIgnoredVirtual), true);
        return MPI_ERR_VIRTUAL;
    }
    if (isWandrelHBA(dev) == 0) {
        fwt_show(fwt_fill({"Option is unsupported with HBA %u (%s)!", FwtArgs::Hba}, dev, path), true);
        return MPI_ERR_NOT_SUPPORTED;
    }
    bool output_refused = false;
    uint32_t rc = save_mpi_data(dev, path, &output_refused);
    if (rc != 0) {
        // Status 1 names the template; an output file that cannot be made
        // (a save never overwrites) takes the save's own failure text.
        fwt_show(output_refused ? fwt_fill(kSaveFailed, dev, path) : save_text(rc, dev, path), true);
        return rc;
    }
    const uint8_t *v = g_version != nullptr ? g_version->Adapter : nullptr;
    fwt_show(fwt_format("Mpi Configuration %d.%02d.%02d of HBA %u saved successfully.", v != nullptr ? v[0] : 0,
                        v != nullptr ? v[1] : 0, v != nullptr ? v[2] : 0, dev->DeviceInstance),
             false);
    return 0;
}

ZC_EXPORT uint32_t UpdateAdapterMpiCfgFromDatFile(CoreDevice *dev, const char *path)
{
    MpiWriteLock lock;
    uint32_t rc = fwt_refusal(dev, kFwtNoAdapter, kFwtOptionVirtual, CoreGetKZPType(dev) == 15, true);
    if (rc != 0)
        return rc;
    rc = fwt_check_file(path);
    if (rc != 0)
        return rc;
    return update_region(dev, MPI_REGION, path, false);
}

ZC_EXPORT uint32_t UpdateAllAdaptersWithMpiCfgFile(uint32_t region, const char *path)
{
    MpiWriteLock lock;
    if (bXmlOutPut != 0)
        XML_EmitMainHeader();
    struct Foot {
        ~Foot()
        {
            if (bXmlOutPut != 0)
                XML_EmitMainFooter();
        }
    } foot;
    uint32_t rc = fwt_check_file_quiet(path);
    if (rc != 0) {
        if (bXmlOutPut != 0)
            fwt_show_in_hba(nullptr, check_file_text(rc, path), true);
        else
            fwt_print(check_file_text(rc, path));
        return rc;
    }
    WexoDeviceList *list = GetMyDeviceList();
    uint32_t last = MPI_ERR_NO_DEVICE;
    for (CoreDevice *dev = list != nullptr ? list->DeviceHead : nullptr; dev != nullptr; dev = dev->Next) {
        if (isVirtualPortHBA(dev) != 0)
            continue;
        if (CoreGetKZPType(dev) != 15) {
            fwt_show_in_hba(dev,
                            fwt_fill({"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::Hba},
                                     dev, path),
                            true);
            continue;
        }
        // Each adapter once, through the port its flash is written by.
        uint32_t status = CheckAdapterFlashUpdateStatus(dev, 0);
        if (status != 1 && status != 3)
            continue;
        last = update_region(dev, region, path, true);
    }
    return last;
}

ZC_EXPORT uint32_t GetMpiCfgVersionFromAdapter(CoreDevice *dev)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (CoreGetKZPType(dev) != 15)
        return MPI_ERR_KIND;
    FwtBuffer image;
    uint32_t rc = mpi_read_region(dev, MPI_REGION, image, false);
    if (rc != 0)
        return rc;
    if (image.size < 32)
        return MPI_ERR_INVALID;
    GetMpiCfgVersionFromBuffer(image.data, 0);
    return RetrieveMpiCfgFileVersion(dev, image.data, 0) == 0 ? 0 : MPI_ERR_NO_VERSION_ADAPTER;
}

ZC_EXPORT uint32_t GetMpiCfgVersionFromFile(CoreDevice *dev, const char *path)
{
    std::lock_guard<std::recursive_mutex> lock(mpi_state_lock());
    if (dev == nullptr)
        return MPI_ERR_NO_DEVICE;
    if (path == nullptr)
        return MPI_ERR_OPEN;
    if (CoreGetKZPType(dev) != 15)
        return MPI_ERR_KIND;
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, MPI_REGION, &size);
    if (rc != 0)
        return rc;
    rc = PopulateMpiBufferReadFromFile(dev, MPI_REGION, size, path);
    if (rc != 0)
        return rc;
    const uint8_t *image = GetMpiBufferReadFromFile();
    GetMpiCfgVersionFromBuffer(image, 1);
    rc = RetrieveMpiCfgFileVersion(dev, image, 1) == 0 ? 0 : MPI_ERR_NO_VERSION_FILE;
    FreeMpiBufferReadFromFile();
    return rc;
}

namespace {

void print_version(const void *any, const char *title, bool adapter)
{
    if (any == nullptr)
        return;
    tavpPrint(title);
    if (g_version == nullptr) {
        tavpPrint("\t    Current Version: N/A");
        return;
    }
    const uint8_t *v = adapter ? g_version->Adapter : g_version->File;
    tavpPrint(fwt_format("\t    Current Version: %d.%02d.%02d", v[0], v[1], v[2]).c_str());
}

} // namespace

ZC_EXPORT void PrintMpiCfgVersionFromAdapter(const void *any)
{
    print_version(any, "\n    MPI Config Table (CNA ): ", true);
}

ZC_EXPORT void PrintMpiCfgFileVersionFromFile(const void *any)
{
    print_version(any, "\n    MPI Config Table (File): ", false);
}

ZC_EXPORT int32_t CompareMpiCfgVersion(void)
{
    if (g_version == nullptr)
        return 0;
    const uint8_t *a = g_version->Adapter, *f = g_version->File;
    // Texts, as the versions have always been compared: 1.10.0 before 1.9.0.
    std::string file = fwt_format("%d.%d.%d", f[0], f[1], f[2]);
    std::string adapter = fwt_format("%d.%d.%d", a[0], a[1], a[2]);
    return strcmp(file.c_str(), adapter.c_str());
}

ZC_EXPORT uint32_t PreserveMpiData(void) { return 0; }
