// Fixture of the target, LUN and beacon report tests: the ports of
// invreports-targets.json with target records built as the device
// database builds them (the driver's view read by index, the rest given by
// the test), freed with their LUNs after each test.
#pragma once

#include "reports_fixture.h"
#include "target_hooks.h"

class TargetReportTest : public ReportTest {
protected:
    enum { T64 = 0 };
    // Target indexes of the description.
    enum { ONLINE = 0, OFFLINE, NVME, UNCONFIGURED };

    std::vector<CoreDevice *> core_listed_;

    void SetUp() override
    {
        ReportTest::SetUp();
        desc_ = fixture("invreports-targets.json");
        rewrite();
        target_hooks() = TargetHooks();
    }

    void TearDown() override
    {
        target_hooks() = TargetHooks();
        CoreDeviceList *core = GetDeviceList();
        core->DeviceHead = core->DeviceTail = nullptr;
        core->DeviceCount = 0;
        for (CoreDevice *d : core_listed_)
            CoreFree(d);
        for (CoreDevice *d : devs_)
            free_targets(d);
        FreeBeaconTargetList();
        FreeUdevTargetLunItemList();
        FreeUdevNameList();
        ReportTest::TearDown();
    }

    static void free_targets(CoreDevice *d)
    {
        CoreTarget *t = d->TargetHead;
        while (t != nullptr) {
            CoreLun *l = t->LunHead;
            while (l != nullptr) {
                CoreLun *n = l->Next;
                CoreFree(l);
                l = n;
            }
            CoreTarget *n = t->Next;
            CoreFree(t);
            t = n;
        }
        d->TargetHead = d->TargetTail = nullptr;
        d->TargetCount = 0;
    }

    // A target record of the port: the driver's property of that index,
    // online (agent flag 0x2 and target flag 0x1) unless told otherwise.
    static CoreTarget *add_target(CoreDevice *d, uint16_t index, bool online = true, const char *vendor = "ZASTREL",
                                  const char *product = "ZARRAY 4000", const char *revision = "0101")
    {
        CoreTarget *t = static_cast<CoreTarget *>(CoreZMalloc(sizeof(CoreTarget)));
        EXPECT_EQ(0u, SDGetDiscTargetProperty(d->DeviceHandle, 0, index, 0, &t->DiscTargetProperty)) << index;
        if (online) {
            t->TargetAgentFlags = 0x2;
            t->TargetFlags = 0x1;
        }
        memcpy(t->TargetInquiryData + 8, vendor, strnlen(vendor, 8));
        memcpy(t->TargetInquiryData + 16, product, strnlen(product, 16));
        memcpy(t->TargetInquiryData + 32, revision, strnlen(revision, 4));
        t->TargetType = 0;
        t->TargetLoopID = t->DiscTargetProperty.LoopID;
        if (d->TargetTail != nullptr)
            d->TargetTail->Next = t;
        else
            d->TargetHead = t;
        t->Prev = d->TargetTail;
        d->TargetTail = t;
        d->TargetCount++;
        return t;
    }

    struct LunSpec {
        uint16_t id = 0;
        uint8_t byte0 = 0;
        uint64_t last_block = 0;
        uint32_t block_size = 512;
        std::vector<uint8_t> wwuln;
        const char *os_name = "";
        bool nvme = false;
    };

    static CoreLun *add_lun(CoreTarget *t, const LunSpec &s)
    {
        CoreLun *l = static_cast<CoreLun *>(CoreZMalloc(sizeof(CoreLun)));
        l->LunID = s.id;
        l->LunInquiryData[0] = s.byte0;
        memcpy(l->LunInquiryData + 8, "ZASTREL ", 8);
        memcpy(l->LunInquiryData + 16, "ZARRAY 4000     ", 16);
        memcpy(l->LunInquiryData + 32, "0101", 4);
        l->LunLastBlock = s.last_block;
        l->LunBlockSize = s.block_size;
        if (!s.wwuln.empty())
            memcpy(l->LunWWULN, s.wwuln.data(), s.wwuln.size());
        l->LunWWULNSize = (uint8_t)s.wwuln.size();
        snprintf(l->LunOSDeviceName, sizeof(l->LunOSDeviceName), "%s", s.os_name);
        if (s.nvme) {
            l->LunFlags = 1;
            memcpy(l->NvmeLunRevision, "7.2.1", 5);
        }
        if (t->LunTail != nullptr)
            t->LunTail->Next = l;
        else
            t->LunHead = l;
        l->Prev = t->LunTail;
        t->LunTail = l;
        t->LunCount++;
        return l;
    }

    // The port on the command-line device list with the description's four
    // targets: online, offline, NVMe (with its identity) and an
    // unconfigured offline path.
    CoreDevice *port_with_targets()
    {
        CoreDevice *d = list_ports({T64})[0];
        CoreTarget *on = add_target(d, ONLINE);
        memcpy(on->TargetSerialNumber, "ZA00000", 7);
        on->TargetSerialLength = 7;
        add_target(d, OFFLINE, false);
        CoreTarget *nv = add_target(d, NVME, true, "NVMe", "ZEN NVMEARRAY-X");
        nv->TargetFlags |= 0x800;
        memcpy(nv->NvmeTargetInfo.SerialNumber, "ZNVME0001", 9);
        memcpy(nv->NvmeTargetInfo.FirmwareRevision, "7.2.1", 5);
        memcpy(nv->NvmeTargetInfo.SubsystemNqn, "nqn.2024-01.com.zastrel:subsys1", 31);
        nv->NvmeTargetInfo.ControllerNumber = 5;
        CoreTarget *un = add_target(d, UNCONFIGURED, false);
        un->TargetMultipathControl = 0x41;
        return d;
    }

    static void list_on_device_list(CoreDevice *d)
    {
        WexoDeviceList *l = GetMyDeviceList();
        core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
    }

    // The port also on the core device list, which the driver-kind checks walk.
    void core_list(CoreDevice *d)
    {
        CoreDevice *copy = static_cast<CoreDevice *>(CoreZMalloc(sizeof(CoreDevice)));
        memcpy(copy, d, sizeof(CoreDevice));
        copy->Next = copy->Prev = nullptr;
        core_listed_.push_back(copy);
        CoreDeviceList *core = GetDeviceList();
        core_list_append(core->DeviceCount, core->DeviceHead, core->DeviceTail, copy);
    }

    // A Sun OEM converged port of chip kind 17 that no driver knows.
    CoreDevice *sun17()
    {
        CoreDevice *d = bare_dev(ZDEV_CNA_G2_V9M);
        d->DeviceChipProperty.SubVendorId = ZASTREL_PCI_VENDOR_ID;
        d->DeviceChipProperty.SubSystemId = 0x2081;
        snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "%s", "ZC1702");
        return d;
    }

    CoreTarget *target_at(CoreDevice *d, int index)
    {
        CoreTarget *t = d->TargetHead;
        for (int i = 0; i < index && t != nullptr; i++)
            t = t->Next;
        return t;
    }

    uint64_t inquiries(uint64_t host, const std::string &wwpn_hex)
    {
        json s = state();
        json p = s["ports"][std::to_string(host)]["inquiries"];
        return p.is_object() ? p.value(wwpn_hex, (uint64_t)0) : 0;
    }
};
