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

/// A MULTILEADER as CAD programs write it: one leader with one line from (0, 0) to its end
/// (10, 5), a dogleg of 2 along +x, arrows of size 1; the text "Hi" (height 2.5) at (13, 6),
/// or else block `block` (a BLOCK_RECORD handle) at (13, 6) scaled 2 and turned 90°.
struct TMLeaderFixture {
    int leadertype = 1;    ///< 0 none, 1 straight, 2 spline
    bool dogleg = true;    ///< the entity's dogleg flag (291)
    bool vertical = false; ///< attached above or below the text (271 = 1): no dogleg
    std::string block;     ///< block content instead of the text
    std::string arrow;     ///< the arrows' block (a BLOCK_RECORD handle); "": closed filled
    std::string textcolor = "-1073741824"; ///< by layer
    bool bent = false;                     ///< the line has a second vertex, (5, 0)
};

inline std::string MLeaderGroups(const TMLeaderFixture& f) {
    const bool text = f.block.empty();
    std::string s = "0\nMULTILEADER\n5\nA0\n8\n0\n100\nAcDbEntity\n100\nAcDbMLeader\n270\n2\n"
                    "300\nCONTEXT_DATA{\n40\n1\n10\n13\n20\n6\n30\n0\n41\n2.5\n140\n1\n145\n0.5\n"
                    "174\n1\n175\n1\n176\n0\n177\n0\n";
    s += text ? "290\n1\n304\nHi\n11\n0\n21\n0\n31\n1\n340\n11\n12\n13\n22\n6\n32\n0\n13\n1\n23\n"
                "0\n33\n0\n42\n0\n43\n0\n44\n0\n45\n1\n170\n1\n90\n" +
                    f.textcolor +
                    "\n171\n1\n172\n5\n91\n-1073741824\n141\n0\n92\n0\n291\n0\n"
                    "292\n0\n173\n0\n293\n0\n142\n0\n143\n0\n294\n0\n295\n0\n296\n0\n"
              : "290\n0\n296\n1\n341\n" + f.block +
                    "\n14\n0\n24\n0\n34\n1\n15\n13\n25\n6\n35\n0\n16\n2\n26\n2\n36\n2\n46\n"
                    "1.5707963267948966\n93\n-1056964608\n";
    s += "110\n0\n120\n0\n130\n0\n111\n1\n121\n0\n131\n0\n112\n0\n122\n1\n132\n0\n297\n0\n"
         "302\nLEADER{\n290\n1\n291\n1\n10\n10\n20\n5\n30\n0\n11\n1\n21\n0\n31\n0\n90\n0\n40\n2\n"
         "304\nLEADER_LINE{\n10\n0\n20\n0\n30\n0\n";
    if (f.bent) s += "10\n5\n20\n0\n30\n0\n";
    s += std::string("91\n0\n305\n}\n271\n") + (f.vertical ? "1" : "0") +
         "\n303\n}\n272\n9\n273\n9\n301\n}\n340\nD8\n90\n279552\n170\n" +
         std::to_string(f.leadertype) + "\n91\n-1056964608\n341\n14\n171\n-2\n290\n1\n291\n" +
         (f.dogleg ? "1" : "0") + "\n41\n2\n42\n1\n";
    if (!f.arrow.empty()) s += "342\n" + f.arrow + "\n";
    s += std::string("172\n") + (text ? "2" : "1") +
         "\n343\n11\n173\n1\n95\n1\n174\n1\n175\n0\n92\n-1056964608\n292\n0\n93\n-1056964608\n"
         "10\n1\n20\n1\n30\n1\n43\n0\n176\n0\n293\n0\n294\n0\n178\n0\n179\n1\n45\n1\n271\n0\n"
         "272\n9\n273\n9\n295\n0\n";
    return s;
}
