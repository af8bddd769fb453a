// One port's HBA parameter record, decoded from the port's NVRAM. The
// management library fills it and the daemon reads it: a 512-byte block
// with the layout pinned below.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct HbaParamsInfo {
    uint32_t DataRate;
    uint32_t ConnectionOptions;
    uint32_t EnableFibreChannelTapeSupport;
    uint32_t MaxLunsPerTarget;
    uint32_t EnableHardLoopId;
    uint32_t HardLoopId;
    uint32_t FrameSize;
    uint32_t EnableLipReset;
    uint32_t EnableLipFullLogin;
    uint32_t EnableTargetReset;
    uint32_t EnableExtendedLogging;
    uint32_t LoopResetDelay;
    uint32_t LoginRetryCount;
    uint32_t PortDownRetryCount;
    uint32_t ExecutionThrottle;
    uint32_t LinkDownError;
    uint32_t FastErrorReporting;
    uint32_t OperationMode;
    uint32_t InterruptDelayTimer;
    uint32_t LinkDownTimeout;
    uint32_t EnableFibreChannelConfirm;
    uint32_t HbaBind;
    uint32_t Enable64BitsAddressing;
    uint32_t EnableFastCommandPosting;
    uint32_t RIOMode;
    uint32_t DisableBIOS;
    uint32_t EnableSelectableBoot;
    uint8_t BootNodeName[8];
    uint8_t BootPortName[8];
    uint16_t BootLunNumber;
    uint16_t BootTargetID;
    uint32_t EnableSelectiveLogin;
    uint32_t EnableAltBootDevice;
    uint32_t EnableBootOrderList;
    uint32_t EnableSelectiveLUN;
    uint32_t ForceWorldLogin;
    uint32_t RecvOutOfOrderDataBit;
    uint32_t SubSystemVendorID0;
    uint32_t SubSystemDeviceID0;
    uint32_t SubSystemVendorID1;
    uint32_t SubSystemDeviceID1;
    uint8_t Alt1BootPortName[8];
    uint16_t Alt1BootLunNumber;
    uint8_t Reserved1[2];
    uint8_t Alt2BootPortName[8];
    uint16_t Alt2BootLunNumber;
    uint8_t Reserved2[2];
    uint8_t Alt3BootPortName[8];
    uint16_t Alt3BootLunNumber;
    uint8_t Reserved3[2];
    uint32_t DescendingLoopIDSearch;
    uint32_t EnableLRBit;
    uint32_t EnableFabricAssignWWN;
    uint32_t EnableFabricAssignBootLun;
    uint32_t EnableDport;
    uint32_t EnableDistanceSupport;
    uint32_t MinSpeed;
    uint32_t PreferFCP;
    uint32_t DisableSCM;
    uint8_t NVMeEnable;
    uint8_t Reserved4[3];
    uint8_t Alt4BootPortName[8];
    uint16_t Alt4BootLunNumber;
    uint8_t Alt5BootPortName[8];
    uint16_t Alt5BootLunNumber;
    uint8_t Alt6BootPortName[8];
    uint16_t Alt6BootLunNumber;
    uint8_t Alt7BootPortName[8];
    uint16_t Alt7BootLunNumber;
    uint8_t PortDisableState;
    uint8_t EnableFabricPriority;
    uint8_t EnableVirtualLane;
    uint8_t Reserved5[225];
} HbaParamsInfo;

#ifdef __cplusplus
static_assert(sizeof(HbaParamsInfo) == 512, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, DisableBIOS) == 100, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, BootPortName) == 116, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, BootLunNumber) == 124, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, EnableSelectiveLogin) == 128, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt1BootPortName) == 168, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt2BootPortName) == 180, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt3BootLunNumber) == 200, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, EnableFabricAssignBootLun) == 216, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, NVMeEnable) == 240, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt4BootPortName) == 244, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt5BootPortName) == 254, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, Alt7BootLunNumber) == 282, "HbaParamsInfo");
static_assert(offsetof(HbaParamsInfo, PortDisableState) == 284, "HbaParamsInfo");
#endif
