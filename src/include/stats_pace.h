// A paced call answers a wait it would make in place of making it, so
// that its caller can wait without the locks it holds and then call again:
// the statistics rate of the counter reads (a read of a port in the same
// second as its last one first waits the SetRate seconds), and the retries
// and passes of the diagnostic tests. What a call keeps for the ones after
// it is kept here, in the caller's record, never in the adapter tree.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct ZeltaStatsPace {
    uint32_t Wait;   // out: seconds to wait before calling again; 0 once the call is done
    uint32_t Waited; // in: the waits made so far (0 on the first call)
    int64_t Since;   // the time the statistics wait was found at, kept from the first call to the second
    uint32_t Kept;   // a status the first call found, answered by the last
    uint32_t Step;   // where a run made of several requests is, kept between its calls (0 on the first)
    uint32_t Resent; // the resends made of the request Step is at (0 when it is not being resent)
    uint32_t Token;  // that request's token, drawn once for all its resends
} ZeltaStatsPace;
static_assert(sizeof(ZeltaStatsPace) == 32 && offsetof(ZeltaStatsPace, Since) == 8 &&
                  offsetof(ZeltaStatsPace, Kept) == 16 && offsetof(ZeltaStatsPace, Token) == 28,
              "ZeltaStatsPace");
