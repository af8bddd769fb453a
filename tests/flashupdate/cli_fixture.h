// Fixture of the command-line flash handlers: the adapters of
// fu-cli-ports.json (two kind-24 adapters, a kind-26 and a kind-25 one, two
// ports each) listed in the order a test names, so an adapter's ports can
// be adjacent or separated by another adapter's; virtual ports made from a
// listed port; region writes recorded (and answered as a test asks); both
// print sinks collected.
#pragma once

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fu_fixture.h"

class FuCliTest : public FlashUpdateTest {
public:
    // Ports by instance: adapters A and B (kind 24), C (kind 26), D (kind 25).
    enum { A1 = 0, A2, B1, B2, C1, C2, D1, D2 };

protected:
    struct Write {
        uint32_t instance, region, size;
    };
    std::mutex writes_lock_;
    std::vector<Write> writes_;
    // The answer of a region write once it went through, per (instance, region).
    std::map<std::pair<uint32_t, uint32_t>, SDStatus> answer_;
    std::map<uint32_t, uint32_t> instance_of_; // handle -> instance
    static std::vector<std::string> &diag()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        FlashUpdateTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("fu-cli-ports.json");
        rewrite();
        diag().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { diag().push_back(l); });
        sd_fake().region_write = [this](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
            std::lock_guard<std::mutex> g(writes_lock_);
            uint32_t inst = instance_of_.count(h) != 0 ? instance_of_[h] : 999;
            auto it = answer_.find({inst, region});
            SDStatus rc = it != answer_.end() && it->second != SD_ERR_NOT_ACTIVATED
                              ? it->second
                              : sd_real_update_region(h, o, buf, size, region);
            if (rc == 0 && it != answer_.end())
                rc = it->second;
            writes_.push_back({inst, region, size});
            return rc;
        };
    }

    // Opens and lists the ports in this order, their NVRAM copies naming
    // the adapter's subsystem ids.
    std::vector<CoreDevice *> list(const std::vector<uint32_t> &order)
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i : order) {
            CoreDevice *d = open_dev(i);
            instance_of_[d->DeviceHandle] = i;
            EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 127,
                                         d->DeviceChipProperty.SubVendorId),
                      0u);
            EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, d->DeviceCurrentNVRAM, 128,
                                         d->DeviceChipProperty.SubSystemId),
                      0u);
            out.push_back(d);
        }
        return out;
    }

    // A virtual port of a listed port, appended to the list.
    CoreDevice *vport(const CoreDevice *of)
    {
        CoreDevice *v = CreateNewDevice();
        devs_.push_back(v);
        memcpy(v, of, sizeof *v);
        v->Next = v->Prev = nullptr;
        v->DeviceNodeProperty.PortInterfaceType = 3;
        v->DevicePortProperty.WWPN[0] = 0x2A;
        list_dev(v);
        return v;
    }

    // The dispatcher's update paths answered by the path hooks, every port
    // admitted, no lockdown.
    static void arm_paths()
    {
        path_hooks().armed = true;
        path_hooks().port_status = [](const CoreDevice *) { return 1u; };
        path_hooks().lockdown = [](uint8_t *flag) {
            *flag = 0;
            return 0u;
        };
    }

    // Answers of the path hooks' update paths by instance (0 when not named).
    void answer_by_port(std::map<uint32_t, uint32_t> answers)
    {
        path_hooks().answer = [answers](const std::string &, const CoreDevice *d) {
            auto it = answers.find(d->DeviceInstance);
            return it != answers.end() ? it->second : 0u;
        };
    }
    // The instances the path hooks' update paths ran on, in order.
    std::vector<uint32_t> ran()
    {
        std::vector<uint32_t> out;
        for (const std::string &c : path_hooks().calls)
            out.push_back((uint32_t)std::stoul(c.substr(c.find(' ') + 1)));
        return out;
    }

    // The regions written for a port, in order.
    std::vector<uint32_t> written(uint32_t instance)
    {
        std::vector<uint32_t> out;
        for (const Write &w : writes_)
            if (w.instance == instance)
                out.push_back(w.region);
        return out;
    }

    // The region as the adapter holds it now.
    static std::vector<uint8_t> region(const CoreDevice *d, uint32_t code)
    {
        uint32_t size = 0;
        EXPECT_EQ(GetOptionROMRegionSize(d, code, &size), 0u) << code;
        std::vector<uint8_t> b(size, 0);
        if (size != 0) {
            EXPECT_EQ(getHBAOptionROMInfos(d, b.data(), code, (uint32_t)b.size()), 0u) << code;
        }
        return b;
    }

    static std::string read_file(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    static bool diag_line(const std::string &text)
    {
        for (const std::string &l : diag())
            if (l == text)
                return true;
        return false;
    }
};
