// Versions of every flash component of an adapter: the walk over the
// component regions into one FlashComponentVersions record, the dotted-text
// comparison and the per-component comparisons the online updates use,
// the PEP board configuration version, and the command-line displays.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../cli/state/option_state.h"
#include "../config/config_areas.h"
#include "../flashimage/flashimage.h"
#include "../flashimage/ilt.h"
#include "../templates/templates.h"
#include "flashupdate.h"
#include "../cli/xml_writers.h"
#include "fu_internal.h"

namespace {

const char kFn[] = "GetAdapterFlashComponentsVersion";

// One component region read whole: the bytes, or none when the size
// query failed, the region is empty, no buffer could be had or the read
// failed.
struct Region {
    CoreKeptBytes buf;
    const uint8_t *bytes() const { return buf.data.get(); }
    size_t size() const { return buf.size; }
    bool empty() const { return buf.data == nullptr; }
    bool has(size_t end) const { return !empty() && size() >= end; }
};

// The size query reads the whole region to prove it readable; its bytes
// are the region's, so the region is not read a second time.
Region read_region(CoreDevice *dev, uint32_t code)
{
    Region r;
    uint32_t size = 0;
    uint32_t rc = fu_region_size_read(dev, code, &size, &r.buf);
    if (rc != 0 || size == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: region 0x%x not read (size 0x%x, status %u)", kFn, code, size, rc);
        r.buf = CoreKeptBytes();
    }
    return r;
}

uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Bytes at..at-n+1 of the region, most significant first.
void reversed(const Region &r, size_t at, uint8_t *out, size_t n)
{
    if (!r.has(at + 1))
        return;
    for (size_t i = 0; i < n; i++)
        out[i] = r.bytes()[at - i];
}

// The low bytes of the big-endian words at 16, 20 and 24.
void word_version(const Region &r, uint8_t *out)
{
    if (!r.has(28))
        return;
    out[0] = r.bytes()[19];
    out[1] = r.bytes()[23];
    out[2] = r.bytes()[27];
}

// CRB init and Pegtune keep a signature word and the version behind it.
void trailer_version(const Region &r, const char *name, uint32_t sig_at, uint32_t signature, uint32_t words,
                     uint8_t *out)
{
    if (!r.has(sig_at + 7))
        return;
    uint32_t count = words < r.size() / 4 ? words : (uint32_t)(r.size() / 4);
    if (le32(r.bytes() + sig_at) != signature || HLPR_Sum32(r.bytes(), count) != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterFlashComponentsVersion: %s signature check failed!", name);
    memcpy(out, r.bytes() + sig_at + 4, 3);
}

void log_version(const char *name, const uint8_t *v, size_t n)
{
    std::string t;
    for (size_t i = 0; i < n; i++) {
        char part[8];
        snprintf(part, sizeof(part), i == 0 ? "%u" : ".%u", v[i]);
        t += part;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: %s version %s", kFn, name, t.c_str());
}

} // namespace

ZC_EXPORT uint32_t GetAdapterFlashComponentsVersion(CoreDevice *dev, uint8_t *record)
{
    if (dev == nullptr || record == nullptr)
        return FU_ERR_NO_DEVICE;
    FlashComponentVersions *rec = reinterpret_cast<FlashComponentVersions *>(record);
    uint32_t kind = CoreGetKZPType(dev);
    // One walk asks the adapter's active regions once for all its codes.
    FlashActiveRecord active;
    auto active_copy = [&](uint32_t primary) { return flash_active_region_of(dev, primary, &active); };
    auto code = [&](uint32_t primary, uint32_t from_kind) {
        return kind >= from_kind ? active_copy(primary) : primary;
    };

    // Outside a read scope each region's buffer goes back to the pool before
    // the next read.
    {
        Region boot = read_region(dev, code(0x07, 25));
        if (!boot.empty())
            GetImageBootCodesVersion(boot.bytes(), rec, dev->DeviceChipProperty.DeviceId, (uint32_t)boot.size());
    }

    word_version(read_region(dev, code(0x01, 25)), rec->RiscFirmware);
    log_version("RISC firmware", rec->RiscFirmware, 3);

    {
        Region preload = read_region(dev, code(0x13, 27));
        if (kind >= 25) {
            reversed(preload, 7, rec->FwPreload, 4);
        } else if (!preload.empty()) {
            // The adapter half of the process's preload record is this read's.
            FwPreloadVersion *before = GetFwPreloadVersion();
            if (before != nullptr)
                memset(before->AdapterVersion, 0, sizeof(before->AdapterVersion));
            if (RetrieveFwPreloadVersion(dev, preload.bytes(), 0, (uint32_t)preload.size()) == 0) {
                FwPreloadVersion *v = GetFwPreloadVersion();
                if (v != nullptr)
                    memcpy(rec->FwPreload, v->AdapterVersion, 3);
            }
        }
    }
    reversed(read_region(dev, code(0xBA, 27)), 7, rec->FcBoardConfig, 4);

    if (kind >= 25) {
        reversed(read_region(dev, active_copy(0xD2)), 79, rec->PepSoftRom, 4);
        reversed(read_region(dev, code(0xD1, 27)), 79, rec->PepFirmware, 4);
        reversed(read_region(dev, code(0xCF, 27)), 7, rec->PepBoardConfig, 4);
        if (kind >= 27)
            reversed(read_region(dev, active_copy(0x101)), 79, rec->MpiSoftRom, 3);
    }
    if (kind >= 24)
        word_version(read_region(dev, code(0xD3, 27)), rec->MpiFirmware);
    if (kind >= 27)
        reversed(read_region(dev, active_copy(0x102)), 7, rec->PcieSerdes, 4);
    if (kind == 21) {
        trailer_version(read_region(dev, 0x70), "CRB Init", 0x3FE0, 0x40400000u, 0x1000, rec->CrbInit);
        trailer_version(read_region(dev, 0x73), "Pegtune", 0x1FFE0, 0x40400001u, 0x8000, rec->Pegtune);
    }
    // Absent components keep the caller's bytes; the walk itself succeeded.
    return 0;
}

// Texts split at '-', ':' and '.' into up to four numbers, compared for as
// many positions as the second text has.
ZC_EXPORT int32_t VersionCompare(char *first, char *second)
{
    if (first == nullptr || second == nullptr)
        return -2;
    long a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    auto split = [](char *text, long *out) {
        int n = 0;
        char *save = nullptr;
        for (char *tok = strtok_r(text, "-:.", &save); tok != nullptr && n < 4; tok = strtok_r(nullptr, "-:.", &save))
            out[n++] = strtol(tok, nullptr, 10);
        return n;
    };
    split(first, a);
    int n = split(second, b);
    if (n == 0)
        return -2;
    for (int i = 0; i < n; i++) {
        if (a[i] > b[i])
            return 1;
        if (a[i] < b[i])
            return -1;
    }
    return 0;
}

namespace {

// A version of three or four bytes as "%d.%02d.%02d[.%02d]".
void dotted(const uint8_t *v, int parts, char *out, size_t size)
{
    if (parts == 4)
        snprintf(out, size, "%d.%02d.%02d.%02d", v[0], v[1], v[2], v[3]);
    else if (parts == 3)
        snprintf(out, size, "%d.%02d.%02d", v[0], v[1], v[2]);
    else
        snprintf(out, size, "%d.%02d", v[0], v[1]);
}

int32_t compare_bytes(const uint8_t *adapter, const uint8_t *image, int parts)
{
    char a[16], b[16];
    dotted(adapter, parts, a, sizeof(a));
    dotted(image, parts, b, sizeof(b));
    return VersionCompare(a, b);
}

// BIOS, then FCode only when equal, then EFI only when equal.
int32_t compare_chain(const uint8_t *const adapter[3], const uint8_t *const image[3], int parts)
{
    int32_t r = 0;
    for (int i = 0; i < 3; i++) {
        r = compare_bytes(adapter[i], image[i], parts);
        if (r != 0)
            break;
    }
    return r;
}

} // namespace

ZC_EXPORT int32_t CompareFlashComponentsVersion(CoreDevice *dev, const FlashComponentVersions *adapter,
                                                const FlashComponentVersions *image, uint32_t component)
{
    if (dev == nullptr || adapter == nullptr || image == nullptr || CoreGetKZPType(dev) < 25)
        return -1;
    const FlashComponentVersions &a = *adapter, &i = *image;
    switch (component) {
    case 1: {
        const uint8_t *av[3] = {a.Bios, a.FCode, a.Efi}, *iv[3] = {i.Bios, i.FCode, i.Efi};
        return compare_chain(av, iv, 3);
    }
    case 2: {
        const uint8_t *av[3] = {a.BiosExp, a.FCodeExp, a.EfiExp}, *iv[3] = {i.BiosExp, i.FCodeExp, i.EfiExp};
        return compare_chain(av, iv, 3);
    }
    case 3: return compare_bytes(a.MpiSoftRom, i.MpiSoftRom, 3);
    case 4: return compare_bytes(a.PcieSerdes, i.PcieSerdes, 4);
    case 5: return compare_bytes(a.PepBoardConfig, i.PepBoardConfig, 4);
    case 6: return compare_bytes(a.FcBoardConfig, i.FcBoardConfig, 3);
    case 7: return compare_bytes(a.FwPreload, i.FwPreload, 3);
    case 8: return compare_bytes(a.FcSoftRom, i.FcSoftRom, 4);
    case 9: return compare_bytes(a.PepSoftRom, i.PepSoftRom, 4);
    case 10: return compare_bytes(a.PepFirmware, i.PepFirmware, 4);
    case 11: return compare_bytes(a.MpiFirmware, i.MpiFirmware, 3);
    case 12: return compare_bytes(a.RiscFirmware, i.RiscFirmware, 3);
    case 14: return compare_bytes(a.CrbInit, i.CrbInit, 3);
    case 15: return compare_bytes(a.Pegtune, i.Pegtune, 3);
    default: return -1;
    }
}

ZC_EXPORT int32_t CompareFenokFlashComponentsVersion(CoreDevice *dev, const FlashComponentVersions *adapter,
                                                     const CnaImageVersions *image, uint32_t component)
{
    if (dev == nullptr || adapter == nullptr || image == nullptr || CoreGetKZPType(dev) < 25)
        return -1;
    const FlashComponentVersions &a = *adapter;
    const CnaImageVersions &i = *image;
    switch (component) {
    case 1: {
        const uint8_t *av[3] = {a.Bios, a.FCode, a.Efi}, *iv[3] = {i.NewFcBios, i.NewFcFCode, i.NewFcEfi};
        return compare_chain(av, iv, 2);
    }
    case 9: return compare_bytes(a.PepSoftRom, i.NewBootloader, 3);
    case 10: return compare_bytes(a.PepFirmware, i.NewEdcFirmware, 3);
    case 11: return compare_bytes(a.MpiFirmware, i.NewMpiFirmware, 3);
    case 12: return compare_bytes(a.RiscFirmware, i.NewFcFirmware, 3);
    default: return -1;
    }
}

namespace {

bool all_of(const uint8_t *v, size_t n, uint8_t b)
{
    for (size_t i = 0; i < n; i++)
        if (v[i] != b)
            return false;
    return true;
}

// "<label padded to 31>: <version>" or ": N/A".
void print_line(const char *label, const uint8_t *v, bool absent)
{
    char line[96];
    if (absent)
        snprintf(line, sizeof(line), "%-31s: N/A", label);
    else
        snprintf(line, sizeof(line), "%-31s: %d.%02d.%02d", label, v[0], v[1], v[2]);
    tavpPrint(line);
}

void print_erasable(const char *label, const uint8_t *v) { print_line(label, v, all_of(v, 3, 0xFF)); }

} // namespace

ZC_EXPORT uint32_t PrintAdapterFlashComponentsVersion(CoreDevice *dev, const uint8_t *record)
{
    if (dev == nullptr || record == nullptr)
        return FU_ERR_NO_DEVICE;
    const FlashComponentVersions &r = *reinterpret_cast<const FlashComponentVersions *>(record);
    uint32_t kind = CoreGetKZPType(dev);
    print_line("FC Bios Version", r.Bios, all_of(r.Bios, 3, 0));
    print_line("FC FCode Version", r.FCode, all_of(r.FCode, 3, 0));
    print_line("FC EFI Version", r.Efi, all_of(r.Efi, 3, 0));
    print_erasable("FC Firmware Version", r.RiscFirmware);
    if (kind == 12) {
        print_erasable("Firmware Preload Area Version", r.FwPreload);
        return 0;
    }
    if (kind == 21) {
        print_erasable("Firmware Preload Area Version", r.FwPreload);
        print_erasable("FC Brd Cfg Version", r.FcBoardConfig);
        print_erasable("Crb Init Version", r.CrbInit);
        print_erasable("Pegtune Version", r.Pegtune);
        return 0;
    }
    if (kind >= 24)
        print_erasable("MPI Firmware Version", r.MpiFirmware);
    if (kind >= 27)
        print_erasable("MPI SoftROM Version", r.MpiSoftRom);
    if (kind >= 25) {
        print_erasable("PEP Firmware Version", r.PepFirmware);
        print_line("PEP SoftROM Version", r.PepSoftRom, all_of(r.PepSoftRom, 3, 0) || all_of(r.PepSoftRom, 3, 0xFF));
        print_erasable("PEP Brd Cfg Version", r.PepBoardConfig);
    }
    print_erasable("Firmware Preload Area Version", r.FwPreload);
    print_erasable("FC Brd Cfg Version", r.FcBoardConfig);
    if (kind >= 27)
        print_erasable("PCIe Serdes Version", r.PcieSerdes);
    return 0;
}

ZC_EXPORT uint32_t checkAdapterBios(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t region = 0x07;
    if (CoreGetKZPType(dev) >= 25) {
        ActiveRegionsInfo regions;
        memset(&regions, 0, sizeof(regions));
        if (CoreGetActiveRegions(dev, &regions) == 0 && regions.ActiveGlobalRegions != 1)
            region = 0x09;
    }
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, region, &size);
    if (rc != 0)
        return rc;
    std::vector<uint8_t> buf(size);
    if (size == 0)
        return 0;
    rc = getHBAOptionROMInfos(dev, buf.data(), region, size);
    if (rc != 0)
        return rc;
    if (size < 0x1A || buf[0] != 0x55 || buf[1] != 0xAA)
        return 0;
    uint32_t pcir = (uint32_t)buf[0x18] | (uint32_t)buf[0x19] << 8;
    if ((uint64_t)pcir + 0x15 > size || memcmp(&buf[pcir], "PCIR", 4) != 0)
        return 0;
    return buf[pcir + 0x14] == 0 ? 0 : 63;
}

ZC_EXPORT uint32_t getPEPBrdCfgVersionFromAdapter(const CoreDevice *dev, PepVersionPair *pair)
{
    if (dev == nullptr || pair == nullptr)
        return FU_ERR_NO_DEVICE;
    if (isVirtualPortHBA(dev) != 0)
        return FU_ERR_VIRTUAL_PORT;
    if (CoreGetKZPType(dev) != 25)
        return FU_ERR_NO_DEVICE;
    uint32_t size = 0;
    if (GetOptionROMRegionSize(dev, 0xCF, &size) != 0 || size == 0)
        return FU_ERR_NO_DEVICE;
    // The check sums a whole PEP image: the buffer holds at least that.
    std::vector<uint8_t> buf(size > CFG_PEP_IMAGE_SIZE ? size : CFG_PEP_IMAGE_SIZE, 0);
    if (getHBAOptionROMInfos(dev, buf.data(), 0xCF, (uint32_t)buf.size()) != 0)
        return FU_ERR_NO_DEVICE;
    uint32_t rc = GetAdapterPEPBrdCfgVersion(buf.data(), pair, GetAdapterChipRevision(dev));
    return rc == 0 ? 0 : 22;
}

ZC_EXPORT uint32_t RetrievePEPBrdCfgVersionFromAdapter(const CoreDevice *dev, char *text, int32_t size)
{
    if (text == nullptr || size < 1)
        return FU_ERR_BAD_OUTPUT;
    if (dev == nullptr)
        return 0;
    memset(text, 0, (size_t)size);
    PepVersionPair pair;
    memset(&pair, 0, sizeof(pair));
    uint32_t rc = getPEPBrdCfgVersionFromAdapter(dev, &pair);
    if (rc == 0)
        snprintf(text, (size_t)size, "%d.%d.%d.%d", pair.Adapter[0], pair.Adapter[1], pair.Adapter[2],
                 pair.Adapter[3]);
    return rc;
}

ZC_EXPORT uint32_t ComparePEPBoardConfigVersion(const CoreDevice *dev, const char *path)
{
    const uint32_t kOlder = 0x8000, kSame = 0x8001, kNewer = 0x8002;
    PepVersionPair pair;
    memset(&pair, 0, sizeof(pair));
    if (getPEPBrdCfgVersionFromAdapter(dev, &pair) != 0 || path == nullptr)
        return kOlder;
    if (ReadPEPBoardConfigBufferFromFile(dev, path, &pair, 7) != 0)
        return kOlder;
    for (int i = 0; i < 4; i++) {
        if (pair.File[i] > pair.Adapter[i])
            return kNewer;
        if (pair.File[i] < pair.Adapter[i])
            return kOlder;
    }
    return kSame;
}

ZC_EXPORT uint32_t DisplayPEPBrdCfgVersionFromAdapter(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    uint32_t kind = CoreGetKZPType(dev);
    if (kind != 25 && kind != 27)
        return 0;
    char model[64], version[32], line[256];
    fu_model_text(dev, model, sizeof(model));
    uint32_t rc = RetrievePEPBrdCfgVersionFromAdapter(dev, version, sizeof(version));
    if (rc == 0)
        fu_format(line, sizeof(line), "HBA %u (%s): PEP board cfg version=%s", dev->DeviceInstance, model, version);
    else
        fu_format(line, sizeof(line), "Unable to read PEP board cfg version of HBA instance %u (%s)",
                  dev->DeviceInstance, model);
    if (bXmlOutPut == 0)
        tavpPrint(line);
    else if (rc == 0)
        XML_EmitDisplayHbaCRBInitVersion(dev, version, 1, 1);
    else
        XML_EmitDisplayHbaMultibootVersion(dev, "", 1, 1);
    return rc;
}

ZC_EXPORT uint32_t DisplayPegtuneVersionFromAdapter(CoreDevice *dev)
{
    if (dev == nullptr)
        return FU_ERR_NO_DEVICE;
    char model[64], line[256];
    fu_model_text(dev, model, sizeof(model));
    uint32_t kind = CoreGetKZPType(dev);
    if (kind != 17 && kind != 21 && kind != 24) {
        fu_format(line, sizeof(line), "Command not supported  with HBA %u (%s)", dev->DeviceInstance, model);
        tavpPrint(line);
        return 0;
    }
    uint32_t size = 0;
    uint32_t rc = GetOptionROMRegionSize(dev, 0x73, &size);
    if (rc != 0)
        return rc;
    uint8_t v[3] = {0, 0, 0};
    Region r;
    if (size != 0) {
        r = read_region(dev, 0x73);
        trailer_version(r, "Pegtune", 0x1FFE0, 0x40400001u, 0x8000, v);
    }
    char version[32];
    snprintf(version, sizeof(version), "%d.%02d.%02d", v[0], v[1], v[2]);
    bool absent = all_of(v, 3, 0);
    if (bXmlOutPut != 0) {
        XML_EmitDisplayHbaPegtuneVersion(dev, absent ? "0.00.00" : version, 1, 1);
        return 0;
    }
    fu_format(line, sizeof(line), "Pegtune version: %s", absent ? "N/A" : version);
    tavpPrint(line);
    return 0;
}
