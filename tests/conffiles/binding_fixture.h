// Fixture of the persistent binding tests: a new-form store for adapter
// instance 0, a device record with discovered targets, the library log
// switched on, the console print captured and every binding list freed
// after each test.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "conffiles/binding.h"
#include "cli/cli.h"
#include "inventory/inventory.h"
#include "store_fixture.h"
#include "zelta/zelta.h"

using Name = std::array<uint8_t, 8>;
using PortId = std::array<uint8_t, 3>;

inline Name wwn(uint64_t v)
{
    Name n;
    set_name(n.data(), v);
    return n;
}
inline PortId pid(uint32_t v) { return {(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }

// The console print while a test runs.
std::vector<std::string> &printed();

class BindingTest : public StoreTest {
  protected:
    static constexpr uint64_t kAdapterPort = 0x2100000af5c10001ull;
    CoreDevice *dev_ = nullptr;

    void SetUp() override;
    void TearDown() override;

    // A discovered target of the device.
    CoreTarget *discovered(uint64_t wwnn, uint64_t wwpn, uint32_t port_id, std::initializer_list<uint16_t> luns = {});
    // The store holds these target tokens for the adapter.
    void stored(const std::string &tokens);
    // A token set of one stored target.
    static std::string target(uint32_t id, uint64_t wwnn, uint64_t wwpn, uint32_t port_id, uint32_t control = 0);
    std::string log() const { return file("var/tmp/zelta.log"); }
    bool printed_has(const std::string &text) const;
    // Every file under the scratch root but the log, with its content.
    std::map<std::string, std::string> files() const;
};
