// The library's build of the RDP decoder, the RDP request of one port and
// the display of a saved accept.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../core/reqfile.h"
#include "../inventory/inventory.h"
#include "decoder.h"
#include "diag.h"

using namespace fcm_decoder;

namespace {

// The text goes in as an argument of "%s", so a percent sign in decoded text is not read as a
// format.
void library_log(const char *line) { WEXOLogMessage(CORE_MSG_DEBUG, "%s", line); }

// Built afresh on each call, so the XML switch counts as it stands at that moment.
Style library_style() { return Style{kLibraryFields, false, bXmlOutPut != 0, library_log, nullptr, ""}; }

// An accept is at most 508 bytes; a saved file of more than this is not one.
constexpr long kMaxRdpFile = 64 * 1024;
// Four bytes hold just the list length word the parser reads first; such a file passes and shows
// no descriptors.
constexpr long kMinRdpFile = 4;

// The bytes in log lines of 16, the last line holding only what is there.
void log_dump(const char *fn, const uint8_t *buf, uint32_t len)
{
    // 20 bytes give two lines, 0000 with 16 bytes and 0010 with 4. A length of 0 logs nothing and
    // never touches buf, so buf may then be null.
    for (uint32_t off = 0; off < len; off += 16) {
        std::string text;
        for (uint32_t i = 0; i < 16 && off + i < len; i++) {
            char b[8];
            // Every fourth byte is set off, as in "00 01 02 03 - 04". The longest piece, " - ff",
            // is five characters and its end mark.
            snprintf(b, sizeof b, i == 0 ? "%02x" : (i % 4 == 0 ? " - %02x" : " %02x"), buf[off + i]);
            text += b;
        }
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: %04x: %s", fn, off, text.c_str());
    }
}

} // namespace

// The decoded text is gathered in full and printed in one call. isCisco is written only when the
// vendor matches, so the caller sets it to 0 first; a null buffer gives 0xFFFFFFFF and no text.
ZC_EXPORT uint32_t ParseRDPDataBuffer(const uint8_t *buffer, uint32_t length, uint32_t *isCisco)
{
    std::string text;
    Out o(&text);
    uint32_t rc = fcm_decoder::ParseRDPDataBuffer(library_style(), o, buffer, length, isCisco);
    if (!text.empty())
        tavpPrint(text.c_str());
    return rc;
}

ZC_EXPORT uint32_t DecodePortSpeedCapabilities(uint16_t bits, char *out, uint32_t out_size)
{
    // The qualifier is needed: the using directive also brings in a function of this very
    // signature, and a plain call would be ambiguous.
    return fcm_decoder::DecodePortSpeedCapabilities(bits, out, out_size);
}

ZC_EXPORT uint32_t DecodePortOperatingSpeed(uint16_t bits) { return fcm_decoder::DecodePortOperatingSpeed(bits); }

ZC_EXPORT void DecodeSFPFlagInfo(uint16_t flags)
{
    std::string text;
    Out o(&text);
    fcm_decoder::DecodeSFPFlagInfo(library_style(), o, flags);
    // No test for empty text here, as the flag decoder writes its connector lines for any value.
    tavpPrint(text.c_str());
}

ZC_EXPORT void DecodePNPortPhysicalType(uint32_t word)
{
    std::string text;
    Out o(&text);
    fcm_decoder::DecodePNPortPhysicalType(library_style(), o, word);
    // A word whose top two bits are both set yields no line, hence the test.
    if (!text.empty())
        tavpPrint(text.c_str());
}

ZC_EXPORT float CalculateVoltage(uint16_t count) { return fcm_decoder::CalculateVoltage(count); }
ZC_EXPORT float CalculateTxBias(uint16_t count) { return fcm_decoder::CalculateTxBias(count); }
ZC_EXPORT float CalculateTxRxPower(uint16_t count) { return fcm_decoder::CalculateTxRxPower(count); }
// The five temperature names share one signed conversion, so a change to it moves them all.
ZC_EXPORT float CalculateTemperatureHighAlarm(uint16_t value) { return fcm_decoder::CalculateTemperature(value); }
ZC_EXPORT float CalculateTemperatureLowAlarm(uint16_t value) { return fcm_decoder::CalculateTemperature(value); }
ZC_EXPORT float CalculateTemperatureHighWarning(uint16_t value) { return fcm_decoder::CalculateTemperature(value); }
ZC_EXPORT float CalculateTemperatureLowWarning(uint16_t value) { return fcm_decoder::CalculateTemperature(value); }
ZC_EXPORT float CalculateAlarmWarning(uint16_t value) { return fcm_decoder::CalculateTemperature(value); }

// Gives 0xFFFFFFFF for a null device, 104 when the request fails and 0 once it has succeeded.
ZC_EXPORT uint32_t SendRDPFromAdapterToSwitch(CoreDevice *dev)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "SendRDPFromAdapterToSwitch: Enter");
    if (dev == nullptr)
        return 0xFFFFFFFFu;
    uint8_t *accept = nullptr;
    uint32_t size = 0;
    uint32_t st = CoreELSendRDP(dev, &accept, &size, nullptr);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendRDPFromAdapterToSwitch: CoreGetRDPData() return 0x%x (%s)", st,
                   SDGetErrorString(st));
    uint32_t rc = 0;
    if (st != 0) {
        char message[256];
        snprintf(message, sizeof message, "Unable to send RDP request from HBA %u (%s)", dev->DeviceInstance,
                 diag_model(dev).c_str());
        if (bXmlOutPut != 0)
            XML_EmitStatusMessage(1, message, 0, 1, 1);
        else
            tavpPrint(message);
        rc = 104;
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "SendRDPFromAdapterToSwitch: returned buffer size=%d", (int)size);
        // A null accept counts as length 0 whatever size says, so the dump reads nothing.
        log_dump("SendRDPFromAdapterToSwitch", accept, accept != nullptr ? size : 0);
        // Must come before the parse, which prints its text at once.
        PrintHBAHeader(dev);
        uint32_t cisco = 0;
        ParseRDPDataBuffer(accept, accept != nullptr ? size : 0, &cisco);
    }
    // Outside both branches, so a buffer is released whether or not the request failed.
    if (accept != nullptr)
        CoreFree(accept);
    WEXOLogMessage(CORE_MSG_DEBUG, "SendRDPFromAdapterToSwitch: return %d", (int)rc);
    return rc;
}

// Gives 115 when memory runs out, 0xFFFFFFFF for a path, size or read failure, and otherwise the
// parser's own code.
ZC_EXPORT uint32_t DisplayRDPInfoFromFile(const char *path)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: Enter...");
    if (path == nullptr)
        return 0xFFFFFFFFu;
    // The path is checked before anything is opened; a refused path ends like a failed open.
    FILE *f = core_request_path_ok(path) ? core_open_request_file(path) : nullptr;
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: Could not open file %s  !", path);
        return 0xFFFFFFFFu;
    }
    // Stays -1 if the seek fails, which the next test catches.
    long len = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        len = ftell(f);
    // Measuring left the position at the end, so it is set back before reading. The limits also
    // make the later casts to 32 bits lossless.
    if (len < 0 || fseek(f, 0, SEEK_SET) != 0 || len > kMaxRdpFile || len < kMinRdpFile) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: read file %s length %d too long  !", path, (int)len);
        fclose(f);
        return 0xFFFFFFFFu;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: fileLen=%d", (int)len);
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc((uint32_t)len));
    if (buf == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: Out of Memory.");
        fclose(f);
        return 115;
    }
    uint32_t total = 0;
    // A file of 1100 bytes arrives as 512, 512 and 76. If it ends early, total stays below len,
    // and only total bytes are dumped and parsed.
    while (total < (uint32_t)len) {
        uint32_t piece = (uint32_t)len - total < 512 ? (uint32_t)len - total : 512;
        size_t got = fread(buf + total, 1, piece, f);
        if (got == 0)
            break;
        total += (uint32_t)got;
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (ferror(f) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: Failed to read the %s file!", path);
        fclose(f);
        CoreFree(buf);
        return 0xFFFFFFFFu;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: totalBytes %d bytes ", (int)total);
    log_dump("DisplayRDPInfoFromFile", buf, total);
    uint32_t cisco = 0;
    uint32_t rc = ParseRDPDataBuffer(buf, total, &cisco);
    fclose(f);
    CoreFree(buf);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayRDPInfoFromFile: returns %d", (int)rc);
    return rc;
}
