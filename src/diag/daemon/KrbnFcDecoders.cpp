// The daemon's entry points into the decoder core.
#include "KrbnFcDecoders.h"

#include "../decoder.h"
#include "KrbnFcLog.h"

namespace krbn_prvdr {

namespace core = FCM_DECODER_NS;

namespace {

void daemon_log(const char *line) { LogWrite(KRBN_LOG_DEBUG, "%s", line); }

// The provider's builder takes the block's first byte in the low half.
thread_local SlopeBuilder t_slope = nullptr;
float slope_adapter(uint16_t word) { return t_slope((uint16_t)(word >> 8 | word << 8)); }

core::Style daemon_style()
{
    return core::Style{core::kDaemonFields, true, false, daemon_log, nullptr, "KRBN_FC_PRVDR_"};
}


} // namespace

void CalculateDMIData(DmiValues *values, const uint8_t *data, uint16_t size, SlopeBuilder slope)
{
    if (values == nullptr)
        return;
    core::Style st = daemon_style();
    t_slope = slope;
    if (slope != nullptr)
        st.slope = slope_adapter;
    core::CalculateDMIData(st, *values, data, size);
    t_slope = nullptr;
}

float getValueAt(const DmiValues *values, uint32_t column, uint32_t row)
{
    return values == nullptr ? 0.0f : core::getValueAt(*values, column, row);
}

const char *getDMIStatusAt(const DmiValues *values, uint32_t column, uint32_t row, const char *text)
{
    if (values == nullptr)
        return "Normal";
    return core::getDMIStatusAt(*values, column, row, text);
}

uint32_t GetSFPTableBitValue(const uint8_t *data, uint16_t size, const char *name, uint32_t mask)
{
    return core::GetSFPTableBitValue(daemon_style(), data, size, name, mask);
}

void PrintMediaInformation(const uint8_t *data, uint16_t size, uint32_t showMaker, char *text, size_t textSize)
{
    core::Out out(text, textSize);
    core::PrintMediaInformation(daemon_style(), out, data, size, showMaker);
}

void PrintSFP(const uint8_t *data, uint16_t size, char *text, size_t textSize)
{
    core::Out out(text, textSize);
    core::PrintSFP(daemon_style(), out, data, size);
}

uint32_t KRBN_FC_PRVDR_ParseRDPData(const uint8_t *buffer, uint32_t length, char *text, size_t textSize)
{
    core::Out out(text, textSize);
    return core::ParseRDPDataBuffer(daemon_style(), out, buffer, length, nullptr);
}

} // namespace krbn_prvdr
