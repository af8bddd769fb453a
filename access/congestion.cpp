// Congestion management and lockdown: the port and target congestion
// records of both versions, the congestion commands (counter reset and
// profile) and the adapter lockdown record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fcm/zastrel_ids.h"
#include "xov_internal.h"

namespace {

const XovRequest kPortScmRq =
    xov_fc_request("xovfcapi_get_port_scm", "port pscm_cb", "): port SCM failed. status=", XOV_CB_PORT_SCM, false);
const XovRequest kTargetScmRq = xov_fc_request("xovfcapi_get_target_scm", "target pscm_cb",
                                               "): target SCM failed. status=", XOV_CB_TARGET_SCM, false);
const XovRequest kLockdownRq = xov_fc_request("xovfcapi_get_lockdown_info", "pinfo_cb",
                                              "): lockdown info failed. status=", XOV_CB_LOCKDOWN, false);
const XovRequest kPortScmV2Rq = xov_fc_request("xovfcapi_get_port_scm_v2", "port pscm_cb",
                                               "): port SCM failed. status=", XOV_CB_PORT_SCM_V2, false);
const XovRequest kTargetScmV2Rq = xov_fc_request("xovfcapi_get_target_scm_v2", "target pscm_cb",
                                                 "): target SCM failed. status=", XOV_CB_TARGET_SCM_V2, false);
const XovRequest kScmMgmtRq =
    xov_fc_request("xovfcapi_scm_mgmt", "port pconfig_cb", "): port SCM failed. status=", XOV_CB_SCM_MGMT, false);

// One request whose payload starts with in_len bytes of the caller's
// buffer and whose first len payload bytes go back to it.
uint32_t exchange(const XovRequest &rq, XovPdb *pdb, uint8_t *buf, uint32_t in_len, uint32_t len)
{
    if (pdb == nullptr || buf == nullptr)
        return 6;
    return xov_request(
        rq, pdb, [&](uint8_t *rec) { memcpy(rec + 8, buf, in_len); },
        [&](uint8_t *rec) { memcpy(buf, rec + 8, len); });
}

// Source offsets of the 27 slots of SDScmStatistics in the version-2 port
// and target records; -1: the target record has no such counter.
struct ScmSlot {
    int port;
    int target;
};
const ScmSlot kScmSlots[27] = {
    {152, -1}, {160, -1}, {168, 160}, {176, 168}, {184, 176}, {192, 184}, {200, 192}, // alarm .. bottom out
    {40, 48},  {32, 40},  {48, 56},   {56, 64},   {64, 72},   {72, 80},   {80, 88},   // link integrity
    {88, 96},  {0, 8},    {8, 16},    {16, 24},   {24, 32},                           // delivery
    {96, 104}, {104, 112}, {112, 120}, {120, 128}, {128, 136},                        // congestion
    {144, 152}, {136, 144}, {217, 208},                                               // PUN, PUN clear, last
};
static_assert(sizeof(SDScmStatistics) == sizeof(kScmSlots) / sizeof(kScmSlots[0]) * 8, "one slot per counter");

// Fills the slots that the record has, from the first slot on.
void fill_slots(SDScmStatistics *stats, const uint8_t *rec, bool target, unsigned first)
{
    uint8_t *out = reinterpret_cast<uint8_t *>(stats);
    for (unsigned i = first; i < 27; i++) {
        int off = target ? kScmSlots[i].target : kScmSlots[i].port;
        if (off >= 0)
            memcpy(out + 8 * i, rec + off, 8);
    }
}

SDStatus invalid_parameter(const char *fn, uint32_t handle)
{
    xov_trace_h(XOV_DBG_ERR, fn, handle, "): invalid parameter.");
    return SD_ERR_INVALID_PARAMETER;
}

bool in_scm_group(const XovPdb *pdb)
{
    return pdb->hw != nullptr && zastrel::id_in(zastrel::kScmChips, pdb->hw->device_id);
}

// The version-2 requests need the driver's version 2 and an adapter of the
// SCM group; SD_OK when both hold.
SDStatus check_scm_v2(const char *fn, uint32_t handle, const XovPdb *pdb)
{
    if (!(pdb->features & XOV_FEATURE_SCM_V2)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Driver does not support SCM v2 statistics.");
        return SD_ERR_NOT_SUPPORTED;
    }
    if (!in_scm_group(pdb)) {
        xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
        return SD_ERR_NOT_SUPPORTED;
    }
    return SD_OK;
}

bool address_type_ok(const char *fn, uint32_t handle, const SDScmAddress *addr)
{
    if (addr->AddressType == SD_SCM_ADDRESS_WWPN)
        return true;
    xov_trace_h_num(XOV_DBG_ERR, fn, handle, "): Unsupported WW Address Type=", addr->AddressType, 10);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Requests

XOV_EXPORT uint32_t xovfcapi_get_port_scm(XovPdb *pdb, uint8_t *buf)
{
    return exchange(kPortScmRq, pdb, buf, 0, sizeof(XovPortScmPayload));
}

XOV_EXPORT uint32_t xovfcapi_get_target_scm(XovPdb *pdb, uint8_t *buf)
{
    return exchange(kTargetScmRq, pdb, buf, 8, sizeof(XovTargetScmPayload));
}

XOV_EXPORT uint32_t xovfcapi_get_lockdown_info(XovPdb *pdb, uint8_t *buf)
{
    return exchange(kLockdownRq, pdb, buf, 0, sizeof(XovLockdownPayload));
}

XOV_EXPORT uint32_t xovfcapi_get_port_scm_v2(XovPdb *pdb, uint8_t *buf)
{
    return exchange(kPortScmV2Rq, pdb, buf, 0, sizeof(XovPortScmV2Payload));
}

XOV_EXPORT uint32_t xovfcapi_get_target_scm_v2(XovPdb *pdb, uint8_t *buf)
{
    return exchange(kTargetScmV2Rq, pdb, buf, 8, sizeof(XovTargetScmV2Payload));
}

XOV_EXPORT uint32_t xovfcapi_scm_mgmt(XovPdb *pdb, uint8_t *block)
{
    return exchange(kScmMgmtRq, pdb, block, sizeof(XovScmCmdPayload), sizeof(XovScmCmdPayload));
}

// ---------------------------------------------------------------------------
// Statistics

XOV_EXPORT SDStatus SDGetSCMStatistics(uint32_t handle, uint32_t unused, SDScmStatistics *stats)
{
    static const char *fn = "SDGetSCMStatistics";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        if (stats == nullptr)
            return invalid_parameter(fn, handle);
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        SDStatus ret = check_scm_v2(fn, handle, pdb);
        if (ret != SD_OK)
            return ret;
        uint8_t *buf = xov_alloc_work(fn, handle, sizeof(XovPortScmV2Payload), "): pscm mem alloc failed.");
        if (buf == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        uint32_t rc = xovfcapi_get_port_scm_v2(pdb, buf);
        if (rc == 0)
            fill_slots(stats, buf, false, 0);
        free(buf);
        return rc == 0 ? SD_OK : xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", rc);
    });
}

XOV_EXPORT SDStatus SDGetPortSCMStatisticsFC(uint32_t handle, uint32_t unused, SDScmAddress *target,
                                             SDScmStatistics *stats)
{
    static const char *fn = "SDGetPortSCMStatisticsFC";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        if (target == nullptr || stats == nullptr)
            return invalid_parameter(fn, handle);
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        SDStatus ret = check_scm_v2(fn, handle, pdb);
        if (ret != SD_OK)
            return ret;
        if (!address_type_ok(fn, handle, target))
            return SD_ERR_INVALID_PARAMETER;
        if (xov_dbg_on(XOV_DBG_TRACE)) {
            char text[3 * 8 + 1] = "";
            for (int i = 0; i < 8; i++)
                snprintf(text + 3 * i, sizeof text - 3 * i, "%02x%s", target->WWPN[i], i < 7 ? " " : "");
            xovfcapi_dbg_print(fn, "(", handle, 10, 0);
            xovfcapi_dbg_print(nullptr, "): Tgt WWPN=", 0, 0, 0);
            xovfcapi_dbg_print(nullptr, text, 0, 0, 1);
        }
        uint8_t *buf = xov_alloc_work(fn, handle, sizeof(XovTargetScmV2Payload), "): pscm mem alloc failed.");
        if (buf == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        memcpy(buf, target->WWPN, 8);
        uint32_t rc = xovfcapi_get_target_scm_v2(pdb, buf);
        if (rc == 0)
            fill_slots(stats, buf, true, 2);
        free(buf);
        return rc == 0 ? SD_OK : xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", rc);
    });
}

XOV_EXPORT SDStatus SDGetPortSCMStatsFC(uint32_t handle, uint32_t unused, SDScmAddress *target,
                                        SDTargetScmStatistics *stats)
{
    static const char *fn = "SDGetPortSCMStatsFC";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        if (target == nullptr || stats == nullptr)
            return invalid_parameter(fn, handle);
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        if (!address_type_ok(fn, handle, target))
            return SD_ERR_INVALID_PARAMETER;
        if (!(pdb->features & XOV_FEATURE_SCM) || !in_scm_group(pdb)) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Command not supported");
            return SD_ERR_NOT_SUPPORTED;
        }
        uint8_t *buf = xov_alloc_work(fn, handle, sizeof(XovTargetScmPayload), "): pscm mem alloc failed.");
        if (buf == nullptr)
            return SD_ERR_OUT_OF_MEMORY;
        memcpy(buf, target->WWPN, 8);
        uint32_t rc = xovfcapi_get_target_scm(pdb, buf);
        if (rc == 0) {
            // Record bytes 140-199 and 200-207 land at 24-83 and 104-111.
            uint8_t *out = reinterpret_cast<uint8_t *>(stats);
            memcpy(out + offsetof(SDTargetScmStatistics, LinkFailureCount), buf + 140, 60);
            memcpy(out + offsetof(SDTargetScmStatistics, LinkUnknownEvent), buf + 200, 8);
        }
        free(buf);
        return rc == 0 ? SD_OK : xov_driver_failure(fn, handle, "): tgt scm vmkMgmt callback failed. status=", rc);
    });
}

// ---------------------------------------------------------------------------
// Commands

XOV_EXPORT SDStatus SDSendSCMMgmt(uint32_t handle, uint32_t unused, SDScmCommand *cmd)
{
    static const char *fn = "SDSendSCMMgmt";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        if (cmd == nullptr)
            return invalid_parameter(fn, handle);
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        SDStatus ret = check_scm_v2(fn, handle, pdb);
        if (ret != SD_OK)
            return ret;
        XovScmCmdPayload block;
        memset(&block, 0, sizeof block);
        block.command = cmd->Command;
        if (cmd->Command == 4) { // set profile
            block.value1 = cmd->Value1;
            block.value2 = cmd->Value2;
        }
        uint32_t rc = xovfcapi_scm_mgmt(pdb, reinterpret_cast<uint8_t *>(&block));
        if (rc != 0)
            return xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", rc);
        if (cmd->Command == 8) { // read profile
            cmd->Value1 = block.value1;
            cmd->Value2 = block.value2;
        }
        return SD_OK;
    });
}

// ---------------------------------------------------------------------------
// Lockdown

XOV_EXPORT SDStatus SDGetAdapterLockdownState(uint32_t handle, uint32_t unused, SDLockdownState *state)
{
    static const char *fn = "SDGetAdapterLockdownState";
    (void)unused;
    return xov_traced_call(fn, handle, [&]() -> SDStatus {
        if (state == nullptr)
            return invalid_parameter(fn, handle);
        XovPdb *pdb = xov_find_port(fn, handle);
        if (pdb == nullptr)
            return SD_ERR_DEVICE_NOT_FOUND;
        if (pdb->interface_type != XOV_IF_PHYSICAL) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Not supported for vport.");
            return SD_ERR_NOT_SUPPORTED;
        }
        if (pdb->hw == nullptr || !zastrel::id_in(zastrel::kLockdownChips, pdb->hw->device_id)) {
            xov_trace_h(XOV_DBG_ERR, fn, handle, "): Card not supported.");
            return SD_ERR_NOT_SUPPORTED;
        }
        XovLockdownPayload rec;
        memset(&rec, 0, sizeof rec);
        uint32_t rc = xovfcapi_get_lockdown_info(pdb, reinterpret_cast<uint8_t *>(&rec));
        if (rc != 0)
            return xov_driver_failure(fn, handle, "): vmkMgmt callback failed. status=", rc);
        memcpy(state, &rec, sizeof *state);
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): ConfigDisableFlags=", state->ConfigDisableFlags, 16);
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): FwUpdateDisableFlags=", state->FwUpdateDisableFlags, 16);
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): MpiDisableFlags=", state->MpiDisableFlags, 16);
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): LockdownSupport=", state->LockdownSupport, 16);
        xov_trace_h_num(XOV_DBG_TRACE, fn, handle, "): KZPFwLockdown=", state->KZPFwLockdown, 16);
        return SD_OK;
    });
}
