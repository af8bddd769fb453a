// Exported firmware dump and trace buffer entry points.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_SDGetFwDump(uint32_t handle, uint32_t port, void *buffer, uint32_t *size)
{
    ZeltaProfile p("ZELTA_SDGetFwDump");
    return FC_SDGetFwDump(handle, (uint16_t)(port & 0xFFFFu), buffer, size);
}

ZC_EXPORT ZeltaStatus ZELTA_SDGetFwDump2(uint32_t handle, uint32_t port, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile p("ZELTA_SDGetFwDump2");
    return FC_SDGetFwDump2(handle, (uint16_t)(port & 0xFFFFu), buffer, size);
}

ZC_EXPORT ZeltaStatus ZELTA_SDGetTraceBuffer(uint32_t handle, uint8_t **buffer, uint32_t *size)
{
    ZeltaProfile p("ZELTA_SDGetTraceBuffer");
    return FC_SDGetTraceBuffer(handle, buffer, size);
}

// No converged adapter of this family keeps an MPI dump: nothing is read
// and the outputs stay as they are.
ZC_EXPORT ZeltaStatus ZELTA_SDGetMPIFwDump(uint32_t, uint32_t, uint8_t **, uint32_t *)
{
    ZeltaProfile p("ZELTA_SDGetMPIFwDump");
    return ZELTA_FUNCTION_NOT_APPLICABLE;
}
