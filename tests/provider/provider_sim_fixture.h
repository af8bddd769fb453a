// The library's simulated-adapter fixture for the provider: the provider
// unloads what it loaded before the fixture releases the library.
#pragma once

#include "zelta_sim_fixture.h"

#include "library_double.h"
#include "prvdr.h"

class ProviderSimTest : public ZeltaSimTest {
protected:
    void TearDown() override
    {
        libdouble::reset();
        KRBN_FC_PRVDR_LoadZeltaLibrary(false);
        ZeltaSimTest::TearDown();
    }
};
