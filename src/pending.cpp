// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
#include "core/core.h"
#include "inventory/inventory.h"

// Waits for the agent properties file access.
ZC_EXPORT char *PrefGetProperty(FILE *, const char *) { return nullptr; }
// Waits for the agent properties file access.
ZC_EXPORT uint32_t PrefSetProperty(FILE *, const char *, const char *) { return CORE_FAIL; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT const char *WEXOGetConfigFileName(void) { return ""; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT FILE *WEXOOpenPreferenceFile(const char *, int32_t) { return nullptr; }
// Waits for the file, path and preference-file helpers.
ZC_EXPORT char *GetFileExtension(const char *, char *out)
{
    if (out != nullptr)
        out[0] = '\0';
    return nullptr;
}
// Waits for device discovery.
ZC_EXPORT uint32_t CoreInitializeDevices(void) { return CORE_FAIL; }
// Waits for device discovery.
ZC_EXPORT uint32_t CoreReinitializeDevices(uint32_t) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandleAEN(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandlePortStateChange(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreHandleLunPathChange(void) { return CORE_FAIL; }
// Waits for event and port-state handling.
ZC_EXPORT uint32_t CoreFOStopStatistics(void) { return CORE_FAIL; }
// Waits for the per-device adapter queries.
ZC_EXPORT uint32_t CoreHandleTargetBeacon(void) { return CORE_FAIL; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSCleanupTopo(void) { return CORE_FAIL; }
// Waits for the fabric topology scan.
ZC_EXPORT uint32_t OSSUpdateCoreFabricDevices(void) { return 1; }
// Waits for the command-line front end's display settings.
ZC_EXPORT void SetDisplayMode(uint32_t) {}
// Waits for the command-line device list and its rebuild.
ZC_EXPORT WexoDeviceList *GetMyDeviceList(void)
{
    static WexoDeviceList empty;
    return &empty;
}
// Waits for the command-line device-list lookups.
ZC_EXPORT CoreDevice *FindDeviceInDeviceListByDeviceNumber(uint32_t) { return nullptr; }
// Waits for the command-line device-list lookups.
ZC_EXPORT CoreDevice *FindDeviceInDeviceListByDeviceWWPN(const uint8_t *) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT CoreAdapterList *GetAdapterList(void)
{
    static CoreAdapterList empty;
    return &empty;
}
// Waits for the command-line adapter list.
ZC_EXPORT CoreAdapter *CreateNewAdapter(void) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT uint32_t AddAdapterToAdapterList(CoreAdapter *) { return CORE_FAIL; }
// Waits for the command-line adapter list.
ZC_EXPORT uint32_t DeleteAdapterNodeFromAdapterList(CoreAdapter *) { return CORE_FAIL; }
// Waits for the command-line adapter list.
ZC_EXPORT CoreAdapter *FindAdapterInAdapterList(CoreAdapter *) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT CoreAdapter *FindAdapterInAdapterListByNLXDevice(const CoreDevice *) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT CoreAdapter *FindAdapterInAdapterListByWWN(const uint8_t *) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT CoreDevice *FindNLXDeviceInNLXDeviceList(uint32_t) { return nullptr; }
// Waits for the command-line adapter list.
ZC_EXPORT uint32_t GetNumberOfPortsOnThisHBA(const CoreDevice *) { return 0; }
// Waits for the command-line adapter list.
ZC_EXPORT uint32_t UpdateOtherPortDeviceNodeProperty(CoreDevice *, const DeviceNodeProperty *) { return 8; }
// Waits for the port index and adapter support rules.
ZC_EXPORT uint32_t GetPortIndex(const CoreDevice *) { return 1; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isVirtualPortHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isFCOeHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isFCoECNA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isEServerBladeCenterHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isMezzHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isOlvenarHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isWandrelHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isV9MHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isKZPk1v3(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isPilbetHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isSUNHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isStrandvelAdapter(const CoreDevice *dev) { return dev == nullptr ? 8 : 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isBrocadeFeatureUnSupportedAdapters(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isBrandol16GHBA(const CoreDevice *) { return 0; }
// Waits for the adapter classification.
ZC_EXPORT uint32_t isFenok16GHBA(const CoreDevice *) { return 0; }
// Waits for the driver and firmware capability tests.
ZC_EXPORT uint32_t Get4GbAnd8GbKZPType(const CoreDevice *dev) { return dev == nullptr ? CORE_FAIL : 0; }
// Waits for the driver and firmware capability tests.
ZC_EXPORT uint32_t isCurrDriverType(const CoreDevice *, const char *) { return 0; }
// Waits for the driver and firmware capability tests.
ZC_EXPORT uint32_t isXOVCDriver(const CoreDevice *) { return 0; }
// Waits for the driver and firmware capability tests.
ZC_EXPORT uint32_t isDriverWithSupportedSpeed(const CoreDevice *) { return 0; }
// Waits for the driver and firmware capability tests.
ZC_EXPORT uint32_t isFirmwareWithFECSupport(const char *) { return 0; }
// Waits for the preference-file helpers.
ZC_EXPORT uint32_t WEXOPreferenceGetKeyValue(const char *, int32_t) { return 0; }
// Waits for the NVRAM image checks.
ZC_EXPORT uint32_t CoreIsValidNvram(const CoreDevice *, const uint8_t *, uint32_t) { return 0; }
// Waits for the VPD access of the configuration stores.
ZC_EXPORT uint32_t retrieveSpecificVpdField(const CoreDevice *, const char *, char *, uint32_t) { return CORE_FAIL; }
// Waits for the adapter feature configuration area of the configuration stores.
ZC_EXPORT uint32_t GetAdapterFeatureMask(const CoreDevice *, uint8_t *) { return CORE_FAIL; }
// Waits for the encryption-capable adapter list of the configuration files.
ZC_EXPORT uint32_t CoreIsAdapterWithEncryption(const CoreDevice *) { return 0; }
// Waits for the driver binding features of the configuration files.
ZC_EXPORT uint32_t SDSetHbaFeatureList(uint32_t, void *) { return SD_ERR_INVALID_PARAMETER; }
// Waits for the virtual-port QoS services.
ZC_EXPORT uint32_t IsWwpnValid(const uint8_t *) { return 0; }
// Waits for the virtual-port QoS services.
ZC_EXPORT uint32_t GetDeviceMaxVportsSupportQOS(const CoreDevice *) { return 0; }
// Waits for the virtual-port QoS services.
ZC_EXPORT void SetUpdateQoSListStatus(uint32_t) {}
// Waits for the virtual-port QoS services.
ZC_EXPORT uint32_t IsQoSTypeChanged(const CoreDevice *, uint32_t *, uint32_t) { return 0; }
// Waits for the virtual-port QoS services.
ZC_EXPORT uint32_t SetQoSEnableState(CoreAdapter *, const char *, uint32_t) { return CORE_FAIL; }
// Waits for the vSAN parameter parser.
ZC_EXPORT uint32_t ParseVSANParameters(uint32_t, const char *) { return CORE_FAIL; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT void XML_EmitStatusMessage(uint32_t, const char *, uint32_t, uint32_t, uint32_t) {}
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitCheckAdapterSFPModule(CoreDevice *, uint32_t, uint32_t) { return 8; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitCheckAllAdaptersSFPModule(uint32_t, uint32_t) { return 8; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitGetSmartSANFCStatus(const CoreDevice *, uint32_t, uint32_t, uint32_t) { return 920; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitVirtualPortInfo(const CoreAdapter *, uint32_t, uint32_t) { return 8; }
// Waits for the virtual-port listing.
ZC_EXPORT uint32_t CmdLineListVirtualPortsHBA(const CoreDevice *) { return 8; }
// Waits for the command-line front end's parameter table; no value given yet.
UserNVRamEntry User_NVRam_Entry[39] = {
    {"DR", "DataRate", -1}, {"CO", "ConnectionOption", -1}, {"EF", "EnableFCTape", -1},
    {"ML", "MaximumLunsPerTarget", -1}, {"HL", "EnableHardLoopID", -1}, {"HD", "HardLoopID", -1},
    {"FR", "FrameSize", -1}, {"FL", "EnableLipFullLogin", -1}, {"LP", "EnableLipReset", -1},
    {"TR", "EnableTargetReset", -1}, {"EL", "EnableExtendedLogging", -1}, {"RD", "ResetDelay", -1},
    {"LR", "LoginRetryCount", -1}, {"LT", "LinkDownTimeout", -1}, {"LD", "LinkDownError", -1},
    {"PD", "PortDownRetryCount", -1}, {"ET", "ExecutionThrottle", -1}, {"FE", "FastErrorReporting", -1},
    {"OM", "OperationMode", -1}, {"ID", "InterruptDelayTimer", -1}, {"EB", "EnableBIOS", -1},
    {"EO", "EnableReceiveOutOfOrderFrame", -1}, {"DS", "DescendingLoopIDSearch", -1}, {"EE", "EnableLR", -1},
    {"ES", "EnableSelectableBoot", -1}, {"FN", "EnableFabricAssignWWN", -1}, {"FB", "EnableFabricAssignBootLun", -1},
    {"DP", "EnableDPort", -1}, {"ED", "EnableDistanceSupport", -1}, {"MS", "EnableMinSpeed", -1},
    {"PF", "PreferFCP", -1}, {"EC", "EnablePLWT", -1}, {"SL", "EnableSelectiveLogin", -1},
    {"LL", "EnableSelectiveLUN", -1}, {"WL", "ForceWorldLogin", -1}, {"NE", "NVMeEnable", -1},
    {"PD", "PortDisable", -1}, {"FP", "FabricPriority", -1}, {"VL", "VirtualLane", -1},
};
