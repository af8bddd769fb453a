// The failover interface: each request goes to the failover driver through
// the access library's older entry points, or, for the persistent copy, to
// the configuration store in the driver's files.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "fo_internal.h"

namespace {

// Driver request codes: read-write, type 'y', the request number and the
// 116-byte header size.
constexpr uint32_t fo_code(uint32_t nr) { return 0xC0000000u | (116u << 16) | (0x79u << 8) | nr; }
constexpr uint32_t kGetSysParams = fo_code(0xC8);
constexpr uint32_t kSetSysParams = fo_code(0xC9);
constexpr uint32_t kGetPaths = fo_code(0xCA);
constexpr uint32_t kSetCurrentPath = fo_code(0xCB);
constexpr uint32_t kGetStatistics = fo_code(0xCC);
constexpr uint32_t kResetStatistics = fo_code(0xCD);
constexpr uint32_t kGetLunData = fo_code(0xCE);
constexpr uint32_t kSetLunData = fo_code(0xCF);
constexpr uint32_t kGetTargetData = fo_code(0xD0);
constexpr uint32_t kSetTargetData = fo_code(0xD1);
constexpr uint32_t kGetDriverVersion = fo_code(0xD2);
constexpr uint32_t kGetLbPolicy = fo_code(0xD3);
constexpr uint32_t kSetLbPolicy = fo_code(0xD4);
static_assert(kGetSysParams == 0xc07479c8u && kSetLbPolicy == 0xc07479d4u, "request codes");

constexpr uint32_t kHeaderSize = 116;
constexpr uint32_t kInputSize = 32;

// Driver statuses of the failover driver; 15 carries the detailed status.
constexpr uint32_t kDetailed = 0xFFFFFFFFu;
const uint32_t kDriverStatusMap[21] = {
    0,           0x20000066u, 0x20000067u, 0x20000068u, 0x20000069u, 0x2000006Au, 0x20000064u,
    0x2000006Bu, 0x2000006Cu, 0x2000006Du, 0x2000006Eu, 0x2000006Fu, 0x20000070u, 0x20000071u,
    0x20000037u, kDetailed,   0x20000072u, SD_ERR_UNKNOWN, SD_ERR_UNKNOWN, SD_ERR_UNKNOWN, 0x20000073u,
};

uint32_t map_driver_status(const uint8_t *header)
{
    uint32_t st, detail;
    memcpy(&st, header + 16, 4);
    memcpy(&detail, header + 20, 4);
    if (st > 20)
        return SD_ERR_UNKNOWN;
    return kDriverStatusMap[st] == kDetailed ? detail : kDriverStatusMap[st];
}

// Record forms: LUN bytes per driver LUN entry, target record size.
uint32_t lun_bytes() { return fo_large() ? 4096u : 2048u; }
uint32_t target_record() { return fo_large() ? 548u : 68u; }
uint32_t path_block() { return fo_large() ? 4096u : 256u; }
uint32_t paths_reply() { return fo_large() ? 11324u : 7484u; }
uint32_t driver_lun_list() { return 32u + 256u * (32u + lun_bytes()); }

// A 32-byte request input with the instance's host number first.
bool host_input(uint32_t instance, uint8_t *in)
{
    memset(in, 0, kInputSize);
    if (instance >= FO_INSTANCES)
        return false;
    in[0] = (uint8_t)fo_inst(instance)->HostNumber;
    return true;
}

struct Scratch {
    explicit Scratch(size_t n) : p(static_cast<uint8_t *>(CoreZMalloc(n))) {}
    ~Scratch()
    {
        if (p != nullptr)
            CoreFree(p);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    uint8_t *p;
};

uint32_t send(uint32_t handle, uint32_t code, void *in, uint32_t in_len, void *out, uint32_t out_len)
{
    return XovFailOverDeviceIoControl(handle, code, 0, in, in_len, out, out_len, nullptr);
}

bool store_new_form(uint32_t handle, uint32_t instance) { return xovapi_hba_support_new_cfg_store(handle, instance) != 0; }

// The persistent copy: the new store form or the old one.
uint32_t store_read(uint32_t handle, uint32_t instance, const FoHbaData *hba, FOLunDataList *luns,
                    FOPortSummaryList *targets)
{
    if (hba == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return store_new_form(handle, instance) ? FoGetDataFromPersistentStorage(instance, luns, targets, hba)
                                            : xovapi_get_data_from_old_persist_store(instance, luns, targets, hba);
}

uint32_t store_write(uint32_t handle, uint32_t instance, const FoHbaData *hba, const FOLunDataList *luns,
                     const FOPortSummaryList *targets)
{
    if (hba == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    return core_guarded(SD_ERR_OUT_OF_MEMORY, [&] {
        return store_new_form(handle, instance) ? FoSetDataToPersistentStorage(instance, hba, luns, targets)
                                                : xovapi_set_data_to_old_persist_store(instance, hba, luns, targets);
    });
}

uint32_t driver_path_request(const FoPathQuery *q, uint32_t code, uint8_t *in, uint32_t in_len)
{
    // The driver numbers the target-number address 5.
    static const uint8_t kKinds[5] = {0, 1, 2, 3, 5};
    if (q->AddressType < 1 || q->AddressType > 4 || q->Instance >= FO_INSTANCES)
        return SD_ERR_INVALID_PARAMETER;
    memset(in, 0, in_len);
    uint16_t host = fo_inst(q->Instance)->HostNumber;
    memcpy(in, &host, 2);
    memcpy(in + 2, q->Address, 8);
    in[10] = kKinds[q->AddressType];
    memcpy(in + 12, &q->Lun, 2);
    if (code == kSetCurrentPath)
        memcpy(in + 18, &q->PathIndex, 2);
    return 0;
}

} // namespace

ZC_EXPORT uint32_t XovFailOverDeviceIoControl(uint32_t handle, uint32_t code, uint16_t value, void *in,
                                              uint32_t in_len, void *out, uint32_t out_len, uint32_t *)
{
    uint16_t instance = 0;
    if (check_handle(handle, &instance) != 0 || instance >= FO_INSTANCES)
        return SD_ERR_DEVICE_NOT_FOUND;
    if ((fo_lib_features() & FO_FEAT_NO_FAILOVER) != 0)
        return SD_ERR_NOT_SUPPORTED;
    Scratch header(kHeaderSize);
    if (header.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    ApiPrivEntry *e = fo_inst(instance);
    uint32_t rc = (e->Features & FO_FEAT_NEW_REQUEST) != 0
                      ? xovapi_init_ext_ioctl_n(value, 0, in, in_len, out, out_len, instance, header.p)
                      : xovapi_init_ext_ioctl_o(value, 0, in, in_len, out, out_len, instance, header.p);
    if (rc != 0)
        return SD_ERR_INVALID_PARAMETER;
    errno = 0;
    if (nlx_ioctl(e->OsHandle, code, header.p, instance) != 0)
        return errno != 0 ? (uint32_t)errno : SD_ERR_UNKNOWN; // a failure is never success
    return map_driver_status(header.p);
}

ZC_EXPORT uint32_t ISDFoGetFoCapability(uint32_t handle, uint32_t *capability)
{
    uint16_t instance = 0;
    if (check_handle(handle, &instance) != 0 || instance >= FO_INSTANCES)
        return SD_ERR_INVALID_HANDLE;
    if (capability == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    *capability = (fo_inst(instance)->FoCapability & 0x1u) != 0 ? FO_CAP_LUN : FO_CAP_NONE;
    return 0;
}

ZC_EXPORT uint32_t ISDFoGetApiVersion(char *buf, size_t size)
{
    if (buf != nullptr && size > 0) {
        char text[256];
        snprintf(text, sizeof(text), "%ld.%ld.%ld build%ld", 3L, 0L, 1L, 9L);
        strncpy(buf, text, size);
        buf[size - 1] = '\0';
    }
    return FO_API_VERSION;
}

ZC_EXPORT uint32_t ISDFoGetFoDriverVersion(uint32_t handle, FoDriverVersion *version)
{
    if (version == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t reply[100] = {0};
    uint32_t st = send(handle, kGetDriverVersion, nullptr, 0, reply, sizeof(reply));
    if (st == 0)
        memcpy(version, reply, sizeof(*version));
    return st;
}

ZC_EXPORT uint32_t ISDFoGetSysParams(uint32_t handle, void *params)
{
    if (params == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t *p = static_cast<uint8_t *>(params);
    uint32_t st = send(handle, kGetSysParams, nullptr, 0, p, FO_SYSPARAMS_SIZE);
    if (st == 0) {
        static const uint8_t kCleared[][2] = {{0, 6}, {8, 15}, {32, 34}, {36, 41}, {44, 59}};
        for (const auto &r : kCleared)
            memset(p + r[0], 0, (size_t)(r[1] - r[0] + 1));
    }
    return st;
}

ZC_EXPORT uint32_t ISDFoSetSysParams(uint32_t handle, const void *params)
{
    if (params == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t copy[FO_SYSPARAMS_SIZE];
    memcpy(copy, params, sizeof(copy));
    return send(handle, kSetSysParams, copy, sizeof(copy), nullptr, 0);
}

ZC_EXPORT uint32_t ISDFoGetPaths(uint32_t handle, const FoPathQuery *query, void *paths)
{
    if (query == nullptr || paths == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t in[40];
    uint32_t st = driver_path_request(query, kGetPaths, in, sizeof(in));
    if (st != 0)
        return st;
    Scratch reply(paths_reply());
    if (reply.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    st = send(handle, kGetPaths, in, sizeof(in), reply.p, paths_reply());
    if (st == 0) {
        uint8_t *out = static_cast<uint8_t *>(paths);
        out[0] = query->Instance;
        out[36] = reply.p[36];
        out[38] = reply.p[38];
        memcpy(out + 40, reply.p + 40, path_block());
        memcpy(out + 4136, reply.p + 40 + path_block(), 7168);
    }
    return st;
}

ZC_EXPORT uint32_t ISDFoSetCurrentPath(uint32_t handle, const FoPathQuery *query)
{
    if (query == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    uint8_t in[kInputSize];
    uint32_t st = driver_path_request(query, kSetCurrentPath, in, sizeof(in));
    return st != 0 ? st : send(handle, kSetCurrentPath, in, sizeof(in), nullptr, 0);
}

ZC_EXPORT uint32_t ISDFoGetStatistics(uint32_t handle, uint32_t instance)
{
    uint8_t in[kInputSize];
    if (!host_input(instance, in))
        return SD_ERR_INVALID_PARAMETER;
    Scratch reply(4128);
    if (reply.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    return send(handle, kGetStatistics, in, sizeof(in), reply.p, 8);
}

ZC_EXPORT uint32_t ISDFoResetStatistics(uint32_t handle, uint32_t instance)
{
    uint8_t in[kInputSize];
    if (!host_input(instance, in))
        return SD_ERR_INVALID_PARAMETER;
    return send(handle, kResetStatistics, in, sizeof(in), nullptr, 0);
}

ZC_EXPORT uint32_t ISDFoGetLunData(uint32_t handle, uint32_t instance, const FoHbaData *hba, FOLunDataList *list,
                                   uint16_t persistent)
{
    if ((fo_lib_features() & FO_FEAT_NO_FAILOVER) != 0)
        return SD_ERR_NOT_SUPPORTED;
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (persistent != 0)
        return store_read(handle, instance, hba, list, nullptr);
    uint8_t in[kInputSize];
    if (!host_input(instance, in))
        return SD_ERR_INVALID_PARAMETER;
    uint32_t size = driver_lun_list(), n = lun_bytes();
    Scratch reply(size);
    if (reply.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t st = send(handle, kGetLunData, in, sizeof(in), reply.p, size);
    if (st != 0)
        return st;
    uint16_t count;
    memcpy(&list->Reserved0, reply.p, 2);
    memcpy(&count, reply.p + 2, 2);
    list->EntryCount = count > FO_LIST_MAX_ENTRIES ? FO_LIST_MAX_ENTRIES : count;
    for (uint32_t i = 0; i < list->EntryCount; i++) {
        const uint8_t *r = reply.p + 32 + (size_t)i * (32 + n);
        FoLunDataEntry &e = list->Entry[i];
        memcpy(e.NodeName, r, 8);
        memcpy(e.PortName, r + 8, 8);
        e.TargetId = r[18];
        e.DeviceIndex = r[19];
        memcpy(e.Lun, r + 32, n);
    }
    return 0;
}

ZC_EXPORT uint32_t ISDFoGetTargetData(uint32_t handle, uint32_t instance, const FoHbaData *hba,
                                      FOPortSummaryList *list, uint16_t persistent)
{
    if ((fo_lib_features() & FO_FEAT_NO_FAILOVER) != 0)
        return SD_ERR_NOT_SUPPORTED;
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (persistent != 0)
        return store_read(handle, instance, hba, nullptr, list);
    uint8_t in[kInputSize];
    if (!host_input(instance, in))
        return SD_ERR_INVALID_PARAMETER;
    uint32_t rec = target_record(), size = 256 * rec;
    Scratch reply(size);
    if (reply.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    uint32_t st = send(handle, kGetTargetData, in, sizeof(in), reply.p, size);
    if (st != 0)
        return st;
    list->EntryCount = 0;
    for (uint32_t i = 0; i < FO_LIST_MAX_ENTRIES; i++) {
        const uint8_t *r = reply.p + (size_t)i * rec;
        FoPortSummaryEntry &e = list->Entry[i];
        memcpy(e.NodeName, r + 8, 8);
        memcpy(e.PortId, r + 16, 3);
        e.Control = r[19];
        memcpy(e.PortName, r + 24, 8);
        e.TargetId = r[34];
        e.DeviceIndex = r[35];
        if (!fo_zero(e.PortName, 8))
            list->EntryCount++;
    }
    return 0;
}

ZC_EXPORT uint32_t ISDFoSetLunData(uint32_t handle, uint32_t instance, const FoHbaData *hba,
                                   const FOLunDataList *list, uint16_t persistent)
{
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (persistent != 0)
        return store_write(handle, instance, hba, list, nullptr);
    if (instance >= FO_INSTANCES)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t n = lun_bytes(), size = kInputSize + driver_lun_list();
    Scratch req(size);
    if (req.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    host_input(instance, req.p);
    uint8_t *dl = req.p + kInputSize;
    memcpy(dl, list, 4);
    for (uint32_t i = 0; i < FO_LIST_MAX_ENTRIES; i++) {
        uint8_t *r = dl + 32 + (size_t)i * (32 + n);
        memcpy(r, list->Entry[i].NodeName, 16);
        memcpy(r + 32, list->Entry[i].Lun, n);
    }
    return send(handle, kSetLunData, req.p, size, nullptr, 0);
}

ZC_EXPORT uint32_t ISDFoSetTargetData(uint32_t handle, uint32_t instance, const FoHbaData *hba,
                                      const FOPortSummaryList *list, uint16_t persistent)
{
    if (list == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (persistent != 0)
        return store_write(handle, instance, hba, nullptr, list);
    if (instance >= FO_INSTANCES)
        return SD_ERR_INVALID_PARAMETER;
    uint32_t rec = target_record(), size = kInputSize + 256 * rec;
    Scratch req(size);
    if (req.p == nullptr)
        return SD_ERR_OUT_OF_MEMORY;
    host_input(instance, req.p);
    for (uint32_t i = 0; i < FO_LIST_MAX_ENTRIES; i++) {
        uint8_t *r = req.p + kInputSize + (size_t)i * rec;
        const FoPortSummaryEntry &e = list->Entry[i];
        r[19] = e.Control;
        memcpy(r + 8, e.NodeName, 8);
        memcpy(r + 24, e.PortName, 8);
        memcpy(r + 16, e.PortId, 3);
    }
    return send(handle, kSetTargetData, req.p, size, nullptr, 0);
}

static uint32_t lb_policy(uint32_t handle, uint32_t instance, FoLbPolicy *policy, uint16_t persistent, bool set)
{
    if (policy == nullptr)
        return SD_ERR_INVALID_PARAMETER;
    if (persistent != 0) {
        if (!store_new_form(handle, instance)) {
            printf("%s\n", set ? "Set LB not supported" : "Get LB not supported");
            fflush(stdout);
            return SD_ERR_NOT_SUPPORTED;
        }
        return core_guarded(SD_ERR_OUT_OF_MEMORY,
                            [&] { return xovfoapi_get_set_lbtype(handle, instance, policy, set); });
    }
    FoLbPolicy copy;
    memcpy(&copy, policy, sizeof(copy));
    uint16_t inst = 0;
    if (check_handle(handle, &inst) != 0 || inst >= FO_INSTANCES)
        return SD_ERR_DEVICE_NOT_FOUND;
    copy.HostNumber = fo_inst(inst)->HostNumber;
    if (set)
        return send(handle, kSetLbPolicy, &copy, sizeof(copy), nullptr, 0);
    uint32_t st = send(handle, kGetLbPolicy, nullptr, 0, &copy, sizeof(copy));
    memcpy(policy, &copy, sizeof(copy)); // whatever the status
    return st;
}

ZC_EXPORT uint32_t ISDFoGetLBPolicy(uint32_t handle, uint32_t instance, FoLbPolicy *policy, uint16_t persistent)
{
    return lb_policy(handle, instance, policy, persistent, false);
}

ZC_EXPORT uint32_t ISDFoSetLBPolicy(uint32_t handle, uint32_t instance, FoLbPolicy *policy, uint16_t persistent)
{
    return lb_policy(handle, instance, policy, persistent, true);
}

ZC_EXPORT uint32_t xovapi_hba_support_new_cfg_store(uint32_t handle, uint32_t)
{
    uint32_t instance = 0;
    if (xovapi_get_api_inst_by_handle(handle, &instance) != 0 || instance >= FO_INSTANCES)
        return 0;
    return (fo_inst(instance)->Features & FO_FEAT_NEW_STORE) != 0 ? 1 : 0;
}

ZC_EXPORT uint32_t xovapi_drvr_support_new_cfg_store(const char *driver, uint8_t *found)
{
    if (found != nullptr)
        *found = 0;
    if (driver == nullptr)
        return 0;
    for (uint32_t i = 0; i < FO_INSTANCES - 1; i++) {
        ApiPrivEntry *e = fo_inst(i);
        if (e->InUse == 0)
            return 0;
        if (strncmp(e->DriverName, driver, sizeof(e->DriverName)) != 0)
            continue;
        if (found != nullptr)
            *found = 1;
        if (e->AdapterHandle != 0)
            return xovapi_hba_support_new_cfg_store(e->AdapterHandle, i);
        uint32_t h = 0;
        if (SDOpenDevice(i, &h) == 0) {
            uint32_t r = xovapi_hba_support_new_cfg_store(h, i);
            SDCloseDevice(h);
            return r;
        }
    }
    return 0;
}
