// The FCoE engine's statistics commands: one information query per block
// (chip, CPU, Ethernet and Fibre Channel LIF and port counters) printed
// with its field table, and the printers of blocks a caller already has.
#include <string.h>

#include <string>

#include "../config/config.h"
#include "cna.h"
#include "cna_text.h"

namespace {

// Every command below that prints a caller's own buffer ends here, so those blocks share one
// frame: title between two dashed lines, then the fields. The title is a const reference, so a
// literal or a formatted temporary lives until the call returns.
void print_block(const uint8_t *buffer, uint32_t size, const std::string &title, CnaTablePrinter printer,
                 const FieldTableEntry *table)
{
    cna_dashes(54);
    cna_print(title);
    cna_dashes(54);
    // The printers take a 16-bit size, so only the low 16 bits pass. A block of 712 bytes arrives
    // as 712, but one of 0x10010 bytes would arrive as 16 and its walk would stop early.
    printer(buffer, (uint16_t)(size & 0xFFFF), table);
}

} // namespace

ZC_EXPORT uint32_t GetCorvoStatisticsASIC(CoreDevice *dev)
{
    // The error text is null here, unlike in the CPU, Ethernet and FC queries.
    CnaStatsQuery q{CORVO_INFO_CHIP_STATS, 0, CorvoASICStatTable, PrintASICLIFStats,
                 "ASIC Port Statistics Monitoring Details", 1112, nullptr, false, false};
    return cna_stats_per_port(dev, 0, q);
}

ZC_EXPORT uint32_t GetCorvoStatisticsCPU(CoreDevice *dev)
{
    // The LIF counters are told apart by the second value: 6 selects the CPU block, while the
    // Ethernet and FC queries pass 0 to 3 with the same information type.
    CnaStatsQuery q{CORVO_INFO_LIF_STATS,
                 6,
                 CorvoCPUStatTable,
                 PrintLIFStatisticsCPU,
                 "CPU Monitoring Details",
                 1112,
                 "Error getting CPU statistics of selected FCoE engine (HBA %u - %s)!",
                 true,
                 false};
    return cna_stats_per_port(dev, 0, q);
}

// A nonzero lif picks the LIF counters and zero picks the port counters. Both use the same
// printer, so the table alone decides which fields appear.
ZC_EXPORT uint32_t GetCorvoStatisticsEthernet(CoreDevice *dev, uint32_t lif, uint32_t port)
{
    // The placeholders stay unfilled here; the text goes into the query as it is.
    const char *msg = "Error getting Ethernet statistics of selected FCoE engine (HBA %u - %s)!";
    // Any port other than 0 maps to context 1, though the title still shows the number given.
    uint32_t ctx = port == 0 ? 0 : 1;
    CnaStatsQuery q = lif != 0 ? CnaStatsQuery{CORVO_INFO_LIF_STATS, ctx, CorvoEthernetLIFStatTable, PrintEthernetLIFStats,
                                         cfg_format("Ethenet LIF Statistics Details (Port %d)", (int32_t)port), 1113,
                                         msg, false, false}
                            : CnaStatsQuery{CORVO_INFO_PORT_STATS, ctx, CorvoEthernetPortStatTable, PrintEthernetLIFStats,
                                         cfg_format("Ethenet Port Statistics Details (Port %d)", (int32_t)port), 1113,
                                         msg, false, true};
    return cna_stats_per_port(dev, port, q);
}

ZC_EXPORT uint32_t GetCorvoStatisticsFC(CoreDevice *dev, uint32_t lif, uint32_t port)
{
    const char *msg = "Error getting FC statistics of selected FCoE engine (HBA %u - %s)!";
    // FC needs a different context pair for each block: 2 or 3 for LIF, 4 or 5 for port counters.
    // With port 1, a nonzero lif asks for CORVO_INFO_LIF_STATS with 3, and lif 0 asks for
    // CORVO_INFO_PORT_STATS with 5.
    CnaStatsQuery q = lif != 0 ? CnaStatsQuery{CORVO_INFO_LIF_STATS, port == 0 ? 2u : 3u, CorvoFCLIFStatTable,
                                         PrintFCStatistics,
                                         cfg_format("FCt LIF Statistics Details (Port %d)", (int32_t)port), 1114, msg,
                                         false, true}
                            : CnaStatsQuery{CORVO_INFO_PORT_STATS, port == 0 ? 4u : 5u, CorvoFCPortStatTable,
                                         PrintFCStatistics,
                                         cfg_format("FC Port Statistics Details (Port %d)", (int32_t)port), 1114, msg,
                                         false, true};
    return cna_stats_per_port(dev, port, q);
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
    // The table must match the block the caller read, because nothing in the buffer tells LIF from
    // port counters.
    if (lif != 0)
        print_block(buffer, size, cfg_format("Ethenet LIF Statistics Details (Port %d)", (int32_t)port),
                    PrintEthernetLIFStats, CorvoEthernetLIFStatTable);
    else
        print_block(buffer, size, cfg_format("Ethenet Port Statistics Details (Port %d)", (int32_t)port),
                    PrintEthernetLIFStats, CorvoEthernetPortStatTable);
}

ZC_EXPORT void CorvoPrintFCStats(const uint8_t *buffer, uint32_t size, uint32_t port, uint32_t lif)
{
    // As for Ethernet, lif must say which kind of block the buffer holds; the wrong table would
    // label the bytes with other counters' names.
    if (lif != 0)
        print_block(buffer, size, cfg_format("FC LIF Statistics Details (Port %d)", (int32_t)port),
                    PrintFCStatistics, CorvoFCLIFStatTable);
    else
        print_block(buffer, size, cfg_format("FC Port Statistics Details (Port %d)", (int32_t)port),
                    PrintFCStatistics, CorvoFCPortStatTable);
}

ZC_EXPORT void CorvoPrintNSLLIFStats(const uint8_t *buffer, uint32_t size, uint32_t port)
{
    // PrintNSLLIFStats is the one printer that accepts time stamp rows, so this table cannot be
    // handed to the other printers without changing what such rows print.
    print_block(buffer, size, cfg_format("NSL LIF Statistics Details (Port %d)", (int32_t)port), PrintNSLLIFStats,
                CorvoNSLStatTable);
}
