// Files named in requests or on the command line: the path rules (an
// absolute path, no "." or ".." component, no control character), new
// files made without writing over anything, and reads of regular files
// only, never through a link.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

bool core_request_path_ok(const char *path);
// A new file of mode 0600 open for writing, or -1 (bad path, file exists).
int core_create_request_file(const char *path);
// The regular file open for reading, or null.
FILE *core_open_request_file(const char *path);
// Writes all count bytes; false on any failure.
bool core_write_all(int fd, const void *buffer, uint64_t count);
