// How the provider's congestion statistics become the counter keys of the
// port and target statistics replies.
#pragma once

#include "KrbnFcProvider.h"
#include "model/FcPortPLWTStatisticsReply.h"
#include "model/FcTargetPLWTStatisticsReply.h"

#include <cstdint>

namespace server::impl {

// The 24 counter keys of a port: "Unknown" each when the feature is off or
// the fabric refused the registration (503, 301), "N/A" each when the
// port's congestion state reads "N/A", else the counters in decimal.
void setPortPLWTCounters(server::model::FcPortPLWTStatisticsReply &reply, const TSSR_ZELTA_PORT_PLWT_STATS &stats,
                         uint32_t status);
// The 20 counter keys of a target in decimal, or "N/A" each without a node.
void setTargetPLWTCounters(server::model::FcTargetPLWTStatisticsReply &reply,
                           const TSSR_ZELTA_TARGET_PLWT_STATS *node);
// One daemon log line per field of the port's record.
void logPortPLWTStats(const char *name, const TSSR_ZELTA_PORT_PLWT_STATS &stats);

} // namespace server::impl
