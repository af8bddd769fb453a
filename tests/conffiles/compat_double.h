// A double of the access library's older driver entry points and its
// instance table: check_handle, the two header initialisers, nlx_ioctl
// answering the failover requests from a small driver model, and the
// instance lookup. Unset, each answers as the access library does.
#pragma once

#include <stdint.h>
#include <string.h>

#include <functional>
#include <vector>

#include "conffiles/fo_internal.h"

struct DriverRequest {
    uint32_t Code;
    uint32_t Instance;
    uint32_t OsHandle;
    bool NewFormat;
    std::vector<uint8_t> In;
    uint32_t OutLen;
};

struct CompatDouble {
    bool Active = false;         // off: the access library's answers
    uint32_t CheckRc = 0;
    uint16_t Instance = 0;       // what check_handle resolves to
    uint32_t InitRc = 0;
    uint32_t IoctlRc = 0;
    int IoctlErrno = 0;
    uint32_t DriverStatus = 0;   // the header's fifth word
    uint32_t Detail = 0;         // its sixth
    uint32_t InstRc = 1;         // xovapi_get_api_inst_by_handle
    uint32_t InstOut = 0;
    std::vector<DriverRequest> Requests;
    // The driver's answer: fills out (OutLen bytes) for a request.
    std::function<void(const DriverRequest &, uint8_t *out)> Answer;
};

CompatDouble &compat();
// Clears the double and the instance table.
void compat_reset();
ApiPrivEntry &inst_entry(uint32_t i);
