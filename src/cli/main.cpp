// orvantis-cli: the headless face of the engines, for scripts and tests.

#include "editor/EditBuffer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "usage: orvantis-cli COMMAND [options] FILE\n"
    "\n"
    "commands:\n"
    "  lines FILE   print every line of FILE as read by the program editor:\n"
    "               'number start end text' (0-based line number, byte range of the\n"
    "               line including its end, the line without its end)\n"
    "  --help       show this text\n";

int Lines(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fputs(usage, stderr);
        return 1;
    }
    TEditBuffer doc;
    if (doc.OpenFileWithName(args[0]) != TFileResult::Ok) {
        std::fprintf(stderr, "orvantis-cli: cannot open %s\n", args[0].c_str());
        return 2;
    }
    doc.FirstLine();
    while (doc.NextLine()) {
        std::printf("%lld %lld %lld ", static_cast<long long>(doc.alinenr()),
                    static_cast<long long>(doc.olpos()), static_cast<long long>(doc.lpos()));
        std::fwrite(doc.line().data(), 1, doc.line().size(), stdout);
        std::fputc('\n', stdout);
    }
    if (doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli: %s changed while it was read\n", args[0].c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "lines") return Lines(args);
    std::fprintf(stderr, "orvantis-cli: unknown command '%s'\n\n%s", command.c_str(), usage);
    return 1;
}
