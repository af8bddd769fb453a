// FEC error counters of a port: the reset the daemon asks for and the
// command-line resets of one adapter and of all adapters.
#include <string.h>

#include "../cli/cli.h"
#include "port_stats.h"

// The front end's XML writers.
extern "C" void XML_EmitHBAHeader(const CoreDevice *dev);
extern "C" void XML_EmitHBAFooter(const CoreDevice *dev);
extern "C" void XML_EmitMainFooter(void);

namespace {

constexpr uint16_t kFecCounters = 4;

bool fec_chip(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    return kind == 24 || kind == 25 || kind == 27;
}

void model_text(const CoreDevice *dev, char (&out)[33])
{
    memcpy(out, dev->DeviceNodeProperty.Model, 32);
    out[32] = '\0';
}

// A failure message: an error status in XML mode, else a console line.
void fail_message(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, 0, 0);
    else
        tavpPrint(text);
}

// The firmware must know FEC; 310 with its message otherwise.
uint32_t firmware_test(const CoreDevice *dev)
{
    char fw[64] = {};
    CleanStr(dev->DeviceNodeProperty.FirmwareVersion, fw);
    if (isFirmwareWithFECSupport(fw) != 0)
        return 0;
    char model[33];
    model_text(dev, model);
    char msg[128];
    snprintf(msg, sizeof(msg), "Unsupported firmware on HBA %u (%s)", dev->DeviceInstance, model);
    fail_message(msg);
    return FEC_ERR_UNSUPPORTED_FW;
}

} // namespace

ZC_EXPORT uint32_t ResetFECCounters(CoreDevice *dev)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    uint32_t ret = ResetFwPrivStatsCounters(dev, kFecCounters);
    WEXOLogMessage(CORE_MSG_DEBUG, "ResetFECCounters: return %d", ret);
    return ret;
}

ZC_EXPORT uint32_t ResetAdapterFECErrorCounters(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status,
                                                uint32_t hba_frame)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "ResetAdapterFECErrorCounters: Enter");
    if (dev == nullptr)
        return 0;
    uint32_t ret = firmware_test(dev);
    if (ret != 0)
        return ret;
    bool xml = bXmlOutPut != 0;
    if (emit_status != 0 && xml)
        XML_EmitMainHeader();
    char model[33];
    model_text(dev, model);
    char failed[128];
    snprintf(failed, sizeof(failed), "Unable to reset FEC counters of HBA %u (%s)!", dev->DeviceInstance, model);

    if (all_ports == 0) {
        if (!fec_chip(dev) || isVirtualPortHBA(dev) != 0) {
            char msg[128];
            snprintf(msg, sizeof(msg), "Operation not supported or disabled with current HBA %u (%s)!",
                     dev->DeviceInstance, model);
            fail_message(msg);
            ret = STATS_ERR_NOT_SUPPORTED;
        } else {
            if (hba_frame != 0 && xml)
                XML_EmitHBAHeader(dev);
            bool ok = ResetFECCounters(dev) == 0;
            if (xml) {
                if (hba_frame != 0)
                    XML_EmitHBAFooter(dev);
                XML_EmitStatusMessage(ok ? 0 : 1, ok ? nullptr : failed, 0, 0, 0);
            } else if (ok) {
                char msg[128];
                snprintf(msg, sizeof(msg), "FEC counters of HBA %u (%s) have been reset successfully",
                         dev->DeviceInstance, model);
                tavpPrint(msg);
            } else {
                tavpPrint(failed);
            }
            ret = ok ? 0 : FEC_ERR_RESET_FAILED;
        }
    } else {
        char serial[32] = {};
        GetAdapterSerialNo(dev, serial);
        uint32_t failures = 0;
        ret = 0;
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            char other[32] = {};
            GetAdapterSerialNo(d, other);
            if (isVirtualPortHBA(d) != 0 || !fec_chip(d) || striscmp(serial, other) != 0)
                continue;
            if (hba_frame != 0 && xml)
                XML_EmitHBAHeader(d);
            ret = ResetFECCounters(d);
            if (xml) {
                if (hba_frame != 0)
                    XML_EmitHBAFooter(d);
                XML_EmitStatusMessage(ret == 0 ? 0 : 1, ret == 0 ? nullptr : failed, 0, 0, 0);
            } else if (ret != 0) {
                tavpPrint(failed);
            }
            if (ret != 0)
                failures++;
        }
        if (failures != 0)
            ret = FEC_ERR_RESET_FAILED;
    }
    if (emit_status != 0 && xml)
        XML_EmitMainFooter();
    WEXOLogMessage(CORE_MSG_DEBUG, "ResetAdapterFECErrorCounters: return %d", ret);
    return ret;
}

ZC_EXPORT uint32_t ResetAllAdaptersFECErrorCounters(void *, uint32_t all_ports, uint32_t emit_status,
                                                    uint32_t hba_frame)
{
    bool xml = bXmlOutPut != 0;
    if (xml)
        XML_EmitMainHeader();
    // Every port of the list is visited, further ports of one adapter too.
    bool any_failed = false;
    WexoDeviceList *list = GetMyDeviceList();
    for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
        if (isVirtualPortHBA(d) != 0 || !fec_chip(d))
            continue;
        if (ResetAdapterFECErrorCounters(d, all_ports, emit_status, hba_frame) != 0)
            any_failed = true;
    }
    if (xml)
        XML_EmitMainFooter();
    // A reset that failed on any adapter fails the command.
    return any_failed ? FEC_ERR_RESET_FAILED : 0;
}
