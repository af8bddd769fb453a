// Firmware component headers and trailers of combined images: RISC, EDC
// and MPI firmware, boot loader, PegTune and CRB init, NIC firmware, the
// MPI configuration block, and components that do not lie in the image.
#include <gtest/gtest.h>

#include "flashimage/bootcode.h"
#include "ilt_builder.h"

namespace {

// A one-component image; the region entry is entry 0.
struct One {
    explicit One(Comp c, std::vector<Comp> more = {})
    {
        Image img;
        img.comps.push_back(std::move(c));
        for (Comp &m : more)
            img.comps.push_back(std::move(m));
        bytes = img.build();
        exact.reset(new Exact(bytes));
    }
    const void *image() const { return exact->data.get(); }
    uint32_t size() const { return exact->size; }
    const ILT_Region_t *region(uint32_t i = 0) const
    {
        return reinterpret_cast<const ILT_Region_t *>(exact->data.get() + Image::entry_at(i));
    }
    Bytes bytes;
    std::unique_ptr<Exact> exact;
};

FlashImageVersionInfo blank_record()
{
    FlashImageVersionInfo r;
    memset(&r, 0, sizeof(r));
    return r;
}

TEST(RiscHeader, VersionWordsAgainstTheRegion)
{
    FlashImageVersionInfo rec = blank_record();
    One good(Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 8)});
    EXPECT_EQ(1u, ValidateRiscFirmwareImage(good.image(), good.region(), &rec, good.size()));
    EXPECT_EQ(8, rec.NewFcFirmware[0]);
    EXPECT_EQ(1, rec.NewFcFirmware[1]);
    EXPECT_EQ(5, rec.NewFcFirmware[2]);
    // A word above 255 never matches its byte, though its low byte is filed.
    rec = blank_record();
    One wide(Comp{0x01, {8, 1, 5}, 0, 0, risc(0x108, 1, 5, 8)});
    EXPECT_EQ(0u, ValidateRiscFirmwareImage(wide.image(), wide.region(), &rec, wide.size()));
    EXPECT_EQ(8, rec.NewFcFirmware[0]);
    One other(Comp{0x01, {8, 1, 5}, 0, 0, risc(8, 1, 5, 32)});
    EXPECT_EQ(0u, ValidateRiscFirmwareImage(other.image(), other.region(), &rec, other.size()));
    EXPECT_EQ(1u, ValidateRiscFirmwareImageGeneric(other.image(), other.region(), &rec, 32, other.size()));
    EXPECT_EQ(0u, ValidateRiscFirmwareImageGeneric(other.image(), other.region(), &rec, 16, other.size()));

    FlashComponentVersionInfo comp;
    memset(&comp, 0, sizeof(comp));
    EXPECT_EQ(1u, ValidateRiscFirmware(other.image(), other.region(), &comp, 32, other.size()));
    EXPECT_EQ(0u, ValidateRiscFirmware(other.image(), other.region(), &comp, 64, other.size()));
    EXPECT_EQ(8, comp.RiscFirmware[0]);
    memset(&comp, 0, sizeof(comp));
    EXPECT_EQ(1u, GetRiscFirmwareVersionFromFlashImage(wide.image(), wide.region(), &comp, wide.size()));
    EXPECT_EQ(0x08, comp.RiscFirmware[0]);
    EXPECT_EQ(5, comp.RiscFirmware[2]);
}

TEST(RiscHeader, GenericCheckNeedsTheTextAndTheValue)
{
    Bytes fw = risc(9, 2, 1, 64);
    FlashImageVersionInfo rec = blank_record();
    Exact e(fw);
    EXPECT_EQ(28u, ValidateRiscFirmwareGeneric(e.data.get(), 0, &rec, 64, e.size));
    EXPECT_EQ(9, rec.NewFcFirmware[0]);
    EXPECT_EQ(30u, ValidateRiscFirmwareGeneric(e.data.get(), 0, nullptr, 32, e.size));
    Bytes text = risc(9, 2, 1, 64, "Firmwarx");
    Exact t(text);
    EXPECT_EQ(30u, ValidateRiscFirmwareGeneric(t.data.get(), 0, nullptr, 64, t.size));
    EXPECT_EQ(30u, ValidateRiscFirmwareGeneric(nullptr, 0, nullptr, 64, 0));
    Exact shortened(Bytes(fw.begin(), fw.begin() + 119));
    EXPECT_EQ(30u, ValidateRiscFirmwareGeneric(shortened.data.get(), 0, nullptr, 64, shortened.size));
}

TEST(EdcMpiHeaders, CookieAndSupportedValues)
{
    struct Case {
        const char *name;
        Bytes data;
        bool edc, mpi;
    } cases[] = {
        {"EDC", edc(0x5555BBBBu, {3, 4, 5}, 0x20000008u), true, false},
        {"EDC with the MPI cookie", edc(0x5555AAAAu, {3, 4, 5}, 0x20000008u), false, false},
        {"MPI without a cookie", edc(0, {3, 4, 5}, 0x10000008u), false, true},
        {"wrong version", edc(0x5555BBBBu, {3, 4, 6}, 0x20000008u), false, false},
    };
    for (const Case &c : cases) {
        One one(Comp{0x45, {3, 4, 5}, 0, 0, c.data});
        FlashImageVersionInfo rec = blank_record();
        EXPECT_EQ(c.edc ? 1u : 0u, ValidateEdcFirmwareImage(one.image(), one.region(), &rec, one.size())) << c.name;
        EXPECT_EQ(c.data[17], rec.NewEdcFirmware[0]) << c.name;
        EXPECT_EQ(c.data[19], rec.NewEdcFirmware[2]) << c.name;
        EXPECT_EQ(c.mpi ? 1u : 0u, ValidateMpiFirmwareImage(one.image(), one.region(), &rec, one.size())) << c.name;
        EXPECT_EQ(c.data[18], rec.NewMpiFirmware[1]) << c.name;
    }
}

TEST(Trailers, V9MFixedSizesAndRevisions)
{
    Bytes bl = trailer_comp(0x20000, 0x40400002u, {4, 5, 6});
    struct Case {
        const char *name;
        uint16_t region_rev;
        uint32_t adapter_rev;
        Bytes data;
        uint32_t want;
        bool filed;
    } cases[] = {
        {"any revision", 0, 0x58, bl, 1, true},
        {"revision 0x50: not checked", 0x50, 0x50, Bytes(0x20000, 0), 1, false},
        {"revision 0x58, adapter 0x58", 0x58, 0x58, bl, 1, true},
        {"revision 0x58, adapter 0x58, broken", 0x58, 0x58, Bytes(0x20000, 0), 0, false},
        {"revision 0x58, adapter 0x54: not checked", 0x58, 0x54, Bytes(0x20000, 0), 1, false},
        {"words not summing to 0", 0, 0x58, trailer_comp(0x20000, 0x40400002u, {4, 5, 6}, false), 0, false},
        {"PegTune signature", 0, 0x58, trailer_comp(0x20000, 0x40400001u, {4, 5, 6}), 0, false},
    };
    for (const Case &c : cases) {
        One one(Comp{0x72, {}, 0, c.region_rev, c.data});
        FlashImageVersionInfo rec = blank_record();
        EXPECT_EQ(c.want, ValidateBootloaderImage(one.image(), one.region(), &rec, c.adapter_rev, one.size()))
            << c.name;
        EXPECT_EQ(c.filed ? 4 : 0, rec.NewBootloader[0]) << c.name;
    }
    EXPECT_EQ(1u, ValidateBootloaderImage(nullptr, nullptr, nullptr, 0, 0));
    One pt(Comp{0x73, {}, 0, 0, trailer_comp(0x20000, 0x40400001u, {7, 8, 9})});
    FlashImageVersionInfo rec = blank_record();
    EXPECT_EQ(1u, ValidatePegtuneImage(pt.image(), pt.region(), &rec, 0x58, pt.size()));
    EXPECT_EQ(9, rec.NewPegtune[2]);
    One crb(Comp{0x70, {}, 0, 0, trailer_comp(0x4000, 0x40400000u, {1, 2, 3})});
    EXPECT_EQ(1u, ValidateCRBinitImage(crb.image(), crb.region(), &rec, 0x58, crb.size()));
    EXPECT_EQ(3, rec.NewCrbInit[2]);
    // The fixed 128 KiB must lie in the image: a short component fails.
    One shortened(Comp{0x72, {}, 0, 0, Bytes(bl.begin(), bl.begin() + 0x1000)});
    EXPECT_EQ(0u, ValidateBootloaderImage(shortened.image(), shortened.region(), &rec, 0x58, shortened.size()));
}

TEST(Trailers, SizedFormsTakeTheRegionsSize)
{
    struct Case {
        uint16_t code;
        uint32_t (*fn)(const void *, const ILT_Region_t *, FlashImageVersionInfo *, uint32_t);
        uint32_t signature;
        size_t field;
    } cases[] = {
        {0x72, ValidateBootloaderImageGeneric, 0x40400002u, offsetof(FlashImageVersionInfo, NewBootloader)},
        {0x73, ValidatePegtuneImageGeneric, 0x40400001u, offsetof(FlashImageVersionInfo, NewPegtune)},
        {0x70, ValidateCRBinitImageGeneric, 0x40400000u, offsetof(FlashImageVersionInfo, NewCrbInit)},
    };
    for (const Case &c : cases) {
        One good(Comp{c.code, {}, 0, 0, trailer_comp(0x400, c.signature, {1, 2, 3})});
        FlashImageVersionInfo rec = blank_record();
        EXPECT_EQ(1u, c.fn(good.image(), good.region(), &rec, good.size())) << c.code;
        EXPECT_EQ(0, memcmp(reinterpret_cast<uint8_t *>(&rec) + c.field, "\x01\x02\x03", 3)) << c.code;
        One sum(Comp{c.code, {}, 0, 0, trailer_comp(0x400, c.signature, {1, 2, 3}, false)});
        EXPECT_EQ(0u, c.fn(sum.image(), sum.region(), &rec, sum.size())) << c.code;
        One wrong(Comp{c.code, {}, 0, 0, trailer_comp(0x400, c.signature + 7, {1, 2, 3})});
        EXPECT_EQ(0u, c.fn(wrong.image(), wrong.region(), &rec, wrong.size())) << c.code;
        EXPECT_EQ(0u, c.fn(good.image(), nullptr, &rec, good.size())) << c.code;
        One tiny(Comp{c.code, {}, 0, 0, Bytes(16, 0)});
        EXPECT_EQ(0u, c.fn(tiny.image(), tiny.region(), &rec, tiny.size())) << c.code;
    }
}

TEST(Trailers, AdapterCrbInitVersion)
{
    CnaImageVersions rec;
    memset(&rec, 0, sizeof(rec));
    Bytes good = trailer_comp(0x4000, 0x40400000u, {5, 6, 7});
    Exact g(good);
    EXPECT_EQ(0u, GetAdapterCRBinitVersion(g.data.get(), &rec, 0, g.size));
    EXPECT_EQ(0, memcmp(rec.ExistingCrbInit, "\x05\x06\x07", 3));
    memset(&rec, 0, sizeof(rec));
    Exact bad(trailer_comp(0x4000, 0x40400000u, {5, 6, 7}, false));
    EXPECT_EQ(22u, GetAdapterCRBinitVersion(bad.data.get(), &rec, 0, bad.size));
    EXPECT_EQ(0, rec.ExistingCrbInit[0]);
    Exact shortened(Bytes(good.begin(), good.begin() + 0x3FF0));
    EXPECT_EQ(22u, GetAdapterCRBinitVersion(shortened.data.get(), &rec, 0, shortened.size));
}

TEST(NicFirmware, SignatureLengthAndSum)
{
    FlashImageVersionInfo rec = blank_record();
    One good(Comp{0x97, {}, 0, 0, nic_fw({2, 3, 4})});
    EXPECT_EQ(1u, ValidateNicFirmwareImage(good.image(), good.region(), &rec, good.size()));
    EXPECT_EQ(0, memcmp(rec.NewNicFirmware, "\x02\x03\x04", 3));
    EXPECT_EQ(1u, ValidateV9MFirmwareImage(good.image(), good.region(), &rec, 0x58, good.size()));
    Bytes broken = nic_fw({2, 3, 4});
    broken[40] ^= 1;
    One bad(Comp{0x97, {}, 0, 0, broken});
    EXPECT_EQ(0u, ValidateNicFirmwareImage(bad.image(), bad.region(), &rec, bad.size()));
    // A length beyond the component fails; a shorter one sums what it covers.
    One longer(Comp{0x97, {}, 0, 0, nic_fw({2, 3, 4}, 256, 4096)});
    EXPECT_EQ(0u, ValidateNicFirmwareImage(longer.image(), longer.region(), &rec, longer.size()));
    EXPECT_EQ(0u, ValidateNicFirmwareImage(good.image(), nullptr, &rec, good.size()));
}

TEST(NicFirmware, V9MRevisionRules)
{
    Bytes zero(256, 0); // would fail any check
    struct Case {
        uint16_t code, r, a;
        uint32_t want;
    } cases[] = {
        {0x74, 0x54, 0x58, 1}, // not for this adapter
        {0x74, 0x58, 0x58, 0}, // checked
        {0x97, 0x58, 0x58, 0}, {0x97, 0x58, 0x60, 1}, {0x97, 0x58, 0x40, 1}, // adapter below 0x54
        {0x97, 0, 0x40, 0},    {0x81, 0x58, 0x58, 1},
    };
    for (const Case &c : cases) {
        One one(Comp{c.code, {}, 0, c.r, zero});
        FlashImageVersionInfo rec = blank_record();
        EXPECT_EQ(c.want, ValidateV9MFirmwareImage(one.image(), one.region(), &rec, c.a, one.size()))
            << std::hex << c.code << " " << c.r << " " << c.a;
    }
    EXPECT_EQ(0u, ValidateV9MFirmwareImage(nullptr, nullptr, nullptr, 0x58, 0));
}

TEST(MpiConfig, ChecksumOverTheFirst1280Bytes)
{
    FlashImageVersionInfo rec = blank_record();
    One good(Comp{0x41, {1, 2, 3}, 0, 0, mpi_cfg({1, 2, 3})});
    EXPECT_EQ(1u, ValidateMpiConfigParamImage(good.image(), good.region(), &rec, good.size()));
    EXPECT_EQ(0, memcmp(rec.NewMpiCfgParams, "\x01\x02\x03", 3));
    // Bytes past 1280 are not covered.
    Bytes tail = mpi_cfg({1, 2, 3});
    tail[1500] ^= 0xFF;
    One after(Comp{0x41, {}, 0, 0, tail});
    EXPECT_EQ(1u, ValidateMpiConfigParamImage(after.image(), after.region(), &rec, after.size()));
    Bytes inside = mpi_cfg({1, 2, 3});
    inside[1000] ^= 0xFF;
    One broken(Comp{0x41, {}, 0, 0, inside});
    EXPECT_EQ(0u, ValidateMpiConfigParamImage(broken.image(), broken.region(), &rec, broken.size()));
    One sig(Comp{0x41, {}, 0, 0, mpi_cfg({1, 2, 3}, 2048, 0x5555BBBBu)});
    EXPECT_EQ(0u, ValidateMpiConfigParamImage(sig.image(), sig.region(), &rec, sig.size()));
    // A block shorter than 1280 bytes is summed as zero-filled.
    One small(Comp{0x41, {}, 0, 0, mpi_cfg({1, 2, 3}, 64)});
    EXPECT_EQ(1u, ValidateMpiConfigParamImage(small.image(), small.region(), &rec, small.size()));
    // Larger than the 64 KiB block: refused without a copy.
    One big(Comp{0x41, {}, 0, 0, mpi_cfg({1, 2, 3}, 0x10004)});
    EXPECT_EQ(0u, ValidateMpiConfigParamImage(big.image(), big.region(), &rec, big.size()));
}

TEST(ComponentCopy, BoundedByImageAndDestination)
{
    Bytes data(100, 0x77);
    One one(Comp{0x41, {}, 0, 0, data});
    uint8_t dst[128];
    memset(dst, 0, sizeof(dst));
    EXPECT_EQ(0u, GetSpecificImageComponentInBuffer(dst, one.image(), one.region(), one.size(), sizeof(dst)));
    EXPECT_EQ(0x77, dst[99]);
    EXPECT_EQ(0, dst[100]);
    EXPECT_EQ(CORE_FAIL, GetSpecificImageComponentInBuffer(dst, one.image(), one.region(), one.size(), 99));
    EXPECT_EQ(CORE_FAIL, GetSpecificImageComponentInBuffer(dst, one.image(), nullptr, one.size(), 128));
    uint32_t end = get16(&one.bytes[Image::entry_at(0) + 6]) + 100; // the component's last byte is end - 1
    EXPECT_EQ(0u, GetSpecificImageComponentInBuffer(dst, one.image(), one.region(), end, 128));
    EXPECT_EQ(CORE_FAIL, GetSpecificImageComponentInBuffer(dst, one.image(), one.region(), end - 1, 128));
}

// Components whose entries point outside the image are refused before a
// read (ASan watches the exact-size buffers).
TEST(ComponentBounds, OutsideTheImageIsInvalid)
{
    struct Case {
        uint16_t code;
        int64_t offset, size;
    } spans[] = {
        {0, 0x7FFFFFF0, 0x100},  // offset far beyond
        {0, 64, 0x7FFFFFF0},     // size far beyond
        {0, 0xFFFFFFFF, 0xFFFF}, // wraps in 32 bits
        {0, 64, 119},            // shorter than any header it must hold (RISC)
    };
    for (const Case &c : spans) {
        auto check = [&](uint16_t code, auto fn) {
            Image img;
            img.comps = {Comp{code, {}, 0, 0, {}, c.offset, c.size}};
            Bytes b = img.build();
            b.resize(b.size() + 256, 0x33);
            Exact e(b);
            const ILT_Region_t *r = reinterpret_cast<const ILT_Region_t *>(e.data.get() + 32);
            return fn(e.data.get(), r, e.size);
        };
        FlashImageVersionInfo rec = blank_record();
        FlashImageVersionInfo *p = &rec;
        EXPECT_EQ(0u, check(0x01, [&](const void *i, const ILT_Region_t *r, uint32_t s) {
                      return ValidateRiscFirmwareImage(i, r, p, s);
                  }));
        EXPECT_EQ(0u, check(0x45, [&](const void *i, const ILT_Region_t *r, uint32_t s) {
                      return ValidateEdcFirmwareImage(i, r, p, s) | ValidateMpiFirmwareImage(i, r, p, s);
                  }));
        EXPECT_EQ(0u, check(0x72, [&](const void *i, const ILT_Region_t *r, uint32_t s) {
                      return ValidateBootloaderImageGeneric(i, r, p, s) | ValidatePegtuneImageGeneric(i, r, p, s) |
                             ValidateCRBinitImageGeneric(i, r, p, s) | ValidateBootloaderImage(i, r, p, 0, s) |
                             ValidatePegtuneImage(i, r, p, 0, s) | ValidateCRBinitImage(i, r, p, 0, s);
                  }));
        EXPECT_EQ(0u, check(0x97, [&](const void *i, const ILT_Region_t *r, uint32_t s) {
                      return ValidateNicFirmwareImage(i, r, p, s) | ValidateV9MFirmwareImage(i, r, p, 0, s) |
                             ValidateMpiConfigParamImage(i, r, p, s);
                  }));
    }
}

} // namespace
