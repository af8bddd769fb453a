// Fixture of the flash utility tests: an adapter's flash held in memory
// (regions in layout order), reached through callbacks registered in the
// device update table for the ids a test names, with every region write
// recorded, region reads and writes that can be made to fail, and the
// utility's log lines kept with their levels. Builders of VPD images.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "flashimage/bootcode.h"
#include "flashimage/xovfu/xovfu.h"
#include "zelta/zelta.h"
#include "rom_builder.h"

struct FakeFlash {
    std::vector<std::pair<uint32_t, Bytes>> regions; // in layout order
    std::vector<std::pair<uint32_t, Bytes>> writes;
    std::vector<uint32_t> reads;
    std::map<uint32_t, uint32_t> read_fail, write_fail; // region -> status
    uint32_t layout_fail = 0;
    int layout_calls = 0;
    std::vector<std::pair<int32_t, std::string>> log;

    Bytes *find(uint32_t code)
    {
        for (auto &r : regions)
            if (r.first == code)
                return &r.second;
        return nullptr;
    }
    void set(uint32_t code, Bytes b)
    {
        if (Bytes *r = find(code))
            *r = std::move(b);
        else
            regions.emplace_back(code, std::move(b));
    }
    bool logged(const std::string &text, int32_t level = -1) const
    {
        for (const auto &l : log)
            if (l.second == text && (level < 0 || l.first == level))
                return true;
        return false;
    }
    bool logged_prefix(const std::string &text) const
    {
        for (const auto &l : log)
            if (l.second.compare(0, text.size(), text) == 0)
                return true;
        return false;
    }
};

inline FakeFlash *&fake_flash()
{
    static FakeFlash *f = nullptr;
    return f;
}

inline uint32_t fake_read(void *, uint32_t region, uint32_t size, uint8_t *buffer)
{
    FakeFlash *f = fake_flash();
    f->reads.push_back(region);
    if (f->read_fail.count(region) != 0)
        return f->read_fail[region];
    Bytes *r = f->find(region);
    if (r == nullptr)
        return 1;
    memcpy(buffer, r->data(), std::min<size_t>(size, r->size()));
    return 0;
}

inline uint32_t fake_write(void *, uint32_t region, uint32_t size, uint8_t *buffer)
{
    FakeFlash *f = fake_flash();
    f->writes.emplace_back(region, Bytes(buffer, buffer + size));
    if (f->write_fail.count(region) != 0)
        return f->write_fail[region];
    f->set(region, Bytes(buffer, buffer + size));
    return 0;
}

inline uint32_t fake_layout(void *, uint32_t **table, uint32_t *size)
{
    FakeFlash *f = fake_flash();
    f->layout_calls++;
    *table = nullptr;
    *size = 0;
    if (f->layout_fail != 0)
        return f->layout_fail;
    uint32_t n = (uint32_t)f->regions.size();
    uint32_t *t = static_cast<uint32_t *>(CoreZMalloc(8 + 8 * (uint64_t)n));
    t[0] = 8 * n;
    t[1] = n;
    for (uint32_t i = 0; i < n; i++) {
        t[2 + 2 * i] = f->regions[i].first;
        t[3 + 2 * i] = (uint32_t)f->regions[i].second.size();
    }
    *table = t;
    *size = 8 + 8 * n;
    return 0;
}

inline void fake_log(int32_t level, const char *text) { fake_flash()->log.emplace_back(level, text); }

inline uint32_t fake_fw(void *, uint32_t *a, uint32_t *b, uint32_t *c)
{
    *a = *b = *c = 0;
    return 1;
}

class XovfuTest : public ::testing::Test {
  protected:
    FakeFlash flash;
    int dev = 0; // the opaque device handed to the callbacks

    void SetUp() override
    {
        fake_flash() = &flash;
        gDeviceUpdateFunctionCount = 0;
    }
    void TearDown() override
    {
        extern XovfuLogFn g_xovfuLogMsg;
        g_xovfuLogMsg = nullptr;
        gDeviceUpdateFunctionCount = 0;
        fake_flash() = nullptr;
    }

    // Registers the fake callbacks for a device id; its table position.
    int32_t enroll(uint32_t id)
    {
        XovfuDeviceUpdateFunctions &e = gDeviceUpdateFunctions[gDeviceUpdateFunctionCount];
        e = XovfuDeviceUpdateFunctions{id, fake_read, fake_write, fake_layout, fake_log, fake_fw};
        return gDeviceUpdateFunctionCount++;
    }
};

extern XovfuLogFn g_xovfuLogMsg;

// A VPD image: identifier string, read-only section of the keywords (an
// "RV" checksum byte last when rv), the end tag, zero padding to size.
inline Bytes vpd_image(const std::string &id, const std::vector<std::pair<std::string, std::string>> &keywords,
                       bool rv = true, uint32_t size = 256)
{
    Bytes b;
    b.push_back(0x82);
    b.push_back((uint8_t)id.size());
    b.push_back((uint8_t)(id.size() >> 8));
    b.insert(b.end(), id.begin(), id.end());
    Bytes ro;
    for (const auto &k : keywords) {
        ro.push_back((uint8_t)k.first[0]);
        ro.push_back((uint8_t)k.first[1]);
        ro.push_back((uint8_t)k.second.size());
        ro.insert(ro.end(), k.second.begin(), k.second.end());
    }
    if (rv) {
        ro.push_back('R');
        ro.push_back('V');
        ro.push_back(1);
        ro.push_back(0);
    }
    b.push_back(0x90);
    b.push_back((uint8_t)ro.size());
    b.push_back((uint8_t)(ro.size() >> 8));
    size_t ro_at = b.size();
    b.insert(b.end(), ro.begin(), ro.end());
    if (rv) {
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < b.size(); i++)
            sum = (uint8_t)(sum + b[i]);
        b.back() = (uint8_t)(0u - sum);
    }
    (void)ro_at;
    b.push_back(0x78);
    if (b.size() < size)
        b.resize(size, 0);
    return b;
}

// The byte sum of a VPD from its start through the "RV" checksum byte.
inline uint8_t vpd_sum_through_rv(const Bytes &b)
{
    uint8_t sum = 0;
    for (size_t i = 0; i + 3 < b.size(); i++) {
        sum = (uint8_t)(sum + b[i]);
        if (b[i] == 'R' && b[i + 1] == 'V' && b[i + 2] == 1) {
            sum = (uint8_t)(sum + b[i + 1] + b[i + 2] + b[i + 3]);
            return sum;
        }
    }
    return 0xFF;
}

// A boot-code region: a BIOS image (revision 1.2) and a last image of the
// second type (revision 3.4) for the function id, and a good flash layout
// table locator after them.
inline Bytes xovfu_boot_chain(uint16_t id, uint8_t second = FI_PCIR_CODE_EFI, uint16_t bios_rev = 0x0102)
{
    auto image = [](uint8_t type, uint16_t dev, uint16_t rev, bool last) {
        RomLayout s = of_type(type, dev, last);
        s.revision = rev;
        s.pcir_at = 0x60;
        return rom_image(s);
    };
    Bytes b = chain({image(FI_PCIR_CODE_BIOS, id, bios_rev, false), image(second, id, 0x0304, true)});
    Bytes l(16, 0);
    memcpy(&l[0], "ZFLT", 4);
    uint16_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum = (uint16_t)(sum + get16(&l[2 * i]));
    put16(&l[14], (uint16_t)(0u - sum));
    b.insert(b.end(), l.begin(), l.end());
    return b;
}
