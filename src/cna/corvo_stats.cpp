// The FCoE engine's statistics commands: one information query per block
// (chip, CPU, Ethernet and Fibre Channel LIF and port counters) printed
// with its field table, and the printers of blocks a caller already has.
#include <string.h>

#include <string>

#include "../cli/option_state.h"
#include "../cli/xml_frame.h"
#include "../config/config.h"
#include "cna.h"
#include "cna_text.h"

namespace {

typedef void (*TablePrinter)(const uint8_t *, uint16_t, const FieldTableEntry *);

struct StatsQuery {
    uint32_t kind, context;
    const FieldTableEntry *table;
    TablePrinter printer;
    std::string title;
    uint32_t failure;
    const char *no_record; // the message without a status record, or none
    bool failure_message;  // the message also for a failed query
    bool xml_status;       // the XML output ends with a status element
};

uint32_t run(CoreDevice *dev, CoreDevice *target, const StatsQuery &q)
{
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
        return CORVO_ST_NO_MEMORY;
    }
    rec->iAdapter = target->DeviceInstance;
    rec->iParam = CORVO_CMD_MANAGE;
    rec->CorvoManageInfo.Operation = CORVO_OP_GET_INFO;
    rec->CorvoManageInfo.info_param.InfoDataType = q.kind;
    rec->CorvoManageInfo.info_param.InfoContext = q.context;
    CorvoManage(target, rec);
    CoreFree(rec);
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    if (st == nullptr || st->Status != 0) {
        if (q.no_record != nullptr && (st == nullptr || q.failure_message))
            cfg_show_failure(cfg_format(q.no_record, dev->DeviceInstance, cna_label(dev).c_str()).c_str());
        return q.failure;
    }
    uint32_t n = st->CorvoManageInfo.TotalByteCount;
    if (n > CORVO_INFO_SIZE)
        n = CORVO_INFO_SIZE;
    uint8_t *data = static_cast<uint8_t *>(CoreZMalloc(n != 0 ? n : 1));
    if (data == nullptr)
        return CORVO_ST_NO_MEMORY;
    memcpy(data, st->CorvoManageInfo.Data, n);
    if (bXmlOutPut != 0) {
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
        q.printer(data, (uint16_t)n, q.table);
        XML_EmitHBAFooter(dev);
        if (q.xml_status)
            XML_EmitStatusMessage(0, nullptr, 0, 0, 1);
    } else {
        cna_dashes(54);
        cna_print(q.title);
        cna_dashes(54);
        q.printer(data, (uint16_t)n, q.table);
    }
    CoreFree(data);
    return 0;
}

// The Ethernet and Fibre Channel commands reach engine port 1 through the
// adapter's other port.
uint32_t per_port(CoreDevice *dev, uint32_t port, const StatsQuery &q)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    CoreDevice *target = dev;
    if (port == 1) {
        target = FindAdapterPortMultiPortHBA(dev);
        if (target == nullptr)
            return CORVO_ST_NO_DEVICE;
    }
    return run(dev, target, q);
}

void print_block(const uint8_t *buffer, uint32_t size, const std::string &title, TablePrinter printer,
                 const FieldTableEntry *table)
{
    cna_dashes(54);
    cna_print(title);
    cna_dashes(54);
    printer(buffer, (uint16_t)(size & 0xFFFF), table);
}

} // namespace

ZC_EXPORT uint32_t GetCorvoStatisticsASIC(CoreDevice *dev)
{
    StatsQuery q{CORVO_INFO_CHIP_STATS, 0, CorvoASICStatTable, PrintASICLIFStats,
                 "ASIC Port Statistics Monitoring Details", 1112, nullptr, false, false};
    return per_port(dev, 0, q);
}

ZC_EXPORT uint32_t GetCorvoStatisticsCPU(CoreDevice *dev)
{
    StatsQuery q{CORVO_INFO_LIF_STATS,
                 6,
                 CorvoCPUStatTable,
                 PrintLIFStatisticsCPU,
                 "CPU Monitoring Details",
                 1112,
                 "Error getting CPU statistics of selected FCoE engine (HBA %u - %s)!",
                 true,
                 false};
    return per_port(dev, 0, q);
}

ZC_EXPORT uint32_t GetCorvoStatisticsEthernet(CoreDevice *dev, uint32_t lif, uint32_t port)
{
    const char *msg = "Error getting Ethernet statistics of selected FCoE engine (HBA %u - %s)!";
    uint32_t ctx = port == 0 ? 0 : 1;
    StatsQuery q = lif != 0 ? StatsQuery{CORVO_INFO_LIF_STATS, ctx, CorvoEthernetLIFStatTable, PrintEthernetLIFStats,
                                         cfg_format("Ethenet LIF Statistics Details (Port %d)", (int32_t)port), 1113,
                                         msg, false, false}
                            : StatsQuery{CORVO_INFO_PORT_STATS, ctx, CorvoEthernetPortStatTable, PrintEthernetLIFStats,
                                         cfg_format("Ethenet Port Statistics Details (Port %d)", (int32_t)port), 1113,
                                         msg, false, true};
    return per_port(dev, port, q);
}

ZC_EXPORT uint32_t GetCorvoStatisticsFC(CoreDevice *dev, uint32_t lif, uint32_t port)
{
    const char *msg = "Error getting FC statistics of selected FCoE engine (HBA %u - %s)!";
    StatsQuery q = lif != 0 ? StatsQuery{CORVO_INFO_LIF_STATS, port == 0 ? 2u : 3u, CorvoFCLIFStatTable,
                                         PrintFCStatistics,
                                         cfg_format("FCt LIF Statistics Details (Port %d)", (int32_t)port), 1114, msg,
                                         false, true}
                            : StatsQuery{CORVO_INFO_PORT_STATS, port == 0 ? 4u : 5u, CorvoFCPortStatTable,
                                         PrintFCStatistics,
                                         cfg_format("FC Port Statistics Details (Port %d)", (int32_t)port), 1114, msg,
                                         false, true};
    return per_port(dev, port, q);
}

ZC_EXPORT void CorvoPrintASICStats(const uint8_t *buffer, uint32_t size)
{
    print_block(buffer, size, "ASIC Statistics Details", PrintASICLIFStats, CorvoASICStatTable);
}

ZC_EXPORT void CorvoPrintCPULIFStats(const uint8_t *buffer, uint32_t size)
{
    print_block(buffer, size, "CPU LIF Statistics Details", PrintLIFStatisticsCPU, CorvoCPUStatTable);
}

ZC_EXPORT void CorvoPrintEthernetStats(const uint8_t *buffer, uint32_t size, uint32_t port, uint32_t lif)
{
    if (lif != 0)
        print_block(buffer, size, cfg_format("Ethenet LIF Statistics Details (Port %d)", (int32_t)port),
                    PrintEthernetLIFStats, CorvoEthernetLIFStatTable);
    else
        print_block(buffer, size, cfg_format("Ethenet Port Statistics Details (Port %d)", (int32_t)port),
                    PrintEthernetLIFStats, CorvoEthernetPortStatTable);
}

ZC_EXPORT void CorvoPrintFCStats(const uint8_t *buffer, uint32_t size, uint32_t port, uint32_t lif)
{
    if (lif != 0)
        print_block(buffer, size, cfg_format("FC LIF Statistics Details (Port %d)", (int32_t)port),
                    PrintFCStatistics, CorvoFCLIFStatTable);
    else
        print_block(buffer, size, cfg_format("FC Port Statistics Details (Port %d)", (int32_t)port),
                    PrintFCStatistics, CorvoFCPortStatTable);
}

ZC_EXPORT void CorvoPrintNSLLIFStats(const uint8_t *buffer, uint32_t size, uint32_t port)
{
    print_block(buffer, size, cfg_format("NSL LIF Statistics Details (Port %d)", (int32_t)port), PrintNSLLIFStats,
                CorvoNSLStatTable);
}
