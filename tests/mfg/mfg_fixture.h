// Fixture of the manufacturing update tests: the configuration stores'
// fixture over the adapters of mfg-ports.json (two ports each of chip
// kinds 16, 21, 24, 26, 25 and 27), with files written into the scratch
// directory and regions read back through the access library.
#pragma once

#include <libxml/parser.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/state/option_state.h"
#include "config_fixture.h"
#include "flashupdate/flashupdate.h"
#include "mfg/mfg_walker.h"

// Lines of the firmware-area .dat text format.
namespace dat {
inline std::string num(const std::string &name, const std::string &range, uint32_t value)
{
    char v[16];
    snprintf(v, sizeof v, "%X", value);
    return name + "[" + range + "]= " + v + "\r\n";
}
inline std::string n32(const std::string &name, uint32_t v) { return num(name, "0-FFFFFFFFh", v); }
inline std::string n16(const std::string &name, uint32_t v) { return num(name, "0-FFFFh", v); }
inline std::string n8(const std::string &name, uint32_t v) { return num(name, "0-FFh", v); }
inline std::string text(const std::string &name, uint32_t n, const std::string &value)
{
    return name + "[\"" + std::to_string(n) + "\"]= \"" + value + "\"\r\n";
}
// Text lines of empty strings covering [from, to): zero bytes.
inline std::string pad(uint32_t from, uint32_t to, uint32_t chunk = 128)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        uint32_t n = to - at < chunk ? to - at : chunk;
        out += text("Reserved " + std::to_string(at), n, "");
        at += n;
    }
    return out;
}

} // namespace dat

class MfgTest : public ConfigTest {
public:
    // Ports by instance, named by chip kind.
    enum { P16 = 0, P16_2, P21, P21_2, P24, P24_2, P26, P26_2, P25, P25_2, P27, P27_2, P25B, P25B_2, P17, P18 };
    // Adapters of the description.
    enum { A16 = 0, A21, A24, A26, A25, A27, A25B, A17, A18 };

protected:
    // Every region write that reached the access library, in order.
    struct Write {
        uint32_t handle, region, size;
        SDStatus rc;
    };
    std::mutex writes_lock_;
    std::vector<Write> writes_;
    // Answers given for a region once the write went through (0x20000100:
    // written, active after a restart).
    std::map<uint32_t, SDStatus> write_answer_;

    void SetUp() override
    {
        ConfigTest::SetUp();
        desc_ = fixture("mfg-ports.json");
        use(desc_);
        uOEMType = 0;
        sd_fake().region_write = [this](uint32_t h, uint32_t o, void *buf, uint32_t size, uint32_t region) {
            SDStatus rc = sd_real_update_region(h, o, buf, size, region);
            std::lock_guard<std::mutex> g(writes_lock_);
            auto it = write_answer_.find(region);
            if (rc == 0 && it != write_answer_.end())
                rc = it->second;
            writes_.push_back({h, region, size, rc});
            return rc;
        };
    }
    // The regions written, in order.
    std::vector<uint32_t> written() const
    {
        std::vector<uint32_t> out;
        for (const Write &w : writes_)
            out.push_back(w.region);
        return out;
    }
    void TearDown() override
    {
        uOEMType = 0;
        ConfigTest::TearDown();
    }
    // Bytes laid over a region of adapter `a` from its start (before the
    // library loads).
    void put_blob(int a, uint32_t region, const std::vector<uint8_t> &bytes)
    {
        desc_["adapters"][a]["flash"]["blobs"].push_back({{"region", region}, {"hex", hex(bytes)}});
        rewrite();
    }

    // A port on the device and adapter lists; its NVRAM copy names the
    // adapter's subsystem ids, as the .dat readers read them.
    CoreDevice *listed(uint32_t instance)
    {
        CoreDevice *d = open_dev(instance);
        set(d, d->DeviceCurrentNVRAM, 127, d->DeviceChipProperty.SubVendorId);
        set(d, d->DeviceCurrentNVRAM, 128, d->DeviceChipProperty.SubSystemId);
        list_dev(d);
        return d;
    }
    // Every port of the description, listed in order.
    std::vector<CoreDevice *> list_all()
    {
        std::vector<CoreDevice *> out;
        for (uint32_t i = P16; i <= P18; i++)
            out.push_back(listed(i));
        return out;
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
            EXPECT_EQ(getHBAOptionROMInfos(d, b.data(), code, (uint32_t)b.size()), 0u) << code;
        }
        return b;
    }

    // The lines put out so far form one well-formed XML document.
    static bool printed_xml_parses()
    {
        std::string text;
        for (const std::string &l : printed())
            text += l + "\n";
        xmlDocPtr d = xmlReadMemory(text.data(), (int)text.size(), "status.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        bool ok = d != nullptr;
        xmlFreeDoc(d);
        return ok;
    }
    // The XML status block put out: status and reboot flag.
    static bool printed_status(int status, int reboot)
    {
        return printed_xml_parses() && printed_line("    <Status> " + std::to_string(status) + " </Status>") &&
               printed_line("    <Reboot> " + std::to_string(reboot) + " </Reboot>");
    }

    static uint32_t le32(const std::vector<uint8_t> &b, size_t off)
    {
        return (uint32_t)b[off] | (uint32_t)b[off + 1] << 8 | (uint32_t)b[off + 2] << 16 | (uint32_t)b[off + 3] << 24;
    }
};
