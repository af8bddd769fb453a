// Fixture of the lifecycle and tree tests: the library initialized over
// the simulated adapters of a description, in the access tests' scratch
// root over the simulated driver (with etc/ and var/tmp/, no call trace)
// that is also the current directory, where the memo block read leaves its
// file, with a private library lock and event-database semaphore, and
// everything released and unloaded at the end. Initialize reloads the SNIA
// library, which reads the /etc/hba.conf of the test's own host. A port's
// tree record and its live device are looked up by WWPN.
#pragma once

#include "lib_sim_fixture.h"
#include "zelta_test_util.h"

class ZeltaSimTest : public LibSimFixture {
  public:
    using json = nlohmann::json;

  protected:
    std::string cwd_;

    void SetUp() override
    {
        LibSimFixture::SetUp();
        if (HasFatalFailure())
            return;
        unsetenv("XOV_SIM_TRACE");
        for (const char *sub : {"/etc", "/var/tmp"})
            std::filesystem::create_directories(dir_ + sub);
        zelta_SetMutexKeyName(("zelta_tests.sim." + std::to_string(getpid())).c_str());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        cwd_ = cwd;
        ASSERT_EQ(0, chdir(dir_.c_str()));
        use(fixture("zelta-tree.json"));
    }

    void TearDown() override
    {
        ZELTA_Uninitialize();
        unload();
        zelta_DestroyAccessMutex(getZELTAMutexID());
        unsetenv("FCM_ROOT");
        if (!cwd_.empty())
            (void)!chdir(cwd_.c_str());
        LibSimFixture::TearDown();
    }

    // The tree record of a port.
    static ZeltaDevice *port(const char *wwpn)
    {
        uint8_t w[8];
        EXPECT_EQ(0u, WWNatoi(wwpn, w)) << wwpn;
        AdapterEntryList *root = ZELTA_GetAdapterList();
        for (AdapterEntry *a = root ? root->pFirst : nullptr; a != nullptr; a = a->pNext)
            for (PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext)
                for (ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext)
                    if (memcmp(e->WWPN, w, 8) == 0)
                        return &e->ZeltaDevice;
        ADD_FAILURE() << "no tree record for " << wwpn;
        return nullptr;
    }

    // The live device of the command-line core's list.
    static CoreDevice *live(const char *wwpn)
    {
        uint8_t w[8];
        EXPECT_EQ(0u, WWNatoi(wwpn, w)) << wwpn;
        for (CoreDevice *d = GetMyDeviceList()->DeviceHead; d != nullptr; d = d->Next)
            if (memcmp(d->DevicePortProperty.WWPN, w, 8) == 0)
                return d;
        ADD_FAILURE() << "no live device for " << wwpn;
        return nullptr;
    }

    // The lock's two semaphores: 1 and 1000 when nobody holds it.
    static int lock_value(int sem) { return semctl(getZELTAMutexID(), sem, GETVAL); }

    static std::string wwn(const uint8_t *w)
    {
        char text[24];
        snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                 w[6], w[7]);
        return text;
    }

    // One line per adapter: serial, then per physical port its number, bus
    // and device and the port names of its protocol entries with their PCI
    // function, protocol type and the device copy's target and LUN counts.
    static std::vector<std::string> shape(const AdapterEntryList *root)
    {
        std::vector<std::string> out;
        if (root == nullptr)
            return out;
        for (const AdapterEntry *a = root->pFirst; a != nullptr; a = a->pNext) {
            std::string line = a->SerialNumber;
            for (const PhyPortEntry *p = a->pPhyPortList->pFirst; p != nullptr; p = p->pNext) {
                char head[64];
                snprintf(head, sizeof(head), " [port %u bus %02x dev %u:", p->PortNumber, p->BusNumber,
                         p->DeviceNumber);
                line += head;
                for (const ProtocolEntry *e = p->pProtocolList->pFirst; e != nullptr; e = e->pNext) {
                    line += " " + wwn(e->WWPN) + " fn" + std::to_string(e->FunctionNumber) + " t" +
                            std::to_string(e->ProtocolType) + " " + targets(e->ZeltaDevice);
                }
                line += "]";
            }
            out.push_back(line);
        }
        return out;
    }

    // Target count and each target's LUN count, e.g. "2(2,1)".
    static std::string targets(const ZeltaDevice &d)
    {
        std::string s = std::to_string(d.TargetList.Count) + "(";
        for (const ZeltaTarget *t = d.TargetList.pFirst; t != nullptr; t = t->pNext)
            s += std::to_string(t->LunList.Count) + (t->pNext ? "," : "");
        return s + ")";
    }
};
