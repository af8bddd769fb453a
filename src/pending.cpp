// Functions of the management library that wait for their own code; each
// answers the nearest failure its caller knows and nothing else.
#include "conffiles/binding.h"
#include "conffiles/conffiles.h"
#include "config/config.h"
#include "core/core.h"
#include "zelta_api.h"
#include "flashimage/flashimage.h"
#include "flashimage/bootcode.h"
#include "diag/diag.h"
#include "flashupdate/flashupdate.h"
#include "inventory/inventory.h"
#include "templates/templates.h"
#include "stats/port_features.h"
#include "include/scmr_records.h"
#include "cli/cli.h"
#include "cli/cli_parse.h"
#include "conffiles/edif_names.h"
#include "diag_records.h"
#include "config/config_areas.h"
#include "cna/cna.h"
#include "mfg/mfg.h"

// Waits for the adapter configuration stores.
// Waits for the front end's XML reports.
ZC_EXPORT void XML_EmitVirtualFabricHeaderFooter(uint32_t, uint32_t, uint32_t) {}
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitAliasInfo(const CoreDevice *, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitCheckAdapterSFPModule(CoreDevice *, uint32_t, uint32_t) { return 8; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitCheckAllAdaptersSFPModule(uint32_t, uint32_t) { return 8; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitGetSmartSANFCStatus(const CoreDevice *, uint32_t, uint32_t, uint32_t) { return 920; }
// Waits for the command-line front end's XML writers.
ZC_EXPORT uint32_t XML_EmitVirtualPortInfo(const CoreAdapter *, uint32_t, uint32_t) { return 8; }
// Waits for the front end's XML target reports.
ZC_EXPORT uint32_t XML_EmitSANCongestionTargetInfo(CoreDevice *, CoreTarget *) { return 7; }
// Waits for the front end's XML all-information report.
ZC_EXPORT void XML_EmitAllInfo(CoreDevice *, uint32_t) {}
// Waits for the front end's XML persistent LUN names.
ZC_EXPORT uint32_t XML_EmitUdevLunInfo(const CoreDevice *, const CoreTarget *, uint32_t, uint32_t, uint32_t, uint32_t)
{
    return 7;
}
// Waits for the front end's XML persistent LUN names.
ZC_EXPORT void XML_EmitOnlyThisLunUdevInfo(const CoreDevice *, const CoreTarget *, const CoreLun *) {}
// Waits for the converged adapters' region-update drivers.
ZC_EXPORT uint32_t CNAOptionROMRegionUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the converged adapters' region-update drivers.
ZC_EXPORT uint32_t CNAV9ORevA0ptionROMRegionUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the converged adapters' region-update drivers.
ZC_EXPORT uint32_t CNAPometOptionROMRegionUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the converged adapters' region-update drivers.
ZC_EXPORT uint32_t CNADruneOptionROMRegionUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the Fenok offline flash update.
ZC_EXPORT uint32_t FenokFlashUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the Fenok online flash update.
ZC_EXPORT uint32_t FenokOnlineFlashUpdate(CoreDevice *, const char *, uint16_t) { return 19; }
// Waits for the Tulp online flash update.
ZC_EXPORT uint32_t TulpOnlineFlashUpdate(CoreDevice *, const char *, uint16_t, int32_t) { return 19; }
// Waits for the flash image file analysis.
ZC_EXPORT uint32_t AnalyzeFlashImageFile(CoreDevice *, const char *, uint32_t) { return 19; }
// Waits for the Fenok offline flash update's capability check.
ZC_EXPORT uint32_t CheckFlashUpdateCapabilities(CoreDevice *, uint64_t *) { return 1203; }
// Waits for the Fenok offline flash update's image-status read.
ZC_EXPORT uint32_t GetAdapterFlashActiveRegionInfo(CoreDevice *, uint32_t) { return 0xFFFFFFFFu; }
// Waits for the update sequences' adapter helpers: the device is kept.
ZC_EXPORT CoreDevice *FindNLXDeviceToUpdateFlash(CoreDevice *) { return nullptr; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitFCoELinkStatusResult(const CoreDevice *, const LinkStatusEntry *, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the front end's XML reports: the parameters cannot be read.
ZC_EXPORT uint32_t XML_EmitReadAdaptersSerdesParams(const CoreDevice *) { return 700; }
// Waits for the front end's XML reports.
ZC_EXPORT uint32_t XML_EmitSANCongestionHbaPortInfo(const CoreDevice *, uint32_t, uint32_t, uint32_t) { return 7; }
// Waits for the front end's XML writers: nothing written.
ZC_EXPORT uint32_t XML_EmitNicMpiParams(const CoreDevice *, const DcbParams *, uint32_t, uint32_t, uint32_t) { return 8; }
// Waits for the manufacturing updates' FCF VLAN settings: adapter without the setting.
ZC_EXPORT uint32_t getFCFPrimVLANConfig(CoreDevice *, uint32_t *, uint8_t *) { return 61; }
// Waits for the manufacturing updates' FCF VLAN settings: adapter without the setting.
ZC_EXPORT uint32_t SetFCFPrimaryVLanIdSettings(CoreDevice *) { return 61; }
// Waits for the command line's XML form of the engine parameters: nothing written.
ZC_EXPORT void XML_EmitCorvoParametersSettingInfo(const CoreDevice *, const CorvoParams *, uint32_t, uint32_t, uint32_t) {}
// Waits for the command line's XML form of the FCoE information: nothing written.
ZC_EXPORT void XML_EmitPrintFCoEGenInfo(const CoreDevice *, uint32_t, uint32_t, const uint8_t *, const uint16_t *, const uint16_t *, uint32_t, uint32_t) {}
// Waits for the command line's XML form of the engine information: nothing written.
ZC_EXPORT uint32_t XML_EmitCorvoGenInfo(const CoreDevice *, uint32_t, uint32_t) { return CORE_FAIL; }
// Waits for the command line's XML form of an engine log: nothing written.
ZC_EXPORT uint32_t XML_EmitPrintSpecificLogData(const CoreDevice *, const uint8_t *, uint32_t, uint32_t, uint32_t) { return 1116; }
// Waits for the front end's XML congestion statistics: nothing written.
ZC_EXPORT uint32_t XML_EmitSANCongestionV2StatsResult(const CoreDevice *, const ScmrStatisticsEntry *, uint32_t,
                                                      uint32_t)
{
    return 7;
}

// Waits for the command-line front end's XML version elements: nothing written.
ZC_EXPORT uint32_t XML_EmitDisplayHbaMultibootVersion(const CoreDevice *, const char *, uint32_t, uint32_t) { return 7; }
// Waits for the command-line front end's XML version elements: nothing written.
ZC_EXPORT uint32_t XML_EmitDisplayHbaCRBInitVersion(const CoreDevice *, const char *, uint32_t, uint32_t) { return 7; }
// Waits for the command-line front end's XML version elements: nothing written.
ZC_EXPORT uint32_t XML_EmitDisplayHbaFFVVersion(const CoreDevice *, const char *, uint32_t, uint32_t) { return 7; }
// Waits for the command-line front end's XML version elements: nothing written.
ZC_EXPORT uint32_t XML_EmitDisplayHbaPegtuneVersion(const CoreDevice *, const char *, uint32_t, uint32_t) { return 7; }
