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

// Waits for the Tulp online flash update.
ZC_EXPORT uint32_t TulpOnlineFlashUpdate(CoreDevice *, const char *, uint16_t, int32_t) { return 19; }
