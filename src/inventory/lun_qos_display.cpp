// The LUN block of the LUN QoS display.
#include <string>

#include "inventory.h"

// Prints one LUN's identity followed by its QoS value, and does nothing for a null LUN. Vendor,
// product and revision come from the fixed-width fields of the SCSI inquiry data at offsets 8, 16
// and 32; the precisions 8, 16 and 4 bound each read, since those fields need not end in a zero
// byte. The name is built as colon-separated hex from no more bytes than LunWWULN holds, and a
// zero size prints N/A.
ZC_EXPORT void DisplayLunQoSInfo(const CoreLun *lun, uint32_t qos)
{
    if (lun == nullptr)
        return;
    const uint8_t *inq = lun->LunInquiryData;
    inv_print("Product Vendor                 : %.8s", reinterpret_cast<const char *>(inq + 8));
    inv_print("Product ID                     : %.16s", reinterpret_cast<const char *>(inq + 16));
    inv_print("Product Revision               : %.4s", reinterpret_cast<const char *>(inq + 32));
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN Has Physical Path          : %d", lun->LunPathValid);
    WEXOLogMessage(CORE_MSG_DEBUG, "LUN Max logical block          : %u", (uint32_t)lun->LunLastBlock);
    WEXOLogMessage(CORE_MSG_DEBUG, "Block Size                     : %d", lun->LunBlockSize);
    WEXOLogMessage(CORE_MSG_DEBUG, "Device Type                    : %s", GetSCSIPeripheralType(inq[0] & 0x1F));
    inv_print("LUN ID                         : %d", lun->LunID);
    std::string wwuln;
    uint32_t n = lun->LunWWULNSize < sizeof(lun->LunWWULN) ? lun->LunWWULNSize : sizeof(lun->LunWWULN);
    for (uint32_t i = 0; i < n; i++) {
        char b[4];
        snprintf(b, sizeof(b), i == 0 ? "%02x" : ":%02x", lun->LunWWULN[i]);
        wwuln += b;
    }
    inv_print("WWULN                          : %s", n == 0 ? "N/A" : wwuln.c_str());
    inv_print("LUN QOS                        : %d", qos);
}
