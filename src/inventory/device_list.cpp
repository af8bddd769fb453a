// The command-line device list header.
#include "../core/core.h"

static WexoDeviceList g_wexoDeviceList;

ZC_EXPORT WexoDeviceList *GetMyDeviceList(void) { return &g_wexoDeviceList; }
