/*
 * Makes large benchmark input files in one temporary folder per process and reports memory use.
 * The folder is created the first time Dir() is called, through its function-local static, and is
 * removed with its contents by that object's destructor at exit. ProgramText and CoordinateProgram
 * keep each path they write in a static map, so a repeat call with the same argument returns the
 * existing file without writing it again. MillionBlockProgram keeps its generated path the same
 * way. ResidentBytes reads the process's resident pages from /proc.
 */
#include "BenchFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace benchfiles {
namespace {

class TBenchDir {
public:
    TBenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvantis-bench-XXXXXX");
        // mkdtemp fills in the XXXXXX in place. If it fails, path stays empty, and the destructor
        // checks for that before removing anything.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TBenchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

TBenchDir& Dir() {
    static TBenchDir dir;
    return dir;
}

} // namespace

std::string ProgramText(std::int64_t bytes) {
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(bytes);
    if (it != made.end()) return it->second;
    const std::string path = Dir().path + "/text" + std::to_string(bytes) + ".nc";
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    // Builds a chunk of at least 1 MiB (1 << 20 bytes). The check comes before each line is added,
    // so the chunk ends a little past 1 MiB, on a whole line.
    for (int n = 1; chunk.size() < (1 << 20); ++n)
        chunk += "N" + std::to_string(n * 10) + " G1 X" + std::to_string(n % 977) + ".125 Y" +
                 std::to_string(n % 613) + ".5 Z-1.25 F800\r\n";
    // Writes whole chunks and cuts the last one to what is left. With a chunk of C bytes, bytes =
    // 2C + 10 writes two chunks and then 10 bytes, which may end mid-line.
    for (std::int64_t left = bytes; left > 0;) {
        const std::int64_t n = std::min<std::int64_t>(left, std::int64_t(chunk.size()));
        out.write(chunk.data(), n);
        left -= n;
    }
    out.close();
    return made[bytes] = path;
}

std::string MillionBlockProgram() {
    // The environment variable wins and is read on every call. Only a generated file is cached.
    if (const char* given = std::getenv("ORVANTIS_BENCH_PROGRAM")) return given;
    static std::string path;
    if (!path.empty()) return path;
    const std::string script = ORVANTIS_SOURCE_DIR "/bench/make_program.py";
    if (!std::filesystem::exists(script)) return {};
    const std::string out = Dir().path + "/prog.nc";
    const std::string command = "python3 '" + script + "' 1000000 '" + out + "'";
    // path is set only after the script succeeds, so a failed run returns empty and is tried again
    // on the next call.
    if (std::system(command.c_str()) != 0) return {};
    return path = out;
}

std::string CoordinateProgramText(TCoordinateProgram which) {
    std::string text;
    auto loop = [&](const char* first, const char* second) {
        // Each of the 4000 outer passes runs two inner loops of 50 G1 moves, so 4000 × 2 × 50 =
        // 400,000 moves.
        text += "G10 L2 P1 X10 Y5\r\nG10 L2 P2 X-20 Y3\r\n#1=0\r\nWHILE[#1LT4000]DO1\r\n";
        for (const char* code : {first, second})
            text += std::string(code) + "\r\n#2=0\r\nWHILE[#2LT50]DO2\r\n"
                                        "G1 X[#2*0.5] Y[#1*0.01+#2]\r\n#2=#2+1\r\nEND2\r\n";
        text += "#1=#1+1\r\nEND1\r\nM30\r\n";
    };
    switch (which) {
    case TCoordinateProgram::WorkOffsets:
        loop("G54", "G55");
        break;
    case TCoordinateProgram::Units:
        loop("G20", "G21");
        break;
    case TCoordinateProgram::Loop:
        loop("(G54)", "(G55)");
        break;
    default:
        // Moves and Presets both land here: 8000 groups × 50 = 400,000 moves, with Presets adding
        // a G92 before each group.
        for (int group = 0; group < 8000; ++group) {
            if (which == TCoordinateProgram::Presets) text += "G92 X0 Y0\r\n";
            for (int i = 0; i < 50; ++i)
                text += "G1 X" + std::to_string(i % 7) + ".5 Y" + std::to_string(i) + "\r\n";
        }
        break;
    }
    return text;
}

std::string CoordinateProgram(TCoordinateProgram which) {
    static std::map<int, std::string> made;
    auto it = made.find(int(which));
    if (it != made.end()) return it->second;
    const std::string path = Dir().path + "/coordinates" + std::to_string(int(which)) + ".nc";
    std::ofstream out(path, std::ios::binary);
    out << CoordinateProgramText(which);
    out.close();
    return made[int(which)] = path;
}

std::int64_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is resident pages. A missing file or a failed read leaves it
        // 0, so the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return std::int64_t(resident) * ::sysconf(_SC_PAGESIZE);
}

} // namespace benchfiles
