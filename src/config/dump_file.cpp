// The round trip of a buffer through a file: written, cleared and read
// back, so what the caller goes on with is what the file holds.
#include <stdio.h>
#include <string.h>

#include "config.h"

ZC_EXPORT uint32_t DumpToFile(const void *, uint8_t *buffer, uint32_t size, const char *path)
{
    if (buffer == nullptr || path == nullptr)
        return 1;
    FILE *f = fopen(path, "wb");
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for writing!", path);
        return 1;
    }
    size_t written = fwrite(buffer, 1, size, f);
    fclose(f);
    WEXOLogMessage(CORE_MSG_DEBUG, "Number of bytes written %d", (int)written);
    memset(buffer, 0, size);
    f = fopen(path, "rb+");
    if (f == nullptr) {
        char line[320];
        snprintf(line, sizeof(line), "Unable to open file '%s' for reading!", path);
        tavpPrint(line);
        return 2;
    }
    size_t got = fread(buffer, 1, size, f);
    fclose(f);
    WEXOLogMessage(CORE_MSG_DEBUG, "Number of bytes read %d", (int)got);
    return 0;
}
