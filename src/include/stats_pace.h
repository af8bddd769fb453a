// A paced call answers a wait it would make in place of making it, so
// that its caller can wait without the locks it holds and then call again:
// the statistics rate of the counter reads (a read of a port in the same
// second as its last one first waits the SetRate seconds), and the retries
// and passes of the diagnostic tests. What a call keeps for the ones after
// it is kept here, in the caller's record, never in the adapter tree. Each
// field means one thing; a run starts from a record of zeros.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef struct ZeltaStatsPace {
    uint32_t Wait;      // out: seconds to wait before the next call; 0 once the run is done
    uint32_t Waited;    // in: the waits made so far in the run, of any kind (0 on its first call)
    int64_t Since;      // the clock second, in seconds, a statistics read found the rate's wait at
    int64_t StartedMs;  // the CT run's start on the millisecond clock, for its elapsed time
    uint32_t Kept;      // the status the D-Port test's first-call checks found, answered by its last call
    uint32_t Step;      // the request of a CT run the next call makes (0 on its first)
    uint32_t Resent;    // the resends made of that request (0 when it is not being resent)
    uint32_t Token;     // that request's token, drawn once for all its resends
    uint32_t Attempts;  // the attempts of a retried test that were answered a retry (loopback, D-Port)
    uint32_t Resets;    // the adapter resets made for the loopback attempt under way (0 to 2)
    uint32_t Due;       // 1 while the first D-Port version's results are due after its run
    uint32_t Secondary; // 1 when the NVMe boot write went to the secondary image
} ZeltaStatsPace;
static_assert(sizeof(ZeltaStatsPace) == 56 && offsetof(ZeltaStatsPace, Since) == 8 &&
                  offsetof(ZeltaStatsPace, StartedMs) == 16 && offsetof(ZeltaStatsPace, Kept) == 24 &&
                  offsetof(ZeltaStatsPace, Secondary) == 52,
              "ZeltaStatsPace");

// The start of one call of a paced route, the one place of the first-call
// rule: the call answers no wait until it finds one, and learns whether it
// is the run's first call or one after a wait. The route's lowest layer,
// which answers the waits, starts each call; a layer that passes the
// record through to it asks only ZeltaPaceFirst, for a first-call step of
// its own.
static inline bool ZeltaPaceFirst(const ZeltaStatsPace *pace) { return pace->Waited == 0; }
static inline bool ZeltaPaceStart(ZeltaStatsPace *pace)
{
    pace->Wait = 0;
    return ZeltaPaceFirst(pace);
}
