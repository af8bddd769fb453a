// Image-status record accessors, the 32-bit checksums, the NVRAM tests and
// the image helpers: word sums, the layout table locator and the
// image-status header helpers.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "flashimage/flashimage.h"

namespace {

// A 16-byte record with its checksum made right.
ImageStatusRecord make(uint8_t flags, uint16_t gen, uint32_t sig, uint8_t bitmap = 0, uint8_t tool = 0)
{
    ImageStatusRecord r;
    memset(&r, 0, sizeof r);
    uint8_t *b = reinterpret_cast<uint8_t *>(&r);
    b[0] = flags;
    b[1] = (uint8_t)gen;
    b[2] = (uint8_t)(gen >> 8);
    b[3] = 0x02;
    b[4] = 0x01;
    b[5] = bitmap;
    b[6] = 0xA5;
    b[7] = tool;
    memcpy(b + 12, &sig, 4);
    CoreCalculateChecksum32(b, 16, 8);
    return r;
}

uint8_t *bytes(ImageStatusRecord &r) { return reinterpret_cast<uint8_t *>(&r); }

CoreDevice *device()
{
    static CoreDevice d;
    return &d;
}

} // namespace

TEST(ImageStatusRecordTest, AccessorsReadTheirFieldsAndNullGivesZero)
{
    ImageStatusRecord r = make(0x81, 0x1234, IMAGE_STATUS_SIGNATURE_AUX, 0x12, 7);
    EXPECT_EQ(CoreGetImageStatusSignature(&r), IMAGE_STATUS_SIGNATURE_AUX);
    EXPECT_EQ(CoreGetImageStatusMask(&r), 1u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(&r), 0x1234);
    EXPECT_EQ(CoreGetImageStatusVersion(&r), 0x0102);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(&r), 0x12);
    EXPECT_EQ(CoreGetImageStatusToolId(&r), 7);
    uint32_t cks;
    memcpy(&cks, bytes(r) + 8, 4);
    EXPECT_EQ(CoreGetImageStatusCheckSum(&r), cks);

    EXPECT_EQ(CoreGetImageStatusSignature(nullptr), 0u);
    EXPECT_EQ(CoreGetImageStatusMask(nullptr), 0u);
    EXPECT_EQ(CoreGetImageStatusGenerationNumber(nullptr), 0);
    EXPECT_EQ(CoreGetImageStatusVersion(nullptr), 0);
    EXPECT_EQ(CoreGetImageStatusComponentsBitMap(nullptr), 0);
    EXPECT_EQ(CoreGetImageStatusToolId(nullptr), 0);
    EXPECT_EQ(CoreGetImageStatusCheckSum(nullptr), 0u);
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(nullptr, 1), 0u);
}

TEST(ImageStatusRecordTest, AuxBitmapBitNumberWrapsAtThirtyTwo)
{
    ImageStatusRecord r = make(1, 1, IMAGE_STATUS_SIGNATURE_AUX, 0x12);
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(&r, 1), 1u);
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(&r, 0), 0u);
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(&r, 4), 1u);
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(&r, 33), 1u); // bit 1
    EXPECT_EQ(CoreGetAuxImageStatusComponentsBitMap(&r, 20), 0u); // beyond the byte
}

TEST(ImageStatusRecordTest, ValidityNeedsTheSignatureAndAZeroSum)
{
    ImageStatusRecord k27 = make(1, 5, IMAGE_STATUS_SIGNATURE_K27);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&k27, IMAGE_STATUS_SIGNATURE_K27), 1u);
    // A right sum under another kind's signature.
    ImageStatusRecord k25 = make(1, 5, IMAGE_STATUS_SIGNATURE_K25);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&k25, IMAGE_STATUS_SIGNATURE_K27), 0u);
    // Erased flash is valid under none.
    ImageStatusRecord blank;
    memset(&blank, 0xFF, sizeof blank);
    for (uint32_t sig : {IMAGE_STATUS_SIGNATURE_K25, IMAGE_STATUS_SIGNATURE_K27, IMAGE_STATUS_SIGNATURE_AUX})
        EXPECT_EQ(CoreIsImageStatusRegionValid(&blank, sig), 0u) << std::hex << sig;
    // A changed byte breaks the sum.
    bytes(k27)[1] ^= 1;
    EXPECT_EQ(CoreIsImageStatusRegionValid(&k27, IMAGE_STATUS_SIGNATURE_K27), 0u);
    EXPECT_EQ(CoreIsImageStatusRegionValid(nullptr, IMAGE_STATUS_SIGNATURE_K27), 0u);
}

TEST(Checksum32Test, StaleChecksumDoesNotMatterAndSizeZeroStoresZero)
{
    ImageStatusRecord r = make(1, 9, IMAGE_STATUS_SIGNATURE_K25);
    uint32_t right;
    memcpy(&right, bytes(r) + 8, 4);
    memset(bytes(r) + 8, 0x5A, 4); // stale
    EXPECT_EQ(CoreCalculateChecksum32(bytes(r), 16, 8), right);
    EXPECT_EQ(CoreValidateChecksum32(bytes(r), 16), 0u);
    bytes(r)[0] ^= 2;
    EXPECT_EQ(CoreValidateChecksum32(bytes(r), 16), 0xFFFFFFFFu);

    uint8_t buf[8];
    memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(CoreCalculateChecksum32(buf, 0, 4), 0u);
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[7], 0);
    EXPECT_EQ(buf[3], 0xEE);
}

TEST(NvramImageTest, SignatureAndChecksumTests)
{
    std::vector<uint8_t> img(512, 0);
    memcpy(img.data(), "KZP ", 4);
    img[20] = 0x21;
    CoreCalculateChecksum32(img.data(), 512, 508);
    EXPECT_EQ(CoreIsValidNvram(device(), img.data(), 512), 1u);
    // A word sum of 1.
    img[100] = 1;
    EXPECT_EQ(CoreIsValidNvramSignature(device(), img.data(), 512), 1u);
    EXPECT_EQ(CoreIsValidNvram(device(), img.data(), 512), 0u);
    img[100] = 0;
    img[0] = 'I';
    EXPECT_EQ(CoreIsValidNvramSignature(device(), img.data(), 512), 0u);
    EXPECT_EQ(CoreIsValidNvram(device(), img.data(), 512), 0u);
    EXPECT_EQ(CoreIsValidNvramSignature(nullptr, img.data(), 512), 0u);
    EXPECT_EQ(CoreIsValidNvram(device(), nullptr, 512), 0u);
}

TEST(ImageHelpersTest, WordSums)
{
    const uint8_t w16[] = {0x01, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(HLPR_Sum16(w16, 2), 0);
    EXPECT_EQ(CalculateChksum(w16, 2) & 0xFFFFu, 0u);
    const uint8_t one[] = {0x34, 0x12};
    EXPECT_EQ(CalculateChksum(one, 1) & 0xFFFFu, 0xEDCCu);
    EXPECT_EQ(HLPR_Sum16(one, 0), 0);

    const uint8_t w32[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(HLPR_Sum32(w32, 2), 0u);
    EXPECT_EQ(HLPR_Sum32(w32, 1), 1u);
    EXPECT_EQ(HLPR_Sum32(w32, 0), 0u);
}

TEST(ImageHelpersTest, BytesWordsAndBigEndian)
{
    EXPECT_EQ(HLPR_GetDoubleWord(0x1000, 0x003F), 0x3F1000u);
    EXPECT_EQ(HLPR_GetByte0(0x11223344u), 0x44u);
    EXPECT_EQ(HLPR_GetByte1(0x11223344u), 0x33u);
    EXPECT_EQ(HLPR_GetByte2(0x11223344u), 0x22u);
    EXPECT_EQ(HLPR_GetByte3(0x11223344u), 0x11u);
    const uint8_t be[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(HLPR_BEndian4(be), 0x12345678u);
}

namespace {

// A locator: signature, table offset, a free word and its checksum word.
std::vector<uint8_t> locator(const char *sig, uint32_t offset)
{
    std::vector<uint8_t> l(16, 0);
    memcpy(l.data(), sig, 4);
    l[4] = (uint8_t)offset;
    l[5] = (uint8_t)(offset >> 8);
    l[6] = (uint8_t)(offset >> 16);
    l[7] = (uint8_t)(offset >> 24);
    l[8] = 0x33;
    uint32_t c = CalculateChksum(l.data(), 8);
    l[14] = (uint8_t)c;
    l[15] = (uint8_t)(c >> 8);
    return l;
}

} // namespace

TEST(ImageHelpersTest, LayoutTableLocator)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> loc;
        uint32_t plain, v9m;
    } cases[] = {
        {"upper case", locator("ZFLT", 0x3F2000), 1, 1},
        {"lower case with a low offset byte", locator("zflt", 0x3F2001), 1, 1},
        {"V9M refused offset", locator("ZFLT", 0x3F1000), 1, 0},
        {"other signature", locator("ZFLX", 0x3F2000), 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(ValidateFLTLocator(c.loc.data()), c.plain) << c.name;
        EXPECT_EQ(ValidateV9MFLTLocator(c.loc.data()), c.v9m) << c.name;
    }
    std::vector<uint8_t> bad = locator("ZFLT", 0x3F2000);
    bad[10] ^= 1;
    EXPECT_EQ(ValidateFLTLocator(bad.data()), 0u);
    EXPECT_EQ(ValidateV9MFLTLocator(bad.data()), 0u);
}

TEST(ImageHelpersTest, ResetImageStatusHeader)
{
    ImageStatusRecord r = make(0x80, 0x0307, 0x12345678);
    ImageStatusRecord *p = &r;
    resetImageStatusHeader(&p, 2);
    EXPECT_EQ(bytes(r)[0], 0x80);
    EXPECT_EQ(bytes(r)[1], 0x07);
    EXPECT_EQ(CoreGetImageStatusSignature(&r), 0xFACEFADEu);
    const uint8_t sig[] = {0xDE, 0xFA, 0xCE, 0xFA};
    EXPECT_EQ(memcmp(bytes(r) + 12, sig, 4), 0);
    EXPECT_EQ(CoreValidateChecksum32(bytes(r), 16), 0u);

    resetImageStatusHeader(&p, 1);
    EXPECT_EQ(bytes(r)[0], 1);
    EXPECT_EQ(bytes(r)[1], 1);
    EXPECT_EQ(bytes(r)[2], 0x03);
    EXPECT_EQ(CoreIsImageStatusRegionValid(&r, IMAGE_STATUS_SIGNATURE_K25), 1u);

    ImageStatusRecord *none = nullptr;
    resetImageStatusHeader(&none, 1); // nothing to do
    resetImageStatusHeader(nullptr, 1);
}

TEST(ImageHelpersTest, HeaderCopyAndAuxBitmap)
{
    ImageStatusRecord src = make(1, 2, IMAGE_STATUS_SIGNATURE_AUX, 0x05);
    ImageStatusRecord dst;
    memset(&dst, 0, sizeof dst);
    getImageStatusHeader(&dst, &src);
    EXPECT_EQ(memcmp(&dst, &src, 16), 0);
    getImageStatusHeader(nullptr, &src);
    getImageStatusHeader(&dst, nullptr);

    EXPECT_EQ(getAuxImageStatusBitMap(&src), 0x05);
    EXPECT_EQ(getAuxImageStatusBitMap(nullptr), 0);
    EXPECT_EQ(getAuxiliaryComponentBitmapMask(&src, 2), 1u);
    EXPECT_EQ(getAuxiliaryComponentBitmapMask(&src, 1), 0u);
    EXPECT_EQ(getAuxiliaryComponentBitmapMask(&src, 8), 0xFFFFFFFFu);
    EXPECT_EQ(getAuxiliaryComponentBitmapMask(&src, 0x102), 1u); // low 8 bits
    EXPECT_EQ(getAuxiliaryComponentBitmapMask(nullptr, 2), 0u);
}

TEST(ImageHelpersTest, ValidateImageStatusChecksumRepairs)
{
    ImageStatusRecord r = make(1, 3, IMAGE_STATUS_SIGNATURE_K27);
    uint32_t right = CoreGetImageStatusCheckSum(&r);
    EXPECT_EQ(validateImageStatusChecksum(bytes(r), 16, 8), 0u);
    memset(bytes(r) + 8, 0, 4);
    EXPECT_EQ(validateImageStatusChecksum(bytes(r), 16, 8), right);
    EXPECT_EQ(CoreGetImageStatusCheckSum(&r), right);
    EXPECT_EQ(validateImageStatusChecksum(bytes(r), 16, 8), 0u);
    // A checksum word outside the buffer is refused, the buffer untouched.
    ImageStatusRecord before = r;
    EXPECT_EQ(validateImageStatusChecksum(bytes(r), 16, 14), 0xFFFFFFFFu);
    EXPECT_EQ(memcmp(&r, &before, 16), 0);
}
