#pragma once
// Small DXF texts for the reader tests.

#include "dxf/DxfCodes.h"
#include "dxf/DxfDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// Groups written as "code\nvalue\n..." become a DXF text with CR LF ends.
inline std::string Groups(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

/// `entities` (groups as in Groups) inside an ENTITIES section, closed by EOF.
inline std::string InEntities(std::string_view entities) {
    return Groups("0\nSECTION\n2\nENTITIES\n") + Groups(entities) + Groups("0\nENDSEC\n0\nEOF\n");
}

inline TDxfDocument Parse(std::string_view text) {
    TDxfDocument d;
    d.LoadBytes(text);
    return d;
}

/// The end points (x1, y1, x2, y2) of the drawing's lines, in file order.
inline std::vector<std::vector<double>> LineEnds(const TDxfDocument& d) {
    std::vector<std::vector<double>> out;
    for (std::int32_t k = 0; k < d.anzpoly; ++k) {
        if (TDxfKind(d.polys[std::size_t(k)].kind) != TDxfKind::Line) continue;
        const TPointList p = d.ps(k);
        out.push_back({p[0].x, p[0].y, p[p.size() - 1].x, p[p.size() - 1].y});
    }
    return out;
}

/// A line's end points as LineEnds gives them, equal to `want` within 1e-9.
inline void ExpectLine(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
}

/// Everything the parse produced, as text, for comparing two parses.
std::string Dump(const TDxfDocument& d);

#ifdef ORVANTIS_DXF_CORPUS
/// The drawings of the corpus, as paths below ORVANTIS_DXF_CORPUS, sorted (stable test names).
inline std::vector<std::string> DxfCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ORVANTIS_DXF_CORPUS)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".dxf" || ext == ".DXF"))
            files.push_back(std::filesystem::relative(e.path(), ORVANTIS_DXF_CORPUS).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// The full path of a corpus drawing named as DxfCorpusFiles names it.
inline std::string DxfCorpusPath(const std::string& file) {
    return std::string(ORVANTIS_DXF_CORPUS) + "/" + file;
}
#endif
