#pragma once
// The tools that rewrite or search the program line by line. Every rewriting tool runs as
// one batch (BeginUpdate … EndUpdate), so one group undo takes a whole run back, and every
// rewritten line ends with CR LF.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TEditBuffer;

/// The comment brackets: "(" ")" by default, "[" "]" when square brackets mark comments.
struct TCommentPair {
    char open = '(';
    char close = ')';
};

/// `s` without spaces and without comments (the comment pair only).
std::string nospacesandcomments(const std::string& s, TCommentPair brackets);

/// Case-insensitive search in `text` for `key` followed by any number of "0" and then the
/// digits of `number`, with no digit after them. The 1-based position of the last such
/// occurrence, 0 when there is none. N and 10 find N10 and N0010, not N100.
std::int64_t FindLabel(const std::string& text, const std::string& key, std::int64_t number);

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
    TFormatTools(TEditBuffer& doc, TCommentPair brackets) : doc_(doc), brackets_(brackets) {}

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
    TCommentPair brackets_;
};
