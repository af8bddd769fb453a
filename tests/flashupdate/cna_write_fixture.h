// Fixture of the converged adapters' write tests: region writes caught at
// the access library (region, size, option word, bytes), answers chosen
// per region, a region list and combined images built per test.
#pragma once

#include <map>

#include "flashimage/ilt.h"
#include "flashupdate/cna_update.h"
#include "fu_fixture.h"
#include "ilt_builder.h"

struct CaughtWrite {
    uint32_t region;
    uint32_t size;
    uint32_t options;
    bool ex; // through SDUpdateOptionRomEx
    Bytes data;
};

class CnaWriteTest : public FlashUpdateTest {
protected:
    std::vector<CaughtWrite> writes_;
    std::map<uint32_t, SDStatus> answer_; // status per region, default 0
    UserOptionROMRequest req_{};

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        auto catch_write = [this](bool ex) {
            return [this, ex](uint32_t, uint32_t options, void *buf, uint32_t size, uint32_t region) -> SDStatus {
                const uint8_t *p = static_cast<const uint8_t *>(buf);
                writes_.push_back({region, size, options, ex, Bytes(p, p + size)});
                auto it = answer_.find(region);
                return it != answer_.end() ? it->second : SD_OK;
            };
        };
        sd_fake().region_write = catch_write(false);
        sd_fake().region_write_ex = catch_write(true);
        req_.Region = FU_REGION_ALL;
        g_ptrOptionROMRequest = &req_;
    }

    void TearDown() override
    {
        g_ptrOptionROMRequest = nullptr;
        FlashUpdateTest::TearDown();
    }

    std::vector<uint32_t> regions() const
    {
        std::vector<uint32_t> r;
        for (const CaughtWrite &w : writes_)
            r.push_back(w.region);
        return r;
    }

    // A region list of (code, size) entries.
    static std::vector<uint32_t> region_list(std::initializer_list<std::pair<uint32_t, uint32_t>> entries)
    {
        std::vector<uint32_t> b{0, (uint32_t)entries.size()};
        for (auto &[code, size] : entries) {
            b.push_back(code);
            b.push_back(size);
        }
        return b;
    }
    static const OptionRomRegionInfo *info(const std::vector<uint32_t> &b)
    {
        return reinterpret_cast<const OptionRomRegionInfo *>(b.data());
    }

    // Component data: n bytes of the value.
    static Bytes fill(uint32_t n, uint8_t v) { return Bytes(n, v); }
};
