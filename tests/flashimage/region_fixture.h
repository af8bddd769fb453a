// Fixture of the flash region tests: the access tests' scratch root over the
// simulated driver (call trace on, short sleeps), the adapters of
// flash-regions.json (changed per test where needed), device records opened
// on them as the device database fills them, the region contents read back
// through the access library, and the hooks of sd_fake.h cleared after
// each test.
#pragma once

#include <fcm/zastrel_ids.h>

#include <chrono>
#include <string>
#include <vector>

#include "flashimage/flashimage.h"
#include "sd_fake.h"
#include "sim_device_base.h"

class RegionTest : public SimDeviceBase {
  public:
    // Ports of flash-regions.json, by instance.
    enum { K25_P1 = 0, K25_P2, K27_P1, K27_P2, K26_P1 };

  protected:
    json desc_;

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "flashimage";
        o.sleep_scale = "0.00001";
        make_root(o);
        if (HasFatalFailure())
            return;
        desc_ = fixture("flash-regions.json");
        use(desc_);
        OSSInitCriticalSection(); // the region services run inside it
    }

    void TearDown() override
    {
        sd_fake_reset();
        free_devs();
        OSSDeleteCriticalSection();
        SimTestBase::TearDown();
    }

    // Writes the changed description with a fresh state file (no earlier
    // flash writes); the next open loads it.
    void reuse()
    {
        unload();
        unlink(state_path().c_str());
        use(desc_);
    }

    // The adapter object of an instance's port in the description.
    json &adapter_of(uint32_t instance) { return desc_["adapters"][instance < 2 ? 0 : instance < 4 ? 1 : 2]; }

    // Replaces a blob's content of a region (its code as in the fixture).
    void set_blob(uint32_t instance, const std::string &region, const json &content)
    {
        for (auto &b : adapter_of(instance)["flash"]["blobs"])
            if (b["region"] == region) {
                b["content"] = content;
                return;
            }
        adapter_of(instance)["flash"]["blobs"].push_back({{"region", region}, {"content", content}});
    }

    void add_fault(json rule)
    {
        desc_["faults"]["callbacks"].push_back(rule);
        reuse();
    }

    // A region's bytes as the adapter holds them now.
    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code, uint32_t size = 0x10000)
    {
        std::vector<uint8_t> b(size, 0);
        EXPECT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, b.data(), size, code), 0u) << std::hex << code;
        return b;
    }

    // The image-status record at the start of a region.
    static ImageStatusRecord record(const CoreDevice *d, uint32_t code)
    {
        ImageStatusRecord r;
        std::vector<uint8_t> b = region(d, code);
        memcpy(&r, b.data(), sizeof r);
        return r;
    }

    // Callbacks "fc <id> <host>" sent since the last clear_trace().
    int count(uint32_t id, uint64_t host) const
    {
        std::string want = "fc " + std::to_string(id) + " " + std::to_string(host);
        int n = 0;
        for (const auto &l : trace_lines())
            n += l == want;
        return n;
    }

    static uint64_t host_of(uint32_t instance) { return instance + 1; }

    static uint32_t word_sum(const void *p, size_t n)
    {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        uint32_t s = 0;
        for (size_t i = 0; i + 4 <= n; i += 4)
            s += (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
        return s;
    }
};

// Measures how long a call takes, for the waits of the sleep seam.
template <typename F>
double elapsed_ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
