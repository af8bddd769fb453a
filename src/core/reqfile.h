// Files named to the library, on the command line or by a command that
// builds the name itself: the name rule (not empty, no control character;
// a relative name is taken against the working directory, as the user's
// shell takes it), new files made without writing over anything, and
// reads of regular files only, never through a link and never waiting on
// a FIFO or a device. The daemon holds REST requests to absolute paths
// before any name reaches the library.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

bool core_request_path_ok(const char *path);
// A new file of mode 0600 open for writing, or -1 (bad path, file exists).
int core_create_request_file(const char *path);
// The regular file open for reading, or null (also at once for a FIFO, a
// socket or a device).
FILE *core_open_request_file(const char *path);
// The same as a descriptor, or -1.
int core_open_request_fd(const char *path);
// Writes all count bytes; false on any failure.
bool core_write_all(int fd, const void *buffer, uint64_t count);
