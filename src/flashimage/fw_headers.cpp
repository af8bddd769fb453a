// Firmware components of a combined flash image: the RISC, EDC and MPI
// firmware headers, the trailers of boot loader, PegTune and CRB init, the
// converged NIC firmware header and the MPI configuration block, each
// checked against its layout table entry, and the versions they file in
// the image version records. A component is read only once its table
// entry puts it wholly inside the image.
#include <string.h>

#include "fi_log.h"
#include "flashimage.h"
#include "bootcode.h"
#include "ilt.h"

namespace {

const uint32_t kRiscHeader = 120;
const uint32_t kEdcHeader = 36;
const uint32_t kMpiCfgHeader = 32;
const uint32_t kTrailer = 32;
const uint32_t kEdcCookie = 0x5555BBBBu;
const uint32_t kEdcSupported = 0x20000008u;
const uint32_t kMpiSupported = 0x10000008u;
const uint32_t kMpiCfgSignature = 0x5555AAAAu;
const uint32_t kMpiCfgSummed = 1280;
const uint32_t kNicFwSignature = 0x40400003u;
const uint32_t kV9MLargeComponent = 0x20000; // boot loader and PegTune
const uint32_t kV9MCrbInit = 0x4000;
const uint16_t kV9MFirstRev = 0x54;

bool copy_header(uint8_t *dst, uint32_t want, const uint8_t *component, uint32_t size)
{
    memset(dst, 0, want);
    if (component == nullptr || size < want)
        return false;
    memcpy(dst, component, want);
    return true;
}

bool region_version_is(const ILT_Region_t *region, uint32_t major, uint32_t minor, uint32_t sub)
{
    return region != nullptr && ilt_region_ver(region, 0) == major && ilt_region_ver(region, 1) == minor &&
           ilt_region_ver(region, 2) == sub;
}

uint32_t risc_word(const RiscFwHeader &h, uint32_t at) { return fi_be32(h.Bytes + at); }

// One trailer kind: its signature and texts.
struct Trailer {
    uint32_t signature;
    const char *ok;
    const char *bad;
    uint8_t *(*field)(FlashImageVersionInfo *);
    bool signature_line; // CRB init logs the signature first
};
const Trailer kBootloader = {0x40400002u, "ValidateBootloader: [Debug] Bootloader Image version %d.%d.%d\n",
                             "ValidateBootloader: [ERROR] Bootloader Image validation failed.\n",
                             [](FlashImageVersionInfo *r) { return r->NewBootloader; }, false};
const Trailer kPegtune = {0x40400001u, "ValidatePegtune: [Debug] pegtune Image version %d.%d.%d\n",
                          "ValidatePegtune: [ERROR] pegtune Image validation failed.\n",
                          [](FlashImageVersionInfo *r) { return r->NewPegtune; }, false};
const Trailer kCrbInit = {0x40400000u, "ValidateCRBinit: [Debug] CRBinit Image version %d.%d.%d\n",
                          "ValidateCRBinit: [ERROR] CRBinit Image validation failed.\n",
                          [](FlashImageVersionInfo *r) { return r->NewCrbInit; }, true};
const Trailer kBootloaderGeneric = {0x40400002u,
                                    "ValidateBootloaderGeneric: [Debug] Bootloader Image version %d.%d.%d\n",
                                    "ValidateBootloaderGeneric: [ERROR] Bootloader Image validation failed.\n",
                                    kBootloader.field, false};
const Trailer kPegtuneGeneric = {0x40400001u, "ValidatePegtuneGeneric: [Debug] pegtune Image version %d.%d.%d\n",
                                 "ValidatePegtuneGeneric: [ERROR] pegtune Image validation failed.\n",
                                 kPegtune.field, false};

// The whole component sums to 0 and its trailer carries the signature.
uint32_t check_trailer(const Trailer &t, const uint8_t *component, FlashImageVersionInfo *record, uint32_t length)
{
    if (component == nullptr || length < kTrailer) {
        fi_log(CORE_MSG_DEBUG, "%s", t.bad);
        return 0;
    }
    const uint8_t *trailer = component + length - kTrailer;
    uint32_t signature = fi_le32(trailer);
    if (t.signature_line)
        fi_log(CORE_MSG_DEBUG, "ValidateCRBinit: Signature=0x%x", signature);
    if (signature != t.signature || HLPR_Sum32(component, length / 4) != 0) {
        fi_log(CORE_MSG_DEBUG, "%s", t.bad);
        return 0;
    }
    if (record != nullptr)
        memcpy(t.field(record), trailer + 4, 3);
    fi_log(CORE_MSG_DEBUG, t.ok, trailer[4], trailer[5], trailer[6]);
    return 1;
}

// The fixed-size V9M form: the component must hold length bytes.
uint32_t check_fixed(const Trailer &t, const uint8_t *component, FlashImageVersionInfo *record, uint32_t length,
                     uint32_t size)
{
    if (size < length) {
        fi_log(CORE_MSG_DEBUG, "%s", t.bad);
        return 0;
    }
    return check_trailer(t, component, record, length);
}

struct V9MCheck {
    const char *fn;
    uint32_t length;
    const Trailer *trailer;
    const char *error;
};

uint32_t v9m_region(const V9MCheck &c, const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                    uint32_t chip_rev, uint32_t size)
{
    if (region == nullptr)
        return 1;
    uint16_t r = ilt_region_chip_rev(region);
    fi_log(CORE_MSG_DEBUG, "%s: imageChipRev=0x%x.\n", c.fn, r);
    if (r != 0 && (r != (uint16_t)chip_rev || r < kV9MFirstRev))
        return 1; // meant for another adapter
    if (r != 0 && c.trailer == &kCrbInit)
        fi_log(CORE_MSG_DEBUG, "%s: Region OffSet low=0x%x\n", c.fn, ilt_region_off_low(region));
    uint64_t off = ilt_region_offset(region);
    bool inside = image != nullptr && fi_fits(size, off, c.length);
    if (inside && check_trailer(*c.trailer, ilt_bytes(image) + off, record, c.length) != 0)
        return 1;
    fi_log(CORE_MSG_DEBUG, "%s", c.error);
    return 0;
}

struct GenericCheck {
    const char *null_line;
    const char *error;
    uint32_t (*check)(const uint8_t *, const ILT_Region_t *, FlashImageVersionInfo *, uint32_t);
};

uint32_t generic_region(const GenericCheck &c, const void *image, const ILT_Region_t *region,
                        FlashImageVersionInfo *record, uint32_t size)
{
    if (region == nullptr) {
        fi_log(CORE_MSG_DEBUG, "%s", c.null_line);
        return 0;
    }
    const uint8_t *component = ilt_component(image, size, region, kTrailer);
    if (component != nullptr && c.check(component, region, record, ilt_region_size(region)) != 0)
        return 1;
    fi_log(CORE_MSG_DEBUG, "%s", c.error);
    return 0;
}

// The NIC firmware header's length bounds its word sum; it must lie in
// the component.
uint32_t check_nic_firmware(const char *ok, const char *bad, const uint8_t *component, FlashImageVersionInfo *record,
                            uint32_t size)
{
    if (component != nullptr && size >= 16) {
        uint32_t length = fi_le32(component + 12);
        if (fi_le32(component) == kNicFwSignature && length <= size && HLPR_Sum32(component, length / 4) == 0) {
            if (record != nullptr)
                memcpy(record->NewNicFirmware, component + 4, 3);
            fi_log(CORE_MSG_DEBUG, ok, component[4], component[5], component[6]);
            return 1;
        }
    }
    fi_log(CORE_MSG_DEBUG, "%s", bad);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t GetFirmwareHeader(RiscFwHeader *destination, const uint8_t *component, uint32_t size)
{
    fi_log(CORE_MSG_DEBUG, "GetFirmwareHeader:  Enter....");
    bool ok = destination != nullptr && copy_header(destination->Bytes, kRiscHeader, component, size);
    fi_log(CORE_MSG_DEBUG, "GetFirmwareHeader:  .....Exit.");
    return ok ? 1 : 0;
}

ZC_EXPORT void GetRiscVersion(FlashImageVersionInfo *record, RiscFwHeader header)
{
    fi_log(CORE_MSG_DEBUG, "GetRiscVersion:  Enter....");
    uint32_t major = risc_word(header, 16), minor = risc_word(header, 20), sub = risc_word(header, 24);
    if (record != nullptr) {
        record->NewFcFirmware[0] = (uint8_t)major;
        record->NewFcFirmware[1] = (uint8_t)minor;
        record->NewFcFirmware[2] = (uint8_t)sub;
    }
    fi_log(CORE_MSG_DEBUG, "GetRiscVersion: %x.%x.%x (%d.%d.%d)", major, minor, sub, major, minor, sub);
    fi_log(CORE_MSG_DEBUG, "GetRiscVersion:  .....Exit");
}

ZC_EXPORT void GetRiscFirmwareVersion(FlashComponentVersionInfo *record, RiscFwHeader header)
{
    fi_log(CORE_MSG_DEBUG, "GetRiscFirmwareVersion:  Enter....");
    if (record != nullptr) {
        record->RiscFirmware[0] = (uint8_t)risc_word(header, 16);
        record->RiscFirmware[1] = (uint8_t)risc_word(header, 20);
        record->RiscFirmware[2] = (uint8_t)risc_word(header, 24);
    }
    fi_log(CORE_MSG_DEBUG, "GetRiscFirmwareVersion:  .....Exit");
}

ZC_EXPORT void PrintFirmwareHeader(RiscFwHeader header)
{
    if (fi_for_utility()) {
        fi_log(CORE_MSG_DEBUG, "PrintFirmwareHeader: Fw Version : %d.%d.%d", risc_word(header, 16),
               risc_word(header, 20), risc_word(header, 24));
        return;
    }
    fi_log(CORE_MSG_DEBUG, "PrintFirmwareHeader: Fw Version : %d.%d.%d Code 0x%X", risc_word(header, 16),
                   risc_word(header, 20), risc_word(header, 24), risc_word(header, 32));
}

ZC_EXPORT uint32_t ValidateFirmwareGeneric(const ILT_Region_t *region, uint32_t expected, RiscFwHeader header)
{
    return region_version_is(region, risc_word(header, 16), risc_word(header, 20), risc_word(header, 24)) &&
                   risc_word(header, 32) == expected
               ? 1
               : 0;
}

ZC_EXPORT uint32_t ValidateFirmware(const ILT_Region_t *region, RiscFwHeader header)
{
    return ValidateFirmwareGeneric(region, 8, header);
}

namespace {

// The RISC header of the region's component, when the image holds it.
bool risc_header_of(const void *image, const ILT_Region_t *region, uint32_t size, RiscFwHeader *h)
{
    const uint8_t *component = ilt_component(image, size, region, kRiscHeader);
    return GetFirmwareHeader(h, component, component != nullptr ? ilt_region_size(region) : 0) != 0;
}

} // namespace

ZC_EXPORT uint32_t ValidateRiscFirmwareImage(const void *image, const ILT_Region_t *region,
                                             FlashImageVersionInfo *record, uint32_t size)
{
    RiscFwHeader h;
    bool ok = risc_header_of(image, region, size, &h);
    if (ok) {
        GetRiscVersion(record, h);
        PrintFirmwareHeader(h);
        ok = ValidateFirmware(region, h) != 0;
    }
    fi_log(CORE_MSG_DEBUG, ok ? "ValidateImages:  validate FC Firmware successfully."
                                      : "ValidateImages:  Unable to validate FC Firmware.");
    return ok ? 1 : 0;
}

ZC_EXPORT uint32_t ValidateRiscFirmwareImageGeneric(const void *image, const ILT_Region_t *region,
                                                    FlashImageVersionInfo *record, uint32_t expected, uint32_t size)
{
    RiscFwHeader h;
    bool ok = risc_header_of(image, region, size, &h);
    if (ok) {
        GetRiscVersion(record, h);
        if (record != nullptr) {
            fi_log(CORE_MSG_DEBUG, "ValidateRiscFirmwareImageGeneric: Major Version=%d",
                           record->NewFcFirmware[0]);
            fi_log(CORE_MSG_DEBUG, "ValidateRiscFirmwareImageGeneric: Minor Version=%d",
                           record->NewFcFirmware[1]);
            fi_log(CORE_MSG_DEBUG, "ValidateRiscFirmwareImageGeneric: Subminor Version=%d",
                           record->NewFcFirmware[2]);
        }
        PrintFirmwareHeader(h);
        ok = ValidateFirmwareGeneric(region, expected, h) != 0;
    }
    if (fi_for_utility())
        fi_log(CORE_MSG_DEBUG, ok ? "ValidateImages:  validate FC Firmware XOVFU_STATUS_SUCCESSfully."
                                  : "ValidateImages:  Unable to validate FC Firmware.");
    else
        fi_log(CORE_MSG_DEBUG, ok ? "ValidateRiscFirmwareImageGeneric:  validate Risc Firmware successfully."
                                  : "ValidateRiscFirmwareImageGeneric:  Unable to validate Risc Firmware.");
    return ok ? 1 : 0;
}

namespace {

uint32_t risc_into_components(const char *fn, const void *image, const ILT_Region_t *region,
                              FlashComponentVersionInfo *record, uint32_t size, RiscFwHeader *h)
{
    if (!risc_header_of(image, region, size, h)) {
        fi_log(CORE_MSG_DEBUG, "%s: Risc FW header not in image", fn);
        return 0;
    }
    GetRiscFirmwareVersion(record, *h);
    fi_log(CORE_MSG_DEBUG, "%s: Risc FW version = %d.%d.%d", fn, (uint8_t)risc_word(*h, 16),
                   (uint8_t)risc_word(*h, 20), (uint8_t)risc_word(*h, 24));
    PrintFirmwareHeader(*h);
    return 1;
}

} // namespace

ZC_EXPORT uint32_t GetRiscFirmwareVersionFromFlashImage(const void *image, const ILT_Region_t *region,
                                                        FlashComponentVersionInfo *record, uint32_t size)
{
    RiscFwHeader h;
    if (risc_into_components("GetRiscFirmwareVersionFromFlashImage", image, region, record, size, &h) == 0)
        return 0;
    fi_log(CORE_MSG_DEBUG, "GetRiscFirmwareVersionFromFlashImage: OK");
    return 1;
}

ZC_EXPORT uint32_t ValidateRiscFirmware(const void *image, const ILT_Region_t *region,
                                        FlashComponentVersionInfo *record, uint32_t expected, uint32_t size)
{
    RiscFwHeader h;
    if (risc_into_components("ValidateRiscFirmware", image, region, record, size, &h) != 0 &&
        ValidateFirmwareGeneric(region, expected, h) != 0) {
        fi_log(CORE_MSG_DEBUG, "ValidateRiscFirmware: OK");
        return 1;
    }
    fi_log(CORE_MSG_DEBUG, "ValidateRiscFirmware: Unable to validate Risc firmware!");
    return 0;
}

ZC_EXPORT uint32_t GetEdcFirmwareHeader(EdcFwHeader *destination, const uint8_t *component, uint32_t size)
{
    return destination != nullptr && copy_header(destination->Bytes, kEdcHeader, component, size) ? 1 : 0;
}

ZC_EXPORT uint32_t GetMpiFirmwareHeader(MpiFwHeader *destination, const uint8_t *component, uint32_t size)
{
    return GetEdcFirmwareHeader(destination, component, size);
}

ZC_EXPORT void PrintEdcFirmwareHeader(EdcFwHeader header)
{
    fi_log(CORE_MSG_DEBUG, "PrintEdcFirmwareHeader: Cookie  : %lX", (unsigned long)fi_le32(header.Bytes));
    fi_log(CORE_MSG_DEBUG, "PrintEdcFirmwareHeader: EDC Version : %d.%d.%d", header.Bytes[17],
                   header.Bytes[18], header.Bytes[19]);
}

ZC_EXPORT void PrintMpiFirmwareHeader(MpiFwHeader header)
{
    fi_log(CORE_MSG_DEBUG, "PrintMpiFirmwareHeader: MPI Version : %d.%d.%d", header.Bytes[17],
                   header.Bytes[18], header.Bytes[19]);
    fi_log(CORE_MSG_DEBUG, "PrintMpiFirmwareHeader: Supported   : %lX",
                   (unsigned long)fi_be32(header.Bytes + 32));
}

ZC_EXPORT void GetEdcFirmwareVersion(FlashImageVersionInfo *record, EdcFwHeader header)
{
    if (record != nullptr)
        memcpy(record->NewEdcFirmware, header.Bytes + 17, 3);
}

ZC_EXPORT void GetMpiFirmwareVersion(FlashImageVersionInfo *record, MpiFwHeader header)
{
    if (record != nullptr)
        memcpy(record->NewMpiFirmware, header.Bytes + 17, 3);
}

ZC_EXPORT uint32_t ValidateEdcFirmware(const ILT_Region_t *region, EdcFwHeader header)
{
    const uint8_t *b = header.Bytes;
    return region_version_is(region, b[17], b[18], b[19]) && fi_le32(b) == kEdcCookie &&
                   fi_be32(b + 32) == kEdcSupported
               ? 1
               : 0;
}

ZC_EXPORT uint32_t ValidateMpiFirmware(const ILT_Region_t *region, MpiFwHeader header)
{
    const uint8_t *b = header.Bytes;
    return region_version_is(region, b[17], b[18], b[19]) && fi_be32(b + 32) == kMpiSupported ? 1 : 0;
}

ZC_EXPORT uint32_t ValidateEdcFirmwareImage(const void *image, const ILT_Region_t *region,
                                            FlashImageVersionInfo *record, uint32_t size)
{
    EdcFwHeader h;
    const uint8_t *component = ilt_component(image, size, region, kEdcHeader);
    if (component != nullptr && GetEdcFirmwareHeader(&h, component, ilt_region_size(region)) != 0) {
        GetEdcFirmwareVersion(record, h);
        PrintEdcFirmwareHeader(h);
        if (ValidateEdcFirmware(region, h) != 0)
            return 1;
    }
    fi_log(CORE_MSG_DEBUG, "ValidateEdcFirmwareImage: Unable to validate EDC Firmware.");
    return 0;
}

ZC_EXPORT uint32_t ValidateMpiFirmwareImage(const void *image, const ILT_Region_t *region,
                                            FlashImageVersionInfo *record, uint32_t size)
{
    MpiFwHeader h;
    const uint8_t *component = ilt_component(image, size, region, kEdcHeader);
    if (component != nullptr && GetMpiFirmwareHeader(&h, component, ilt_region_size(region)) != 0) {
        GetMpiFirmwareVersion(record, h);
        PrintMpiFirmwareHeader(h);
        if (ValidateMpiFirmware(region, h) != 0)
            return 1;
    }
    fi_log(CORE_MSG_DEBUG, "ValidateMpiFirmwareImage: Unable to validate Mpi Firmware image.");
    return 0;
}

ZC_EXPORT uint32_t ValidateBootloader(const uint8_t *component, const ILT_Region_t *, FlashImageVersionInfo *record,
                                      uint32_t, uint32_t size)
{
    return check_fixed(kBootloader, component, record, kV9MLargeComponent, size);
}

ZC_EXPORT uint32_t ValidatePegtune(const uint8_t *component, const ILT_Region_t *, FlashImageVersionInfo *record,
                                   uint32_t, uint32_t size)
{
    return check_fixed(kPegtune, component, record, kV9MLargeComponent, size);
}

ZC_EXPORT uint32_t ValidateCRBinit(const uint8_t *component, const ILT_Region_t *, FlashImageVersionInfo *record,
                                   uint32_t, uint32_t size)
{
    return check_fixed(kCrbInit, component, record, kV9MCrbInit, size);
}

ZC_EXPORT uint32_t ValidateBootloaderGeneric(const uint8_t *component, const ILT_Region_t *,
                                             FlashImageVersionInfo *record, uint32_t component_size)
{
    return check_trailer(kBootloaderGeneric, component, record, component_size);
}

ZC_EXPORT uint32_t ValidatePegtuneGeneric(const uint8_t *component, const ILT_Region_t *,
                                          FlashImageVersionInfo *record, uint32_t component_size)
{
    return check_trailer(kPegtuneGeneric, component, record, component_size);
}

ZC_EXPORT uint32_t ValidateCRBinitGeneric(const uint8_t *component, const ILT_Region_t *,
                                          FlashImageVersionInfo *record, uint32_t component_size)
{
    return check_trailer(kCrbInit, component, record, component_size);
}

ZC_EXPORT uint32_t ValidateBootloaderImage(const void *image, const ILT_Region_t *region,
                                           FlashImageVersionInfo *record, uint32_t chip_rev, uint32_t size)
{
    return v9m_region({"ValidateBootloaderImage", kV9MLargeComponent, &kBootloader,
                       "ValidateBootloaderImage: [ERROR] Unable to validate Bootloader image.\n"},
                      image, region, record, chip_rev, size);
}

ZC_EXPORT uint32_t ValidatePegtuneImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                        uint32_t chip_rev, uint32_t size)
{
    return v9m_region({"ValidatePegtuneImage", kV9MLargeComponent, &kPegtune,
                       "ValidatePegtuneImage: [ERROR] Unable to validate Pegtune image.\n"},
                      image, region, record, chip_rev, size);
}

ZC_EXPORT uint32_t ValidateCRBinitImage(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                        uint32_t chip_rev, uint32_t size)
{
    return v9m_region({"ValidateCRBinitImage", kV9MCrbInit, &kCrbInit,
                       "ValidateCRBinitImage: [ERROR] Unable to validate CRBinit image.\n"},
                      image, region, record, chip_rev, size);
}

ZC_EXPORT uint32_t ValidateBootloaderImageGeneric(const void *image, const ILT_Region_t *region,
                                                  FlashImageVersionInfo *record, uint32_t size)
{
    return generic_region({"ValidateBootloaderImageGeneric: [ERROR] inputs Buffer NULL.\n",
                           "ValidateBootloaderImageGeneric: [ERROR] Unable to validate Bootloader image.\n",
                           ValidateBootloaderGeneric},
                          image, region, record, size);
}

ZC_EXPORT uint32_t ValidatePegtuneImageGeneric(const void *image, const ILT_Region_t *region,
                                               FlashImageVersionInfo *record, uint32_t size)
{
    return generic_region({"ValidatePegtuneImageGeneric: [ERROR] inputs Buffer NULL.\n",
                           "ValidatePegtuneImageGeneric: [ERROR] Unable to validate Pegtune image.\n",
                           ValidatePegtuneGeneric},
                          image, region, record, size);
}

ZC_EXPORT uint32_t ValidateCRBinitImageGeneric(const void *image, const ILT_Region_t *region,
                                               FlashImageVersionInfo *record, uint32_t size)
{
    return generic_region({"ValidateCRBinitImageGeneric: [ERROR] inputs Buffer NULL.\n",
                           "ValidateCRBinitImageGeneric: [ERROR] Unable to validate CRBinit image.\n",
                           ValidateCRBinitGeneric},
                          image, region, record, size);
}

ZC_EXPORT uint32_t GetAdapterCRBinitVersion(const uint8_t *region, CnaImageVersions *record, uint32_t,
                                            uint32_t size)
{
    const uint8_t *trailer = region != nullptr && size >= kV9MCrbInit ? region + kV9MCrbInit - kTrailer : nullptr;
    uint32_t signature = trailer != nullptr ? fi_le32(trailer) : 0;
    fi_log(CORE_MSG_DEBUG, "GetCRBinitVersion: Signature=0x%x", signature);
    if (trailer == nullptr || signature != kCrbInit.signature || HLPR_Sum32(region, kV9MCrbInit / 4) != 0) {
        fi_log(CORE_MSG_DEBUG, "GetCRBinitVersion: CRBinit Image validation failed!");
        return FI_NOT_AN_IMAGE;
    }
    if (record != nullptr)
        memcpy(record->ExistingCrbInit, trailer + 4, 3);
    fi_log(CORE_MSG_DEBUG, "GetCRBinitVersion: CRBinit Image version %d.%d.%d", trailer[4], trailer[5],
                   trailer[6]);
    return 0;
}

ZC_EXPORT uint32_t ValidateV9MFirmware(const uint8_t *component, const ILT_Region_t *, FlashImageVersionInfo *record,
                                       uint32_t, uint32_t size)
{
    return check_nic_firmware("ValidateV9MFirmware : [Debug] Firmware Image version %d.%d.%d\n",
                              "ValidateV9MFirmware: [ERROR] Firmware Image validation failed.\n", component, record,
                              size);
}

ZC_EXPORT uint32_t ValidateNicFirmware(const uint8_t *component, const ILT_Region_t *, FlashImageVersionInfo *record,
                                       uint32_t size)
{
    return check_nic_firmware("ValidateNicFirmware : [Debug] Firmware Image version %d.%d.%d\n",
                              "ValidateNicFirmware: [ERROR] Firmware Image validation failed.\n", component, record,
                              size);
}

ZC_EXPORT uint32_t ValidateV9MFirmwareImage(const void *image, const ILT_Region_t *region,
                                            FlashImageVersionInfo *record, uint32_t chip_rev, uint32_t size)
{
    uint16_t a = (uint16_t)chip_rev;
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Adapter Chip Revision=0x%x.\n", a);
    if (region == nullptr) {
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: [ERROR] region not found!\n");
        return 0;
    }
    uint16_t code = ilt_region_code(region), r = ilt_region_chip_rev(region);
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Region No=0x%x ChipRev=0x%x.\n", code, r);
    if (r != 0) {
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Adapter ChipRev=0x%x\n", a);
        if (a < kV9MFirstRev || (code != 0x74 && code != 0x97) || r != a)
            return 1; // not meant for this adapter
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Region OffSet low=0x%x ChipRev=0x%x\n",
                       ilt_region_off_low(region), r);
    } else {
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Region OffSet low=0x%x \n",
                       ilt_region_off_low(region));
    }
    const uint8_t *component = ilt_component(image, size, region, 0);
    if (component != nullptr && ValidateV9MFirmware(component, region, record, a, ilt_region_size(region)) != 0)
        return 1;
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: [ERROR] Unable to validate firmware.\n");
    return 0;
}

ZC_EXPORT uint32_t ValidateNicFirmwareImage(const void *image, const ILT_Region_t *region,
                                            FlashImageVersionInfo *record, uint32_t size)
{
    if (region == nullptr) {
        fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: [ERROR] inputs Buffer NULL.\n");
        return 0;
    }
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: Region OffSet low=0x%x \n", ilt_region_off_low(region));
    const uint8_t *component = ilt_component(image, size, region, 0);
    if (component != nullptr && ValidateNicFirmware(component, region, record, ilt_region_size(region)) != 0)
        return 1;
    fi_log(CORE_MSG_DEBUG, "ValidateV9MFirmwareImage: [ERROR] Unable to validate firmware.\n");
    return 0;
}

ZC_EXPORT uint32_t GetMpiCfgParamsHeader(MpiCfgParamsHeader *destination, const uint8_t *component, uint32_t size)
{
    fi_log(CORE_MSG_DEBUG, "GetMpiCfgParamsHeader: mpiCfg struct size=0x%x", kMpiCfgHeader);
    return destination != nullptr && copy_header(destination->Bytes, kMpiCfgHeader, component, size) ? 1 : 0;
}

ZC_EXPORT void GetMpiCfgParamsVersion(FlashImageVersionInfo *record, MpiCfgParamsHeader header)
{
    if (record == nullptr)
        return;
    record->NewMpiCfgParams[0] = header.Bytes[30];
    record->NewMpiCfgParams[1] = header.Bytes[29];
    record->NewMpiCfgParams[2] = header.Bytes[28];
}

ZC_EXPORT void PrintMpiCfgParamsHeaderInfo(MpiCfgParamsHeader header)
{
    const uint8_t *b = header.Bytes;
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: Signature   : %x", fi_le32(b));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: Checksum    : %x", fi_le32(b + 4));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: header size : %x", fi_le32(b + 8));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: data size   : %x", fi_le32(b + 12));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: Port 0 offset: %x", fi_le32(b + 16));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: port 1 offset: %x", fi_le32(b + 20));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: ssvid : %x", fi_le16(b + 24));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: ssdid : %x", fi_le16(b + 26));
    fi_log(CORE_MSG_DEBUG, "PrintMpiCfgParamsHeaderInfo: MPI Version : %d.%d.%d", b[30], b[29], b[28]);
}

ZC_EXPORT uint32_t ValidateMpiCfgParamsSignature(const ILT_Region_t *region, MpiCfgParamsHeader header)
{
    static const char *fn = "ValidateMpiCfgParamsSignature";
    const uint8_t *b = header.Bytes;
    if (region != nullptr) {
        fi_log(CORE_MSG_DEBUG, "%s: ILT region->regionVerMajor= %d", fn, ilt_region_ver(region, 0));
        fi_log(CORE_MSG_DEBUG, "%s: ILT region->regionVerMinor= %d", fn, ilt_region_ver(region, 1));
        fi_log(CORE_MSG_DEBUG, "%s: ILT region->regionVerSubMinor= %d", fn, ilt_region_ver(region, 2));
    }
    fi_log(CORE_MSG_DEBUG, "%s: MPI Signature=%x", fn, fi_le32(b));
    fi_log(CORE_MSG_DEBUG, "%s: MPI VerMajor= %d", fn, b[30]);
    fi_log(CORE_MSG_DEBUG, "%s: MPI VerMinor= %d", fn, b[29]);
    fi_log(CORE_MSG_DEBUG, "%s: MPI VerSubMinor= %d", fn, b[28]);
    return fi_le32(b) == kMpiCfgSignature ? 1 : 0;
}

// The sum covers the block's first 1280 bytes; a shorter block counts as
// zero-filled up to them.
ZC_EXPORT uint32_t VerifyMpiCfgParamsHeaderChkSum(const uint8_t *block, uint32_t block_size,
                                                  MpiCfgParamsHeader header)
{
    if (block == nullptr)
        return 0;
    uint32_t room = block_size > kMpiCfgSummed ? block_size : kMpiCfgSummed;
    uint8_t *copy = static_cast<uint8_t *>(CoreZMalloc(room));
    if (copy == nullptr)
        return 0;
    memcpy(copy, block, block_size);
    uint32_t stored = fi_le32(header.Bytes + 4);
    fi_log(CORE_MSG_DEBUG, "VerifyMpiCfgParamsHeaderChkSum: signature=0x%x", fi_le32(header.Bytes));
    fi_log(CORE_MSG_DEBUG, "VerifyMpiCfgParamsHeaderChkSum: Mpi buffer checksum=0x%x", fi_le32(copy + 4));
    fi_log(CORE_MSG_DEBUG, "VerifyMpiCfgParamsHeaderChkSum: Mpi Cfg header checksum=0x%x", stored);
    memset(copy + 4, 0, 4);
    uint32_t sum = 0u - HLPR_Sum32(copy, kMpiCfgSummed / 4);
    fi_log(CORE_MSG_DEBUG, "VerifyMpiCfgParamsHeaderChkSum: MPI buffer (calculated) checksum =0x%x", sum);
    CoreFree(copy);
    return sum == stored ? 1 : 0;
}

ZC_EXPORT uint32_t GetSpecificImageComponentInBuffer(uint8_t *destination, const void *image,
                                                     const ILT_Region_t *region, uint32_t size, uint32_t capacity)
{
    if (region == nullptr)
        return CORE_FAIL;
    fi_log(CORE_MSG_DEBUG, "GetSpecificImageComponentInBuffer: region 0x%x", ilt_region_code(region));
    fi_log(CORE_MSG_DEBUG, "GetSpecificImageComponentInBuffer: low=0x%x, hi=0x%x", ilt_region_off_low(region),
                   ilt_region_off_high(region));
    fi_log(CORE_MSG_DEBUG, "GetSpecificImageComponentInBuffer: regionLen=0x%x", ilt_region_size(region));
    const uint8_t *component = ilt_component(image, size, region, 0);
    if (destination == nullptr || component == nullptr || ilt_region_size(region) > capacity)
        return CORE_FAIL;
    memcpy(destination, component, ilt_region_size(region));
    return 0;
}

ZC_EXPORT uint32_t ValidateMpiConfigParamImage(const void *image, const ILT_Region_t *region,
                                               FlashImageVersionInfo *record, uint32_t size)
{
    MpiCfgParamsHeader h;
    const uint8_t *component = ilt_component(image, size, region, kMpiCfgHeader);
    if (component == nullptr || GetMpiCfgParamsHeader(&h, component, ilt_region_size(region)) == 0) {
        fi_log(CORE_MSG_DEBUG, "ValidateMpiConfigParamImage: Unable to get MPI Cfg data");
        return 0;
    }
    GetMpiCfgParamsVersion(record, h);
    PrintMpiCfgParamsHeaderInfo(h);
    if (ValidateMpiCfgParamsSignature(region, h) == 0) {
        fi_log(CORE_MSG_DEBUG,
                       "ValidateMpiConfigParamImage: Unable to validate Mpi config param image (Signature mismatched)");
        return 0;
    }
    uint8_t *block = static_cast<uint8_t *>(CoreZMalloc(MPI_CFG_BLOCK_SIZE));
    if (block == nullptr)
        return 0;
    if (GetSpecificImageComponentInBuffer(block, image, region, size, MPI_CFG_BLOCK_SIZE) != 0) {
        fi_log(CORE_MSG_DEBUG, "ValidateMpiConfigParamImage: Unable to get MPI Cfg data");
        CoreFree(block);
        return 0;
    }
    uint32_t ok = VerifyMpiCfgParamsHeaderChkSum(block, MPI_CFG_BLOCK_SIZE, h);
    if (ok != 0)
        fi_log(CORE_MSG_DEBUG, "ValidateMpiConfigParamImage: Mpi config param image OK");
    else
        fi_log(CORE_MSG_DEBUG,
                       "ValidateMpiConfigParamImage: Unable to validate Mpi config param image (Invalid checksum)");
    CoreFree(block);
    return ok;
}
