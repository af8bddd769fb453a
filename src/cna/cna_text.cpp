// Texts the CNA command handlers share.
#include "cna_text.h"

#include <stdio.h>
#include <string.h>

#include "../config/config.h"
#include "../inventory/inventory.h"

std::string cna_label(const CoreDevice *dev)
{
    char model[64];
    cfg_model_text(dev, model, sizeof model);
    return model;
}

std::string cna_field(const char *label, const std::string &value, int width)
{
    char head[64];
    snprintf(head, sizeof head, "%-*s: ", width, label);
    return head + value;
}

void cna_print(const std::string &text) { tavpPrint(text.c_str()); }

void cna_dashes(int n) { cna_print(std::string((size_t)n, '-')); }

uint32_t cna_host_name(std::string *name)
{
    name->clear();
    void *rec = CreateNewHostInformation();
    if (rec == nullptr)
        return 0;
    uint32_t rc = GetHostInformation(rec);
    const char *text = static_cast<const char *>(rec);
    name->assign(text, strnlen(text, 255));
    DeleteHostInformation(rec);
    return rc;
}

std::string cna_description(const CoreDevice *dev)
{
    char text[129] = "";
    GetAdapterDescription(dev, text, 128);
    text[128] = '\0';
    return text;
}
