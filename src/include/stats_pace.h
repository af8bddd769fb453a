// The statistics rate of the counter reads: a read of a port in the same
// second as its last one first waits the SetRate seconds. A paced read
// answers that wait in place of making it, so that its caller can wait
// without the locks it holds and then call again.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct ZeltaStatsPace {
    uint32_t Wait;   // out: seconds to wait before calling again; 0 once the read was made
    uint32_t Waited; // in: the wait was made, so the read goes on without another
    int64_t Since;   // the time the wait was found at, kept from the first call to the second
} ZeltaStatsPace;
static_assert(sizeof(ZeltaStatsPace) == 16 && offsetof(ZeltaStatsPace, Since) == 8, "ZeltaStatsPace");
