// Fixture of the configuration-area update tests: the configuration
// stores' fixture over the adapters of mfg-cfgarea.json (two ports each of
// chip kinds 24, 21, 26 and 16), text files written into the scratch
// directory, the region writes recorded on their way to the access
// library, regions read back and the XML status block parsed.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/option_state.h"
#include "config_fixture.h"
#include "flashupdate/flashupdate.h"
#include "mfg/cfgarea.h"

class CfgAreaTest : public ConfigTest {
public:
    // Ports by instance, named by chip kind.
    enum { P24 = 0, P24_2, P21, P21_2, P26, P26_2, P16, P16_2 };
    // Subsystem ids of the description's adapters.
    static constexpr uint16_t kSsvid = 0xF5C1;
    static uint16_t ssdid_of(uint32_t instance)
    {
        static const uint16_t ids[] = {0x0324, 0x0324, 0x0321, 0x0321, 0x0326, 0x0326, 0x0316, 0x0316};
        return ids[instance];
    }

    struct Write {
        uint32_t handle;
        uint32_t region;
        uint32_t size;
    };

protected:
    std::vector<Write> writes_;
    SDStatus write_answer_ = SD_OK; // what a written region answers

    void SetUp() override
    {
        ConfigTest::SetUp();
        if (HasFatalFailure())
            return;
        desc_ = fixture("mfg-cfgarea.json");
        use(desc_);
        uOEMType = 0;
        writes_.clear();
        sd_fake().region_write = [this](uint32_t h, uint32_t o, void *b, uint32_t s, uint32_t r) {
            writes_.push_back({h, r, s});
            SDStatus st = sd_real_update_region(h, o, b, s, r);
            return st == SD_OK ? write_answer_ : st;
        };
    }
    void TearDown() override
    {
        uOEMType = 0;
        ConfigTest::TearDown();
    }

    // A port record with the adapter's subsystem ids in its NVRAM image,
    // on the device and adapter lists.
    CoreDevice *port(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        set(d, d->DeviceCurrentNVRAM, 127, kSsvid);
        set(d, d->DeviceCurrentNVRAM, 128, ssdid_of(instance));
        list_dev(d);
        return d;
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

    static uint32_t le(const std::vector<uint8_t> &b, size_t off, size_t n)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < n; i++)
            v |= (uint32_t)b[off + i] << (8 * i);
        return v;
    }
    // The 32-bit (or 16-bit) little-endian words starting below `end`.
    static uint32_t sum32(const std::vector<uint8_t> &b, size_t end)
    {
        uint32_t s = 0;
        for (size_t i = 0; i < end; i += 4)
            s += le(b, i, 4);
        return s;
    }
    static uint16_t sum16(const std::vector<uint8_t> &b, size_t from, size_t end)
    {
        uint32_t s = 0;
        for (size_t i = from; i < end; i += 2)
            s += le(b, i, 2);
        return (uint16_t)s;
    }
    // The description's first 64 bytes of an area.
    static uint8_t pattern(uint32_t region, size_t off)
    {
        uint8_t base = region == 166 ? 0xa0 : region == 128 ? 0x40 : region == 147 ? 0x60 : 0x80;
        return off < 64 ? (uint8_t)(base + off) : 0xFF;
    }

    // The XML status block printed: status, error text (or "-" for none),
    // reboot flag; empty when the lines do not parse as one document.
    static std::vector<std::string> xml_status()
    {
        std::string text;
        for (const std::string &l : printed())
            text += l + "\n";
        xmlDocPtr doc = xmlReadMemory(text.data(), (int)text.size(), "status.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr)
            return {};
        std::vector<std::string> out{"", "-", ""};
        for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            xmlChar *c = xmlNodeGetContent(n);
            std::string v = reinterpret_cast<const char *>(c);
            xmlFree(c);
            v = v.substr(v.find_first_not_of(' '));
            v = v.substr(0, v.find_last_not_of(' ') + 1);
            std::string name = reinterpret_cast<const char *>(n->name);
            if (name == "Status")
                out[0] = v;
            else if (name == "ErrorMsg")
                out[1] = v;
            else if (name == "Reboot")
                out[2] = v;
        }
        xmlFreeDoc(doc);
        return out;
    }
};
