// Fixtures of the QoS tests: a hand-made adapter list (physical ports with
// vPort records named in their slots), and the simulated adapter of
// qos-vports.json discovered and built into the command-line lists, with an
// installation directory for the alias and preference files.
#pragma once

#include <fcm/zastrel_ids.h>

#include <map>
#include <string>
#include <vector>

#include "discovery_fixture.h"
#include "stats/qos.h"

// A static inside an inline function is one object for the whole program, so the sink, the
// fixtures and the tests share these lines even when they are in different source files.
inline std::vector<std::string> &qos_lines()
{
    static std::vector<std::string> lines;
    return lines;
}
inline void qos_sink(const char *line) { qos_lines().push_back(line); }

// Matches a part of a line, so a test can look for a fragment without knowing the rest of the
// message.
inline bool qos_printed(const std::string &text)
{
    for (const std::string &l : qos_lines())
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

// QoS values the adapter-list builder hands out in the tests, by the last
// byte of a vPort's port name (see qos_hooks.cpp).
struct StoredQoS {
    uint16_t type;
    // Signed here, while the adapter record keeps the value as uint16_t. The cast keeps the bits:
    // -1 is stored as 0xFFFF, and val() turns it back into -1.
    int16_t value;
    uint16_t enable;
    uint16_t lock;
};
// Only declared here. The definition is in qos_hooks.cpp, so a test program that uses QoSSimTest
// has to link that file too.
std::map<uint8_t, StoredQoS> &qos_stored();

class QoSListTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // The QoS list and the adapter list belong to the process, not to the fixture, so each
        // test starts by emptying them.
        FreeQoSList();
        InitAdapterList();
        qos_lines().clear();
        core_set_print_sinks(qos_sink, qos_sink);
    }
    void TearDown() override
    {
        // The sinks go first, so nothing printed while the lists are freed lands in qos_lines().
        core_set_print_sinks(nullptr, nullptr);
        FreeQoSList();
        RemoveAllAdaptersFromAdapterList();
    }

    // Only the last two bytes vary: name(w, 3, 0) gives 21:00:00:0a:f5:c1:03:00. Callers overwrite
    // the first byte to get the other kinds of name.
    static void name(uint8_t *w, uint8_t a, uint8_t b)
    {
        const uint8_t base[8] = {0x21, 0x00, 0x00, 0x0a, 0xf5, 0xc1, a, b};
        memcpy(w, base, 8);
    }

    // Links the record at the tail of the global list, which TearDown empties; tests must not free
    // it themselves.
    static CoreAdapter *append(CoreAdapter *a)
    {
        CoreAdapterList *l = GetAdapterList();
        core_list_append(l->AdapterCount, l->AdapterHead, l->AdapterTail, a);
        return a;
    }

    // A physical port record with its 126 slots.
    static CoreAdapter *phys(uint8_t n, uint16_t device_id = ZDEV_16G_A, const char *serial = nullptr)
    {
        CoreAdapter *a = CreateNewAdapter();
        a->InterfaceType = 1;
        a->DeviceID = device_id;
        a->PhysicalPort = n;
        a->Instance = n;
        a->PortSpeed = 8;
        name(a->WWPN, n, 0);
        name(a->WWNN, n, 0);
        a->WWNN[0] = 0x20;
        snprintf(a->SerialNo, sizeof(a->SerialNo), "%s", serial != nullptr ? serial : ("ZQ" + std::to_string(n)).c_str());
        // Each slot needs its 8 bytes before vport() is called, because that copies a name
        // straight into the slot.
        for (uint8_t *&s : a->vPortWWPN)
            s = static_cast<uint8_t *>(CoreZMalloc(8));
        return append(a);
    }

    // A device record on physical port 1 (chip 16G_A), its names taken from
    // the port record given back.
    static CoreAdapter *phys_dev(CoreDevice &dev)
    {
        // The record is zeroed, so it must not hold anything the caller still needs. It is not put
        // into any list; only the port record is.
        memset(&dev, 0, sizeof(dev));
        dev.DeviceChipProperty.DeviceId = ZDEV_16G_A;
        CoreAdapter *p = phys(1);
        memcpy(dev.DeviceNodeProperty.WWNN, p->WWNN, 8);
        memcpy(dev.DevicePortProperty.WWPN, p->WWPN, 8);
        return p;
    }

    // A vPort record of a physical port, named in its slot.
    static CoreAdapter *vport(CoreAdapter *p, int slot, uint16_t id, uint16_t type, int16_t value, uint16_t lock = 0,
                              uint16_t enable = 1)
    {
        CoreAdapter *v = CreateNewAdapter();
        v->InterfaceType = 3;
        v->DeviceID = p->DeviceID;
        v->vPortId = id;
        v->QoSType = type;
        v->QoSVal = (uint16_t)value;
        v->QoSSettingLock = lock;
        v->QoSSettingEnable = enable;
        v->PortSpeed = p->PortSpeed;
        v->Instance = 100 + id;
        memcpy(v->SerialNo, p->SerialNo, sizeof(v->SerialNo));
        // The last byte is the slot plus one because 0 is the physical port's own. Slot 0 of port
        // 1 becomes 29:00:00:0a:f5:c1:01:01.
        name(v->WWPN, p->WWPN[6], (uint8_t)(slot + 1));
        v->WWPN[0] = 0x29;
        name(v->WWNN, p->WWPN[6], (uint8_t)(slot + 1));
        v->WWNN[0] = 0x28;
        // This copy ties the vPort to its physical port. The slot must be one that phys()
        // allocated.
        memcpy(p->vPortWWPN[slot], v->WWPN, 8);
        return append(v);
    }

    static int16_t val(const CoreAdapter *a) { return (int16_t)a->QoSVal; }
};

class QoSSimTest : public DiscoveryTest {
  protected:
    std::string inst_;

    void SetUp() override
    {
        DiscoveryTest::SetUp();
        if (HasFatalFailure())
            return;
        inst_ = dir_ + "/inst";
        std::filesystem::create_directories(inst_ + "/data");
        std::ofstream(inst_ + "/data/adapters_adapter_provider.properties") << "";
        std::ofstream(inst_ + "/agent.properties") << "";
        std::ofstream(inst_ + "/vgcli.properties") << "";
        SetAppPath(inst_.c_str());
        use(fixture("qos-vports.json"));
        // Cleared before discovery, so values given by an earlier test cannot reach this one's
        // entries.
        qos_stored().clear();
        qos_lines().clear();
        FreeQoSList();
        core_set_print_sinks(qos_sink, qos_sink);
        capture([] { CoreInitializeDevices(); });
    }
    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        qos_stored().clear();
        FreeMyDeviceList(1);
        DiscoveryTest::TearDown();
    }

    // Kept out of SetUp so that a test can fill qos_stored() first: the builder hook applies those
    // values while an entry is being made, and later changes to the map do not alter existing
    // entries.
    void build() const
    {
        capture([] { BuildWEXODevices(); });
    }

    // A first byte of 0x29 names a vPort and 0x21 the physical port, so physical() looks up
    // 21:00:00:0a:f5:c1:90:00.
    static void wwpn_of(uint8_t last, uint8_t *out, uint8_t first = 0x29)
    {
        const uint8_t w[8] = {first, 0x00, 0x00, 0x0a, 0xf5, 0xc1, 0x90, last};
        memcpy(out, w, 8);
    }
    static CoreAdapter *record(uint8_t last, uint8_t first = 0x29)
    {
        uint8_t w[8];
        wwpn_of(last, w, first);
        return FindAdapterInAdapterListByWWN(w);
    }
    static CoreDevice *device(uint8_t last, uint8_t first = 0x29)
    {
        uint8_t w[8];
        wwpn_of(last, w, first);
        return FindDeviceInDeviceListByDeviceWWPN(w);
    }
    static CoreDevice *physical() { return device(0x00, 0x21); }
    std::string alias() const { return read_file(inst_ + "/agent.properties"); }
};
