// The FCoE engine's general information and its text logs: the layout of
// the engine's log table kept in a list, the logs the preference file
// enables, and one log's entries printed in ring order.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../cli/xml_writers.h"
#include "../config/config.h"
#include "cna.h"
#include "cna_text.h"

int32_t BYTES_NUM_LOGS = 2;
int32_t BYTES_LOG_ID = 2;
int32_t BYTES_NUM_ENTRIES = 2;
int32_t BYTES_ENTRY_SIZE = 2;
int32_t BYTES_LOG_NAME = 15;
int32_t OFFSET_NUM_ENTRIES = 2;
int32_t OFFSET_ENTRY_SIZE = 4;
int32_t OFFSET_LOG_NAME = 8;
int32_t OFFSET_LOG_ID = 0;
int32_t OFFSET_LOG_DATA = 32;

namespace {

const uint32_t kDescriptor = 28;

CorvoLogTableEntry *g_logTableHead = nullptr;
CorvoEnabledLog *g_enabledLogHead = nullptr;

struct EnabledRow {
    const char *pref, *name;
    uint32_t id;
};
const EnabledRow kEnabled[] = {
    {"node.corvo.logs.debug.enable", "Debug", 0},
    {"node.corvo.logs.learn.enable", "Learn", 1},
    {"node.corvo.logs.fcingress.enable", "FC ACL Ingress", 2},
    {"node.corvo.logs.fcegress.enable", "FC ACL Egress", 3},
    {"node.corvo.logs.ethernetingress.enable", "Eth ACL Ingress", 4},
    {"node.corvo.logs.ethernetegress.enable", "Eth ACL Egress", 5},
    {"node.corvo.logs.mgmtmsgsent.enable", "Mgmt Msgs Sent", 6},
    {"node.corvo.logs.mgmtmsgrecd.enable", "Mgmt Msgs Recd", 7},
    {"node.corvo.logs.linkevents.enable", "Link Events", 8},
    {"node.corvo.logs.dcx.enable", "DCX", 9},
};

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// A text of the engine: at most n bytes, terminated and trimmed.
std::string engine_text(const uint8_t *p, size_t n)
{
    std::string s(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), n));
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

ZC_EXPORT CorvoLogTableEntry *GetCorvoLogTableList(void) { return g_logTableHead; }
ZC_EXPORT CorvoEnabledLog *GetCorvoEnabledLogList(void) { return g_enabledLogHead; }

ZC_EXPORT uint32_t PrintCorvoGenInfo(CoreDevice *dev)
{
    cna_dashes(80);
    std::string host;
    cna_host_name(&host);
    cna_print(cna_field("Host Name", host));
    cna_print(cna_field("HBA Model", cna_label(dev)));
    cna_print(cna_field("HBA Description", cna_description(dev)));
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr)
        return CORVO_ST_NO_MEMORY;
    rec->iAdapter = dev != nullptr ? dev->DeviceInstance : 0;
    rec->iParam = CORVO_CMD_FW_VERSION;
    GetCorvoFWVersion(dev, rec);
    CoreFree(rec);
    const CorvoCmdStatus *st = GetCorvoReadFWVersionStatus();
    if (st == nullptr) {
        cna_print(cna_field("Running Firmware Version", "N/A"));
    } else if (st->Status == 0) {
        uint32_t v = st->FwVersion;
        cna_print(cna_field("Running Firmware Version",
                            cfg_format("%u.%u.%u (%s)", v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF,
                                       st->GoldenImage != 0 ? "Golden" : "Operational")));
    }
    return 0;
}

ZC_EXPORT uint32_t DisplayCorvoGeneralInfo(CoreDevice *dev)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    std::string model = cna_label(dev);
    if (isFCOeHBA(dev) == 0) {
        cfg_show_failure(
            cfg_format("Selected port is not a FCoE engine  (HBA %u - %s)!", dev->DeviceInstance, model.c_str()).c_str());
        return CORVO_ST_NO_DEVICE;
    }
    uint32_t rc;
    if (bXmlOutPut != 0) {
        rc = XML_EmitCorvoGenInfo(dev, 1, 1);
    } else {
        rc = PrintCorvoGenInfo(dev);
        cna_dashes(80);
    }
    if (rc != 0)
        cfg_show_failure(cfg_format("Error getting general information of selected FCoE engine (HBA %u - %s)!",
                                    dev->DeviceInstance, model.c_str())
                             .c_str());
    return rc;
}

ZC_EXPORT uint32_t BuildLogTableEntryList(const uint8_t *layout, uint32_t size)
{
    if (layout == nullptr || size < 2)
        return 0;
    uint16_t logs = le16(layout);
    for (uint32_t i = 0; i < logs; i++) {
        uint32_t at = 4 + kDescriptor * i;
        if (at + kDescriptor > size)
            break; // only descriptors inside the answer
        CorvoLogTableEntry *e = static_cast<CorvoLogTableEntry *>(CoreZMalloc(sizeof(CorvoLogTableEntry)));
        if (e == nullptr)
            return CORVO_ST_NO_MEMORY;
        e->DescOffset = at;
        e->LogId = le16(layout + at);
        e->NumEntries = le16(layout + at + 2);
        e->EntrySize = le16(layout + at + 4);
        snprintf(e->Name, sizeof e->Name, "%s", engine_text(layout + at + 8, 15).c_str());
        cna_list_append(g_logTableHead, e);
    }
    return 0;
}

ZC_EXPORT CorvoLogTableEntry *FindLogEntryInCorvoLogTableList(uint32_t id)
{
    for (CorvoLogTableEntry *e = g_logTableHead; e != nullptr; e = e->Next)
        if (e->LogId == id)
            return e;
    return nullptr;
}

ZC_EXPORT uint32_t GetTotalEntriesInCorvoLogTableList(void) { return cna_list_count(g_logTableHead); }

ZC_EXPORT void FreeCorvoLogTableList(void) { cna_list_free(g_logTableHead); }

ZC_EXPORT uint32_t AddEnabledLogList(CorvoEnabledLog *e)
{
    if (e != nullptr)
        cna_list_append(g_enabledLogHead, e);
    return 0;
}

ZC_EXPORT uint32_t FreeEnabledLogList(void)
{
    cna_list_free(g_enabledLogHead);
    return 0;
}

ZC_EXPORT uint32_t FindEntryInEnabledLogList(const char *name, uint32_t id)
{
    for (const CorvoEnabledLog *e = g_enabledLogHead; e != nullptr; e = e->Next)
        if (e->LogId == id && (name == nullptr || striscmp(e->Name, name) == 0))
            return 1;
    return 0;
}

ZC_EXPORT uint32_t BuildEnableLogsList(void)
{
    uint32_t n = 0;
    for (const EnabledRow &r : kEnabled) {
        if (WEXOPreferenceGetKeyValue(r.pref, 0) == 0)
            continue;
        CorvoEnabledLog *e = static_cast<CorvoEnabledLog *>(CoreZMalloc(sizeof(CorvoEnabledLog)));
        if (e == nullptr)
            continue;
        snprintf(e->Name, sizeof e->Name, "%s", r.name);
        e->LogId = r.id;
        AddEnabledLogList(e);
        n++;
    }
    return n;
}

ZC_EXPORT void PrintCorvoLogTableList(CoreDevice *dev)
{
    if (dev != nullptr) {
        cna_dashes(54);
        cna_print(cna_field("HBA Model", cna_label(dev)));
        cna_print(cna_field("HBA Description", cna_description(dev)));
    }
    for (const CorvoLogTableEntry *e = g_logTableHead; e != nullptr; e = e->Next) {
        // The name as the enabled list holds it: at most 63 characters.
        char name[64] = "";
        memcpy(name, e->Name, strnlen(e->Name, sizeof name - 1));
        Trim(name);
        if (FindEntryInEnabledLogList(name, e->LogId) == 0)
            continue;
        cna_dashes(54);
        cna_print(cna_field("Log ID", std::to_string(e->LogId), 33));
        cna_print(cna_field("Log Name", name, 33));
        cna_print(cna_field("Number of Entries", std::to_string(e->NumEntries), 33));
    }
}

ZC_EXPORT uint32_t GetCorvoLogEntryLayout(CoreDevice *dev)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    uint8_t *layout = nullptr;
    uint32_t size = 0;
    uint32_t rc = cna_info_query(dev, CORVO_INFO_LOG_LAYOUT, 0, 1120, &layout, &size);
    if (rc == 1120 || rc == 1112)
        cfg_show_failure(cfg_format("Error getting log entry layout of selected FCoE engine (HBA %u - %s)!",
                                    dev->DeviceInstance, cna_label(dev).c_str())
                             .c_str());
    if (rc != 0)
        return rc;
    rc = BuildLogTableEntryList(layout, size);
    CoreFree(layout);
    return rc;
}

ZC_EXPORT uint32_t ListCorvoLogEntryLayOut(CoreDevice *dev)
{
    if (dev == nullptr)
        return 1120;
    uint32_t rc = GetCorvoLogEntryLayout(dev);
    if (rc == 0) {
        BuildEnableLogsList();
        PrintCorvoLogTableList(dev);
        FreeEnabledLogList();
        FreeCorvoLogTableList();
    }
    return rc;
}

ZC_EXPORT uint32_t PrintSpecificLogData(const uint8_t *data, uint32_t size, uint32_t id)
{
    if (data == nullptr || size < 2)
        return 1116;
    const CorvoLogTableEntry *e = FindLogEntryInCorvoLogTableList(id);
    if (e == nullptr)
        return 1117;
    uint32_t n = e->NumEntries, s = e->EntrySize, head = le16(data);
    cna_dashes(35);
    cna_print(cfg_format("LogID=%d LogName=%s", (int32_t)id, e->Name));
    cna_dashes(35);
    bool any = false;
    for (uint32_t k = 0; k < n; k++) {
        uint32_t i = head < n ? (head + k) % n : k;
        uint64_t at = 4 + (uint64_t)i * s;
        if (s == 0 || at + s > size)
            continue; // only entries inside the answer
        std::string text = engine_text(data + at, s);
        if (!text.empty()) {
            cna_print(text);
            any = true;
        }
    }
    if (!any)
        cna_print("No data");
    return 0;
}

ZC_EXPORT uint32_t PrintCorvoLogDataPerLogID(CoreDevice *dev, uint32_t id)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    std::string model = cna_label(dev);
    uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t rc = cna_info_query(dev, CORVO_INFO_LOG_DATA, id, 1121, &data, &size);
    if (rc != 0) {
        if (rc != CORVO_ST_NO_MEMORY)
            cfg_show_failure(cfg_format("Error getting log data (Log ID %d) of selected FCoE engine (HBA %u - %s)!",
                                        (int32_t)id, dev->DeviceInstance, model.c_str())
                                 .c_str());
        return rc;
    }
    rc = bXmlOutPut != 0 ? XML_EmitPrintSpecificLogData(dev, data, id, 0, 0) : PrintSpecificLogData(data, size, id);
    if (rc == 1116)
        cfg_show_failure("No Data");
    else if (rc == 1117)
        cfg_show_failure(cfg_format("Unable to find matching Log ID (Log id=%d) in database of selected FCoE engine "
                                    "(HBA %u - %s)!",
                                    (int32_t)id, dev->DeviceInstance, model.c_str())
                             .c_str());
    else if (rc == CORVO_ST_NO_MEMORY)
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
    if (bXmlOutPut != 0)
        XML_EmitMainFooter();
    CoreFree(data);
    return rc;
}

ZC_EXPORT uint32_t DisplayCorvoLogDataPerLogID(CoreDevice *dev, uint32_t id)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    uint32_t rc = GetCorvoLogEntryLayout(dev);
    if (rc == 0) {
        BuildEnableLogsList();
        if (FindEntryInEnabledLogList(nullptr, id) != 0) {
            rc = PrintCorvoLogDataPerLogID(dev, id);
        } else {
            cfg_show_failure(cfg_format("Unable to find matching Log ID (Log id=%d) in database of selected FCoE "
                                        "engine (HBA %u - %s)!",
                                        (int32_t)id, dev->DeviceInstance, cna_label(dev).c_str())
                                 .c_str());
            rc = 1117;
        }
        FreeEnabledLogList();
    }
    FreeCorvoLogTableList();
    return rc;
}
