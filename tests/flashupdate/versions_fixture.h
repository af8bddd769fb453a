// Fixture of the version and memo block tests: the adapters of
// flash-versions.json (chip kinds 21, 24, 25, 27 with its secondary image
// set active, and 23) over the flash update fixture, a scratch working
// directory and the console lines.
#pragma once

#include <stdlib.h>
#include <time.h>

#include "fu_fixture.h"
#include "ilt_builder.h"

using json = nlohmann::json;

// A VPD content of the simulated driver with these keywords.
inline json vpd_content(std::vector<std::pair<std::string, std::string>> kws, int size = 512)
{
    json k = json::array();
    for (auto &[key, val] : kws)
        k.push_back({key, val});
    return {{"kind", "vpd"}, {"id", "ZASTREL FC ADAPTER"}, {"keywords", k}, {"size", size}};
}

class VersionsTest : public FlashUpdateTest {
public:
    enum { V21 = 0, V24, V25, V27, V23, V12 };

protected:
    std::string old_cwd_;

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("flash-versions.json");
        use(desc_);
        char here[1024];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        old_cwd_ = here;
        ASSERT_EQ(mkdir((dir_ + "/wd").c_str(), 0755), 0);
        ASSERT_EQ(chdir((dir_ + "/wd").c_str()), 0);
    }

    void TearDown() override
    {
        if (!old_cwd_.empty()) {
            EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        }
        unsetenv("FCM_CLOCK");
        FlashUpdateTest::TearDown();
    }

    json &adapter(int i) { return desc_["adapters"][i]; }

    // The changed description from a fresh load, its state forgotten.
    void rewrite()
    {
        unload();
        unlink(state_path().c_str());
        use(desc_);
    }

    // The content of a flash region of an adapter's description.
    json &blob_of(int i, int code)
    {
        for (json &b : adapter(i)["flash"]["blobs"])
            if (b["region"] == code)
                return b["content"];
        adapter(i)["flash"]["blobs"].push_back({{"region", code}, {"offset", 0}, {"content", json::object()}});
        return adapter(i)["flash"]["blobs"].back()["content"];
    }

    // The FC VPD these boards keep in flash region 0x14.
    void set_vpd(int i, const json &content)
    {
        blob_of(i, 0x14) = content;
        rewrite();
    }

    // The bytes of a region as the adapter holds them now.
    Bytes region(CoreDevice *d, uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d, code, &size), 0u);
        Bytes b(size);
        EXPECT_EQ(getHBAOptionROMInfos(d, b.data(), code, (uint32_t)b.size()), 0u);
        return b;
    }

    static uint32_t word_sum(const uint8_t *b, size_t n)
    {
        uint32_t s = 0;
        for (size_t i = 0; i + 4 <= n; i += 4)
            s += (uint32_t)b[i] | b[i + 1] << 8 | b[i + 2] << 16 | (uint32_t)b[i + 3] << 24;
        return s;
    }

    // Local time stood still at a known second.
    static void fix_clock()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        setenv("FCM_CLOCK", "1700000000", 1); // 2023-11-14 22:13:20
    }
};
