#pragma once
// The tools that rewrite or search the program line by line. Every rewriting tool runs as
// one batch (BeginUpdate … EndUpdate), so one group undo takes a whole run back, and every
// rewritten line ends with CR LF.

#include "gcode/BlockText.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TEditBuffer;

struct TRenumberOptions {
    enum TMode {
        AllBlocks,            ///< "Alle Blöcke neu nummerieren"
        SkipEmptyAndComments, ///< "Leerzeilen und Kommentarblöcke nicht nummerieren"
        OnlyGotoTargets,      ///< "Nur GOTO referenzierte Blöcke nummerieren"
    };
    TMode mode = AllBlocks;
    std::int64_t start = 1;     ///< "Startnummer:" 1 … 1000000
    std::int64_t increment = 2; ///< "Pro Zeile Blocknummer erhöhen um:" 1 … 1000000
    bool insertSpace = false;   ///< "Leerzeichen einfügen"
};

class TFormatTools {
public:
    TFormatTools(TEditBuffer& doc, const TBracketPairs& brackets)
        : doc_(doc), brackets_(brackets) {}

    void AddSpaces();            ///< "Leerzeichen hinzufügen"
    void RemoveSpaces();         ///< "Leerzeichen entfernen"
    void RemoveLeadingSpaces();  ///< "Leerzeichen am Zeilenanfang entfernen"
    void RemoveTrailingSpaces(); ///< "Leerzeichen am Zeilenende entfernen"
    void RemoveEmptyLines();     ///< "Leere Zeilen entfernen"
    void RemoveComments();       ///< "Kommentare entfernen"
    void ToUpperCase();          ///< "Alles in Grossbuchstaben umwandeln"
    void RemoveBlockNumbers();   ///< "Blocknumierung entfernen"
    void RenumberBlocks(const TRenumberOptions& options); ///< "Blöcke neu numerieren"

    /// "Zur Zeilennummer springen": selects the target line (MarkLine). `fromNBlocks`: the
    /// first line whose block number is n, else line n of the editor (1-based).
    /// False when there is no such line.
    bool GotoLineNumber(std::int64_t n, bool fromNBlocks);

    /// The normalised line: without spaces and comments, letters a-z in upper case.
    std::string Normalised(const std::string& line) const;
    /// Values of the words `word` ("N" or "GOTO") of a normalised line, in order.
    static std::vector<std::int64_t> ScanWords(std::string s, const std::string& word);

private:
    template <typename Rule> void RewriteEachLine(Rule rule);
    std::set<std::int64_t> GotoTargets();

    TEditBuffer& doc_;
    TBracketPairs brackets_;
};
