// Text helpers of the NVRAM definition lines.
#include "config.h"

ZC_EXPORT void skipWhiteSpace(char *text)
{
    if (text == nullptr)
        return;
    size_t i = 0;
    while (text[i] == ' ' || text[i] == '\t')
        i++;
    size_t n = strnlen(text + i, 255);
    memmove(text, text + i, n);
    text[n] = '\0';
}
