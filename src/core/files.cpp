// Small file, time, checksum and device-lookup helpers of the command-line
// core.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "../cli/state/option_state.h"
#include "../flashimage/flashimage.h"
#include "core.h"
#include "fcm/files.h"

static CoreDevice *find_device(bool (*match)(const CoreDevice *, const void *), const void *key)
{
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!match(d, key))
            continue;
        if (bCorvoDevice != 0 && isFCOeHBA(d) == 0)
            continue;
        return d;
    }
    return nullptr;
}

ZC_EXPORT CoreDevice *FindDeviceInDeviceListByDeviceNumber(uint32_t n)
{
    return find_device([](const CoreDevice *d, const void *k) { return d->DeviceInstance == *(const uint32_t *)k; },
                       &n);
}

ZC_EXPORT CoreDevice *FindDeviceInDeviceListByDeviceWWPN(const uint8_t *wwpn)
{
    if (wwpn == nullptr)
        return nullptr;
    return find_device([](const CoreDevice *d, const void *k) { return memcmp(d->DevicePortProperty.WWPN, k, 8) == 0; },
                       wwpn);
}

ZC_EXPORT char *GetFileExtension(const char *name, char *out)
{
    if (out == nullptr)
        return nullptr;
    out[0] = '\0';
    const char *dot = name != nullptr ? strrchr(name, '.') : nullptr;
    if (dot == nullptr)
        return nullptr;
    strcpy(out, dot + 1); // the caller's buffer holds the whole name
    return out;
}

ZC_EXPORT uint32_t GetFileNameNoExtension(char *name, int32_t size)
{
    if (name == nullptr || size < 1)
        return CORE_FAIL;
    char *dot = strrchr(name, '.');
    if (dot != nullptr && dot - name < size)
        *dot = '\0';
    return 0;
}

ZC_EXPORT uint32_t CheckFileExtension(const char *extension, const char *wanted)
{
    if (extension == nullptr || wanted == nullptr)
        return 140;
    return striscmp(extension, wanted) == 0 ? 0 : 140;
}

ZC_EXPORT uint32_t isFileExists(const char *path)
{
    // O_NONBLOCK: a FIFO answers at once instead of waiting for a writer.
    int fd = path != nullptr ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

ZC_EXPORT uint32_t IsFileExist(const char *path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

ZC_EXPORT uint32_t isDirExists(const char *path)
{
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && (st.st_mode & 0x4000) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t CreateNewDir(const char *path)
{
    if (path == nullptr)
        return 0;
    return mkdir(path, 0777) == 0 ? 1 : 0;
}

ZC_EXPORT uint32_t getFileSize(const char *path, uint32_t *size)
{
    // Only a regular file has a size to read; anything else is refused at
    // once (a FIFO would wait for a writer).
    int fd = path != nullptr ? fcm::open_regular_file(path, true) : -1;
    if (fd < 0)
        return 1;
    off_t n = lseek(fd, 0, SEEK_END);
    close(fd);
    if (n < 0)
        return 13;
    if (size != nullptr)
        *size = (uint32_t)n;
    WEXOLogMessage(CORE_MSG_DEBUG, "getFileSize: File size=%d", (int32_t)n);
    return 0;
}

ZC_EXPORT uint32_t filesize(FILE *stream)
{
    if (stream == nullptr)
        return 0;
    long pos = ftell(stream);
    fseek(stream, 0, SEEK_END);
    long n = ftell(stream);
    if (pos >= 0)
        fseek(stream, pos, SEEK_SET);
    return n > 0 ? (uint32_t)n : 0;
}

ZC_EXPORT uint32_t GetBinaryFileSize(const char *path)
{
    uint32_t n = 0;
    return getFileSize(path, &n) == 0 ? n : 0;
}

ZC_EXPORT uint32_t IsBinary(const uint8_t *buffer, uint32_t n)
{
    return buffer != nullptr && memchr(buffer, 0, n) != nullptr ? 1 : 0;
}

ZC_EXPORT uint32_t FileBinary(FILE *stream)
{
    if (stream == nullptr)
        return CORE_FAIL;
    uint8_t buf[8192];
    size_t n = fread(buf, 1, sizeof(buf), stream);
    if (ferror(stream))
        return CORE_FAIL;
    return IsBinary(buf, (uint32_t)n);
}

ZC_EXPORT uint32_t saveBufferToFile(const void *buffer, uint32_t n, const char *path)
{
    FILE *f = path != nullptr ? fopen(path, "wb") : nullptr;
    if (f == nullptr)
        return 1;
    size_t done = buffer != nullptr ? fwrite(buffer, 1, n, f) : 0;
    bool ok = fclose(f) == 0 && done == n;
    return ok ? 0 : 3;
}

ZC_EXPORT uint32_t WriteBufferToFile(const char *path, const char *mode, const void *buffer, uint32_t n)
{
    FILE *f = path != nullptr && mode != nullptr ? fopen(path, mode) : nullptr;
    if (f == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteBufferToFile: Unable to open file %s for writing!", path ? path : "");
        return 1;
    }
    size_t done = buffer != nullptr ? fwrite(buffer, 1, n, f) : 0;
    if (fclose(f) != 0)
        done = 0;
    if (done == 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "WriteBufferToFile: Error writing %d bytes to file %s!", n, path);
        return 3;
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "WriteBufferToFile: Number of bytes written %d", (int32_t)done);
    return 0;
}

ZC_EXPORT uint32_t ConvertDosFileToUnixFile(FILE *in, FILE *out, uint32_t all)
{
    if (in == nullptr || out == nullptr)
        return 15;
    int c;
    bool held = false; // a carriage return waiting for what follows it
    bool ok = true;
    while (ok && (c = fgetc(in)) != EOF) {
        if (c == '\r') {
            if (all == 0 && held)
                ok = fputc('\r', out) != EOF;
            held = all == 0;
            continue;
        }
        if (held && c != '\n')
            ok = fputc('\r', out) != EOF;
        held = false;
        ok = ok && fputc(c, out) != EOF;
    }
    if (!ok || ferror(in) || fflush(out) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "ConvertDosFileToUnixFile: Failed to convert file!");
        return 15;
    }
    return 0;
}

ZC_EXPORT uint32_t ConvertUnixFileToDosFile(FILE *in, FILE *out, uint32_t all)
{
    if (in == nullptr || out == nullptr)
        return 15;
    int c, prev = EOF;
    bool ok = true;
    while (ok && (c = fgetc(in)) != EOF) {
        if (c == '\n' && (all != 0 || prev != '\r'))
            ok = fputc('\r', out) != EOF;
        ok = ok && fputc(c, out) != EOF;
        prev = c;
    }
    if (!ok || ferror(in) || fflush(out) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Failed to convert file!");
        return 15;
    }
    return 0;
}

ZC_EXPORT void BuildFileName(char *out, const char *prefix, const char *suffix, uint32_t size)
{
    if (out == nullptr || size == 0)
        return;
    char stamp[64] = {0};
    time_t t = time(nullptr);
    struct tm tmv;
    if (localtime_r(&t, &tmv) != nullptr)
        strftime(stamp, sizeof(stamp), "_%m%d%Y_%H%M%S.", &tmv);
    snprintf(out, size, "%s%s%s%s", OSSGetHostName(), prefix ? prefix : "", stamp, suffix ? suffix : "");
}

ZC_EXPORT void PrintTimeStamp(void)
{
    time_t t = time(nullptr);
    char text[32] = {0};
    if (ctime_r(&t, text) != nullptr)
        tavpPrint(text);
}

ZC_EXPORT uint32_t msleep(uint32_t ms)
{
    core_sleep_us((unsigned long long)ms * 1000ULL);
    return 1;
}

ZC_EXPORT void OSSMSleep(uint32_t ms)
{
    if (ms != 0)
        msleep(ms);
}

ZC_EXPORT void *CoreRMalloc(void *block, uint64_t size)
{
    void *p = realloc(block, size);
    if (p == nullptr) {
        WEXOLogMessage(CORE_MSG_DEBUG, "Unable to allocate memory!");
        return nullptr;
    }
    memset(p, 0, size);
    return p;
}

// Checksums of blocks: the 32-bit form is the flash images' word sum.

ZC_EXPORT uint32_t ComputeChecksum32(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store)
{
    if (buffer == nullptr || (uint64_t)index + 4 > size)
        return 0;
    uint32_t cks = CoreCalculateChecksum32(buffer, size, index);
    if (store == 0)
        memset(buffer + index, 0, 4);
    return cks;
}

ZC_EXPORT uint32_t VerifyChecksum32(const uint8_t *buffer, uint32_t size, uint32_t)
{
    if (buffer == nullptr)
        return CORE_FAIL;
    uint32_t sum = flash_word_sum32(buffer, size);
    if (sum != 0)
        WEXOLogMessage(CORE_MSG_DEBUG, "VerifyChecksum32: Not equal 0!");
    return sum;
}

ZC_EXPORT uint16_t ComputeChecksum16(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store)
{
    if (buffer == nullptr || (uint64_t)index + 2 > size)
        return 0;
    buffer[index] = buffer[index + 1] = 0;
    uint16_t sum = 0;
    for (uint32_t i = 0; i + 1 < size; i += 2)
        sum = (uint16_t)(sum + (buffer[i] | buffer[i + 1] << 8));
    uint16_t cks = (uint16_t)(0u - sum);
    if (store != 0) {
        buffer[index] = (uint8_t)cks;
        buffer[index + 1] = (uint8_t)(cks >> 8);
    }
    return cks;
}

ZC_EXPORT uint8_t ComputeChecksum8(uint8_t *buffer, uint32_t size, uint32_t index, uint32_t store)
{
    if (buffer == nullptr || index >= size)
        return 0;
    buffer[index] = 0;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < size; i++)
        sum = (uint8_t)(sum + buffer[i]);
    uint8_t cks = (uint8_t)(0u - sum);
    if (store != 0)
        buffer[index] = cks;
    return cks;
}

ZC_EXPORT void DummyFunction(void) {}
ZC_EXPORT uint32_t SetHBAHardwarePortNumber(void) { return 0; }

bool core_file_readable(const std::string &path)
{
    FILE *f = fcm::open_regular_stream(path.c_str(), true);
    if (f == nullptr)
        return false;
    fclose(f);
    return true;
}
