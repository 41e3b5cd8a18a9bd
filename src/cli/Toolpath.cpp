// orvantis-cli toolpath [options] FILE: runs the interpreter and prints the toolpath list.

#include "cli/Commands.h"
#include "common/NumberText.h"
#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"
#include "gcode/InterpreterOptionTable.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

/// The command's own flags; the interpreter's and the run limits come from their tables.
struct TToolpathFlags {
    // Set by --variables: the non-zero variables #1 to #999 go to standard error after the
    // records.
    bool variables = false;
    // Set by --count: only the record count is printed, not the records.
    bool count = false;
};

constexpr TOption<TToolpathFlags> toolpathFlags[] = {
    CheckOption<&TToolpathFlags::variables>(
        "Variables", "", "--variables",
        "after the run, print the non-zero variables #1 ... #999\nas 'n: value' to standard "
        "error"),
    CheckOption<&TToolpathFlags::count>("Count", "", "--count", "print only the number of records"),
};
static_assert(OptionNamesUnique<TToolpathFlags>(toolpathFlags));

} // namespace

// The usage lists the interpreter options, the run limits and the toolpath flags in the same order
// that ParseArgs tries them.
std::string ToolpathUsage() {
    std::string out = "  toolpath [options] FILE\n"
                      "               run the interpreter on FILE and print one line per toolpath "
                      "record:\n"
                      "               'posvon posbis visible x y z a b c u v w color style'\n";
    AppendOptionUsage(interpreterOptions, out);
    AppendOptionUsage(runLimitFlags, out);
    AppendOptionUsage<TToolpathFlags>(toolpathFlags, out);
    return out;
}

namespace {

// Everything the command line sets; the defaults hold for any option that is not given.
struct TToolpathArgs {
    TInterpreterOptions options;
    TRunLimitFlags limits;
    TToolpathFlags flags;
    std::string file;
};

/// False (with a message) when the arguments are not understood.
bool ParseArgs(const std::vector<std::string>& args, TToolpathArgs& out, bool& help) {
    TInterpreterOptions& o = out.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help ends parsing at once, so arguments after it are never checked, while an error in
        // an earlier argument still fails first.
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        std::string error;
        // Each argument is offered to the interpreter options, then the run limits, then the
        // toolpath flags. The first table that does not answer NotMine decides, and it may advance
        // i past a value.
        TOptionParse parsed = ParseOption(interpreterOptions, args, i, o, error);
        if (parsed == TOptionParse::NotMine)
            parsed = ParseOption(runLimitFlags, args, i, out.limits, error);
        if (parsed == TOptionParse::NotMine)
            parsed = ParseOption<TToolpathFlags>(toolpathFlags, args, i, out.flags, error);
        if (parsed == TOptionParse::Failed) {
            std::fprintf(stderr, "orvantis-cli toolpath: %s\n", error.c_str());
            return false;
        }
        if (parsed == TOptionParse::Done) {
            continue;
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
    // 24 bytes hold any long long, which has at most 19 digits and a sign.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Prints one line per record: posvon, posbis and visible as integers, the nine axis values through
// AppendNumber, then colour and style, all separated by single spaces.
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
        // The text is written out once it reaches 1048064 bytes, 512 short of the 1 MiB reserved,
        // so memory stays at about one buffer however many records there are.
        if (out.size() >= (1 << 20) - 512) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // Writes what remains, which is nothing for an empty toolpath.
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
        std::fputs(ToolpathUsage().c_str(), stdout);
        return 0;
    }

    TEditBuffer doc;
    if (doc.OpenFileWithName(a.file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot open %s\n", a.file.c_str());
        return 2;
    }
    TCliHost host(a.options);
    TInterpreter interpreter(host);
    a.limits.ApplyTo(interpreter.limits);
    const TRunResult result = interpreter.CalcBtnClick(doc);
    // A file that changed during the run exits with 2, and nothing is printed.
    if (doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli: %s changed while it was read\n", a.file.c_str());
        return 2;
    }

    if (a.flags.count)
        std::printf("%zu\n", interpreter.lines().count());
    else
        PrintRecords(interpreter.lines());
    // The records reach standard output before the variables and the end report go to standard
    // error.
    std::fflush(stdout);

    if (a.flags.variables) {
        const TVariables& vars = interpreter.variables();
        std::string out;
        for (int n = 1; n <= 999; ++n) {
            // Variables that are exactly zero are left out.
            if (vars.ova(n) == 0) continue;
            AppendInteger(out, n);
            out += ": ";
            AppendNumber(out, vars.ova(n));
            out += '\n';
        }
        std::fputs(out.c_str(), stderr);
    }

    // The records and variables are printed first even for a run that failed or hit a limit; the
    // status says which.
    return ReportRunEnd(a.file, result, interpreter.lines().count());
}

// Maps the way a run ended to a message on standard error and an exit status: 3 for either limit,
// 4 for a failed run, 1 for out of memory, and 0 with no message otherwise.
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
