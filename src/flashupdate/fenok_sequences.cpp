// The Fenok and Tulp families' update sequences (the regions of an update
// in write order) and the Fenok family's mapping of a region code to its
// copy in an image set. The tables are fixed; no sequence writes more
// codes than its caller's length.
#include <string.h>

#include "fenok_update.h"

namespace {

// The trunking PEP firmware is 0x66 in the image, the combining and the
// region step; 0x67 is its copy in the secondary set.
const uint32_t kFenokSequence[] = {0x9E, 0x07, 0xE1, 0xD3, 0xD1, 0x66, 0xD2, 0x01, 0x14, 0x16, 0xD4, 0xD6};

const uint32_t kFenokSecured1[] = {0x9E, 0x07, 0xD3, 0xE1, 0xD1, 0x67, 0xD2,
                                   0x01, 0x95, 0x96, 0x14, 0x16, 0xD4, 0xD6};
const uint32_t kFenokSecured2[] = {0x9F, 0x09, 0xD3, 0xE5, 0xD1, 0x68, 0xD2,
                                   0x02, 0x95, 0x96, 0x50, 0x52, 0xD8, 0xDA};

const uint32_t kImageStatus1[] = {0x95, 0x96};
const uint32_t kImageStatus2[] = {0x96, 0x95};

const uint32_t kVpd1[] = {0x14, 0x16, 0xD4, 0xD6};
const uint32_t kVpd2[] = {0x50, 0x52, 0xD8, 0xDA};

const uint32_t kTulp1[] = {0x9E, 0x07, 0x11, 0xD2, 0xD1, 0xCF, 0x13, 0x101,
                           0xD3, 0x102, 0x103, 0xBA, 0x01, 0xDF, 0x95, 0x125};
const uint32_t kTulp2[] = {0x9F, 0x09, 0x0A, 0x105, 0xF1, 0x106, 0x107, 0x108,
                           0xF0, 0x109, 0x10A, 0x10B, 0x02, 0x211, 0x96, 0x126};

template <size_t N> void put_codes(uint32_t *sequence, uint32_t length, const uint32_t (&codes)[N])
{
    memcpy(sequence, codes, (length < N ? length : N) * sizeof(uint32_t));
}

void zero(uint32_t *sequence, uint32_t length) { memset(sequence, 0, (size_t)length * sizeof(uint32_t)); }

// One row of the region-set mapping: the flash region and the layout-table
// region of a code in the secondary set.
struct SetMap {
    uint32_t code;
    uint32_t flash;
    uint32_t table;
};
const SetMap kSecondary[] = {
    {0x01, 0x02, 0x02}, {0x07, 0x09, 0x09}, {0x66, 0x67, 0x67}, {0x9E, 0x9F, 0x9F},
    {0xD1, 0xD1, 0xF1}, {0xD3, 0xD3, 0xF0}, {0xE1, 0xE5, 0xE1},
};

const SetMap *secondary_of(uint32_t region)
{
    for (const SetMap &m : kSecondary)
        if (m.code == region)
            return &m;
    return nullptr;
}

} // namespace

ZC_EXPORT void InitFenokFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t)
{
    if (sequence == nullptr)
        return;
    zero(sequence, length);
    put_codes(sequence, length, kFenokSequence);
}

ZC_EXPORT void InitFenokSecuredOnlineFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t,
                                                         uint32_t image_set)
{
    if (sequence == nullptr)
        return;
    zero(sequence, length);
    if (image_set == 1)
        put_codes(sequence, length, kFenokSecured1);
    else if (image_set == 2)
        put_codes(sequence, length, kFenokSecured2);
}

ZC_EXPORT void InitImageStatusFlashUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t, uint32_t image_set)
{
    if (sequence == nullptr)
        return;
    zero(sequence, length);
    if ((image_set & 0xFF) == 1)
        put_codes(sequence, length, kImageStatus1);
    else
        put_codes(sequence, length, kImageStatus2);
}

ZC_EXPORT void InitFenokVpdUpdateSequence(uint32_t *sequence, uint32_t length, uint32_t, uint32_t image_set)
{
    if (sequence == nullptr)
        return;
    if (image_set == 1) {
        put_codes(sequence, length, kVpd1);
    } else if (image_set == 2) {
        WEXOLogMessage(CORE_MSG_DEBUG, "InitFenokVpdUpdateSequence: Initializing Secondary Set 2...");
        put_codes(sequence, length, kVpd2);
    } else {
        WEXOLogMessage(CORE_MSG_DEBUG, "InitFenokVpdUpdateSequence: Uninitialize!");
        zero(sequence, length < FENOK_VPD_LENGTH ? length : FENOK_VPD_LENGTH);
    }
}

ZC_EXPORT void InitOnlineFlashUpdateSequenceForTulpAdapter(uint32_t *sequence, uint32_t length, uint32_t,
                                                           uint32_t image_set)
{
    if (sequence == nullptr)
        return;
    zero(sequence, length);
    if (image_set == 1)
        put_codes(sequence, length, kTulp1);
    else if (image_set == 2)
        put_codes(sequence, length, kTulp2);
}

ZC_EXPORT uint32_t GetActualRegionToUpdate(uint32_t region, uint32_t *actual, uint32_t image_set)
{
    uint32_t out = region;
    if (image_set != 1) {
        const SetMap *m = secondary_of(region);
        if (m != nullptr)
            out = m->flash;
    }
    if (actual != nullptr)
        *actual = out;
    return out;
}

ZC_EXPORT uint32_t GetFenokFlashImageILTRegion(uint32_t region, uint32_t image_set)
{
    if (image_set == 1)
        return region;
    const SetMap *m = secondary_of(region);
    return m != nullptr ? m->table : region;
}
