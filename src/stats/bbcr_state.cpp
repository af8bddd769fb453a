// Buffer-to-buffer credit recovery state: the running state of a port from
// the driver, the offline reason texts, the configured settings read with
// the state, and the command-line displays of settings, state and the
// credit-loss counts.
#include <stdarg.h>
#include <string.h>

#include <string>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "port_features.h"
#include "port_stats.h"

namespace {

// The position in this table is the driver's reason code, so a text must keep its place.
// GetBBCreditOfflineReasonCodeString uses all nine entries (0 to 8), while PrintBBCrData takes its
// texts from 1 to 4 only. A tenth text would also need the bound of 9 raised in the former.
const char *const kOfflineReasons[] = {
    "Unknown",          "Unsupported Port Speed", "Unsupported Peer Port", "Unsupported Switch Port", "Login Reject",
    "Link Down",        "No Fabric",              "Firmware not ready",    "ID Not Found",
};

// The chip kinds whose credit state is read. The revision of kind 27 is not looked at here. The
// function is also handed to WalkAdapterPorts as its filter, so a kind added here is walked by
// DisplayAllAdaptersBBCreditsInfo as well, yet display_support has its own test and would still
// refuse it.
bool bbcr_kind(uint32_t kind) { return kind == 25 || kind == 27; }

using pf::field;
using pf::print;
using pf::serial_of;

// The support checks of the displays: the firmware, then the chip kind
// (chip kind 27 with a non-zero revision when `revision_matters`).
uint32_t display_support(const CoreDevice *dev, bool revision_matters)
{
    char fw[64] = {};
    CleanStrN(dev->DeviceNodeProperty.FirmwareVersion, fw);
    std::string model = stats_model(dev);
    // The firmware is judged before the chip, so an adapter that fails both tests gets the
    // firmware message and the result 300. Either refusal has already printed its own line, so
    // callers just pass the result on.
    if (isFirmwareWithBBCRSupport(fw) == 0) {
        print("Unsupported firmware on HBA %u (%s)", dev->DeviceInstance, model.c_str());
        return 300;
    }
    uint32_t kind = CoreGetKZPType(dev);
    // Kind 25 passes with any revision. Kind 27 with revision 0 is refused when the settings are
    // displayed (true) but accepted when the loss counts are displayed (false).
    bool ok = kind == 25 || (kind == 27 && (!revision_matters || dev->DeviceChipProperty.ChipRevision != 0));
    if (!ok) {
        print("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance, model.c_str());
        return STATS_ERR_NOT_SUPPORTED;
    }
    return 0;
}

const std::string kDashes(27, '-');
const std::string kEquals(7, '=');

// Prints one port's group as plain text. The configured count is shown for an enabled port even
// without show_state; the negotiated count needs an online state, and any State other than 1 is
// shown as offline with its reason.
void group_lines(const BBCRPortGroup *g, bool show_state)
{
    if (g->Enable != 1) {
        tavpPrint("BBCR Recovery Status        : Disabled");
        return;
    }
    tavpPrint("BBCR Recovery Status        : Enabled");
    print("BBCR Recovery Configured    : %d", g->Configured);
    if (show_state == 0)
        return;
    if (g->State == 1) {
        tavpPrint("BBCR Recovery State         : Online");
        print("BBCR Recovery Negotiated    : %d", g->Negotiated);
    } else {
        char reason[64];
        GetBBCreditOfflineReasonCodeString(g->OfflineReason, reason, sizeof reason);
        tavpPrint("BBCR Recovery State         : Offline");
        print("BBCR Recovery Offline Reason: %s", reason);
    }
}

// Folds an index outside 1 to 4 onto group 1: index 3 gives 3, while 0 or 7 gives 1. read_port in
// GetAdapterBBCreditData works out its group in the same way, and the two must agree, or the
// Enable flag tested there would belong to another group than the one CopyBBCreditData fills.
uint32_t port_group_index(const CoreDevice *dev)
{
    uint32_t n = GetPortIndex(dev);
    return n >= 2 && n <= 4 ? n : 1;
}

} // namespace

// Writes the text into the caller's buffer and returns that same buffer, so the result lives only
// as long as the buffer does. Without a buffer, or with a size of 0, it returns null and writes
// nothing.
ZC_EXPORT char *GetBBCreditOfflineReasonCodeString(uint32_t code, char *buf, uint32_t size)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetBBCreditOfflineReasonCodeString: 0x%X", code);
    if (buf == nullptr || size == 0)
        return nullptr;
    // Only the low byte selects the text: 0x105 becomes 5 and gives "Link Down". A low byte of 9
    // or more gives "Error".
    uint32_t c = code & 0xFFu;
    core_copy(buf, size, c < 9 ? kOfflineReasons[c] : "Error");
    return buf;
}

// Reads the running state of one port into data. Three outcomes matter to callers: 0 for an online
// port, BBCR_OFFLINE for a successful read of a port whose State is 0, and an error. An
// unsupported chip kind gets the same result as a missing device.
ZC_EXPORT uint32_t GetAdapterBBCreditInfo(CoreDevice *dev, BBCreditData *data)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditInfo: Enter...");
    if (dev == nullptr || data == nullptr || !bbcr_kind(CoreGetKZPType(dev)))
        return STATS_ERR_NO_DEVICE;
    SDStatus st = SDGetBBCRData(dev->DeviceHandle, 0, data);
    if (st != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditInfo: SDGetBBCRData() return 0x%x (%s)", st,
                       SDGetErrorString(st));
        return BBCR_ERR_READ;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditInfo: State=%d, Status=%d", data->State, data->Status);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditInfo: Configured=%d, Negotiated=%d", data->ConfiguredBBSCN,
                   data->NegotiatedBBSCN);
    // The record is completely read at this point even though the result is not zero. A caller
    // that treats BBCR_OFFLINE as a failure loses the offline reason.
    return data->State == 0 ? BBCR_OFFLINE : 0;
}

ZC_EXPORT uint32_t CopyBBCreditData(CoreDevice *dev, const BBCreditData *data, AdapterBBCRInfo *info)
{
    if (dev == nullptr || data == nullptr || info == nullptr)
        return STATS_ERR_NO_DEVICE;
    BBCRPortGroup *g = BBCRGroup(info, port_group_index(dev));
    // The driver's Status replaces the Enable flag that the group held before. Later steps that
    // test Enable, including a second read of the same port in GetAdapterBBCreditData, therefore
    // see the driver's answer and no longer the configured one.
    g->Enable = data->Status;
    g->State = data->State;
    g->Configured = data->ConfiguredBBSCN;
    g->Negotiated = data->NegotiatedBBSCN;
    g->OfflineReason = data->OfflineReason;
    return 0;
}

// Overlays the groups in info with the driver's running state, for dev alone or, with all_ports
// set, for the physical ports that share its serial number too. The groups must already hold their
// Enable flags, since these decide which ports are asked. A port that cannot be read keeps the
// values its group had.
ZC_EXPORT uint32_t GetAdapterBBCreditData(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t all_ports)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditData: Enter...");
    if (dev == nullptr || info == nullptr)
        return STATS_ERR_NO_DEVICE;
    if (!bbcr_kind(CoreGetKZPType(dev)))
        return STATS_ERR_UNSUPPORTED_HBA;
    // One record serves every port read below. No path returns between this allocation and the
    // CoreFree at the end, and a new early return would have to free it.
    BBCreditData *data = static_cast<BBCreditData *>(CoreZMalloc(sizeof(BBCreditData)));
    if (data == nullptr)
        return STATS_ERR_NO_MEMORY;

    // Only ports whose recovery is configured are asked. An offline port's
    // state is kept too, so that its reason is the driver's.
    auto read_port = [&](CoreDevice *d) -> uint32_t {
        uint32_t n = GetPortIndex(d);
        uint32_t group = n >= 1 && n <= 4 ? n : 1;
        if (BBCRGroup(info, group)->Enable != 1)
            return 0;
        // The record still holds the previous port's answer, so it is cleared before each read.
        memset(data, 0, sizeof(*data));
        uint32_t st = GetAdapterBBCreditInfo(d, data);
        if (st == 0 || st == BBCR_OFFLINE)
            CopyBBCreditData(d, data, info);
        // For a port whose index lies outside 1 to 4, any real failure is reported as
        // BBCR_ERR_READ. The results 0 and BBCR_OFFLINE pass through unchanged.
        if (n < 1 || n > 4)
            return st == 0 || st == BBCR_OFFLINE ? st : BBCR_ERR_READ;
        return st;
    };
    // The result of dev itself is the base of the final result. When the device list holds dev,
    // the walk below comes to it again, and asks the driver a second time only if its group's
    // Enable is still 1.
    uint32_t ret = read_port(dev);
    if (all_ports != 0) {
        std::string serial = serial_of(dev);
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            if (isVirtualPortHBA(d) != 0 || !bbcr_kind(CoreGetKZPType(d)) ||
                striscmp(serial_of(d).c_str(), serial.c_str()) != 0)
                continue;
            uint32_t st = read_port(d);
            // Another port that is merely offline does not change the result. If dev is online and
            // a second port is down, the result stays 0; if the second port cannot be read, it
            // becomes BBCR_ERR_READ.
            if (st != 0 && st != BBCR_OFFLINE)
                ret = BBCR_ERR_READ;
        }
    }
    CoreFree(data);
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCreditData: returns %d", ret);
    return ret;
}

// Runs in two stages: the board configuration image is loaded and passed with info to
// AccessAdapterBBCRConfigData, then the running state is laid over the groups. The result can be
// BBCR_OFFLINE, which callers must accept as usable data. The last parameter is not used.
ZC_EXPORT uint32_t GetAdapterBBCRInfo(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCRInfo: Enter...");
    if (dev == nullptr || info == nullptr)
        return STATS_ERR_NO_DEVICE;
    // This is only a lower bound. The exact chip kinds are tested later, by
    // GetAdapterBBCreditData.
    if (CoreGetKZPType(dev) < 24) {
        WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCRInfo: Unsupported adapter.");
        return STATS_ERR_UNSUPPORTED_HBA;
    }
    // Opened for reading, so load takes no flash write lock and views the region's kept bytes in
    // place. For a change command, data() makes a private copy of them. Both belong to image, so
    // the pointer passed on below must not be used after this function returns.
    BoardConfigImage image(false);
    uint32_t ret = image.load(dev, "GetAdapterBBCRInfo", PF_ERR_BBCR);
    if (ret == 0) {
        // Only a change command writes into the image it is given.
        uint8_t *bytes = info->Command == 1 ? image.data() : const_cast<uint8_t *>(image.bytes());
        ret = AccessAdapterBBCRConfigData(dev, info, bytes, image.size(), image.read_region());
    }
    // The state may be read only after the configuration step has succeeded, because
    // GetAdapterBBCreditData skips each group whose Enable is not 1.
    if (ret == 0) {
        ret = GetAdapterBBCreditData(dev, info, 1);
        if (ret == BBCR_OFFLINE)
            WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCRInfo:\tLink down, use config data");
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "GetAdapterBBCRInfo: returns %d", ret);
    return ret;
}

// Prints nothing for a null record or a Status other than 1. The negotiated value appears only for
// an online port.
ZC_EXPORT void PrintBBCrData(const BBCreditData *data)
{
    if (data == nullptr || data->Status != 1)
        return;
    tavpPrint("Status: Enabled");
    if (data->State == 1) {
        tavpPrint("State: Online");
        print("Configured BBSCN: 0x%X", data->ConfiguredBBSCN);
        print("Negotiated BBSCN: 0x%X", data->NegotiatedBBSCN);
        return;
    }
    print("Configured BBSCN: 0x%X", data->ConfiguredBBSCN);
    tavpPrint("Offline Reason:");
    uint32_t c = data->OfflineReason;
    // The whole code is compared here, without the masking of GetBBCreditOfflineReasonCodeString:
    // 2 prints its text, 0x102 prints "Unknown (0x102)".
    if (c >= 1 && c <= 4)
        tavpPrint(kOfflineReasons[c]);
    else
        print("Unknown (0x%x)", c);
}

ZC_EXPORT uint32_t XML_EmitDisplayAdapterBBCreditsInfo(CoreDevice *dev, AdapterBBCRInfo *info, uint32_t show_state,
                                                       uint32_t emit_status, uint32_t hba_frame)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 0, 1);
        return STATS_ERR_NO_DEVICE;
    }
    if (info == nullptr) {
        XML_EmitStatusMessage(1, "Unable to query adapter bb credit info!", 0, 0, 1);
        return BBCR_ERR_READ;
    }
    // PortNumber 0 selects every port of the adapter and 1 to 4 a single one. A larger number
    // returns before the first tag is written, so no half-open document is left behind.
    if (info->PortNumber > 4)
        return 0;
    // emit_status covers the main header here and the closing status at the end, and hba_frame
    // covers the adapter's own frame. A caller that shows several adapters in one document passes
    // 0 and 1 and writes the header and status itself, as DisplayAllAdaptersBBCreditsInfo does.
    if (emit_status != 0)
        XML_EmitMainHeader();
    if (hba_frame != 0)
        XML_EmitHBAHeader(dev);
    tavpPrint("<BBCRInfo>");
    std::string serial = cli_xml::escape(serial_of(dev));
    std::string model = cli_xml::escape(stats_model(dev));
    if (info->PortNumber == 0) {
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            // The raw serial numbers are compared, because the string named serial has already
            // been escaped for XML and could differ from the device's text.
            if (striscmp(serial_of(d).c_str(), serial_of(dev).c_str()) != 0)
                continue;
            uint32_t n = GetPortIndex(d);
            const BBCRPortGroup *g = BBCRGroup(info, n >= 1 && n <= 4 ? n : 1);
            tavpPrint("<Port>");
            print("<PortNumber>%d</PortNumber>", n);
            print("<Model>%s</Model>", model.c_str());
            print("<SerialNumber>%s</SerialNumber>", serial.c_str());
            print("<BBCredits>%s</BBCredits>", g->Enable == 1 ? "Enabled" : "Disabled");
            print("<ConfiguredCount>%d</ConfiguredCount>", g->Configured);
            if (show_state != 0) {
                if (g->State == 1) {
                    tavpPrint("<BBCRState>Online</BBCRState>");
                    print("<NegotiatedCount>%d</NegotiatedCount>", g->Negotiated);
                } else {
                    char reason[64];
                    GetBBCreditOfflineReasonCodeString(g->OfflineReason, reason, sizeof reason);
                    tavpPrint("<BBCRState>Offline</BBCRState>");
                    print("<OfflineReasion>%s</OfflineReasion>", reason);
                }
            }
            tavpPrint("</Port>");
        }
    } else {
        uint32_t n = info->PortNumber;
        tavpPrint("<Port>");
        print("<PortNumber>%d</PortNumber>", n);
        print("<Model>%s</Model>", model.c_str());
        print("<SerialNumber>%s</SerialNumber>", serial.c_str());
        // The settings are written only when dev is itself the requested port. Otherwise the
        // element carries just the number, model and serial number.
        if (GetPortIndex(dev) == n) {
            const BBCRPortGroup *g = BBCRGroup(info, n);
            print("<BBCredits>%s</BBCredits>", g->Enable == 1 ? "Enabled" : "Disabled");
            print("<Count>%d</Count>", g->Configured);
        }
        tavpPrint("</Port>");
    }
    tavpPrint("</BBCRInfo>");
    if (hba_frame != 0)
        XML_EmitHBAFooter(dev);
    if (emit_status != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

// Shows one port, or with all_ports set all ports of dev's adapter, as text or XML. A null device
// prints nothing and gives 0; an unsupported adapter has already been reported by display_support.
ZC_EXPORT uint32_t DisplayAdapterBBCreditsInfo(CoreDevice *dev, uint32_t all_ports, uint32_t show_state,
                                               uint32_t emit_status, uint32_t hba_frame)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterBBCreditsInfo: Enter...");
    if (dev == nullptr)
        return 0;
    uint32_t ret = display_support(dev, true);
    if (ret != 0)
        return ret;
    AdapterBBCRInfo *info = static_cast<AdapterBBCRInfo *>(CoreZMalloc(sizeof(AdapterBBCRInfo)));
    if (info == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    std::string model = stats_model(dev);
    memcpy(info->WWPN, dev->DevicePortProperty.WWPN, 8);
    info->ChipRevision = dev->DeviceChipProperty.ChipRevision;
    uint32_t port;
    // The identity comes from the adapter list when the device is found there. Otherwise the
    // device record supplies the model and port number, and AdapterInstance is filled in while
    // SerialNumber stays zeroed.
    if (const CoreAdapter *a = FindAdapterInAdapterListByNLXDevice(dev)) {
        core_copy(info->SerialNumber, sizeof info->SerialNumber, field(a->SerialNo, sizeof a->SerialNo).c_str());
        core_copy(info->Model, sizeof info->Model, field(a->Model, sizeof a->Model).c_str());
        port = a->PhysicalPort;
    } else {
        info->AdapterInstance = dev->DeviceInstance;
        core_copy(info->Model, sizeof info->Model, model.c_str());
        port = dev->DeviceChipProperty.PortNumber;
    }
    // Command 0 keeps this a pure read: only command 1 makes GetAdapterBBCRInfo hand out a
    // writable copy of the image.
    info->Command = 0;
    info->PortNumber = all_ports != 0 ? 0 : (uint8_t)port;

    ret = GetAdapterBBCRInfo(dev, info, 0);
    // BBCR_OFFLINE does not end the display. The groups are filled in that case, so a port with
    // its link down is still shown.
    if (ret != 0 && ret != BBCR_OFFLINE) {
        print("Unable to read current BB CR of HBA %u %s", dev->DeviceInstance, model.c_str());
        CoreFree(info);
        return ret;
    }
    if (ret == BBCR_OFFLINE)
        WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterBBCreditsInfo:\tLink down, use config data");

    if (bXmlOutPut != 0) {
        XML_EmitDisplayAdapterBBCreditsInfo(dev, info, show_state, emit_status, hba_frame);
    } else if (all_ports != 0) {
        std::string serial = serial_of(dev);
        WexoDeviceList *list = GetMyDeviceList();
        for (CoreDevice *d = list != nullptr ? list->DeviceHead : nullptr; d != nullptr; d = d->Next) {
            if (striscmp(serial_of(d).c_str(), serial.c_str()) != 0)
                continue;
            uint32_t n = GetPortIndex(d);
            tavpPrint(kDashes.c_str());
            print("%s (SN %s) ", stats_model(d).c_str(), serial.c_str());
            print("Link Speed: %s", PortSpeedText(d->DevicePortProperty.PortSpeed, false));
            tavpPrint(kDashes.c_str());
            tavpPrint(kEquals.c_str());
            print("Port %d: ", n);
            tavpPrint(kEquals.c_str());
            group_lines(BBCRGroup(info, n >= 1 && n <= 4 ? n : 1), show_state != 0);
        }
    } else {
        tavpPrint(kDashes.c_str());
        print("%s (SN %s) ", model.c_str(), serial_of(dev).c_str());
        print("Port %u Instance %u", info->PortNumber, dev->DeviceInstance);
        print("Link Speed: %s", PortSpeedText(dev->DevicePortProperty.PortSpeed, false));
        tavpPrint(kDashes.c_str());
        if (info->PortNumber >= 1 && info->PortNumber <= 4 && GetPortIndex(dev) == info->PortNumber)
            group_lines(BBCRGroup(info, info->PortNumber), show_state != 0);
    }
    CoreFree(info);
    return ret;
}

ZC_EXPORT uint32_t DisplayAllAdaptersBBCreditsInfo(uint32_t all_ports, uint32_t show_state)
{
    WexoDeviceList *list = GetMyDeviceList();
    bool xml = bXmlOutPut != 0;
    const char *none = "Unable to find HBA that supports this feature.";
    // This test must come before the walk, since WalkAdapterPorts reads the list's head without
    // testing the list for null.
    if (list == nullptr || list->DeviceHead == nullptr) {
        if (xml)
            XML_EmitStatusMessage(1, none, 0, 1, 1);
        return STATS_ERR_NOT_SUPPORTED;
    }
    if (xml)
        XML_EmitMainHeader();
    bool supported = false;
    bool called = false;
    // With all_ports set, the walk calls once for a run of neighbouring ports with the same serial
    // number, and the display then lists the adapter's ports itself. Without it, each physical
    // port of a fitting kind gets its own call. The result is that of the last call, or 0 when no
    // port fitted.
    uint32_t ret = WalkAdapterPorts(
        all_ports, bbcr_kind,
        [&](CoreDevice *d) {
            uint32_t kind = CoreGetKZPType(d);
            // The same chip test as display_support with revision_matters set. It only chooses the
            // closing XML status: after a failure, the "Unable to find HBA" text is given only if
            // no port passed this test.
            if (kind == 25 || (kind == 27 && d->DeviceChipProperty.ChipRevision != 0))
                supported = true;
            return DisplayAdapterBBCreditsInfo(d, all_ports, show_state, 0, 1);
        },
        &called);
    if (xml) {
        if (ret == 0)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
        else
            XML_EmitStatusMessage(1, supported ? nullptr : none, 0, 0, 1);
    }
    return ret;
}

// The state argument is the record's Status word, not its State: 1 is written as "Enabled" and
// anything else as "Disabled". Both counts are written either way.
ZC_EXPORT uint32_t XML_EmitDisplayAdapterBBCreditsStats(CoreDevice *dev, uint32_t state, uint32_t received,
                                                        uint32_t transmitted, uint32_t emit_status,
                                                        uint32_t hba_frame)
{
    if (dev == nullptr) {
        XML_EmitStatusMessage(1, "No compatible HBA(s) found in current system !", 0, 0, 1);
        return STATS_ERR_NO_DEVICE;
    }
    if (hba_frame != 0)
        XML_EmitHBAHeader(dev);
    tavpPrint("<BBCRStats>");
    tavpPrint("<Port>");
    print("<PortNumber>%d</PortNumber>", GetPortIndex(dev));
    print("<Model>%s</Model>", cli_xml::escape(stats_model(dev)).c_str());
    print("<BBCrState>%s</BBCrState>", state == 1 ? "Enabled" : "Disabled");
    print("<TransmittedCreditsLoss>%u</TransmittedCreditsLoss>", transmitted);
    print("<ReceivedCreditsLoss>%u</ReceivedCreditsLoss>", received);
    tavpPrint("</Port>");
    tavpPrint("</BBCRStats>");
    if (hba_frame != 0)
        XML_EmitHBAFooter(dev);
    if (emit_status != 0)
        XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    return 0;
}

ZC_EXPORT uint32_t DisplayAdapterBBCreditsStats(CoreDevice *dev, uint32_t, uint32_t emit_status, uint32_t hba_frame)
{
    if (dev == nullptr)
        return 0;
    uint32_t ret = display_support(dev, false);
    if (ret != 0)
        return ret;
    BBCreditData *data = static_cast<BBCreditData *>(CoreZMalloc(sizeof(BBCreditData)));
    if (data == nullptr) {
        tavpPrint("Unable to allocate memory!");
        return STATS_ERR_NO_MEMORY;
    }
    ret = GetAdapterBBCreditInfo(dev, data);
    WEXOLogMessage(CORE_MSG_DEBUG, "DisplayAdapterBBCreditsStats: GetAdapterBBCreditInfo() return %d", ret);
    // BBCR_OFFLINE is not zero either, so the loss counts are read only for a port that is online.
    // Any other port is shown as disabled, and its result is returned.
    if (ret != 0) {
        tavpPrint("Transmitted Credits Loss: Disabled");
        tavpPrint("Received Credits Loss   : Disabled");
        CoreFree(data);
        return ret;
    }
    FwPrivStatsRecord *stats = static_cast<FwPrivStatsRecord *>(CoreZMalloc(sizeof(FwPrivStatsRecord)));
    if (stats == nullptr) {
        CoreFree(data);
        return 0;
    }
    ret = GetAdapterFwPrivateStatsData(dev, stats, sizeof(*stats));
    // When the statistics cannot be read, both counts are shown as 0, and the return value carries
    // the failure.
    uint32_t received = ret == 0 ? stats->SyStatFpmRcvdBufCrLostDrv : 0;
    uint32_t transmitted = ret == 0 ? stats->SyStatFpmXmitCrLostDrv : 0;
    if (bXmlOutPut != 0) {
        XML_EmitDisplayAdapterBBCreditsStats(dev, data->Status, received, transmitted, emit_status, hba_frame);
    } else {
        tavpPrint(kDashes.c_str());
        print("%s (SN %s) ", stats_model(dev).c_str(), serial_of(dev).c_str());
        print("Port %u Instance %u", GetPortIndex(dev), dev->DeviceInstance);
        print("Link Speed: %s", PortSpeedText(dev->DevicePortProperty.PortSpeed, false));
        tavpPrint(kDashes.c_str());
        if (data->Status == 1) {
            print("Transmitted Credits Loss: %u", transmitted);
            print("Received Credits Loss   : %u", received);
        } else {
            tavpPrint("Transmitted Credits Loss: Disabled");
            tavpPrint("Received Credits Loss   : Disabled");
        }
    }
    CoreFree(stats);
    CoreFree(data);
    return ret;
}
