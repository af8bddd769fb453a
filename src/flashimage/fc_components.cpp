// The components of the newer FC families' combined images (Fenok, Tulp
// and the generic FC image): the component walks, the dispatch by region
// code, the FC boot-code walks, the signature region, the PEP, MPI, soft
// ROM, board configuration, preload and SerDes version readers, and the
// reader of one component's version with its printed lines.
#include <string.h>

#include "bootcode.h"
#include "fcm/zastrel_ids.h"
#include "flashimage.h"
#include "ilt.h"

using namespace zastrel;

namespace {

const uint32_t kSignature = 0x534B3830u;
const uint32_t kSignatureTail = 388;
const uint32_t kPepVersionEnd = 80; // bytes 76 to 79
const uint32_t kConfigVersionEnd = 8; // bytes 4 to 7
const uint32_t kMpiWordsEnd = 28;   // big-endian words at 16, 20, 24

#define FI(field) (uint16_t) offsetof(FlashImageVersionInfo, field)
#define FC(field) (uint16_t) offsetof(FlashComponentVersionInfo, field)

const uint8_t kBiosPxe = ILT_IMG_BIOS | ILT_IMG_PXE;
const IltBootRow kFenokRows[] = {
    {0, kBiosPxe, FI(NewFcBios), "GetFenokImageVersions: FC Bios Version : %02d.%02d",
     "GetFenokImageVersions: FC Bios Boot", false},
    {0, ILT_IMG_FCODE, FI(NewFcFCode), "GetPometImageVersions: FC Fcode Version : %02d.%02d",
     "GetFenokImageVersions: FC FCode Boot", false},
    {0, ILT_IMG_EFI, FI(NewFcEfi), "GetPometImageVersions: FC EFI Version : %02d.%02d",
     "GetFenokImageVersions: FC EFI Boot", false},
};
const IltBootWalk kFenokWalk = {"GetFenokImageVersions: Enter",
                                "GetFenokImageVersions: GetHeaderAndData failed!",
                                "GetFenokImageVersions: Unknown Image",
                                "GetFenokImageVersions: Invalid BOOTCODE Type %04X",
                                "GetFenokImageVersions: Last image.",
                                "GetFenokImageVersions: GetPometImageVersions OK.",
                                kFenokRows,
                                3,
                                kFenokBootCodeChips,
                                10};

#define GB "GetImageBootCodesVersion: "
const IltBootRow kGenericRows[] = {
    {0, kBiosPxe, FC(Bios), GB "FC Bios Version : %02d.%02d", GB "FC Bios Boot", false},
    {0, ILT_IMG_FCODE, FC(FCode), GB "FC Fcode Version : %02d.%02d", GB "FC FCode Boot", false},
    {0, ILT_IMG_EFI, FC(Efi), GB "FC EFI Version : %02d.%02d", GB "FC EFI Boot", false},
};
const IltBootWalk kGenericWalk = {GB "Enter",
                                  GB "GetHeaderAndData failed!",
                                  GB "Unknown Image",
                                  GB "Invalid BOOTCODE Type %04X",
                                  GB "Last image.",
                                  GB "OK.",
                                  kGenericRows,
                                  3,
                                  kGenericBootCodeChips,
                                  19};
#undef GB

// Version bytes of a component: the bytes at the offsets given, in order.
bool take(const void *image, uint32_t size, const ILT_Region_t *region, uint32_t need,
          std::initializer_list<uint32_t> at, uint8_t *out)
{
    const uint8_t *c = ilt_component(image, size, region, need);
    if (c == nullptr)
        return false;
    for (uint32_t a : at)
        *out++ = c[a];
    return true;
}

bool take_mpi(const void *image, uint32_t size, const ILT_Region_t *region, uint8_t *out)
{
    const uint8_t *c = ilt_component(image, size, region, kMpiWordsEnd);
    if (c == nullptr)
        return false;
    out[0] = (uint8_t)fi_be32(c + 16);
    out[1] = (uint8_t)fi_be32(c + 20);
    out[2] = (uint8_t)fi_be32(c + 24);
    return true;
}

uint32_t not_in_image(const char *fn)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: component not in image", fn);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t GetFenokImageVersions(const uint8_t *chain, FlashImageVersionInfo *record, uint16_t device_id,
                                         uint32_t size)
{
    return ilt_boot_walk(kFenokWalk, chain, reinterpret_cast<uint8_t *>(record), device_id, size);
}

ZC_EXPORT uint32_t GetImageBootCodesVersion(const uint8_t *chain, FlashComponentVersionInfo *record,
                                            uint16_t device_id, uint32_t size)
{
    return ilt_boot_walk(kGenericWalk, chain, reinterpret_cast<uint8_t *>(record), device_id, size);
}

namespace {

template <typename Rec>
uint32_t fc_boot_code(const char *headers_failed, const char *walk_failed,
                      uint32_t (*walk)(const uint8_t *, Rec *, uint16_t, uint32_t), const void *image,
                      const ILT_Region_t *region, uint16_t device_id, Rec *record, uint32_t size)
{
    uint32_t length = 0;
    const uint8_t *chain = ilt_chain(image, size, region, &length);
    if (chain == nullptr || ValidateFCoEPciHeaders(chain, device_id, length) == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", headers_failed);
        return 0;
    }
    if ((walk(chain, record, device_id, length) & 0xFFu) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", walk_failed);
        return 0;
    }
    return 1;
}

} // namespace

ZC_EXPORT uint32_t ValidateFenokFCBootCode(const void *image, const ILT_Region_t *region, uint16_t device_id,
                                           FlashImageVersionInfo *record, uint32_t size)
{
    return fc_boot_code("ValidateFenokFCBootCode: ValidateFCoEPciHeaders Failed!",
                        "ValidateFenokFCBootCode: GetFenokImageVersions Failed!", GetFenokImageVersions, image,
                        region, device_id, record, size);
}

ZC_EXPORT uint32_t ValidateTulpFCBootCode(const void *image, const ILT_Region_t *region, uint16_t device_id,
                                          FlashComponentVersionInfo *record, uint32_t size)
{
    return fc_boot_code("ValidateTulpFCBootCode: ValidateFCoEPciHeaders Failed!",
                        "ValidateTulpFCBootCode: GetImageBootCodesVersion Failed!", GetImageBootCodesVersion, image,
                        region, device_id, record, size);
}

// The walk's result is not passed on; 0 only for a chain outside the image.
ZC_EXPORT uint32_t GetFCBootCodeVersion(const void *image, const ILT_Region_t *region, uint16_t device_id,
                                        FlashComponentVersionInfo *record, uint32_t size)
{
    uint32_t length = 0;
    const uint8_t *chain = ilt_chain(image, size, region, &length);
    if (chain == nullptr)
        return not_in_image("GetFCBootCodeVersion");
    GetImageBootCodesVersion(chain, record, device_id, length);
    return 1;
}

// The checksum covers the length the region gives; a length beyond the
// region fails it.
ZC_EXPORT uint32_t ValidateTulpSignatureRegion(const void *image, const ILT_Region_t *region,
                                               FlashComponentVersionInfo *record, uint32_t size)
{
    static const char *fn = "ValidateTulpSignatureRegion";
    const uint8_t *c = ilt_component(image, size, region, 4);
    if (c == nullptr)
        return not_in_image(fn);
    uint32_t length = ilt_region_size(region);
    WEXOLogMessage(CORE_MSG_DEBUG, "TulpOnlineFlashUpdate: ILT Region Len=0x%x", length);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skt Signature=0x%x", fn, fi_le32(c));
    if (fi_le32(c) != kSignature) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: return OK", fn);
        return 1;
    }
    if (!fi_fits(length, kSignatureTail, 4)) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Invalid data!", fn);
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skt Tail Signature=0x%x", fn, fi_le32(c + kSignatureTail));
    if (fi_le32(c + kSignatureTail) != kSignature) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: return OK", fn);
        return 1;
    }
    uint32_t covered = fi_le32(c + 12);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skt checksume=0x%x", fn, fi_le32(c + 8));
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Skt length=0x%x", fn, covered);
    if (covered > length || VerifyChecksum32(c, covered, 8) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Invalid data!", fn);
        return 0;
    }
    if (record != nullptr) {
        record->SignatureRegion[0] = c[7];
        record->SignatureRegion[1] = c[6];
        record->SignatureRegion[2] = c[5];
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: %d.%d.%d", fn, c[7], c[6], c[5]);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: return OK", fn);
    return 1;
}

ZC_EXPORT uint32_t ValidateFenokMpiFw(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                      uint32_t size)
{
    uint8_t v[3];
    if (!take_mpi(image, size, region, v))
        return not_in_image("ValidateFenokMpiFw");
    if (record != nullptr)
        memcpy(record->NewMpiFirmware, v, 3);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokMpiFw: MPI Fw = %d.%02d.%02d", v[0], v[1], v[2]);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokMpiFw: return OK");
    return 1;
}

ZC_EXPORT uint32_t ValidateFenokPepFw(const void *image, const ILT_Region_t *region, FlashImageVersionInfo *record,
                                      uint32_t size)
{
    uint8_t v[4];
    if (!take(image, size, region, kPepVersionEnd, {79, 78, 77, 76}, v))
        return not_in_image("ValidateFenokPepFw");
    if (record != nullptr)
        memcpy(record->NewEdcFirmware, v, 3);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokPepFw: PEP FW version = %d.%02d.%02d.%02d", v[0], v[1], v[2], v[3]);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokPepFw: return OK");
    return 1;
}

ZC_EXPORT uint32_t ValidateFenokPepSoftROM(const void *image, const ILT_Region_t *region,
                                           FlashImageVersionInfo *record, uint32_t size)
{
    uint8_t v[4];
    if (!take(image, size, region, kPepVersionEnd, {79, 78, 77, 76}, v))
        return not_in_image("ValidateFenokPepSoftROM");
    if (record != nullptr)
        memcpy(record->NewBootloader, v, 3);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokPepSoftROM: PEP SoftROM version = %d.%02d.%02d.%02d", v[0], v[1],
                   v[2], v[3]);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokPepSoftROM: return OK");
    return 1;
}

ZC_EXPORT uint32_t ValidateFenokSignatureRegion(const void *, const ILT_Region_t *, FlashImageVersionInfo *, uint32_t)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateDruneNICBootCode: return 0");
    return 1;
}

ZC_EXPORT uint32_t ValidateFenokTrunkingPepFw(const void *, const ILT_Region_t *, FlashImageVersionInfo *, uint32_t)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokTrunkingPepFw: return OK");
    return 1;
}

namespace {

// A component-record reader: where the version bytes lie and go.
struct Reader {
    const char *fn;
    bool mpi;      // three big-endian words; else single bytes
    bool pep;      // bytes 79 to 76; else 7 to 4
    uint16_t field;
    const char *line;   // version line, four parts
    const char *done;   // null: none
};

uint32_t read_version(const Reader &r, const void *image, const ILT_Region_t *region,
                      FlashComponentVersionInfo *record, uint32_t size)
{
    uint8_t v[4] = {0, 0, 0, 0};
    bool ok = r.mpi ? take_mpi(image, size, region, v)
          : r.pep   ? take(image, size, region, kPepVersionEnd, {79, 78, 77, 76}, v)
                    : take(image, size, region, kConfigVersionEnd, {7, 6, 5, 4}, v);
    if (!ok)
        return not_in_image(r.fn);
    if (record != nullptr)
        memcpy(reinterpret_cast<uint8_t *>(record) + r.field, v, r.mpi ? 3 : 4);
    if (r.mpi)
        WEXOLogMessage(CORE_MSG_DEBUG, r.line, v[0], v[1], v[2]);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, r.line, v[0], v[1], v[2], v[3]);
    if (r.done != nullptr)
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", r.done);
    return 1;
}

} // namespace

#define READER(name, mpi, pep, field, line, done)                                                                  \
    ZC_EXPORT uint32_t name(const void *image, const ILT_Region_t *region, FlashComponentVersionInfo *record,      \
                            uint32_t size)                                                                         \
    {                                                                                                              \
        static const Reader r = {#name, mpi, pep, FC(field), line, done};                                          \
        return read_version(r, image, region, record, size);                                                       \
    }
READER(ValidateMpiFw, true, false, MpiFirmware, "ValidateMpiFw: %d.%d.%d", "ValidateMpiFw: return OK")
READER(ValidateMPISoftROM, true, false, MpiSoftRom, "ValidateMPISoftROM: %d.%d.%d", "ValidateMPISoftROM: return OK")
READER(ValidatePepFw, false, true, PepFirmware, "ValidatePepFw: PEP FW version = %d.%d.%d.%d",
       "ValidatePepFw: return OK")
READER(GetPepFwVersion, false, true, PepFirmware, "GetPepFwVersion: PEP FW version = %d.%d.%d.%d", nullptr)
READER(ValidatePEPSoftROM, false, true, PepSoftRom, "ValidatePEPSoftROM: PEP SoftROM version = %d.%d.%d.%d",
       "ValidatePEPSoftROM: return 0")
READER(GetPEPSoftROMVersion, false, true, PepSoftRom, "GetPEPSoftROMVersion: PEP SoftROM version = %d.%d.%d.%d",
       nullptr)
READER(ValidatePEPBoardConfig, false, false, PepBoardConfig,
       "ValidatePEPBoardConfig: PEP Board Config version = %d.%d.%d.%d", "ValidatePEPBoardConfig: return OK")
READER(ValidateFwPreloadArea, false, false, FwPreload, "ValidateFwPreloadArea: FW Preload Version=%x.%x.%x.%x",
       nullptr)
READER(ValidateFcBoardConfig, false, false, FcBoardConfig, "ValidateFcBoardConfig: FW Preload Version=%x.%x.%x.%x",
       nullptr)
READER(ValidatePCIeSerdes, false, false, PcieSerdes, "ValidateFcBoardConfig: PCIe Serdes Version=%x.%x.%x.%x",
       nullptr)
#undef READER

ZC_EXPORT uint32_t ValidateFcSoftROM(const void *, const ILT_Region_t *, FlashComponentVersionInfo *, uint32_t)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFcSoftROM: return OK");
    return 1;
}

namespace {

using Ctx = IltCtx;
using Dispatch = IltDispatch;

FlashImageVersionInfo *image_rec(const Ctx &c) { return static_cast<FlashImageVersionInfo *>(c.record); }
FlashComponentVersionInfo *comp_rec(const Ctx &c) { return static_cast<FlashComponentVersionInfo *>(c.record); }

#define FENOK(expr) [](const Ctx &c) -> uint32_t { return expr(c.image, c.region, image_rec(c), c.size); }
#define FE "ValidateFenokImages: "
const Dispatch kFenokDispatch[] = {
    {0x01,
     [](const Ctx &c) -> uint32_t {
         return ValidateRiscFirmwareImageGeneric(c.image, c.region, image_rec(c), 64, c.size);
     },
     -9, FE "validating OPT_ROM_REGION_FENOK_FC_RISC_FW_CODE...\n", FE "OPT_ROM_REGION_FENOK_FC_RISC_FW_CODE OK"},
    {0x07,
     [](const Ctx &c) -> uint32_t {
         return ValidateFenokFCBootCode(c.image, c.region, (uint16_t)c.arg, image_rec(c), c.size);
     },
     -8, FE "validating OPT_ROM_REGION_FENOK_FC_BOOT_CODE", FE "OPT_ROM_REGION_FENOK_FC_BOOT_CODE OK"},
    {0x66, FENOK(ValidateFenokTrunkingPepFw), -34, FE "validating OPT_ROM_REGION_FENOK_TRUNKING_PEP_FW...",
     FE "OPT_ROM_REGION_FENOK_TRUNKING_PEP_FW OK"},
    {0x9E, FENOK(ValidateFenokSignatureRegion), -5, FE "validating OPT_ROM_REGION_FENOK_SIGNATURE",
     FE "OPT_ROM_REGION_FENOK_SIGNATURE OK OK"},
    {0xD1, FENOK(ValidateFenokPepFw), -33, FE "validating OPT_ROM_REGION_FENOK_PEP_FW...",
     FE "OPT_ROM_REGION_FENOK_PEP_FW OK"},
    {0xD2, FENOK(ValidateFenokPepSoftROM), -33, FE "validating PEP SoftROM FW...", FE "OPT_ROM_REGION_FENOK_PEP_FW OK"},
    {0xD3, FENOK(ValidateFenokMpiFw), -8, FE "validating OPT_ROM_REGION_FENOK_MPI_FW",
     FE "OPT_ROM_REGION_FENOK_MPI_FW OK"},
    {0xE1, FENOK(ValidateFenokMpiFw), -8, FE "validating MPI FW region 0xE1", FE "validating MPI FW region 0xE1 OK"},
};
#undef FE
#undef FENOK

const uint32_t kRiscSupported[4] = {32, 16, 64, 128};

uint32_t generic_risc(const Ctx &c)
{
    for (uint32_t v : kRiscSupported)
        if (ValidateRiscFirmware(c.image, c.region, comp_rec(c), v, c.size) != 0)
            return 1;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateGenericImages: Unknown firmware supported value!");
    return 0;
}

// The expansion chain's versions go to the expansion fields.
uint32_t boot_expansion(const Ctx &c, uint32_t (*fn)(const void *, const ILT_Region_t *, uint16_t,
                                                      FlashComponentVersionInfo *, uint32_t))
{
    FlashComponentVersionInfo *rec = comp_rec(c);
    FlashComponentVersionInfo scratch;
    memset(&scratch, 0, sizeof(scratch));
    uint32_t rc = fn(c.image, c.region, (uint16_t)c.arg, &scratch, c.size);
    if (rec != nullptr) {
        memcpy(rec->BiosExp, scratch.Bios, 3);
        memcpy(rec->FCodeExp, scratch.FCode, 3);
        memcpy(rec->EfiExp, scratch.Efi, 3);
    }
    return rc;
}

#define COMP(expr) [](const Ctx &c) -> uint32_t { return expr(c.image, c.region, comp_rec(c), c.size); }
#define GI "ValidateGenericImages: "
const Dispatch kGenericDispatch[] = {
    {0x01, generic_risc, -9, GI "Validating Risc firmware...", GI "Risc firmware OK"},
    {0x07,
     [](const Ctx &c) -> uint32_t {
         return ValidateTulpFCBootCode(c.image, c.region, (uint16_t)c.arg, comp_rec(c), c.size);
     },
     -8, GI "Validating Boot code...", GI "Boot code OK"},
    {0x11, [](const Ctx &c) -> uint32_t { return boot_expansion(c, ValidateTulpFCBootCode); }, -8,
     GI "Validating Boot code expansion...", GI "Boot code expansion OK"},
    {0x13, COMP(ValidateFwPreloadArea), -38, GI "Validating FwArea Preload...", GI "FwArea Preload OK"},
    {0x9E, COMP(ValidateTulpSignatureRegion), -36, GI "Validating signature region...", GI "Signature region OK"},
    {0xBA, COMP(ValidateFcBoardConfig), -39, GI "Validating FC Board Config..", GI "FC Board Config OK"},
    {0xCF, COMP(ValidatePEPBoardConfig), -40, GI "Validating PEP Board Config..", GI "PEP Board Config OK"},
    {0xD1, COMP(ValidatePepFw), -33, GI "Validating PEP fw...", GI "PEP Fw OK"},
    {0xD2, COMP(ValidatePEPSoftROM), -31, GI "Validating PEP SoftROM...", GI "PEP SoftROM OK"},
    {0xD3, COMP(ValidateMpiFw), -37, GI "Validating MPI Fw", GI "MPI Fw OK"},
    {0x101, COMP(ValidateMPISoftROM), -41, GI "MPI SoftROM...", GI "MPI SoftROM OK"},
    {0x102, COMP(ValidatePCIeSerdes), -42, GI "Validating PCIe Serdes...", GI "PCIe Serdes OK"},
    {0x103, COMP(ValidateFcSoftROM), -43, GI "Validating FC SoftROM...", GI "OK"},
};

#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

} // namespace

ZC_EXPORT uint32_t ValidateFenokImages(const ILT_Region_t *region, const void *image, FlashImageVersionInfo *record,
                                       const FlashUpdateAdapterInfo *adapter, uint32_t size)
{
    if (region == nullptr)
        return 0;
    uint16_t id = adapter != nullptr ? adapter->FcDeviceId : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokImages: fcDeviceID = 0x%x", id);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFenokImages: region = 0x%x", ilt_region_code(region));
    return ilt_dispatch(kFenokDispatch, COUNT(kFenokDispatch), "ValidateFenokImages: Unrecognized Image Type...",
                    {region, image, record, id, size});
}

ZC_EXPORT uint32_t ValidateGenericImages(const ILT_Region_t *region, const void *image,
                                         FlashComponentVersionInfo *record, const FlashUpdateAdapterInfo *adapter,
                                         uint32_t size)
{
    if (region == nullptr)
        return 0;
    uint16_t id = adapter != nullptr ? adapter->FcDeviceId : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, GI "fcDeviceID = 0x%x", id);
    WEXOLogMessage(CORE_MSG_DEBUG, GI "region = 0x%x", ilt_region_code(region));
    return ilt_dispatch(kGenericDispatch, COUNT(kGenericDispatch), GI "Unrecognized Image Type...",
                    {region, image, record, id, size});
}
#undef GI
#undef COMP

namespace {

// What a component walk files from the table's header, and its lines.
struct HeaderFields {
    uint16_t table_version;
    uint8_t activation;
    const uint8_t *mbi;
    uint8_t ffv[4]; // bytes 21 to 24
    uint8_t month, day;
    uint16_t year;
};

HeaderFields header_fields(const void *image)
{
    const uint8_t *h = ilt_bytes(image);
    HeaderFields f;
    f.table_version = fi_le16(h + 4);
    f.activation = f.table_version <= 4 ? 0xFF : h[25];
    f.mbi = h + 13;
    memcpy(f.ffv, h + 21, 4);
    f.month = h[16];
    f.day = h[17];
    f.year = fi_le16(h + 18);
    return f;
}

void log_header(const char *fn, const HeaderFields &f, uint16_t chip_rev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: MBI Version: %02d.%02d.%02d", fn, f.mbi[0], f.mbi[1], f.mbi[2]);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: FFV Version: %02d.%02d.%02d.%02d", fn, f.ffv[0], f.ffv[1], f.ffv[2], f.ffv[3]);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: adapterChipRev=0x%x", fn, chip_rev);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Flash Image Build Date: %04d%02d%02d", fn, f.year, f.month, f.day);
}

// The entries meant for the adapter (all of them when filter is false),
// each through check: false with the first failure's low byte in *result,
// else true with the count.
template <typename Rec>
bool walk_entries(const char *fn, const void *image, bool filter, uint32_t card_type,
                  const FlashUpdateAdapterInfo &adapter, Rec *record, uint32_t size,
                  uint32_t (*check)(const ILT_Region_t *, const void *, Rec *, const FlashUpdateAdapterInfo *, uint32_t),
                  uint32_t *result)
{
    uint32_t count = 0;
    uint16_t n = fi_le16(ilt_bytes(image) + 10);
    for (uint32_t i = 0; i + 2 <= n; i++) {
        const ILT_Region_t *r = ILT_Region_GetRegionByIndex(image, (uint16_t)i);
        if (r == nullptr)
            continue;
        if (filter && (CardTypeComapre(ilt_region_card_type(r), card_type) == 0 ||
                       HwRevComapre(adapter.ChipRevision, ilt_region_chip_rev(r)) == 0))
            continue;
        uint32_t rc = check(r, image, record, &adapter, size);
        if ((rc & 0xFFu) != 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: Validated failed!", fn);
            *result = rc & 0xFFu;
            return false;
        }
        count++;
    }
    *result = count;
    return true;
}

// A table the walks cannot follow inside the image.
bool unreadable(const char *fn, const void *image, uint32_t size)
{
    if (ilt_entries_fit(image, size))
        return false;
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Unable to read ILT from MBI image file!", fn);
    return true;
}

void file_header(FlashComponentVersionInfo *record, const HeaderFields &f, bool levels)
{
    if (record == nullptr)
        return;
    if (levels) {
        record->IltVersion = f.table_version;
        record->ActivationLevel = f.activation;
    }
    memcpy(record->Mbi, f.mbi, 3);
    memcpy(record->Ffv, f.ffv, 4);
    record->BuildMonth = f.month;
    record->BuildDay = f.day;
    record->BuildYear = f.year;
}

void file_header(FlashImageVersionInfo *record, const HeaderFields &f, bool)
{
    if (record == nullptr)
        return;
    record->IltVersion = f.table_version;
    record->ActivationLevel = f.activation;
    memcpy(record->NewMbi, f.mbi, 3);
    record->NewFfv[0] = f.ffv[0];
    record->NewFfv[1] = f.ffv[1];
    record->NewFfv[2] = f.ffv[3];
    record->NewFfv[3] = f.ffv[2];
    record->BuildMonth = f.month;
    record->BuildDay = f.day;
    record->BuildYear = f.year;
}

// The Fenok and Tulp walks: the entries of the card type and the chip
// revision, with fn's lines.
template <typename Rec>
uint32_t card_type_walk(const char *fn, const char *level_line, const void *image, uint32_t card_type, Rec *record,
                        const FlashUpdateAdapterInfo &adapter, uint32_t size,
                        uint32_t (*check)(const ILT_Region_t *, const void *, Rec *, const FlashUpdateAdapterInfo *,
                                          uint32_t))
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: for cardtype %d", fn, card_type);
    uint32_t count = 0;
    if (image != nullptr && !unreadable(fn, image, size)) {
        HeaderFields f = header_fields(image);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s:  ILT table version=%d", fn, f.table_version);
        WEXOLogMessage(CORE_MSG_DEBUG, level_line, fn, f.activation);
        file_header(record, f, true);
        log_header(fn, f, adapter.ChipRevision);
        if (!walk_entries(fn, image, true, card_type, adapter, record, size, check, &count))
            return count;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Validated %d images for cardtype %d", fn, count, card_type);
    return count;
}

} // namespace

ZC_EXPORT uint32_t ValidateFenokImageComponents(const void *image, uint32_t, uint32_t card_type,
                                                FlashImageVersionInfo *record, FlashUpdateAdapterInfo adapter,
                                                uint32_t size)
{
    return card_type_walk("ValidateFenokImageComponents", "%s:  ILT Activation Compatibility Level=%d", image,
                          card_type, record, adapter, size, ValidateFenokImages);
}

ZC_EXPORT uint32_t ValidateTulpImageComponents(const void *image, uint32_t, uint32_t card_type,
                                               FlashComponentVersionInfo *record, FlashUpdateAdapterInfo adapter,
                                               uint32_t size)
{
    return card_type_walk("ValidateTulpImageComponents", "%s:  ILT ActivationCompatibiltyLevel=%d", image, card_type,
                          record, adapter, size, ValidateGenericImages);
}

ZC_EXPORT uint32_t ValidateGenericImageComponents(const void *image, FlashComponentVersionInfo *record,
                                                  const FlashUpdateAdapterInfo *adapter, uint32_t size)
{
    static const char *fn = "ValidateGenericImageComponents";
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", fn);
    FlashUpdateAdapterInfo none;
    memset(&none, 0, sizeof(none));
    const FlashUpdateAdapterInfo &a = adapter != nullptr ? *adapter : none;
    uint32_t count = 0;
    if (image != nullptr && !unreadable(fn, image, size)) {
        HeaderFields f = header_fields(image);
        WEXOLogMessage(CORE_MSG_DEBUG, "%s:  ILT table version=%d", fn, f.table_version);
        file_header(record, f, false);
        log_header(fn, f, a.ChipRevision);
        if (!walk_entries(fn, image, false, 0, a, record, size, ValidateGenericImages, &count))
            return count;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Validated %d images.", fn, count);
    return count;
}

namespace {

void print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void print(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

using CompRec = FlashComponentVersionInfo;

// One region code of the component version reader: the reading, the
// status a failed one gives, the lines around it and the version lines.
struct VersionRow {
    uint16_t code;
    const char *before;
    uint32_t (*read)(const Ctx &);
    int32_t status;
    const char *after; // null: none
    void (*show)(const CompRec &);
};

#define GF "GetFlashImageComponentVersion: "
#define READ(expr) [](const Ctx &c) -> uint32_t { return expr(c.image, c.region, comp_rec(c), c.size); }
#define SHOW(body) [](const CompRec &v) { body; }
const VersionRow kVersionRows[] = {
    {0x01, GF "Retrieving Risc firmware version...", READ(GetRiscFirmwareVersionFromFlashImage), -9, nullptr,
     SHOW(print("Firmware version: %d.%d.%d", v.RiscFirmware[0], v.RiscFirmware[1], v.RiscFirmware[2]))},
    {0x07, GF "Validating Bootcode...",
     [](const Ctx &c) -> uint32_t {
         return GetFCBootCodeVersion(c.image, c.region, (uint16_t)c.arg, comp_rec(c), c.size);
     },
     -8, nullptr,
     SHOW(print("BIOS version: %d.%d.%d", v.Bios[0], v.Bios[1], v.Bios[2]);
          print("FCode version: %d.%d.%d", v.FCode[0], v.FCode[1], v.FCode[2]);
          print("EFI version: %d.%d.%d", v.Efi[0], v.Efi[1], v.Efi[2]))},
    {0x11, GF "Validating Bootcode Expansion...",
     [](const Ctx &c) -> uint32_t { return boot_expansion(c, GetFCBootCodeVersion); }, -8, nullptr,
     SHOW(print("BIOS Exp. version: %d.%d.%d", v.BiosExp[0], v.BiosExp[1], v.BiosExp[2]);
          print("FCode Exp. version: %d.%d.%d", v.FCodeExp[0], v.FCodeExp[1], v.FCodeExp[2]);
          print("EFI Exp. version: %d.%d.%d", v.EfiExp[0], v.EfiExp[1], v.EfiExp[2]))},
    {0x13, GF "Validating FwArea Preload...", READ(ValidateFwPreloadArea), -38, GF "FwArea Preload OK",
     SHOW(print("Fw Preload Area version: %02x.%02x.%02x", v.FwPreload[0], v.FwPreload[1], v.FwPreload[2]))},
    {0x9E, GF "Validating signature region...", READ(ValidateTulpSignatureRegion), -36, GF "Signature region OK",
     nullptr},
    {0xBA, GF "Validating FC Board Config..", READ(ValidateFcBoardConfig), -39, GF "FC Board Config OK",
     SHOW(print("FC Board Config version: %02x.%02x.%02x", v.FcBoardConfig[0], v.FcBoardConfig[1],
                v.FcBoardConfig[2]))},
    {0xCF, GF "Validating PEP Board Config..", READ(ValidatePEPBoardConfig), -40, GF "PEP Board Config OK",
     SHOW(print("FEP Board Config version: %02d.%02d.%02d", v.PepBoardConfig[0], v.PepBoardConfig[1],
                v.PepBoardConfig[2]))},
    {0xD1, GF "Validating PEP fw...", READ(GetPepFwVersion), -33, nullptr,
     SHOW(print("PEP Firmware version: %02d.%02d.%02d.%02d", v.PepFirmware[0], v.PepFirmware[1], v.PepFirmware[2],
                v.PepFirmware[3]))},
    {0xD2, GF "Validating PEP SoftROM...", READ(GetPEPSoftROMVersion), -31, nullptr,
     SHOW(print("PEP SoftROM version: %02d.%02d.%02d.%02d", v.PepSoftRom[0], v.PepSoftRom[1], v.PepSoftRom[2],
                v.PepSoftRom[3]))},
    {0xD3, GF "Validating MPI Fw", READ(ValidateMpiFw), -37, nullptr,
     SHOW(print("MPI Fw version: %02d.%02d.%02d.%02d", v.MpiFirmware[0], v.MpiFirmware[1], v.MpiFirmware[2],
                v.MpiFirmware[3]))},
    {0x101, GF "MPI SoftROM...", READ(ValidateMPISoftROM), -41, nullptr,
     SHOW(print("MPI SoftROM version: %02d.%02d.%02d.%02d", v.MpiSoftRom[0], v.MpiSoftRom[1], v.MpiSoftRom[2],
                v.MpiSoftRom[3]))},
    {0x102, GF "Validating PCIe Serdes...", READ(ValidatePCIeSerdes), -42, GF "PCIe Serdes OK",
     SHOW(print("PCIe Serdes version: %02d.%02d.%02d", v.PcieSerdes[0], v.PcieSerdes[1], v.PcieSerdes[2]))},
    {0x103, GF "Validating FC SoftROM...", READ(ValidateFcSoftROM), -43, GF "OK",
     SHOW(print("FC SoftROM version: %02d.%02d.%02d", v.FcSoftRom[0], v.FcSoftRom[1], v.FcSoftRom[2]))},
};
#undef SHOW
#undef READ

} // namespace

// The version lines are printed whether the reading succeeded or not.
ZC_EXPORT uint32_t GetFlashImageComponentVersion(const ILT_Region_t *region, const void *image,
                                                 FlashComponentVersionInfo *record,
                                                 const FlashUpdateAdapterInfo *adapter, uint32_t size)
{
    if (region == nullptr)
        return 0;
    uint16_t id = adapter != nullptr ? adapter->FcDeviceId : 0;
    WEXOLogMessage(CORE_MSG_DEBUG, GF "fcDeviceID = 0x%x", id);
    print("\nRegion Type=0x%X", ilt_region_code(region));
    print("Region VerLen=0x%X", ilt_region_ver_len(region));
    print("SwapModeCardType=0x%04X", ilt_region_card_type(region));
    FlashComponentVersionInfo none;
    memset(&none, 0, sizeof(none));
    FlashComponentVersionInfo *rec = record != nullptr ? record : &none;
    for (const VersionRow &row : kVersionRows) {
        if (row.code != ilt_region_code(region))
            continue;
        WEXOLogMessage(CORE_MSG_DEBUG, "%s", row.before);
        uint32_t ok = row.read({region, image, rec, id, size});
        if (ok != 0 && row.after != nullptr)
            WEXOLogMessage(CORE_MSG_DEBUG, "%s", row.after);
        if (row.show != nullptr)
            row.show(*rec);
        return ok != 0 ? 0 : (uint32_t)row.status;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, GF "Unrecognized Image Type...");
    return 0;
}
#undef GF
