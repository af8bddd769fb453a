// Fabric configuration server queries: one FC-GS request each, sent
// through the SNIA HBA API, handing back the whole accepted response.
#include <stdlib.h>
#include <string.h>

#include "diag.h"

extern "C" {
__attribute__((visibility("default"))) uint32_t gHbaApiVersion = 2;
}

// The failure texts of a few queries are their own.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

constexpr uint16_t kAccept = 0x8002;

struct Query {
    const char *fn;
    uint16_t command;
    uint32_t response; // bytes
    const char *status_text; // the attribute-read and send failure line, when not the usual one
    const char *reject_text;
};

uint8_t *send_query(HBA_HANDLE handle, const Query &q, const uint8_t *name)
{
    uint8_t *rsp = static_cast<uint8_t *>(calloc(1, q.response));
    if (rsp == nullptr) {
        CoreLogMessage(CORE_MSG_DEBUG, "%s: Memory Allocation failed.", q.fn);
        return nullptr;
    }
    uint8_t req[24] = {0};
    req[0] = 0x01;
    req[4] = 0xFA;
    req[5] = 0x01;
    req[8] = (uint8_t)(q.command >> 8);
    req[9] = (uint8_t)q.command;
    uint32_t words = (q.response - 16) / 4;
    req[10] = (uint8_t)(words >> 8);
    req[11] = (uint8_t)words;
    uint32_t req_len = 16;
    if (name != nullptr) {
        memcpy(req + 16, name, 8);
        req_len = 24;
    }
    HBA_STATUS st;
    if (gHbaApiVersion == 2) {
        HBA_PORTATTRIBUTES attrs;
        memset(&attrs, 0, sizeof(attrs));
        st = HBA_GetAdapterPortAttributes(handle, 0, &attrs);
        if (st == HBA_STATUS_OK) {
            HBA_UINT32 len = q.response;
            st = HBA_SendCTPassThruV2(handle, attrs.PortWWN, req, req_len, rsp, &len);
        }
    } else if (gHbaApiVersion == 1) {
        st = HBA_SendCTPassThru(handle, req, req_len, rsp, q.response);
    } else {
        st = HBA_STATUS_ERROR;
    }
    if (st != HBA_STATUS_OK) {
        if (q.status_text != nullptr)
            CoreLogMessage(CORE_MSG_DEBUG, q.status_text, st);
        else
            CoreLogMessage(CORE_MSG_DEBUG, "%s - Status Error %x", q.fn, st);
        free(rsp);
        return nullptr;
    }
    uint16_t code = (uint16_t)(rsp[8] << 8 | rsp[9]);
    if (code != kAccept) {
        CoreLogMessage(CORE_MSG_DEBUG, q.reject_text != nullptr ? q.reject_text : "%s Command Response 0x%x - Reason Code %x",
                       q.fn, code, rsp[13]);
        free(rsp);
        return nullptr;
    }
    return rsp;
}

const Query kList = {"GetInterconnectElementList", 0x0101, 416, nullptr, nullptr};
const Query kType = {"GetInterconnectElementType", 0x0111, 20, nullptr, nullptr};
const Query kDomain = {"GetInterconnectElementDomainID", 0x0112, 20, nullptr, nullptr};
const Query kMgmt = {"GetInterconnectElementManagementAddressList", 0x0116, 8181, nullptr, nullptr};
const Query kPorts = {"GetInterconnectElementPortType", 0x0118, 6176, nullptr, nullptr};
const Query kPhys = {"GetInterconnectElementPhyscalPortNumber", 0x0122, 20, nullptr, nullptr};
const Query kState = {"GetInterconnectElementPortState", 0x0126, 24, "Get Port Status - Status Error %x", nullptr};
const Query kAttached = {"GetInterconnectElementAttachedPorts", 0x0124, 6176, "Get Attached Ports - Status Error %x\n",
                         "%s Command Response 0x%x - Reason Code %x\n"};

} // namespace

ZC_EXPORT uint8_t *GetInterconnectElementList(HBA_HANDLE handle, uint32_t) { return send_query(handle, kList, nullptr); }

ZC_EXPORT uint8_t *GetInterconnectElementType(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kType, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementDomainID(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kDomain, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementManagementAddressList(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kMgmt, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPortType(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kPorts, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPhyscalPortNumber(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kPhys, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementPortState(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kState, name);
}

ZC_EXPORT uint8_t *GetInterconnectElementAttachedPorts(HBA_HANDLE handle, const uint8_t *name)
{
    return send_query(handle, kAttached, name);
}
