// NVRAM text files, OEM templates, global NVRAM and NOVRAM programming.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "config.h"

struct NVRAMOffset {
    uint32_t Byte;
    uint32_t Bit;
};

// The NOVRAM programming option row.
struct UserOptionEntry {
    char Name[32];
    char Alias[4];
    uint32_t Value;
    char Text[128];
};
static_assert(sizeof(UserOptionEntry) == 168, "UserOptionEntry layout");

extern "C" {

extern UserOptionEntry NOVRAMProgOptionTable[3];

void initialize_NVRAMOffset(NVRAMOffset *pos);
void inc_NVRAMOffset(uint32_t bytes, uint32_t bits, NVRAMOffset *pos);
uint32_t RetrieveData(const uint8_t *image, const NVRAMOffset *pos, uint32_t index, uint32_t order);
uint32_t FindNVRAMTemplateFile(const CoreDevice *dev, char *path, uint32_t size, uint16_t ssdid, uint16_t ssvid);
uint32_t FindNVRAMDir(const CoreDevice *dev, char *path, uint32_t size, uint16_t ssdid, uint16_t ssvid);
uint32_t DumpNVRAMtoFile(const uint8_t *image, uint32_t image_size, const char *tmpl, const char *out,
                         uint16_t ssdid, uint16_t ssvid, uint32_t skip_ids);
uint32_t SaveNVRAMToFile(CoreDevice *dev, const char *path);
uint32_t SaveSingleAdapterNVRAMToFile(CoreDevice *dev, const char *path);
uint32_t SaveAllHBAsNVRAMToFile(char *base);
uint32_t UpdateAdapterNVRAMFromFile(CoreDevice *dev, const char *path);
uint32_t LoadNVRAMDefaultToSpecificHBA(CoreDevice *dev, char *path, uint32_t size);

// Manufacturing saves of the NVRAM region as stored in flash.
uint32_t PDWKSaveAdapterNVRAMToFile(CoreDevice *dev, const char *path, uint32_t fcoe, uint32_t family);
uint32_t PDWKSaveAllAdapterNVRAMToFiles(const char *base, uint32_t fcoe, uint32_t family);

// Line readers of the older definition-file form.
uint32_t GetBitMask(const char *text);
char *BuildPreFixStringFromDefFile(FILE *def, FILE *out, uint32_t *mask);
char *BuildSuffixStringFromDefFile(FILE *def, uint32_t *value);

// Global NVRAM and NOVRAM programming.
uint32_t DoRawNVRAMUpdateAll(const char *path);
uint32_t DoGlobalNVRAMUpdateAll(const char *path);
uint32_t UpdateAdapterGlobalNVRAMFromFile(CoreDevice *dev, const char *path);
uint32_t addOptionForProgrammingNOVRAM(const char *name, uint32_t value);
int32_t validateSerialNumber(char *serial);
uint32_t programAdapterNOVRAM(CoreDevice *dev, uint32_t force);
uint32_t loadModifiedNVRAMToHBA(CoreDevice *dev, uint32_t force);
uint32_t updateNOVRAMBuffer(const CoreDevice *dev, uint8_t *image, uint32_t serial, uint32_t date_code);

// OEM templates.
uint32_t FindOEMType(const char *name);
uint32_t GetNVRamTemplatesDir(const CoreDevice *dev, char *path, uint32_t profile);
uint32_t UpdateHBAParametersFromTemplateFile(CoreDevice *dev, char *path, uint32_t profile);
uint32_t updateRawNvramTemplateBufferFor4GbHBA(const CoreDevice *dev, const char *path, const char *serial,
                                               uint8_t *image, uint32_t size, uint32_t serial_flag,
                                               uint32_t tolerance);
uint32_t updateRawNvramTemplateBufferFor2GbHBA(const CoreDevice *dev, const char *path, const char *serial,
                                               uint8_t *image, uint32_t size, uint32_t serial_flag,
                                               uint32_t tolerance);
uint32_t LoadHBAParametersFromTemplateFileAllHBAs(uint32_t profile);
uint32_t SetAllAdapterNVRAM(uint32_t option);

} // extern "C"

// Where a definition line's field begins: its first double quote (a string
// field) or the first "-" after a digit (a numeric range), none without.
const char *cfg_field_marker(const char *line, bool *is_string);

// The load of a port's NVRAM from a text file; ignore_ids from the caller.
uint32_t cfg_load_nvram_file(CoreDevice *dev, const char *path, uint32_t ignore_ids);
