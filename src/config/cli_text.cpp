// Texts and message output shared by the command-line handlers of the
// configuration stores.
#include <stdarg.h>
#include <stdio.h>

#include "../cli/frame/xml_frame.h"
#include "../cli/state/option_state.h"
#include "config.h"

void cfg_model_text(const CoreDevice *dev, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    if (dev == nullptr)
        return;
    char model[sizeof(dev->DeviceNodeProperty.Model) + 1] = {0};
    memcpy(model, dev->DeviceNodeProperty.Model, sizeof(dev->DeviceNodeProperty.Model));
    size_t len = strlen(model);
    while (len > 0 && (model[len - 1] == ' ' || model[len - 1] == '\t'))
        model[--len] = '\0';
    snprintf(out, size, "%s", model);
    if (isSUNHBA(dev) != 0 && strstr(out, "-S") == nullptr && strlen(out) + 2 < size)
        strcat(out, "-S");
}

std::string cfg_model(const CoreDevice *dev)
{
    char m[64];
    cfg_model_text(dev, m, sizeof(m));
    return m;
}

std::string cfg_wwn_text(const uint8_t *w)
{
    return cfg_format("%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

void cfg_show_failure(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(1, text, 0, 1, 1);
    else
        tavpPrint(text);
}

uint32_t cfg_port_check(CoreDevice *dev)
{
    if (dev == nullptr) {
        cfg_show_failure("Adapter not found!");
        return CFG_ERR_NO_DEVICE;
    }
    if (isVirtualPortHBA(dev)) {
        cfg_show_failure(cfg_format("Option is not available with virtual port HBA (%s)!",
                                    cfg_wwn_text(dev->DevicePortProperty.WWPN).c_str())
                             .c_str());
        return CFG_ERR_VIRTUAL_PORT;
    }
    return 0;
}

void cfg_show_success(const char *text)
{
    if (bXmlOutPut != 0)
        XML_EmitStatusMessage(0, nullptr, IsNoRebootRequired() != 0 ? 0 : 1, 1, 1);
    else if (text != nullptr)
        tavpPrint(text);
}

std::string cfg_format(const char *fmt, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    return text;
}
