// Host, system and OS information for callers of the library, and a key
// lookup in text files of "key<sep>value" lines.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/utsname.h>

#include <string>

#include <fcm/files.h>
#include <fcm/seams.h>

#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetHostInfo(ZeltaHostInfo *info)
{
    ZeltaProfile p("ZELTA_GetHostInfo");
    char host[256] = {0};
    if (info == nullptr || OSSGetHostInformation(host) != 0)
        return ZELTA_ERR_GENERAL;
    // The OS layer's texts are 64 bytes each; the record keeps at most 63.
    core_copy(info->HostName, 64, host);
    core_copy(info->OSVersion, 64, host + 128);
    info->HostInfoValid = 1;
    info->HostID = crc32(0xFFFFFFFFu, reinterpret_cast<const uint8_t *>(info->HostName), strlen(info->HostName));
    return ZELTA_SUCCESS;
}

// Fills the fields of the system record from the uname texts.
void zelta_FillSystemInfo(ZeltaSystemInfo *info, const char *machine, const char *release)
{
    if (strstr(machine, "x86_64") != nullptr)
        info->Architecture = 1;
    else if (strstr(machine, "x86") != nullptr)
        info->Architecture = 0;
    info->OperatingSystem = 3;
    info->Linux.ProductType = 3;

    uint32_t numbers[4] = {0, 0, 0, 0};
    const char *s = release;
    for (int i = 0; i < 4; i++) {
        while (*s != '\0' && !isdigit((unsigned char)*s))
            s++;
        if (*s == '\0')
            break;
        uint32_t v = 0;
        while (isdigit((unsigned char)*s)) {
            v = v * 10 + (uint32_t)(*s - '0');
            s++;
        }
        numbers[i] = v;
    }
    info->Linux.MajorVersion = numbers[0];
    info->Linux.MinorVersion = numbers[1];
}

ZC_EXPORT ZeltaStatus ZELTA_GetSystemInfo(ZeltaSystemInfo *info)
{
    ZeltaProfile p("ZELTA_GetSystemInfo");
    struct utsname uts;
    if (info == nullptr || uname(&uts) != 0) {
        ZLOG_D("ZELTA_GetSystemInfo(): Line = %d", __LINE__);
        return ZELTA_ERR_GENERAL;
    }
    zelta_FillSystemInfo(info, uts.machine, uts.release);
    ZLOG_D("ZELTA_GetSystemInfo(): systemInfo->Linux.ProductType = %u", info->Linux.ProductType);
    ZLOG_D("ZELTA_GetSystemInfo(): systemInfo->OperatingSystem = %u", info->OperatingSystem);
    ZLOG_D("ZELTA_GetSystemInfo(): systemInfo->Architecture = %u", info->Architecture);
    ZLOG_D("ZELTA_GetSystemInfo(): systemInfo->Linux.MajorVersion = %u", info->Linux.MajorVersion);
    ZLOG_D("ZELTA_GetSystemInfo(): systemInfo->Linux.MinorVersion = %u", info->Linux.MinorVersion);
    return ZELTA_SUCCESS;
}

ZC_EXPORT uint32_t LinuxGetDistributionType(char *buf, int64_t *size)
{
    if (buf == nullptr || size == nullptr)
        return ZELTA_ERR_GENERAL;
    FILE *f = fopen(fcm::path("/etc/SuSE-release").c_str(), "rt");
    if (f == nullptr)
        f = fopen(fcm::path("/etc/redhat-release").c_str(), "rt");
    if (f == nullptr)
        return ZELTA_ERR_GENERAL;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    rewind(f);
    if (length < 0) {
        fclose(f);
        return ZELTA_ERR_GENERAL;
    }
    int64_t needed = (int64_t)length + 10;
    if (*size < needed) {
        *size = needed;
        fclose(f);
        return ZELTA_ERR_BUFFER_TOO_SMALL;
    }
    memset(buf, 0, (size_t)*size);
    char line[256];
    char *got = fgets(line, 255, f);
    fclose(f);
    if (got == nullptr)
        return ZELTA_ERR_GENERAL;
    line[strcspn(line, "\n(")] = '\0';
    std::string name = "Linux - ";
    name += line;
    struct utsname uts;
    if (uname(&uts) == 0) {
        name += " ";
        name += uts.machine;
    }
    core_copy(buf, (size_t)*size, name.c_str());
    return ZELTA_SUCCESS;
}

// The uname form of the OS name: node, system and release run together,
// then a blank and the hardware type.
uint32_t zelta_OSNameFromUname(const struct utsname *uts, char *buf, int64_t *size)
{
    int64_t needed = (int64_t)(strlen(uts->nodename) + strlen(uts->sysname) + strlen(uts->release) +
                               strlen(uts->machine) + 5);
    if (*size < needed) {
        *size = needed;
        return ZELTA_ERR_BUFFER_TOO_SMALL;
    }
    memset(buf, 0, (size_t)*size);
    snprintf(buf, (size_t)*size, "%s%s%s %s", uts->nodename, uts->sysname, uts->release, uts->machine);
    return ZELTA_SUCCESS;
}

ZC_EXPORT uint32_t GetOSNameUsingUname(char *buf, int64_t *size)
{
    struct utsname uts;
    if (buf == nullptr || size == nullptr || uname(&uts) != 0)
        return ZELTA_ERR_GENERAL;
    return zelta_OSNameFromUname(&uts, buf, size);
}

ZC_EXPORT ZeltaStatus ZELTA_GetOSName(char *buf, int64_t *size)
{
    ZeltaProfile p("ZELTA_GetOSName");
    uint32_t r = LinuxGetDistributionType(buf, size);
    if (r == ZELTA_ERR_GENERAL)
        r = GetOSNameUsingUname(buf, size);
    return r;
}

ZC_EXPORT uint32_t ReadKeyValue(const char *path, const char *key, char *value, uint32_t size, char separator)
{
    if (path == nullptr || key == nullptr || value == nullptr)
        return 0xFFFFFFFFu;
    FILE *f = fcm::open_regular_stream(path, true);
    if (f == nullptr)
        return 0xFFFFFFFEu;
    char piece[128];
    while (fgets(piece, sizeof(piece), f) != nullptr) {
        char *s = piece;
        while (isspace((unsigned char)*s))
            s++;
        if (*s == '\0' || *s == '#')
            continue;
        char *sep = strchr(s, separator);
        if (sep == nullptr)
            continue;
        std::string file_key(s, (size_t)(sep - s));
        size_t ws = file_key.find_first_of(" \t\r\n\v\f");
        if (ws != std::string::npos)
            file_key.resize(ws);
        ZLOG_D("ReadKeyValue(): pKey = %s, key = %s", file_key.c_str(), key);
        if (strcasecmp(file_key.c_str(), key) != 0)
            continue;
        const char *v = sep + 1;
        while (isspace((unsigned char)*v))
            v++;
        size_t n = strcspn(v, " \t\r\n\v\f#");
        if (size > 0) {
            if (n > size - 1)
                n = size - 1;
            memcpy(value, v, n);
            value[n] = '\0';
        }
        fclose(f);
        return 1;
    }
    fclose(f);
    return 0;
}
