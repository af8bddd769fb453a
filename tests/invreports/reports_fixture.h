// Fixture of the command-line report tests: the simulated adapters of
// invreports-ports.json, device records opened on them as the device
// database builds them and put on the command-line device list, both print
// sinks collected, and whole reports compared with text files under
// tests/fixtures (FCM_WRITE_EXPECTED=1 writes them anew).
#pragma once

#include <fcm/zastrel_ids.h>

#include <libxml/parser.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "hooks.h"
#include "inventory/inventory.h"
#include "sim_test_base.h"

class ReportTest : public SimTestBase {
public:
    // Ports by instance (host order of the description).
    enum { P32_1 = 0, VPORT, P32_2, P16, P64, FCOE, P8 };

protected:
    std::vector<CoreDevice *> devs_;
    json desc_;

    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::vector<std::string> &diagnostics()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override
    {
        RootOptions o;
        o.prefix = "invreports";
        o.trace = false;
        o.sleep_scale = "0.001";
        make_root(o);
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(dir_ + "/etc");
        std::filesystem::create_directories(dir_ + "/inst/data");
        SetAppPath((dir_ + "/inst").c_str());
        desc_ = fixture("invreports-ports.json");
        use(desc_);
        printed().clear();
        diagnostics().clear();
        core_set_print_sinks([](const char *l) { printed().push_back(l); },
                             [](const char *l) { diagnostics().push_back(l); });
        bXmlOutPut = 0;
        bMenu = 0;
        report_hooks() = ReportHooks();
    }

    void TearDown() override
    {
        report_hooks() = ReportHooks();
        core_set_print_sinks(nullptr, nullptr);
        bXmlOutPut = 0;
        bMenu = 0;
        RemoveAllAdaptersFromAdapterList();
        WexoDeviceList *l = GetMyDeviceList();
        l->DeviceHead = l->DeviceTail = nullptr;
        l->DeviceCount = 0;
        for (CoreDevice *d : devs_)
            CoreFree(d);
        SimTestBase::TearDown();
    }

    void rewrite() { use(desc_); }

    // A device record of an opened port, as the device database fills it.
    CoreDevice *open_dev(uint32_t instance)
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        EXPECT_EQ(SDOpenDevice(instance, &d->DeviceHandle), 0u) << instance;
        d->DeviceInstance = instance;
        // An FCoE function has no chip of its own to ask.
        if (instance == FCOE)
            d->DeviceChipProperty.DeviceId = ZDEV_CNA_G3_FCOE;
        else
            EXPECT_EQ(SDGetHbaDeviceChipProperty(d->DeviceHandle, &d->DeviceChipProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceNodeProperty(d->DeviceHandle, &d->DeviceNodeProperty), 0u);
        EXPECT_EQ(SDGetHbaDevicePortProperty(d->DeviceHandle, 0, &d->DevicePortProperty), 0u);
        EXPECT_EQ(SDGetHbaDeviceDriverProperty(d->DeviceHandle, &d->DeviceDriverProperty), 0u);
        SDGetNVMeHostInfo(d->DeviceHandle, 0, &d->DeviceNVMeHostInfo);
        GetHBADevicePortStatus(d);
        return d;
    }

    // Opens the ports and puts them on the command-line device list in order.
    std::vector<CoreDevice *> list_ports(std::initializer_list<uint32_t> instances)
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i : instances) {
            CoreDevice *d = open_dev(i);
            WexoDeviceList *l = GetMyDeviceList();
            core_list_append(l->DeviceCount, l->DeviceHead, l->DeviceTail, d);
            out.push_back(d);
        }
        return out;
    }

    // A record no driver knows (every query fails): the chip kind from its
    // PCI id, the driver version given.
    CoreDevice *bare_dev(uint16_t device_id, const char *driver = "4.1.30.0")
    {
        CoreDevice *d = CreateNewDevice();
        devs_.push_back(d);
        d->DeviceChipProperty.DeviceId = device_id;
        d->DeviceHandle = 0x7777;
        d->DeviceInstance = 30;
        snprintf(d->DeviceDriverProperty.DriverVersion, sizeof(d->DeviceDriverProperty.DriverVersion), "%s", driver);
        snprintf(d->DeviceNodeProperty.Model, sizeof(d->DeviceNodeProperty.Model), "%s", "ZBARE");
        return d;
    }

    static std::string joined(const std::vector<std::string> &lines)
    {
        std::string s;
        for (const std::string &l : lines)
            s += l + "\n";
        return s;
    }

    // The lines printed so far against tests/fixtures/invreports-<name>.txt.
    void expect_golden(const std::string &name) const
    {
        std::string path = std::string(FCM_FIXTURES) + "/invreports-" + name + ".txt";
        std::string got = joined(printed());
        const char *w = getenv("FCM_WRITE_EXPECTED");
        if (w != nullptr && strcmp(w, "1") == 0)
            std::ofstream(path) << got;
        EXPECT_EQ(read_file(path), got) << path;
    }

    // The printed lines as one XML document that libxml2 accepts.
    static std::string xml_document()
    {
        std::string text = joined(printed());
        xmlDocPtr doc = xmlReadMemory(text.data(), (int)text.size(), "report.xml", nullptr, XML_PARSE_NONET);
        EXPECT_NE(doc, nullptr) << text;
        if (doc != nullptr)
            xmlFreeDoc(doc);
        return text;
    }

    // The printed line that starts with the label, or "" when none.
    static std::string line_of(const std::string &label)
    {
        for (const std::string &l : printed())
            if (l.compare(0, label.size(), label) == 0)
                return l;
        return "";
    }

    // "label<padded to 31>: value".
    static std::string field(const std::string &label, const std::string &value)
    {
        std::string l = label;
        l.resize(31, ' ');
        return l + ": " + value;
    }

    static bool has_line(const std::string &line)
    {
        for (const std::string &l : printed())
            if (l == line)
                return true;
        return false;
    }

    static size_t count_lines(const std::string &line)
    {
        size_t n = 0;
        for (const std::string &l : printed())
            n += l == line ? 1 : 0;
        return n;
    }
};
