// Port-name validity and the conversion of a bandwidth share to a speed
// by the Fibre Channel line rates.
#include "../core/core.h"

ZC_EXPORT uint32_t IsWwpnValid(const uint8_t *wwpn)
{
    static const uint8_t invalid[] = {0x00, 0xFF, '0'};
    for (uint8_t b : invalid) {
        int i = 0;
        while (i < 8 && wwpn[i] == b)
            i++;
        if (i == 8)
            return 0;
    }
    return 1;
}

ZC_EXPORT float GetQoSMaxLineRate(uint32_t port_speed)
{
    struct Row {
        uint32_t speed;
        float rate;
    };
    static const Row rows[] = {
        {1, 1.0625f}, {2, 2.125f},  {4, 4.25f},  {8, 8.5f},    {10, 10.52f},
        {16, 14.025f}, {32, 28.05f}, {64, 57.8f}, {128, 231.2f}, {256, 231.2f},
    };
    for (const Row &r : rows)
        if (r.speed == port_speed)
            return r.rate;
    return 21.04f;
}

ZC_EXPORT float PercentageToSpeed(int16_t percent, uint32_t port_speed)
{
    float s = (float)percent * GetQoSMaxLineRate(port_speed) / 100.0f;
    if (s < 1.0f)
        s = s * 1024.0f / 1000.0f;
    return s;
}

ZC_EXPORT int32_t SpeedToPercentage(uint32_t port_speed, float speed)
{
    return (int32_t)(speed / GetQoSMaxLineRate(port_speed) * 100.0f);
}
