// The configuration-area updates of the converged adapters: the image
// builders that lay a text file over an area read from flash (feature
// configuration, user information, active and default configuration),
// check its subsystem ids and signature and seal it with its checksum,
// and the update of one adapter that reads, rebuilds and writes the area.
#include <stdio.h>
#include <string.h>

#include <mutex>

#include "../core/reqfile.h"
#include "cfgarea.h"
#include "mfg_internal.h"
#include "nvram_image.h"

namespace {

const uint32_t kFeatureSignature = 0x47434647u;
const uint32_t kUserInfoSignature = 0x5A5A5A5Au;
const uint32_t kActiveCfgSignature = 0xFADEFADEu;
// Bytes written back by the updates of a fixed size.
const uint32_t kFeatureWriteSize = 0x10000u;
const uint32_t kUserInfoWriteSize = 3072u;

const uint32_t kPometDrune = MfgChips(21, 24, 26);
const uint32_t kPomet = MfgChips(21, 24);
const uint32_t kDrune = MfgChips(26);
const uint32_t kV9M = MfgChips(16, 17, 18);

bool in(uint32_t kinds, uint32_t kind) { return kind < 32 && ((kinds >> kind) & 1u) != 0; }

// Up to `n` bytes little-endian; missing bytes count as 0.
uint32_t le(const uint8_t *bytes, uint32_t count, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < n && i < count; i++)
        v |= (uint32_t)bytes[i] << (8 * i);
    return v;
}

// The area image being built: its bound, the running byte offset and the
// byte a bit field left incomplete.
struct Image {
    uint8_t *data;
    uint32_t size;
    uint32_t offset = 0;
    uint8_t carry = 0;
    int32_t carry_bits = 0;

    // A word of the image; bytes past its end count as 0.
    uint32_t word(uint32_t at, uint32_t n) const
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; i++)
            if (at + i < size)
                v |= (uint32_t)data[at + i] << (8 * i);
        return v;
    }
};

// The 32-bit checksum at `at`: the two's complement of the sum of the
// words starting below `limit`, the checksum counted as 0. False when the
// checksum would not fit in the image.
bool seal32(Image &img, uint32_t at, uint32_t limit)
{
    if ((uint64_t)at + 4 > img.size)
        return false;
    memset(img.data + at, 0, 4);
    uint32_t sum = 0;
    for (uint32_t off = 0; off < limit; off += 4)
        sum += img.word(off, 4);
    uint32_t cks = 0u - sum;
    for (uint32_t i = 0; i < 4; i++)
        img.data[at + i] = (uint8_t)(cks >> (8 * i));
    WEXOLogMessage(CORE_MSG_DEBUG, "Checksum 0x%x stored at %u", cks, at);
    return true;
}

// The 16-bit record checksum that ends at `end`: the 16-bit words below
// it sum to 0 with it.
void seal16(Image &img, uint32_t end)
{
    uint32_t sum = 0;
    for (uint32_t off = 0; off < end; off += 2)
        sum += img.word(off, 2);
    uint16_t cks = (uint16_t)(0u - sum);
    img.data[end - 2] = (uint8_t)(cks & 0xFF);
    img.data[end - 1] = (uint8_t)(cks >> 8);
    WEXOLogMessage(CORE_MSG_DEBUG, "Record checksum 0x%x stored at %u", cks, end - 2);
}

// Opens the file and measures it in chunks of the image size: 0, or 1,
// 2, 13 or 115.
uint32_t open_measured(const char *path, uint32_t size, FILE **out)
{
    *out = nullptr;
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return CFGA_ERR_OPEN;
    uint8_t *scratch = static_cast<uint8_t *>(CoreZMalloc(size));
    if (scratch == nullptr) {
        fclose(f);
        return CFGA_ERR_NO_MEMORY;
    }
    uint64_t total = 0;
    for (;;) {
        size_t n = fread(scratch, 1, size, f);
        total += n;
        if (n < size)
            break;
    }
    CoreFree(scratch);
    if (ferror(f) != 0) {
        fclose(f);
        return CFGA_ERR_READ;
    }
    if (total == 0) {
        fclose(f);
        return CFGA_ERR_EMPTY;
    }
    rewind(f);
    *out = f;
    return 0;
}

// One pass over the lines of a file: text entries and number entries are
// laid over the image at the running offset; the area's builder checks a
// number entry before it is written and looks at every line after.
class AreaBuilder {
public:
    AreaBuilder(const char *who, const CoreDevice *dev, uint8_t *image, uint32_t size, uint16_t (*parse)(char *))
        : who_(who), dev_(dev), img_{image, size}, parse_(parse)
    {
    }
    virtual ~AreaBuilder() = default;

    uint32_t build(const char *path);

protected:
    // A number entry's bytes before they are written (they may be
    // changed); nonzero ends the update.
    virtual uint32_t number(uint16_t, uint8_t *, uint32_t) { return 0; }
    // After a text, number or unknown line; nonzero ends the update.
    virtual uint32_t after(uint16_t, uint16_t, const uint8_t *, uint32_t) { return 0; }
    // After the last line.
    virtual uint32_t finish() = 0;

    uint32_t kind() const { return CoreGetKZPType(dev_); }
    uint16_t ssvid() const { return (uint16_t)core_nvram_image_value(dev_, CoreImage::Current, 127); }
    uint16_t ssdid() const { return (uint16_t)core_nvram_image_value(dev_, CoreImage::Current, 128); }

    const char *who_;
    const CoreDevice *dev_;
    Image img_;
    bool skip_text_ = false;

private:
    uint32_t lines(FILE *f);
    uint32_t text_entry(const char *line, uint16_t index, uint16_t keyword);
    uint32_t number_entry(const char *line, uint16_t index, uint16_t keyword);

    uint16_t (*parse_)(char *);
};

// The tokenizer's state is process-wide: one file is read at a time. Taken
// last, under any other lock.
std::mutex &tokenizer_lock()
{
    static std::mutex m;
    return m;
}

uint32_t AreaBuilder::build(const char *path)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", who_);
    if (dev_ == nullptr)
        return CFGA_ERR_NO_DEVICE;
    std::lock_guard<std::mutex> hold(tokenizer_lock());
    FILE *f = nullptr;
    uint32_t rc = open_measured(path, img_.size, &f);
    if (rc == 0) {
        rc = lines(f);
        if (rc == 0 && ferror(f) != 0)
            rc = CFGA_ERR_READ;
        if (rc == 0)
            rc = finish();
        fclose(f);
    }
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: returns %u", who_, rc);
    return rc;
}

uint32_t AreaBuilder::lines(FILE *f)
{
    char line[100];
    while (fgets(line, sizeof line, f) != nullptr) {
        uint16_t index = parse_(line);
        uint16_t type = getFeatureCfgDataType();
        if ((type & CFGA_SKIP) != 0)
            continue;
        uint16_t keyword = (uint16_t)(type & ~(CFGA_SKIP | CFGA_TEXT | CFGA_NUMBER));
        uint32_t rc = 0;
        if ((type & CFGA_TEXT) != 0) {
            if (skip_text_)
                continue;
            rc = text_entry(line, index, keyword);
        } else if ((type & CFGA_NUMBER) != 0) {
            rc = number_entry(line, index, keyword);
        } else {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: unknown entry skipped: %s", who_, line);
            rc = after(keyword, 0, nullptr, 0);
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

uint32_t AreaBuilder::text_entry(const char *line, uint16_t index, uint16_t keyword)
{
    // A text between the bits of one byte would move the bit field.
    if (img_.carry_bits > 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: text entry inside an incomplete byte", who_);
        return CFGA_ERR_INVALID;
    }
    uint32_t size = getFeatureCfgDataCharSize(line, index);
    if (size <= 0x7FFFFFFEu) {
        if (size > img_.size - img_.offset) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: text entry of %u bytes passes the area's end", who_, size);
            return CFGA_ERR_INVALID;
        }
        uint8_t scratch[512] = {0};
        if (size <= sizeof scratch) {
            getFeatureCfgDataChar(line, size, scratch);
            memcpy(img_.data + img_.offset, scratch, size);
        } else {
            memset(img_.data + img_.offset, 0, size);
        }
        img_.offset += size;
    }
    return after(keyword, CFGA_TEXT, nullptr, 0);
}

uint32_t AreaBuilder::number_entry(const char *line, uint16_t index, uint16_t keyword)
{
    uint32_t width = getFeatureCfgDataNumSize(line, index);
    int32_t n = getFeatureCfgDataNumBufSize(line, width, img_.carry, img_.carry_bits);
    if (n <= 0)
        return CFGA_ERR_INVALID;
    uint8_t bytes[sizeof fcarearesbuf];
    getFeatureCfgDataNum(bytes);
    uint32_t count = (uint32_t)n;
    img_.carry_bits = getFeatureCfgDataNumBufUsed();
    if (img_.carry_bits > 0)
        img_.carry = bytes[--count];
    else
        img_.carry = 0;
    if (count > img_.size - img_.offset) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: entry of %u bytes at %u passes the area's end", who_, count, img_.offset);
        return CFGA_ERR_INVALID;
    }
    uint32_t rc = number(keyword, bytes, count);
    if (rc != 0)
        return rc;
    memcpy(img_.data + img_.offset, bytes, count);
    img_.offset += count;
    return after(keyword, CFGA_NUMBER, bytes, count);
}

// The check of a signature value.
using SignatureTest = uint32_t (*)(uint32_t);

// The result after the last line: 0 when a signature passed, or when the
// signature copy passes on a chip kind of `again`; else 35.
uint32_t signature_result(const char *who, bool passed, const uint8_t *copy, uint32_t again, uint32_t kind,
                          SignatureTest valid)
{
    if (passed)
        return 0;
    if (in(again, kind) && valid(le(copy, 4, 4)) != 0) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: Alternate file signature OK", who);
        return 0;
    }
    return CFGA_ERR_SIGNATURE;
}

// The Pomet and Drune builders of the feature configuration and the user
// information: a signature entry tested on those chip kinds, a 32-bit
// checksum over the words below the offset, stored where the checksum
// entry stands (or at a fixed place without one).
class SignedBuilder : public AreaBuilder {
protected:
    SignedBuilder(const char *who, const CoreDevice *dev, uint8_t *image, uint32_t size, uint16_t (*parse)(char *),
                  SignatureTest valid, uint32_t again, uint32_t checksum_at)
        : AreaBuilder(who, dev, image, size, parse), valid_(valid), again_(again), checksum_at_(checksum_at)
    {
    }

    // The subsystem id checks of the area.
    virtual uint32_t ids(uint16_t keyword, uint8_t *bytes, uint32_t count) = 0;

    uint32_t number(uint16_t keyword, uint8_t *bytes, uint32_t count) override
    {
        switch (keyword) {
        case CFGA_KW_SSVID:
        case CFGA_KW_SSDID:
            return ids(keyword, bytes, count);
        case CFGA_KW_SIGNATURE:
            memset(sig_, 0, sizeof sig_);
            memcpy(sig_, bytes, count < 4 ? count : 4);
            if (!sig_ok_ && in(kPometDrune, kind()))
                sig_ok_ = valid_(le(sig_, 4, 4)) != 0;
            return 0;
        case CFGA_KW_CHECKSUM:
            checksum_at_ = img_.offset;
            return 0;
        default:
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: field 0x%x value 0x%x", who_, keyword, le(bytes, count, 4));
            return 0;
        }
    }

    uint32_t finish() override
    {
        if (!seal32(img_, checksum_at_, img_.offset))
            return CFGA_ERR_INVALID;
        return signature_result(who_, sig_ok_, sig_, again_, kind(), valid_);
    }

private:
    SignatureTest valid_;
    uint32_t again_;
    uint32_t checksum_at_;
    uint8_t sig_[4] = {0};
    bool sig_ok_ = false;
};

class FeatureBuilder : public SignedBuilder {
public:
    FeatureBuilder(const CoreDevice *dev, uint8_t *image, uint32_t size, uint32_t region)
        : SignedBuilder("updateFeatureCfgBuffer", dev, image, size, parseFeatureCfgDataType, isPometFeatureCfgSignature,
                        MfgChips(21, 24, 25, 27), 0),
          region_(region)
    {
    }

protected:
    // A differing vendor id is acted on at a device id entry after it.
    uint32_t ids(uint16_t keyword, uint8_t *bytes, uint32_t count) override
    {
        uint32_t v = le(bytes, count, 2);
        if (keyword == CFGA_KW_SSVID) {
            WEXOLogMessage(CORE_MSG_DEBUG, "%s: ssvid=0x%x adapter 0x%x", who_, v, ssvid());
            if (v != ssvid()) {
                vendor_mismatch_ = true;
                if (region_ == 19 || region_ == 43)
                    return CFGA_ERR_SUBSYS_ID;
            }
            return 0;
        }
        uint16_t own = ssdid();
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: ssdid=0x%x adapter 0x%x", who_, v, own);
        if (v != own) {
            if (v != 0 || !in(kPometDrune, kind()))
                return CFGA_ERR_SUBSYS_ID;
            for (uint32_t i = 0; i < count; i++)
                bytes[i] = i == 0 ? (uint8_t)(own & 0xFF) : (uint8_t)(own >> 8);
        }
        return vendor_mismatch_ ? CFGA_ERR_SUBSYS_ID : 0;
    }

private:
    uint32_t region_;
    bool vendor_mismatch_ = false;
};

class UserInfoBuilder : public SignedBuilder {
public:
    UserInfoBuilder(const CoreDevice *dev, uint8_t *image, uint32_t size)
        : SignedBuilder("updateUserInfoBuffer", dev, image, size, parseUserInfoDataType, isPometUserInfoAreaSignature,
                        kPometDrune, 4)
    {
    }

protected:
    // Either id: the adapter's, or 0 on a Pomet or Drune adapter.
    uint32_t ids(uint16_t keyword, uint8_t *bytes, uint32_t count) override
    {
        uint32_t v = le(bytes, count, 2);
        uint16_t own = keyword == CFGA_KW_SSVID ? ssvid() : ssdid();
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: id 0x%x adapter 0x%x", who_, v, own);
        if (v == own || (v == 0 && in(kPometDrune, kind())))
            return 0;
        return CFGA_ERR_SUBSYS_ID;
    }
};

// The V9M form writes number entries only and checks nothing; its sum
// leaves out the last word.
class UserInfoV9MBuilder : public AreaBuilder {
public:
    UserInfoV9MBuilder(const CoreDevice *dev, uint8_t *image, uint32_t size)
        : AreaBuilder("updateUserInfoBufferForV9M", dev, image, size, parseUserInfoDataType)
    {
        skip_text_ = true;
    }

protected:
    uint32_t number(uint16_t keyword, uint8_t *, uint32_t) override
    {
        if (keyword == CFGA_KW_CHECKSUM)
            checksum_at_ = img_.offset;
        return 0;
    }

    uint32_t finish() override
    {
        uint32_t limit = img_.offset > 4 ? img_.offset - 4 : 0;
        return seal32(img_, checksum_at_, limit) ? 0 : CFGA_ERR_INVALID;
    }

private:
    uint32_t checksum_at_ = 0;
};

// Records of a signature, fields and a 16-bit checksum, laid end to end;
// a record's checksum is sealed when the next signature is met.
class ActiveCfgBuilder : public AreaBuilder {
public:
    ActiveCfgBuilder(const char *who, const CoreDevice *dev, uint8_t *image, uint32_t size, uint32_t first,
                     uint32_t again)
        : AreaBuilder(who, dev, image, size, parseActiveCfgDataType), first_(first), again_(again)
    {
    }

protected:
    uint32_t number(uint16_t keyword, uint8_t *bytes, uint32_t count) override
    {
        if (img_.offset < 4 && count > 0)
            copy_[img_.offset] = bytes[count - 1];
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: field 0x%x value 0x%x", who_, keyword, le(bytes, count, 4));
        return 0;
    }

    uint32_t after(uint16_t keyword, uint16_t type, const uint8_t *bytes, uint32_t count) override
    {
        if (keyword == CFGA_KW_CHECKSUM) {
            // The checksum takes the two bytes below the offset.
            if (img_.offset < 2)
                return CFGA_ERR_INVALID;
            checksum_end_ = img_.offset;
            pending_ = true;
        } else if (keyword == CFGA_KW_SIGNATURE && type == CFGA_NUMBER) {
            if (!sig_ok_ && in(first_, kind()))
                sig_ok_ = isPometActiveConfigAreaSignature(le(bytes, count, 4)) != 0;
            seal_pending();
        }
        return 0;
    }

    uint32_t finish() override
    {
        seal_pending();
        return signature_result(who_, sig_ok_, copy_, again_, kind(), isPometActiveConfigAreaSignature);
    }

private:
    void seal_pending()
    {
        if (pending_)
            seal16(img_, checksum_end_);
        pending_ = false;
    }

    uint32_t first_;
    uint32_t again_;
    uint8_t copy_[4] = {0};
    uint32_t checksum_end_ = 0;
    bool pending_ = false;
    bool sig_ok_ = false;
};

// One message line, cut to 255 characters.
#define CFGA_SAY(...) MfgShow(MfgFormat(__VA_ARGS__))

// What one adapter's update of an area needs to know.
struct AreaSpec {
    const char *who;
    uint32_t kinds;
    uint32_t region;
    uint32_t write_size; // 0: the region's size
    uint32_t (*build)(const CoreDevice *, const char *, uint8_t *, uint32_t, uint32_t);
    const char *progress;
    const char *area;
    uint32_t fail;
};

// The message of a builder's result.
uint32_t build_message(uint32_t rc, const CoreDevice *dev, const char *model, const char *path)
{
    if (rc == CFGA_ERR_SIGNATURE)
        CFGA_SAY("Incorrect input data file for HBA %u (%s)!", dev->DeviceInstance, model);
    else
        MfgShow(MfgReaderText(rc, dev, path));
    return rc;
}

uint32_t update_area(const AreaSpec &a, const CoreDevice *dev, const char *path)
{
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: Enter...", a.who);
    uint32_t rc = MfgCheckPort(dev, MfgGate{a.kinds, false, false, false, true}, path);
    if (rc != 0)
        return rc;
    uint32_t n = dev->DeviceInstance;
    std::string model = cli_xml::cleaned_model_text(dev);

    MfgRegionLock lock(dev);
    uint32_t size = 0;
    rc = GetOptionROMRegionSize(dev, a.region, &size);
    if (rc != 0) {
        CFGA_SAY("Unable to retrieve firmware area data of this HBA %u (%s)!", n, model.c_str());
        return rc;
    }
    // A region smaller than what the update writes cannot hold the area.
    uint32_t length = a.write_size != 0 ? a.write_size : size;
    if (size == 0 || size < length) {
        WEXOLogMessage(CORE_MSG_DEBUG, "%s: region 0x%x holds %u bytes, %u needed", a.who, a.region, size, length);
        CFGA_SAY("Operation not supported or disabled with current HBA %u (%s)!", n, model.c_str());
        return CFGA_ERR_UNSUPPORTED;
    }
    std::vector<uint8_t> image;
    if (!MfgAlloc(image, size))
        return CFGA_ERR_NO_MEMORY;
    uint32_t got = size;
    rc = GetOptionROMRegionData(dev, image.data(), a.region, &got);
    if (rc != 0) {
        CFGA_SAY("Unable to retrieve firmware area data of this HBA %u (%s)!", n, model.c_str());
        return rc;
    }
    rc = a.build(dev, path, image.data(), length, a.region);
    if (rc != 0)
        return build_message(rc, dev, model.c_str(), path);
    MfgProgress(MfgFormat(a.progress, n, model.c_str()));
    SDStatus st = AppUpdateOptionRomEx2(dev, image.data(), a.region, length, 0);
    WEXOLogMessage(CORE_MSG_DEBUG, "%s: write status 0x%x", a.who, st);
    rc = MfgWriteStatus(st, a.fail);
    if (rc == a.fail)
        MfgShow(MfgWriteFailText(a.area, dev, st));
    else
        MfgShowSuccess("Success");
    return rc;
}

AreaSpec feature_spec(uint32_t kinds, const char *who)
{
    return {who,
            kinds,
            CFGA_REGION_FEATURE,
            kFeatureWriteSize,
            updateFeatureCfgBuffer,
            "Updating feature config area of HBA instance %u - %s...",
            "feature config area",
            CFGA_FAIL_FEATURE};
}

AreaSpec user_info_spec(bool v9m)
{
    return {v9m ? "UpdateAdapterUserInfoAreaFromFileForV9M" : "UpdateAdapterUserInfoAreaFromFile",
            v9m ? kV9M : kPometDrune,
            CFGA_REGION_USER_INFO,
            kUserInfoWriteSize,
            v9m ? updateUserInfoBufferForV9M : updateUserInfoBuffer,
            "Updating User Info region of HBA instance %u - %s...",
            "User Info region",
            CFGA_FAIL_USER_INFO};
}

AreaSpec active_spec(bool v9m, uint32_t region)
{
    bool active = region == CFGA_REGION_ACTIVE;
    return {v9m ? "UpdateAdapterActiveConfigAreaFromFileForV9M" : "UpdateAdapterActiveConfigAreaFromFile",
            v9m ? kV9M : kPometDrune,
            region,
            0,
            v9m ? updateActiveCfgBufferForV9M : updateActiveCfgBuffer,
            active ? "Updating active config of HBA instance %u - %s..."
                   : "Updating default config of HBA instance %u - %s...",
            active ? "Active Config region" : "Default Config region",
            active ? CFGA_FAIL_ACTIVE : CFGA_FAIL_DEFAULT};
}

} // namespace

ZC_EXPORT uint32_t isPometFeatureCfgSignature(uint32_t value) { return value == kFeatureSignature ? 1 : 0; }

ZC_EXPORT uint32_t isPometUserInfoAreaSignature(uint32_t value) { return value == kUserInfoSignature ? 1 : 0; }

ZC_EXPORT uint32_t isPometActiveConfigAreaSignature(uint32_t value) { return value == kActiveCfgSignature ? 1 : 0; }

ZC_EXPORT uint32_t updateFeatureCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                          uint32_t region)
{
    return FeatureBuilder(dev, image, size, region).build(path);
}

ZC_EXPORT uint32_t updateUserInfoBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                        uint32_t)
{
    return UserInfoBuilder(dev, image, size).build(path);
}

ZC_EXPORT uint32_t updateUserInfoBufferForV9M(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                              uint32_t)
{
    return UserInfoV9MBuilder(dev, image, size).build(path);
}

ZC_EXPORT uint32_t updateActiveCfgBuffer(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                         uint32_t)
{
    return ActiveCfgBuilder("updateActiveCfgBuffer", dev, image, size, kPometDrune, kPomet).build(path);
}

ZC_EXPORT uint32_t updateActiveCfgBufferForV9M(const CoreDevice *dev, const char *path, uint8_t *image, uint32_t size,
                                               uint32_t)
{
    return ActiveCfgBuilder("updateActiveCfgBufferForV9M", dev, image, size, kV9M, kV9M).build(path);
}

ZC_EXPORT uint32_t UpdatePometAdapterFeatureConfigAreaFromFile(const CoreDevice *dev, const char *path)
{
    return update_area(feature_spec(kPomet, "UpdatePometAdapterFeatureConfigAreaFromFile"), dev, path);
}

ZC_EXPORT uint32_t UpdateDruneAdapterFeatureConfigAreaFromFile(const CoreDevice *dev, const char *path)
{
    return update_area(feature_spec(kDrune, "UpdateDruneAdapterFeatureConfigAreaFromFile"), dev, path);
}

ZC_EXPORT uint32_t UpdateAdapterUserInfoAreaFromFile(const CoreDevice *dev, const char *path)
{
    return update_area(user_info_spec(false), dev, path);
}

ZC_EXPORT uint32_t UpdateAdapterUserInfoAreaFromFileForV9M(const CoreDevice *dev, const char *path)
{
    return update_area(user_info_spec(true), dev, path);
}

ZC_EXPORT uint32_t UpdateAdapterActiveConfigAreaFromFile(const CoreDevice *dev, const char *path, uint32_t region)
{
    return update_area(active_spec(false, region), dev, path);
}

ZC_EXPORT uint32_t UpdateAdapterActiveConfigAreaFromFileForV9M(const CoreDevice *dev, const char *path, uint32_t region)
{
    return update_area(active_spec(true, region), dev, path);
}

// The driver rows of the four areas. Families in the order V9M, Pomet,
// Drune (the feature area has no V9M family).
namespace {

uint32_t pomet_feature_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdatePometAdapterFeatureConfigAreaFromFile(dev, args.path);
}
uint32_t drune_feature_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdateDruneAdapterFeatureConfigAreaFromFile(dev, args.path);
}
uint32_t user_info_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdateAdapterUserInfoAreaFromFile(dev, args.path);
}
uint32_t v9m_user_info_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdateAdapterUserInfoAreaFromFileForV9M(dev, args.path);
}
uint32_t config_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdateAdapterActiveConfigAreaFromFile(dev, args.path, args.param);
}
uint32_t v9m_config_work(const CoreDevice *dev, const MfgArgs &args)
{
    return UpdateAdapterActiveConfigAreaFromFileForV9M(dev, args.path, args.param);
}

const MfgFit kFitV9M[] = {{2, kV9M, MFG_FIT_ALL}};
const MfgFit kFitPomet[] = {{3, kPomet, MFG_FIT_ALL}};
const MfgFit kFitDrune[] = {{6, kDrune, MFG_FIT_ALL}};

const uint32_t kAreaFlags = MFG_AREA_PORT_FILE_CHECK | MFG_AREA_FILE_CHECK | MFG_AREA_ADMIT;

const MfgFamily kFeatureFamilies[] = {
    {"PDWKUpdateFeatureConfigAreaFromFileToAllPometHBAPort", kFitPomet, 1, pomet_feature_work, nullptr,
     CFGA_FAIL_FEATURE, CFGA_ERR_NO_DEVICE, MFG_FAMILY_OEM_11},
    {"PDWKUpdateFeatureConfigAreaFromFileToAllDruneHBAPort", kFitDrune, 1, drune_feature_work, nullptr,
     CFGA_FAIL_FEATURE, CFGA_ERR_NO_DEVICE, 0},
};
const MfgArea kFeatureArea = {kFeatureFamilies, 2, CFGA_FAIL_FEATURE, 0, CFGA_ERR_NO_DEVICE, 0, kAreaFlags};

// The V9M, Pomet and Drune families of an area; `all` heads the names of
// their all-adapters functions.
// clang-format off
#define CFGA_FAMILIES(all, v9m_work, work, fail)                                        \
    {all "V9MHBAs", kFitV9M, 1, v9m_work, nullptr, fail, CFGA_ERR_NO_DEVICE, 0},      \
    {all "PometHBAs", kFitPomet, 1, work, nullptr, fail, CFGA_ERR_NO_DEVICE, 0},      \
    {all "DruneHBAs", kFitDrune, 1, work, nullptr, fail, CFGA_ERR_NO_DEVICE, 0}
// clang-format on

const MfgFamily kUserInfoFamilies[] = {
    CFGA_FAMILIES("PDWKUpdateUserInfoRegionFromFileToAll", v9m_user_info_work, user_info_work, CFGA_FAIL_USER_INFO)};
const MfgArea kUserInfoArea = {kUserInfoFamilies, 3, CFGA_FAIL_USER_INFO, 0, CFGA_ERR_NO_DEVICE, 0, kAreaFlags};

const MfgFamily kActiveFamilies[] = {
    CFGA_FAMILIES("PDWKUpdateActiveCfgFromFileToAll", v9m_config_work, config_work, CFGA_FAIL_ACTIVE)};
const MfgArea kActiveArea = {kActiveFamilies, 3, CFGA_FAIL_ACTIVE, 0, CFGA_ERR_NO_DEVICE, 0, kAreaFlags};

const MfgFamily kDefaultFamilies[] = {
    CFGA_FAMILIES("PDWKUpdateDefaultCfgFromFileToAll", v9m_config_work, config_work, CFGA_FAIL_DEFAULT)};
const MfgArea kDefaultArea = {kDefaultFamilies, 3, CFGA_FAIL_DEFAULT, 0, CFGA_ERR_NO_DEVICE, 0, kAreaFlags};

} // namespace

// The four layers of one area: per port and family, per port, all
// adapters of a family, all adapters. `param` is the area's region word.
#define CFGA_PORT_DRIVER(name, area, family, param)                                                                    \
    ZC_EXPORT uint32_t name(const CoreDevice *dev, const char *path, uint32_t hba_type)                                \
    {                                                                                                                  \
        return MfgPortDriver(area, family, dev, MfgArgs{path, hba_type, param});                                       \
    }
#define CFGA_PORT_DISPATCH(name, area, param)                                                                          \
    ZC_EXPORT uint32_t name(const CoreDevice *dev, const char *path, uint32_t hba_type)                                \
    {                                                                                                                  \
        return MfgPortDispatch(area, dev, MfgArgs{path, hba_type, param});                                             \
    }
#define CFGA_ALL_DRIVER(name, area, family, param)                                                                     \
    ZC_EXPORT uint32_t name(const char *path, uint32_t hba_type, uint32_t filter)                                      \
    {                                                                                                                  \
        return MfgAllDriver(area, family, MfgArgs{path, hba_type, param}, filter);                                     \
    }
#define CFGA_ALL_DISPATCH(name, area, param)                                                                           \
    ZC_EXPORT uint32_t name(const char *path, uint32_t hba_type, uint32_t filter)                                      \
    {                                                                                                                  \
        return MfgAllDispatch(area, MfgArgs{path, hba_type, param}, filter);                                           \
    }

CFGA_PORT_DRIVER(PDWKUpdateFeatureConfigAreaFromFileToPometHBAPort, kFeatureArea, 0, 0)
CFGA_PORT_DRIVER(PDWKUpdateFeatureConfigAreaFromFileToDruneHBAPort, kFeatureArea, 1, 0)
CFGA_PORT_DISPATCH(PDWKUpdateFeatureConfigAreaFromFileToHBAPort, kFeatureArea, 0)
CFGA_ALL_DRIVER(PDWKUpdateFeatureConfigAreaFromFileToAllPometHBAPort, kFeatureArea, 0, 0)
CFGA_ALL_DRIVER(PDWKUpdateFeatureConfigAreaFromFileToAllDruneHBAPort, kFeatureArea, 1, 0)
CFGA_ALL_DISPATCH(PDWKUpdateFeatureConfigAreaFromFileToAllHBAs, kFeatureArea, 0)

CFGA_PORT_DRIVER(PDWKUpdateUserInfoRegionFromFileToV9MHBAPort, kUserInfoArea, 0, 0)
CFGA_PORT_DRIVER(PDWKUpdateUserInfoRegionFromFileToPometHBAPort, kUserInfoArea, 1, 0)
CFGA_PORT_DRIVER(PDWKUpdateUserInfoRegionFromFileToDruneHBAPort, kUserInfoArea, 2, 0)
CFGA_PORT_DISPATCH(PDWKUpdateUserInfoRegionFromFileToHBAPort, kUserInfoArea, 0)
CFGA_ALL_DRIVER(PDWKUpdateUserInfoRegionFromFileToAllV9MHBAs, kUserInfoArea, 0, 0)
CFGA_ALL_DRIVER(PDWKUpdateUserInfoRegionFromFileToAllPometHBAs, kUserInfoArea, 1, 0)
CFGA_ALL_DRIVER(PDWKUpdateUserInfoRegionFromFileToAllDruneHBAs, kUserInfoArea, 2, 0)
CFGA_ALL_DISPATCH(PDWKUpdateUserInfoRegionFromFileToAllHBAs, kUserInfoArea, 0)

CFGA_PORT_DRIVER(PDWKUpdateActiveCfgFromFileToV9MHBAPort, kActiveArea, 0, CFGA_REGION_ACTIVE)
CFGA_PORT_DRIVER(PDWKUpdateActiveCfgFromFileToPometHBAPort, kActiveArea, 1, CFGA_REGION_ACTIVE)
CFGA_PORT_DRIVER(PDWKUpdateActiveCfgFromFileToDruneHBAPort, kActiveArea, 2, CFGA_REGION_ACTIVE)
CFGA_PORT_DISPATCH(PDWKUpdateActiveCfgFromFileToHBAPort, kActiveArea, CFGA_REGION_ACTIVE)
CFGA_ALL_DRIVER(PDWKUpdateActiveCfgFromFileToAllV9MHBAs, kActiveArea, 0, CFGA_REGION_ACTIVE)
CFGA_ALL_DRIVER(PDWKUpdateActiveCfgFromFileToAllPometHBAs, kActiveArea, 1, CFGA_REGION_ACTIVE)
CFGA_ALL_DRIVER(PDWKUpdateActiveCfgFromFileToAllDruneHBAs, kActiveArea, 2, CFGA_REGION_ACTIVE)
CFGA_ALL_DISPATCH(PDWKUpdateActiveCfgFromFileToAllHBAs, kActiveArea, CFGA_REGION_ACTIVE)

CFGA_PORT_DRIVER(PDWKUpdateDefaultCfgFromFileToV9MHBAPort, kDefaultArea, 0, CFGA_REGION_DEFAULT)
CFGA_PORT_DRIVER(PDWKUpdateDefaultCfgFromFileToPometHBAPort, kDefaultArea, 1, CFGA_REGION_DEFAULT)
CFGA_PORT_DRIVER(PDWKUpdateDefaultCfgFromFileToDruneHBAPort, kDefaultArea, 2, CFGA_REGION_DEFAULT)
CFGA_PORT_DISPATCH(PDWKUpdateDefaultCfgFromFileToHBAPort, kDefaultArea, CFGA_REGION_DEFAULT)
CFGA_ALL_DRIVER(PDWKUpdateDefaultCfgFromFileToAllV9MHBAs, kDefaultArea, 0, CFGA_REGION_DEFAULT)
CFGA_ALL_DRIVER(PDWKUpdateDefaultCfgFromFileToAllPometHBAs, kDefaultArea, 1, CFGA_REGION_DEFAULT)
CFGA_ALL_DRIVER(PDWKUpdateDefaultCfgFromFileToAllDruneHBAs, kDefaultArea, 2, CFGA_REGION_DEFAULT)
CFGA_ALL_DISPATCH(PDWKUpdateDefaultCfgFromFileToAllHBAs, kDefaultArea, CFGA_REGION_DEFAULT)
