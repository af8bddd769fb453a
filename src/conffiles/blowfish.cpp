// The Blowfish block cipher (16 rounds, electronic-codebook blocks) and the
// hex-text routines built on it. The hex-text key obscures texts; it does
// not protect them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../core/core.h"
#include "blowfish_tables.h"
#include "conffiles.h"

namespace {

// The library's hex-text key setting.
const uint8_t kHexTextKey[7] = {0x5A, 0x71, 0x3C, 0xE4, 0x09, 0xB6, 0x2D};

inline uint32_t feistel(const BlowfishState *s, uint32_t x)
{
    return ((s->S[0][x >> 24] + s->S[1][(x >> 16) & 0xFF]) ^ s->S[2][(x >> 8) & 0xFF]) + s->S[3][x & 0xFF];
}

inline uint32_t get_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

typedef void (*BlockFn)(const BlowfishState *, uint32_t *, uint32_t *);

void run_block(BlockFn fn, const BlowfishState *s, uint8_t *out, const uint8_t *in)
{
    uint32_t l = get_be32(in), r = get_be32(in + 4);
    fn(s, &l, &r);
    put_be32(out, l);
    put_be32(out + 4, r);
}

uint32_t run_buffer(BlockFn fn, const BlowfishState *s, uint8_t *out, const uint8_t *in, uint32_t len)
{
    uint32_t done = 0;
    for (; len - done >= 8 && len >= 8; done += 8)
        run_block(fn, s, out + done, in + done);
    return done;
}

} // namespace

// Sixteen rounds with the P-array walked forwards (enciphering) or
// backwards (deciphering).
static void rounds(const BlowfishState *s, uint32_t *left, uint32_t *right, bool decrypt)
{
    uint32_t l = *left, r = *right;
    for (int i = 0; i < 16; i++) {
        l ^= s->P[decrypt ? 17 - i : i];
        r ^= feistel(s, l);
        uint32_t t = l;
        l = r;
        r = t;
    }
    uint32_t t = l;
    l = r;
    r = t;
    r ^= s->P[decrypt ? 1 : 16];
    l ^= s->P[decrypt ? 0 : 17];
    *left = l;
    *right = r;
}

ZC_EXPORT void BlowfishEncrypt(const BlowfishState *s, uint32_t *left, uint32_t *right) { rounds(s, left, right, false); }

ZC_EXPORT void BlowfishDecrypt(const BlowfishState *s, uint32_t *left, uint32_t *right) { rounds(s, left, right, true); }

ZC_EXPORT void BlowfishInit(BlowfishState *s, const uint8_t *key, uint32_t key_len)
{
    memcpy(s->P, kBlowfishInitP, sizeof(s->P));
    memcpy(s->S, kBlowfishInitS, sizeof(s->S));
    if (key != nullptr && key_len > 0) {
        uint32_t k = 0;
        for (int i = 0; i < 18; i++) {
            uint32_t word = 0;
            for (int b = 0; b < 4; b++) {
                word = word << 8 | key[k];
                k = (k + 1) % key_len;
            }
            s->P[i] ^= word;
        }
    }
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncrypt(s, &l, &r);
        s->P[i] = l;
        s->P[i + 1] = r;
    }
    for (int b = 0; b < 4; b++)
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncrypt(s, &l, &r);
            s->S[b][i] = l;
            s->S[b][i + 1] = r;
        }
}

ZC_EXPORT void BlowfishEncryptBlock(const BlowfishState *s, uint8_t *out, uint32_t out_off, const uint8_t *in,
                                    uint32_t in_off)
{
    run_block(BlowfishEncrypt, s, out + out_off, in + in_off);
}

ZC_EXPORT void BlowfishDecryptBlock(const BlowfishState *s, uint8_t *out, uint32_t out_off, const uint8_t *in,
                                    uint32_t in_off)
{
    run_block(BlowfishDecrypt, s, out + out_off, in + in_off);
}

ZC_EXPORT uint32_t BlowfishEncryptBuffer(const BlowfishState *s, uint8_t *out, const uint8_t *in, uint32_t len)
{
    return run_buffer(BlowfishEncrypt, s, out, in, len);
}

ZC_EXPORT uint32_t BlowfishDecryptBuffer(const BlowfishState *s, uint8_t *out, const uint8_t *in, uint32_t len)
{
    return run_buffer(BlowfishDecrypt, s, out, in, len);
}

ZC_EXPORT void ConvertByteArrayToEncodedString(char *out, const uint8_t *bytes, uint32_t count)
{
    memset(out, 0, 2 * (size_t)count + 1);
    for (uint32_t i = 0; i < count; i++)
        snprintf(out + 2 * i, 3, "%02x", bytes[i]);
}

ZC_EXPORT int32_t ConvertEncodedStringToByteArray(uint8_t *out, size_t out_size, const char *hex)
{
    if (out == nullptr || hex == nullptr)
        return -1;
    size_t len = strlen(hex);
    size_t count = (len + 1) / 2;
    if (out_size < count)
        return -1;
    for (size_t i = 0; i < count; i++) {
        // A pair is read as far as it holds hexadecimal digits.
        uint32_t v = 0;
        for (size_t j = 2 * i; j < 2 * i + 2 && j < len; j++) {
            int d = core_hex_digit(hex[j]);
            if (d < 0)
                break;
            v = v << 4 | (uint32_t)d;
        }
        out[i] = (uint8_t)v;
    }
    return (int32_t)count;
}

ZC_EXPORT int32_t CoreEncryptHexBuffer(char *out, const char *in)
{
    if (out == nullptr || in == nullptr || in[0] == '\0')
        return -1;
    size_t len = strlen(in);
    size_t padded = (len + 7) & ~(size_t)7;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc(padded));
    BlowfishState *s = static_cast<BlowfishState *>(CoreZMalloc(sizeof(BlowfishState)));
    if (buf == nullptr || s == nullptr) {
        if (buf != nullptr)
            CoreFree(buf);
        if (s != nullptr)
            CoreFree(s);
        return -1;
    }
    memcpy(buf, in, len);
    BlowfishInit(s, kHexTextKey, sizeof(kHexTextKey));
    BlowfishEncryptBuffer(s, buf, buf, (uint32_t)padded);
    ConvertByteArrayToEncodedString(out, buf, (uint32_t)padded);
    CoreFree(s);
    CoreFree(buf);
    return 0;
}

ZC_EXPORT int32_t CoreDecryptHexBuffer(uint8_t *out, size_t out_size, const char *hex, uint16_t len)
{
    if (out == nullptr || hex == nullptr)
        return -1;
    uint16_t count = (uint16_t)(len / 2);
    if (out_size < count || strnlen(hex, len) < len)
        return -1;
    uint8_t *buf = static_cast<uint8_t *>(CoreZMalloc((uint64_t)count + 1));
    char *text = static_cast<char *>(CoreZMalloc((uint64_t)len + 1));
    BlowfishState *s = static_cast<BlowfishState *>(CoreZMalloc(sizeof(BlowfishState)));
    int32_t rc = -1;
    if (buf != nullptr && text != nullptr && s != nullptr) {
        memcpy(text, hex, 2 * (size_t)count); // the pairs only
        ConvertEncodedStringToByteArray(buf, (size_t)count + 1, text);
        BlowfishInit(s, kHexTextKey, sizeof(kHexTextKey));
        BlowfishDecryptBuffer(s, out, buf, count);
        rc = 0;
    }
    if (buf != nullptr)
        CoreFree(buf);
    if (text != nullptr)
        CoreFree(text);
    if (s != nullptr)
        CoreFree(s);
    return rc;
}
