// Fixture of the FEC and credit-recovery tests: the flash region fixture
// (adapters of flash-regions.json over the simulated driver), the ports
// of an adapter in the command-line device list, the console lines
// captured, and the board configuration bytes read back.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "../flashimage/region_fixture.h"
#include "stats/port_features.h"

class FeaturesTest : public RegionTest {
  protected:
    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    static std::mutex &print_mutex()
    {
        static std::mutex m;
        return m;
    }

    void SetUp() override
    {
        RegionTest::SetUp();
        printed().clear();
        // Handlers may print from two threads at once.
        core_set_print_sinks(
            [](const char *l) {
                std::lock_guard<std::mutex> lock(print_mutex());
                printed().push_back(l);
            },
            nullptr);
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        RegionTest::TearDown();
    }

    // Opens the ports of instances [first, last] and lists them.
    std::vector<CoreDevice *> list_ports(uint32_t first, uint32_t last)
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i = first; i <= last; i++) {
            CoreDevice *d = open_dev(i);
            list_dev(d);
            out.push_back(d);
        }
        return out;
    }

    // The settings byte of port n (1 to 4) in a board configuration image.
    static uint8_t port_byte(const std::vector<uint8_t> &img, uint32_t port) { return img[818 + 960 * (port - 1)]; }

    // Both checksums of a board configuration image hold.
    static bool checksums_hold(const std::vector<uint8_t> &img)
    {
        return word_sum(img.data(), 0x1200) == 0 && word_sum(img.data() + 0x1200, 0xEE00 - 0x1200) == 0;
    }

    static bool has_line(const std::string &text)
    {
        for (const auto &l : printed())
            if (l == text)
                return true;
        return false;
    }
};
