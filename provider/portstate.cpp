// Port state, current speed and supported speed texts of one device.
#include "prvdr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcm/zastrel_ids.h>

using namespace krbn_prvdr;

namespace {

// A code's hex digits spell the speed in decimal, so 0x16 stands for 16 Gbps, not 22. Codes still
// sort by speed (0x8 < 0x10 < 0x16 < 0x32), which the maximum search in driverSpeeds relies on.
struct SpeedText {
    uint32_t code;
    const char *text;
};

// Here 0x3 is a value of its own, "Auto", and not 1 and 2 Gbps combined. Lookup is by equality, so
// the order of the rows does not matter.
constexpr SpeedText kSpeeds[] = {
    {0x1, "1 Gbps"},   {0x2, "2 Gbps"},   {0x3, "Auto"},     {0x4, "4 Gbps"},
    {0x8, "8 Gbps"},   {0x10, "10 Gbps"}, {0x16, "16 Gbps"}, {0x20, "20 Gbps"},
    {0x32, "32 Gbps"}, {0x64, "64 Gbps"}, {0x128, "128 Gbps"}, {0x256, "256 Gbps"},
};

// The result points to a string literal, so callers may keep it and must not free it. A code
// without a row, such as 0, gives "Unknown".
const char *speedText(uint32_t code)
{
    for (const SpeedText &row : kSpeeds)
        if (row.code == code)
            return row.text;
    return "Unknown";
}

// The running firmware text up to its first unprintable character, with
// carriage returns as blanks.
void firmwareText(const ZeltaDevice *dev, char (&out)[32])
{
    // Copies a fixed 31 bytes whatever they hold; the terminator set next is what makes the buffer
    // a string that the loop below can walk.
    memcpy(out, dev->DeviceNodeProperty.FirmwareVersion, 31);
    out[31] = '\0';
    // Has to come before the loop: a carriage return sorts below the blank and would otherwise cut
    // the text there.
    KRBN_FC_PRVDR_ReplaceCRWithSpace(out);
    for (char *p = out; *p != '\0'; p++)
        if (*p < ' ' || *p > '~') {
            *p = '\0';
            break;
        }
}

// Code 2 gives "Invalid SFP Speed" with either flag value, directly or through the last line. The
// flag only changes codes outside 1 to 3: code 9 gives "Invalid SFP Speed" when it is true and
// "Invalid SFP" when it is false.
const char *sfpText(uint16_t code, bool speedOnUnknown)
{
    switch (code) {
    case 1:
        return "Unsupported SFP Vendor";
    case 2:
        if (!speedOnUnknown)
            return "Invalid SFP Speed";
        break;
    case 3:
        return "SFP Acess Failure";
    }
    return speedOnUnknown ? "Invalid SFP Speed" : "Invalid SFP";
}

// A notification status of 0 lets PortState decide alone. With any other status PortState is
// ignored and LinkState2 picks the reason, with LinkState3 as its detail; what matches no reason
// falls back to the plain down text.
const char *portStateText(const ZeltaDevice *dev)
{
    const uint32_t status = dev->NotificationStatus;
    const uint8_t state = dev->DevicePortProperty.PortState;
    const uint16_t l2 = dev->DevicePortProperty.LinkState2;
    const uint16_t l3 = dev->DevicePortProperty.LinkState3;
    const uint32_t kind = GetKZPType(dev);
    const char *down = kind > 7 ? "Link Down" : "Loop Down";

    if (status == 0) {
        switch (state) {
        case 1: {
            char fw[32];
            firmwareText(dev, fw);
            // The FEC text needs all three: a kind above 23, firmware that passes the version
            // test, and bit 15 of LinkState3.
            return kind > 23 && isFirmwareWithFECSupport(fw) && (l3 & 0x8000) != 0 ? "Online (FEC)" : "Online";
        }
        case 2:
            // This state picks its wording by adapter tests, not by the kind threshold behind
            // `down`, so the two can differ for the same device.
            return isOlvenarHBA(dev) || isFCoECNA(dev) ? "Link Down" : "Loop Down";
        case 3:
            return down;
        default:
            return "Unknown";
        }
    }
    if (l2 == 1)
        return kind > 7 ? "SFP not present" : "Loop Down";
    // Under status 1 the top bit of LinkState3 is masked off before the lookup, so 0x8001 reads as
    // code 1, "Unsupported SFP Vendor". Under other statuses the whole word is compared, and
    // 0x8001 ends as "Invalid SFP Speed".
    if (l2 == 6)
        return status == 1 ? sfpText(l3 & 0x7FFF, false) : sfpText(l3, true);
    // Setting the lowest bit before comparing accepts exactly the statuses 0x200 and 0x201.
    if ((l2 == 2 || l2 == 3 || l2 == 7) && kind > 7 && (status | 1) == 0x201 && !isBrocadeFeatureUnSupportedAdapters(dev))
        return "Diag Port";
    return down;
}

// Speeds the driver reports in the supported speed byte; the code kept is
// the highest speed, whatever the bit order.
std::string driverSpeeds(const ZeltaDevice *dev, uint32_t *code)
{
    // Indexed by bit number, and not in ascending speed: bit 2 is 10 Gbps and bit 3 is 4 Gbps. A
    // mask of 0x0C gives "10 4 Gbps" with code 0x10.
    static const SpeedText bits[8] = {{0x1, "1 "},  {0x2, "2 "},   {0x10, "10 "}, {0x4, "4 "},
                                      {0x8, "8 "},  {0x16, "16 "}, {0x32, "32 "}, {0x64, "64 "}};
    const uint8_t mask = dev->DevicePortProperty.SupportedSpeed;
    std::string text;
    for (unsigned bit = 0; bit < 8; bit++)
        if (mask & (1u << bit)) {
            text += bits[bit].text;
            // The comparison starts from the caller's value, so `*code` must be set to 0
            // beforehand.
            if (bits[bit].code > *code)
                *code = bits[bit].code;
        }
    // An empty mask yields just "Gbps" and leaves the code as it was.
    return text + "Gbps";
}

} // namespace

KRBN_FC_PRVDR_STATUS GetPortStatus(const ZeltaDevice *device, char *text, size_t size)
{
    // A null argument still counts as success, and the buffer is left untouched.
    if (device == nullptr || text == nullptr)
        return KRBN_FC_PRVDR_SUCCESS;
    KRBN_FC_PRVDR_Snprintf(text, size, 0, "%s", portStateText(device));
    return KRBN_FC_PRVDR_SUCCESS;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetActualDataRate(const ZeltaDevice *device, char *text, size_t size)
{
    if (device == nullptr || text == nullptr)
        return KRBN_FC_PRVDR_SUCCESS;
    KRBN_FC_PRVDR_Snprintf(text, size, 0, "%s", speedText(device->DevicePortProperty.PortSpeed));
    return KRBN_FC_PRVDR_SUCCESS;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSupportedSpeed(const ZeltaDevice *device, uint32_t chipKind, char *text,
                                                     size_t size, uint32_t *maxSpeed)
{
    uint32_t code = 0;
    // Cleared before the null check, so a caller that gets the early success reads 0 and not an
    // old value.
    if (maxSpeed != nullptr)
        *maxSpeed = 0;
    if (device == nullptr || text == nullptr)
        return KRBN_FC_PRVDR_SUCCESS;

    std::string out;
    bool write = true;
    switch (chipKind) {
    case 0:
        out = "1 Gbps", code = 0x1;
        break;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        out = "1 2 Gbps", code = 0x2;
        break;
    case 8: case 9:
        out = "2 Gbps", code = 0x2;
        break;
    case 10: case 11:
        if (isVEMTAR4GAdapter(device))
            out = "1 2 Gbps", code = 0x2;
        else
            out = "1 2 4 Gbps", code = 0x4;
        break;
    case 12:
        out = "2 4 8 Gbps", code = 0x8;
        break;
    case 13:
        out = "4 Gbps", code = 0x4;
        break;
    case 14: case 15: case 17:
        out = "10 Gbps", code = 0x10;
        break;
    case 16: case 18: case 19: case 20: case 21:
        // These kinds leave the caller's text as it was and report a maximum of 0.
        write = false;
        break;
    case 24:
        out = "4 8 16 Gbps", code = 0x16;
        // The two tests narrow only the text; the code stays 0x16. When both hold, the later one
        // wins.
        if (is16GN4FCOnlyHBA(device))
            out = "8 16 Gbps";
        if (isPilbetHBA(device))
            out = "16 Gbps";
        break;
    case 25:
        if (isDriverWithSupportedSpeed(device)) {
            out = driverSpeeds(device, &code);
            break;
        }
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d>: Current driver does not have supported speed info. Use default value!",
                 __func__, __LINE__);
        // A default that the model tests below overwrite in turn. Their order matters: the 16G
        // mezzanine test comes last and sets both text and code back to 16 Gbps.
        out = "4 8 16 Gbps", code = 0x16;
        if (isFenok32GHBA(device) || isBrandol32GHBA(device))
            out = "8 16 32 Gbps", code = 0x32;
        if (isMezz32GHBA(device)) {
            code = 0x32;
            out = device->DeviceChipProperty.SubSystemId == ZSUBSYS_MEZZ_32G_ONLY ? "32 Gbps" : "16 32 Gbps";
        }
        if (isMezz16GHBA(device))
            out = "16 Gbps", code = 0x16;
        break;
    case 26:
        if (isDriverWithSupportedSpeed(device))
            out = driverSpeeds(device, &code);
        else
            out = "4 8 16 Gbps", code = 0x16;
        break;
    case 27:
        if (isDriverWithSupportedSpeed(device)) {
            out = driverSpeeds(device, &code);
        } else {
            out = "4 8 16 Gbps", code = 0x16;
            if (CoreIsTulp(device))
                out = "16 32 64 Gbps", code = 0x64;
        }
        break;
    default:
        if (isDriverWithSupportedSpeed(device)) {
            static const SpeedText settings[4] = {{0x8, "8 "}, {0x16, "16 "}, {0x32, "32 "}, {0x64, "64 "}};
            // Settings 4 to 7 map to rows 0 to 3. The rows ascend, so the last hit is the highest
            // speed: settings 5 and 6 give "16 32 Gbps" and 0x32. With no hit the text is "Gbps"
            // and the code 0.
            for (uint32_t s = 4; s <= 7; s++)
                if (GetSupportedDataRateSetting(device, s)) {
                    out += settings[s - 4].text;
                    code = settings[s - 4].code;
                }
            out += "Gbps";
        } else {
            out = "Unknown", code = 0;
        }
        break;
    }
    if (write)
        KRBN_FC_PRVDR_Snprintf(text, size, 0, "%s", out.c_str());
    if (maxSpeed != nullptr)
        *maxSpeed = code;
    return KRBN_FC_PRVDR_SUCCESS;
}

// ---------------------------------------------------------------------------
// The same texts for a port named by its handle.

namespace {

// The protocol entry of a port handle, for a caller holding the tree. False
// when there is none, with the status to answer in `answer` (0 for a handle
// that resolved to no entry); the trace lines name the caller `func`.
bool portOfHandle(const char *func, uint64_t portHandle, ProtocolEntry **protocol, KRBN_FC_PRVDR_STATUS *answer)
{
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(portHandle, nullptr, nullptr, protocol, false);
    if (*answer != 0) {
        LogWrite(KRBN_LOG_DEBUG, "%s() <%d> :Exit %s", func, __LINE__, func);
        return false;
    }
    // The answer is still 0 here, so callers return success without having filled their outputs.
    if (*protocol == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: pProtocol is NULL", func, __LINE__);
        return false;
    }
    return true;
}

} // namespace

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortStatus(uint32_t, uint64_t portHandle, char *text, size_t size)
{
    PRVDR_ENTER();
    // Held until return, because `protocol` points into the tree and a rebuild would free it.
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!portOfHandle(__func__, portHandle, &protocol, &st))
        return st;
    GetPortStatus(&protocol->ZeltaDevice, text, size);
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSupportedSpeedFromPortHandle(uint32_t, uint64_t portHandle, uint32_t *maxSpeed)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!portOfHandle(__func__, portHandle, &protocol, &st))
        return st;
    // The text is not used, but a buffer must be passed: with a null text the call returns early
    // and the speed would stay 0.
    char discarded[32] = {};
    uint32_t speed = 0;
    KRBN_FC_PRVDR_GetSupportedSpeed(&protocol->ZeltaDevice, GetKZPType(&protocol->ZeltaDevice), discarded,
                                    sizeof discarded, &speed);
    if (maxSpeed != nullptr)
        *maxSpeed = speed;
    PRVDR_EXIT();
    return 0;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetPortWWPN(uint32_t, uint64_t portHandle, char *text, uint16_t size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *protocol = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!portOfHandle(__func__, portHandle, &protocol, &st))
        return st;
    // The full name takes 24 bytes: 16 digits, 7 colons and the terminator. A smaller buffer gets
    // a cut but terminated text; a size of 0 writes nothing.
    if (text != nullptr && size > 0) {
        const uint8_t *w = protocol->WWPN;
        snprintf(text, size, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                 w[7]);
    }
    PRVDR_EXIT();
    return 0;
}
