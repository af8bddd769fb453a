// Doubles of the table writers the manufacturing handlers call, exported by
// the test program so that the library's calls reach them first. Without a
// hook a call goes on to the library's own function.
#pragma once

#include <functional>
#include <string>

#include "templates/templates.h"

struct TableHooks {
    // The writer reached: its name, the device and the file.
    std::function<uint32_t(const char *writer, const CoreDevice *dev, const char *path)> writer;
};

TableHooks &table_hooks();
