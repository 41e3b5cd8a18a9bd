// orvantis-cli dxf-edit: script errors stop with the line number and write nothing.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TRun {
    int status = -1;
    std::string err;
};

TRun Edit(const TTempDir& dir, const std::string& script, const std::string& input = "") {
    { std::ofstream(dir.File("script.txt"), std::ios::binary) << script; }
    const std::string command = std::string("'") + ORVANTIS_CLI + "' dxf-edit " +
                                (input.empty() ? "" : "'" + input + "' ") + "'" +
                                dir.File("script.txt") + "' -o '" + dir.File("out.dxf") + "' 2>'" +
                                dir.File("err") + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("err"))};
}

struct TScriptError {
    const char* name;
    const char* script;
    const char* message; ///< part of the message on standard error
};

void PrintTo(const TScriptError& c, std::ostream* os) {
    *os << c.name;
}

class DxfEditCliErrors : public testing::TestWithParam<TScriptError> {};

TEST_P(DxfEditCliErrors, StopWithTheLineAndWriteNothing) {
    TTempDir dir;
    const TRun r = Edit(dir, GetParam().script);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dxf")));
}

const TScriptError scriptErrors[] = {
    {"UnknownCommand", "line 0 0 1 1\n# comment\nsquare 1 2\n", "script.txt:3: unknown command"},
    {"BadNumber", "circle 0 0 1,5\n", "script.txt:1: bad number '1,5'"},
    {"MissingNumber", "\nline 0 0 1\n", "script.txt:2:"},
    {"CollinearArc", "arc 0 0 1 1 2 2\n", "script.txt:1:"},
    {"SplineInR12", "new 0\nspline 0 0 , 1 1 , 2 0\n", "script.txt:2:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DxfEditCliErrors, testing::ValuesIn(scriptErrors),
                         [](const testing::TestParamInfo<TScriptError>& i) {
                             return std::string(i.param.name);
                         });

TEST(DxfEditCli, EditsAFileAndKeepsItsOtherLines) {
    TTempDir dir;
    const std::string input = dir.File("in.dxf");
    const std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::ofstream(input, std::ios::binary) << text;
    const TRun r = Edit(dir, "point 1 2   # a point\nline 0 0 1 1\nundo\n", input);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir.File("out.dxf")),
              "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n  8\r\n0\r\n  5\r\n01\r\n"
              "  10\r\n1\r\n  20\r\n2\r\n  30\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
}

TEST(DxfEditCli, TextKeepsItsSpacesAndNewStartsFromTheTemplate) {
    TTempDir dir;
    const TRun r = Edit(dir, "new 0\ntext 1 2 0.5 two  words\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = Slurp(dir.File("out.dxf"));
    EXPECT_NE(out.find("AC1009"), std::string::npos);
    EXPECT_NE(out.find("\n  1\r\ntwo  words\r\n"), std::string::npos);
}

} // namespace
