#pragma once
// The commands of orvantis-cli. Each takes the arguments after its name and returns the
// process exit status.

#include "common/OptionTable.h"
#include "dxf/DxfDocument.h"
#include "gcode/Interpreter.h"
#include "gcode/InterpreterHost.h"

#include <cstdio>
#include <string>
#include <vector>

int LinesCommand(const std::vector<std::string>& args);
int ToolpathCommand(const std::vector<std::string>& args);
int PlotCommand(const std::vector<std::string>& args);
int DxfObjectsCommand(const std::vector<std::string>& args);
int ExportDxfCommand(const std::vector<std::string>& args);
int PrintCommand(const std::vector<std::string>& args);
int SendCommand(const std::vector<std::string>& args);
int DxfEditCommand(const std::vector<std::string>& args);
int DxfPlotCommand(const std::vector<std::string>& args);
int DxfPrintCommand(const std::vector<std::string>& args);
int DxfToGCodeCommand(const std::vector<std::string>& args);

/// Says on standard error how a run that did not end normally ended, and returns the exit
/// status: 3 when --max-blocks or --max-records stopped it, 4 when it failed, 1 when the
/// memory ran out, else 0.
int ReportRunEnd(const std::string& file, const TRunResult& result, std::size_t records);

/// Opens FILE for a command. Says on standard error why it cannot (message 50 and the path:
/// 2) or that the file is cut off (6, unless `acceptTruncated`: then the command goes on with
/// what was read); 0 when the command goes on.
int OpenDrawingFile(TDxfDocument& doc, const std::string& file, bool acceptTruncated);

extern const char* const linesUsage;
/// Made from the option tables: the interpreter's flags and the command's own.
std::string ToolpathUsage();
std::string PlotUsage();
std::string DxfObjectsUsage();
extern const char* const exportDxfUsage;
extern const char* const printUsage;
extern const char* const sendUsage;
extern const char* const dxfEditUsage;
extern const char* const dxfPlotUsage;
extern const char* const dxfPrintUsage;
std::string DxfToGCodeUsage();

/// The limits of a run, taken by every command that runs the interpreter.
struct TRunLimitFlags {
    std::uint64_t maxBlocks = 100000000;
    std::uint64_t maxRecords = DefaultRecordLimit();
    void ApplyTo(TRunLimits& limits) const;
};
extern const std::span<const TOption<TRunLimitFlags>> runLimitFlags;

/// The interpreter's host in the command-line tool: fixed options, macro output to
/// standard error, no window.
class TCliHost : public TInterpreterHost {
public:
    explicit TCliHost(const TInterpreterOptions& options) : options_(options) {}
    TInterpreterOptions Options() override { return options_; }
    void MacroOutput(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }

private:
    TInterpreterOptions options_;
};
