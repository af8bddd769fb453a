// Fixture of the CNA management tests: the access tests' scratch root over
// the simulated adapters of cna-ports.json (counter k of the first port's
// MAC statistics holds k+1), instant sleeps, device records opened the way
// the device database fills them and put on both device lists, the OS
// layer's critical section, the console lines of the print sinks and the
// engine model reset.
#pragma once

#include <string>
#include <vector>

#include "cna/cna.h"
#include "engine_model.h"
#include "sim_device_base.h"

class CnaTest : public SimDeviceBase {
  public:
    // Ports of cna-ports.json by instance (= host number).
    enum { kDual1 = 0, kDual2, kSingle, kFcOnly };

  protected:
    static std::string &printed()
    {
        static std::string s;
        return s;
    }
    static void sink(const char *text) { printed() += text; }

    static json base()
    {
        json d = fixture("cna-ports.json");
        json counters = json::object();
        for (int k = 0; k < 80; k++) {
            char at[8];
            snprintf(at, sizeof at, "0x%x", dce_offset(k));
            counters[at] = k + 1;
        }
        d["adapters"][0]["ports"][0]["cna"]["xgmac_counters"] = counters;
        return d;
    }

    // The 64-bit offset of counter k of the DCE tables.
    static uint32_t dce_offset(int k)
    {
        if (k < 27)
            return 8 * k;
        if (k < 36)
            return 0x100 + 8 * (k - 27);
        if (k < 56)
            return 0x150 + 8 * (k - 36);
        return 0x208 + 8 * (k - 56);
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "cna";
        o.sleep_scale = "0";
        o.tmp_dir = true;
        make_root(o);
        if (HasFatalFailure())
            return;
        use(base());
        OSSInitCriticalSection();
        printed().clear();
        core_set_print_sinks(sink, sink);
        engine() = EngineModel();
        for (uint32_t i = kDual1; i <= kFcOnly; i++) {
            CoreDevice *d = open_dev(i);
            list_dev(d);
            CoreDeviceList *l = GetDeviceList();
            d->Next = nullptr;
            core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
        }
    }

    void TearDown() override
    {
        engine() = EngineModel();
        core_set_print_sinks(nullptr, nullptr);
        FreeCorvoManageStatus();
        FreeCorvoASICResetStatus();
        FreeCorvoGetFWVersionStatus();
        FreeCorvoUpdateFWVersionStatus();
        CoreDeviceList *l = GetDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        free_devs();
        OSSDeleteCriticalSection();
        SimTestBase::TearDown();
    }

    CoreDevice *dev(uint32_t i) const { return devs_.at(i); }

    // A zero-filled management record, freed with the fixture.
    CorvoMgtRecord *record()
    {
        records_.emplace_back(new CorvoMgtRecord());
        memset(records_.back().get(), 0, sizeof(CorvoMgtRecord));
        return records_.back().get();
    }

    CorvoMgtRecord *info_record(uint32_t kind, uint32_t context)
    {
        CorvoMgtRecord *r = record();
        r->iParam = CORVO_CMD_MANAGE;
        r->CorvoManageInfo.Operation = CORVO_OP_GET_INFO;
        r->CorvoManageInfo.info_param.InfoDataType = kind;
        r->CorvoManageInfo.info_param.InfoContext = context;
        return r;
    }

  private:
    std::vector<std::unique_ptr<CorvoMgtRecord>> records_;
};
