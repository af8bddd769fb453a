// The flash layout table (validity, entry lookup, version, release) and
// the shared region buffer the firmware table operations read into.
#include <string.h>

#include "../flashimage/flashimage.h"
#include "fwtables.h"

__attribute__((visibility("default"))) thread_local uint8_t *g_ptrOptionROMData = nullptr;

namespace {

// Frees a buffer still held when its thread ends.
struct SharedBufferOwner {
    ~SharedBufferOwner() { FreeOptionRomRegionBuffer(); }
};
thread_local SharedBufferOwner t_owner;

constexpr uint32_t kHeader = 8;
constexpr uint32_t kEntry = 16;

uint32_t entry_count(const FlashLayoutTable *t) { return (t->Length >> 4) & 0xFFu; }

} // namespace

ZC_EXPORT uint32_t ValidateFlashLayout(const uint16_t *table)
{
    if (table == nullptr)
        return 0;
    const FlashLayoutTable *t = reinterpret_cast<const FlashLayoutTable *>(table);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: version=0x%x length=0x%x checksum=0x%x", t->Version,
                   t->Length, t->Checksum);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: flt_headers=%d", (int)kHeader);
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: flt_tables=%d", (int)kEntry);
    uint32_t words = ((uint32_t)t->Length + 24) / 2;
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: bytes=%d", (int)words);
    // The sum and the entries stay inside the table's 4,096 bytes.
    if (words * 2 > FLASH_LAYOUT_TABLE_SIZE || kHeader + entry_count(t) * kEntry > FLASH_LAYOUT_TABLE_SIZE) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: Checksum Failed!");
        return 0;
    }
    if ((CalculateChksum(table, words) & 0xFFFFu) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: Checksum Failed!");
        return 0;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "ValidateFlashLayout: FLT OK!");
    return 1;
}

ZC_EXPORT FlashLayoutEntry *GetFlashLayoutEntryByRegionCode(FlashLayoutTable *table, int32_t region)
{
    if (table == nullptr || ValidateFlashLayout(reinterpret_cast<const uint16_t *>(table)) == 0)
        return nullptr;
    uint32_t n = entry_count(table);
    uint8_t code = (uint8_t)(region & 0xFF);
    uint8_t *base = reinterpret_cast<uint8_t *>(table) + kHeader;
    for (uint32_t i = 0; i < n; i++) {
        FlashLayoutEntry *e = reinterpret_cast<FlashLayoutEntry *>(base + i * kEntry);
        WEXOLogMessage(CORE_MSG_DEBUG,
                       "GetFlashLayoutEntryByRegionCode: region=0x%x attribute=0x%x length=0x%x offset=0x%x",
                       e->RegionCode, e->Attribute, e->Length, e->Offset);
        if (e->RegionCode == code)
            return e;
    }
    return nullptr;
}

ZC_EXPORT uint16_t GetFlashLayoutVersion(const FlashLayoutTable *table)
{
    if (table == nullptr)
        return 0;
    if (ValidateFlashLayout(reinterpret_cast<const uint16_t *>(table)) == 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "GetFlashLayoutVersion: FLT Checksum Failed!");
    return table->Version;
}

ZC_EXPORT void DestroyFlashLayout(FlashLayoutTable **table)
{
    if (table == nullptr || *table == nullptr)
        return;
    CoreFree(*table);
    *table = nullptr;
}

ZC_EXPORT uint8_t *GetOptionRomRegionBuffer(void) { return g_ptrOptionROMData; }

ZC_EXPORT void FreeOptionRomRegionBuffer(void)
{
    (void)&t_owner; // the owner frees what a thread leaves behind
    if (g_ptrOptionROMData == nullptr)
        return;
    CoreFree(g_ptrOptionROMData);
    g_ptrOptionROMData = nullptr;
}
