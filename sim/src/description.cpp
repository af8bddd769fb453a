// Reads the adapter description JSON into the simulated driver's model
// (sim_model.h). The format is documented in sim/README.md.
#include "sim_model.h"

#include "flash_content.h"
#include "json_values.h"
#include "sim_targets.h"
#include "state_store.h"

#include "fcm/zastrel_ids.h"
#include "xov_driver.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <stdexcept>

#ifndef XOVSIM_DEFAULT_DESCRIPTION
// A relative path, so the fallback is found only from a matching working directory unless the
// build defines another.
#define XOVSIM_DEFAULT_DESCRIPTION "sim/adapters/default.json"
#endif

namespace xovsim {
namespace {

std::string description_path()
{
    // An empty variable counts as unset, so clearing it brings the default back.
    const char *env = getenv("XOV_SIM_ADAPTERS");
    if (env != nullptr && env[0] != '\0')
        return env;
    return XOVSIM_DEFAULT_DESCRIPTION;
}

// The write journal is a test instrument: kept only when asked for, so a
// demo left running does not grow its state file at every write.
bool journal_wanted()
{
    const char *env = getenv("XOV_SIM_JOURNAL");
    return env != nullptr && strcmp(env, "1") == 0;
}

// The directory that content named in the description is read against: "a/b.json" gives "a", and a
// bare "b.json" gives ".".
std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Driver keys: the description's top-level "driver" object, overridden key
// by key by the adapter's own "driver" object.
json driver_keys(const json &root, const json &adapter)
{
    // A copy, so one adapter's overrides do not leak into the next adapter's keys.
    json d = root.value("driver", json::object());
    if (!d.is_object())
        throw std::runtime_error("\"driver\" is not an object");
    auto it = adapter.find("driver");
    if (it != adapter.end()) {
        if (!it->is_object())
            throw std::runtime_error("adapter \"driver\" is not an object");
        // The override is one level deep: a nested value is replaced whole, not merged. With
        // {"version": "1", "data2": 5} at the top and {"data2": 7} in the adapter, the result
        // keeps version "1" and has data2 7.
        for (auto kv = it->begin(); kv != it->end(); ++kv)
            d[kv.key()] = kv.value();
    }
    return d;
}

// Members the callbacks read as objects or lists. One of another form
// would read as absent and quietly change what the adapter answers (an
// adapter without PCI ids is no adapter to the library), so the open
// refuses it, naming it.
enum class Form { Object, List };
// One row of the tables below. A member that callbacks come to read as an object or a list needs a
// row here, or a wrong form of it goes unnoticed at the open.
struct MemberForm {
    const char *key;
    Form form;
};

// Members of an adapter object. Keys that are not listed are ignored, so a misspelled member name
// is not reported.
const MemberForm kAdapterForms[] = {
    {"pci", Form::Object},       {"driver", Form::Object},       {"flash", Form::Object},
    {"ports", Form::List},       {"lockdown", Form::Object},     {"edc", Form::Object},
    {"fw_dump", Form::Object},   {"cna_versions", Form::Object}, {"serdes", Form::Object},
    {"serdes_ex", Form::Object}, {"i2c_vpd", Form::Object},      {"fce_trace", Form::Object},
    {"active_regions", Form::List},
};

// "targets" and "remote_ports" are left to the callbacks that read them
// (a bad list answers those with status 6, as a bad target key does).
const MemberForm kPortForms[] = {
    {"vports", Form::List},           {"secure_ports", Form::List},     {"fabric", Form::Object},       {"sfp", Form::Object},
    {"mailbox", Form::Object},        {"nvme_host", Form::Object},    {"scm", Form::Object},
    {"scm_v2", Form::Object},         {"scm_profile", Form::Object},  {"npiv_qos", Form::Object},
    {"qos_table", Form::List},        {"lun_qos", Form::List},        {"cna", Form::Object},
    {"fw_dump", Form::Object},        {"loopback", Form::Object},     {"dport", Form::Object},
    {"remote_statistics", Form::Object}, {"private_statistics_ex", Form::Object},
    {"active_regions", Form::List},
};

// The flash object and the layout table inside it have tables of their own, because check_forms
// looks at one level only; check_adapter descends and calls it again.
const MemberForm kFlashForms[] = {{"flt", Form::Object}, {"blobs", Form::List}, {"regions", Form::List}};
const MemberForm kFltForms[] = {{"regions", Form::List}, {"faults", Form::Object}};

// Absent and null members pass, as both mean the member is not given. where is the prefix that
// places the message, for example "adapter 0: port 1: ".
template <size_t N>
void check_forms(const json &obj, const MemberForm (&forms)[N], const std::string &where)
{
    for (const MemberForm &m : forms) {
        auto it = obj.find(m.key);
        if (it == obj.end() || it->is_null())
            continue;
        const bool ok = m.form == Form::Object ? it->is_object() : it->is_array();
        if (!ok)
            throw std::runtime_error(where + "\"" + m.key + "\" is not " +
                                     (m.form == Form::Object ? "an object" : "a list"));
    }
}

// Sizes and counts of an object member that callbacks answer in a 32-bit
// word of their record (nothing is built from them).
void check_words(const json &obj, const char *member, std::initializer_list<const char *> keys)
{
    // A missing member or one of another form is passed over here; check_forms has already refused
    // the wrong forms of the members checked this way.
    auto it = obj.find(member);
    if (it == obj.end() || !it->is_object())
        return;
    try {
        // The number is thrown away: the call is made for the exception it raises on a value that
        // cannot be used. A missing key takes the default 0 and passes.
        for (const char *key : keys)
            get_num<uint32_t>(*it, key, 0);
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("\"") + member + "\": " + e.what());
    }
}

// Values the callbacks read only when asked for are checked here too: a
// value no adapter could hold is refused at the open, naming it, rather
// than answered later as a failure of that one callback.
void check_port(const json &p, const std::string &base_dir, const std::string &where)
{
    // Forms come first, so the value checks below can take the members for objects. Physical and
    // virtual ports both go through this function and follow the same rules.
    check_forms(p, kPortForms, where);
    try {
        get_num<uint32_t>(p, "beacon", 0);
        get_num<uint32_t>(p, "summary_count", 0);
        check_words(p, "fw_dump", {"size", "reported_size"});
        std::string priority = get_text(p, "fcp_priority", "");
        // The limit is on decoded bytes, not on characters: two hex digits make one byte.
        if (parse_hex(priority, "fcp_priority").size() > XOV_QOS_CFG_DATA)
            throw std::runtime_error("\"fcp_priority\" longer than " + std::to_string(XOV_QOS_CFG_DATA) + " bytes");
    } catch (const std::exception &e) {
        // Caught and thrown again to put the place in front, since the value readers know the key
        // but not which port it belongs to.
        throw std::runtime_error(where + e.what());
    }
    // The content is built once here and dropped, so that content which cannot be built or is too
    // long fails the open instead of a later callback.
    for (const char *key : {"nvram", "vpd"}) {
        auto it = p.find(key);
        if (it == p.end() || it->is_null())
            continue;
        try {
            // Callbacks 23 to 26 carry them in one NVRAM record.
            content_bytes(*it, base_dir, XOV_NVRAM_DATA_MAX);
        } catch (const std::exception &e) {
            throw std::runtime_error(where + "\"" + key + "\": " + e.what());
        }
    }
}

// Checks one adapter with its ports and virtual ports before read_adapter and read_ports build
// anything from it. The messages grow with the nesting, such as "adapter 0: port 1: virtual port
// 0: ", with positions counted from 0 as they stand in the lists.
void check_adapter(const json &a, size_t index, const std::string &base_dir)
{
    const std::string where = "adapter " + std::to_string(index) + ": ";
    check_forms(a, kAdapterForms, where);
    try {
        // Neither this nor the word checks store anything; they look at members that stay in the
        // adapter's raw object until a callback asks for them.
        get_num<uint32_t>(a, "temperature", 0);
        check_words(a, "fw_dump", {"size", "reported_size"});
        check_words(a, "fce_trace", {"length"});
    } catch (const std::exception &e) {
        throw std::runtime_error(where + e.what());
    }
    auto flash = a.find("flash");
    if (flash != a.end() && flash->is_object()) {
        check_forms(*flash, kFlashForms, where + "flash ");
        auto flt = flash->find("flt");
        if (flt != flash->end() && flt->is_object()) {
            check_forms(*flt, kFltForms, where + "flash.flt ");
            // A layout table without regions lays out nothing the library
            // could read.
            auto regions = flt->find("regions");
            // The test for absence must come first, as the end iterator cannot be dereferenced. A
            // null list counts as empty and is refused too.
            if (regions == flt->end() || regions->empty())
                throw std::runtime_error(where + "flash \"flt\" lists no regions");
        }
    }
    auto ports = a.find("ports");
    if (ports == a.end() || !ports->is_array())
        return;
    for (size_t p = 0; p < ports->size(); p++) {
        const json &port = (*ports)[p];
        if (!port.is_object())
            continue; // told by read_ports
        const std::string pw = where + "port " + std::to_string(p) + ": ";
        check_port(port, base_dir, pw);
        auto vports = port.find("vports");
        if (vports == port.end() || !vports->is_array())
            continue;
        // An entry that is not an object is skipped here and refused by read_ports, as for
        // physical ports.
        for (size_t v = 0; v < vports->size(); v++)
            if ((*vports)[v].is_object())
                check_port((*vports)[v], base_dir, pw + "virtual port " + std::to_string(v) + ": ");
    }
}

// Host numbers name the ports in every record: two ports with one number
// would answer as one.
void check_hosts_unique(const std::vector<Host> &hosts)
{
    // Compared over the hosts of the whole description, virtual ports included, because default
    // numbers depend on position. If the first port says "host": 1 and the second gives none, the
    // second gets its position, 1, and the two clash.
    std::set<uint64_t> seen;
    for (const Host &h : hosts)
        if (!seen.insert(h.host_no).second)
            throw std::runtime_error("two ports have \"host\" " + std::to_string(h.host_no));
}

// Fills the adapter's typed fields. ad.index must be set beforehand, as the key may be built from
// it, and check_adapter must have passed the object.
void read_adapter(const json &root, const json &a, Adapter &ad)
{
    json pci = a.value("pci", json::object());
    ad.vendor = get_num<uint16_t>(pci, "vendor", ZASTREL_PCI_VENDOR_ID);
    ad.device = get_num<uint16_t>(pci, "device", 0);
    // The subsystem vendor defaults to the vendor just read, so the order of these lines matters.
    ad.subvendor = get_num<uint16_t>(pci, "subvendor", ad.vendor);
    ad.subsystem = get_num<uint16_t>(pci, "subsystem", ZSUBSYS_DEFAULT);
    ad.domain = get_num<uint16_t>(pci, "domain", 0);
    ad.bus = get_num<uint16_t>(pci, "bus", 0);
    // Read into a wider type and bounded here: a PCI bus number has 8 bits, and the device number
    // below has 5, so it ends at 31.
    if (ad.bus > 255)
        throw std::runtime_error("\"bus\" above 255");
    ad.device_number = get_num<uint8_t>(pci, "device_number", 0);
    if (ad.device_number > 31)
        throw std::runtime_error("\"device_number\" above 31");
    ad.chip_revision = get_num<uint16_t>(pci, "chip_revision", 0);
    ad.link_cap = get_num<uint16_t>(pci, "link_cap", 0);
    ad.link_stat = get_num<uint16_t>(pci, "link_stat", 0);
    ad.flash_block_size = get_num<uint32_t>(pci, "flash_block_size", 0x1000);

    ad.manufacturer = get_text(a, "manufacturer", "Zastrel");
    ad.model = get_text(a, "model", "");
    ad.serial = get_text(a, "serial", "");
    ad.fw_version = get_text(a, "firmware_version", "");
    ad.optrom_version = get_text(a, "optrom_version", "");
    get_bytes(a, "node_extra", ad.node_extra, sizeof ad.node_extra);
    get_bytes(a, "flash_fw_version", ad.flash_fw_version, 4);
    get_bytes(a, "bios_version", ad.bios_version, 4);
    get_bytes(a, "fcode_version", ad.fcode_version, 4);
    get_bytes(a, "efi_version", ad.efi_version, 4);

    // From here on the values come from the merged driver keys, not from the adapter object, so
    // one top-level "driver" object can serve several adapters.
    json d = driver_keys(root, a);
    ad.driver_version = get_text(d, "version", "");
    ad.driver_attributes = get_num<uint32_t>(d, "attributes", 0);
    ad.luns_per_target = get_num<uint16_t>(d, "luns_per_target", 256);
    get_bytes(d, "data1", ad.driver_data1, sizeof ad.driver_data1);
    ad.driver_data2 = get_num<uint32_t>(d, "data2", 0);
    get_bytes(d, "data3", ad.driver_data3, sizeof ad.driver_data3);

    ad.fw_attributes = get_num<uint64_t>(a, "firmware_attributes", 0);
    // The key names the adapter in the state file. Without a serial it depends on the position in
    // the list, so moving such an adapter makes it pick up other kept state: the third one is
    // "adapter2".
    ad.key = ad.serial.empty() ? "adapter" + std::to_string(ad.index) : ad.serial;
}

// Every default is the value h already holds, so a missing key keeps what the caller put there.
// read_ports relies on this twice: for a physical port's starting values, and for a virtual port
// that starts as a copy of its physical port.
void read_port_fields(const json &p, Host &h)
{
    h.host_no = get_num<uint64_t>(p, "host", h.host_no);
    h.interface_type = get_num<uint16_t>(p, "interface_type", h.interface_type);
    get_wwn(p, "wwnn", h.wwnn);
    get_wwn(p, "wwpn", h.wwpn);
    h.port_id = get_num<uint32_t>(p, "port_id", h.port_id);
    // Fibre Channel port ids have 24 bits; the field itself is wider.
    if (h.port_id > 0xFFFFFF)
        throw std::runtime_error("\"port_id\" above 0xFFFFFF");
    h.port_type = get_num<uint16_t>(p, "port_type", h.port_type);
    h.port_state = get_num<uint16_t>(p, "port_state", h.port_state);
    h.topology = get_num<uint16_t>(p, "topology", h.topology);
    h.disc_ports = get_num<uint16_t>(p, "discovered_ports", h.disc_ports);
    h.disc_targets = get_num<uint16_t>(p, "discovered_targets", h.disc_targets);
    h.fc4_supported = get_num<uint8_t>(p, "fc4_supported", h.fc4_supported);
    h.fc4_active = get_num<uint8_t>(p, "fc4_active", h.fc4_active);
    h.supported_speed = get_num<uint32_t>(p, "supported_speed", h.supported_speed);
    h.current_speed = get_num<uint32_t>(p, "current_speed", h.current_speed);
    h.link_state2 = get_num<uint16_t>(p, "link_state2", h.link_state2);
    h.link_state3 = get_num<uint16_t>(p, "link_state3", h.link_state3);
    h.bus_number = get_num<uint32_t>(p, "bus_number", h.bus_number);
    h.vport_index = get_num<uint16_t>(p, "vport_index", h.vport_index);
}

// Appends the adapter's ports to hosts, each physical port followed at once by its virtual ports.
// hosts is shared by all adapters, so its growing size gives default host numbers that run on: a
// port with one virtual port takes 0 and 1, and the next adapter's first port takes 2.
void read_ports(const json &a, const Adapter &ad, std::vector<Host> &hosts)
{
    json ports = a.value("ports", json::array());
    if (!ports.is_array())
        throw std::runtime_error("\"ports\" is not a list");
    // The driver numbers an adapter's ports from 1 in the order of their
    // PCI functions.
    std::vector<std::pair<uint8_t, size_t>> order;
    // Pairing the function with the list position breaks ties, so ports with equal functions still
    // get different ranks.
    for (size_t pos = 0; pos < ports.size(); pos++)
        order.push_back({get_num<uint8_t>(ports[pos], "function", 0), pos});
    for (size_t pos = 0; pos < ports.size(); pos++) {
        const json &p = ports[pos];
        if (!p.is_object())
            throw std::runtime_error("a port is not an object");
        Host h;
        h.adapter = ad.index;
        // The port's own object is kept whole, since callbacks look up further members in it on
        // request.
        h.raw = p;
        h.host_no = hosts.size();
        h.bus_number = ad.bus;
        h.function = get_num<uint8_t>(p, "function", 0);
        if (h.function > 7)
            throw std::runtime_error("\"function\" above 7");
        // 0 would stand for every port of the adapter in its settings.
        const size_t rank = std::count_if(order.begin(), order.end(), [&](const auto &o) { return o < order[pos]; });
        // The rank is the number of pairs that sort before this one. Functions 1, 0, 0 give ranks
        // 2, 0, 1 and so port numbers 3, 1, 2. An explicit "port_number" wins over the rank.
        h.port_number = get_num<uint8_t>(p, "port_number", (uint8_t)(rank + 1));
        h.vmhba = get_num<uint32_t>(p, "vmhba", 0);
        read_port_fields(p, h);
        // Pushed before the virtual ports are read, so that hosts.size() is already the next free
        // number for the first of them. The vector holds a copy, and h stays usable as their
        // starting point.
        hosts.push_back(h);

        json vports = p.value("vports", json::array());
        if (!vports.is_array())
            throw std::runtime_error("\"vports\" is not a list");
        for (const auto &v : vports) {
            if (!v.is_object())
                throw std::runtime_error("a virtual port is not an object");
            // A virtual port starts from its physical port (PCI location,
            // link fields) and has its own names, ids, host number and
            // what it sees on the fabric (its counts with its own lists).
            Host vh = h;
            // Replaces the copied physical object; otherwise callbacks on the virtual port would
            // answer with its physical port's members.
            vh.raw = v;
            vh.disc_ports = 0;
            vh.disc_targets = 0;
            vh.is_virtual = true;
            vh.interface_type = 3;
            // These resets must stay between the copy and read_port_fields: they drop what belongs
            // to the physical port, and the call then lays the virtual port's own values over
            // them.
            vh.host_no = hosts.size();
            memset(vh.wwnn, 0, 8);
            memset(vh.wwpn, 0, 8);
            vh.port_id = 0;
            vh.vport_index = 1;
            vh.vmhba = get_num<uint32_t>(v, "vmhba", 0);
            read_port_fields(v, vh);
            hosts.push_back(vh);
        }
    }
}

// Deeper documents are refused before they are built: the model copies
// parts of the document, and each copy recurses once per level.
constexpr size_t kMaxDepth = 64;

// Reads the text without building it and tells whether its nesting stays
// within kMaxDepth (a syntax error is left to the parse that follows).
class DepthProbe : public nlohmann::json_sax<json> {
public:
    // The result to read after the parse. The parse's own return value cannot tell the two causes
    // apart, as it is false for a syntax error too.
    bool too_deep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false ends the probe without setting too_deep, so the real parse gets to report
    // the error with its own message.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    bool enter()
    {
        // Counts before it compares, so 64 open levels pass and the 65th sets the flag. Returning
        // false makes the parser stop there, and the rest of the text is not read.
        too_deep = ++depth_ > kMaxDepth;
        return !too_deep;
    }
    bool leave()
    {
        // The parser reports an end only for a level it has opened, so the count does not drop
        // below 0.
        depth_--;
        return true;
    }
    size_t depth_ = 0;
};

// -1 marks a fault without a count, which keeps it distinct from an explicit 0. A null count reads
// as absent.
int64_t read_count(const json &v)
{
    auto it = v.find("count");
    if (it == v.end() || it->is_null())
        return -1;
    return (int64_t)to_u64(*it, "count");
}

// "fc", "cna" or the full signature name.
bool is_cna_signature(const std::string &s)
{
    if (s == "fc" || s == XOV_FC_SIGNATURE_NAME)
        return false;
    if (s == "cna" || s == XOV_CNA_SIGNATURE_NAME)
        return true;
    // Unknown names are refused instead of falling back to one side, so a misspelled fault rule is
    // noticed at the open.
    throw std::runtime_error("unknown signature \"" + s + "\"");
}

// Fills the faults for opening a handle, one per signature, and the list of callback rules in the
// order they are written.
void read_faults(const json &root, Description &d)
{
    json f = root.value("faults", json::object());
    if (!f.is_object())
        throw std::runtime_error("\"faults\" is not an object");

    json init = f.value("init", json::object());
    for (auto kv = init.begin(); kv != init.end(); ++kv) {
        // A short and a full name for the same signature reach the same entry, so the one visited
        // later overwrites the code.
        InitFault &fi = is_cna_signature(kv.key()) ? d.init_cna : d.init_fc;
        fi.set = true;
        if (kv.value().is_object()) {
            fi.code = (int)get_num<uint32_t>(kv.value(), "code", kInitNotFound);
            fi.count = read_count(kv.value());
        } else {
            // The short form, a bare number in place of an object, sets the code alone. The value
            // passes through 32 unsigned bits: 0xFFFFFFFF becomes -1.
            fi.code = (int)(uint32_t)to_u64(kv.value(), "init");
        }
    }

    json cbs = f.value("callbacks", json::array());
    if (!cbs.is_array())
        throw std::runtime_error("\"faults.callbacks\" is not a list");
    for (const auto &c : cbs) {
        FaultRule r;
        r.index = d.rules.size();
        r.cna = is_cna_signature(get_text(c, "signature", "fc"));
        // The id is required because the default of 0 would silently tie the rule to callback 0.
        if (c.find("id") == c.end())
            throw std::runtime_error("a callback fault has no \"id\"");
        r.id = get_num<uint64_t>(c, "id", 0);
        if (c.find("host") != c.end()) {
            r.any_host = false;
            r.host = get_num<uint64_t>(c, "host", 0);
        }
        r.transport = get_num<uint32_t>(c, "transport", 0);
        // The has_ flags separate a given 0 from no value: "status": 0 is a rule about the status,
        // while leaving it out is not. The same goes for detail, region and alter below.
        if (c.find("status") != c.end()) {
            r.has_status = true;
            r.status = get_num<uint32_t>(c, "status", 0);
        }
        if (c.find("detail") != c.end()) {
            r.has_detail = true;
            r.detail = get_num<uint32_t>(c, "detail", 0);
        }
        r.delay_ms = get_num<uint32_t>(c, "delay_ms", 0);
        r.answer = get_num<uint8_t>(c, "answer", 0) != 0;
        r.count = read_count(c);
        if (c.find("region") != c.end()) {
            r.has_region = true;
            r.region = get_num<uint32_t>(c, "region", 0);
        }
        if (c.find("alter") != c.end()) {
            r.has_alter = true;
            r.alter = get_num<uint8_t>(c, "alter", 0);
        }
        d.rules.push_back(r);
    }
}

} // namespace

// Only gathers the text and settings and parses nothing, so a caller can look at identity before
// paying for load_description.
DescriptionFile read_description_file()
{
    DescriptionFile f;
    f.path = description_path();
    f.text = read_regular_file(f.path);
    f.state_path = state_path_for(f.path);
    f.journal = journal_wanted();
    // A change to the path, the state path, the journal setting or the text changes this string.
    // The text comes last because it has line breaks of its own.
    f.identity = f.path + '\n' + f.state_path + '\n' + (f.journal ? "journal" : "") + '\n' + f.text;
    return f;
}

// Returns a complete model or throws; a half-read one does not leave this function. Messages start
// with the path, followed by the place where one is known.
std::shared_ptr<Description> load_description(const DescriptionFile &file)
{
    auto d = std::make_shared<Description>();
    d->path = file.path;
    d->state_path = file.state_path;
    d->journal = file.journal;
    d->identity = file.identity;
    const std::string &text = file.text;

    DepthProbe probe;
    // Must use the same comment setting as the parse below. A probe that refused comments would
    // stop at the first one and miss deep nesting after it.
    json::sax_parse(text, &probe, json::input_format_t::json, true, true);
    if (probe.too_deep)
        throw std::runtime_error(d->path + ": nested deeper than " + std::to_string(kMaxDepth) + " levels");
    json root;
    try {
        root = json::parse(text, nullptr, true, true);
    } catch (const json::exception &e) {
        throw std::runtime_error(d->path + ": " + e.what());
    }
    try {
        if (!root.is_object())
            throw std::runtime_error("the description is not an object");
        json adapters = root.value("adapters", json::array());
        if (!adapters.is_array())
            throw std::runtime_error("\"adapters\" is not a list");
        for (const auto &a : adapters) {
            if (!a.is_object())
                throw std::runtime_error("an adapter is not an object");
            auto ad = std::make_unique<Adapter>();
            // Taken before the push, so the index equals the adapter's place in d->adapters. Hosts
            // store this index, and answer_cna finds the adapter through it.
            ad->index = d->adapters.size();
            ad->raw = a;
            ad->base_dir = dir_of(d->path);
            // The checks go first: the readers would take some malformed members as absent.
            check_adapter(a, ad->index, ad->base_dir);
            read_adapter(root, a, *ad);
            read_ports(a, *ad, d->hosts);
            d->adapters.push_back(std::move(ad));
        }
        // Has to wait until all adapters are read, as two ports of different adapters can clash.
        check_hosts_unique(d->hosts);
        for (auto &h : d->hosts)
            read_port_fabric(h);
        read_faults(root, *d);
    } catch (const std::exception &e) {
        throw std::runtime_error(d->path + ": " + e.what());
    }
    return d;
}

} // namespace xovsim
