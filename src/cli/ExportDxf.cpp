// orvantis-cli export-dxf [options] FILE -o OUT.dxf: the toolpath of FILE as a DXF drawing.

#include "cli/ProgramRun.h"
#include "common/MessageTable.h"
#include "dxf/ToolpathExport.h"

#include <cstdio>
#include <string>

// Parses the export-dxf arguments, runs the interpreter once over FILE through the shared
// TProgramRun, and hands the toolpath lines it collected to ExportToolpathDxf, which writes
// OUT.dxf. Argument errors exit with 1 through Fail. A file that cannot be opened, or that changes
// while it is read, exits with the status RunProgramFile returns. A failed write exits with 2. A
// run that ends early is only reported on standard error; its partial toolpath is still exported
// and the status stays 0.
const char* const exportDxfUsage =
    "  export-dxf [options] FILE -o OUT.dxf\n"
    "               run the interpreter on FILE and write its toolpath as a DXF drawing:\n"
    "               one 3D polyline per run of feed moves, rapid moves not written\n"
    "    the machine and interpreter options of 'toolpath' (with --subprograms, --max-blocks)\n";

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr,
                 "orvantis-cli export-dxf: %s\n"
                 "usage: orvantis-cli export-dxf [options] FILE -o OUT.dxf\n",
                 why.c_str());
    return 1;
}

} // namespace

int ExportDxfCommand(const std::vector<std::string>& args) {
    TMachineArgs machine;
    std::string file, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs("usage: orvantis-cli export-dxf [options] FILE -o OUT.dxf\n\n", stdout);
            std::fputs(exportDxfUsage, stdout);
            return 0;
        }
        std::string error;
        // Machine, interpreter and --max-blocks options are tried first, so -o and FILE are only
        // looked at when TakeMachineArg returns NotMine; on Taken it may already have moved i past
        // a value.
        const TArgTake took = TakeMachineArg(args, i, machine, error);
        if (took == TArgTake::Failed) return Fail(error);
        if (took == TArgTake::Taken) continue;
        if (a == "-o") {
            if (i + 1 >= args.size()) return Fail("-o needs a value");
            out = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return Fail("more than one FILE");
        }
    }
    if (file.empty()) return Fail("no FILE");
    if (out.empty()) return Fail("no -o OUT.dxf");

    TProgramRun run(machine);
    if (int status = RunProgramFile("export-dxf", file, run)) return status;
    if (ExportToolpathDxf(run.interpreter.lines(), out) != TWriteResult::Ok) {
        std::fprintf(stderr, "orvantis-cli export-dxf: %s%s\n", GetMessageText(24).c_str(),
                     out.c_str());
        return 2;
    }
    return 0;
}
