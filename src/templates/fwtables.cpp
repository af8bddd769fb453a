// Helpers of the firmware table saves and updates: region reads through
// the shared region buffer, message texts and the outcome table.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "../flashimage/flashimage.h"
#include "../flashupdate/flashupdate.h"
#include "../flashupdate/fu_internal.h"
#include "fwarea_internal.h"
#include "fwtables.h"

bool fwt_no_tables(uint32_t kind) { return kind == 13 || kind == 17 || kind < 12; }

bool fwt_table_kind(uint32_t kind)
{
    return kind == 12 || kind == 15 || kind == 21 || kind == 24 || kind == 25 || kind == 27;
}

uint32_t fwt_preload_region(CoreDevice *dev)
{
    if (CoreGetKZPType(dev) <= 26)
        return FWT_PRELOAD;
    ActiveRegionsInfo active;
    memset(&active, 0, sizeof active);
    CoreGetActiveRegions(dev, &active);
    return active.ActiveGlobalRegions == 1 ? FWT_PRELOAD : FWT_PRELOAD_2;
}

FwtBuffer::~FwtBuffer()
{
    if (data != nullptr)
        CoreFree(data);
}

bool FwtBuffer::alloc(uint32_t n, uint8_t fill)
{
    if (data != nullptr)
        CoreFree(data);
    data = static_cast<uint8_t *>(CoreZMalloc(n != 0 ? n : 1));
    size = data != nullptr ? n : 0;
    if (data != nullptr && fill != 0)
        memset(data, fill, n);
    return data != nullptr;
}

uint32_t fwt_read_shared(const CoreDevice *dev, uint32_t region, uint32_t *size)
{
    *size = 0;
    uint32_t rsize = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &rsize);
    if (rc != 0)
        return rc;
    // Never a buffer of an earlier region's size.
    FreeOptionRomRegionBuffer();
    g_ptrOptionROMData = static_cast<uint8_t *>(CoreZMalloc(rsize != 0 ? rsize : 1));
    if (g_ptrOptionROMData == nullptr)
        return FWT_ERR_NO_MEMORY;
    uint32_t got = rsize != 0 ? rsize : 1;
    rc = GetOptionROMRegionData(dev, g_ptrOptionROMData, region, &got);
    if (rc == 0 && got != rsize)
        rc = FWT_ERR_REGION_READ; // the region list changed between the two reads
    if (rc == 0)
        *size = rsize;
    return rc;
}

uint32_t fwt_read_view(const CoreDevice *dev, uint32_t region, CoreKeptBytes *bytes)
{
    *bytes = CoreKeptBytes{};
    uint32_t rsize = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &rsize);
    if (rc != 0)
        return rc;
    FreeOptionRomRegionBuffer();
    CoreKeptBytes view;
    rc = fu_region_data_view(dev, region, &view);
    if (rc == 0 && view.size != rsize)
        rc = FWT_ERR_REGION_READ; // the region list changed between the two reads
    if (rc == 0)
        *bytes = std::move(view);
    return rc;
}

uint32_t fwt_read_copy(const CoreDevice *dev, uint32_t region, FwtBuffer &out)
{
    FwtSharedRelease release;
    uint32_t size = 0;
    uint32_t rc = fwt_read_shared(dev, region, &size);
    if (rc != 0)
        return rc;
    if (!out.alloc(size))
        return FWT_ERR_NO_MEMORY;
    memcpy(out.data, g_ptrOptionROMData, size);
    return 0;
}

std::string fwt_model(const CoreDevice *dev)
{
    char model[48] = {0};
    cfg_model_text(dev, model, sizeof model);
    return model;
}

std::string fwt_raw_model(const CoreDevice *dev)
{
    if (dev == nullptr)
        return "";
    return std::string(dev->DeviceNodeProperty.Model,
                       strnlen(dev->DeviceNodeProperty.Model, sizeof dev->DeviceNodeProperty.Model));
}

std::string fwt_format(const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    return line;
}

std::string fwt_virtual_text(const CoreDevice *dev, const char *fmt)
{
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    char line[256];
    snprintf(line, sizeof line, fmt, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    return line;
}

void fwt_print(const std::string &text)
{
    if (bXmlOutPut == 0)
        tavpPrint(text.c_str());
}

void fwt_show(const std::string &text, bool failure, uint32_t reboot)
{
    if (bXmlOutPut == 0)
        tavpPrint(text.c_str());
    else if (failure)
        XML_EmitStatusMessage(1, text.c_str(), 0, 1, 1);
    else
        XML_EmitStatusMessage(0, nullptr, reboot, 1, 1);
}

void fwt_show_in_hba(const CoreDevice *dev, const std::string &text, bool failure)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text.c_str());
        return;
    }
    XML_EmitHBAHeaderFooter(dev, 1, 0);
    XML_EmitStatusMessageNoRebootOption(failure ? 1 : 0, failure ? text.c_str() : nullptr, 0, 0);
    XML_EmitHBAHeaderFooter(dev, 0, 1);
}

std::string fwt_fill(const FwtMessage &m, const CoreDevice *dev, const char *path)
{
    uint32_t instance = dev != nullptr ? dev->DeviceInstance : 0;
    const char *file = path != nullptr ? path : "";
    char line[512] = {0};
    // The texts are this file's own tables; their arguments follow `args`.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (m.args) {
    case FwtArgs::None: snprintf(line, sizeof line, "%s", m.text); break;
    case FwtArgs::Hba: snprintf(line, sizeof line, m.text, instance, fwt_model(dev).c_str()); break;
    case FwtArgs::HbaRaw: snprintf(line, sizeof line, m.text, instance, fwt_raw_model(dev).c_str()); break;
    case FwtArgs::File: snprintf(line, sizeof line, m.text, file); break;
    case FwtArgs::Instance: snprintf(line, sizeof line, m.text, instance); break;
    case FwtArgs::InstanceFile: snprintf(line, sizeof line, m.text, instance, file); break;
    }
#pragma GCC diagnostic pop
    return line;
}

namespace {

const FwtOutcome kCommon[] = {
    {1, {"Cannot open default/template file!", FwtArgs::None}},
    {2, {"Unable to read file %s (Read error) !", FwtArgs::File}},
    {5, {"Incorrect config file for HBA %u (%s)!", FwtArgs::Hba}},
    {6, {"Input file (%s) has incorrect size!", FwtArgs::File}},
    {7, {"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::Hba}},
    {11, {"Incorrect file for HBA %u (%s) (ssvid or ssvid)!", FwtArgs::Hba}},
    {12, {"Selected file has invalid data (%s)!", FwtArgs::File}},
    {15, {"Selected file has invalid data (%s)!", FwtArgs::File}},
    {13, {"Selected file (%s) appears to be corrupted!", FwtArgs::File}},
    {14, {"Selected file has incorrect checksum (%s)!", FwtArgs::File}},
    {35, {"Incorrect input data file for HBA %u (%s)!", FwtArgs::Hba}},
    {80, {"Specified HBA serial number is invalid (HBA %u)!", FwtArgs::Instance}},
    {115, {"Unable to allocate memory!", FwtArgs::None}},
    {194, {"Unable to find template file for HBA %u (%s)!", FwtArgs::Hba}},
    {354, {"Incorrect input data file for HBA %u (%s)!", FwtArgs::Hba}},
};

const FwtOutcome *find(uint32_t status, const FwtOutcome *rows, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (rows[i].status == status)
            return &rows[i];
    return nullptr;
}

} // namespace

std::string fwt_outcome(uint32_t status, const CoreDevice *dev, const char *path, const FwtOutcome *own, size_t n,
                        const FwtMessage &fallback, bool *listed)
{
    const FwtOutcome *row = find(status, own, n);
    if (row == nullptr)
        row = find(status, kCommon, sizeof kCommon / sizeof kCommon[0]);
    bool used = row != nullptr && row->message.text != nullptr;
    if (listed != nullptr)
        *listed = used;
    return fwt_fill(used ? row->message : fallback, dev, path);
}

std::string fwt_write_failure(const char *what, const CoreDevice *dev, uint32_t status)
{
    return fwt_format("Unable to update %s of HBA %u. Error 0x%x (%s)!", what, dev->DeviceInstance, status,
                      SDGetErrorString(status));
}

uint32_t fwt_check_file_quiet(const char *path)
{
    // As getFileSize measures it, but through the request-file rules: no
    // link followed, regular files only.
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return 1;
    uint32_t rc = fseek(f, 0, SEEK_END) != 0 || ftell(f) < 0 ? 13 : 0;
    fclose(f);
    return rc;
}

uint32_t fwt_check_file(const char *path, const CoreDevice *xml_dev)
{
    uint32_t rc = fwt_check_file_quiet(path);
    std::string text;
    if (rc == 1)
        text = fwt_format("Unable to open file '%s' for reading!", path != nullptr ? path : "");
    else if (rc == 13)
        text = fwt_format("Selected file (%s) appears to be corrupted!", path != nullptr ? path : "");
    else
        return 0;
    if (xml_dev != nullptr)
        fwt_show_in_hba(xml_dev, text, true);
    else
        fwt_show(text, true);
    return rc;
}

const char *const kFwtNoHba = "No compatible HBA(s) found in current system !";
const char *const kFwtNoAdapter = "Adapter not found!";
const char *const kFwtIgnoredVirtual = "Ignored virtual HBA (%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";
const char *const kFwtOptionVirtual = "Option is not available with virtual port HBA "
                                      "(%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x)!";

namespace {
const FwtMessage kKindText = {"Operation not supported or disabled with current HBA %u (%s)!", FwtArgs::Hba};
const FwtMessage kUnsupportedText = {"Operation is not supported with current HBA %u (%s)!", FwtArgs::HbaRaw};
} // namespace

uint32_t fwt_refusal(const CoreDevice *dev, const char *no_device, const char *virtual_fmt, bool kind_ok,
                     bool check_supported)
{
    if (dev == nullptr) {
        fwt_show(no_device, true);
        return FWT_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev) != 0) {
        fwt_show(fwt_virtual_text(dev, virtual_fmt), true);
        return FWT_ERR_VIRTUAL;
    }
    if (!kind_ok) {
        fwt_show(fwt_fill(kKindText, dev, nullptr), true);
        return FWT_ERR_KIND;
    }
    if (check_supported && isAdapterSupported(dev, nullptr) == 0) {
        fwt_show(fwt_fill(kUnsupportedText, dev, nullptr), true);
        return FWT_ERR_NOT_SUPPORTED;
    }
    return 0;
}

bool fwt_refused_in_pass(const CoreDevice *dev, bool kind_ok)
{
    if (!kind_ok)
        fwt_show_in_hba(dev, fwt_fill(kKindText, dev, nullptr), true);
    else if (isVirtualPortHBA(dev) != 0)
        fwt_show_in_hba(dev, fwt_virtual_text(dev, kFwtOptionVirtual), true);
    else
        return false;
    return true;
}

uint32_t fwt_save_checks(const CoreDevice *dev, uint32_t kind_status, uint32_t *ssvid, uint32_t *ssdid)
{
    if (dev == nullptr)
        return FWT_ERR_NO_DEVICE;
    if (isAdapterSupported(dev, nullptr) == 0)
        return FWT_ERR_NOT_SUPPORTED;
    if (fwt_no_tables(CoreGetKZPType(dev)))
        return kind_status;
    return fw_adapter_ids(dev, ssvid, ssdid);
}

uint32_t fwt_read_for_update(const CoreDevice *dev, uint32_t region, const char *path, FwtBuffer &out)
{
    uint32_t rc = fwt_read_copy(dev, region, out);
    if (rc != 0 && rc != FWT_ERR_NO_MEMORY)
        fwt_show(fwt_fill({"Unable to retrieve firmware area data of this HBA %u (%s)!", FwtArgs::Hba}, dev, path),
                 true);
    return rc;
}
