/*
 * Holds the argument step and the run step shared by export-dxf and print. TakeMachineArg lets the
 * interpreter option table claim an argument first and accepts only --max-blocks from the
 * run-limit table. RunProgramFile opens FILE into the TProgramRun buffer and runs the interpreter
 * once; it reports early ends on standard error without failing.
 */
#include "cli/ProgramRun.h"

#include "gcode/InterpreterOptionTable.h"

#include <charconv>
#include <cstdio>

TArgTake TakeMachineArg(const std::vector<std::string>& args, std::size_t& i, TMachineArgs& m,
                        std::string& error) {
    // The interpreter's options and the block limit, from their tables.
    TOptionParse parsed = ParseOption(interpreterOptions, args, i, m.options, error);
    if (parsed == TOptionParse::NotMine) {
        // Only the first row of runLimitFlags, --max-blocks, is accepted here, so --max-records
        // and every other flag go back to the caller as NotMine.
        if (FindOptionByFlag(runLimitFlags, args[i]) != runLimitFlags.data()) // --max-blocks only
            return TArgTake::NotMine;
        // A scratch TRunLimitFlags carries the current maxBlocks in and out, so only maxBlocks
        // moves into m and the scratch maxRecords is dropped.
        TRunLimitFlags limits;
        limits.maxBlocks = m.maxBlocks;
        parsed = ParseOption(runLimitFlags, args, i, limits, error);
        m.maxBlocks = limits.maxBlocks;
    }
    if (parsed == TOptionParse::NotMine) return TArgTake::NotMine;
    return parsed == TOptionParse::Done ? TArgTake::Taken : TArgTake::Failed;
}

int RunProgramFile(const std::string& command, const std::string& file, TProgramRun& run) {
    if (run.doc.OpenFileWithName(file) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli %s: cannot open %s\n", command.c_str(), file.c_str());
        return 2;
    }
    const TRunResult result = run.interpreter.CalcBtnClick(run.doc);
    if (run.doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli %s: %s changed while it was read\n", command.c_str(),
                     file.c_str());
        return 2;
    }
    // As in the window: what was drawn before a run ended early is still the toolpath.
    if (result.end == TRunEnd::Failed)
        std::fprintf(stderr, "orvantis-cli %s: %s: line %lld: the run ended: %s\n", command.c_str(),
                     file.c_str(), static_cast<long long>(result.failedLine + 1),
                     result.failure.c_str());
    else if (result.end == TRunEnd::BlockLimit)
        std::fprintf(stderr, "orvantis-cli %s: %s: stopped after %llu blocks (--max-blocks)\n",
                     command.c_str(), file.c_str(), static_cast<unsigned long long>(result.blocks));
    return 0;
}
