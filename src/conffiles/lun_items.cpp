// The command-line list of selective LUN selections.
#include <string.h>

#include "binding.h"
#include "../cli/state/option_state.h"
#include "../core/core.h"

LunItem *g_headlunitemlist = nullptr;

ZC_EXPORT uint32_t AddLunItemToList(const uint8_t *wwnn, const uint8_t *wwpn, uint32_t lun_id, uint32_t enable,
                                    uint32_t keep)
{
    const uint8_t *p = wwpn;
    WEXOLogMessage(CORE_MSG_DEBUG, "AddLunItemToList: Adding LUN Item %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x ID=%d ...",
                   p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], (int)lun_id);
    LunItem **at = &g_headlunitemlist;
    for (; *at != nullptr; at = &(*at)->Next) {
        LunItem *it = *at;
        if (memcmp(it->NodeName, wwnn, 8) == 0 && memcmp(it->PortName, wwpn, 8) == 0 && it->LunId == lun_id) {
            if (keep == 0) {
                it->Enable = enable;
                WEXOLogMessage(CORE_MSG_DEBUG, "AddLunItemToList: Set pLunitem lundata");
            }
            return 0;
        }
    }
    LunItem *it = static_cast<LunItem *>(CoreZMalloc(sizeof(LunItem)));
    if (it == nullptr)
        return 115;
    memcpy(it->NodeName, wwnn, 8);
    memcpy(it->PortName, wwpn, 8);
    it->LunId = (uint16_t)lun_id;
    it->Enable = enable;
    WEXOLogMessage(CORE_MSG_DEBUG,
                   g_headlunitemlist == nullptr
                       ? "AddLunItemToList*: Added as first node %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x"
                       : "AddLunItemToList*: Added as next node %02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x",
                   p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    *at = it;
    return 0;
}

ZC_EXPORT void FreeLunItemList(void)
{
    while (g_headlunitemlist != nullptr) {
        LunItem *it = g_headlunitemlist;
        g_headlunitemlist = it->Next;
        WEXOLogMessage(CORE_MSG_DEBUG, "FreeLunItemList: Freeing lun item...");
        CoreFree(it);
    }
}
