// Fixture of the manufacturing update tests: the configuration stores'
// fixture over the adapters of mfg-ports.json (two ports each of chip
// kinds 16, 21, 24, 26, 25 and 27), with files written into the scratch
// directory and regions read back through the access library.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "cli/option_state.h"
#include "config_fixture.h"
#include "flashupdate/flashupdate.h"
#include "mfg/mfg_walker.h"

class MfgTest : public ConfigTest {
public:
    // Ports by instance, named by chip kind.
    enum { P16 = 0, P16_2, P21, P21_2, P24, P24_2, P26, P26_2, P25, P25_2, P27, P27_2 };
    // Adapters of the description.
    enum { A16 = 0, A21, A24, A26, A25, A27 };

protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        desc_ = fixture("mfg-ports.json");
        use(desc_);
        uOEMType = 0;
    }
    void TearDown() override
    {
        uOEMType = 0;
        ConfigTest::TearDown();
    }

    // A port on the device and adapter lists.
    CoreDevice *listed(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        list_dev(d);
        return d;
    }
    // Every port of the description, listed in order.
    std::vector<CoreDevice *> list_all()
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i = P16; i <= P27_2; i++)
            out.push_back(listed(i));
        return out;
    }

    // A virtual port record over a physical one.
    CoreDevice *virtual_of(const CoreDevice *phys)
    {
        CoreDevice *v = CreateNewDevice();
        devs_.push_back(v);
        CoreDevice *next = v->Next, *prev = v->Prev;
        memcpy(v, phys, sizeof(CoreDevice));
        v->Next = next;
        v->Prev = prev;
        v->TargetHead = v->TargetTail = nullptr;
        v->TargetCount = 0;
        v->DeviceNodeProperty.PortInterfaceType = 3;
        v->DevicePortProperty.WWPN[7] ^= 0x55;
        return v;
    }

    // A file of the scratch directory holding `text`.
    std::string file(const std::string &name, const std::string &text)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The region as the adapter holds it now.
    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d, code, &size), 0u) << code;
        std::vector<uint8_t> b(size, 0);
        if (size != 0) {
            EXPECT_EQ(getHBAOptionROMInfos(d, b.data(), code), 0u) << code;
        }
        return b;
    }

    // Flash writes the simulated driver journalled for an adapter (by its
    // serial), as the region codes written, in order.
    std::vector<int> written_regions(const char *serial) const
    {
        std::vector<int> out;
        json j = state()["adapters"][serial]["flash_journal"];
        if (j.is_array())
            for (auto &w : j)
                if (!w.value("faulted", false) && (out.empty() || out.back() != w["region"].get<int>()))
                    out.push_back(w["region"].get<int>());
        return out;
    }
    static const char *serial_of(int adapter)
    {
        static const char *s[] = {"MFG0016", "MFG0021", "MFG0024", "MFG0026", "MFG0025", "MFG0027"};
        return s[adapter];
    }

    static uint32_t le32(const std::vector<uint8_t> &b, size_t off)
    {
        return (uint32_t)b[off] | (uint32_t)b[off + 1] << 8 | (uint32_t)b[off + 2] << 16 | (uint32_t)b[off + 3] << 24;
    }
};
