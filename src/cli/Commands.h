#pragma once
// The commands of orvantis-cli. Each takes the arguments after its name and returns the
// process exit status.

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

/// Applies a machine or interpreter option ("--lathe-a", "--haas", ...); false when `arg`
/// is none of them.
bool ParseInterpreterOption(const std::string& arg, TInterpreterOptions& options);

/// Says on standard error how a run that did not end normally ended, and returns the exit
/// status: 3 when --max-blocks or --max-records stopped it, 4 when it failed, 1 when the
/// memory ran out, else 0.
int ReportRunEnd(const std::string& file, const TRunResult& result, std::size_t records);

extern const char* const linesUsage;
extern const char* const toolpathUsage;
extern const char* const plotUsage;
extern const char* const dxfObjectsUsage;
extern const char* const exportDxfUsage;
extern const char* const printUsage;
extern const char* const sendUsage;
extern const char* const dxfEditUsage;
extern const char* const dxfPlotUsage;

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
