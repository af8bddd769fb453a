// Answers of the simulated driver to the flash write, region activation,
// active regions, NVRAM and VPD callbacks (22 to 27, 67).
#pragma once

#include "sim_model.h"

namespace xovsim {

// A write that a fault rule answered: journalled, marked faulted.
void journal_faulted_flash_write(const Description &d, const uint8_t *rec, uint32_t size);
// A call that a fault rule answered with a status: a flash write (22), and
// on an adapter with "journal_activation" an activation (27) or a firmware
// attribute send (58 mode 2), journalled and marked faulted.
void journal_faulted_call(const Description &d, uint64_t id, const uint8_t *rec, uint32_t size);
// The firmware attributes sent for an online activation, journalled when
// the adapter asks for it.
void journal_fw_attributes(const Description &d, const Host &h, uint64_t attributes, uint32_t word, bool faulted);
uint32_t answer_flash_write(const Description &d, const Adapter &a, uint8_t *rec, uint32_t size);
uint32_t answer_activate_region(const Description &d, const Host &h, uint8_t *rec, uint32_t size);
uint32_t answer_active_regions(const Host &h, const Adapter &a, uint8_t *rec, uint32_t size);
uint32_t answer_nvram_read(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size);
uint32_t answer_nvram_write(const Description &d, const Host &h, uint8_t *rec, uint32_t size);
uint32_t answer_vpd_read(const Description &d, const Host &h, const Adapter &a, uint8_t *rec, uint32_t size);
uint32_t answer_vpd_write(const Description &d, const Host &h, uint8_t *rec, uint32_t size);

} // namespace xovsim
