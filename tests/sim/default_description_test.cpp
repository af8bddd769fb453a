// The shipped description sim/adapters/default.json (the built-in default
// when XOV_SIM_ADAPTERS is unset): three adapters, six hosts, valid FLTs.
#include "sim_test_util.h"

#include "fcm/zastrel_ids.h"

#include <gtest/gtest.h>

using namespace simtest;

// Opens the shipped description through one handle, turns each host index into a host number and
// checks that host's node, PCI and flash records against a table. The environment is set first so
// that the open finds it. Byte offsets into the records are written out as numbers, so a change of
// a record's layout has to be followed here.
TEST(SimDefault, ShipsThreeAdaptersWithValidLayouts)
{
    TempDir tmp;
    unsetenv("XOV_SIM_ADAPTERS");
    setenv("XOV_SIM_STATE", tmp.file("default.state").c_str(), 1); // never the repo's state file
    unsetenv("XOV_SIM_TRACE");
    {
        Handle fc;
        ASSERT_EQ(fc.init_result(), 0);
        std::vector<uint8_t> count = record(XOV_CB_HOST_COUNT, 0);
        fc.invoke(XOV_CB_HOST_COUNT, count);
        ASSERT_EQ(at<uint64_t>(count, 0), 6u);

        struct Want {
            uint16_t device;
            uint16_t interface_type;
            uint32_t flt;
        };
        // Rows are in host index order, so reordering adapters or ports in the description means
        // reordering them here; flt is the flash address of that host's layout table.
        const Want want[6] = {{ZDEV_32G_F1, 1, 0x3F1000}, {ZDEV_32G_F1, 3, 0x3F1000}, {ZDEV_32G_F1, 1, 0x3F1000},
                              {ZDEV_16G_A, 1, 0x3F1000},  {ZDEV_64G_T1, 1, 0x11000},  {ZDEV_64G_T1, 1, 0x11000}};
        for (uint64_t i = 0; i < 6; i++) {
            std::vector<uint8_t> num = record(XOV_CB_HOST_NUMBER, i);
            fc.invoke(XOV_CB_HOST_NUMBER, num);
            uint64_t host = at<uint64_t>(num, 8);
            std::vector<uint8_t> node = record(XOV_CB_NODE, host), pci = record(XOV_CB_PCI, host);
            fc.invoke(XOV_CB_NODE, node);
            fc.invoke(XOV_CB_PCI, pci);
            EXPECT_EQ(at<uint16_t>(node, 786), want[i].interface_type) << i;
            EXPECT_EQ(at<uint16_t>(pci, 8), ZASTREL_PCI_VENDOR_ID);
            EXPECT_EQ(at<uint16_t>(pci, 10), want[i].device) << i;
            EXPECT_EQ(node[8 + 3], ZASTREL_OUI_0);
            EXPECT_EQ(node[8 + 4], ZASTREL_OUI_1);
            EXPECT_EQ(node[8 + 5], ZASTREL_OUI_2);
            EXPECT_EQ(text_at(node, 400, 128), "4.1.30.0");

            std::vector<uint8_t> rec = record(XOV_CB_FLASH_READ, host);
            // One chunk carries the whole transfer: total and len are both 4096 and off is 0, so
            // the data at byte 40 begins with the table's header.
            uint64_t total = 4096, start = want[i].flt, off = 0, len = 4096;
            memcpy(rec.data() + 8, &total, 8);
            memcpy(rec.data() + 16, &start, 8);
            memcpy(rec.data() + 24, &off, 8);
            memcpy(rec.data() + 32, &len, 8);
            fc.invoke(XOV_CB_FLASH_READ, rec);
            ASSERT_EQ(fc_status(rec, XOV_CB_FLASH_READ), 0u);
            const uint8_t *flt = rec.data() + 40;
            uint16_t length = (uint16_t)(flt[2] | (flt[3] << 8)), sum = 0;
            EXPECT_EQ(flt[0] | (flt[1] << 8), 1);
            EXPECT_GT(length, 0);
            // The sum covers the 8 header bytes, checksum word included, and wraps at 16 bits, so
            // a correct table gives 0. A length of 80 means (8 + 80) / 2 = 44 words.
            for (unsigned w = 0; w < (8u + length) / 2; w++)
                sum = (uint16_t)(sum + (flt[2 * w] | (flt[2 * w + 1] << 8)));
            EXPECT_EQ(sum, 0) << i;
        }
    }
    unsetenv("XOV_SIM_STATE");
}
