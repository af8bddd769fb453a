// Writes a flash update image for each adapter of a simulated host whose
// family takes combined images: the image layout table (header with the
// multi-boot image version, build date and family firmware version,
// component entries, time stamp, card-type lists naming the adapter's
// ids), the boot-code chain and the RISC firmware, one minor step newer
// than what the adapter's flash holds (its firmware version and its flash
// memo block).
//
//   xovsim-imagegen [description] [output directory]
//
// The description defaults to the shipped default host, the directory to
// the working directory. One line per image written: serial, model, path
// and the versions it carries.
#include "fcm/zastrel_ids.h"
#include "ilt_image.h"

#include <nlohmann/json.hpp>

#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef XOVSIM_DEFAULT_DESCRIPTION
#define XOVSIM_DEFAULT_DESCRIPTION "sim/adapters/default.json"
#endif

namespace {

using json = nlohmann::json;
using iltimage::Bytes;

constexpr uint16_t kRegionBootCode = 0x07;
constexpr uint16_t kRegionFirmware = 0x01;
constexpr uint16_t kCardType = 1; // the card type the lists and components share

using iltimage::le16;

uint64_t number(const json &v)
{
    if (v.is_number_unsigned() || v.is_number_integer())
        return v.get<uint64_t>();
    if (v.is_string())
        return std::stoull(v.get<std::string>(), nullptr, 0);
    throw std::runtime_error("not a number: " + v.dump());
}

template <size_t N>
std::array<uint8_t, N> bytes_of(const json &v)
{
    std::array<uint8_t, N> out{};
    if (!v.is_array())
        return out;
    for (size_t i = 0; i < N && i < v.size(); i++)
        out[i] = (uint8_t)number(v[i]);
    return out;
}

// How a family's combined image is made: the PCI function its boot
// images are for (0: the adapter's own device id) and the value its RISC
// firmware must carry as supported.
struct Family {
    uint16_t boot_device;
    uint32_t supported;
};

// The family of a device id; false for one whose update takes no combined
// image. The converged family's FC boot code is that of its FC function.
bool family_of(uint16_t device, Family *f)
{
    if (zastrel::id_in(zastrel::kFenokChips, device) || zastrel::id_in(zastrel::kBrandolChips, device))
        *f = {0, 64};
    else if (zastrel::id_in(zastrel::kTulpChips, device))
        *f = {0, 128};
    else if (zastrel::id_in(zastrel::kCorePometChips, device))
        *f = {zastrel::kIltPometFc, 32};
    else
        return false;
    return true;
}

// A PCI expansion-ROM image of one 512-byte block: its data structure at
// 0x40 names the maker, the device, the code type and the revision.
Bytes boot_image(uint8_t type, uint16_t device, uint16_t revision, bool last)
{
    Bytes b(512, 0);
    for (uint32_t i = 100; i < b.size(); i++)
        b[i] = (uint8_t)(i * 7 + device);
    b[0] = 0x55;
    b[1] = 0xAA;
    b[2] = 1;
    const uint16_t pcir = 0x40;
    le16(&b[24], pcir);
    uint8_t *d = &b[pcir];
    memset(d, 0, 24);
    memcpy(d, "PCIR", 4);
    le16(d + 4, ZASTREL_PCI_VENDOR_ID);
    le16(d + 6, device);
    le16(d + 10, 24);
    le16(d + 16, 1);
    le16(d + 18, revision);
    d[20] = type;
    d[21] = last ? 0x80 : 0x00;
    return b;
}

// The first flash memo block the description builds in the adapter's
// flash, if any.
const json *memo_of(const json &adapter)
{
    if (!adapter.contains("flash") || !adapter["flash"].contains("blobs"))
        return nullptr;
    for (const json &b : adapter["flash"]["blobs"])
        if (b.contains("content") && b["content"].is_object() && b["content"].value("kind", "") == "memo")
            return &b["content"];
    return nullptr;
}

std::string dotted(const uint8_t *v, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        char part[8];
        snprintf(part, sizeof part, i == 0 ? "%u" : ".%02u", v[i]);
        out += part;
    }
    return out;
}

std::string file_name_part(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += (isalnum((unsigned char)c) || c == '-') ? c : '_';
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 || (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0))) {
        fprintf(stderr, "usage: %s [description] [output directory]\n", argv[0]);
        return 2;
    }
    const std::string description = argc > 1 ? argv[1] : XOVSIM_DEFAULT_DESCRIPTION;
    const std::string dir = argc > 2 ? argv[2] : ".";
    json host;
    try {
        std::ifstream in(description);
        if (!in)
            throw std::runtime_error("cannot open " + description);
        host = json::parse(in);
    } catch (const std::exception &e) {
        fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    int written = 0;
    try {
        for (const json &a : host.value("adapters", json::array())) {
            const json &pci = a.value("pci", json::object());
            const uint16_t device = (uint16_t)number(pci.value("device", json(0)));
            Family family;
            if (!family_of(device, &family))
                continue;
            const uint16_t vendor = (uint16_t)number(pci.value("vendor", json(ZASTREL_PCI_VENDOR_ID)));
            const uint16_t ssvid = (uint16_t)number(pci.value("subvendor", json(vendor)));
            const uint16_t ssdid = (uint16_t)number(pci.value("subsystem", json(ZSUBSYS_DEFAULT)));

            // One subminor step above the firmware the flash holds.
            std::array<uint8_t, 4> held = bytes_of<4>(a.value("flash_fw_version", json::array()));
            std::array<uint8_t, 3> fw = {held[0], held[1], (uint8_t)(held[2] + 1)};
            iltimage::Image h; // built 2026-01-01, activation level 1
            h.ffv = {fw[0], fw[1], fw[2], 0};
            const json *memo = memo_of(a);
            h.mbi = memo != nullptr ? bytes_of<3>(memo->value("mbi", json::array())) : std::array<uint8_t, 3>{1, 0, 0};
            h.mbi[2] = (uint8_t)(h.mbi[2] + 1);

            const std::array<uint8_t, 4> bios = bytes_of<4>(a.value("bios_version", json::array()));
            const std::array<uint8_t, 4> efi = bytes_of<4>(a.value("efi_version", json::array()));
            const uint16_t boot_device = family.boot_device != 0 ? family.boot_device : device;
            Bytes boot = boot_image(0, boot_device, (uint16_t)(bios[0] << 8 | (uint8_t)(bios[1] + 1)), false);
            Bytes uefi = boot_image(3, boot_device, (uint16_t)(efi[0] << 8 | (uint8_t)(efi[1] + 1)), true);
            boot.insert(boot.end(), uefi.begin(), uefi.end());
            // The firmware keeps the attributes the running one reports.
            const uint32_t attributes = (uint32_t)number(a.value("firmware_attributes", json(0)));
            h.comps = {{kRegionBootCode, {0, 0, 0}, kCardType, 0, boot},
                       {kRegionFirmware, fw, kCardType, 0, iltimage::risc(fw[0], fw[1], fw[2], family.supported,
                                                                           "Firmware", attributes)}};
            // Card types 0 and 1 both name the adapter.
            const iltimage::CardEntry mine = {vendor, device, ssvid, ssdid};
            h.lists = {{0, {mine}}, {kCardType, {mine}}};
            const Bytes image = h.build();

            const std::string serial = a.value("serial", "adapter");
            const std::string path = dir + "/" + file_name_part(serial) + ".img";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(image.data()), (std::streamsize)image.size());
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + path);
            printf("%s %s: %s (firmware %s, multi-boot image %s)\n", serial.c_str(), a.value("model", "").c_str(),
                   path.c_str(), dotted(fw.data(), 3).c_str(), dotted(h.mbi.data(), 3).c_str());
            written++;
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    if (written == 0)
        fprintf(stderr, "%s: no adapter of %s takes a combined image\n", argv[0], description.c_str());
    return 0;
}
