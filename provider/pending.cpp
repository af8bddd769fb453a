// Provider functions that wait for their own code; each answers a failure
// and nothing else.
#include "KrbnFcProvider.h"

// Waits for the provider's library load (ZELTA_COMInitByAnotherModule, ZELTA_Initialize, hosts).
KrbnFcStatus KRBN_FC_PRVDR_LoadZeltaLibrary(bool)
{
    return 0xFFFFFFFFu;
}
