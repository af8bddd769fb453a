// CNA management: the converged adapters' statistics reader, the 64-bit
// DCE statistics table and the process-wide work buffers its calls share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../core/core.h"

// A row of a CNA statistics field table; the table ends with a row whose
// data type is 0xFFFF.
struct CnaStatField {
    char Name[72];
    uint16_t DataType;
    uint16_t Flags;
    uint32_t Offset;
};
static_assert(sizeof(CnaStatField) == 80, "CnaStatField");

// A row of the sorted 64-bit statistics table.
struct CnaSortedStat {
    char Name[128];
    uint64_t Value;
};
static_assert(sizeof(CnaSortedStat) == 136 && offsetof(CnaSortedStat, Value) == 128, "CnaSortedStat");

#define CNA_STAT_BUFFER_SIZE 32768u

extern "C" {

extern CnaStatField DCE_64BitStatTable[];

// Work buffers of the statistics calls, set by their caller around them.
extern uint8_t *gpCnaStatCurrent;
extern uint8_t *gpCnaStatPrevRate;
extern uint8_t *gpCnaStatBaseLine;
extern CnaSortedStat *gpCnaSorted64Table;
extern uint32_t gCnaStatEntryCount;

uint32_t GetCnaStatisticsInfo(CoreDevice *dev, uint8_t *buffer, uint32_t size);
uint32_t GetCnaStatMaxFieldNum(const CnaStatField *table);
void LoadCnaStatTableStructure(const uint8_t *buffer, uint32_t size, const CnaStatField *table);
void SortCnaStatTable(void);

} // extern "C"
