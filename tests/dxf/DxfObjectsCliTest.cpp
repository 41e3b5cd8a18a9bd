// orvantis-cli dxf-objects: its output format and exit statuses, which scripts depend on.

#include "DxfTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// status stays -1 unless the process exited normally.
struct TCliResult {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// args go into the shell command unquoted, so callers wrap paths in single quotes themselves.
// stdout and stderr go to files in dir, which each call overwrites.
TCliResult RunCli(const TTempDir& dir, const std::string& args) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const std::string command = std::string("'") + ORVANTIS_CLI + "' dxf-objects " + args + " >'" +
                                out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    TCliResult r;
    // A signal or a failed shell gives -1, distinct from every real exit status.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

TEST(DxfObjectsCli, PrintsObjectsAndPoints) {
    TTempDir dir;
    {
        std::ofstream f(dir.File("d.dxf"), std::ios::binary);
        f << InEntities("0\nLINE\n5\n2a\n8\nWalls\n10\n1.5\n20\n-2\n11\n3\n21\n4\n"
                        "0\nPOINT\n10\n7\n20\n8\n");
    }
    TCliResult r = RunCli(dir, "'" + dir.File("d.dxf") + "'");
    EXPECT_EQ(r.status, 0);
    // Rows are tab-separated, and the handle 2a is printed in upper case. The last field equals
    // the number of point lines that --points prints under the row: 2 for LINE, 1 for POINT.
    EXPECT_EQ(r.out, "LINE\t2A\tWalls\t\t4\t17\t2\nPOINT\t\t\t\t18\t23\t1\n");
    r = RunCli(dir, "--points '" + dir.File("d.dxf") + "'");
    EXPECT_EQ(r.out, "LINE\t2A\tWalls\t\t4\t17\t2\n\t1.5 -2 0\n\t3 4 0\n"
                     "POINT\t\t\t\t18\t23\t1\n\t7 8 0\n");
    EXPECT_EQ(r.err, "");
}

TEST(DxfObjectsCli, UnreadableFileGivesMessageFiftyAndStatusTwo) {
    TTempDir dir;
    const TCliResult r = RunCli(dir, "'" + dir.File("missing.dxf") + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Konnte folgende Datei nicht öffnen: " + dir.File("missing.dxf") + "\n");
    // Calling with no arguments is a usage error with status 1, separate from an unreadable file's
    // status 2.
    EXPECT_EQ(RunCli(dir, "").status, 1);
}

} // namespace
