// Port and adapter data answers of the simulated driver: the transceiver's
// two SFF-8472 pages over i2c (29; writes are kept in the state file) and
// the adapter's firmware dump (31).
#include "sim_targets.h"

#include "json_values.h"
#include "state_store.h"

#include "xov_driver.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace xovsim {
namespace {

constexpr uint32_t kPage = 256;
constexpr uint32_t kStatusDumpInFile = 33;

void put_padded(std::vector<uint8_t> &d, size_t at, size_t width, const std::string &text)
{
    for (size_t i = 0; i < width; i++)
        d[at + i] = i < text.size() ? (uint8_t)text[i] : ' ';
}

// A short-wave SFP with digital diagnostics; the description's "a0" and
// "a2" bytes are laid over the start of each page.
std::vector<uint8_t> sfp_page(const Host &h, const Adapter &a, uint16_t dev)
{
    std::vector<uint8_t> p(kPage, 0);
    json sfp = h.raw.value("sfp", json::object());
    if (dev == 0xA0) {
        p[0] = 0x03; // SFP
        p[1] = 0x04;
        p[2] = 0x07; // LC
        put_padded(p, 20, 16, get_text(sfp, "vendor", "ZASTREL"));
        p[37] = 0x0A;
        p[38] = 0xF5;
        p[39] = 0xC1;
        put_padded(p, 40, 16, get_text(sfp, "part", "ZSFP-32G-SW"));
        put_padded(p, 56, 4, get_text(sfp, "revision", "A"));
        put_padded(p, 68, 16, get_text(sfp, "serial", a.serial.empty() ? "SIM0001" : a.serial + "S"));
        put_padded(p, 84, 8, get_text(sfp, "date", "240101"));
        p[92] = 0x68; // digital diagnostics, internally calibrated
    } else {
        p[96] = 0x28; // 40 C
        p[98] = 0x80; // about 3.3 V
        p[99] = 0xE8;
    }
    std::string key = dev == 0xA0 ? "a0" : "a2";
    if (sfp.contains(key)) {
        std::vector<uint8_t> over = parse_hex(get_text(sfp, key.c_str(), ""), key);
        std::copy(over.begin(), over.begin() + std::min<size_t>(over.size(), kPage), p.begin());
    }
    if (dev == 0xA0 && !sfp.contains(key)) {
        uint8_t sum = 0;
        for (int i = 0; i < 63; i++)
            sum += p[i];
        p[63] = sum;
        sum = 0;
        for (int i = 64; i < 95; i++)
            sum += p[i];
        p[95] = sum;
    }
    return p;
}

// Option 0x2000 reaches the board's FRU memory (0xA0) and status register
// (0xE0): bytes kept in the state file ("fru_writes"), 0 until written.
uint32_t fru(const Description &d, const Host &h, XovI2cReq *r)
{
    if (r->length > XOV_I2C_CHUNK)
        return kStatusInvalidParam;
    std::string dev = r->dev_addr == 0xA0 ? "a0" : "e0";
    uint16_t off = r->offset;
    if (r->op == XOV_I2C_WRITE) {
        std::vector<uint8_t> bytes(r->data, r->data + r->length);
        state_update(d.state_path, [&](json &s) {
            json &w = state_port(s, h.host_no)["fru_writes"][dev];
            for (size_t i = 0; i < bytes.size(); i++)
                w[std::to_string(off + i)] = bytes[i];
        });
        return kStatusOk;
    }
    if (r->op != XOV_I2C_READ)
        return kStatusInvalidParam;
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &p = state_port(state, h.host_no);
    memset(r->data, 0, sizeof r->data);
    for (uint16_t i = 0; i < r->length; i++) {
        std::string at = std::to_string(off + i);
        if (p.is_object() && p.contains("fru_writes") && p["fru_writes"].contains(dev) &&
            p["fru_writes"][dev].contains(at))
            r->data[i] = p["fru_writes"][dev][at].get<uint8_t>();
    }
    return kStatusOk;
}

// The bytes of one keyed value: hex text, or {"hex"} / {"text"}.
std::vector<uint8_t> keyed_bytes(const json &v, const std::string &what)
{
    if (v.is_string())
        return parse_hex(v.get<std::string>(), what);
    if (v.is_object() && v.contains("text")) {
        std::string t = get_text(v, "text", "");
        return std::vector<uint8_t>(t.begin(), t.end());
    }
    return parse_hex(get_text(v, "hex", ""), what);
}

// Option 0x1000 reads the board's I2C VPD (device 0xA0) at a 16-bit
// offset: the adapter's "i2c_vpd" values laid at their offsets, 0 elsewhere.
uint32_t i2c_vpd(const Adapter &a, XovI2cReq *r)
{
    if (r->op != XOV_I2C_READ || r->length > XOV_I2C_CHUNK)
        return kStatusInvalidParam;
    memset(r->data, 0, sizeof r->data);
    json vpd = a.raw.value("i2c_vpd", json::object());
    for (auto it = vpd.begin(); it != vpd.end(); ++it) {
        uint32_t at = (uint32_t)to_u64(json(it.key()), "i2c_vpd");
        std::vector<uint8_t> bytes = keyed_bytes(it.value(), "i2c_vpd");
        for (size_t i = 0; i < bytes.size(); i++) {
            uint32_t off = at + (uint32_t)i;
            if (off >= r->offset && off < (uint32_t)r->offset + r->length)
                r->data[off - r->offset] = bytes[i];
        }
    }
    return kStatusOk;
}

// Writes to the EDC chip (boot-loader bytes and commands with options
// 0xC001 and 0x8001, download records with 0x8000) are kept in order in
// the state file as "register option hex" texts; "fail_writes" makes the
// write of that index (0-based, counted over the kept ones) answer its
// driver status instead.
uint32_t edc_write(const Description &d, const Host &h, const json &e, XovI2cReq *r)
{
    std::string text;
    char head[32];
    snprintf(head, sizeof head, "0x%02X 0x%04X", r->offset, r->option);
    text = head;
    for (uint16_t i = 0; i < r->length; i++) {
        char b[4];
        snprintf(b, sizeof b, " %02x", r->data[i]);
        text += b;
    }
    json fails = e.value("fail_writes", json::object());
    uint32_t status = kStatusOk;
    state_update(d.state_path, [&](json &s) {
        json &w = state_port(s, h.host_no)["edc_writes"];
        if (!w.is_array())
            w = json::array();
        std::string index = std::to_string(w.size());
        if (fails.contains(index))
            status = (uint32_t)to_u64(fails[index], "fail_writes");
        w.push_back(text);
    });
    return status;
}

// Options 0xC000 and 0x8000 read the EDC chip's registers at the adapter's
// "edc" address. A register given as a list answers its entries read by
// read (the last one again when used up), counted in the state file.
uint32_t edc(const Description &d, const Host &h, const Adapter &a, XovI2cReq *r)
{
    json e = a.raw.value("edc", json::object());
    if (r->length > XOV_I2C_CHUNK || !e.contains("address") || get_num<uint16_t>(e, "address", 0) != r->dev_addr)
        return kStatusInvalidParam;
    if (r->op == XOV_I2C_WRITE && (r->option == 0xC001 || r->option == 0x8001 || r->option == 0x8000))
        return edc_write(d, h, e, r);
    if (r->op != XOV_I2C_READ || (r->option != 0xC000 && r->option != 0x8000))
        return kStatusInvalidParam;
    memset(r->data, 0, sizeof r->data);
    json regs = e.value("registers", json::object());
    for (auto it = regs.begin(); it != regs.end(); ++it) {
        if ((uint32_t)to_u64(json(it.key()), "edc") != r->offset)
            continue;
        json v = it.value();
        if (v.is_array() && !v.empty()) {
            std::string key = std::to_string(r->offset);
            size_t n = 0;
            state_update(d.state_path, [&](json &s) {
                json &c = state_port(s, h.host_no)["edc_reads"];
                n = c.is_object() && c.contains(key) ? c[key].get<size_t>() : 0;
                c[key] = n + 1;
            });
            v = v[std::min(n, v.size() - 1)];
        }
        std::vector<uint8_t> bytes = keyed_bytes(v, "edc");
        if (!bytes.empty())
            memcpy(r->data, bytes.data(), std::min<size_t>(bytes.size(), r->length));
    }
    return kStatusOk;
}

uint32_t i2c(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovI2cReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovI2cReq *>(rec);
    if (r->option == 0x2000 && (r->dev_addr == 0xA0 || r->dev_addr == 0xE0))
        return fru(d, h, r);
    if (r->option == 0x1000 && r->dev_addr == 0xA0)
        return i2c_vpd(a, r);
    if (r->option == 0xC000 || r->option == 0x8000 || r->option == 0xC001 || r->option == 0x8001)
        return edc(d, h, a, r);
    if ((r->dev_addr != 0xA0 && r->dev_addr != 0xA2) || r->length > XOV_I2C_CHUNK ||
        (uint32_t)r->offset + r->length > kPage)
        return kStatusInvalidParam;
    std::string dev = r->dev_addr == 0xA0 ? "a0" : "a2";
    if (r->op == XOV_I2C_WRITE) {
        std::vector<uint8_t> bytes(r->data, r->data + r->length);
        uint16_t off = r->offset;
        state_update(d.state_path, [&](json &s) {
            json &w = state_port(s, h.host_no)["i2c_writes"][dev];
            for (size_t i = 0; i < bytes.size(); i++)
                w[std::to_string(off + i)] = bytes[i];
        });
        return kStatusOk;
    }
    if (r->op != XOV_I2C_READ)
        return kStatusInvalidParam;
    std::vector<uint8_t> page = sfp_page(h, a, r->dev_addr);
    std::shared_ptr<const json> held = state_snapshot(d.state_path);
    const json &state = *held;
    const json &p = state_port(state, h.host_no);
    if (p.is_object() && p.contains("i2c_writes") && p["i2c_writes"].contains(dev))
        for (auto it = p["i2c_writes"][dev].begin(); it != p["i2c_writes"][dev].end(); ++it)
            page[std::stoul(it.key()) % kPage] = it.value().get<uint8_t>();
    memcpy(r->data, page.data() + r->offset, r->length);
    return kStatusOk;
}

// The dump's bytes: "pattern" repeated, else i mod 251 so that a chunk put
// at a wrong offset shows. A port's own "fw_dump" comes before its adapter's.
uint32_t fw_dump(const Host &h, const Adapter &a, uint8_t *rec, uint32_t size)
{
    if (size < sizeof(XovFwDumpReq))
        return kStatusInvalidParam;
    auto *r = reinterpret_cast<XovFwDumpReq *>(rec);
    json fd = h.raw.contains("fw_dump") ? h.raw["fw_dump"] : a.raw.value("fw_dump", json::object());
    // A dump the driver saved in a file: driver status 33 with the file's
    // path at the start of the data.
    if (fd.contains("saved_file")) {
        std::string path = get_text(fd, "saved_file", "");
        memset(r->data, 0, 260);
        memcpy(r->data, path.data(), std::min<size_t>(path.size(), 259));
        return kStatusDumpInFile;
    }
    uint32_t dump_size = get_num<uint32_t>(fd, "size", 0);
    std::vector<uint8_t> pattern;
    if (fd.contains("pattern"))
        pattern = parse_hex(get_text(fd, "pattern", ""), "pattern");
    if (r->total_len < dump_size) {
        r->total_len = dump_size;
        r->chunk_len = 0;
        return kStatusTooSmall;
    }
    if (r->chunk_len > XOV_FW_DUMP_CHUNK)
        return kStatusInvalidParam;
    uint32_t n = r->offset >= dump_size ? 0 : std::min(r->chunk_len, dump_size - r->offset);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t at = r->offset + i;
        r->data[i] = pattern.empty() ? (uint8_t)(at % 251) : pattern[at % pattern.size()];
    }
    // "reported_size": a dump that grew while it was read.
    r->total_len = get_num<uint32_t>(fd, "reported_size", dump_size);
    r->chunk_len = n;
    return kStatusOk;
}

} // namespace

uint32_t answer_fc_port_data(const Description &d, uint64_t id, uint8_t *rec, uint32_t size)
{
    return answer_for_host(d, id, rec, [&](const Host &h) -> uint32_t {
        const Adapter &a = *d.adapters[h.adapter];
        switch (id) {
        case XOV_CB_I2C: return i2c(d, h, a, rec, size);
        case XOV_CB_FW_DUMP: return fw_dump(h, a, rec, size);
        }
        return kStatusNotSupported;
    });
}

} // namespace xovsim
