// orvantis-cli: the headless face of the engines, for scripts and tests.

#include "cli/Commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The usage text joins each command's own usage in the same order that the commands are dispatched
// below.
void PrintUsage(std::FILE* to) {
    std::fputs("usage: orvantis-cli COMMAND [options] FILE\n"
               "\n"
               "commands:\n",
               to);
    std::fputs(linesUsage, to);
    std::fputs(ToolpathUsage().c_str(), to);
    std::fputs(PlotUsage().c_str(), to);
    std::fputs(DxfObjectsUsage().c_str(), to);
    std::fputs(exportDxfUsage, to);
    std::fputs(printUsage, to);
    std::fputs(sendUsage, to);
    std::fputs(dxfEditUsage, to);
    std::fputs(dxfPlotUsage, to);
    std::fputs(dxfPrintUsage, to);
    std::fputs(DxfToGCodeUsage().c_str(), to);
    std::fputs("  --help       show this text\n", to);
}

} // namespace

int main(int argc, char** argv) {
    // With no command, the usage goes to standard error with status 1; an explicit --help or -h
    // sends it to standard output with status 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string command = argv[1];
    // The program name and the command are dropped, so each command sees only its own arguments.
    std::vector<std::string> args(argv + 2, argv + argc);
    // Names are matched exactly, and the status of the command that runs becomes the program's
    // status.
    if (command == "lines") return LinesCommand(args);
    if (command == "toolpath") return ToolpathCommand(args);
    if (command == "plot") return PlotCommand(args);
    if (command == "dxf-objects") return DxfObjectsCommand(args);
    if (command == "export-dxf") return ExportDxfCommand(args);
    if (command == "print") return PrintCommand(args);
    if (command == "send") return SendCommand(args);
    if (command == "dxf-edit") return DxfEditCommand(args);
    if (command == "dxf-plot") return DxfPlotCommand(args);
    if (command == "dxf-print") return DxfPrintCommand(args);
    if (command == "dxf2gcode") return DxfToGCodeCommand(args);
    // An unrecognised command is named, followed by the full usage, with status 1.
    std::fprintf(stderr, "orvantis-cli: unknown command '%s'\n\n", command.c_str());
    PrintUsage(stderr);
    return 1;
}
