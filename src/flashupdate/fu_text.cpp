// Messages, XML outcome and image file reading shared by the update paths.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "../config/config.h"
#include "../core/reqfile.h"
#include "../inventory/inventory.h"
#include "fu_internal.h"
#include "nvram_image.h"

const char kFuNotAcceptableData[] =
    "%s is not an acceptable flash data file for this HBA %u (%s), wrong size and wrong file for this specific adapter!!";

void fu_model_text(const CoreDevice *dev, char *out, size_t size) { cfg_model_text(dev, out, size); }

std::string fu_model(const CoreDevice *dev)
{
    char m[64] = {0};
    fu_model_text(dev, m, sizeof m);
    return m;
}

void fu_print(const char *fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    tavpPrint(line);
}

bool fu_device_list_empty()
{
    WexoDeviceList *list = GetMyDeviceList();
    return list == nullptr || list->DeviceHead == nullptr;
}

bool fu_inbox_driver(const CoreDevice *dev)
{
    char version[sizeof(dev->DeviceDriverProperty.DriverVersion) + 1] = {0};
    memcpy(version, dev->DeviceDriverProperty.DriverVersion, sizeof(dev->DeviceDriverProperty.DriverVersion));
    char clean[sizeof version] = {0};
    CleanStr(version, clean);
    return isVMwareSpecificInboxDriver(clean) != 0;
}

uint16_t fu_ssdid(const CoreDevice *dev)
{
    return (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 128);
}

uint16_t fu_ssvid(const CoreDevice *dev)
{
    return (uint16_t)core_nvram_image_value(dev, CoreImage::Current, 127);
}

void fu_format(char *line, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, size, fmt, ap);
    va_end(ap);
}

void fu_report(const char *text, bool failure, uint32_t reboot)
{
    if (bXmlOutPut == 0) {
        tavpPrint(text);
        return;
    }
    if (bAllHBA != 0) {
        XML_EmitHBAHeaderFooter(nullptr, 0, 1);
        XML_EmitStatusMessageNoRebootOption(failure ? 1 : 0, failure ? text : nullptr, 0, 0);
    } else {
        XML_EmitStatusMessage(failure ? 1 : 0, failure ? text : nullptr, failure ? 0 : reboot, 0, 1);
    }
}

uint32_t fu_read_image_file(const char *path, std::vector<uint8_t> &out)
{
    out.clear();
    FILE *f = core_open_request_file(path);
    if (f == nullptr)
        return FU_ERR_OPEN;
    uint8_t chunk[0x10000];
    for (;;) {
        size_t n = fread(chunk, 1, sizeof chunk, f);
        if (n > 0) {
            if (out.size() + n > 0xFFFFFFFFull) {
                fclose(f);
                return FU_ERR_UNREADABLE;
            }
            try {
                out.insert(out.end(), chunk, chunk + n);
            } catch (const std::bad_alloc &) {
                fclose(f);
                return FU_ERR_NO_MEMORY;
            }
        }
        if (n < sizeof chunk)
            break;
    }
    bool error = ferror(f) != 0;
    fclose(f);
    return error ? FU_ERR_UNREADABLE : 0;
}

void fu_virtual_port_text(const CoreDevice *dev, const char *fmt, char *line, size_t size)
{
    const uint8_t *w = dev->DevicePortProperty.WWPN;
    snprintf(line, size, fmt, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
