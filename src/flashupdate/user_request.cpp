// The user flash request: the image file and the part of the flash the
// next update is meant for, filled from a keyword and a value. It is kept
// per thread, so that a request and the update that reads it stay
// together on one worker of the daemon.
#include <stdlib.h>
#include <string.h>

#include "flashupdate.h"

extern "C" {
__attribute__((visibility("default"))) thread_local UserOptionROMRequest *g_ptrOptionROMRequest = nullptr;
}

namespace {

// Frees the thread's request when the thread ends.
struct RequestOwner {
    ~RequestOwner() { freeUserOptionROMReq(); }
};
thread_local RequestOwner t_owner;

struct Keyword {
    const char *name;
    bool file;      // the value names an image file
    uint32_t limit; // largest file size, 0 none
    uint32_t over;  // status for a larger file
    uint32_t region;
};

// "all", "act" and "region" have rules of their own below.
const Keyword kKeywords[] = {
    {"fw", true, 0x40000, FU_ERR_FW_SIZE, 1},
    {"fwk400", true, 0x80000, FU_ERR_FW_SIZE, 1},
    {"fwm800fc", true, 0x80000, FU_ERR_FW_SIZE, 1},
    {"fwk500", true, 0x280000, FU_ERR_FW_SIZE, 1},
    {"fwm800fcoe", true, 0x80000, FU_ERR_FW_SIZE, FU_REGION_FCOE_FW},
    {"boot", true, 0x40000, FU_ERR_BOOT_SIZE, FU_REGION_BOOT},
    {"sp", false, 0, 0, 0x2B},
    {"edc", false, 0, 0, 0xFE},
};

// Measures the file and records it; the request is left as it was when the
// file cannot be measured or its name does not fit.
uint32_t record_file(UserOptionROMRequest *req, const char *value, uint32_t *size)
{
    *size = 0;
    if (value == nullptr)
        return 0;
    if (strlen(value) >= sizeof(req->FileName))
        return FU_ERR_OPEN;
    uint32_t rc = getFileSize(value, size);
    if (rc != 0)
        return rc;
    req->FileSize = *size;
    snprintf(req->FileName, sizeof(req->FileName), "%s", value);
    return 0;
}

} // namespace

ZC_EXPORT UserOptionROMRequest *getUserOptionROMReq(void)
{
    (void)&t_owner;
    return g_ptrOptionROMRequest;
}

ZC_EXPORT void freeUserOptionROMReq(void)
{
    core_free(g_ptrOptionROMRequest);
}

ZC_EXPORT uint32_t addUserOptionROMRequest(const char *keyword, const char *value)
{
    (void)&t_owner; // makes the thread's owner live
    if (g_ptrOptionROMRequest == nullptr) {
        g_ptrOptionROMRequest = static_cast<UserOptionROMRequest *>(CoreZMalloc(sizeof(UserOptionROMRequest)));
        if (g_ptrOptionROMRequest == nullptr)
            return FU_ERR_NO_MEMORY;
    }
    if (keyword == nullptr)
        return 0;
    UserOptionROMRequest *req = g_ptrOptionROMRequest;
    uint32_t size = 0;
    if (striscmp(keyword, "all") == 0) {
        uint32_t rc = record_file(req, value, &size);
        if (rc != 0)
            return rc;
        req->Region = (size == 0x10000 || size == 0x20000) ? FU_REGION_OPTION_ROM : FU_REGION_ALL;
        return 0;
    }
    if (striscmp(keyword, "act") == 0) {
        if (value != nullptr)
            req->ActivateFw = strcmp(value, "0") == 0 ? 0 : 1;
        return 0;
    }
    if (striscmp(keyword, "region") == 0) {
        if (value != nullptr)
            req->Region = TrimHexString(value);
        return 0;
    }
    for (const Keyword &k : kKeywords) {
        if (striscmp(keyword, k.name) != 0)
            continue;
        if (k.file) {
            uint32_t rc = record_file(req, value, &size);
            if (rc != 0)
                return rc;
            if (size > k.limit)
                return k.over;
        }
        req->Region = k.region;
        return 0;
    }
    return 0;
}
