// orvantis-cli print: the PDF the program text and the backplot picture give, read back with
// poppler's pdftotext and pdftoppm.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <charconv>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// Single quotes keep a path with spaces as one shell argument.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// std::system returns a wait status: a normal exit yields its exit code, and anything else, such
// as death by a signal, yields -1.
int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool HavePoppler() {
    // command -v fails for a tool not on PATH, so 0 means both were found.
    return Shell("command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null") == 0;
}

int Print(const TTempDir& dir, const std::string& args) {
    // Standard error goes to the file "stderr" in dir, overwritten by every call, so a test reads
    // the messages of its last call only.
    return Shell(Quote(ORVANTIS_CLI) + " print " + args + " 2>" + Quote(dir.File("stderr")));
}

double Attr(const std::string& word, const char* name) {
    // Takes the digits and points of name="...", for example yMin="70.871" gives 70.871. It
    // returns -1 when the attribute is missing.
    const std::regex re(std::string(name) + "=\"([0-9.]+)\"");
    std::smatch m;
    if (!std::regex_search(word, m, re)) return -1;
    return std::stod(m[1].str());
}

struct TPageWord {
    int page;
    double yMin;
    std::string text;
};

/// The first word of every page, from pdftotext's bounding boxes.
std::vector<TPageWord> FirstWords(const TTempDir& dir, const std::string& pdf) {
    const std::string html = dir.File("bbox.html");
    EXPECT_EQ(Shell("pdftotext -bbox " + Quote(pdf) + " " + Quote(html)), 0);
    const std::string text = ReadFile(html);
    std::vector<TPageWord> out;
    // page starts at -1, so the first <page tag makes it 0. want lets only the first word after
    // each page tag through.
    int page = -1;
    bool want = false;
    // The pattern matches either the start of a page tag or a whole word element, with the word's
    // text in group 1.
    const std::regex tag("<page|<word[^>]*>([^<]*)</word>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const std::string s = it->str();
        if (s.starts_with("<page")) {
            ++page;
            want = true;
        } else if (want) {
            out.push_back({page, Attr(s, "yMin"), (*it)[1].str()});
            want = false;
        }
    }
    return out;
}

TEST(PrintCli, LongProgramContinuesWithTheSameTopMargin) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) is not installed";
    TTempDir dir;
    std::string program;
    // 200 lines span more than one page, which the ASSERT_GE on the word list checks.
    for (int i = 1; i <= 200; ++i)
        program += "N" + std::to_string(i) + " G1 X" + std::to_string(i) + "\r\n";
    WriteFile(dir.File("p.nc"), program);
    ASSERT_EQ(Print(dir, Quote(dir.File("p.nc")) + " -o " + Quote(dir.File("p.pdf"))), 0);
    const std::vector<TPageWord> first = FirstWords(dir, dir.File("p.pdf"));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0].text, "N1");
    // 25 mm = 70.87 points; the text box starts at the margin on every page.
    for (const TPageWord& w : first)
        EXPECT_NEAR(w.yMin, 70.87, 1.5) << "page " << w.page;
    // The last line is printed, once.
    const std::string text = dir.File("p.txt");
    ASSERT_EQ(Shell("pdftotext " + Quote(dir.File("p.pdf")) + " " + Quote(text)), 0);
    const std::string all = ReadFile(text);
    EXPECT_NE(all.find("N200 G1 X200"), std::string::npos);
    // Equal first and last positions mean the line appears exactly once, so the page break neither
    // drops nor repeats it.
    EXPECT_EQ(all.find("N200 G1 X200"), all.rfind("N200 G1 X200"));
}

TEST(PrintCli, EmptyProgramGivesADocumentWithoutText) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    TTempDir dir;
    WriteFile(dir.File("e.nc"), "");
    ASSERT_EQ(Print(dir, Quote(dir.File("e.nc")) + " -o " + Quote(dir.File("e.pdf"))), 0);
    ASSERT_EQ(Shell("pdftotext " + Quote(dir.File("e.pdf")) + " " + Quote(dir.File("e.txt"))), 0);
    const std::string text = ReadFile(dir.File("e.txt"));
    // Only spaces, form feeds and line ends may appear in the output; any other character would be
    // printed text.
    EXPECT_EQ(text.find_first_not_of(" \f\n"), std::string::npos) << text;
}

struct TGrey {
    int width = 0, height = 0;
    std::string pixels;
};

/// A binary PGM as pdftoppm -gray writes it.
TGrey ReadPgm(const std::string& path) {
    const std::string s = ReadFile(path);
    TGrey g;
    // Starts after the two-byte magic number; width, height and maximum value follow, each after
    // whitespace.
    std::size_t pos = 2;
    int values[3] = {};
    for (int& v : values) {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos])))
            ++pos;
        auto r = std::from_chars(s.data() + pos, s.data() + s.size(), v);
        pos = std::size_t(r.ptr - s.data());
    }
    g.width = values[0];
    g.height = values[1];
    // A single whitespace byte ends the header, and one byte per pixel follows it.
    g.pixels = s.substr(pos + 1);
    return g;
}

TEST(PrintCli, LandscapePictureFillsThePageWidthCentredVertically) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X10 Y5\nG1 X0\n");
    ASSERT_EQ(Print(dir, "--plot " + Quote(dir.File("p.nc")) + " -o " + Quote(dir.File("p.pdf"))),
              0);
    ASSERT_EQ(
        Shell("pdftoppm -gray -r 36 " + Quote(dir.File("p.pdf")) + " " + Quote(dir.File("p"))), 0);
    const TGrey g = ReadPgm(dir.File("p-1.pgm"));
    ASSERT_GT(g.width, 0);
    ASSERT_EQ(g.pixels.size(), std::size_t(g.width) * g.height);
    // The picture's background is black: find the dark rectangle on the white page.
    int top = g.height, bottom = -1, left = g.width, right = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (static_cast<unsigned char>(g.pixels[std::size_t(y) * g.width + x]) < 64) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0);
    // Filling the width leaves at most one pixel of rounding at either side.
    EXPECT_LE(left, 1);
    EXPECT_GE(right, g.width - 2);
    // 1280 x 800 on the page width: height = width * 800 / 1280.
    const double height = g.width * 800.0 / 1280.0;
    EXPECT_NEAR(bottom - top + 1, height, 2);
    // Equal gaps above and below, each (page height − picture height) / 2, mean the picture is
    // centred vertically.
    EXPECT_NEAR(top, (g.height - height) / 2, 2);
    EXPECT_NEAR(g.height - 1 - bottom, (g.height - height) / 2, 2);
}

TEST(PrintCli, Errors) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\n");
    // Without -o the exit code is 1. A missing input file, or an output folder that does not
    // exist, gives 2, and the last call's message must contain "zum Schreiben".
    EXPECT_EQ(Print(dir, Quote(dir.File("p.nc"))), 1);
    EXPECT_EQ(Print(dir, Quote(dir.File("none.nc")) + " -o " + Quote(dir.File("o.pdf"))), 2);
    EXPECT_EQ(Print(dir, Quote(dir.File("p.nc")) + " -o " + Quote(dir.File("no/o.pdf"))), 2);
    EXPECT_NE(ReadFile(dir.File("stderr")).find("zum Schreiben"), std::string::npos);
}

} // namespace
