// A line reader that runs out of memory: the process's getline answers -1
// with ENOMEM and no error flag, as it does when a line is longer than the
// memory the process may take.
#pragma once

// From the n-th getline call after this one on (1: the next), every call
// fails; 0 puts the real reader back.
void fail_getline_from(int n);
