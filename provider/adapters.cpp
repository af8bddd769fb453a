// The adapter list: one caller-owned node per adapter of the library's
// tree, with its identity, versions and lockdown state, and the reader of
// an adapter's raw VPD.
#include "prvdr.h"
#include "prvdr_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace krbn_prvdr;
using namespace prvdr_list;

namespace {

// The component reader takes versions at fixed offsets in this record. The highest offset it uses
// is 117, so the last byte read is 119, inside the 252.
constexpr size_t kComponentRecordSize = 252;
// The memo block is read at offsets 16 to 19 for the family firmware and 20 to 22 for the flash
// image.
constexpr size_t kFlashMemoBlockSize = 48;

// Takes the field by reference so its real size travels with it as N. The three version bytes
// start at the given offset of the record, so at + 2 must still lie inside the record.
template <size_t N>
void putBytes(char (&field)[N], const uint8_t *record, size_t at)
{
    PrvdrVersionBytes(field, N, record + at);
}

} // namespace

// Rewrites a version that carries no information as "N/A", in place. Empty text counts as zero,
// and so does any text that is a leading part of one of the zero patterns. "0.0" matches the start
// of "0.00" and "0.00.0" the start of "0.00.00", while "0.01" matches none and stays as it is.
void PrvdrNormaliseVersion(char *text, size_t size)
{
    static const char *const kZeros[] = {"0.00", "00.00", "0.00.00", "00.00.00"};
    if (text == nullptr || size == 0)
        return;
    // The length is bounded by the field size, so a field filled to its last byte without a
    // terminator is still measured inside its bounds.
    const size_t n = strnlen(text, size);
    bool zero = n == 0;
    for (const char *z : kZeros)
        if (!zero && n <= strlen(z) && strncmp(text, z, n) == 0)
            zero = true;
    if (zero)
        KRBN_FC_PRVDR_StrCopy(text, size, "N/A");
}

// Formats three bytes as major, minor and sub-version, the last two padded to two digits: 8, 3, 0
// becomes "8.03.00". Three zero bytes stand for no version and give "N/A". The pointer must have
// three readable bytes, since there is no null or length check.
void PrvdrVersionBytes(char *text, size_t size, const uint8_t *b)
{
    if (b[0] != 0 || b[1] != 0 || b[2] != 0)
        snprintf(text, size, "%d.%02d.%02d", b[0], b[1], b[2]);
    else
        KRBN_FC_PRVDR_StrCopy(text, size, "N/A");
}

// The status text is first built in a buffer of the library's full status text size and then
// copied under the caller's own size, so the caller's field may be smaller than that buffer.
void PrvdrStatusText(uint32_t status, char *text, size_t size)
{
    char full[KRBN_FC_PRVDR_STATUS_TEXT_SIZE] = {};
    KRBN_FC_PRVDR_GetStatusString(status, full, sizeof full);
    KRBN_FC_PRVDR_StrCopy(text, size, full);
}

// Copies a device text for display and ends it at the first character outside space to tilde.
// Carriage returns are handled before that test, because a carriage return is itself below space
// and would otherwise end the text there. A null text gives an empty result.
void PrvdrPrintableText(char *out, size_t size, const char *text)
{
    if (out == nullptr || size == 0)
        return;
    char copy[32] = {};
    // A fixed 31 bytes are taken whatever the text's length, so the source must be a field of at
    // least that size. The 32nd byte of the copy stays zero and ends the string.
    if (text != nullptr)
        memcpy(copy, text, 31);
    KRBN_FC_PRVDR_ReplaceCRWithSpace(copy);
    for (char *p = copy; *p != '\0'; p++)
        if (*p < ' ' || *p > '~') {
            *p = '\0';
            break;
        }
    KRBN_FC_PRVDR_StrCopy(out, size, copy);
}

// Fills the node's component versions from the flash component record. Each listed field first
// becomes "N/A", so a null device, a failed read or a kind without that component leaves a defined
// text rather than an old one.
void KRBN_FC_PRVDR_GetComponentVersions(uint32_t, ZeltaDevice *device, uint32_t kind, TSSR_ZELTA_ADAPTER *node)
{
    PRVDR_ENTER();
    if (node == nullptr)
        return;
    // Each field in this list is written with a size of 32 in the loop below, so a field added
    // here must be at least 32 characters long.
    char *const fields[] = {node->MPIFirmwareVersion, node->PEPFirmwareVersion, node->PreLoadFirmwareVersion,
                            node->MPISoftROMVersion,  node->PEPSoftROMVersion,  node->PEPBrdCfgVersion,
                            node->FCBrdCfgVersion,    node->CrbinitVersion,     node->PegtuneVersion,
                            node->PCIeSerdesVersion};
    for (char *f : fields)
        KRBN_FC_PRVDR_StrCopy(f, 32, "N/A");
    uint8_t record[kComponentRecordSize] = {};
    if (device == nullptr || ZELTA_GetFlashComponentVersion(device, record) != 0) {
        PRVDR_EXIT();
        return;
    }
    // The kind decides which components are read, while a component keeps the same offset in each
    // branch: the preload version is at 37 throughout. Kinds that match no branch, such as 13 to
    // 20, 22 and 23, keep "N/A" in all the fields.
    if (kind == 12) {
        putBytes(node->PreLoadFirmwareVersion, record, 37);
    } else if (kind == 21) {
        putBytes(node->PreLoadFirmwareVersion, record, 37);
        putBytes(node->FCBrdCfgVersion, record, 43);
        putBytes(node->CrbinitVersion, record, 113);
        putBytes(node->PegtuneVersion, record, 117);
    } else if (kind == 24) {
        putBytes(node->MPIFirmwareVersion, record, 49);
        putBytes(node->PreLoadFirmwareVersion, record, 37);
        putBytes(node->FCBrdCfgVersion, record, 43);
    } else if (kind == 25 || kind == 26) {
        putBytes(node->MPIFirmwareVersion, record, 49);
        putBytes(node->PEPFirmwareVersion, record, 19);
        putBytes(node->PEPSoftROMVersion, record, 25);
        putBytes(node->PEPBrdCfgVersion, record, 31);
        putBytes(node->PreLoadFirmwareVersion, record, 37);
        // The last branch is open-ended, so a kind above 27 is read with the same layout. Compared
        // with 25 and 26 it adds the MPI soft ROM at 55 and the PCIe serdes at 61.
        putBytes(node->FCBrdCfgVersion, record, 43);
    } else if (kind >= 27) {
        putBytes(node->MPIFirmwareVersion, record, 49);
        putBytes(node->MPISoftROMVersion, record, 55);
        putBytes(node->PEPFirmwareVersion, record, 19);
        putBytes(node->PEPSoftROMVersion, record, 25);
        putBytes(node->PEPBrdCfgVersion, record, 31);
        putBytes(node->PreLoadFirmwareVersion, record, 37);
        putBytes(node->FCBrdCfgVersion, record, 43);
        putBytes(node->PCIeSerdesVersion, record, 61);
    }
    PRVDR_EXIT();
}

// Fills the family firmware and flash image versions from the flash memo block. Both become "N/A"
// when there is no device or the block can't be read, and GetAdapterList relies on that exact text
// to choose its fallback for the image version.
void KRBN_FC_PRVDR_GetMBIVersions(uint32_t, ZeltaDevice *device, uint32_t, TSSR_ZELTA_ADAPTER *node)
{
    PRVDR_ENTER();
    if (node == nullptr)
        return;
    uint8_t block[kFlashMemoBlockSize] = {};
    if (device == nullptr || ZELTA_GetAdapterFlashMemoBlock(device, block) != 0) {
        put(node->FlashImageVersion, "N/A");
        put(node->FamilyFirmwareVersion, "N/A");
        PRVDR_EXIT();
        return;
    }
    // The four bytes are tested together as one word to see whether a family version is present,
    // and the first three of them are then printed. memcpy is used because the byte block has no
    // alignment guarantee for a uint32_t.
    uint32_t family = 0;
    memcpy(&family, block + 16, 4);
    if (family != 0)
        snprintf(node->FamilyFirmwareVersion, sizeof node->FamilyFirmwareVersion, "%d.%02d.%02d", block[16],
                 block[17], block[18]);
    else
        put(node->FamilyFirmwareVersion, "N/A");
    putBytes(node->FlashImageVersion, block, 20);
    PRVDR_EXIT();
}

// Releases a list handed out by GetAdapterList, which the caller owns. It is also called there
// with a null head when the very first allocation fails.
void KRBN_FC_PRVDR_FreeAdapterList(TSSR_ZELTA_ADAPTER *list)
{
    freeNodes(list);
}

// Walks the adapter tree and builds one node per usable adapter. The outputs are cleared before
// the walk and set only after it, so an error return never exposes a partial list. A missing or
// empty tree is a success with a null list and a count of zero.
KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetAdapterList(uint32_t hostHandle, TSSR_ZELTA_ADAPTER **listOut,
                                                  uint32_t *countOut)
{
    PRVDR_ENTER();
    if (listOut == nullptr || countOut == nullptr)
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    *listOut = nullptr;
    *countOut = 0;
    // Both objects live until the function returns, so they span the tree walk and the device
    // reads made for each node.
    KrbnFcTreeReadGuard tree;
    KrbnFcReadScope reads;
    AdapterEntryList *root = ZELTA_GetAdapterList();
    if (root == nullptr || root->pFirst == nullptr) {
        PRVDR_EXIT();
        return 0;
    }
    TSSR_ZELTA_ADAPTER *head = nullptr;
    TSSR_ZELTA_ADAPTER *tail = nullptr;
    uint32_t count = 0;
    // An adapter without a port, or whose first port has no protocol entry, is skipped and not
    // counted. The returned count can therefore be lower than the number of adapters in the tree.
    for (AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
        if (a->pPhyPortList == nullptr || a->pPhyPortList->pFirst == nullptr)
            continue;
        PhyPortEntry *port = a->pPhyPortList->pFirst;
        if (port->pProtocolList == nullptr || port->pProtocolList->pFirst == nullptr)
            continue;
        // The first protocol device of the first port stands for the whole adapter in the device
        // reads below.
        ZeltaDevice *device = &port->pProtocolList->pFirst->ZeltaDevice;

        TSSR_ZELTA_ADAPTER *node = newNode<TSSR_ZELTA_ADAPTER>();
        if (node == nullptr) {
            LogWrite(KRBN_LOG_ERROR, "%s() <%d>: Memory allocation failed !!", __func__, __LINE__);
            KRBN_FC_PRVDR_FreeAdapterList(head);
            return KRBN_FC_PRVDR_NO_MEMORY;
        }
        // The node joins the list before it is filled, so if a later allocation fails, freeing
        // from the head releases all the nodes built so far.
        append(head, tail, node);

        node->AdapterType = a->AdapterType;
        node->PCIBusID = a->PciBusNumber;
        node->SubSystemID = a->SubSystemID;
        node->VendorID = a->VendorID;
        node->SubVendorID = a->SubVendorID;
        node->DeviceID = device->DeviceChipProperty.DeviceId;
        node->ChipRevisionNumber = device->DeviceChipProperty.ChipRevision;
        PrvdrHandOutAdapterHandle(a, &node->AdapterHandle);

        KRBN_FC_PRVDR_StrCopyN(node->AdapterModel, sizeof node->AdapterModel, a->AdapterModel,
                               sizeof a->AdapterModel);
        KRBN_FC_PRVDR_StrCopyN(node->Manufacturer, sizeof node->Manufacturer, a->Manufacturer,
                               sizeof a->Manufacturer);
        KRBN_FC_PRVDR_StrCopyN(node->SerialNumber, sizeof node->SerialNumber, a->SerialNumber,
                               sizeof a->SerialNumber);
        putVersion(node->SpareVersion, a->ReservedVersion);
        putVersion(node->FCodeVersion, a->FCodeVersion);
        putVersion(node->EFIVersion, a->EFIVersion);
        putVersion(node->FlashBIOSVersion, a->FlashBIOSVersion);
        putVersion(node->FlashFirmwareVersion, a->FlashFirmwareVersion);
        putVersion(node->FlashMultiBootVersion, a->FlashMultiBootVersion);
        putVersion(node->ActiveFirmwareVersion, a->FirmwareVersion);

        memset(node->HBADescription, 0, sizeof node->HBADescription);
        ZELTA_GetFCAdapterDecription(device, node->HBADescription, sizeof node->HBADescription);
        // The last byte is forced to zero after the call, so the description is terminated even if
        // it filled the field.
        node->HBADescription[sizeof node->HBADescription - 1] = '\0';
        const uint32_t kind = GetKZPType(device);
        KRBN_FC_PRVDR_GetDriverVersion(device, nullptr, node->DriverVersion);
        KRBN_FC_PRVDR_GetComponentVersions(hostHandle, device, kind, node);
        KRBN_FC_PRVDR_GetMBIVersions(hostHandle, device, kind, node);

        // This test has to come after GetMBIVersions, which sets the field. When the memo block
        // gave no image version, the multi-boot version held in the adapter entry is shown in its
        // place.
        if (strcmp(node->FlashImageVersion, "N/A") == 0)
            KRBN_FC_PRVDR_StrCopyN(node->FlashImageVersion, sizeof node->FlashImageVersion,
                                   a->FlashMultiBootVersion, sizeof a->FlashMultiBootVersion);
        // The device ID is printed as at least four lowercase hex digits, so 0x2A1 gives
        // "KZP02a1". It depends on DeviceID having been set above.
        snprintf(node->DeviceKZPID, sizeof node->DeviceKZPID, "KZP%04x", node->DeviceID);

        if (kind > 14)
            KRBN_FC_PRVDR_GetAdapterChipVersion(static_cast<uint16_t>(node->ChipRevisionNumber), kind,
                                                node->ChipRevision, sizeof node->ChipRevision);
        else
            put(node->ChipRevision, "N/A");

        // "Not Supported" stays in place for kinds up to 24 and also when the lockdown query
        // fails. After a successful query, a nonzero firmware status is shown as its status text,
        // and otherwise a lock value of 1 gives "Enabled" and any other value "Disabled".
        put(node->FirmwareUpdateLockdown, "Not Supported");
        if (kind > 24) {
            ZeltaLockdownStatus state;
            memset(&state, 0, sizeof state);
            if (ZELTA_GetLockdownStatus(device, &state) == 0) {
                if (state.FirmwareStatus != 0)
                    PrvdrStatusText(state.FirmwareStatus, node->FirmwareUpdateLockdown,
                                    sizeof node->FirmwareUpdateLockdown);
                else
                    put(node->FirmwareUpdateLockdown, state.FirmwareLocked == 1 ? "Enabled" : "Disabled");
            }
        }
        node->PhysicalPortCount = a->pPhyPortList->Count;
        count++;
    }
    *listOut = head;
    *countOut = count;
    PRVDR_EXIT();
    return 0;
}

// ---------------------------------------------------------------------------
// VPD display lines.

namespace {

// One row per two-letter VPD keyword: the keyword, the padded label that opens the line, and
// whether leading spaces and tabs are dropped from the value.
struct VpdLabel {
    const char *key;
    const char *label;
    bool trimmed;
};

constexpr VpdLabel kVpdLabels[] = {
    {"PN", "Part Number                    : ", false},
    {"EC", "Engineering Date Code          : ", false},
    {"CC", "Custom Card Identification     : ", false},
    {"SN", "Serial Number                  : ", false},
    {"V0", "Misc. Information              : ", false},
    {"MN", "Manufacturing Id               : ", false},
    {"V2", "Manufacturing Date Code        : ", false},
    {"V1", "EFI Driver Version             : ", true},
    {"V3", "Firmware Version               : ", true},
    {"V4", "BIOS Version                   : ", true},
    {"V5", "FCode Version                  : ", true},
    {"RM", "Flash Image Version            : ", true},
    {"V9", "Flash Image Version            : ", true},
    {"FC", "FC Code                        : ", false},
    {"FN", "Fru Number                     : ", false},
    {"YA", "Asset Tag                      : ", false},
};

// The data up to a zero byte, at most max characters.
size_t dataLength(const uint8_t *data, int32_t length, size_t max)
{
    // The length is cast to an unsigned type, so it must not be negative; ParseVpdField rejects
    // that before calling here.
    size_t n = 0;
    while (n < static_cast<size_t>(length) && n < max && data[n] != 0)
        n++;
    return n;
}

} // namespace

// Turns one VPD item into a display line. The first byte of field is tested as a tag, and
// otherwise its two bytes are a keyword. The result is a heap string the caller must free, or null
// for bad arguments, for tag 0x90 and for a keyword with no label.
char *KRBN_FC_PRVDR_ParseVpdField(const uint8_t *field, const uint8_t *data, int32_t length)
{
    // Null data is accepted with a length of zero, which is how GetVpdInfo passes the bare tags
    // 0x90 and 0x91.
    if (field == nullptr || length < 0 || (length > 0 && data == nullptr))
        return nullptr;
    char line[256] = {};
    if (field[0] == 0x82) {
        snprintf(line, sizeof line, "Product Identifier             : %.*s",
                 static_cast<int>(dataLength(data, length, 255)), reinterpret_cast<const char *>(data));
    } else if (field[0] == 0x91 || field[0] == 0x78) {
        snprintf(line, sizeof line, "VPD-W Tag                      : ");
    } else if (field[0] == 0x90) {
        return nullptr;
    } else if (field[0] == 'R' && field[1] == 'W') {
        // Just the first data byte is shown, as two hex digits: a byte of 10 appears as "0A".
        if (length > 0)
            snprintf(line, sizeof line, "Remaining RW Data              : %02X", data[0]);
        else
            snprintf(line, sizeof line, "Remaining RW Data              : ");
    } else if (field[0] == 'V' && field[1] == 'V') {
        // Only the digits of the text, a line feed after them.
        char copy[129] = {};
        size_t n = dataLength(data, length, 127);
        memcpy(copy, data, n);
        const char *p = copy;
        while (*p == ' ' || *p == '\t')
            p++;
        char digits[130] = {};
        size_t d = 0;
        for (; *p != '\0'; p++)
            if (*p >= '0' && *p <= '9')
                digits[d++] = *p;
        digits[d++] = '\n';
        // The precision is the field's own length, capped at 128. For "16.05.12" the length is 8
        // and the digits with the line feed take 7 characters, so all of them are shown.
        const int shown = static_cast<int>(length < 128 ? length : 128);
        snprintf(line, sizeof line, "Flash Image Version (Dell)     : %.*s", shown, digits);
    } else {
        // Both letters must match and the first matching row wins. RM and V9 are separate keywords
        // with the same label, so data holding both yields two flash image lines.
        const VpdLabel *row = nullptr;
        for (const VpdLabel &r : kVpdLabels)
            if (field[0] == r.key[0] && field[1] == r.key[1]) {
                row = &r;
                break;
            }
        if (row == nullptr)
            return nullptr;
        char value[256] = {};
        if (row->trimmed) {
            // The value is copied into a zeroed buffer one byte larger than the limit, so it is
            // terminated before the blanks are skipped.
            size_t n = dataLength(data, length, 255);
            memcpy(value, data, n);
            const char *p = value;
            while (*p == ' ' || *p == '\t')
                p++;
            snprintf(line, sizeof line, "%s%.*s", row->label, static_cast<int>(length), p);
        } else {
            size_t n = dataLength(data, length, 255);
            memcpy(value, data, n);
            snprintf(line, sizeof line, "%s%s", row->label, value);
        }
    }
    if (line[0] == '\0')
        return nullptr;
    return strdup(line);
}

// Walks raw VPD bytes and returns an array of display lines, with their number in count. Each line
// comes from strdup and the array from realloc, so the caller frees each line and then the array.
// Data that yields no line gives a null array and a count of zero.
char **KRBN_FC_PRVDR_GetVpdInfo(const uint8_t *vpd, int32_t length, uint32_t *count)
{
    PRVDR_ENTER();
    if (count != nullptr)
        *count = 0;
    if (vpd == nullptr || length < 0 || count == nullptr)
        return nullptr;
    const size_t end = static_cast<size_t>(length);
    char **lines = nullptr;
    uint32_t n = 0;
    size_t pos = 0;
    while (pos < end) {
        const uint8_t tag = vpd[pos];
        // Tag 0x78 ends the walk, whatever bytes follow it.
        if (tag == 0x78)
            break;
        if (tag == 0x00) {
            pos += 3;
            continue;
        }
        char *line = nullptr;
        // Only the three header bytes of these sections are skipped, not their contents, so the
        // next rounds of the loop read the keywords inside one by one. 0x91 adds a heading line
        // and 0x90 adds none.
        if (tag == 0x90 || tag == 0x91) {
            line = KRBN_FC_PRVDR_ParseVpdField(vpd + pos, nullptr, 0);
            pos += 3;
        } else {
            // A header that runs past the end, or data that does, is cut at the end.
            if (pos + 3 > end)
                break;
            // Tag 0x82 has a two-byte length, low byte first, while a keyword has two letters and
            // a one-byte length. The bytes 82 08 01 mean 8 + 256 = 264 data bytes. Either way the
            // header takes three bytes.
            size_t dlen = tag == 0x82 ? (static_cast<size_t>(vpd[pos + 1]) | static_cast<size_t>(vpd[pos + 2]) << 8)
                                      : vpd[pos + 2];
            // The check above guarantees that pos + 3 does not exceed end, so this unsigned
            // subtraction cannot wrap.
            const size_t avail = end - (pos + 3);
            const size_t shown = dlen < avail ? dlen : avail;
            // The second key byte is zeroed for tag 0x82, since the byte after that tag belongs to
            // its length and is no keyword letter.
            const uint8_t key[2] = {vpd[pos], tag == 0x82 ? uint8_t(0) : vpd[pos + 1]};
            line = KRBN_FC_PRVDR_ParseVpdField(key, vpd + pos + 3, static_cast<int32_t>(shown));
            // The step uses the declared length, not the cut one. If the data ran past the end,
            // pos does too and the loop stops.
            pos += 3 + dlen;
        }
        if (line == nullptr)
            continue;
        // The result goes into a separate pointer because realloc leaves the old array valid when
        // it fails. The new line is then freed and the lines gathered so far are returned with
        // their count.
        char **grown = static_cast<char **>(realloc(lines, (n + 1) * sizeof(char *)));
        if (grown == nullptr) {
            free(line);
            break;
        }
        lines = grown;
        lines[n++] = line;
    }
    *count = n;
    PRVDR_EXIT();
    return lines;
}
