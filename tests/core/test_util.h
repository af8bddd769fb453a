// Helpers shared by the core tests: a scratch directory, captured
// standard streams and device records.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core.h"
#include "scratch_dir.h"

struct Captured {
    std::string out;
    std::string err;
};

// Runs f with both standard streams captured.
template <typename F>
Captured capture(F f)
{
    fflush(stdout);
    fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    fflush(stdout);
    fflush(stderr);
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

inline CoreDevice *make_device(uint8_t tag, uint8_t port_id_lo = 1)
{
    CoreDevice *d = CreateNewDevice();
    for (int i = 0; i < 8; i++) {
        d->DeviceNodeProperty.WWNN[i] = (uint8_t)(0x20 + i);
        d->DevicePortProperty.WWPN[i] = (uint8_t)(0x10 + i);
    }
    d->DeviceNodeProperty.WWNN[7] = tag;
    d->DevicePortProperty.WWPN[7] = tag;
    d->DevicePortProperty.PortId[0] = 0x01;
    d->DevicePortProperty.PortId[2] = port_id_lo;
    d->DeviceInstance = tag;
    return d;
}
