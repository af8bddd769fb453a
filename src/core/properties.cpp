// Agent properties file access. The reading open of this system opens no
// file, so every core setting keeps its built-in default.
#include "core.h"

ZC_EXPORT FILE *PrefOpenPreferenceFile(const char *) { return nullptr; }

ZC_EXPORT uint32_t PrefClosePreferenceFile(FILE *stream)
{
    if (stream == nullptr)
        return 0;
    return fclose(stream) == 0 ? 0 : CORE_FAIL;
}
