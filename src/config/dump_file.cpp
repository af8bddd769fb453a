// The round trip of a buffer through a file: written, cleared and read
// back, so what the caller goes on with is what the file holds. A short
// write or read-back fails. The file is a new one (never written over,
// never through a link, mode 0600).
#include <stdio.h>
#include <unistd.h>
#include <string.h>

#include <string>

#include "../core/reqfile.h"
#include "nvram_def.h"

namespace {

// 0, 1 (cannot create or short write), 2 (short read-back) or 3 (cannot
// reopen).
uint32_t round_trip(uint8_t *buffer, uint32_t size, const char *path, bool debug)
{
    int fd = core_create_request_file(path);
    FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        if (fd >= 0)
            close(fd);
        WEXOLogMessage(CORE_MSG_ERROR, "Unable to open file '%s' for writing!", path);
        tavpPrint(cfg_format("Unable to open file '%s' for writing!", path).c_str());
        return 1;
    }
    size_t written = fwrite(buffer, 1, size, f);
    bool ok = written == size;
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (debug)
        debugPrint(4, "Number of bytes written %lu", (unsigned long)written);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "Number of bytes written %d", (int)written);
    if (!ok)
        return 1;
    memset(buffer, 0, size);
    f = core_open_request_file(path);
    if (f == nullptr) {
        tavpPrint(cfg_format("Unable to open file '%s' for reading!", path).c_str());
        return 3;
    }
    size_t got = fread(buffer, 1, size, f);
    fclose(f);
    if (debug)
        debugPrint(4, "Number of bytes read %lu\n", (unsigned long)got);
    else
        WEXOLogMessage(CORE_MSG_DEBUG, "Number of bytes read %d", (int)got);
    return got == size ? 0 : 2;
}

} // namespace

ZC_EXPORT uint32_t DumpToFile(const void *, uint8_t *buffer, uint32_t size, const char *path)
{
    if (buffer == nullptr || path == nullptr)
        return 1;
    uint32_t rc = round_trip(buffer, size, path, false);
    return rc == 3 ? 2 : rc;
}

ZC_EXPORT uint32_t NVRAMFileCheck(uint32_t, uint8_t *buffer, uint32_t size, const char *path)
{
    if (buffer == nullptr || path == nullptr)
        return 1;
    std::string dump;
    for (uint32_t i = 0; i < size && dump.size() < 255; i++) {
        char t[4];
        snprintf(t, sizeof(t), "%02x", buffer[i]);
        dump += t;
        if (i % 2 == 1)
            dump += ' ';
        if (i % 16 == 15)
            dump += "\r\n";
    }
    if (dump.size() > 255)
        dump.resize(255);
    debugPrint(4, "%s", dump.c_str());
    uint32_t rc = round_trip(buffer, size, path, true);
    return rc == 3 ? 1 : rc;
}
