// The first record of an EDC firmware hex file: a file whose first record
// loads at address 0 is not an EDC firmware image for these adapters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../core/core.h"

ZC_EXPORT uint32_t checkVitessEdcHexFile(const char *path)
{
    FILE *f = path != nullptr ? fopen(path, "r") : nullptr;
    if (f == nullptr)
        return 1;
    char line[64] = {0};
    bool got = fgets(line, sizeof(line), f) != nullptr;
    fclose(f);
    // ":" + count (2 hex digits) + address (4) + type (2).
    if (got && line[0] == ':' && strlen(line) >= 9) {
        char address[5] = {line[3], line[4], line[5], line[6], '\0'};
        if (strtoul(address, nullptr, 16) == 0) {
            WEXOLogMessage(CORE_MSG_DEBUG, "checkVitessEdcHexFile: Incorrect Vitesse edc firmware file!");
            return 438;
        }
    }
    return 0;
}
