// The element writers of the command-line XML report (host and adapter
// information, HBA parameters, targets, LUNs, bindings, diagnostics,
// converged adapters) and the small helpers they share.
#pragma once

#include <stdint.h>

#include <string>

#include "../cna/cna.h"
#include "../core/core.h"
#include "../diag/diag.h"
#include "../include/failover_records.h"
#include "../include/hba_params.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "../templates/templates.h"
#include "frame/xml_frame.h"

extern "C" {

void XML_EmitDisplayZastrelAdapters(void);
void XML_2_EmitDisplayZastrelAdapters(void);
uint32_t XML_EmitSysGenInfo(uint32_t head);
uint32_t XML_2_EmitSysGenInfo(uint32_t head);
uint32_t XML_EmitHBAInformation(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitHBAGenInfo(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHBAGenInfo(const CoreDevice *dev, uint32_t head, uint32_t hba);

uint32_t XML_EmitHbaParametersSettingInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t kind,
                                          uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHbaParametersSettingInfo(const CoreDevice *dev, const HbaParamsInfo *params, uint32_t kind,
                                            uint32_t head, uint32_t hba);
uint32_t XML_2_EmitAllHbaParametersSettingInfo(uint32_t head);

uint32_t XML_EmitTargetInfo(CoreDevice *dev, uint32_t unused, uint32_t head, uint32_t hba, uint32_t unused2,
                            uint32_t detail);
uint32_t XML_2_EmitTargetInfo(CoreDevice *dev, uint32_t unused, uint32_t head, uint32_t hba, uint32_t unused2,
                              uint32_t detail);
uint32_t XML_EmitSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t head, uint32_t hba, uint32_t wrap,
                                  uint32_t detail);
uint32_t XML_2_EmitSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t head, uint32_t hba, uint32_t wrap,
                                    uint32_t detail);
void XML_EmitPrintSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t detail);
void XML_2_EmitPrintSingleTargetInfo(CoreDevice *dev, CoreTarget *tgt, uint32_t detail);

uint32_t XML_EmitHBALoopbackTestResult(const CoreDevice *dev, const LoopbackTestResult *res, uint32_t head,
                                       uint32_t hba);
uint32_t XML_EmitHBAReadWriteBufferTestResult(const CoreDevice *dev, const RWBufferTestResult *list, uint32_t kind,
                                              uint32_t head, uint32_t hba);
uint32_t XML_EmitDiagnosticsDPortTestResult(const CoreDevice *dev, const DPortTestResult *rec, uint32_t head,
                                            uint32_t hba);
uint32_t XML_EmitLinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHBALoopbackTestResult(const CoreDevice *dev, const LoopbackTestResult *res, uint32_t head,
                                         uint32_t hba);
uint32_t XML_2_EmitHBAReadWriteBufferTestResult(const CoreDevice *dev, const RWBufferTestResult *list, uint32_t kind,
                                                uint32_t head, uint32_t hba);
uint32_t XML_EmitHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *rec, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHBAStatisticsResult(const CoreDevice *dev, const StatDataEntry *rec, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitLinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head, uint32_t hba);
uint32_t XML_EmitHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHBAFeatureList(const CoreDevice *dev, FeatureResultEntry **list, uint32_t head, uint32_t hba);
void XML_EmitOnlyThisLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
void XML_2_EmitOnlyThisLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
uint32_t XML_EmitLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                         uint32_t hba, uint32_t wrap);
uint32_t XML_EmitSpecificLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                                 uint32_t hba, uint32_t wrap);
uint32_t XML_2_EmitLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                           uint32_t hba, uint32_t wrap);
uint32_t XML_2_EmitSpecificLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                                   uint32_t hba, uint32_t wrap);
// The one-LUN selection writers take a failover LUN data entry.
void XML_EmitSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *target, const FoLunDataEntry *entry,
                                    uint32_t lun, uint32_t head, uint32_t hba, uint32_t wrap, uint32_t status);
void XML_EmitUnSelectiveSingleLunInfo(const CoreDevice *dev, const CoreTarget *target, const FoLunDataEntry *entry,
                                      uint32_t lun, uint32_t head, uint32_t hba, uint32_t wrap, uint32_t status);
void XML_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt);
void XML_2_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt, uint32_t wrap);
void XML_2_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba,
                             uint32_t wrap);
void XML_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
void XML_2_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
void XML_3_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
uint32_t XML_2_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitDeviceTargetInfo(CoreDevice *dev, uint64_t unused, uint32_t head, uint32_t hba, uint32_t wrap,
                                  uint32_t status, uint32_t any_chip);
uint32_t XML_2_EmitDeviceTargetInfo(CoreDevice *dev, uint64_t unused, uint32_t head, uint32_t hba, uint32_t wrap,
                                    uint32_t status, uint32_t any_chip);
void XML_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                          uint32_t reboot);
void XML_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba, uint32_t wrap);
uint32_t XML_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba);
void XML_2_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                            uint32_t reboot);

// VPD, versions and adapter information.
void PrintVdpXML(const CoreDevice *dev, const uint8_t *vpd);
void PrintVPDXmlField(const uint8_t *field, const uint8_t *value, uint32_t length, uint32_t new_chip);
uint32_t XML_EmitHbaVPDInfo(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitHbaVPDInfo(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitAllHBAsVPDData(void);
uint32_t XML_2_EmitAllHBAsVPDData(void);
uint32_t XML_EmitHbaFlashComponentsVersion(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitAllHbasFlashComponentsVersion(void);
uint32_t XML_EmitDisplayHbaMultibootVersion(const CoreDevice *dev, const char *version, uint32_t head, uint32_t hba);
uint32_t XML_EmitDisplayHbaCRBInitVersion(const CoreDevice *dev, const char *version, uint32_t head, uint32_t hba);
uint32_t XML_EmitDisplayHbaFFVVersion(const CoreDevice *dev, const char *version, uint32_t head, uint32_t hba);
uint32_t XML_EmitDisplayHbaPegtuneVersion(const CoreDevice *dev, const char *version, uint32_t head, uint32_t hba);
uint32_t XML_EmitDisplayImageMultibootVersion(const char *file, const char *version, uint32_t head);
uint32_t XML_EmitAliasInfo(const CoreDevice *dev, uint32_t head, uint32_t port);
uint32_t XML_2_EmitAliasInfo(const CoreDevice *dev, uint32_t head, uint32_t port);
uint32_t XML_EmitReadAdaptersSerdesParams(const CoreDevice *dev);
uint32_t XML_EmitGetSmartSANFCStatus(const CoreDevice *dev, uint32_t state, uint32_t head, uint32_t hba);
uint32_t XML_DisplayFCFPrimaryVLanIdSettings(const CoreDevice *dev, int32_t vlan, uint32_t selection, uint32_t head,
                                             uint32_t hba);
uint32_t XML_EmitAllAdaptersPCIFunction(void);

// SAN congestion and SFP modules.
uint32_t XML_EmitSANCongestionHbaPortInfo(const CoreDevice *dev, uint32_t head, uint32_t hba, uint32_t status);
uint32_t XML_EmitSANCongestionTargetInfo(CoreDevice *dev, CoreTarget *tgt);
uint32_t XML_EmitSANCongestionV2StatsResult(const CoreDevice *dev, const ScmrStatisticsEntry *list, uint32_t head,
                                            uint32_t hba);
uint32_t XML_EmitCheckAdapterSFPModule(CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitCheckAllAdaptersSFPModule(uint32_t head, uint32_t hba);

// Converged adapters, virtual ports, LUN names, link status, thermal
// readings and PCI functions.
uint32_t XML_EmitAllInfoForThisFCoEDevice(CoreDevice *dev);
uint32_t XML_EmitVirtualPortInfo(const CoreAdapter *entry, uint32_t head, uint32_t hba);
void XML_EmitOnlyThisLunUdevInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
void XML_EmitUdevLunEntry(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun);
uint32_t XML_EmitUdevLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                             uint32_t hba, uint32_t target);
void XML_EmitVirtualFabricHeaderFooter(uint32_t id, uint32_t open, uint32_t close);
uint32_t XML_EmitFCoELinkStatusResult(const CoreDevice *dev, const LinkStatusEntry *list, uint32_t head,
                                      uint32_t hba);
int32_t XML_EmitHBAThermalTempInfo(const CoreDevice *dev, const ChipTemperatureReading *reading, uint32_t head,
                                   uint32_t hba);
uint32_t XML_EmitHbaPCIFunction(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitPrintFCoEGenInfo(const CoreDevice *dev, uint32_t vlan, uint32_t mode, const uint8_t *mac,
                                  const uint16_t *mpi, const uint16_t *edc, uint32_t head, uint32_t foot);
uint32_t XML_EmitCorvoGenInfo(const CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_EmitCorvoParametersSettingInfo(const CoreDevice *dev, const CorvoParams *params, uint32_t port,
                                            uint32_t head, uint32_t hba);
uint32_t XML_EmitPrintSpecificLogData(const CoreDevice *dev, const uint8_t *data, uint32_t id, uint32_t head,
                                      uint32_t foot);
uint32_t XML_EmitNicMpiParams(const CoreDevice *dev, const DcbParams *params, uint32_t port, uint32_t head,
                              uint32_t hba);

void XML_2_PrintBootDeviceInfo(const CoreDevice *dev, const HbaParamsInfo *rec, uint32_t unused, uint32_t head,
                               uint32_t hba);
void XML_2_PrintBootDeviceUnsupport(const CoreDevice *dev, uint32_t head, uint32_t hba, const char *text,
                                    uint32_t status);

// The all-information report.
void XML_EmitAllInfo(CoreDevice *dev, uint32_t head);
void XML_2_EmitAllInfo(CoreDevice *dev, uint32_t head);
void XML_EmitAllInfoForThisOneDevice(CoreDevice *dev);
void XML_2_EmitAllInfoForThisOneDevice(CoreDevice *dev);

} // extern "C"

namespace cli_xml {

// Head and HBA wrapper of a result element, and the closing status block.
struct ResultFrame {
    uint32_t head, hba;
    ResultFrame(const CoreDevice *dev, uint32_t h, uint32_t w) : head(h), hba(w)
    {
        if (head != 0)
            XML_EmitMainHeader();
        if (hba != 0)
            XML_EmitHBAHeaderFooter(dev, 1, 0);
    }
    void close(uint32_t status = 0, const char *text = nullptr) const
    {
        XML_EmitHBAHeaderFooter(nullptr, 0, hba);
        if (head != 0)
            XML_EmitStatusMessage(status, text, 0, 0, 1);
    }
};

// "\t\t<name>=\"<value>\"" with the value escaped.
void attr(const char *name, const std::string &value);

// A character field of a record up to its first zero byte.
std::string field(const char *text, size_t size);
inline std::string field(const uint8_t *text, size_t size)
{
    return field(reinterpret_cast<const char *>(text), size);
}

// Bytes as lower-case hexadecimal digits without separators.
std::string hex(const uint8_t *bytes, size_t n);

// A text passed through CleanStr.
std::string cleaned(const char *text, size_t size);

// The adapter's serial number (from the APIs when the record has none) and
// the adapter or port alias.
std::string serial_number(const CoreDevice *dev);
std::string alias_text(const CoreDevice *dev, uint32_t port);

// Texts of the fabric notification codes.
const char *link_integrity_text(uint32_t code);
const char *delivery_reason_text(uint32_t code);
const char *congestion_type_text(uint32_t code);
const char *severity_text(uint32_t code);
// "RDF Reject", "RDF Completed" or the switch the fabric connected through.
const char *fabric_connection_text(uint32_t mode);


} // namespace cli_xml
