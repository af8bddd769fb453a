// The converged (DCE) statistics: the two tables that name the counters of
// the MAC statistics block, the query through the engine channel, and the
// loader and sorter that turn a filled buffer into the sorted name/value
// rows shared with the monitor.
#include <stdlib.h>
#include <string.h>

#include "cna.h"

// The counters of the MAC statistics block: 64-bit offset, name, XML element.
#define DCE_COUNTERS(X) \
    X(0x000, "Transmit Packets", "TransmitPackets") \
    X(0x008, "Transmit Octets", "TransmitOctets") \
    X(0x010, "Transmit Multicast Packets", "TransmitMulticastPackets") \
    X(0x018, "Transmit Broadcast Packets", "TransmitBroadcastPackets") \
    X(0x020, "Transmit Unicast Packets", "TransmitUnicastPackets") \
    X(0x028, "Transmit Control Packets", "TransmitControlPackets") \
    X(0x030, "Transmit Pause Packets", "TransmitPausePackets") \
    X(0x038, "Transmit Packets 64 Octets", "TransmitPackets64Octets") \
    X(0x040, "Transmit Packets 65to127 Octets", "TransmitPackets65to127Octets") \
    X(0x048, "Transmit Packets 128to255 Octets", "TransmitPackets128to255Octets") \
    X(0x050, "Transmit Packets 256to511 Octets", "TransmitPackets256to511Octets") \
    X(0x058, "Transmit Packets 512to1023 Octets", "TransmitPackets512to1023Octets") \
    X(0x060, "Transmit Packets 1024to1518 Octets", "TransmitPackets1024to1518Octets") \
    X(0x068, "Transmit Packets 1519toMax Octets", "TransmitPackets1519toMaxOctets") \
    X(0x070, "Transmit Undersize Packets", "TransmitUndersizePackets") \
    X(0x078, "Transmit Oversize Packets", "TransmitOversizePackets") \
    X(0x080, "Receive Octets", "ReceiveOctets") \
    X(0x088, "Receive Octets Ok", "ReceiveOctetsOk") \
    X(0x090, "Receive Packets", "ReceivePackets") \
    X(0x098, "Receive Packets Ok", "ReceivePacketsOk") \
    X(0x0A0, "Receive Broadcast Packets", "ReceiveBroadcastPackets") \
    X(0x0A8, "Receive Multicast Packets", "ReceiveMulticastPackets") \
    X(0x0B0, "Receive Unicast Packets", "ReceiveUnicastPackets") \
    X(0x0B8, "Receive Undersize Packets", "ReceiveUndersizePackets") \
    X(0x0C0, "Receive Oversize Packets", "ReceiveOversizePackets") \
    X(0x0C8, "Receive Jabber Packets", "ReceiveJabberPackets") \
    X(0x0D0, "Receive Undersize FCS Error Packets", "ReceiveUndersizeFCSErrorPackets") \
    X(0x100, "Receive Control Packets", "ReceiveControlPackets") \
    X(0x108, "Receive Pause Packets", "ReceivePausePackets") \
    X(0x110, "Receive Packets 64Octets", "ReceivePackets64Octets") \
    X(0x118, "Receive Packets 65to127Octets", "ReceivePackets65to127Octets") \
    X(0x120, "Receive Packets 128to255Octets", "ReceivePackets128to255Octets") \
    X(0x128, "Receive Packets 256to511Octets", "ReceivePackets256to511Octets") \
    X(0x130, "Receive Packets 512to1023Octets", "ReceivePackets512to1023Octets") \
    X(0x138, "Receive Packets 1024to1518Octets", "ReceivePackets1024to1518Octets") \
    X(0x140, "Receive Packets 1519toMaxOctets", "ReceivePackets1519toMaxOctets") \
    X(0x150, "Transmit CBFC Pause Frames 0", "TransmitCBFCPauseFrames0") \
    X(0x158, "Transmit CBFC Pause Frames 1", "TransmitCBFCPauseFrames1") \
    X(0x160, "Transmit CBFC Pause Frames 2", "TransmitCBFCPauseFrames2") \
    X(0x168, "Transmit CBFC Pause Frames 3", "TransmitCBFCPauseFrames3") \
    X(0x170, "Transmit CBFC Pause Frames 4", "TransmitCBFCPauseFrames4") \
    X(0x178, "Transmit CBFC Pause Frames 5", "TransmitCBFCPauseFrames5") \
    X(0x180, "Transmit CBFC Pause Frames 6", "TransmitCBFCPauseFrames6") \
    X(0x188, "Transmit CBFC Pause Frames 7", "TransmitCBFCPauseFrames7") \
    X(0x190, "Transmit FCoE Packets", "TransmitFCoEPackets") \
    X(0x198, "Transmit Mgmt Packets", "TransmitMgmtPackets") \
    X(0x1A0, "Receive CBFC Pause Frames 0", "ReceiveCBFCPauseFrames0") \
    X(0x1A8, "Receive CBFC Pause Frames 1", "ReceiveCBFCPauseFrames1") \
    X(0x1B0, "Receive CBFC Pause Frames 2", "ReceiveCBFCPauseFrames2") \
    X(0x1B8, "Receive CBFC Pause Frames 3", "ReceiveCBFCPauseFrames3") \
    X(0x1C0, "Receive CBFC Pause Frames 4", "ReceiveCBFCPauseFrames4") \
    X(0x1C8, "Receive CBFC Pause Frames 5", "ReceiveCBFCPauseFrames5") \
    X(0x1D0, "Receive CBFC Pause Frames 6", "ReceiveCBFCPauseFrames6") \
    X(0x1D8, "Receive CBFC Pause Frames 7", "ReceiveCBFCPauseFrames7") \
    X(0x1E0, "Receive FCoE Packets", "ReceiveFCoEPackets") \
    X(0x1E8, "Receive Mgmt Packets", "ReceiveMgmtPackets") \
    X(0x208, "Receive Packets Priority 0", "ReceivePacketsPriority0") \
    X(0x210, "Receive Packets Priority 1", "ReceivePacketsPriority1") \
    X(0x218, "Receive Packets Priority 2", "ReceivePacketsPriority2") \
    X(0x220, "Receive Packets Priority 3", "ReceivePacketsPriority3") \
    X(0x228, "Receive Packets Priority 4", "ReceivePacketsPriority4") \
    X(0x230, "Receive Packets Priority 5", "ReceivePacketsPriority5") \
    X(0x238, "Receive Packets Priority 6", "ReceivePacketsPriority6") \
    X(0x240, "Receive Packets Priority 7", "ReceivePacketsPriority7") \
    X(0x248, "Transmit Packets Priority 0", "TransmitPacketsPriority0") \
    X(0x250, "Transmit Packets Priority 1", "TransmitPacketsPriority1") \
    X(0x258, "Transmit Packets Priority 2", "TransmitPacketsPriority2") \
    X(0x260, "Transmit Packets Priority 3", "TransmitPacketsPriority3") \
    X(0x268, "Transmit Packets Priority 4", "TransmitPacketsPriority4") \
    X(0x270, "Transmit Packets Priority 5", "TransmitPacketsPriority5") \
    X(0x278, "Transmit Packets Priority 6", "TransmitPacketsPriority6") \
    X(0x280, "Transmit Packets Priority 7", "TransmitPacketsPriority7") \
    X(0x288, "Receive Packets Discarded Priority 0", "ReceivePacketsDiscardedPriority0") \
    X(0x290, "Receive Packets Discarded Priority 1", "ReceivePacketsDiscardedPriority1") \
    X(0x298, "Receive Packets Discarded Priority 2", "ReceivePacketsDiscardedPriority2") \
    X(0x2A0, "Receive Packets Discarded Priority 3", "ReceivePacketsDiscardedPriority3") \
    X(0x2A8, "Receive Packets Discarded Priority 4", "ReceivePacketsDiscardedPriority4") \
    X(0x2B0, "Receive Packets Discarded Priority 5", "ReceivePacketsDiscardedPriority5") \
    X(0x2B8, "Receive Packets Discarded Priority 6", "ReceivePacketsDiscardedPriority6") \
    X(0x2C0, "Receive Packets Discarded Priority 7", "ReceivePacketsDiscardedPriority7")

// Adjacent string literals join, so the tag TransmitPackets becomes "<TransmitPackets>" and
// "</TransmitPackets>". The trailing comma lets the rows follow one another in an initializer.
#define DCE_ROW64(off, name, tag) {off, name, "<" tag ">", "</" tag ">", nullptr, 8, FIELD_U64},
// The 32-bit block has the same layout with counters half as wide, so each offset is halved, gaps
// included: 0x008 becomes 0x004 and 0x2C0 becomes 0x160.
#define DCE_ROW32(off, name, tag) {(off) / 2, name, "<" tag ">", "</" tag ">", nullptr, 4, FIELD_U32},
// The heading's tag names carry no angle brackets because the field walk adds them itself when it
// opens and closes a group.
#define DCE_HEADING {FIELD_GROUP_OFFSET, "\nDCE Statistics", "DCEStatistics", "/DCEStatistics", nullptr, 0, FIELD_GROUP},
// Every loop over a table stops only at FIELD_END_OFFSET, so this row must stay last.
#define DCE_END {FIELD_END_OFFSET, "", "", "", nullptr, 0, FIELD_RAW},

const FieldTableEntry DCE_64BitStatTable[] = {DCE_HEADING DCE_COUNTERS(DCE_ROW64) DCE_END};
const FieldTableEntry DCE_32BitStatTable[] = {DCE_HEADING DCE_COUNTERS(DCE_ROW32) DCE_END};
// 82 rows are one heading, 80 counters and the end row. Adding a counter to the list changes both
// tables, so both checks must change with it.
static_assert(sizeof(DCE_64BitStatTable) / sizeof(DCE_64BitStatTable[0]) == 82, "DCE_64BitStatTable");
static_assert(sizeof(DCE_32BitStatTable) / sizeof(DCE_32BitStatTable[0]) == 82, "DCE_32BitStatTable");

uint8_t *g_pCurrentStatBuffer = nullptr;
// Subtracted from the current sample in rate mode. While it is null, the rows show the full
// counter.
uint8_t *g_pPreviousRateStatBuffer = nullptr;
// The baseline mode's counterpart, with the same null rule.
uint8_t *g_pBaseLineStatBuffer = nullptr;
// The array must have room for g_MaxStatEntryNum rows: the loader uses that number as its limit
// and the sorter passes it to qsort. The 32-bit array below follows the same rule.
Sorted64BitStatEntry *g_pSorted64BitStatTable = nullptr;
Sorted32BitStatEntry *g_pSorted32BitStatTable = nullptr;
uint16_t g_MaxStatEntryNum = 0;
// Tells the value comparators which row type they are looking at. It has to agree with the array
// being sorted, since qsort hands over untyped pointers.
uint32_t g_IsUsing32BitStatField = 0;
// Set to 1 when a query fails; nothing in this file sets it back to 0.
uint32_t g_bStopMonitoring = 0;
uint32_t StatDisplayType = STAT_DISPLAY_ABSOLUTE;
uint32_t StatSortMode = STAT_SORT_TABLE;
// The loader and sorter use the globals above without taking this lock, so a caller that shares
// them between threads must hold it around those calls.
pthread_mutex_t g_CnaStatisticsLock = PTHREAD_MUTEX_INITIALIZER;

namespace {

#define DCE_QUERY_FAILED 480u

// Building the number byte by byte makes the result independent of the host's byte order and of
// the alignment of p. The bytes 10 27 00 00 read as a 32-bit value give 0x2710, or 10000.
template <typename T>
T read_le(const uint8_t *p)
{
    T v = 0;
    // Each byte is widened to T before the shift; without that a 64-bit counter's upper bytes
    // would be shifted beyond the width of int.
    for (size_t i = 0; i < sizeof(T); i++)
        v |= (T)p[i] << (8 * i);
    return v;
}

// The counter's change since the same counter of an earlier sample; a
// counter that went down wraps one short of the modulus.
template <typename T>
T difference(T c, T p)
{
    // With 32-bit counters, 10 then 25 gives 15, while 10 then 5 gives 5 - 1 - 10, which wraps to
    // 4294967290. Equal samples give 0.
    return p <= c ? (T)(c - p) : (T)(c - (T)1 - p);
}

// The value a row shows for the kept display type.
template <typename T>
T row_value(const uint8_t *buffer, uint16_t at)
{
    // The offset was checked against the current buffer only, so an earlier sample must be at
    // least as long as the current one and have the same layout.
    T c = read_le<T>(buffer + at);
    const uint8_t *earlier = nullptr;
    if (StatDisplayType == STAT_DISPLAY_RATE)
        earlier = g_pPreviousRateStatBuffer;
    else if (StatDisplayType == STAT_DISPLAY_BASELINE)
        earlier = g_pBaseLineStatBuffer;
    else
        return c;
    // A missing earlier sample counts as 0, so the first rate or baseline display shows the
    // absolute counter.
    return difference<T>(c, earlier != nullptr ? read_le<T>(earlier + at) : (T)0);
}

// Fills rows in table order from the fields whose type matches T. The row type, T and the type
// code have to be chosen together, as the two exported loaders do.
template <typename Row, typename T>
void load(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table, Row *rows, uint16_t type)
{
    if (rows == nullptr || g_MaxStatEntryNum == 0)
        return;
    // The first row is cleared before the inputs are checked, so a null buffer or table leaves an
    // empty first row instead of an old counter.
    memset(&rows[0], 0, sizeof rows[0]);
    if (buffer == nullptr || table == nullptr)
        return;
    uint32_t n = 0;
    for (const FieldTableEntry *r = table; r->Offset != FIELD_END_OFFSET; r++) {
        // Read as signed, offsets from 0x8000 up turn negative. Such rows have no bytes in the
        // buffer and are passed over below.
        int16_t at = (int16_t)r->Offset;
        // A field that runs past the buffer stops the load as one that
        // starts past it does.
        if (at >= 0 && ((uint32_t)at >= (size & 0xFFFF) || (uint32_t)at + sizeof(T) > size)) {
            // Rows stored before this point stay in place. The last 64-bit counter starts at
            // 0x2C0, or 704, and needs 712 bytes; a 708-byte buffer gives every row but that one.
            WEXOLogMessage(CORE_MSG_DEBUG, "LoadCnaStatTableStructure: Failed: StatTable->Offset >= iBufferSize");
            return;
        }
        if (at < 0)
            continue;
        // A row of another type is skipped without using up an output row.
        if (r->Type != type) {
            WEXOLogMessage(CORE_MSG_DEBUG, "LoadCnaStatTableStructure: Incorrect Data Type=%d", r->Type);
            continue;
        }
        // A table longer than the array is cut here instead of being written past its end.
        if (n >= g_MaxStatEntryNum)
            return;
        // The index moves only when a row is stored, so skipped table rows leave no holes in the
        // output.
        Row &out = rows[n++];
        // snprintf cuts a long name and still terminates it, which the strcmp in the name
        // comparators relies on.
        snprintf(out.Name, sizeof out.Name, "%s", r->Name);
        out.Value = row_value<T>(buffer, (uint16_t)at);
    }
}

// Call it after the matching loader. It orders g_MaxStatEntryNum rows, however many the loader
// filled, so that number should fit the table that was loaded.
template <typename Row>
void sort(Row *rows)
{
    if (rows == nullptr || g_MaxStatEntryNum == 0)
        return;
    // Name ascending is the order for any mode the switch does not list.
    int (*cmp)(const void *, const void *) = CompareStatNameAscending;
    switch (StatSortMode) {
    // Table order is the order the loader wrote, so there is nothing to move.
    case STAT_SORT_TABLE: return;
    case STAT_SORT_NAME_DOWN: cmp = CompareStatNameDescending; break;
    case STAT_SORT_VALUE_UP: cmp = CompareStatValueAscending; break;
    case STAT_SORT_VALUE_DOWN: cmp = CompareStatValueDescending; break;
    default: break;
    }
    // qsort does not promise to keep equal rows in their old order, so counters with the same
    // value may change places between refreshes.
    qsort(rows, g_MaxStatEntryNum, sizeof(Row), cmp);
}

// Both row kinds keep the value right after the 128-character name.
uint64_t value_of(const void *row)
{
    // The 32-bit value is widened so that both row kinds share the same comparators.
    if (g_IsUsing32BitStatField != 0)
        return static_cast<const Sorted32BitStatEntry *>(row)->Value;
    return static_cast<const Sorted64BitStatEntry *>(row)->Value;
}

// The name is the first member of either row type, so a pointer to the row is also a pointer to
// its text.
const char *name_of(const void *row) { return static_cast<const char *>(row); }

} // namespace

// Sends one request for the port counters and copies the answer out. The caller gets only a
// status, not the number of bytes written, so it should clear the buffer first, as
// GetCnaStatisticsInfo does.
ZC_EXPORT uint32_t GetLinuxXGMACStats(CoreDevice *dev, uint8_t *buffer, uint32_t size)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    CorvoMgtRecord *rec = static_cast<CorvoMgtRecord *>(CoreZMalloc(sizeof(CorvoMgtRecord)));
    if (rec == nullptr)
        return CORVO_ST_NO_MEMORY;
    rec->iAdapter = dev->DeviceInstance;
    rec->iParam = CORVO_CMD_MANAGE;
    rec->CorvoManageInfo.Operation = CORVO_OP_GET_INFO;
    rec->CorvoManageInfo.info_param.InfoDataType = CORVO_INFO_PORT_STATS;
    rec->CorvoManageInfo.info_param.InfoContext = 0;
    // The outcome is not taken from this call but from the status record fetched after it, so the
    // two calls must stay in this order.
    CorvoManage(dev, rec);
    CoreFree(rec);
    CorvoMgtRecord *st = GetCorvoMgtStatus();
    if (st == nullptr || st->Status != 0)
        return DCE_QUERY_FAILED;
    // The copy is held to the smallest of the answer's length, the caller's buffer and the
    // record's data area. An answer of 712 bytes into a 500-byte buffer copies 500.
    uint32_t n = st->CorvoManageInfo.TotalByteCount < size ? st->CorvoManageInfo.TotalByteCount : size;
    if (n > CORVO_DATA_AREA)
        n = CORVO_DATA_AREA;
    // Nothing to copy still counts as success, because the engine's status was already checked. A
    // size of 0 therefore works as a test of whether the query succeeds.
    if (n == 0)
        return 0;
    uint8_t *copy = static_cast<uint8_t *>(CoreZMalloc(n));
    if (copy == nullptr)
        return CORVO_ST_NO_MEMORY;
    memcpy(copy, st->CorvoManageInfo.Data, n);
    // A null buffer with a nonzero size runs the whole query and drops the data.
    if (buffer != nullptr)
        memcpy(buffer, copy, n);
    CoreFree(copy);
    return 0;
}

// Wraps the query for a monitoring caller: a failure also raises g_bStopMonitoring. A null device
// returns before that flag or the buffer is touched.
ZC_EXPORT uint32_t GetCnaStatisticsInfo(CoreDevice *dev, uint8_t *buffer, uint32_t size)
{
    if (dev == nullptr)
        return CORVO_ST_NO_DEVICE;
    // Clearing first means a short answer leaves zeros after its last byte and a failed query
    // leaves no old counters behind.
    if (buffer != nullptr)
        memset(buffer, 0, size);
    // Passing size 0 for a null buffer keeps the query from copying anything.
    uint32_t st = GetLinuxXGMACStats(dev, buffer, buffer != nullptr ? size : 0);
    if (st != 0)
        g_bStopMonitoring = 1;
    return st;
}

// Counts the rows whose offset lies below FIELD_NO_DATA, leaving out rows that only structure the
// table. A null table gives 0.
ZC_EXPORT uint16_t GetCnaStatMaxFieldNum(const FieldTableEntry *table)
{
    uint16_t n = 0;
    for (const FieldTableEntry *r = table; r != nullptr && r->Offset != FIELD_END_OFFSET; r++)
        if (r->Offset < FIELD_NO_DATA)
            n++;
    WEXOLogMessage(CORE_MSG_DEBUG, "GetCnaStatMaxFieldNum: iMaxFieldNum=%d", n);
    return n;
}

// Needs a table of FIELD_U64 rows. With the 32-bit table, its counter rows would be logged as the
// wrong type and skipped.
ZC_EXPORT void LoadCnaStatTableStructure(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table)
{
    load<Sorted64BitStatEntry, uint64_t>(buffer, size, table, g_pSorted64BitStatTable, FIELD_U64);
}

// Pairs with DCE_32BitStatTable, whose halved offsets fit a block of 4-byte counters.
ZC_EXPORT void LoadCna32BitStatTableStructure(const uint8_t *buffer, uint32_t size, const FieldTableEntry *table)
{
    load<Sorted32BitStatEntry, uint32_t>(buffer, size, table, g_pSorted32BitStatTable, FIELD_U32);
}

ZC_EXPORT void SortCnaStatTable(void) { sort(g_pSorted64BitStatTable); }
// Sorting these rows by value also needs g_IsUsing32BitStatField to be nonzero; otherwise the
// comparators would read eight bytes as the value.
ZC_EXPORT void SortCna32BitStatTable(void) { sort(g_pSorted32BitStatTable); }

// strcmp compares byte by byte, so digits sort as text: "1024to1518" comes before "64".
ZC_EXPORT int CompareStatNameAscending(const void *a, const void *b) { return strcmp(name_of(a), name_of(b)); }
// Swapping the arguments reverses the order.
ZC_EXPORT int CompareStatNameDescending(const void *a, const void *b) { return strcmp(name_of(b), name_of(a)); }

ZC_EXPORT int CompareStatValueAscending(const void *a, const void *b)
{
    uint64_t x = value_of(a), y = value_of(b);
    // The values are compared, not subtracted, because a 64-bit difference does not fit the int
    // that qsort expects.
    return x < y ? -1 : x == y ? 0 : 1;
}

ZC_EXPORT int CompareStatValueDescending(const void *a, const void *b)
{
    uint64_t x = value_of(a), y = value_of(b);
    return y > x ? 1 : x == y ? 0 : -1;
}
