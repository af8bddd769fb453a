// FEC error counters of a port: the reset the daemon asks for, the
// command-line display of the two counts and the command-line resets of
// one adapter and of all adapters.
#include <stdarg.h>
#include <string.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../diag/diag.h"
#include "monitor_frame.h"
#include "port_features.h"
#include "port_stats.h"

namespace {

constexpr uint16_t kFecCounters = 4;

bool fec_chip(const CoreDevice *dev)
{
    uint32_t kind = CoreGetKZPType(dev);
    return kind == 24 || kind == 25 || kind == 27;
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
    CleanStrN(dev->DeviceNodeProperty.FirmwareVersion, fw);
    if (isFirmwareWithFECSupport(fw) != 0)
        return 0;
    const std::string model = stats_model(dev);
    char msg[128];
    snprintf(msg, sizeof(msg), "Unsupported firmware on HBA %u (%s)", dev->DeviceInstance, model.c_str());
    fail_message(msg);
    return FEC_ERR_UNSUPPORTED_FW;
}

using pf::print;

std::string serial_of(const CoreDevice *d)
{
    char serial[32] = {};
    GetAdapterSerialNo(d, serial);
    serial[sizeof serial - 1] = '\0';
    return serial;
}

// The two counts of a port's firmware statistics, 0 when they cannot be
// read; the read's status.
uint32_t read_counts(CoreDevice *dev, uint32_t *corr, uint32_t *uncorr, bool *no_memory)
{
    *corr = *uncorr = 0;
    *no_memory = false;
    FwPrivStatsRecord *rec = static_cast<FwPrivStatsRecord *>(CoreZMalloc(sizeof(FwPrivStatsRecord)));
    if (rec == nullptr) {
        tavpPrint("Unable to allocate memory!");
        *no_memory = true;
        return STATS_ERR_NO_MEMORY;
    }
    uint32_t st = GetAdapterFwPrivateStatsData(dev, rec, sizeof(*rec));
    if (st == 0) {
        *corr = rec->SyStatFECCorrErr;
        *uncorr = rec->SyStatFECUncorrErr;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterFECErrorCounters: FEC CorrectableError=0x%x", *corr);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterFECErrorCounters: FEC UncorrectableError=0x%x", *uncorr);
    CoreFree(rec);
    return st;
}

void count_lines(const CoreDevice *port, const CoreDevice *adapter, uint32_t corr, uint32_t uncorr)
{
    const std::string model = stats_model(adapter);
    const std::string dashes(27, '-');
    tavpPrint(dashes.c_str());
    print("%s (SN %s) ", model.c_str(), serial_of(adapter).c_str());
    print("Port %u Instance %u", GetPortIndex(port), adapter->DeviceInstance);
    print("Link Speed: %s", PortSpeedText(port->DevicePortProperty.PortSpeed, false));
    tavpPrint(dashes.c_str());
    print("Received Correctable FEC Errors  : %E", (double)corr);
    print("Received Uncorrectable FEC Errors: %E", (double)uncorr);
}

} // namespace

ZC_EXPORT uint32_t XML_EmitDisplayAdapterRcvdFECErrorCounters(CoreDevice *dev, uint32_t all_ports,
                                                              uint32_t emit_status, uint32_t hba_frame,
                                                              uint32_t correctable, uint32_t uncorrectable)
{
    if (dev == nullptr)
        return STATS_ERR_NO_DEVICE;
    if (emit_status != 0)
        XML_EmitMainHeader();
    if (hba_frame != 0)
        XML_EmitHBAHeader(dev);
    const std::string model = stats_model(dev);
    std::string m = cli_xml::escape(model);
    std::string serial = cli_xml::escape(serial_of(dev));
    const char *rate = PortSpeedText(dev->DevicePortProperty.PortSpeed, false);
    tavpPrint("<FECStats>");
    tavpPrint("<Port>");
    print("<PortNumber>%d</PortNumber>", GetPortIndex(dev));
    if (all_ports != 0) {
        print("<Model>%s</Model>", m.c_str());
        print("<SerialNumber>%s</SerialNumber>", serial.c_str());
        print("<ActualDataRate>%s</ActualDataRate>", rate);
    } else {
        print("<SerialNumber>%s</SerialNumber>", serial.c_str());
        print("<ActualDataRate>%s</ActualDataRate>", rate);
        print("<Model>%s</Model>", m.c_str());
    }
    print("<RcvdCorrFECErrors>%E</RcvdCorrFECErrors>", (double)correctable);
    print("<RcvdUncorrFECErrors>%E</RcvdUncorrFECErrors>", (double)uncorrectable);
    tavpPrint("</Port>");
    tavpPrint("</FECStats>");
    if (hba_frame != 0)
        XML_EmitHBAFooter(dev);
    if (all_ports == 0 && emit_status != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterFECErrorCounters(CoreDevice *dev, uint32_t all_ports, uint32_t emit_status,
                                                  uint32_t hba_frame)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterFECErrorCounters: Enter");
    if (dev == nullptr)
        return 0;
    uint32_t ret = firmware_test(dev);
    if (ret != 0)
        return ret;
    bool xml = bXmlOutPut != 0;
    uint32_t corr = 0, uncorr = 0;
    bool no_memory = false;
    if (all_ports != 0) {
        if (emit_status != 0 && xml)
            XML_EmitMainHeader();
        std::string serial = serial_of(dev);
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            if (!fec_chip(d) || striscmp(serial_of(d).c_str(), serial.c_str()) != 0)
                continue;
            ret = read_counts(d, &corr, &uncorr, &no_memory);
            if (no_memory)
                continue;
            if (xml)
                XML_EmitDisplayAdapterRcvdFECErrorCounters(d, 1, 0, 1, corr, uncorr);
            else
                count_lines(d, dev, corr, uncorr);
        }
        if (xml)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    } else {
        if (!fec_chip(dev)) {
            const std::string model = stats_model(dev);
            print("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model.c_str());
            return STATS_ERR_NOT_SUPPORTED;
        }
        ret = read_counts(dev, &corr, &uncorr, &no_memory);
        if (no_memory)
            return ret;
        if (xml)
            XML_EmitDisplayAdapterRcvdFECErrorCounters(dev, 0, emit_status, hba_frame, corr, uncorr);
        else
            count_lines(dev, dev, corr, uncorr);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterFECErrorCounters: return %d", ret);
    return ret;
}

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
    const std::string model = stats_model(dev);
    char failed[128];
    snprintf(failed, sizeof(failed), "Unable to reset FEC counters of HBA %u (%s)!", dev->DeviceInstance,
             model.c_str());

    if (all_ports == 0) {
        if (!fec_chip(dev) || isVirtualPortHBA(dev) != 0) {
            char msg[128];
            snprintf(msg, sizeof(msg), "Operation not supported or disabled with current HBA %u (%s)!",
                     dev->DeviceInstance, model.c_str());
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
                         dev->DeviceInstance, model.c_str());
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
