// Whether this build's tests check figures of speed and availability: how
// soon a reply or a limit comes, how many of a client's tries are answered
// beside attackers, what processor time the daemon takes. The figures are
// those of the optimised daemon; under a sanitizer it runs several times
// slower, by how much depending on the machine's load, so there a test
// checks what the daemon does (which replies, in what order, which slots)
// and the races, and leaves its figures to the plain tree (scripts/test
// runs those tests there).
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFiguresChecked = false;
#else
constexpr bool kFiguresChecked = true;
#endif
