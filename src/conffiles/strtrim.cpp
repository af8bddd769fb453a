// Text helpers of the configuration-file layer shared with the flash image
// routines.
#include <string.h>

#include "../core/core.h"
#include "conffiles.h"

ZC_EXPORT char *RightTrim(const char *text, uint32_t count)
{
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    size_t len = strlen(text);
    size_t n = count < len ? count : len;
    char *copy = static_cast<char *>(CoreZMalloc(n + 1));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, text + (len - n), n);
    return copy;
}
