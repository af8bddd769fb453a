// SNIA Common HBA API vendor entry points and the OEM management table of
// the access library. The SNIA records are those of the SNIA header; the
// OEM records are laid out here.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h> // the SNIA header uses struct tm without including it

#include <hbaapi.h>
#include <vendorhbaapi.h>

#ifdef __cplusplus
extern "C" {
#endif

// The SNIA records as this library fills them (version 2 header layouts).
#ifdef __cplusplus
static_assert(sizeof(HBA_ADAPTERATTRIBUTES) == 2192, "adapter attributes");
static_assert(sizeof(HBA_PORTATTRIBUTES) == 632, "port attributes");
static_assert(offsetof(HBA_PORTATTRIBUTES, PortSupportedSpeed) == 608, "port attributes");
static_assert(sizeof(HBA_PORTSTATISTICS) == 120, "port statistics");
static_assert(sizeof(HBA_FCPSCSIENTRY) == 304, "FCP SCSI entry");
static_assert(sizeof(HBA_FCPSCSIENTRYV2) == 560, "FCP SCSI entry, version 2");
static_assert(offsetof(HBA_FCPTARGETMAPPING, entry) == 8, "FCP target mapping");
static_assert(offsetof(HBA_FCPTARGETMAPPINGV2, entry) == 8, "FCP target mapping, version 2");
static_assert(sizeof(HBA_EVENTINFO) == 20, "event info");
static_assert(sizeof(HBA_MGMTINFO) == 44, "RNID management information");
static_assert(sizeof(HBA_ENTRYPOINTS) == 24 * sizeof(void *), "version 1 table");
static_assert(sizeof(HBA_ENTRYPOINTSV2) == 54 * sizeof(void *), "version 2 table");
#endif

HBA_STATUS HBA_RegisterLibrary(HBA_ENTRYPOINTS *table);
HBA_STATUS HBA_RegisterLibraryV2(HBA_ENTRYPOINTSV2 *table);

HBA_UINT32 xovhba_GetVersion(void);
HBA_STATUS xovhba_LoadLibrary(void);
HBA_STATUS xovhba_FreeLibrary(void);
HBA_UINT32 xovhba_GetNumberOfAdapters(void);
HBA_STATUS xovhba_GetAdapterName(HBA_UINT32 index, char *name);
HBA_HANDLE xovhba_OpenAdapter(char *name);
void xovhba_CloseAdapter(HBA_HANDLE handle);
HBA_STATUS xovhba_GetAdapterAttributes(HBA_HANDLE handle, HBA_ADAPTERATTRIBUTES *attrs);
HBA_STATUS xovhba_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 port, HBA_PORTATTRIBUTES *attrs);
HBA_STATUS xovhba_GetPortStatistics(HBA_HANDLE handle, HBA_UINT32 port, HBA_PORTSTATISTICS *stats);
HBA_STATUS xovhba_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 port, HBA_UINT32 index,
                                              HBA_PORTATTRIBUTES *attrs);
HBA_STATUS xovhba_GetPortAttributesByWWN(HBA_HANDLE handle, HBA_WWN wwn, HBA_PORTATTRIBUTES *attrs);
HBA_STATUS xovhba_GetEventBuffer(HBA_HANDLE handle, HBA_EVENTINFO *events, HBA_UINT32 *count);
HBA_STATUS xovhba_GetFC4Statistics(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT8 fc4_type,
                                   HBA_FC4STATISTICS *stats);
void xovhba_RefreshInformation(HBA_HANDLE handle);
void xovhba_ResetStatistics(HBA_HANDLE handle, HBA_UINT32 port);
void xovhba_RefreshAdapterConfiguration(void);

HBA_STATUS xovhba_SendCTPassThru(HBA_HANDLE handle, void *req, HBA_UINT32 req_size, void *rsp,
                                 HBA_UINT32 rsp_size);
HBA_STATUS xovhba_SendCTPassThruV2(HBA_HANDLE handle, HBA_WWN port_wwn, void *req, HBA_UINT32 req_size,
                                   void *rsp, HBA_UINT32 *rsp_size);
HBA_STATUS xovhba_SetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO *info);
HBA_STATUS xovhba_GetRNIDMgmtInfo(HBA_HANDLE handle, HBA_MGMTINFO *info);
HBA_STATUS xovhba_SendRNID(HBA_HANDLE handle, HBA_WWN wwn, HBA_WWNTYPE kind, void *rsp, HBA_UINT32 *rsp_size);
HBA_STATUS xovhba_SendScsiInquiry(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT64 fcp_lun, HBA_UINT8 evpd,
                                  HBA_UINT32 page, void *rsp, HBA_UINT32 rsp_size, void *sense,
                                  HBA_UINT32 sense_size);
HBA_STATUS xovhba_SendReportLUNs(HBA_HANDLE handle, HBA_WWN port_wwn, void *rsp, HBA_UINT32 rsp_size, void *sense,
                                 HBA_UINT32 sense_size);
HBA_STATUS xovhba_SendReadCapacity(HBA_HANDLE handle, HBA_WWN port_wwn, HBA_UINT64 fcp_lun, void *rsp,
                                   HBA_UINT32 rsp_size, void *sense, HBA_UINT32 sense_size);
HBA_STATUS xovhba_ScsiInquiryV2(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN target_wwn, HBA_UINT64 fcp_lun,
                                HBA_UINT8 cdb1, HBA_UINT8 cdb2, void *rsp, HBA_UINT32 *rsp_size,
                                HBA_UINT8 *scsi_status, void *sense, HBA_UINT32 *sense_size);
HBA_STATUS xovhba_ScsiReportLUNsV2(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN target_wwn, void *rsp,
                                   HBA_UINT32 *rsp_size, HBA_UINT8 *scsi_status, void *sense,
                                   HBA_UINT32 *sense_size);
HBA_STATUS xovhba_ScsiReadCapacityV2(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN target_wwn,
                                     HBA_UINT64 fcp_lun, void *rsp, HBA_UINT32 *rsp_size, HBA_UINT8 *scsi_status,
                                     void *sense, HBA_UINT32 *sense_size);
HBA_STATUS xovhba_GetFcpTargetMapping(HBA_HANDLE handle, HBA_FCPTARGETMAPPING *mapping);
HBA_STATUS xovhba_FcpTargetMappingV2(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_FCPTARGETMAPPINGV2 *mapping);
HBA_STATUS xovhba_SendRLS(HBA_HANDLE handle, HBA_WWN hba_port_wwn, HBA_WWN dest_wwn, void *rsp,
                          HBA_UINT32 *rsp_size);

// ---------------------------------------------------------------------------
// OEM management table.

#pragma pack(push, 1)
// The SNIA adapter attributes and the PCI identity behind them.
typedef struct RIDAV_ADAPTERATTRIBUTES {
    HBA_ADAPTERATTRIBUTES hba;
    HBA_UINT32 SubsystemIds;  // subsystem vendor id low, subsystem id high
    HBA_UINT8 PciBus;
    HBA_UINT8 PciDevFn;       // device * 8 + function
    HBA_UINT8 PciDomain;      // low byte
    HBA_UINT8 Reserved;
} RIDAV_ADAPTERATTRIBUTES;

// SCSI command request and response of RIDAV_SendScsiCommand.
typedef struct RIDAV_SCSI_REQUEST {
    HBA_UINT32 Lun;           // LUN in the upper 16 bits
    HBA_UINT8 Reserved1[7];
    HBA_UINT8 Direction;      // bits 0-1: 0 no data, 1 write, 2 read
    HBA_UINT8 Cdb[16];
    HBA_UINT32 TransferLength;
} RIDAV_SCSI_REQUEST;

#define RIDAV_RSP_SENSE_VALID 0x02
#define RIDAV_RSP_OVERRUN 0x04
#define RIDAV_RSP_UNDERRUN 0x08
#define RIDAV_RSP_SENSE_MAX 128

typedef struct RIDAV_SCSI_RESPONSE {
    HBA_UINT8 Reserved1[10];
    HBA_UINT8 Flags;
    HBA_UINT8 ScsiStatus;
    HBA_UINT32 Residual;
    HBA_UINT32 SenseLength;
    HBA_UINT8 Reserved2[12];
    HBA_UINT8 Sense[RIDAV_RSP_SENSE_MAX];
} RIDAV_SCSI_RESPONSE;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(RIDAV_ADAPTERATTRIBUTES, SubsystemIds) == 2192, "OEM adapter attributes");
static_assert(offsetof(RIDAV_ADAPTERATTRIBUTES, PciDomain) == 2198, "OEM adapter attributes");
static_assert(offsetof(RIDAV_SCSI_REQUEST, Direction) == 11 && offsetof(RIDAV_SCSI_REQUEST, Cdb) == 12 &&
                  offsetof(RIDAV_SCSI_REQUEST, TransferLength) == 28,
              "OEM SCSI request");
static_assert(sizeof(RIDAV_SCSI_RESPONSE) == 160 && offsetof(RIDAV_SCSI_RESPONSE, Flags) == 10 &&
                  offsetof(RIDAV_SCSI_RESPONSE, Residual) == 12 && offsetof(RIDAV_SCSI_RESPONSE, Sense) == 32,
              "OEM SCSI response");
#endif

// OEM status values beyond the SNIA ones.
#define RIDAV_STATUS_UNDERRUN 0x1001u
#define RIDAV_STATUS_OVERRUN 0x1002u

HBA_UINT32 RIDAV_GetVersion(void);
HBA_STATUS RIDAV_LoadLibrary(void);
HBA_STATUS RIDAV_FreeLibrary(void);
HBA_UINT32 RIDAV_GetNumberOfAdapters(void);
HBA_STATUS RIDAV_GetAdapterName(HBA_UINT32 index, char *name);
HBA_HANDLE RIDAV_OpenAdapter(char *name);
void RIDAV_CloseAdapter(HBA_HANDLE handle);
HBA_STATUS RIDAV_GetAdapterAttributes(HBA_HANDLE handle, RIDAV_ADAPTERATTRIBUTES *attrs);
HBA_STATUS RIDAV_GetAdapterPortAttributes(HBA_HANDLE handle, HBA_UINT32 port, HBA_PORTATTRIBUTES *attrs);
HBA_STATUS RIDAV_GetDiscoveredPortAttributes(HBA_HANDLE handle, HBA_UINT32 port, HBA_UINT32 index,
                                             HBA_PORTATTRIBUTES *attrs);
HBA_STATUS RIDAV_GetAdapterAttributes2(HBA_HANDLE handle, RIDAV_ADAPTERATTRIBUTES *attrs);
HBA_STATUS RIDAV_SendScsiCommand(HBA_HANDLE handle, HBA_WWN target, const RIDAV_SCSI_REQUEST *req, void *data,
                                 HBA_UINT32 *data_len, RIDAV_SCSI_RESPONSE *rsp);
HBA_STATUS RIDAV_QosEnable(HBA_HANDLE handle);
HBA_STATUS RIDAV_QosDisable(HBA_HANDLE handle);
HBA_STATUS RIDAV_QosGetConfig(HBA_HANDLE handle, HBA_UINT32 len, void *rec);
HBA_STATUS RIDAV_QosSetConfig(HBA_HANDLE handle, HBA_UINT32 len, void *rec);
HBA_STATUS RIDAV_NpivQosCompRegister(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivQosGetCap(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivSetQos(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivGetQos(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivEnableQos(HBA_HANDLE handle);
HBA_STATUS RIDAV_NpivDisableQos(HBA_HANDLE handle);
HBA_STATUS RIDAV_NpivQosGetPerf(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivQosTuneSlo(HBA_HANDLE handle, void *rec);
HBA_STATUS RIDAV_NpivQosGetList(HBA_HANDLE handle, void *rec);

typedef struct RIDAV_ENTRYPOINTS {
    HBA_UINT32 (*GetVersion)(void);
    HBA_STATUS (*LoadLibrary)(void);
    HBA_STATUS (*FreeLibrary)(void);
    HBA_UINT32 (*GetNumberOfAdapters)(void);
    HBA_STATUS (*GetAdapterName)(HBA_UINT32, char *);
    HBA_HANDLE (*OpenAdapter)(char *);
    void (*CloseAdapter)(HBA_HANDLE);
    HBA_STATUS (*GetAdapterAttributes)(HBA_HANDLE, RIDAV_ADAPTERATTRIBUTES *);
    HBA_STATUS (*GetAdapterPortAttributes)(HBA_HANDLE, HBA_UINT32, HBA_PORTATTRIBUTES *);
    HBA_STATUS (*GetDiscoveredPortAttributes)(HBA_HANDLE, HBA_UINT32, HBA_UINT32, HBA_PORTATTRIBUTES *);
    HBA_STATUS (*GetAdapterAttributes2)(HBA_HANDLE, RIDAV_ADAPTERATTRIBUTES *);
    HBA_STATUS (*SendScsiCommand)(HBA_HANDLE, HBA_WWN, const RIDAV_SCSI_REQUEST *, void *, HBA_UINT32 *,
                                  RIDAV_SCSI_RESPONSE *);
    HBA_STATUS (*QosEnable)(HBA_HANDLE);
    HBA_STATUS (*QosDisable)(HBA_HANDLE);
    HBA_STATUS (*QosGetConfig)(HBA_HANDLE, HBA_UINT32, void *);
    HBA_STATUS (*QosSetConfig)(HBA_HANDLE, HBA_UINT32, void *);
    HBA_STATUS (*NpivQosCompRegister)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivQosGetCap)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivSetQos)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivGetQos)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivEnableQos)(HBA_HANDLE);
    HBA_STATUS (*NpivDisableQos)(HBA_HANDLE);
    HBA_STATUS (*NpivQosGetPerf)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivQosTuneSlo)(HBA_HANDLE, void *);
    HBA_STATUS (*NpivQosGetList)(HBA_HANDLE, void *);
} RIDAV_ENTRYPOINTS;

HBA_STATUS RIDAV_RegisterLibrary(RIDAV_ENTRYPOINTS *table);

#ifdef __cplusplus
}
#endif
