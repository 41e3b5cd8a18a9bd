// orvantis-cli lines FILE: the program's lines as the editor and the interpreter read them.

#include "cli/Commands.h"
#include "editor/EditBuffer.h"

#include <cstdio>

// Prints each line of FILE as the edit buffer walks it: its 0-based number, the byte range from
// olpos to lpos, and the text without its line end. A wrong argument count exits with 1, and a
// file that cannot be opened exits with 2.
const char* const linesUsage =
    "  lines FILE   print every line of FILE as read by the program editor:\n"
    "               'number start end text' (0-based line number, byte range of the\n"
    "               line including its end, the line without its end)\n";

int LinesCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orvantis-cli lines FILE\n");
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
    // This is checked after the walk, so the lines already printed are followed by status 2 when
    // the cursor found that the file changed under it.
    if (doc.linecursor().failed()) {
        std::fprintf(stderr, "orvantis-cli: %s changed while it was read\n", args[0].c_str());
        return 2;
    }
    return 0;
}
