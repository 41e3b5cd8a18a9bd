// orvantis-cli toolpath [options] FILE: runs the interpreter and prints the toolpath list.

#include "cli/Commands.h"
#include "common/NumberText.h"
#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <charconv>
#include <cstdio>
#include <string>

const char* const toolpathUsage =
    "  toolpath [options] FILE\n"
    "               run the interpreter on FILE and print one line per toolpath record:\n"
    "               'posvon posbis visible x y z a b c u v w color style'\n"
    "    --mill (default), --lathe-a, --lathe-b, --essi   machine\n"
    "    --diameter          X words are diameters (with a lathe)\n"
    "    --haas              hole patterns with G70/G71/G72\n"
    "    --ijk-absolute      I, J, K are the absolute arc centre\n"
    "    --ijk-modal         I, J, K keep their values from block to block\n"
    "    --ijk-incremental   an I, J or K word adds to the stored value\n"
    "    --swap-arcs         G2 is drawn counter-clockwise and G3 clockwise\n"
    "    --semicolon-comments  ';' starts a comment\n"
    "    --square-comments   comments in [], expressions in ()\n"
    "    --skip-deleted      skip blocks that start with '/'\n"
    "    --ignore-mcodes     read no M codes\n"
    "    --subprograms DIR   the folder with subprogram files\n"
    "    --max-blocks N      stop after N blocks (exit status 3; default 100000000)\n"
    "    --max-records N     stop at N records (exit status 3; default: what fits in half\n"
    "                        of the physical memory)\n"
    "    --variables         after the run, print the non-zero variables #1 ... #999\n"
    "                        as 'n: value' to standard error\n"
    "    --count             print only the number of records\n";

bool ParseInterpreterOption(const std::string& a, TInterpreterOptions& o) {
    if (a == "--mill") {
        o.machine = TMachine::Mill;
    } else if (a == "--lathe-a") {
        o.machine = TMachine::LatheA;
    } else if (a == "--lathe-b") {
        o.machine = TMachine::LatheB;
    } else if (a == "--essi") {
        o.machine = TMachine::Essi;
    } else if (a == "--diameter") {
        o.diameter = true;
    } else if (a == "--haas") {
        o.haas = true;
    } else if (a == "--ijk-absolute") {
        o.ijkAbsolute = true;
    } else if (a == "--ijk-modal") {
        o.ijkModal = true;
    } else if (a == "--ijk-incremental") {
        o.ijkIncremental = true;
    } else if (a == "--swap-arcs") {
        o.swapArcs = true;
    } else if (a == "--semicolon-comments") {
        o.semicolonComments = true;
    } else if (a == "--square-comments") {
        o.squareComments = true;
    } else if (a == "--skip-deleted") {
        o.skipDeleted = true;
    } else if (a == "--ignore-mcodes") {
        o.ignoreMCodes = true;
    } else {
        return false;
    }
    return true;
}

namespace {

struct TToolpathArgs {
    TInterpreterOptions options;
    std::uint64_t maxBlocks = 100000000;
    std::uint64_t maxRecords = DefaultRecordLimit();
    bool variables = false;
    bool count = false;
    std::string file;
};

/// False (with a message) when the arguments are not understood.
bool ParseArgs(const std::vector<std::string>& args, TToolpathArgs& out, bool& help) {
    TInterpreterOptions& o = out.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        } else if (ParseInterpreterOption(a, o)) {
        } else if (a == "--variables") {
            out.variables = true;
        } else if (a == "--count") {
            out.count = true;
        } else if (a == "--subprograms" || a == "--max-blocks" || a == "--max-records") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "orvantis-cli toolpath: %s needs a value\n", a.c_str());
                return false;
            }
            const std::string& value = args[++i];
            if (a == "--subprograms") {
                o.subprogramFolder = value;
            } else {
                std::uint64_t& n = a == "--max-blocks" ? out.maxBlocks : out.maxRecords;
                auto res = std::from_chars(value.data(), value.data() + value.size(), n);
                if (res.ec != std::errc() || res.ptr != value.data() + value.size()) {
                    std::fprintf(stderr, "orvantis-cli toolpath: %s needs a number\n", a.c_str());
                    return false;
                }
            }
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "orvantis-cli toolpath: unknown option '%s'\n", a.c_str());
            return false;
        } else if (out.file.empty()) {
            out.file = a;
        } else {
            std::fprintf(stderr, "orvantis-cli toolpath: more than one FILE\n");
            return false;
        }
    }
    if (out.file.empty()) {
        std::fprintf(stderr, "orvantis-cli toolpath: no FILE\n");
        return false;
    }
    return true;
}

void AppendInteger(std::string& out, long long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void PrintRecords(const TDynaArray<TBackplotLine>& lines) {
    std::string out;
    out.reserve(1 << 20);
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const TBackplotLine& r = lines[i];
        AppendInteger(out, r.posvon);
        out += ' ';
        AppendInteger(out, r.posbis);
        out += ' ';
        AppendInteger(out, r.visible);
        for (double v : {r.x, r.y, r.z, r.a, r.b, r.c, r.u, r.v, r.w}) {
            out += ' ';
            AppendNumber(out, v);
        }
        out += ' ';
        AppendInteger(out, r.color);
        out += ' ';
        AppendInteger(out, r.style);
        out += '\n';
        if (out.size() >= (1 << 20) - 512) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int ToolpathCommand(const std::vector<std::string>& args) {
    TToolpathArgs a;
    bool help = false;
    if (!ParseArgs(args, a, help)) {
        std::fprintf(stderr, "usage: orvantis-cli toolpath [options] FILE\n");
        return 1;
    }
    if (help) {
        std::fputs("usage: orvantis-cli toolpath [options] FILE\n\n", stdout);
        std::fputs(toolpathUsage, stdout);
        return 0;
    }

    TEditBuffer doc;
    if (doc.OpenFileWithName(a.file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot open %s\n", a.file.c_str());
        return 2;
    }
    TCliHost host(a.options);
    TInterpreter interpreter(host);
    interpreter.limits.maxBlocks = a.maxBlocks;
    interpreter.limits.maxRecords = a.maxRecords;
    const TRunResult result = interpreter.CalcBtnClick(doc);
    if (doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli: %s changed while it was read\n", a.file.c_str());
        return 2;
    }

    if (a.count)
        std::printf("%zu\n", interpreter.lines().count());
    else
        PrintRecords(interpreter.lines());
    std::fflush(stdout);

    if (a.variables) {
        const TVariables& vars = interpreter.variables();
        std::string out;
        for (int n = 1; n <= 999; ++n) {
            if (vars.ova(n) == 0) continue;
            AppendInteger(out, n);
            out += ": ";
            AppendNumber(out, vars.ova(n));
            out += '\n';
        }
        std::fputs(out.c_str(), stderr);
    }

    return ReportRunEnd(a.file, result, interpreter.lines().count());
}

int ReportRunEnd(const std::string& file, const TRunResult& result, std::size_t records) {
    switch (result.end) {
    case TRunEnd::BlockLimit:
        std::fprintf(stderr, "orvantis-cli: %s: stopped after %llu blocks (--max-blocks)\n",
                     file.c_str(), static_cast<unsigned long long>(result.blocks));
        return 3;
    case TRunEnd::RecordLimit:
        std::fprintf(stderr,
                     "orvantis-cli: %s: line %lld: stopped at %llu records (--max-records)\n",
                     file.c_str(), static_cast<long long>(result.failedLine + 1),
                     static_cast<unsigned long long>(records));
        return 3;
    case TRunEnd::Failed:
        // Scripts must tell a failed run from a good one, though what it made is printed.
        std::fprintf(stderr, "orvantis-cli: %s: line %lld: the run ended: %s\n", file.c_str(),
                     static_cast<long long>(result.failedLine + 1), result.failure.c_str());
        return 4;
    case TRunEnd::OutOfMemory:
        std::fprintf(stderr, "orvantis-cli: %s: out of memory\n", file.c_str());
        return 1;
    default:
        return 0;
    }
}
