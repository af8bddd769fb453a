// Text of firmware-area template files: number and text field lines,
// fillers up to an offset, and a board configuration template whose ports'
// FEC and training bytes sit where a chip kind's layout has them.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// Lines of a number field and a text field.
inline std::string num(const std::string &name, const std::string &range, const std::string &value)
{
    return name + "[" + range + "]= " + value + "\r\n";
}
inline std::string text(const std::string &name, uint32_t n, const std::string &value)
{
    return name + "[\"" + std::to_string(n) + "\"]= \"" + value + "\"\r\n";
}
// Number lines covering [from, to) of an area: 32-bit words where they
// fit, else single bytes.
inline std::string filler(uint32_t from, uint32_t to)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        bool word = at % 4 == 0 && to - at >= 4;
        out += num("Reserved " + std::to_string(at), word ? "0-FFFFFFFFh" : "0-FFh", "0");
        at += word ? 4 : 1;
    }
    return out;
}
// Text fields of zero bytes covering [from, to): a quick way to an offset.
inline std::string pad(uint32_t from, uint32_t to, uint32_t chunk = 512)
{
    std::string out;
    for (uint32_t at = from; at < to;) {
        uint32_t n = to - at < chunk ? to - at : chunk;
        out += text("Reserved " + std::to_string(at), n, "");
        at += n;
    }
    return out;
}
// A 32-bit number written as the writer writes it.
inline std::string hex32(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return b;
}

struct Layout {
    uint32_t serdes_start;
    std::vector<uint32_t> training, fec;
};

inline const Layout kFour = {4608, {0x332, 0x6F2, 0xAB2, 0xE72}, {0x336, 0x6F6, 0xAB6, 0xE76}};
inline const Layout kTwo = {2048, {0x82, 0x482}, {0x3FA, 0x7FA}};

// A board configuration template: number fields everywhere (a write copies
// a template's texts into the area, so only the model is a text), the
// ports' FEC bytes under a FEC keyword, their training bytes (the
// credit-recovery bytes on kinds 25 and 27) under "BB_SC_N enable".
inline std::string board_template(const Layout &l, uint32_t serdes_sig)
{
    auto n32 = [](const std::string &n, uint32_t v) { return num(n, "0-FFFFFFFFh", hex32(v)); };
    std::string t = "; board configuration\r\n" + n32("Board Signature", 0x27464243) + n32("Board Revision", 1) +
                    n32("Board Checksum", 0) + text("Model", 8, "ZF3202AB");
    uint32_t at = 20;
    for (size_t p = 0; p < l.fec.size(); p++) {
        uint32_t train = l.training[p], fec = l.fec[p];
        t += filler(at, train) + num("Port " + std::to_string(p + 1) + " BB_SC_N enable", "0-FFh", "0");
        t += filler(train + 1, fec) + num("Port " + std::to_string(p + 1) + " HostFECsupport", "0-FFh", "0");
        at = fec + 1;
    }
    return t + filler(at, l.serdes_start) + n32("Serdes Signature", serdes_sig) + n32("Serdes Revision", 2) +
           n32("Serdes Checksum", 0) + n32("Serdes Data", 0);
}
