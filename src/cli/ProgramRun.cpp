#include "cli/ProgramRun.h"

#include <charconv>
#include <cstdio>

TArgTake TakeMachineArg(const std::vector<std::string>& args, std::size_t& i, TMachineArgs& m,
                        std::string& error) {
    const std::string& a = args[i];
    if (ParseInterpreterOption(a, m.options)) return TArgTake::Taken;
    if (a != "--subprograms" && a != "--max-blocks") return TArgTake::NotMine;
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return TArgTake::Failed;
    }
    const std::string& v = args[++i];
    if (a == "--subprograms") {
        m.options.subprogramFolder = v;
        return TArgTake::Taken;
    }
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), m.maxBlocks);
    if (ec != std::errc() || end != v.data() + v.size()) {
        error = "--max-blocks needs a number";
        return TArgTake::Failed;
    }
    return TArgTake::Taken;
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
