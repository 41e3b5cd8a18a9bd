// Build tool: turns the reviewable translation table into the translate.dat the program
// ships with. Usage: make-translate-dat TABLE OUTPUT. Any problem in the table fails the
// build with its line number.

#include "l10n/TranslationTable.h"

#include "common/AtomicFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make-translate-dat TABLE OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TTranslationDatabase db;
    const auto problems = ParseTranslationTable(text, db);
    for (const auto& p : problems)
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], p.line, p.message.c_str());
    if (!problems.empty()) return 1;
    if (WriteFileAtomically(argv[2], db.Serialize()) != TWriteResult::Ok) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
