// VPD of an adapter and of a port, the port's SFP block, and its decoding
// into the diagnostic-monitoring (DMI) table text.
#include "prvdr.h"

#include "KrbnFcDecoders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace krbn_prvdr;

namespace {

constexpr uint32_t kVpdBufferSize = 1024;

// The identifiers of the QSFP family, whose pages carry no DMI table here.
bool quadForm(uint8_t identifier)
{
    return identifier == 0x0C || identifier == 0x0D || identifier == 0x11 || identifier == 0x12;
}

// The adapter's first protocol entry (adapter mode) or the port's, under the
// caller's tree hold; false with the resolver's status, or 0 for an entry
// without protocol, in answer.
bool resolve(const char *func, uint64_t handle, bool adapterMode, ProtocolEntry **protocol,
             KRBN_FC_PRVDR_STATUS *answer)
{
    if (!adapterMode)
        return PrvdrResolvePort(func, handle, protocol, answer);
    *protocol = nullptr;
    *answer = KRBN_FC_PRVDR_GetFCDevDetailsFromHandle(handle, nullptr, nullptr, protocol, true);
    return *answer == 0 && *protocol != nullptr;
}

} // namespace

namespace krbn_prvdr {

// The slope of external calibration as SFF-8472 keeps it: an unsigned
// fixed-point number, the integer byte first (the word's low half) and the
// fraction in 1/256 after it.
float buildSlope(uint16_t word)
{
    return static_cast<float>(word & 0xFF) + static_cast<float>(word >> 8) / 256.0f;
}

} // namespace krbn_prvdr

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVpd(uint32_t, uint64_t adapterHandle, uint16_t selector, void *buffer,
                                         uint32_t *size)
{
    PRVDR_ENTER();
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (resolve(__func__, adapterHandle, true, &p, &st))
        st = ZELTA_GetVpd(p->ZeltaDevice.DeviceHandle, selector, buffer, size);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetVpdData(uint32_t, uint64_t portHandle, TSSR_ZELTA_VPD_LIST *list)
{
    PRVDR_ENTER();
    if (list == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (!resolve(__func__, portHandle, false, &p, &st)) {
        PRVDR_EXIT();
        return st;
    }
    list->Count = 0;
    auto *buffer = static_cast<uint8_t *>(calloc(1, kVpdBufferSize));
    if (buffer == nullptr) {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: malloc error", __func__, __LINE__);
        PRVDR_EXIT();
        return 0;
    }
    uint32_t size = kVpdBufferSize;
    st = ZELTA_GetVpd(p->ZeltaDevice.DeviceHandle, 0, buffer, &size);
    if (st == 0) {
        uint32_t count = 0;
        list->Lines = KRBN_FC_PRVDR_GetVpdInfo(buffer, static_cast<int32_t>(size < kVpdBufferSize ? size : kVpdBufferSize),
                                               &count);
        list->Count = list->Lines != nullptr ? count : 0;
    } else {
        LogWrite(KRBN_LOG_ERROR, "%s() <%d>: ZELTA_GetVpd status = %u", __func__, __LINE__, st);
    }
    free(buffer);
    PRVDR_EXIT();
    return st;
}

KRBN_FC_PRVDR_STATUS KRBN_FC_PRVDR_GetSFPData(uint32_t, uint64_t portHandle, KRBN_FC_PRVDR_SFP_BLOCK *block)
{
    PRVDR_ENTER();
    if (block == nullptr) {
        PRVDR_EXIT();
        return KRBN_FC_PRVDR_INVALID_PARAMETER;
    }
    KrbnFcTreeReadGuard tree;
    ProtocolEntry *p = nullptr;
    KRBN_FC_PRVDR_STATUS st = 0;
    if (resolve(__func__, portHandle, false, &p, &st))
        st = ZELTA_GetSFPData(&p->ZeltaDevice, block->Data);
    PRVDR_EXIT();
    return st;
}

void krbn_prvdr::PrintSFPDMITable(const uint8_t *data, uint16_t size, uint32_t flag, char *text, size_t textSize,
                      const SfpDmiValues *values)
{
    if (data == nullptr || text == nullptr || textSize == 0)
        return;
    PrintMediaInformation(data, size, flag, text, textSize);
    if (size == 0 || quadForm(data[0]) || GetSFPTableBitValue(data, size, "Diag Monitoring Type:", 0x40) == 0)
        return;
    char line[256];
    auto add = [&](auto... args) {
        snprintf(line, 255, args...);
        KRBN_FC_PRVDR_StrCat(text, textSize, line);
    };
    auto v = [&](uint32_t row, uint32_t quantity) { return static_cast<double>(getValueAt(values, row, quantity)); };
    const char *status[6] = {};
    for (uint32_t q = 1; q <= 5; q++)
        status[q] = getDMIStatusAt(values, 1, q, "");
    add("\n%28s%10s%12s%12s%12s\n", "Temperature", "Voltage", "Tx Bias", "Tx Power", "Rx Power");
    add("\n%24s%12s%12s%12s%12s\n", "(C)", "(V)", "(mA)", "(mW)", "(mW)");
    add("\n%28s%10s%12s%12s%12s\n", "--------------", "-------", "-------", "--------", "--------");
    add("\n%14s%10.2f%13.2f%12.2f%12.4f%12.4f\n", "Value ", v(0, 1), v(0, 2), v(0, 3), v(0, 4), v(0, 5));
    add("\n%14s%10s%13s%12s%12s%12s\n", "Status ", status[1], status[2], status[3], status[4], status[5]);
    static const char *const kRows[4] = {"High Alarm ", "High Warning ", "Low Warning ", "Low Alarm "};
    for (uint32_t row = 2; row <= 5; row++)
        add("\n%14s%10.2f%13.2f%12.2f%12.4f%12.4f\n", kRows[row - 2], v(row, 1), v(row, 2), v(row, 3), v(row, 4),
            v(row, 5));
}

uint32_t DecodeSFPData(char *text, size_t size, KRBN_FC_PRVDR_SFP_BLOCK block)
{
    // The values are this call's own, so two requests need no lock.
    SfpDmiValues values;
    memset(&values, 0, sizeof values);
    CalculateDMIData(&values, block.Data, sizeof block.Data, buildSlope);
    PrintSFPDMITable(block.Data, sizeof block.Data, 1, text, size, &values);
    PrintSFP(block.Data, sizeof block.Data, text, size);
    return 1;
}
