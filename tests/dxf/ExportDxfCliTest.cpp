// orvantis-cli export-dxf: the exact bytes of small toolpaths (golden files), its errors, and
// every example program's export read back by independent DXF readers.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct TCliResult {
    // -1 stands for a command that did not exit normally, for example one killed by a signal.
    int status = -1;
    std::string err;
};

std::string Quote(const std::string& s) {
    // Single quotes keep a path containing spaces together as one shell argument.
    return "'" + s + "'";
}

TCliResult RunShell(const TTempDir& dir, const std::string& commandLine) {
    const std::string err = dir.File("stderr");
    // Each call redirects stderr into the same file in dir and reads it back at once. WIFEXITED
    // and WEXITSTATUS turn the raw std::system result into the exit code.
    const int raw = std::system((commandLine + " 2>" + Quote(err)).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(err)};
}

TCliResult ExportDxf(const TTempDir& dir, const std::string& args) {
    // Stdout is discarded; the exported drawing is checked through the file named by -o.
    return RunShell(dir, Quote(ORVANTIS_CLI) + " export-dxf " + args + " >/dev/null");
}

std::vector<std::filesystem::path> FilesIn(const std::string& folder, const std::string& ext) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ext) files.push_back(e.path());
    // directory_iterator gives no fixed order, so the files are sorted to keep the test parameters
    // and their names stable between runs.
    std::sort(files.begin(), files.end());
    return files;
}

std::string CaseName(const std::filesystem::path& p) {
    std::string name = p.stem().string();
    // Test names allow only letters, digits and underscores, so "arc-1.nc" becomes "arc_1". The
    // cast to uint8_t keeps negative chars out of isalnum.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
    return name;
}

class GoldenExportDxf : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(GoldenExportDxf, WritesTheExpectedBytes) {
    TTempDir dir;
    const std::filesystem::path input = GetParam();
    const TCliResult r = ExportDxf(dir, Quote(input.string()) + " -o " + Quote(dir.File("o.dxf")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The golden output sits beside its input with the same stem, X.nc beside X.expected, and is
    // compared byte for byte.
    std::filesystem::path expected = input;
    expected.replace_extension(".expected");
    EXPECT_EQ(ReadFile(dir.File("o.dxf")), ReadFile(expected.string()));
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenExportDxf,
                         testing::ValuesIn(FilesIn(ORVANTIS_GOLDEN "/export-dxf", ".nc")),
                         [](const auto& info) { return CaseName(info.param); });

TEST(ExportDxfCli, Errors) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X1\n");
    const std::string p = Quote(dir.File("p.nc"));
    struct TCase {
        std::string args;
        int status;
        std::string err;
    };
    // Usage errors exit with 1, and files that cannot be opened exit with 2. Each message only has
    // to appear somewhere in stderr.
    const TCase cases[] = {
        {p, 1, "no -o OUT.dxf"},
        {"-o " + Quote(dir.File("o.dxf")), 1, "no FILE"},
        {p + " -o", 1, "-o needs a value"},
        {p + " --bogus -o x", 1, "unknown option '--bogus'"},
        {p + " --max-blocks x -o x", 1, "--max-blocks needs a number"},
        {Quote(dir.File("none.nc")) + " -o " + Quote(dir.File("o.dxf")), 2, "cannot open"},
        {p + " -o " + Quote(dir.File("no/such/folder.dxf")), 2,
         "Die folgende Datei konnte nicht zum Schreiben geöffnet werden: " +
             dir.File("no/such/folder.dxf")},
    };
    for (const TCase& c : cases) {
        const TCliResult r = ExportDxf(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
    // None of the failing runs may leave o.dxf behind, not even those that name it as their
    // output.
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.dxf")));
}

TEST(ExportDxfCli, MachineOptionsReachTheInterpreter) {
    TTempDir dir;
    WriteFile(dir.File("p.nc"), "G1 X10 Z-2\n");
    const std::string o = " -o " + Quote(dir.File("o.dxf"));
    ASSERT_EQ(ExportDxf(dir, "--lathe-a --diameter " + Quote(dir.File("p.nc")) + o).status, 0);
    // A lathe with diameters: X10 is the radius 5.
    EXPECT_NE(ReadFile(dir.File("o.dxf")).find("10\r\n5\r\n"), std::string::npos);
}

/// Every example program, read back by one independent reader.
class ExampleReadsBack
    : public testing::TestWithParam<std::tuple<std::string, std::filesystem::path>> {};

TEST_P(ExampleReadsBack, WithTheToolpathsPoints) {
    const auto& [reader, program] = GetParam();
    TTempDir dir;
    const std::string dxf = dir.File("o.dxf"), toolpath = dir.File("toolpath.txt");
    ASSERT_EQ(ExportDxf(dir, Quote(program.string()) + " -o " + Quote(dxf)).status, 0);
    // The toolpath command writes the points the script checks the exported drawing against.
    ASSERT_EQ(RunShell(dir, Quote(ORVANTIS_CLI) + " toolpath " + Quote(program.string()) + " >" +
                                Quote(toolpath))
                  .status,
              0);
    // The script's own path is absolute; /usr/bin/python3 is the system's Python, which has
    // the Debian packages.
    const TCliResult r =
        RunShell(dir, "/usr/bin/python3 " + Quote(ORVANTIS_TESTS "/dxf/check_exported_dxf.py") +
                          " " + reader + " " + Quote(dxf) + " " + Quote(toolpath) + " >/dev/null");
    // An exit status of 77 from the script is taken as a skip, with its stderr as the reason.
    if (r.status == 77) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

// Every example runs with each of the two readers, and the case is named reader_example.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleReadsBack,
                         testing::Combine(testing::Values("ezdxf", "ogr"),
                                          testing::ValuesIn(FilesIn(ORVANTIS_EXAMPLES, ".nc"))),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" +
                                    CaseName(std::get<1>(info.param));
                         });

} // namespace
