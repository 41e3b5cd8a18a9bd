#pragma once
// What the commands that run a program before they write something (export-dxf, print)
// share: the machine options of 'toolpath' and one interpreter run over FILE.

#include "cli/Commands.h"
#include "editor/EditBuffer.h"
#include "gcode/Interpreter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TMachineArgs {
    TInterpreterOptions options;
    std::uint64_t maxBlocks = 100000000;
};

enum class TArgTake { NotMine, Taken, Failed };

/// Takes args[i] (and the value after it, advancing i) when it is a machine, interpreter or
/// run-limit option; `error` says why on Failed.
TArgTake TakeMachineArg(const std::vector<std::string>& args, std::size_t& i, TMachineArgs& m,
                        std::string& error);

/// One run of the interpreter over a program file; the records stay in `interpreter`.
struct TProgramRun {
    explicit TProgramRun(const TMachineArgs& m) : host(m.options), interpreter(host) {
        interpreter.limits.maxBlocks = m.maxBlocks;
    }
    TEditBuffer doc;
    TCliHost host;
    TInterpreter interpreter;
};

/// Opens FILE and runs it; 0, or the exit status after a message on standard error
/// (2: the file cannot be read).
int RunProgramFile(const std::string& command, const std::string& file, TProgramRun& run);
