// The manufacturing updates' shared messages.
#include "mfg_internal.h"

std::string MfgReaderText(uint32_t rc, const CoreDevice *dev, const char *path)
{
    const char *p = path != nullptr ? path : "";
    std::string model = dev != nullptr ? cli_xml::cleaned_model_text(dev) : std::string();
    uint32_t n = dev != nullptr ? dev->DeviceInstance : 0;
    switch (rc) {
    case 1: return "Cannot open default/template file!";
    case 6: return MfgFormat("Input file (%s) has incorrect size!", p);
    case 11: return MfgFormat("Incorrect file for HBA %u (%s) (ssvid or ssvid)!", n, model.c_str());
    case 13: return MfgFormat("Selected file (%s) appears to be corrupted!", p);
    case 15: return MfgFormat("Selected file has invalid data (%s)!", p);
    case 35: return MfgFormat("Incorrect PEP board config file for HBA %u (%s)!", n, model.c_str());
    case 115: return "Unable to allocate memory!";
    default: return MfgFormat("Unable to read file %s (Read error) !", p);
    }
}

std::string MfgWriteFailText(const char *what, const CoreDevice *dev, uint32_t rc)
{
    return MfgFormat("Unable to update %s of HBA %u. Error 0x%x (%s)!", what, dev->DeviceInstance, rc,
                     SDGetErrorString(rc));
}

uint32_t MfgCheckPort(const CoreDevice *dev, const MfgGate &gate, const char *path)
{
    if (dev == nullptr) {
        MfgShow("Adapter not found!");
        return 8;
    }
    if (isVirtualPortHBA(dev) != 0) {
        MfgShow(MfgVirtualPortText(dev));
        return 286;
    }
    auto model = [dev](bool raw) { return raw ? cli_xml::model_text(dev) : cli_xml::cleaned_model_text(dev); };
    uint32_t kind = CoreGetKZPType(dev);
    if (kind >= 32 || (gate.chips & (1u << kind)) == 0) {
        MfgShow(MfgFormat("Operation not supported or disabled with current HBA %u (%s)!", dev->DeviceInstance,
                          model(gate.raw_kind_model).c_str()));
        return 121;
    }
    uint16_t port = 0;
    if (gate.check_supported && isAdapterSupported(dev, &port) == 0) {
        MfgShow(MfgFormat("Operation is not supported with current HBA %u (%s)!", dev->DeviceInstance,
                          model(gate.raw_supported_model).c_str()));
        return 7;
    }
    return gate.file ? MfgCheckFileShown(path) : 0;
}

uint32_t MfgReadRegion(const CoreDevice *dev, uint32_t region, std::vector<uint8_t> &image, uint32_t *size,
                       MfgReadStep *step)
{
    *size = 0;
    *step = MFG_READ_SIZE;
    uint32_t rc = GetOptionROMRegionSize(dev, region, size);
    if (rc == 0 && *size == 0)
        rc = 37;
    if (rc != 0)
        return rc;
    *step = MFG_READ_ALLOC;
    if (!MfgAlloc(image, *size))
        return 115;
    *step = MFG_READ_DATA;
    rc = getHBAOptionROMInfos(dev, image.data(), region, (uint32_t)image.size());
    if (rc != 0)
        return rc;
    *step = MFG_READ_OK;
    return 0;
}

uint32_t MfgLayoutRegionSize(const CoreDevice *dev, uint32_t region, uint32_t *size, bool *listed)
{
    *size = 0;
    *listed = false;
    // The head first, to learn the region count.
    uint32_t head[4] = {0, 0, 0, 0};
    SDStatus st = SDGetOptionRomLayout(dev->DeviceHandle, 0, head);
    if (st != 0 && st != 0x20000072u)
        return 36;
    uint32_t count = head[1];
    if (count == 0)
        return 0;
    if (count > 0x10000)
        return 36;
    std::vector<uint32_t> table;
    if (!MfgAlloc(table, 2 + 2 * (size_t)count))
        return 115;
    table[1] = count;
    if (SDGetOptionRomLayout(dev->DeviceHandle, 0, table.data()) != 0)
        return 36;
    uint32_t n = table[1] < count ? table[1] : count;
    for (uint32_t i = 0; i < n; i++) {
        if (table[2 + 2 * i] == region) {
            *listed = true;
            *size = table[3 + 2 * i];
            break;
        }
    }
    return 0;
}

uint32_t MfgReadRegionShown(const CoreDevice *dev, uint32_t region, std::vector<uint8_t> &image, uint32_t *size,
                            uint32_t show, const std::string &model)
{
    MfgReadStep step;
    uint32_t rc = MfgReadRegion(dev, region, image, size, &step);
    if ((step == MFG_READ_SIZE && (show & MFG_SHOW_SIZE) != 0) || (step == MFG_READ_DATA && (show & MFG_SHOW_DATA) != 0))
        MfgShow(MfgFormat("Unable to retrieve firmware area data of this HBA %u (%s)!", dev->DeviceInstance,
                          model.c_str()));
    else if (step == MFG_READ_ALLOC && (show & MFG_SHOW_ALLOC) != 0)
        MfgShow("Unable to allocate memory!");
    return rc;
}

uint32_t MfgWriteRegion(const CoreDevice *dev, std::vector<uint8_t> &image, uint32_t region, uint32_t failure,
                        const char *what, const char *success_text)
{
    SDStatus wrc = AppUpdateOptionRomEx2(dev, image.data(), region, (uint32_t)image.size(), 0);
    uint32_t rc = MfgWriteStatus(wrc, failure);
    if (rc == failure)
        MfgShow(MfgWriteFailText(what, dev, wrc));
    else
        MfgShowSuccess(success_text);
    return rc;
}
