// The log lines of the image routines. They go to the library log, unless
// the thread runs them for the flash utility library (an FiRoute in force):
// then each line goes to the utility's sink, at its level, with the
// routine's name in front changed as the route says, and the route's
// flags select the utility's forms of the routines.
#pragma once

#include <stdint.h>

struct FiRename {
    const char *from; // a line beginning "from:" ...
    const char *to;   // ... begins "to:" instead
};

struct FiRoute {
    void (*sink)(int32_t level, const char *text);
    const FiRename *renames;
    uint32_t rename_count;
    bool errors_at_debug; // error lines go out at the debug level
};

// While alive, the routines of this thread log through the route.
class FiRouteScope {
  public:
    explicit FiRouteScope(const FiRoute *route);
    ~FiRouteScope();
    FiRouteScope(const FiRouteScope &) = delete;
    FiRouteScope &operator=(const FiRouteScope &) = delete;

  private:
    const FiRoute *saved_;
};

// The route in force on this thread, or null.
const FiRoute *fi_route();
// The routines' behaviour for the flash utility library is selected.
inline bool fi_for_utility() { return fi_route() != nullptr; }

void fi_log(int32_t type, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
