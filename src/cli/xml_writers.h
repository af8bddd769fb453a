// The element writers of the command-line XML report (host and adapter
// information, HBA parameters, targets, LUNs, bindings) and the small
// helpers they share. The one-LUN selection writers, which take a failover
// LUN data entry, are declared in conffiles/binding.h.
#pragma once

#include <stdint.h>

#include <string>

#include "../core/core.h"
#include "../diag/diag.h"
#include "../include/hba_params.h"
#include "../inventory/inventory.h"
#include "../stats/port_stats.h"
#include "xml_frame.h"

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
uint32_t XML_2_EmitLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                           uint32_t hba, uint32_t wrap);
uint32_t XML_2_EmitSpecificLunInfo(const CoreDevice *dev, const CoreTarget *tgt, const CoreLun *lun, uint32_t head,
                                   uint32_t hba, uint32_t wrap);
void XML_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt);
void XML_2_EmitSelectiveLunsThisOneTarget(const CoreDevice *dev, const CoreTarget *tgt, uint32_t wrap);
void XML_2_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba,
                             uint32_t wrap);
void XML_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
void XML_2_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
void XML_3_EmitJustOneHBATargetPersistBinding(CoreDevice *dev, uint32_t hba);
uint32_t XML_2_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba);
uint32_t XML_2_EmitDeviceTargetInfo(CoreDevice *dev, uint64_t unused, uint32_t head, uint32_t hba, uint32_t wrap,
                                    uint32_t status, uint32_t any_chip);
void XML_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                          uint32_t reboot);
void XML_EmitSelectiveLuns(const CoreDevice *dev, const CoreTarget *tgt, uint32_t head, uint32_t hba, uint32_t wrap);
uint32_t XML_EmitTargetPersistBinding(CoreDevice *dev, uint32_t head, uint32_t hba);
void XML_2_EmitErrorMessage(const CoreDevice *dev, const CoreTarget *tgt, uint32_t status, const char *text,
                            uint32_t reboot);
void XML_2_EmitStatusMessageNoRebootOption(uint32_t status, const char *text, uint32_t head, uint32_t foot);
void XML_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);
void XML_2_EmitStatusMessageEx(uint32_t status, const char *text, uint32_t reboot, uint32_t head, uint32_t foot);

} // extern "C"

namespace cli_xml {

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

} // namespace cli_xml
