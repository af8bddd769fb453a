// Fixture of the diagnostics tests: the access tests' scratch root over
// the simulated driver, the adapters of diag-ports.json (changed per test
// where needed), device records opened on them as the device database
// fills them, and the diagnostics' process-wide state reset.
#pragma once

#include <fcm/zastrel_ids.h>

#include <functional>
#include <vector>

#include "cli/cli.h"
#include "diag/diag.h"
#include "inventory/inventory.h"
#include "sim_test_base.h"

class DiagTest : public SimTestBase {
public:
    // Ports of diag-ports.json, by instance.
    enum { LOOP_PORT = 0, P2P_PORT, DPORT_PORT };
    static constexpr const char *kT1 = "50:0a:f5:c1:00:00:d1:01"; // answers the buffer commands
    static constexpr const char *kT2 = "50:0a:f5:c1:00:00:d2:01";

protected:
    std::vector<CoreDevice *> devs_;

    void SetUp() override
    {
        for (size_t i = 0; i < 3; i++)
            GetLinkStatusUserConfig(kLinkSettings[i], link_settings_[i]);
        RootOptions o;
        o.prefix = "diag";
        o.sleep_scale = "0.0001";
        make_root(o);
        if (HasFatalFailure())
            return;
        use(base());
        bEchoPingTest = bFCPingTest = bCTPingTest = bCTFTRTest = 0;
        bMenu = bCustomPattern = bXmlOutPut = 0;
        g_iDiagResult = g_TotalRun = g_bDiagErr = g_iDiagTotalErrors = 0;
        g_bGenerateRandom = 0;
        diag_set_state(1);
        InitializeUserDiagnosticsTable(2);
    }

    void TearDown() override
    {
        // The link status settings are process-wide: left as found.
        for (size_t i = 0; i < 3; i++)
            AddUserDataForLinkStatus(kLinkSettings[i], link_settings_[i]);
        FreeDiagLoopBackList();
        DeleteAllDeviceFromDisableDiagList();
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_) {
            RemoveAllTargetsFromTargetList(d);
            CoreFree(d);
        }
        SimTestBase::TearDown();
    }

    static json base() { return fixture("diag-ports.json"); }

    static constexpr const char *kLinkSettings[3] = {"AP", "SR", "LF"};
    char link_settings_[3][260] = {};

    // Callbacks of this id sent so far (faulted ones too).
    size_t sent(uint32_t id) const
    {
        size_t n = 0;
        std::string want = "fc " + std::to_string(id) + " ";
        for (const std::string &l : trace_lines())
            if (l.rfind(want, 0) == 0)
                n++;
        return n;
    }

    // A device record of an opened port, as the device database builds it;
    // with_targets also reads its targets and LUNs.
    CoreDevice *open_dev(uint32_t instance, bool with_targets = false)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        EXPECT_EQ(SDOpenDevice(instance, &d->DeviceHandle), 0u) << instance;
        d->DeviceInstance = instance;
        EXPECT_EQ(SDGetHbaDeviceChipProperty(d->DeviceHandle, &d->DeviceChipProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceNodeProperty(d->DeviceHandle, &d->DeviceNodeProperty), 0u);
        EXPECT_EQ(SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &d->DevicePortProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceDriverProperty(d->DeviceHandle, &d->DeviceDriverProperty), 0u);
        SDGetNVRam(d->DeviceHandle, 0, 0, d->DeviceCurrentNVRAM, sizeof d->DeviceCurrentNVRAM);
        if (with_targets) {
            EXPECT_EQ(RetrieveTargetSummaryForDevice(d), 0u);
        }
        return d;
    }

    // A device record that no driver knows: chip kind from its PCI id.
    CoreDevice *bare_dev(uint16_t device_id)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        d->DeviceChipProperty.DeviceId = device_id;
        d->DeviceHandle = 0x7777;
        d->DeviceInstance = 30;
        return d;
    }

    static std::vector<uint8_t> wwn(const char *text)
    {
        std::vector<uint8_t> w(8, 0);
        EXPECT_EQ(WWNatoi(text, w.data()), 0u) << text;
        return w;
    }

    static CoreTarget *target(CoreDevice *d, const char *wwpn)
    {
        std::vector<uint8_t> w = wwn(wwpn);
        for (CoreTarget *t = d->TargetHead; t != nullptr; t = t->Next)
            if (memcmp(t->DiscTargetProperty.WWPN, w.data(), 8) == 0)
                return t;
        return nullptr;
    }

    // The run record the daemon gets from its reset, for a chip below 15.
    static DiagParam defaults(CoreDevice *d, uint32_t mode = 0)
    {
        DiagParam p;
        memset(&p, 0, sizeof p);
        InitializeUserDiagnosticsTable(2);
        CopyUserDiagnosticsDataToDiagTable(d, &p, mode);
        return p;
    }
};

// A paced run made as its caller makes it: called again after each wait it
// asks for, with the waits counted in the pace. The waits asked for.
inline std::vector<uint32_t> run_paced(const std::function<void(ZeltaStatsPace *)> &call)
{
    ZeltaStatsPace pace = {};
    std::vector<uint32_t> waits;
    for (int calls = 0; calls < 100; calls++) {
        call(&pace);
        if (pace.Wait == 0)
            break;
        waits.push_back(pace.Wait);
        pace.Waited++;
    }
    return waits;
}
