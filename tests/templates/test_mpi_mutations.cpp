// Mutated templates and data files through the readers, the writer, the
// engines and the E-port buffers: every pass stays inside its buffers
// (the sanitizers watch) and ends with one of its statuses.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "mpi_fixture.h"

namespace {

// One random edit of a text: a character changed to one the format cares
// about, a line dropped or doubled, a long or huge field line added, or
// the text cut short.
std::string mutate(const std::string &in, std::mt19937 &rng)
{
    static const char kChars[] = "[]-\"=hH;F0 9\t\r\n";
    std::string s = in;
    if (s.empty())
        return s;
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    switch (pick(6)) {
    case 0:
        for (int i = 0; i < 8; i++)
            s[pick(s.size())] = kChars[pick(sizeof kChars - 1)];
        break;
    case 1: {
        size_t at = pick(s.size()), n = pick(200);
        s.erase(at, n);
        break;
    }
    case 2: {
        size_t at = s.find('\n', pick(s.size()));
        size_t end = at == std::string::npos ? std::string::npos : s.find('\n', at + 1);
        if (end != std::string::npos)
            s.insert(at + 1, s.substr(at + 1, end - at));
        break;
    }
    case 3:
        s.insert(pick(s.size()), std::string(300, 'F') + " [0-" + std::string(40, 'F') + "h] = " +
                                     std::string(200, '9') + "\r\n");
        break;
    case 4:
        s.insert(pick(s.size()), "Huge [\"4000000000\"] = \"x\"\r\nWide [0-FFFFFFFFFFFFFFFFFFFFh] = FFFFFFFF\r\n");
        break;
    default:
        s.resize(pick(s.size()));
        break;
    }
    return s;
}

} // namespace

class MpiMutationTest : public MpiTest {};

TEST_F(MpiMutationTest, EveryPassStaysInsideItsBuffers)
{
    CoreDevice *d = port(K15);
    std::vector<uint8_t> table = region(d, 0x41, 0x10000);
    std::string saved = dir_ + "/saved.dat";
    ASSERT_EQ(mpi_write_file(table.data(), MPI_IMAGE_MIN, tmpl("mpicfg1.dat").c_str(), saved.c_str()), 0u);
    const std::string mpi_data = slurp(saved), mpi_tmpl = slurp(tmpl("mpicfg1.dat"));
    const std::string v9m_tmpl = slurp(tmpl("v9mcfg1.dat")), pomet_tmpl = slurp(tmpl("pometcfg1.dat"));
    // As a parameter file (its device id of 0 loads on any adapter).
    const std::string eport = v9m_tmpl + v9m_tmpl + v9m_tmpl + v9m_tmpl;
    const std::set<uint32_t> known = {0, 1, 2, 11, 13, 15, 35, 115};
    std::mt19937 rng(45);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        std::string data = file("m.dat", mutate(mpi_data, rng));
        std::string t = file("t.dat", mutate(mpi_tmpl, rng));
        std::string sec = file("s.dat", mutate(round % 2 ? v9m_tmpl : pomet_tmpl, rng));
        std::string ep = file("e.dat", mutate(eport, rng));
        // Exactly sized buffers, so that a byte past the end is caught.
        std::vector<uint8_t> img(table.begin(), table.begin() + MPI_IMAGE_MIN);
        EXPECT_TRUE(known.count(updateMpiBuffer(d, data.c_str(), img.data(), MPI_IMAGE_MIN, 0x41)));
        img.assign(table.begin(), table.begin() + MPI_IMAGE_MIN);
        EXPECT_TRUE(known.count(ValidateMpiBufferForSaveToFileOperation(d, t.c_str(), img.data(), MPI_IMAGE_MIN, 0x41)));
        std::string out = dir_ + "/out" + std::to_string(round) + ".dat";
        EXPECT_TRUE(known.count(mpi_write_file(img.data(), MPI_IMAGE_MIN, t.c_str(), out.c_str())));
        DcbParams p;
        memset(&p, 0, sizeof p);
        EXPECT_TRUE(known.count(GetDataCenterBridgingParamsFromCNA(d, t.c_str(), img.data(), MPI_IMAGE_MIN, &p)));
        EXPECT_TRUE(known.count(UpdateDataCenterBridgingParamsFromCNA(d, t.c_str(), img.data(), MPI_IMAGE_MIN, &p)));
        std::vector<uint8_t> section(table.begin(), table.begin() + DCBX_SECTION);
        EXPECT_TRUE(known.count(GetV9MDataCenterBridgingParamsFromCNA(d, sec.c_str(), section.data(), 1024, &p)));
        EXPECT_TRUE(known.count(GetPometCNADataCenterBridgingParams(d, sec.c_str(), section.data(), 1024, &p)));
        std::vector<uint8_t> work(EPORT_BUFFER, 0);
        EXPECT_TRUE(known.count(UpdatePometEPortParametersBuffer(d, ep.c_str(), work.data(), 1024, 0xA8)));
        EXPECT_TRUE(known.count(UpdateV9MEPortParametersBuffer(d, ep.c_str(), work.data(), 1024, 0x85)));
    }
}
