// The daemon's own builds of the management library's adapter tests and a
// few of its utilities, over the ZeltaDevice copies of the adapter tree.
#include "prvdr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcm/zastrel_ids.h>

// The management library's encryption-capable adapter test.
struct CoreDevice;
// CoreDevice stays an incomplete type here: only a pointer is handed over, made by a cast in the
// wrapper of the same name near the end of the file. C linkage makes the linker look for the
// plain, unmangled symbol.
extern "C" uint32_t CoreIsAdapterWithEncryption(const CoreDevice *dev);

namespace krbn_prvdr {

namespace {

using zastrel::IdPattern;

// These three accessors dereference d unchecked, so a caller has to rule out null first, as idIn,
// idListed and boardIn do.
inline uint16_t devId(const ZeltaDevice *d) { return d->DeviceChipProperty.DeviceId; }
inline uint16_t ssvid(const ZeltaDevice *d) { return d->DeviceChipProperty.SubVendorId; }
inline uint16_t ssdid(const ZeltaDevice *d) { return d->DeviceChipProperty.SubSystemId; }

template <unsigned N>
uint32_t idIn(const ZeltaDevice *d, const IdPattern (&set)[N])
{
    // && binds tighter than ?:, so the null test guards devId and the whole condition then picks 1
    // or 0.
    return d != nullptr && zastrel::id_in(set, devId(d)) ? 1 : 0;
}

template <unsigned N>
bool idListed(const ZeltaDevice *d, const uint16_t (&set)[N])
{
    // A null device is in no list. A true answer therefore also tells the caller that d is not
    // null.
    if (d == nullptr)
        return false;
    for (uint16_t id : set)
        if (id == devId(d))
            return true;
    return false;
}

// The answer of a library subsystem-id row for the device, 0 for none.
template <unsigned N>
uint32_t boardIn(const ZeltaDevice *d, const zastrel::SubsysId (&set)[N])
{
    // The match takes the subsystem vendor and subsystem id and ignores the chip id. A test that
    // must hold for one chip has to compare devId itself, as isOlvenarHBA does.
    return d != nullptr ? zastrel::subsys_match(set, ssvid(d), ssdid(d)) : 0;
}

uint32_t isFenok16GHBA(const ZeltaDevice *d)
{
    // The chip list is the gate: a board whose subsystem ids match but whose chip is not listed is
    // refused here.
    if (!idListed(d, zastrel::kFenok16GChips))
        return 0;
    if (boardIn(d, zastrel::kFenok16GIds))
        return 1;
    // One chip has a second board table, consulted after the common one found nothing. d is not
    // null by now, since idListed refused null above.
    return devId(d) == zastrel::kFenok16GAltChip && boardIn(d, zastrel::kFenok16GAltIds) ? 1 : 0;
}

uint32_t isBrandol16GHBA(const ZeltaDevice *d)
{
    if (d == nullptr)
        return 0;
    // Each of the three chips has its own board table, so a subsystem pair counts only together
    // with its chip. The row's answer is passed on as it is, so callers should test for non-zero
    // and not for 1.
    const uint16_t id = devId(d);
    if (id == zastrel::kBrandol16GBaseChip)
        return boardIn(d, zastrel::kBrandol16GBaseIds);
    if (id == zastrel::kBrandol16GSecondChip)
        return boardIn(d, zastrel::kBrandol16GSecondIds);
    if (id == zastrel::kBrandol16GThirdChip)
        return boardIn(d, zastrel::kBrandol16GThirdIds);
    return 0;
}

// Tokens of a version text read as numbers (their leading digits).
struct VersionTokens {
    // At most 16 tokens are kept; the rest of a longer text is ignored. Slots from count upward
    // are not initialised, so read value only below count.
    long value[16];
    unsigned count = 0;
    bool ok = false;

    VersionTokens(const char *text, const char *delims)
    {
        if (text == nullptr)
            return;
        // strtok_r writes terminators into its input, so the tokens are cut from a private copy.
        // For a null text, or when the copy fails, count stays 0 and the callers see a text
        // without tokens.
        char *copy = strdup(text);
        if (copy == nullptr)
            return;
        char *save = nullptr;
        for (char *tok = strtok_r(copy, delims, &save); tok != nullptr && count < 16;
             tok = strtok_r(nullptr, delims, &save))
            value[count++] = strtol(tok, nullptr, 10);
        free(copy);
        ok = true;
    }
};

// One leading version token: the value it must equal to go on, and whether
// a text that ends after it counts as new enough.
struct VersionStep {
    // The first token that differs from equal decides the comparison at once: larger means new
    // enough, smaller means too old.
    long equal;
    bool enoughIfLast;
};

// Walks the tokens against the steps; the token after the last step must
// exceed last.
template <unsigned N>
bool driverFrom(const char *text, const VersionStep (&steps)[N], long last)
{
    VersionTokens t(text, "-.k ");
    bool pending = false;
    for (unsigned i = 0; i < t.count; i++) {
        long v = t.value[i];
        // All the steps matched, so this token alone settles the answer and the tokens after it
        // are not looked at.
        if (i >= N)
            return v > last;
        if (v != steps[i].equal)
            return v > steps[i].equal;
        pending = steps[i].enoughIfLast;
    }
    // The text ended while it still matched, so the last step reached decides: for Linux "8" is
    // enough and "8.07" is not. Without tokens this is false.
    return pending;
}

// Driver reports supported speeds, Linux form: from 8.07.00.48.
bool isLinuxDriverWithSupportedSpeed(const char *text)
{
    // The token after the steps must exceed the last argument, so 47 admits 48. When raising the
    // minimum, pass one less than the first accepted number.
    static const VersionStep steps[] = {{8, true}, {7, false}, {0, true}};
    return driverFrom(text, steps, 47);
}

// Driver reports supported speeds, ESXi form: from 2.1.56.
bool isEsxDriverWithSupportedSpeed(const char *text)
{
    static const VersionStep steps[] = {{2, true}, {1, true}};
    return driverFrom(text, steps, 55);
}

// Model descriptions by PCI device id.
struct ModelRow {
    uint16_t id;
    uint16_t id2; // a second id sharing the row, or 0
    const char *text;
};

// GetKZPModelName searches this table from start to end, so the order of rows matters only if two
// of them share an id. The array size is fixed, so a new row needs the 24 raised too.
constexpr ModelRow kModels[24] = {
    {ZDEV_1G_A, 0, "KZP5100 based 1Gb PCI Fibre Channel Adapter"},
    {ZDEV_1G_B, 0, "KZP5101 based 1Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_A, 0, "KZP5200 based 2Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_B, 0, "KZP5201 based 2Gb PCI Fibre Channel Adapter"},
    {ZDEV_2G_PCIX_A, 0, "KZP5210 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_PCIX_B, 0, "KZP5211 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_OEM_A, 0, "KZP5220 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_2G_OEM_B, 0, "KZP5221 based 2Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_OEM_A, 0, "KZP5402 based 4Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_OEM_B, 0, "KZP5412 based 4Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_4G_PCIX, 0, "KZP5442 based 4Gb PCI-X Fibre Channel Adapter"},
    {ZDEV_4G_PCIE, 0, "KZP5452 based 4Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_4G_EXTRA, 0, "KZP5462 based 4Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_8G_A, ZDEV_8G_B, "KZP5800 based 8Gb PCI Express Fibre Channel Adapter"},
    {ZDEV_CNA_GEN1, 0, "Zastrel 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_10G_A, 0, "Zastrel 6200 series 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_10G_B, 0, "Zastrel 6201 series 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_G2_A, 0, "Zastrel 6220 series 10GbE Converged Network Adapter with FCoE"},
    {ZDEV_CNA_G3_FC, 0, "Zastrel 6410 series 16Gb Fibre Channel Adapter, PCIe"},
    {ZDEV_16G_A, 0, "Zastrel 7010 series 16Gb Fibre Channel Adapter, PCIe"},
    {ZDEV_32G_B1, 0, "Zastrel 7020 series 16/32Gb Fibre Channel Adapter, PCIe"},
    {ZDEV_32G_F1, 0, "Zastrel 7040 series 32Gb Fibre Channel Adapter, PCIe"},
    {ZDEV_32G_F2, 0, "Zastrel 7050 series 32Gb four-port Fibre Channel Adapter, PCIe"},
    {ZDEV_64G_T1, 0, "Zastrel 7080 series 64Gb Fibre Channel Adapter, PCIe"},
};

} // namespace

// The first row with the device's id wins. Null gives 0, while an id without a row gives
// kDefaultChipKind, so an unknown chip still takes part in the kind comparisons below.
uint32_t GetKZPType(const ZeltaDevice *dev)
{
    if (dev == nullptr)
        return 0;
    for (const zastrel::ChipKindRow &row : zastrel::kChipKinds)
        if (row.id == devId(dev))
            return row.kind;
    return zastrel::kDefaultChipKind;
}

uint32_t CoreCalcLunSize(uint64_t blocks, uint32_t blockSize)
{
    PRVDR_ENTER();
    // In MiB from the whole product, so no block size rounds to 0; held at 32 bits.
    unsigned __int128 mib = ((unsigned __int128)blocks * blockSize) >> 20;
    PRVDR_EXIT();
    // The shift rounds down: 2097152 blocks of 512 bytes are 2^30 bytes and give 1024, and
    // anything under 1 MiB gives 0. Clamping before the cast keeps a huge unit from wrapping round
    // to a small size.
    return mib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(mib);
}

uint8_t CoreGetSanCongMgmtFabricConnectionMode(const ZeltaDevice *dev)
{
    PRVDR_ENTER();
    uint8_t mode = dev != nullptr ? dev->DevicePortProperty.ScmFabricConnection : 0;
    PRVDR_EXIT();
    return mode;
}

uint32_t CoreIsDriverWithSanCongMgmtSupport(const ZeltaDevice *dev)
{
    PRVDR_ENTER();
    // Bit 23 of the driver's attribute word, so 0x00800000 gives 1. The V2 test below reads bit 26
    // on its own, and neither test implies the other.
    uint32_t yes = dev != nullptr ? (dev->DeviceDriverProperty.DriverAttributes >> 23) & 1 : 0;
    PRVDR_EXIT();
    return yes;
}

uint32_t CoreIsDriverWithSanCongMgmtV2Support(const ZeltaDevice *dev)
{
    PRVDR_ENTER();
    uint32_t yes = dev != nullptr ? (dev->DeviceDriverProperty.DriverAttributes >> 26) & 1 : 0;
    PRVDR_EXIT();
    return yes;
}

uint32_t CoreIsPomet(const ZeltaDevice *dev) { return idIn(dev, zastrel::kCorePometChips); }
uint32_t CoreIsBrandol(const ZeltaDevice *dev) { return idIn(dev, zastrel::kBrandolChips); }
uint32_t CoreIsFenok(const ZeltaDevice *dev)
{
    // A Brandol chip counts as Fenok too. Code that has to tell the two apart must ask
    // CoreIsBrandol first.
    return idIn(dev, zastrel::kFenokChips) || CoreIsBrandol(dev) ? 1 : 0;
}
uint32_t CoreIsTulp(const ZeltaDevice *dev) { return idIn(dev, zastrel::kTulpChips); }

uint32_t GetKZPModelName(uint16_t deviceId, char *text, size_t size)
{
    if (text == nullptr)
        return 0;
    char model[256] = {};
    const char *found = nullptr;
    // The id2 != 0 test keeps device id 0 from matching the many rows without a second id. The
    // loop runs to the end, so a later match would replace an earlier one.
    for (const ModelRow &row : kModels)
        if (row.id == deviceId || (row.id2 != 0 && row.id2 == deviceId))
            found = row.text;
    if (found != nullptr)
        snprintf(model, sizeof model, "%s", found);
    else
        snprintf(model, sizeof model, "KZP%04x PCI Express Adapter", deviceId);
    // A shorter buffer receives the leading characters only, unterminated.
    size_t n = strlen(model);
    // The terminator needs a byte of its own, so size == n already lands here. The fallback for id
    // 0x00ab, "KZP00ab PCI Express Adapter", has 27 characters and needs a size of 28.
    if (n >= size) {
        memcpy(text, model, size);
        return 0;
    }
    memcpy(text, model, n + 1);
    return 0;
}

uint32_t isBrandolHBA(const ZeltaDevice *dev)
{
    // The answer tells the speed class: 1 for a 16G board, 2 for a 32G one, 0 for neither.
    if (isBrandol16GHBA(dev))
        return 1;
    return isBrandol32GHBA(dev) ? 2 : 0;
}

uint32_t isFenokHBA(const ZeltaDevice *dev)
{
    if (isFenok16GHBA(dev))
        return 1;
    if (isFenok32GHBA(dev))
        return 2;
    // A Brandol board passes as Fenok with the same 1 or 2, so the result alone does not tell
    // which family matched.
    return isBrandolHBA(dev);
}

uint32_t isBrandol32GHBA(const ZeltaDevice *dev)
{
    // Some chip ids may serve both speeds, so a board claimed by the 16G test is excluded here. A
    // null device drops out at the first comparison, because its type is 0.
    return GetKZPType(dev) == 25 && idListed(dev, zastrel::kBrandol32GChips) && !isBrandol16GHBA(dev) ? 1 : 0;
}

uint32_t isFenok32GHBA(const ZeltaDevice *dev)
{
    return GetKZPType(dev) == 25 && idListed(dev, zastrel::kFenok32GChips) && !isFenok16GHBA(dev) ? 1 : 0;
}

uint32_t isTulpHBA(const ZeltaDevice *dev)
{
    // Unlike CoreIsTulp, this also requires the Zastrel vendor id.
    return dev != nullptr && dev->DeviceChipProperty.VendorId == ZASTREL_PCI_VENDOR_ID &&
                   idIn(dev, zastrel::kTulpFirstGroups)
               ? 1
               : 0;
}

uint32_t isMezzHBA(const ZeltaDevice *dev)
{
    // Any of the six tables is enough, and the result is reduced to 1 or 0. The single-table tests
    // that follow return the row's own answer instead.
    return boardIn(dev, zastrel::kMezz16GCnaHbaIds) || boardIn(dev, zastrel::kMezz16GFcIds) ||
                   boardIn(dev, zastrel::kMezz8GCnaHbaIds) || boardIn(dev, zastrel::kDellMezz8GIds) ||
                   boardIn(dev, zastrel::kGravlindMezzIds) || boardIn(dev, zastrel::kBrackenmoorIds)
               ? 1
               : 0;
}

uint32_t isMezz16GHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kMezz16GIds); }
uint32_t isMezz32GHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kMezz32GIds); }
uint32_t isEServerBladeCenterHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kEServerBladeCenterIds); }
uint32_t is16GN4FCOnlyHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::k16GN4FCOnlyIds); }
uint32_t isPilbetHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kPilbetIds); }
uint32_t isMordaleHBA(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kMordaleIds); }
uint32_t isOlvenarHBA(const ZeltaDevice *dev)
{
    return dev != nullptr && devId(dev) == zastrel::kOlvenarChip ? boardIn(dev, zastrel::kOlvenarIds) : 0;
}
uint32_t isStorvanAdapter(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kStorvanIds); }
uint32_t isVEMTAR4GAdapter(const ZeltaDevice *dev) { return boardIn(dev, zastrel::kVemtar4GIds); }

uint32_t isStrandvelAdapter(const ZeltaDevice *dev)
{
    // The result names the pair that matched, 1 or 2, so comparing it with 1 would miss the second
    // pair.
    if (idListed(dev, zastrel::kStrandvelFirstPair))
        return 1;
    return idListed(dev, zastrel::kStrandvelSecondPair) ? 2 : 0;
}

uint32_t isFCoECNA(const ZeltaDevice *dev) { return idListed(dev, zastrel::kFcoeCnaChips) ? 1 : 0; }
uint32_t isWandrelHBA(const ZeltaDevice *dev) { return idListed(dev, zastrel::kWandrelChips) ? 1 : 0; }
uint32_t isV9MHBA(const ZeltaDevice *dev) { return idListed(dev, zastrel::kV9MChips) ? 1 : 0; }
uint32_t isFCOeHBA(const ZeltaDevice *dev)
{
    // This test goes by the port's reported interface type, whereas isFCoECNA goes by a list of
    // chip ids, so the two can disagree for one device.
    return dev != nullptr && dev->DeviceNodeProperty.PortInterfaceType == 4 ? 1 : 0;
}
uint32_t isPCIExpressHBA(const ZeltaDevice *dev) { return idListed(dev, zastrel::kPciExpressChips) ? 1 : 0; }
uint32_t isBrocadeFeatureUnSupportedAdapters(const ZeltaDevice *dev)
{
    return boardIn(dev, zastrel::kSwitchFeatureUnsupportedIds);
}

uint32_t isCNAWithLROptionEnable(const ZeltaDevice *dev)
{
    if (dev == nullptr)
        return 0;
    uint32_t kind = GetKZPType(dev);
    return kind == 12 || kind == 15 || kind == 21 || kind > 23 ? 1 : 0;
}

bool isDriverWithSupportedSpeed(const ZeltaDevice *dev)
{
    PRVDR_ENTER();
    bool yes = false;
    if (dev != nullptr) {
        // The field is copied as 32 raw bytes; the 33rd byte stays zero and ends the text even
        // when the version fills the whole field.
        char text[33] = {};
        memcpy(text, dev->DeviceDriverProperty.DriverVersion, 32);
        yes = isLinuxDriverWithSupportedSpeed(text) || isEsxDriverWithSupportedSpeed(text);
    }
    LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: returns %d", __func__, __LINE__, yes ? 1 : 0);
    PRVDR_EXIT();
    return yes;
}

bool isFirmwareWithFECSupport(const char *version)
{
    PRVDR_ENTER();
    VersionTokens t(version, ". ");
    // The leading number alone decides: "8.1" and "11.4" pass, "7.9" does not. A null or empty
    // version has no tokens and gives false.
    bool yes = t.count > 0 && t.value[0] > 7;
    PRVDR_EXIT();
    return yes;
}

uint32_t WWNatoi(const char *text, uint8_t *wwn, char *message, size_t size)
{
    // A size of 0 must not wrap round to the largest size_t when one is taken off.
    size_t limit = size > 0 ? size - 1 : 0;
    if (text == nullptr || wwn == nullptr)
        return 0xFFFFFFFFu;
    // The two accepted lengths are 16 plain hex digits and 23 characters with hyphens. Stopping at
    // 24 is enough to recognise a text that is too long.
    size_t len = strnlen(text, 24);
    if (len == 16) {
        // All the digits are checked before the first byte is stored, so a refused 16-digit name
        // leaves wwn untouched.
        for (unsigned i = 0; i < 16; i++)
            if (!isxdigit(static_cast<unsigned char>(text[i]))) {
                KRBN_FC_PRVDR_Snprintf(message, limit, 0, "Error! WWPN: %s is not in valid hex format.", text);
                return 0xFFFFFFFFu;
            }
        for (unsigned i = 0; i < 8; i++) {
            char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
            wwn[i] = static_cast<uint8_t>(strtoul(pair, nullptr, 16));
        }
        return 0;
    }
    if (len != 23) {
        KRBN_FC_PRVDR_Snprintf(message, limit, 0, "Error! WWPN: %s at position %d is invalid.", text,
                               static_cast<int>(len));
        return 0xFFFFFFFFu;
    }
    for (unsigned i = 0; i < 8; i++) {
        // Each byte takes three characters, two digits and a hyphen, and the last has no hyphen.
        // Positions are reported from 1, so a wrong separator after the first pair, at index 2, is
        // called position 3.
        const char *pair = text + 3 * i;
        if (i < 7 && pair[2] != '-') {
            KRBN_FC_PRVDR_Snprintf(message, limit, 0, "Error! WWPN: %s character position %d is not a hyphen.", text,
                                   static_cast<int>(3 * i + 3));
            return 0xFFFFFFFFu;
        }
        if (!isxdigit(static_cast<unsigned char>(pair[0])) || !isxdigit(static_cast<unsigned char>(pair[1]))) {
            KRBN_FC_PRVDR_Snprintf(message, limit, 0, "Error! WWPN: %s is not in valid hex format.", text);
            return 0xFFFFFFFFu;
        }
        char hex[3] = {pair[0], pair[1], '\0'};
        // Here bytes are stored while the text is still being checked, so a refusal at a later
        // pair leaves the earlier bytes of wwn overwritten.
        wwn[i] = static_cast<uint8_t>(strtoul(hex, nullptr, 16));
    }
    return 0;
}

// The result is a status, the reverse of the tests above: 0 means supported and 0xFFFFFFFF means
// unsupported, a null device or a feature above 6.
uint32_t CheckFeatureSupport(const ZeltaDevice *dev, uint8_t feature)
{
    PRVDR_ENTER();
    bool yes = false;
    if (dev != nullptr && feature <= 6) {
        uint32_t kind = GetKZPType(dev);
        switch (feature) {
        case 0:
            yes = kind == 21 || kind == 24;
            break;
        case 1:
        case 2:
        case 5:
            yes = kind == 21 || kind == 24 || kind == 25 || kind == 27;
            break;
        case 3:
        case 4:
            yes = kind == 24 || kind == 25 || kind == 27;
            break;
        case 6:
            yes = (kind == 25 && (isBrandolHBA(dev) != 0 || isFenokHBA(dev) != 0)) || kind > 26;
            break;
        }
    }
    PRVDR_EXIT();
    return yes ? 0 : 0xFFFFFFFFu;
}

namespace {

struct CodeText {
    uint16_t code;
    const char *text;
};

constexpr CodeText kPciSpeeds[] = {{1, "2.5 Gtps"}, {2, "5.0 Gtps"}, {3, "8.0 Gtps"}, {4, "16.0 Gtps"}, {8, "32.0 Gtps"}};
constexpr CodeText kPciWidths[] = {{1, "x1"}, {2, "x2"}, {4, "x4"}, {8, "x8"}, {16, "x16"}, {32, "x32"}};

template <unsigned N>
const char *lookup(const CodeText (&table)[N], uint16_t code, const char *otherwise)
{
    // The codes have gaps, so the table is searched and not indexed. Width 16 gives "x16" and
    // width 3 gives the fallback text.
    for (const CodeText &row : table)
        if (row.code == code)
            return row.text;
    return otherwise;
}

} // namespace

// Callers pass buffers of at least 14 bytes, the longest text's size.
int32_t GetPCISpeedString(uint16_t speed, char *text)
{
    if (text == nullptr)
        return -1;
    // An unknown code still returns 0 with its fallback text; -1 is kept for a null buffer.
    strcpy(text, lookup(kPciSpeeds, speed, "Unknown Speed"));
    return 0;
}

int32_t GetPCIWidthString(uint16_t width, char *text)
{
    if (text == nullptr)
        return -1;
    strcpy(text, lookup(kPciWidths, width, "Unknown Width"));
    return 0;
}

uint32_t GetSupportedDataRateSetting(const ZeltaDevice *dev, uint32_t setting)
{
    PRVDR_ENTER();
    uint32_t yes = 0;
    // Boards with this subsystem id are refused settings 0 to 3 whatever their speed mask says.
    if (dev != nullptr && !(ssdid(dev) == ZSUBSYS_OEM_NO_LOW_RATE && setting < 4)) {
        uint32_t mask = dev->DevicePortProperty.SupportedSpeed;
        // setting is a bit number: with a mask of 0x70, setting 5 gives 1 and setting 3 gives 0.
        // The bound of 8 also keeps the shift within the width of the mask.
        yes = mask != 0 && setting < 8 ? (mask >> setting) & 1 : 0;
    }
    PRVDR_EXIT();
    return yes;
}

uint32_t isFcodeVersion(const char *version)
{
    PRVDR_ENTER();
    uint32_t yes = 0;
    if (version != nullptr) {
        char copy[32] = {};
        strncpy(copy, version, sizeof copy - 1);
        unsigned parts = 0;
        char *save = nullptr;
        // Empty parts are not counted, so "1.2.3" has three and passes while "1..2" has two and
        // fails. Only the first 31 characters are looked at.
        for (char *tok = strtok_r(copy, ".", &save); tok != nullptr; tok = strtok_r(nullptr, ".", &save))
            parts++;
        yes = parts >= 3 ? 1 : 0;
    }
    PRVDR_EXIT();
    return yes;
}

// The library's test reads only the chip property, which its device record
// and the copy handed to the daemon keep at the same place.
static_assert(offsetof(ZeltaDevice, DeviceChipProperty) == 12, "ZeltaDevice");
uint32_t CoreIsAdapterWithEncryption(const ZeltaDevice *dev)
{
    // The leading :: names the global C function declared at the top, not this wrapper.
    return ::CoreIsAdapterWithEncryption(reinterpret_cast<const CoreDevice *>(dev));
}

bool isFabricBootLunUnsupportedHBA(const ZeltaDevice *dev)
{
    return dev != nullptr && dev->DeviceChipProperty.VendorId == ZASTREL_PCI_VENDOR_ID &&
           idListed(dev, zastrel::kFabricBootLunUnsupportedChips);
}

} // namespace krbn_prvdr
