// Entry points that only answer that a command is not supported, and the
// entry points kept for the older ioctl interface. None reaches the driver.
#include "xov_internal.h"

#define XOV_SILENT_UNSUPPORTED(name) \
    XOV_EXPORT SDStatus name(uint32_t, ...) { return SD_ERR_NOT_SUPPORTED; }

XOV_SILENT_UNSUPPORTED(SDGetHbaDevicePortLunMask)
XOV_SILENT_UNSUPPORTED(SDUpdateHbaDevicePortLunMask)
XOV_SILENT_UNSUPPORTED(SDGetPositionalMap)
XOV_SILENT_UNSUPPORTED(SDSetMgmtAddress)
XOV_SILENT_UNSUPPORTED(SDGetMgmtAddress)
XOV_SILENT_UNSUPPORTED(SDGetDriverParameters)
XOV_SILENT_UNSUPPORTED(SDGetFirmWare)
XOV_SILENT_UNSUPPORTED(SDGetFirmWareParameter)
XOV_SILENT_UNSUPPORTED(SDGetFlash)
XOV_SILENT_UNSUPPORTED(SDMapScsiTargetToVolumes)
XOV_SILENT_UNSUPPORTED(SDEnableDebugTrace)
XOV_SILENT_UNSUPPORTED(SDGetFirmwareCode)
XOV_SILENT_UNSUPPORTED(SDMapVolumeToScsiTarget)
XOV_SILENT_UNSUPPORTED(SDGetFirmwareParameters)
XOV_SILENT_UNSUPPORTED(SDSendElsRnid)
XOV_SILENT_UNSUPPORTED(SDSwapTargetDevice)
XOV_SILENT_UNSUPPORTED(SDSetLunUdevName)
XOV_SILENT_UNSUPPORTED(SDDeleteLunUdevName)
XOV_SILENT_UNSUPPORTED(SDGetLunUdevName)
XOV_SILENT_UNSUPPORTED(SDDiagIO)
XOV_SILENT_UNSUPPORTED(SDEnableSmartSANFC)
XOV_SILENT_UNSUPPORTED(SDDisableSmartSANFC)
XOV_SILENT_UNSUPPORTED(SDGetSmartSANStatusFC)
XOV_SILENT_UNSUPPORTED(SDRunDportDiag)
XOV_SILENT_UNSUPPORTED(SDVportCreate)
XOV_SILENT_UNSUPPORTED(SDVportDelete)
XOV_SILENT_UNSUPPORTED(SDVportModify)
XOV_SILENT_UNSUPPORTED(SDVsanCreate)
XOV_SILENT_UNSUPPORTED(SDVsanDelete)
XOV_SILENT_UNSUPPORTED(SDVsanBind)
XOV_SILENT_UNSUPPORTED(SDVsanUnbind)
XOV_SILENT_UNSUPPORTED(SDVsanGetinfo)

// The virtual-port requests trace under the virtual-port bit.
#define XOV_VPORT_UNSUPPORTED(name)                                  \
    XOV_EXPORT SDStatus name(uint32_t handle, ...)                   \
    {                                                                \
        xov_trace_h(XOV_DBG_VPORT, #name, handle, "): entered.");    \
        xov_trace_h(XOV_DBG_VPORT, #name, handle, "): exiting.");    \
        return SD_ERR_NOT_SUPPORTED;                                 \
    }

XOV_VPORT_UNSUPPORTED(SDCreateVport)
XOV_VPORT_UNSUPPORTED(SDDeleteVport)
XOV_VPORT_UNSUPPORTED(SDVportGetinfo)

#define XOV_TRACED_UNSUPPORTED(name)                                                        \
    XOV_EXPORT SDStatus name(uint32_t handle, ...)                                          \
    {                                                                                       \
        xov_trace_h(XOV_DBG_TRACE, #name, handle, "): entered.");                           \
        xov_trace_h_num(XOV_DBG_TRACE, #name, handle, "): exiting. ret=", SD_ERR_NOT_SUPPORTED, 16); \
        return SD_ERR_NOT_SUPPORTED;                                                        \
    }

XOV_TRACED_UNSUPPORTED(SDVerifyHbaNVRam)
XOV_TRACED_UNSUPPORTED(SDVerifyHbaState)
XOV_TRACED_UNSUPPORTED(SDGetMPIFwDump)
XOV_TRACED_UNSUPPORTED(SDGetHbaTargetLunMaskFC)
XOV_TRACED_UNSUPPORTED(SDUpdateHbaTargetLunMaskFC)

// Older interface.
XOV_EXPORT uint32_t check_handle(uint32_t handle)
{
    xov_trace_h(XOV_DBG_TRACE, "check_handle", handle, "): entered.");
    xov_trace_h(XOV_DBG_TRACE, "check_handle", handle, "): exiting.");
    return 0;
}

XOV_EXPORT uint32_t xovapi_init_ext_ioctl_n(...) { return 1; }
XOV_EXPORT uint32_t xovapi_init_ext_ioctl_o(...) { return 1; }
XOV_EXPORT uint32_t nlx_ioctl(...) { return 1; }
XOV_EXPORT uint32_t xovapi_get_api_inst_by_handle(...) { return 1; }
XOV_EXPORT uint32_t xovapi_get_driver_specifics(...) { return 1; }
XOV_EXPORT uint32_t xova_get_os_device_name_by_handle(...) { return SD_ERR_NOT_SUPPORTED; }

// Offset reads and writes of the option ROM take fixed arguments.
XOV_EXPORT SDStatus SDGetOptionRomOffset(uint32_t, uint32_t, void *, uint32_t, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
XOV_EXPORT SDStatus SDUpdateOptionRomOffset(uint32_t, uint32_t, const void *, uint32_t, uint32_t)
{
    return SD_ERR_NOT_SUPPORTED;
}

// The whole boot code of adapters without a region layout; none of the
// adapters this library serves is one.
XOV_EXPORT SDStatus SDGetOptionRom(uint32_t, uint32_t, void *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
XOV_EXPORT SDStatus SDUpdateOptionRom(uint32_t, uint32_t, void *, uint32_t) { return SD_ERR_NOT_SUPPORTED; }
