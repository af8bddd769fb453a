// The FCoE engine's network-side (NSL) port statistics and its panic log:
// the record the engine firmware leaves after a crash, with its exception
// registers, its last log entries and a snapshot of every statistics block.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../cli/state/option_state.h"
#include "../cli/frame/xml_frame.h"
#include "../config/config.h"
#include "cna.h"
#include "cna_text.h"

namespace {

const uint32_t kLogPart = 164;
const uint32_t kEntries = 168;

CorvoPanicLogEntry *g_panicHead = nullptr;

const char *const kRegisters[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                    "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                    "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

const char *exception_name(uint32_t code)
{
    static const char *const kNames[32] = {
        "Int", "Mod", "TLBL", "TLBS", "AdEL",  "AdES",   "IBE", "DBE", "Sys", "Bp",  "RI",
        "CpU", "Ov",  "Tr",   "Res",  "FPE",   "IS1",    "CEU", "C2E", "Res", "Res", "Res",
        "Res", "WATCH", "MCheck", "Res", "Res", "Res", "Res", "Res", "CacheErr", "Res"};
    return kNames[code & 0x1F];
}

uint32_t le32(const uint8_t *data, uint32_t size, uint32_t at)
{
    if (at + 4 > size)
        return 0;
    return (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16 |
           (uint32_t)data[at + 3] << 24;
}

// One block of the statistics snapshot.
struct SnapshotBlock {
    uint32_t offset, size;
    void (*print)(const uint8_t *, uint32_t, uint32_t, uint32_t);
    uint32_t port, lif;
};

void asic(const uint8_t *b, uint32_t n, uint32_t, uint32_t) { CorvoPrintASICStats(b, n); }
void cpu(const uint8_t *b, uint32_t n, uint32_t, uint32_t) { CorvoPrintCPULIFStats(b, n); }
void nsl(const uint8_t *b, uint32_t n, uint32_t port, uint32_t) { CorvoPrintNSLLIFStats(b, n, port); }

const SnapshotBlock kSnapshot[] = {
    {0, 1528, asic, 0, 0},
    {1528, 64, CorvoPrintEthernetStats, 0, 1},
    {1592, 64, CorvoPrintEthernetStats, 1, 1},
    {1656, 64, CorvoPrintFCStats, 0, 1},
    {1720, 64, CorvoPrintFCStats, 1, 1},
    {1912, 64, cpu, 0, 0},
    {3576, 192, CorvoPrintFCStats, 0, 0},
    {3768, 192, CorvoPrintFCStats, 1, 0},
    {3960, 408, CorvoPrintEthernetStats, 0, 0},
    {4368, 408, CorvoPrintEthernetStats, 1, 0},
    {4776, 408, nsl, 0, 0},
    {5184, 408, nsl, 1, 0},
};

// Fetches the panic log: 0 and the answer, or the code after the message.
uint32_t fetch(CoreDevice *dev, uint8_t **data, uint32_t *size)
{
    uint32_t rc = cna_info_query(dev, CORVO_INFO_PANIC_LOG, 0, 1127, data, size);
    if (rc == 1112 || rc == 1127) {
        cfg_show_failure(cfg_format("Error getting panic log of selected FCoE engine (Instance %u - %s)!",
                                    dev->DeviceInstance, cna_label(dev).c_str())
                             .c_str());
        return 1127;
    }
    return rc;
}

} // namespace

ZC_EXPORT uint32_t GetCorvoStatisticsNSL(CoreDevice *dev, uint32_t port)
{
    CnaStatsQuery q{CORVO_INFO_PORT_STATS,
                    port == 0 ? 2u : 3u,
                    CorvoNSLStatTable,
                    PrintNSLLIFStats,
                    cfg_format("NSL Port Statistics Details (Port %d)", (int32_t)port),
                    1115,
                    "Error getting Network Interface statistics (NSL) of selected FCoE engine (HBA %u - %s)!",
                    true,
                    true};
    return cna_stats_per_port(dev, port, q);
}

ZC_EXPORT CorvoPanicLogEntry *GetCorvoPanicLogTableList(void) { return g_panicHead; }

ZC_EXPORT uint32_t BuildPanicLogEntryList(uint32_t instance, const uint8_t *data, uint32_t size)
{
    CorvoPanicLogEntry *e = static_cast<CorvoPanicLogEntry *>(CoreZMalloc(sizeof(CorvoPanicLogEntry)));
    if (e == nullptr)
        return CORVO_ST_NO_MEMORY;
    e->Instance = instance;
    e->LogOffset = kLogPart;
    if (data != nullptr) {
        e->PanicFlag = le32(data, size, 0);
        e->PanicType = le32(data, size, 4);
        e->ExceptionPC = le32(data, size, 8);
        e->Cause = le32(data, size, 12);
        e->StatusReg = le32(data, size, 16);
        for (uint32_t i = 0; i < 32; i++)
            e->Registers[i] = le32(data, size, 20 + 4 * i);
        e->Preset = le32(data, size, 148);
        e->NumEntries = le32(data, size, 152);
        e->EntrySize = le32(data, size, 156);
        e->Head = le32(data, size, 160);
    }
    cna_list_append(g_panicHead, e);
    return 0;
}

ZC_EXPORT CorvoPanicLogEntry *FindPanicLogEntryInCorvoPanicLogList(uint32_t instance)
{
    for (CorvoPanicLogEntry *e = g_panicHead; e != nullptr; e = e->Next)
        if (e->Instance == instance)
            return e;
    return nullptr;
}

ZC_EXPORT uint32_t GetTotalEntriesInCorvoPanicLogList(void) { return cna_list_count(g_panicHead); }

ZC_EXPORT void FreeCorvoPanicLogList(void) { cna_list_free(g_panicHead); }

ZC_EXPORT uint32_t PrintPanicLogData(uint32_t instance, const uint8_t *data, uint32_t size)
{
    cna_dashes(35);
    cna_print("Panic Log");
    PrintTimeStamp();
    cna_dashes(35);
    if (data == nullptr)
        return 1116;
    const CorvoPanicLogEntry *e = FindPanicLogEntryInCorvoPanicLogList(instance);
    if (e == nullptr)
        return 1128;
    uint32_t n = e->NumEntries, s = e->EntrySize, head = e->Head;
    if (n == 0) {
        cna_print("No panic log data found!");
        return 1128;
    }
    std::string type = "Unknown Exception";
    if ((e->PanicType & 0x1) != 0)
        type = cfg_format("Solicited Panic(0x%x)", e->PanicType);
    else if ((e->PanicType & 0x2) != 0)
        type = cfg_format("CPU Exception(%s)", exception_name(e->Cause >> 2));
    cna_print(cfg_format("Type is %s", type.c_str()));
    cna_print("Registers:");
    cna_print(cfg_format("EPC   :  0x%x", e->ExceptionPC));
    cna_print(cfg_format("Cause :  0x%x", e->Cause));
    cna_print(cfg_format("Status:  0x%x", e->StatusReg));
    for (uint32_t i = 0; i < 32; i++)
        cna_print(cfg_format("%s = 0x%x", kRegisters[i], e->Registers[i]));
    cna_print("Panic Log Details:");
    for (uint32_t k = 0; k < n; k++) {
        uint32_t i = head < n ? (head + k) % n : k;
        uint64_t at = kEntries + (uint64_t)i * s;
        if (s == 0 || at + s > size)
            continue; // only entries inside the answer
        std::string text(reinterpret_cast<const char *>(data + at), strnlen(reinterpret_cast<const char *>(data + at), s));
        size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
        if (a != std::string::npos)
            cna_print(text.substr(a, b - a + 1));
    }
    uint64_t base = kEntries + (uint64_t)n * s;
    for (const SnapshotBlock &blk : kSnapshot) {
        if (base + blk.offset + blk.size > size)
            continue; // a block outside the answer is not printed
        uint8_t *copy = static_cast<uint8_t *>(CoreZMalloc(blk.size));
        if (copy == nullptr)
            return CORVO_ST_NO_MEMORY;
        memcpy(copy, data + base + blk.offset, blk.size);
        blk.print(copy, blk.size, blk.port, blk.lif);
        CoreFree(copy);
        if (blk.offset == 0)
            tavpPrint("Ethernet LIF Port 0:\n");
    }
    return 0;
}

ZC_EXPORT void PrintCorvoPanicLogList(CoreDevice *dev)
{
    if (dev != nullptr) {
        cna_dashes(54);
        cna_print(cna_field("HBA Model", cna_label(dev)));
        cna_print(cna_field("HBA Description", cna_description(dev)));
    }
    for (const CorvoPanicLogEntry *e = g_panicHead; e != nullptr; e = e->Next) {
        cna_dashes(54);
        cna_print(cna_field("HBA Instance", std::to_string(e->Instance), 33));
        cna_print(cna_field("Panic Log Type", std::to_string(e->PanicType), 33));
        cna_print(cna_field("Number of Entries", std::to_string(e->NumEntries), 33));
    }
}

ZC_EXPORT uint32_t GetCorvoPanicLog(CoreDevice *dev)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t rc = fetch(dev, &data, &size);
    if (rc != 0)
        return rc;
    rc = BuildPanicLogEntryList(dev->DeviceInstance, data, size);
    if (rc == 0)
        PrintPanicLogData(dev->DeviceInstance, data, size);
    FreeCorvoPanicLogList();
    CoreFree(data);
    return rc;
}

ZC_EXPORT uint32_t DisplayCorvoPanicLogData(CoreDevice *dev)
{
    if (dev == nullptr) {
        cfg_show_failure("Unable to find the specified FCoE engine!");
        return CORVO_ST_NO_DEVICE;
    }
    uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t rc = fetch(dev, &data, &size);
    if (rc != 0)
        return rc;
    if (bXmlOutPut != 0) {
        // The panic log has no XML form: the adapter element alone.
        XML_EmitMainHeader();
        XML_EmitHBAHeaderFooter(dev, 1, 0);
        XML_EmitHBAFooter(dev);
        XML_EmitMainFooter();
        CoreFree(data);
        return 0;
    }
    rc = BuildPanicLogEntryList(dev->DeviceInstance, data, size);
    if (rc != 0) {
        cfg_show_failure("Unable to allocate memory for temporary buffer!");
    } else {
        rc = PrintPanicLogData(dev->DeviceInstance, data, size);
    }
    FreeCorvoPanicLogList();
    CoreFree(data);
    return rc;
}
