// Every drawing of the corpus parses, and what it gives is sound: line numbers inside the
// text, finite points, an order over every object.

#include "DxfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DxfCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfCorpus, ParsesSoundly) {
    TDxfDocument d;
    ASSERT_EQ(d.openfilewithname(DxfCorpusPath(GetParam())), TDxfLoadResult::Ok);
    const auto lines = std::int64_t(d.dxf.size());
    EXPECT_EQ(std::int64_t(d.order.size()), d.anzpoly);
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        const tpoly& p = d.polys[std::size_t(k)];
        ASSERT_LE(p.linefrom, p.linebis);
        ASSERT_LT(p.linebis, lines);
        std::int32_t n = 0;
        for (const Tmypoi& q : d.ps(k)) {
            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
                << KindName(p) << " " << k;
            ASSERT_LT(q.linex, lines);
            ++n;
        }
        EXPECT_EQ(n, p.anzp);
    }
    // A second parse of the same text gives the same.
    const std::string first = Dump(d);
    d.processdxf();
    EXPECT_EQ(Dump(d), first);
}

INSTANTIATE_TEST_SUITE_P(Files, DxfCorpus, ::testing::ValuesIn(DxfCorpusFiles()),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
