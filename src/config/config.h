// Adapter configuration stores: the file helpers shared with the flash
// update engine.
#pragma once

#include <stdint.h>

#include "../core/core.h"

extern "C" {

// Writes the buffer to path, clears it and reads the file back into it.
uint32_t DumpToFile(const void *unused, uint8_t *buffer, uint32_t size, const char *path);

// Removes leading blanks and tabs in place; keeps at most 255 characters.
void skipWhiteSpace(char *text);

} // extern "C"
