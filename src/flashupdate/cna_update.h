// The converged adapters' region updates: the write loop the four drivers
// share, driven by a table of region rows per family, and the bounds check
// of the layout table's entries that runs before any write.
#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "flashupdate.h"

enum class CnaFamily { First, V9M, Pomet, Drune };

// Statuses of the converged drivers.
#define FU_ERR_CNA_REGION_FAILED 455u // first family: 455..460 per region
#define FU_ERR_CNA_PRESERVE 458u
#define FU_ERR_CNA_IMAGE_MODIFY 453u

struct CnaLoopInput {
    CnaFamily family = CnaFamily::Pomet;
    CoreDevice *dev = nullptr;
    const uint8_t *image = nullptr; // the update buffer, its layout table first
    uint32_t image_size = 0;
    const uint32_t *sequence = nullptr;
    uint32_t seq_len = 0;
    const OptionRomRegionInfo *list = nullptr;
    uint32_t card_type = 0;
    uint32_t chip_rev = 0;
    // Saved old contents of the boot-code regions, by region code.
    const std::map<uint32_t, std::vector<uint8_t>> *saved = nullptr;
    uint32_t request_region = FU_REGION_ALL;
    uint16_t disable_reset = 0;
    // Told after each write whether it counts as written; may be null.
    void (*mark)(bool written) = nullptr;
};

struct CnaLoopResult {
    uint16_t written = 0;
    uint32_t status = 0;  // the failed write's status, 0 while nothing failed
    uint16_t reboot = 0;  // Pomet: set by a write held back from activation
    bool failed = false;
    char text[256] = {0}; // the first family's outcome line of a failure
};

// The member's name in its log lines and the count a complete run writes.
const char *cna_member_name(CnaFamily family);
uint16_t cna_required_count(CnaFamily family);

// Every entry the loop would write lies inside the image and, with the
// layout table behind it where the row takes one, inside the region's
// listed size: 0; the family's "image" status (453) for an entry outside
// the image, 34 for one larger than its region.
uint32_t cna_check_entries(const CnaLoopInput &in);

// Writes the fitting entries of the layout table in the sequence's order.
CnaLoopResult cna_write_regions(const CnaLoopInput &in);
