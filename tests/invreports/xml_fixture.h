// Fixture of the XML element writers: the report fixture over the host of
// xmlreports-host.json (a 32G adapter with two ports and a virtual port, a
// 64G adapter with two ports), targets and LUNs put on the device records
// from description rows, and whole documents compared with hand-written
// golden files under tests/fixtures/xmlreports/ in which the test puts the
// host texts and the build stamp.
#pragma once

#include "cli/state/option_state.h"
#include "cli/xml_writers.h"
#include "reports_fixture.h"

class XmlReportTest : public ReportTest {
public:
    // Ports by instance.
    enum { A0 = 0, AV, A1, B0, B1 };

protected:
    std::vector<CoreTarget *> targets_;

    void SetUp() override
    {
        ReportTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("xmlreports-host.json");
        use(desc_);
        bXmlOutPut = 1;
        bXmlOutPut2 = 0;
        getHostSystemType();
    }

    void TearDown() override
    {
        for (CoreDevice *d : devs_)
            d->TargetHead = d->TargetTail = nullptr;
        for (CoreTarget *t : targets_) {
            for (CoreLun *l = t->LunHead; l != nullptr;) {
                CoreLun *n = l->Next;
                CoreFree(l);
                l = n;
            }
            CoreFree(t);
        }
        bXmlOutPut2 = 0;
        ReportTest::TearDown();
    }

    // One target as the discovery leaves it.
    struct TargetRow {
        const char *wwnn, *wwpn;
        uint32_t port_id;
        uint16_t path, id;
        bool online, nvme, unconfigured;
        const char *vendor, *product, *revision; // inquiry fields, cut to 8, 16 and 4
        const char *serial;
        uint16_t device_id;
    };

    CoreTarget *add_target(CoreDevice *dev, const TargetRow &r)
    {
        CoreTarget *t = CreateNewTarget();
        targets_.push_back(t);
        DiscTargetProperty &p = t->DiscTargetProperty;
        EXPECT_EQ(WWNatoi(r.wwnn, p.WWNN), 0u);
        EXPECT_EQ(WWNatoi(r.wwpn, p.WWPN), 0u);
        p.PortId[0] = (uint8_t)(r.port_id >> 16);
        p.PortId[1] = (uint8_t)(r.port_id >> 8);
        p.PortId[2] = (uint8_t)r.port_id;
        p.BusNumber = r.path;
        p.TargetID = r.id;
        p.TargetType = r.nvme ? 2 : 1;
        if (r.online) {
            t->TargetAgentFlags |= 0x2;
            t->TargetFlags |= 0x1;
        }
        if (r.nvme)
            t->TargetFlags |= 0x800;
        if (r.unconfigured)
            t->TargetMultipathControl |= 0x40;
        put(t->TargetInquiryData + 8, r.vendor, 8);
        put(t->TargetInquiryData + 16, r.product, 16);
        put(t->TargetInquiryData + 32, r.revision, 4);
        if (r.nvme) {
            put(reinterpret_cast<uint8_t *>(t->NvmeTargetInfo.FirmwareRevision), r.revision, 8);
            put(reinterpret_cast<uint8_t *>(t->NvmeTargetInfo.SerialNumber), r.serial, 20);
            snprintf(t->NvmeTargetInfo.SubsystemNqn, sizeof(t->NvmeTargetInfo.SubsystemNqn),
                     "nqn.2026-02.com.zastrel:subsys-%s", r.product);
            t->NvmeTargetInfo.ControllerNumber = 0x12;
        } else {
            size_t n = strlen(r.serial);
            memcpy(t->TargetSerialNumber, r.serial, n);
            t->TargetSerialLength = (uint32_t)n;
        }
        t->TargetLoopID = r.device_id;
        t->TargetType = 0;
        core_list_append(dev->TargetCount, dev->TargetHead, dev->TargetTail, t);
        return t;
    }

    // One LUN or namespace of a target.
    struct LunRow {
        uint16_t lun;
        bool nvme;
        uint8_t wwuln_size; // bytes 0x60, 0x61, ... when nonzero
        uint64_t blocks;
        uint32_t block_size;
        const char *os_name;
    };

    CoreLun *add_lun(CoreTarget *t, const LunRow &r)
    {
        CoreLun *l = CreateNewLun();
        l->LunID = r.lun;
        l->LunFlags = r.nvme ? 1 : 0;
        memcpy(l->LunInquiryData, t->TargetInquiryData, sizeof(l->LunInquiryData));
        memcpy(l->NvmeLunRevision, t->NvmeTargetInfo.FirmwareRevision, 8);
        l->LunWWULNSize = r.wwuln_size;
        for (uint8_t i = 0; i < r.wwuln_size; i++)
            l->LunWWULN[i] = (uint8_t)(0x60 + i);
        l->LunLastBlock = r.blocks;
        l->LunBlockSize = r.block_size;
        snprintf(l->LunOSDeviceName, sizeof(l->LunOSDeviceName), "%s", r.os_name);
        core_list_append(t->LunCount, t->LunHead, t->LunTail, l);
        return l;
    }

    static void put(uint8_t *to, const char *text, size_t n)
    {
        size_t len = strnlen(text, n);
        memcpy(to, text, len);
    }

    // The host texts and the build stamp the golden documents leave open.
    static std::string host_text(size_t at)
    {
        char *rec = static_cast<char *>(CreateNewHostInformation());
        std::string s;
        if (rec != nullptr && GetHostInformation(rec) == 0)
            s = std::string(rec + at, strnlen(rec + at, 64));
        if (rec != nullptr)
            DeleteHostInformation(rec);
        return s;
    }

    static void replace_all(std::string &s, const std::string &from, const std::string &to)
    {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }

    static std::string golden(const std::string &name)
    {
        std::string text = read_file(std::string(FCM_FIXTURES) + "/xmlreports/" + name);
        char stamp[64];
        snprintf(stamp, sizeof(stamp), "v%d.%d.%d Build %d ", CLI_VERSION_MAJOR, CLI_VERSION_MINOR,
                 CLI_VERSION_SUBMINOR, CLI_VERSION_BUILD);
        replace_all(text, "@STAMP@", stamp);
        replace_all(text, "@HOST@", host_text(0));
        replace_all(text, "@OSTYPE@", host_text(64));
        replace_all(text, "@OSVERSION@", host_text(128));
        replace_all(text, "@NLXAPI@", host_text(260));
        replace_all(text, "@FOAPI@", host_text(328));
        return text;
    }

    // The lines printed so far equal the golden document and parse whole
    // (a fragment is parsed inside one root element).
    void expect_document(const std::string &name, bool fragment = false)
    {
        std::string got = joined(printed());
        EXPECT_EQ(golden(name), got) << name;
        expect_parses(got, fragment);
    }

    static void expect_parses(const std::string &text, bool fragment = false)
    {
        std::string doc = fragment ? "<Fragment>\n" + text + "</Fragment>\n" : text;
        xmlDocPtr d = xmlReadMemory(doc.data(), (int)doc.size(), "report.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        EXPECT_NE(d, nullptr) << doc;
        if (d != nullptr)
            xmlFreeDoc(d);
    }

    static std::vector<std::string> printed_since(size_t from)
    {
        return std::vector<std::string>(printed().begin() + (long)from, printed().end());
    }
};
