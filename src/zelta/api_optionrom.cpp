// Exported option-ROM update entry point.
#include <unistd.h>

#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_doOptionROMUpdate(ZeltaDevice *device, const char *fileName, uint32_t resetOption)
{
    ZeltaProfile p("ZELTA_doOptionROMUpdate");
    gFlashUpdateInProgress = 1;
    uint32_t st = ZELTA_ERR_FILE_NOT_FOUND;
    if (fileName != nullptr && access(fileName, F_OK) == 0) {
        ZLOG_D("ZELTA_doOptionROMUpdate(): Before calling FC_doOptionROMUpdate()");
        st = FC_doOptionROMUpdate(device, fileName, resetOption);
        ZLOG_D("ZELTA_doOptionROMUpdate(): After calling FC_doOptionROMUpdate()");
    }
    gFlashUpdateInProgress = 0;
    return st;
}
