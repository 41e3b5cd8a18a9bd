#pragma once
// The commands of orvantis-cli. Each takes the arguments after its name and returns the
// process exit status.

#include "common/OptionTable.h"
#include "gcode/Interpreter.h"
#include "gcode/InterpreterHost.h"

#include <cstdio>
#include <string>
#include <vector>

int LinesCommand(const std::vector<std::string>& args);
int ToolpathCommand(const std::vector<std::string>& args);
int PlotCommand(const std::vector<std::string>& args);

extern const char* const linesUsage;
/// Made from the option tables: the interpreter's flags and the command's own.
std::string ToolpathUsage();
std::string PlotUsage();

/// The limits of a run, taken by every command that runs the interpreter.
struct TRunLimitFlags {
    std::uint64_t maxBlocks = 100000000;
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
