// NVRAM definition files: the line tokenizer, the image builders, the
// NVRAM text files made from the templates, the OEM templates and the
// global NVRAM and NOVRAM programming.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "config.h"

// Line type flags of the tokenizer.
#define DEF_COMMENT 1u
#define DEF_STRING 2u
#define DEF_NUMBER 4u
#define DEF_SERIAL 16u
#define DEF_CHECKSUM 32u
#define DEF_SSVID 64u
#define DEF_SSDID 128u

// Statuses of the definition files and text files.
#define DEF_ERR_OPEN 1u
#define DEF_ERR_READ 2u
#define DEF_ERR_IDS 5u
#define DEF_ERR_SHORT 6u
#define DEF_ERR_CORRUPT 13u
#define DEF_ERR_INVALID 15u
#define DEF_ERR_SERIAL 80u
#define DEF_ERR_NO_TEMPLATE 84u

// The longest definition or text file line, its line end included.
#define DEF_LINE_MAX 127u
// The largest definition or NVRAM text file read.
#define DEF_FILE_MAX (64u * 1024u)

extern "C" {

int32_t indexOf(const char *text, char c, int32_t start);
int32_t parseDataType(char *line);
uint32_t getDataType(void);
uint32_t getDataCharSize(const char *line, int32_t index);
void getDataChar(const char *line, uint32_t size, uint8_t *dest);
uint32_t getDataNumSize(const char *line, int32_t index);
int32_t getDataNumBufSize(const char *line, uint32_t width, uint8_t pending_byte, uint32_t pending_bits);
uint32_t getDataNumBufUsed(void);
void getDataNum(uint8_t *dest);

// The builders: ignore_ids and global_update come from the caller, never
// from process-wide flags.
uint32_t updateNvramBuffer(const CoreDevice *dev, const char *path, char *serial, uint8_t *image, uint32_t size,
                           uint32_t update_serial, uint32_t ignore_ids, uint32_t global_update);
uint32_t updateGlobalNvramBuffer(const CoreDevice *dev, const char *path, char *serial, uint8_t *image,
                                 uint32_t size, uint32_t update_serial, uint32_t ignore_ids, uint32_t global_update);
uint32_t updateIscsiNvramBuffer(const CoreDevice *dev, const char *path, uint8_t *buffer, uint32_t size,
                                uint32_t unused);

// The manufacturing NVRAM image of a definition file (its identity entries
// only logged, its serial field as the file gives it, its checksum at the
// checksum entry); the statuses of the builders.
uint32_t cfg_build_mfg_nvram(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size);

uint32_t NVRAMFileCheck(uint32_t unused, uint8_t *buffer, uint32_t size, const char *path);

} // extern "C"

// Held around every build, dump and template application: the tokenizer
// and the dump's line state are process-wide.
std::recursive_mutex &cfg_def_mutex();

// A definition, template or NVRAM text file read whole: a regular file,
// never through a link, at most DEF_FILE_MAX bytes. 0, 1 (cannot be
// opened, not regular, too large) or 2 (read error).
uint32_t cfg_read_def_file(const char *path, std::string &out);

// The lines of a file's text, each with its line end; false when one is
// longer than DEF_LINE_MAX characters.
bool cfg_split_lines(const std::string &text, std::vector<std::string> &lines);

// The port's subsystem ids from its current image.
uint16_t cfg_ssvid(const CoreDevice *dev);
uint16_t cfg_ssdid(const CoreDevice *dev);

// The NOVRAM programming options the serial encoding reads.
uint32_t cfg_option_value(const char *alias);
