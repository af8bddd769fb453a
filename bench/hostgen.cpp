// Writes a simulated host for the benchmark: the given description with
// its first port seeing <targets> SCSI targets of <luns> LUNs each (the
// port's discovered counts follow).
//
// bench_hostgen <description> <targets> <luns per target> <output>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using json = nlohmann::json;

namespace {

std::string wwn(unsigned kind, unsigned n)
{
    char buf[32];
    snprintf(buf, sizeof buf, "50:0a:f5:c1:%02x:%02x:%02x:%02x", kind, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    return buf;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s description targets luns-per-target output\n", argv[0]);
        return 2;
    }
    const int targets = atoi(argv[2]), luns = atoi(argv[3]);
    if (targets < 1 || targets > 255 || luns < 1 || luns > 256) {
        fprintf(stderr, "%s: 1 to 255 targets of 1 to 256 LUNs\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    json d = json::parse(in, nullptr, true, true);
    json &port = d["adapters"][0]["ports"][0];
    json list = json::array();
    for (int t = 0; t < targets; t++) {
        json lunlist = json::array();
        for (int l = 0; l < luns; l++) {
            char serial[32];
            snprintf(serial, sizeof serial, "ZB%03d%04d", t, l);
            lunlist.push_back({{"lun", l}, {"blocks", 2097152}, {"block_size", 512}, {"vendor", "ZASTREL"},
                               {"product", "ZARRAY 4000"}, {"revision", "0101"}, {"serial", serial}});
        }
        char port_id[16];
        snprintf(port_id, sizeof port_id, "0x01%02x00", 4 + t);
        list.push_back({{"wwnn", wwn(0, (unsigned)t * 2)}, {"wwpn", wwn(0, (unsigned)t * 2 + 1)},
                        {"port_id", port_id}, {"target_id", t}, {"bus", 0}, {"state", 2}, {"luns", lunlist}});
    }
    port["targets"] = list;
    port["discovered_ports"] = targets;
    port["discovered_targets"] = targets;
    std::ofstream(argv[4]) << d.dump(1) << "\n";
    return 0;
}
