// The FC_ layer behind the per-port ZELTA_ entry points: each function
// finds the live device of the caller's port record and calls the core,
// the inventory or the access library. Status values are ZeltaStatus
// codes unless said otherwise.
#pragma once

#include <stdint.h>

#include <mutex>
#include <type_traits>
#include <string.h>

#include "../core/core.h"
#include "../include/zelta_api.h"

struct ScmrStatisticsEntry;

extern "C" {

// Adapter description, VPD, port statistics and property, flash memo and
// statistics refresh and reset.
uint32_t FC_GetAdapterDecription(const ZeltaDevice *device, char *text, uint32_t size);
uint32_t FC_GetVpd(uint32_t handle, uint16_t port, void *buffer, uint32_t *size);
uint32_t FC_GetPortStatisticsFC(uint32_t handle, uint16_t port, const void *address, DeviceStatistics *stats);
uint32_t FC_GetHbaDevicePortProperty(uint32_t handle, uint16_t port, DevicePortProperty *prop);
uint32_t FC_GetAdapterFlashMemoBlock(const ZeltaDevice *device, uint8_t *block);
uint32_t FC_RefreshDeviceStats(ZeltaDevice *device);
uint32_t FC_RefreshDeviceStatsPaced(ZeltaDevice *device, ZeltaStatsPace *pace);
uint32_t FC_ResetDeviceStats(const ZeltaDevice *device);

// Virtual ports.
uint32_t FC_GetNumberofVirtualPortsSupported(const ZeltaDevice *device, uint32_t *count);
uint32_t FC_CreateVirtualPort(const ZeltaDevice *device, int32_t count);
uint32_t FC_DeleteVirtualPort(const ZeltaDevice *device, const char *name);

// Port and target property refreshes, target link speed, QoS.
uint32_t FC_UpdatePortProperty(ZeltaDevice *device);
uint32_t FC_UpdateDiscTargetProperty(ZeltaDevice *device, uint16_t target);
uint32_t FC_GetTargetLinkSpeed(const ZeltaDevice *device, uint16_t target, uint32_t *speed);
uint32_t FC_GetTargetLinkSpeedPaced(const ZeltaDevice *device, uint16_t target, uint32_t *speed, ZeltaStatsPace *pace);
uint32_t FC_SetTargetLinkSpeed(const ZeltaDevice *device, uint16_t target, uint32_t speed);
uint32_t FC_SetTargetLinkSpeedToAlltargets(const ZeltaDevice *device, uint32_t speed, uint8_t *wwpn,
                                           uint32_t size);
uint32_t FC_SDGetQoS(const ZeltaDevice *device, SDQosTable *table);
uint32_t FC_SDSetQoS(const ZeltaDevice *device, SDQosTable *table);

// Adapter features and versions.
uint32_t FC_GetFwPreloadTablesVersion(const ZeltaDevice *device, char **text, uint32_t *size);
uint32_t FC_GetOSBeaconDefine(uint32_t state);
uint32_t FC_UpdateAdapterBeaconStatus(const ZeltaDevice *device, uint32_t state);
uint32_t FC_GetAdapterBeaconStatus(const ZeltaDevice *device, uint32_t *state);
uint32_t FC_GetUUIDFromI2CVPD(const ZeltaDevice *device, char **text, uint32_t *size);
uint32_t FC_GetMBIVersionString(const ZeltaDevice *device, char **text, uint32_t *size);
uint32_t FC_GetAdapterAsicBoardTemperature(const ZeltaDevice *device, uint16_t *record);
uint32_t FC_GetEDCChipsetVersion(const ZeltaDevice *device, uint16_t address, char **versionA,
                                 uint32_t *sizeA, char **versionB, uint32_t *sizeB);
uint32_t FC_GetAdapterEDCChipsetStatus(const ZeltaDevice *device, uint16_t address, uint8_t **status,
                                       uint32_t *size);
uint32_t FC_GetAdapterEDCSettings(const ZeltaDevice *device, uint8_t *settings);
uint32_t FC_GetFlashImageVersion(uint8_t *record, const uint8_t *image, uint32_t size);
uint32_t FC_GetAdapterVersions(ZeltaDevice *device, uint8_t *record);
uint32_t FC_GetFlashImageSupportedAdaptersV4(uint8_t **list, uint32_t *count, char **text, const uint8_t *image,
                                             uint32_t size);
uint32_t FC_GetFlashComponentVersion(const ZeltaDevice *device, uint8_t *record);
uint32_t FC_GetLockdownStatus(const ZeltaDevice *device, ZeltaLockdownStatus *state);
uint32_t FC_GetPortIndex(const ZeltaDevice *device, uint32_t *index);
uint32_t FC_IsRebootRequired(uint8_t *required);
uint32_t FC_IsMezzAdapter(const ZeltaDevice *device, uint8_t *mezz);
uint32_t FC_IsBiosAvailableWithAdapter(const ZeltaDevice *device, uint8_t *available);
uint32_t FC_IsEfiAvailableWithAdapter(const ZeltaDevice *device, uint8_t *available);
uint32_t FC_GetFWPrivateStats(const ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count);
uint32_t FC_GetFWPrivateStatsPaced(const ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count,
                                   ZeltaStatsPace *pace);

// FEC and buffer-to-buffer credit recovery.
uint32_t FC_GetFECSupportInfo(const ZeltaDevice *device, uint32_t *option);
uint32_t FC_SetFECSupportInfo(const ZeltaDevice *device, uint32_t option);
uint32_t FC_ResetFECCounters(const ZeltaDevice *device);
uint32_t FC_GetBBCSupportInfo(const ZeltaDevice *device, uint8_t *option, uint8_t *configured);
uint32_t FC_GetBBCSupportInfoEx(const ZeltaDevice *device, uint8_t *option, uint8_t *configured, uint8_t *status,
                                uint8_t *negotiated, char *reason, uint32_t size);
uint32_t FC_SetBBCSupportInfo(const ZeltaDevice *device, uint8_t option, uint8_t value);

// Congestion management.
uint32_t FC_GetSCMRStatisticsList(const ZeltaDevice *device, ScmrStatisticsEntry **head);
uint32_t FC_FreeSCMRStatisticsList(ScmrStatisticsEntry *head);
uint32_t FC_SANCongMgmtResetStatistics(const ZeltaDevice *device);
uint32_t FC_GetSCMRProfile(const ZeltaDevice *device, uint8_t *profile);
uint32_t FC_SetSCMRProfile(const ZeltaDevice *device, uint8_t *profile);
uint32_t FC_IsPLWTFeatureEnabled(const ZeltaDevice *device, uint8_t *enabled);

// Firmware dumps and the firmware trace buffer.
uint32_t FC_SDGetFwDump(uint32_t handle, uint16_t port, void *buffer, uint32_t *size);
uint32_t FC_SDGetFwDump2(uint32_t handle, uint16_t port, uint8_t **buffer, uint32_t *size);
uint32_t FC_SDGetTraceBuffer(uint32_t handle, uint8_t **buffer, uint32_t *size);
uint32_t FC_SDGetMPIFwDump(uint32_t handle);

// Diagnostic tests.
uint32_t FC_GetSFPData(const ZeltaDevice *device, uint8_t *buffer);
LoopbackTestResult FC_DiagnosticsLoopBackTest(const ZeltaDevice *device, DiagParam *params);
uint32_t FC_DiagnosticsLoopBackTestPaced(const ZeltaDevice *device, DiagParam *params, LoopbackTestResult *result,
                                         ZeltaStatsPace *pace);
RWBufferTestResult *FC_DiagnosticsReadWriteBufferTest(const ZeltaDevice *device, DiagParam *params);
void FC_FreeRWBufferTestResultList(RWBufferTestResult *list);
uint32_t FC_DiagnosticsEchoElsTest(const ZeltaDevice *device, const char *destination, int32_t count,
                                   uint32_t stop_on_error, uint16_t type, ElsEchoTestResult *result);
uint32_t FC_DiagnosticsRDPTest(const ZeltaDevice *device, uint8_t *response, uint32_t *size);
uint32_t FC_DiagnosticsFCPingTest(const ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stop_on_error,
                                  uint32_t *elapsed_ms, char *message, uint32_t message_size);
uint32_t FC_DiagnosticsCTCommand(const ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stop_on_error,
                                 uint32_t *elapsed_ms, char *message, uint32_t message_size, uint32_t command);
uint32_t FC_DiagnosticsCTCommandPaced(const ZeltaDevice *device, const char *wwpn, int32_t count, uint32_t stop_on_error,
                                     uint32_t *elapsed_ms, char *message, uint32_t message_size, uint32_t command,
                                     ZeltaStatsPace *pace);
DiagParam FC_ResetToDefaultSettings(const ZeltaDevice *device, uint32_t kind);
void FC_AbortDiagTest(void);

// D-Port option, setting and tests, link status.
uint32_t FC_CheckAdapterDPortOption(const ZeltaDevice *device);
uint32_t FC_ConfigureAdapterDPortSettings(const ZeltaDevice *device, uint8_t value, uint8_t all_ports);
DPortTestResult FC_DiagnosticDPortTest(const ZeltaDevice *device, DPortTestResult *record);
uint32_t FC_DiagnosticDPortTestEX(const ZeltaDevice *device, DPortTestResult *record);
uint32_t FC_DiagnosticDPortTestV2(const ZeltaDevice *device, DPortTestResult *record);
uint32_t FC_DiagnosticDPortTestEXPaced(const ZeltaDevice *device, DPortTestResult *record, ZeltaStatsPace *pace);
uint32_t FC_DiagnosticDPortTestV2Paced(const ZeltaDevice *device, DPortTestResult *record, ZeltaStatsPace *pace);
LinkStatusEntry *FC_GetLinkStatus(const ZeltaDevice *device);
void FC_FreeLinkStatusResultList(LinkStatusEntry *list);
// HBA parameters and boot settings.
uint32_t FC_GetHBAParamsInfo(const ZeltaDevice *device, HbaParamsInfo *params, void *unused, uint32_t selector);
uint32_t FC_UpdateHBAParameters(const ZeltaDevice *device, const HbaParamsInfo *params);
uint32_t FC_GetBootDeviceInfo(const ZeltaDevice *device, HbaParamsInfo *params, uint32_t selector);
uint32_t FC_SetBootDeviceInfo(const ZeltaDevice *device, const HbaParamsInfo *params);
uint32_t FC_LoadHBAParametersFromTemplateFile(const ZeltaDevice *device, uint32_t number);
uint32_t FC_PostVerifyHBAParameter(const ZeltaDevice *device);
uint32_t FC_IsBootFromSANConfigured(const ZeltaDevice *device, uint8_t *flag);
uint32_t FC_IsConfigureToBootFromSAN(const ZeltaDevice *device, uint8_t *flag);
uint8_t FC_GetBfsConfigMode(void);
uint32_t FC_SetBfsConfigMode(uint8_t mode);
uint32_t FC_GetNVMeBootDeviceEntries(const ZeltaDevice *device, FcNVMeBootParams *block);
uint32_t FC_SetNVMeBootDeviceEntries(const ZeltaDevice *device, const FcNVMeBootParams *block);
uint32_t FC_SetNVMeBootDeviceEntriesPaced(const ZeltaDevice *device, const FcNVMeBootParams *block,
                                          ZeltaStatsPace *pace);

// NVRAM, flash region and configuration files of a port; the global NVRAM
// update of every adapter.
uint32_t FC_UpdateAdapterNVRAMFromFile(const ZeltaDevice *device, const char *file);
uint32_t FC_UpdateAdapterFirmwareTableFromFile(const ZeltaDevice *device, const char *file);
uint32_t FC_UpdateSpecificFlashRegionFromFile(const ZeltaDevice *device, const char *file);
uint32_t FC_UpdateAdapterMpiCfgFromDatFile(const ZeltaDevice *device, const char *file);
uint32_t FC_UpdateAdapterPEPCfgFromFile(const ZeltaDevice *device, const char *file);
uint32_t FC_SaveAdapterSerdesRegionToFile(const ZeltaDevice *device, const char *file);
uint32_t FC_SaveAdapterFirmwareTableToFile(const ZeltaDevice *device, const char *file);
uint32_t FC_SaveAdapterMpiCfgToDatFile(const ZeltaDevice *device, const char *file);
uint32_t FC_SaveSingleAdapterNVRAMToFile(const ZeltaDevice *device, const char *file);
uint32_t FC_RestoreDefaultNVRAM(const ZeltaDevice *device);
uint32_t FC_DoGlobalNVRAMUpdateAll(const char *file);

// Option-ROM update and the payload files applied after it; the payload
// functions answer the configuration stores' statuses (0 done or nothing
// to do).
uint32_t FC_doOptionROMUpdate(const ZeltaDevice *device, const char *file, uint32_t option);
uint32_t FC_UpdateFWPreloadTableToHBA(CoreDevice *dev);
uint32_t FC_UpdatePEPBoardConfigFromFileToHBA(CoreDevice *dev, const char *base, int32_t kind);
uint32_t FC_UpdateFCBoardConfigFromFileToHBA(CoreDevice *dev, const char *base, int32_t kind);

// Converged adapters.
uint32_t FC_CheckPometPersonalityChangeOption(const ZeltaDevice *device);
uint32_t FC_GetPersonalityType(const ZeltaDevice *device, uint8_t *personality);
uint32_t FC_ChangePersonalityType(const ZeltaDevice *device, uint8_t personality);
uint32_t FC_GetDCBXParams(const ZeltaDevice *device, uint8_t **buffer, uint32_t *size);
uint32_t FC_GetMpiConfigTableParams(ZeltaDevice *device, uint8_t *params);
uint32_t FC_GetDCEStatistics(const ZeltaDevice *device, ZeltaNamedStatistic **stats, uint32_t *count);
uint32_t FC_GetFCFPrimVLANConfig(const ZeltaDevice *device, uint32_t *vlan, uint8_t *flag);
uint32_t FC_SetFCFPrimVLANConfig(const ZeltaDevice *device, uint32_t vlan, uint8_t flag);
uint32_t FC_GetFCoEGeneralInfo(const ZeltaDevice *device, FCoEGeneralInfo *info);

} // extern "C"

// Guards the MPI configuration cache of the tree records.
std::mutex &fc_MpiCacheMutex();

// Node and port names in log lines: eight upper-case byte pairs joined by "-".
struct ZeltaWwnText {
    char text[24];
    explicit ZeltaWwnText(const uint8_t *w);
};

// Whether a device of the command-line core's device list carries the
// record's node and port names (the every-match walks).
inline bool fc_SameNames(const CoreDevice *d, const ZeltaDevice *r)
{
    return memcmp(d->DeviceNodeProperty.WWNN, r->DeviceNodeProperty.WWNN, 8) == 0 &&
           memcmp(d->DevicePortProperty.WWPN, r->DevicePortProperty.WWPN, 8) == 0;
}

// The first device of the command-line core's device list that carries
// the record's names; null when the record is null or none does.
inline CoreDevice *fc_FirstSameNames(const ZeltaDevice *r)
{
    if (r == nullptr)
        return nullptr;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
        if (fc_SameNames(d, r))
            return d;
    return nullptr;
}

// The every-match walk: calls `step` on each device of the command-line
// core's device list that carries the record's names and gives the last
// answer (of a step that answers; 0 for one that does not).
// ZELTA_ERR_ADAPTER_NOT_FOUND when the record is null or nothing matches: a
// port without a device (one a refresh kept that the driver did not answer
// for) has nothing done, which is no success.
template <typename Step> uint32_t fc_EachSameNames(const ZeltaDevice *r, Step step)
{
    uint32_t result = ZELTA_ERR_ADAPTER_NOT_FOUND;
    if (r == nullptr)
        return result;
    for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next) {
        if (!fc_SameNames(d, r))
            continue;
        result = 0;
        if constexpr (std::is_void_v<decltype(step(d))>)
            step(d);
        else
            result = step(d);
    }
    return result;
}
