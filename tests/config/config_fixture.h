// Fixture of the configuration store tests: the access tests' scratch root
// over the simulated adapters of config-ports.json (one per chip kind),
// device records opened on them the way the device database fills them,
// the hooks of sd_fake.h reset around each test and the console lines
// of the command-line handlers collected.
#pragma once

#include <fcm/zastrel_ids.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/adapter_lock.h"
#include "config/config.h"
#include "cli/cli.h"
#include "inventory/inventory.h"
#include "neighbours.h"
#include "sd_fake.h"
#include "sim_test_base.h"

class ConfigTest : public SimTestBase {
public:
    // Ports of config-ports.json by instance, named by chip kind.
    enum { K8 = 0, K12, K24, K24_P2, K25, K25_P2, K26, K26_P2, K27, K27_P2 };
    // Adapters of the description by chip kind.
    enum { A8 = 0, A12, A24, A25, A26, A27 };

protected:
    std::vector<CoreDevice *> devs_;
    json desc_;
    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "config";
        o.trace = false;
        o.sleep_scale = "0.001";
        make_root(o);
        if (HasFatalFailure())
            return;
        OSSInitCriticalSection();
        desc_ = fixture("config-ports.json");
        use(desc_);
        sd_fake_reset();
        config_neighbours() = ConfigNeighbours();
        printed().clear();
        // The sink is shared by the worker threads of the two-thread tests.
        core_set_print_sinks(
            [](const char *l) {
                static std::mutex m;
                std::lock_guard<std::mutex> hold(m);
                printed().push_back(l);
            },
            nullptr);
        SetNoRebootRequired(0);
        SetBfsConfigMode(BFS_MODE_BIOS);
        bXmlOutPut = 0;
    }

    void TearDown() override
    {
        core_set_print_sinks(nullptr, nullptr);
        sd_fake_reset();
        FreeNLXBootDeviceList();
        RemoveAllAdaptersFromAdapterList();
        OSSDeleteCriticalSection();
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_) {
            free_targets(d);
            CoreFree(d);
        }
        SimTestBase::TearDown();
    }

    // Writes the changed description for the next library load.
    void rewrite() { use(desc_); }

    // A device record of an opened port with both NVRAM copies read, as
    // the device database builds it.
    CoreDevice *open_dev(uint32_t instance)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        EXPECT_EQ(SDOpenDevice(instance, &d->DeviceHandle), 0u) << instance;
        d->DeviceInstance = instance;
        EXPECT_EQ(SDGetHbaDeviceChipProperty(d->DeviceHandle, &d->DeviceChipProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceNodeProperty(d->DeviceHandle, &d->DeviceNodeProperty), 0u);
        EXPECT_EQ(SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &d->DevicePortProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceDriverProperty(d->DeviceHandle, &d->DeviceDriverProperty), 0u);
        uint32_t size = cfg_nvram_size(d);
        EXPECT_EQ(SDGetNVRam(d->DeviceHandle, 0, 1, d->DeviceInitialNVRAM, size), 0u);
        memcpy(d->DeviceCurrentNVRAM, d->DeviceInitialNVRAM, sizeof(d->DeviceCurrentNVRAM));
        return d;
    }

    // A record of the kind-12 port (NVRAM kept by the driver) that names
    // another chip by its device id; the access library serves only
    // newer chips.
    CoreDevice *open_as(uint16_t device_id)
    {
        CoreDevice *d = open_dev(K12);
        d->DeviceChipProperty.DeviceId = device_id;
        return d;
    }

    // The device on the command-line device list and, supported, on the
    // adapter list, as the handlers expect it.
    static void list_dev(CoreDevice *d, bool supported = true)
    {
        WexoDeviceList *l = GetMyDeviceList();
        core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
        if (!supported)
            return;
        CoreAdapter *a = CreateNewAdapter();
        a->Instance = d->DeviceInstance;
        a->Handle = d->DeviceHandle;
        memcpy(a->WWNN, d->DeviceNodeProperty.WWNN, 8);
        memcpy(a->WWPN, d->DevicePortProperty.WWPN, 8);
        a->EnableStatus = 1;
        a->InterfaceType = 1;
        memcpy(a->SerialNo, d->DeviceNodeProperty.SerialNumber, sizeof(a->SerialNo) - 1);
        memcpy(a->Model, d->DeviceNodeProperty.Model, sizeof(a->Model) - 1);
        AddNewAdapterToAdapterList(a);
        CoreFree(a);
    }

    // Bytes as the description's hex text.
    static std::string hex(const std::vector<uint8_t> &b)
    {
        std::string s;
        char t[4];
        for (uint8_t c : b) {
            snprintf(t, sizeof t, "%02x", c);
            s += t;
        }
        return s;
    }

    // A virtual port record over a physical one (its own bad handle, so a
    // request through it fails).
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
        v->DeviceHandle = 0x7777;
        v->DeviceNodeProperty.PortInterfaceType = 3;
        v->DevicePortProperty.WWPN[7] ^= 0x55;
        return v;
    }

    // What the port holds now: its NVRAM read through the access library.
    static std::vector<uint8_t> stored(const CoreDevice *d)
    {
        std::vector<uint8_t> img(512, 0);
        EXPECT_EQ(sd_real_get_nvram(d->DeviceHandle, img.data(), cfg_nvram_size(d)), 0u);
        return img;
    }

    // Writes an image to the port and makes it the device's both copies.
    static void store(CoreDevice *d, const std::vector<uint8_t> &img)
    {
        std::vector<uint8_t> copy(img);
        copy.resize(512);
        ASSERT_EQ(sd_real_update_nvram(d->DeviceHandle, 1, copy.data(), cfg_nvram_size(d)), 0u);
        ASSERT_EQ(sd_real_get_nvram(d->DeviceHandle, d->DeviceInitialNVRAM, cfg_nvram_size(d)), 0u);
        memcpy(d->DeviceCurrentNVRAM, d->DeviceInitialNVRAM, 512);
    }

    static uint32_t get(const CoreDevice *d, const void *img, uint32_t id)
    {
        return SDGetVariableValue(d->DeviceHandle, img, id);
    }
    static void set(const CoreDevice *d, void *img, uint32_t id, uint32_t v)
    {
        EXPECT_EQ(SDSetVariableValue(d->DeviceHandle, img, id, v), 0u) << id;
    }
    // Eight consecutive 8-bit ids from a WWN text.
    static void set_name(const CoreDevice *d, void *img, uint32_t first, const char *wwn)
    {
        uint8_t n[8];
        ASSERT_EQ(WWNatoi(wwn, n), 0u) << wwn;
        for (uint32_t i = 0; i < 8; i++)
            set(d, img, first + i, n[i]);
    }
    static std::string name_of(const CoreDevice *d, const void *img, uint32_t first)
    {
        char t[32];
        uint8_t n[8];
        for (uint32_t i = 0; i < 8; i++)
            n[i] = (uint8_t)get(d, img, first + i);
        snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5], n[6],
                 n[7]);
        return t;
    }
    static std::string wwn_text(const uint8_t *n)
    {
        char t[32];
        snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5], n[6],
                 n[7]);
        return t;
    }

    static uint32_t word_sum(const uint8_t *p, uint32_t size)
    {
        uint32_t s = 0;
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            s += (uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 | (uint32_t)p[i + 3] << 24;
        return s;
    }

    static bool printed_line(const std::string &text)
    {
        for (const std::string &l : printed())
            if (l == text)
                return true;
        return false;
    }

    // A target on the device's list (freed by TearDown).
    static CoreTarget *add_target(CoreDevice *d, const char *wwnn, const char *wwpn, bool nvme = false)
    {
        CoreTarget *t = static_cast<CoreTarget *>(CoreZMalloc(sizeof(CoreTarget)));
        EXPECT_EQ(WWNatoi(wwnn, t->DiscTargetProperty.WWNN), 0u);
        EXPECT_EQ(WWNatoi(wwpn, t->DiscTargetProperty.WWPN), 0u);
        t->DiscTargetProperty.TargetState = 2;
        if (nvme)
            t->TargetFlags |= 0x800;
        t->TargetFlags |= 1;
        core_list_append(d->TargetCount, d->TargetHead, d->TargetTail, t);
        return t;
    }
    static void add_lun(CoreTarget *t, uint16_t lun, uint32_t nsid = 0)
    {
        CoreLun *l = static_cast<CoreLun *>(CoreZMalloc(sizeof(CoreLun)));
        l->LunID = lun;
        l->LunNSID = nsid;
        core_list_append(t->LunCount, t->LunHead, t->LunTail, l);
    }
    static void free_targets(CoreDevice *d)
    {
        for (CoreTarget *t = d->TargetHead; t != nullptr;) {
            CoreTarget *tn = t->Next;
            for (CoreLun *l = t->LunHead; l != nullptr;) {
                CoreLun *ln = l->Next;
                CoreFree(l);
                l = ln;
            }
            CoreFree(t);
            t = tn;
        }
        d->TargetHead = d->TargetTail = nullptr;
        d->TargetCount = 0;
    }
};
