// The NVRAM commit over simulated ports: its outcomes and the reboot
// notice, the fields it keeps, the image size by chip kind, the auxiliary
// image status of the newest chip and the notice kept per thread.
#include <atomic>
#include <functional>
#include <thread>

#include "config_fixture.h"
#include "flashimage/flashimage.h"

// Takes the auxiliary image-status regions (0x125, 0x126) out of an
// adapter's description; the NVMe boot tests use it too.
void drop_aux_image_status(nlohmann::json &adapter)
{
    nlohmann::json &regions = adapter["flash"]["flt"]["regions"];
    nlohmann::json &blobs = adapter["flash"]["blobs"];
    for (nlohmann::json *list : {&regions, &blobs})
        for (size_t i = list->size(); i-- > 0;) {
            const nlohmann::json &r = (*list)[i];
            nlohmann::json code = r.contains("code") ? r["code"] : r["region"];
            if (code == 0x125 || code == 0x126)
                list->erase(i);
        }
}

namespace {

class Commit : public ConfigTest {};

TEST_F(Commit, FixturePortsHaveTheirChipKinds)
{
    const std::pair<int, uint32_t> kinds[] = {{K8, 8}, {K12, 12}, {K24, 24}, {K25, 25}, {K26, 26}, {K27, 27}};
    for (auto [instance, kind] : kinds) {
        CoreDevice *d = open_dev(instance);
        EXPECT_EQ(CoreGetKZPType(d), kind) << instance;
        EXPECT_EQ(cfg_nvram_size(d), 512u);
        EXPECT_EQ(memcmp(d->DeviceInitialNVRAM, "KZP ", 4), 0) << instance;
    }
    EXPECT_EQ(CoreGetKZPType(open_as(ZDEV_1G_B)), 1u);
    EXPECT_EQ(cfg_nvram_size(open_as(ZDEV_1G_B)), 256u);
    EXPECT_EQ(CoreGetKZPType(open_as(ZDEV_CNA_G3_C)), 22u);
}

TEST_F(Commit, OutcomeAndRebootNoticeByActivationAnswer)
{
    struct Row {
        const char *name;
        uint16_t reload;       // the caller's reload flag
        SDStatus activation;   // what the reload answers
        bool reread_fails;
        uint32_t rc;
        uint32_t no_reboot;    // the flag afterwards
        int reloads;           // reload requests made
    };
    const Row rows[] = {
        {"activated", 1, 0, false, 0, 1, 1},
        {"stored for the next reboot", 1, SD_ERR_NOT_ACTIVATED, false, 0, 0, 1},
        {"activation refused", 1, 0x20000066u, false, 82, 0, 1},
        {"no activation asked", 0, 0, false, 0, 0, 0},
        {"re-read fails", 1, 0, true, 81, 1, 1},
    };
    CoreDevice *d = open_dev(K24);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        int reloads = 0;
        bool written = false;
        sd_fake().nvram_reload = [&](uint32_t h) {
            reloads++;
            return r.activation == 0 ? sd_real_reload_nvram(h) : r.activation;
        };
        sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
            written = true;
            return sd_real_update_nvram(h, o, b, s);
        };
        sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
            return r.reread_fails && written ? 0x2000006Fu : sd_real_get_nvram(h, b, s);
        };
        SetNoRebootRequired(r.no_reboot ? 0 : 1);
        uint8_t img[512];
        memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
        set(d, img, 19, 1024 + reloads);
        EXPECT_EQ(updateNVRam(d, img, 512, 1, r.reload), r.rc);
        EXPECT_EQ(IsNoRebootRequired(), r.no_reboot);
        EXPECT_EQ(reloads, r.reloads);
        sd_fake_reset();
        EXPECT_EQ(get(d, stored(d).data(), 19), 1024u);
        if (!r.reread_fails) {
            EXPECT_EQ(memcmp(d->DeviceCurrentNVRAM, stored(d).data(), 512), 0);
        }
    }
    EXPECT_EQ(updateNVRam(nullptr, d->DeviceCurrentNVRAM, 512, 1, 1), 8u);
}

TEST_F(Commit, FailedWriteIsReturnedAndNothingActivated)
{
    CoreDevice *d = open_dev(K8);
    int reloads = 0;
    sd_fake().nvram_update = [](uint32_t, uint32_t, void *, uint32_t) { return 0x2000006Fu; };
    sd_fake().nvram_reload = [&](uint32_t) {
        reloads++;
        return SDStatus(0);
    };
    uint8_t img[512];
    memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
    EXPECT_EQ(updateNVRam(d, img, 512, 1, 1), 0x2000006Fu);
    EXPECT_EQ(reloads, 0);
}

// The port name always, the node name when parameter 17 is set in the
// initial image, and with option 0 the boot settings of the current image.
TEST_F(Commit, KeepsNamesAndBootSettingsFromTheRightImage)
{
    for (uint32_t option : {0u, 1u}) {
        for (uint32_t keep_node : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "option " << option << " param17 " << keep_node);
            CoreDevice *d = open_dev(K25);
            std::vector<uint8_t> base(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
            set_name(d, base.data(), 24, "21:00:00:0a:f5:c1:05:00");
            set_name(d, base.data(), 35, "20:00:00:0a:f5:c1:05:00");
            set(d, base.data(), 17, keep_node);
            set(d, base.data(), 58, 0);
            set(d, base.data(), 60, 1);
            set_name(d, base.data(), 72, "50:0a:f5:c1:00:00:a0:01");
            set(d, base.data(), 80, 300);
            set_name(d, base.data(), 116, "50:0a:f5:c1:00:00:a0:03");
            store(d, base);

            uint8_t img[512];
            memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
            set_name(d, img, 24, "21:00:00:0a:f5:c1:ee:ee");
            set_name(d, img, 35, "20:00:00:0a:f5:c1:ee:ee");
            set(d, img, 58, 1);
            set(d, img, 60, 0);
            set_name(d, img, 72, "50:0a:f5:c1:00:00:b0:01");
            set(d, img, 80, 7);
            set_name(d, img, 116, "00:00:00:00:00:00:00:00");
            set(d, img, 19, 2048);
            ASSERT_EQ(updateNVRam(d, img, 512, option, 1), 0u);

            std::vector<uint8_t> now = stored(d);
            EXPECT_EQ(name_of(d, now.data(), 24), "21:00:00:0a:f5:c1:05:00");
            EXPECT_EQ(name_of(d, now.data(), 35), keep_node ? "20:00:00:0a:f5:c1:05:00" : "20:00:00:0a:f5:c1:ee:ee");
            EXPECT_EQ(get(d, now.data(), 19), 2048u);
            bool kept = option == 0;
            EXPECT_EQ(get(d, now.data(), 58), kept ? 0u : 1u);
            EXPECT_EQ(get(d, now.data(), 60), kept ? 1u : 0u);
            EXPECT_EQ(name_of(d, now.data(), 72), kept ? "50:0a:f5:c1:00:00:a0:01" : "50:0a:f5:c1:00:00:b0:01");
            EXPECT_EQ(get(d, now.data(), 80), kept ? 300u : 7u);
            EXPECT_EQ(name_of(d, now.data(), 116), kept ? "50:0a:f5:c1:00:00:a0:03" : "00:00:00:00:00:00:00:00");
            EXPECT_EQ(word_sum(now.data(), 512), 0u);
            EXPECT_EQ(memcmp(d->DeviceCurrentNVRAM, now.data(), 512), 0);
        }
    }
}

TEST_F(Commit, ImageSizeFollowsTheChipKind)
{
    for (auto [device_id, size] : {std::pair<uint16_t, uint32_t>{ZDEV_1G_B, 256}, {ZDEV_4G_EXTRA, 512}}) {
        CoreDevice *d = open_as(device_id);
        std::vector<uint32_t> sizes;
        sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
            sizes.push_back(s);
            return sd_real_update_nvram(h, o, b, s);
        };
        sd_fake().nvram_read = [&](uint32_t h, void *b, uint32_t s) {
            sizes.push_back(s);
            return sd_real_get_nvram(h, b, s);
        };
        uint8_t img[512];
        memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
        set(d, img, 21, 64);
        ASSERT_EQ(updateNVRam(d, img, cfg_nvram_size(d), 1, 1), 0u);
        EXPECT_EQ(sizes, (std::vector<uint32_t>{size, size}));
        EXPECT_EQ(PostVerifyHBAParameter(d), 0u);
        EXPECT_EQ(sizes.back(), size);
        sd_fake_reset();
        EXPECT_EQ(get(d, stored(d).data(), 21), 64u);
    }
    EXPECT_EQ(PostVerifyHBAParameter(nullptr), 8u);
}

TEST_F(Commit, NewestChipWithoutAuxImageStatusFailsBeforeActivation)
{
    // No auxiliary image-status regions: the record cannot be rewritten.
    drop_aux_image_status(desc_["adapters"][A27]);
    rewrite();
    CoreDevice *d = open_dev(K27);
    int reloads = 0, writes = 0;
    sd_fake().nvram_reload = [&](uint32_t) {
        reloads++;
        return SDStatus(0);
    };
    sd_fake().nvram_update = [&](uint32_t h, uint32_t o, void *b, uint32_t s) {
        writes++;
        return sd_real_update_nvram(h, o, b, s);
    };
    SetNoRebootRequired(1);
    uint8_t img[512];
    memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
    EXPECT_EQ(updateNVRam(d, img, 512, 1, 1), 82u);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
}

TEST_F(Commit, NewestChipRecordsTheNvramCopyInTheAuxImageStatus)
{
    CoreDevice *d = open_dev(K27);
    std::vector<uint32_t> regions;
    sd_record_region_writes(regions);
    uint8_t img[512];
    memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
    set(d, img, 21, 99);
    ASSERT_EQ(updateNVRam(d, img, 512, 1, 1), 0u);
    EXPECT_EQ(IsNoRebootRequired(), 1u);
    // The secondary NVRAM copy, then the two auxiliary records.
    EXPECT_EQ(regions, (std::vector<uint32_t>{0x10D, 0x125, 0x126}));
    std::vector<uint8_t> aux(0x10000);
    ASSERT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, aux.data(), (uint32_t)aux.size(), 0x125), 0u);
    ImageStatusRecord rec;
    memcpy(&rec, aux.data(), sizeof rec);
    uint16_t generation = rec.Generation;
    uint8_t bitmap = rec.BitMap;
    EXPECT_EQ(generation, 5); // the new current record
    EXPECT_EQ(bitmap & 0x02, 0x02); // the NVRAM/VPD component switched
}

// Commits held back by the firmware all go to the copy not in force; the
// auxiliary image status names that copy after each, so the copy that
// takes force holds the last commit. The same for each NVRAM committer.
TEST_F(Commit, NewestChipHeldBackCommitsKeepTheLastInTheNamedCopy)
{
    struct Row {
        const char *name;
        uint32_t id; // the parameter changed
        std::function<uint32_t(CoreDevice *, uint32_t)> commit;
        uint32_t rc;
    };
    const Row rows[] = {
        {"updateNVRam", 21,
         [](CoreDevice *d, uint32_t v) {
             uint8_t img[512];
             memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
             set(d, img, 21, v);
             return updateNVRam(d, img, 512, 1, 1);
         },
         0},
        {"CoreUpdateNVRam", 21,
         [](CoreDevice *d, uint32_t v) {
             uint8_t img[512];
             memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
             set(d, img, 21, v);
             return CoreUpdateNVRam(d, img, 512, 1);
         },
         CORE_NVRAM_WRITTEN},
        {"UpdateHBAParameters", 97,
         [](CoreDevice *d, uint32_t v) {
             HbaParamsInfo p;
             memset(&p, 0, sizeof p);
             EXPECT_EQ(GetAdapterNVRAMSettings(d, d->DeviceCurrentNVRAM, &p), 0u);
             p.LinkDownTimeout = v;
             return UpdateHBAParameters(d, &p);
         },
         0},
    };
    // The rows run one after the other, so the copy in force alternates.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        CoreDevice *d = open_dev(K27);
        ActiveRegionsInfo active;
        ASSERT_EQ(sd_real_active_regions(d->DeviceHandle, &active), 0u);
        const bool primary = active.ActiveVpdNvram == 1;
        const uint32_t copy = primary ? 0x10D : 0x15;
        const uint32_t before = get(d, d->DeviceCurrentNVRAM, r.id);
        std::vector<uint32_t> regions;
        sd_record_region_writes(regions);
        sd_fake().nvram_reload = [](uint32_t) { return SD_ERR_NOT_ACTIVATED; };
        std::vector<uint8_t> aux(0x10000);
        for (uint32_t value : {99u, 77u}) {
            SCOPED_TRACE(value);
            regions.clear();
            ASSERT_EQ(r.commit(d, value), r.rc);
            EXPECT_EQ(regions, (std::vector<uint32_t>{copy, 0x125, 0x126}));
            // The written copy is named; the other stays in force until then.
            ASSERT_EQ(SDGetOptionRomEx(d->DeviceHandle, 0, aux.data(), (uint32_t)aux.size(), 0x125), 0u);
            EXPECT_EQ(aux[5] & 0x02, primary ? 0x02 : 0x00);
            EXPECT_EQ(get(d, stored(d).data(), r.id), before);
        }
        sd_fake_reset();
        ASSERT_EQ(sd_real_reload_nvram(d->DeviceHandle), 0u);
        EXPECT_EQ(get(d, stored(d).data(), r.id), 77u);
    }
}

// Each worker thread reads the outcome of its own commit.
TEST_F(Commit, RebootNoticeIsKeptPerThread)
{
    CoreDevice *a = open_dev(K24);
    CoreDevice *b = open_dev(K25);
    uint32_t stored_only = b->DeviceHandle;
    sd_fake().nvram_reload = [&](uint32_t h) { return h == stored_only ? SD_ERR_NOT_ACTIVATED : SDStatus(0); };
    std::atomic<int> committed{0};
    uint32_t seen[2] = {9, 9};
    auto worker = [&](int i, CoreDevice *d) {
        uint8_t img[512];
        memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
        EXPECT_EQ(updateNVRam(d, img, 512, 1, 1), 0u);
        committed++;
        while (committed.load() < 2)
            std::this_thread::yield();
        seen[i] = IsNoRebootRequired();
    };
    std::thread t1(worker, 0, a), t2(worker, 1, b);
    t1.join();
    t2.join();
    EXPECT_EQ(seen[0], 1u);
    EXPECT_EQ(seen[1], 0u);
}

} // namespace

// A sealed image stays sealed when the commit keeps the port name and boot
// entries from the port's images: the driver of these ports stores the
// image as given.
TEST_F(Commit, KeptFieldsAreResealedOnDriverKeptPorts)
{
    auto seal_ok = [](const uint8_t *img, uint32_t size) {
        if (size == 256) {
            std::vector<uint8_t> c(img, img + 256);
            c[255] = 0;
            return (uint8_t)word_sum(c.data(), 256) == img[255];
        }
        return word_sum(img, size) == 0;
    };
    auto seal = [](uint8_t *img, uint32_t size) {
        if (size == 256) {
            img[255] = 0;
            img[255] = (uint8_t)word_sum(img, 256);
            return;
        }
        memset(img + size - 4, 0, 4);
        uint32_t ck = 0u - word_sum(img, size);
        memcpy(img + size - 4, &ck, 4);
    };
    for (uint16_t device_id : {uint16_t(0), uint16_t(ZDEV_1G_B)}) {
        CoreDevice *d = device_id == 0 ? open_dev(K12) : open_as(device_id);
        uint32_t size = cfg_nvram_size(d);
        SCOPED_TRACE(size);
        std::vector<uint8_t> base(d->DeviceCurrentNVRAM, d->DeviceCurrentNVRAM + 512);
        // The small image of the oldest chips has no boot entries.
        bool boot = size == 512;
        set_name(d, base.data(), 24, "21:00:00:0a:f5:c1:0c:00");
        if (boot)
            set_name(d, base.data(), 72, "50:0a:f5:c1:00:00:a0:01");
        seal(base.data(), size);
        store(d, base);

        uint8_t img[512];
        memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
        set_name(d, img, 24, "21:00:00:0a:f5:c1:ee:ee");
        if (boot)
            set_name(d, img, 72, "50:0a:f5:c1:00:00:b0:01");
        set(d, img, 19, 1024);
        seal(img, size);
        ASSERT_EQ(updateNVRam(d, img, size, 0, 1), 0u);
        std::vector<uint8_t> now = stored(d);
        EXPECT_EQ(name_of(d, now.data(), 24), "21:00:00:0a:f5:c1:0c:00");
        if (boot) {
            EXPECT_EQ(name_of(d, now.data(), 72), "50:0a:f5:c1:00:00:a0:01");
        }
        EXPECT_EQ(get(d, now.data(), 19), 1024u);
        EXPECT_TRUE(seal_ok(now.data(), size));
        if (!boot)
            continue;

        // An image that came unsealed is written as given.
        memcpy(img, d->DeviceCurrentNVRAM, sizeof img);
        set(d, img, 19, 2048);
        set_name(d, img, 24, "21:00:00:0a:f5:c1:ee:ee");
        ASSERT_EQ(updateNVRam(d, img, size, 0, 1), 0u);
        now = stored(d);
        EXPECT_FALSE(seal_ok(now.data(), size));
    }
}
