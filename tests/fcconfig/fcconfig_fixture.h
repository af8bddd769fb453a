// Fixture of the configuration-side entry points: the library initialized
// over the simulated adapters of config-ports.json (one adapter per chip
// kind).
#pragma once

#include <fcm/zastrel_ids.h>

#include "../zelta/zelta_sim_fixture.h"
#include "inventory/inventory.h"
#include "work_doubles.h"

// Ports of config-ports.json.
inline const char *const kK12 = "21:00:00:0a:f5:c1:02:00";  // kind 12, NVRAM kept by the driver
inline const char *const kK24 = "21:00:00:0a:f5:c1:04:00";  // kind 24
inline const char *const kK25 = "21:00:00:0a:f5:c1:05:00";  // kind 25
inline const char *const kK25b = "21:00:00:0a:f5:c1:05:01"; // kind 25, second port
inline const char *const kK27 = "21:00:00:0a:f5:c1:07:00";  // kind 27

class FcConfigTest : public ZeltaSimTest {
  protected:
    // The adapter description of the test.
    virtual const char *description() const { return "config-ports.json"; }
    // What a test class changes in that description.
    virtual json adjust(json d) const { return d; }

    void SetUp() override
    {
        ZeltaSimTest::SetUp();
        if (HasFatalFailure())
            return;
        use(adjust(fixture(description())));
        // Level 5: the log file and its Error lines.
        ASSERT_EQ(0u, ZELTA_Initialize(5, nullptr));
        ZELTA_SetBfsConfigMode(1);
    }

    void TearDown() override
    {
        work_doubles() = WorkDoubles();
        clear_targets();
        ZeltaSimTest::TearDown();
    }

    // Added targets stand before the device's own: restore its list.
    void clear_targets()
    {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            it->dev->TargetHead = it->t->Next;
            it->dev->TargetTail = it->tail;
            it->dev->TargetCount--;
            CoreFree(it->t);
        }
        added_.clear();
    }

    static ZeltaDevice stranger()
    {
        ZeltaDevice z;
        memset(&z, 0, sizeof(z));
        WWNatoi("20:00:00:0a:f5:c1:ee:ee", z.DeviceNodeProperty.WWNN);
        WWNatoi("21:00:00:0a:f5:c1:ee:ee", z.DevicePortProperty.WWPN);
        return z;
    }

    // A target on the live device's list, taken off again at tear-down.
    CoreTarget *add_target(CoreDevice *d, const char *wwpn, uint16_t agent, uint32_t flags)
    {
        CoreTarget *t = static_cast<CoreTarget *>(CoreZMalloc(sizeof(CoreTarget)));
        EXPECT_EQ(0u, WWNatoi(wwpn, t->DiscTargetProperty.WWPN));
        t->TargetAgentFlags = agent;
        t->TargetFlags = flags;
        added_.push_back({d, t, d->TargetTail});
        t->Next = d->TargetHead;
        d->TargetHead = t;
        if (d->TargetTail == nullptr)
            d->TargetTail = t;
        d->TargetCount++;
        return t;
    }

    std::vector<std::string> log_lines() const { return lines_of(read_file(dir_ + "/var/tmp/zelta.log")); }
    bool logged(const std::string &text) const
    {
        for (const std::string &l : log_lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

  private:
    struct Added {
        CoreDevice *dev;
        CoreTarget *t;
        CoreTarget *tail;
    };
    std::vector<Added> added_;
};
