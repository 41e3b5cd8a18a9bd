/*
 * Rewrites and searches the program in a TEditBuffer line by line. The rewriting tools go through
 * RewriteEachLine, which walks the buffer inside BeginUpdate and EndUpdate and hands each line to
 * a rule that may replace it or ask for its deletion. Words are read in two ways: ScanWords takes
 * N or GOTO values from the normalised line (no spaces or comments, upper case), while WalkWords
 * finds the same words in the raw line and reports their character spans, so they can be cut or
 * replaced with spacing and comments untouched. GotoTargets collects every GOTO value first, so
 * that block numbers that are jump targets survive RemoveBlockNumbers and steer RenumberBlocks.
 */
#include "app/FormatTools.h"

#include "editor/EditBuffer.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

// These helpers are ASCII only: bytes outside A-Z, a-z and 0-9 are neither letters nor digits and
// pass through Upper unchanged.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string s) {
    for (char& c : s)
        c = Upper(c);
    return s;
}

/// A number text ("+", "-" only first, digits, ".") rounded to an integer; empty or
/// malformed text has no value.
std::optional<std::int64_t> RoundedValue(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first; // from_chars takes no plus sign
    double value = 0;
    // Worked example: "+12.5" loses its plus sign, parses to 12.5 and rounds half away from zero
    // to 13. "1.2.3" stops at the second dot, so end != last and there is no value. An empty text
    // fails to parse.
    auto [end, ec] = std::from_chars(first, last, value);
    // The 9e18 bound keeps llround inside the int64 range, whose maximum is about 9.22e18.
    if (ec != std::errc() || end != last || !std::isfinite(value) || std::fabs(value) > 9e18)
        return std::nullopt;
    return std::llround(value);
}

/// One word of an unnormalised line: its letters start at `begin`, the number text (spaces
/// skipped) ends before `end`.
struct TWord {
    // begin is the index of the key's first letter. end is one past the last number character, and
    // equals the position right after the key when the number is empty.
    std::size_t begin, end;
    std::string number;
};

/// Walks the line outside comments, skipping spaces, and hands every word `key` (letters
/// in sequence, either case, the first not following a letter) with its number to `found`.
template <typename Found>
void WalkWords(const std::string& line, const TBracketPairs& brackets, const std::string& key,
               Found found) {
    // A comment runs from commentOpen to the next commentClose. Nothing inside it counts as a
    // word, and it does not change previous.
    bool incomment = false;
    char previous = ' '; // last character seen outside comments, spaces skipped
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (incomment) {
            if (c == brackets.commentClose) incomment = false;
            ++i;
            continue;
        }
        if (c == brackets.commentOpen) {
            incomment = true;
            ++i;
            continue;
        }
        if (c == ' ') {
            ++i;
            continue;
        }
        // The first letter matches only when the last non-space character outside comments is not
        // a letter. So in "G1N5" the N counts, but in "IN5" it does not.
        if (Upper(c) == key[0] && !IsLetter(previous)) {
            // the rest of the key, then the number, spaces skipped throughout
            std::size_t j = i + 1;
            std::size_t matched = 1;
            while (matched < key.size()) {
                while (j < line.size() && line[j] == ' ')
                    ++j;
                // Spaces may split the key, so "G O T O 5" matches GOTO. When the key breaks off,
                // as in "GOT5", the first character is handled as an ordinary one below.
                if (j >= line.size() || Upper(line[j]) != key[matched]) break;
                ++j;
                ++matched;
            }
            if (matched == key.size()) {
                std::string number;
                std::size_t end = j;
                // Collects digits, dots and a sign that comes first, skipping spaces between them.
                // end stays right after the last character taken, so in "N 1 0 X" the number is
                // "10" and the space before X is left in the line.
                while (true) {
                    std::size_t k = end;
                    while (k < line.size() && line[k] == ' ')
                        ++k;
                    if (k >= line.size()) break;
                    const char d = line[k];
                    if (IsDigit(d) || d == '.' || ((d == '+' || d == '-') && number.empty())) {
                        number.push_back(d);
                        end = k + 1;
                    } else {
                        break;
                    }
                }
                // The number may be empty, as in "N X". RoundedValue then has no value, and the
                // callers skip the word.
                found(TWord{i, end, number});
                // previous becomes the word's last character. In "N10N20" that is '0', so the
                // second N still starts a word. After "N" with no number it is 'N', so in "NN5"
                // the second N does not.
                previous = number.empty() ? key.back() : number.back();
                i = end;
                continue;
            }
        }
        previous = c;
        ++i;
    }
}

/// Removes every N word whose rounded value `remove` accepts.
template <typename Accept>
std::string RemoveNWords(const std::string& line, const TBracketPairs& brackets, Accept remove) {
    // Spans are collected first and erased from the back, so earlier spans keep valid indices.
    // With [0,3) and [5,8), erasing [5,8) first leaves [0,3) where it was.
    std::vector<TWord> cut;
    WalkWords(line, brackets, "N", [&](const TWord& w) {
        auto v = RoundedValue(w.number);
        if (v && remove(*v)) cut.push_back(w);
    });
    std::string out = line;
    for (auto it = cut.rbegin(); it != cut.rend(); ++it)
        out.erase(it->begin, it->end - it->begin);
    return out;
}

} // namespace

std::string TFormatTools::Normalised(const std::string& line) const {
    return UpperCase(nospacesandcomments(line, brackets_));
}

// s is consumed from the front. Each match and its number are erased, and the search goes on in
// the rest.
std::vector<std::int64_t> TFormatTools::ScanWords(std::string s, const std::string& word) {
    std::vector<std::int64_t> values;
    while (true) {
        const std::size_t at = s.find(word);
        if (at == std::string::npos) break;
        if (at > 0 && static_cast<unsigned char>(s[at - 1]) > 64) break;
        s.erase(0, at + word.size());
        // Leading zeros are dropped before the number is read, so "N0010" gives 10.
        std::size_t zeros = 0;
        while (zeros < s.size() && s[zeros] == '0')
            ++zeros;
        s.erase(0, zeros);
        std::size_t n = 0;
        // A sign is accepted only as the first character after the zeros. Example: "N10G1N20"
        // gives 10, then the rest "G1N20" gives 20.
        while (n < s.size() &&
               (IsDigit(s[n]) || s[n] == '.' || (n == 0 && (s[n] == '+' || s[n] == '-'))))
            ++n;
        auto value = RoundedValue(s.substr(0, n));
        s.erase(0, n);
        // A word without a readable number ends the scan. Values found earlier are still returned.
        if (!value) break;
        values.push_back(*value);
    }
    return values;
}

template <typename Rule> void TFormatTools::RewriteEachLine(Rule rule) {
    doc_.BeginUpdate();
    doc_.FirstLine();
    // FirstLine followed by the NextLine loop visits each line of the buffer, and the rule always
    // sees the current line.
    while (doc_.NextLine()) {
        std::optional<std::string> replacement;
        bool remove = false;
        rule(doc_.line(), replacement, remove);
        // Removal wins over a replacement. A line is rewritten only when its text differs, so an
        // unchanged line adds nothing to the batch.
        if (remove)
            doc_.DeleteLine();
        else if (replacement && *replacement != doc_.line())
            doc_.ReplaceLine(*replacement);
    }
    doc_.EndUpdate();
}

void TFormatTools::AddSpaces() {
    // Puts a space before each letter that directly follows a digit outside comments: "G1X10Y5"
    // becomes "G1 X10 Y5". previous starts at 0, so the first character never gets one.
    RewriteEachLine([this](const std::string& line, std::optional<std::string>& out, bool&) {
        std::string s;
        bool incomment = false;
        char previous = 0;
        for (char c : line) {
            // The opening bracket is checked before the insert and the closing one after it, so
            // the closing bracket itself still counts as inside the comment.
            if (c == brackets_.commentOpen) incomment = true;
            if (!incomment && IsLetter(c) && IsDigit(previous)) s.push_back(' ');
            if (c == brackets_.commentClose) incomment = false;
            s.push_back(c);
            previous = c;
        }
        out = s;
    });
}

void TFormatTools::RemoveSpaces() {
    // Only spaces inside comments are kept: "G1 X10 (a b)" becomes "G1X10(a b)".
    RewriteEachLine([this](const std::string& line, std::optional<std::string>& out, bool&) {
        std::string s;
        bool incomment = false;
        for (char c : line) {
            if (c == brackets_.commentOpen) incomment = true;
            if (c == brackets_.commentClose) incomment = false;
            if (c != ' ' || incomment) s.push_back(c);
        }
        out = s;
    });
}

void TFormatTools::RemoveLeadingSpaces() {
    RewriteEachLine([](const std::string& line, std::optional<std::string>& out, bool&) {
        // Only ' ' counts as a space. A line made only of spaces becomes empty.
        const auto first = line.find_first_not_of(' ');
        out = first == std::string::npos ? std::string() : line.substr(first);
    });
}

void TFormatTools::RemoveTrailingSpaces() {
    RewriteEachLine([](const std::string& line, std::optional<std::string>& out, bool&) {
        const auto last = line.find_last_not_of(' ');
        out = last == std::string::npos ? std::string() : line.substr(0, last + 1);
    });
}

void TFormatTools::RemoveEmptyLines() {
    // Only lines that are truly empty are deleted. A line of spaces stays unless trailing spaces
    // are removed first.
    RewriteEachLine([](const std::string& line, std::optional<std::string>&, bool& remove) {
        remove = line.empty();
    });
}

void TFormatTools::RemoveComments() {
    // Both brackets are dropped, but a closing bracket outside a comment is kept. "G1(x)X5"
    // becomes "G1X5", and an unclosed comment runs to the end of the line.
    RewriteEachLine([this](const std::string& line, std::optional<std::string>& out, bool&) {
        std::string s;
        bool incomment = false;
        for (char c : line) {
            if (c == brackets_.commentOpen)
                incomment = true;
            else if (c == brackets_.commentClose && incomment)
                incomment = false;
            else if (!incomment)
                s.push_back(c);
        }
        out = s;
    });
}

// Unlike RewriteEachLine, this replaces every line, even one already in upper case. It also
// ignores comment brackets, so comments are upper-cased too.
void TFormatTools::ToUpperCase() {
    doc_.BeginUpdate();
    doc_.FirstLine();
    while (doc_.NextLine())
        doc_.ReplaceLine(UpperCase(doc_.line()));
    doc_.EndUpdate();
}

// Only reads the buffer, so it opens no update batch. It moves the line cursor, so callers run it
// before their own walk.
std::set<std::int64_t> TFormatTools::GotoTargets() {
    std::set<std::int64_t> targets;
    doc_.FirstLine();
    while (doc_.NextLine())
        for (auto t : ScanWords(Normalised(doc_.line()), "GOTO"))
            targets.insert(t);
    return targets;
}

void TFormatTools::RemoveBlockNumbers() {
    const std::set<std::int64_t> targets = GotoTargets();
    RewriteEachLine([&](const std::string& line, std::optional<std::string>& out, bool&) {
        // drop holds the values to remove. RemoveNWords cuts every N word with such a value,
        // repeats included. With targets {20}, "N10 G1" gives drop {10} and becomes " G1", keeping
        // the space.
        std::set<std::int64_t> drop;
        for (auto v : ScanWords(Normalised(line), "N"))
            if (!targets.count(v)) drop.insert(v);
        if (!drop.empty())
            out = RemoveNWords(line, brackets_, [&](std::int64_t v) { return drop.count(v) > 0; });
    });
}

void TFormatTools::RenumberBlocks(const TRenumberOptions& options) {
    // old is the line's old block number, or -1 for a line without one. line is the buffer's line
    // index. n is the number handed out at that line. numbered tells whether the line receives n
    // in the third pass.
    struct TRecord {
        std::int64_t old;
        std::int64_t line;
        std::int64_t n;
        bool numbered;
    };
    const std::set<std::int64_t> targets = GotoTargets();
    std::vector<TRecord> records;
    // n advances by the increment only after a numbered line. With start 1 and increment 2 in
    // AllBlocks, lines get 1, 3, 5 and so on.
    std::int64_t n = options.start;

    doc_.BeginUpdate();
    // Take the old block numbers off and decide which lines get a new one.
    doc_.FirstLine();
    while (doc_.NextLine()) {
        // No pass inserts or deletes lines, so this index names the same line in the third pass.
        const std::int64_t index = doc_.alinenr();
        std::string line = doc_.line();
        const std::vector<std::int64_t> words = ScanWords(Normalised(line), "N");
        bool numbered = true;
        // In this mode a line is numbered only when one of its old N values is a GOTO target.
        if (options.mode == TRenumberOptions::OnlyGotoTargets) {
            numbered = false;
            for (auto v : words)
                numbered = numbered || targets.count(v) > 0;
        } else if (options.mode == TRenumberOptions::SkipEmptyAndComments) {
            // In this mode a line is numbered unless nothing remains after spaces and comments are
            // dropped.
            numbered = !Normalised(line).empty();
        }
        // Each old value is cut separately, and every N word of the line gets a record with the
        // same new n.
        for (auto v : words) {
            line = RemoveNWords(line, brackets_, [v](std::int64_t w) { return w == v; });
            // a line that held only its block number keeps one only as a jump target
            if (options.mode == TRenumberOptions::SkipEmptyAndComments && Normalised(line).empty())
                numbered = targets.count(v) > 0;
            records.push_back({v, index, n, numbered});
        }
        // A line without an N word still needs a record, so the third pass can number it.
        if (words.empty()) records.push_back({-1, index, n, numbered});
        if (line != doc_.line()) doc_.ReplaceLine(line);
        if (numbered) n += options.increment;
    }

    // Jumps follow their targets. One pass per line with the old-to-new map, so that a
    // rewritten jump is never rewritten a second time.
    std::map<std::int64_t, std::int64_t> renamed;
    for (const auto& r : records)
        if (r.old >= 0) renamed.emplace(r.old, r.n);
    doc_.FirstLine();
    while (doc_.NextLine()) {
        const std::string& line = doc_.line();
        std::vector<std::pair<TWord, std::int64_t>> jumps;
        // Only GOTO words whose value was an old block number are rewritten. Their spans are
        // replaced from the back, so indices stay valid.
        WalkWords(line, brackets_, "GOTO", [&](const TWord& w) {
            auto v = RoundedValue(w.number);
            if (!v) return;
            auto it = renamed.find(*v);
            if (it != renamed.end()) jumps.emplace_back(w, it->second);
        });
        if (jumps.empty()) continue;
        std::string out = line;
        for (auto it = jumps.rbegin(); it != jumps.rend(); ++it)
            out.replace(it->first.begin, it->first.end - it->first.begin,
                        "GOTO" + std::to_string(it->second));
        if (out != line) doc_.ReplaceLine(out);
    }

    // The new numbers go in front (or, for a line starting with a digit, at the end).
    std::map<std::int64_t, std::int64_t> number; // line index -> its new number
    for (const auto& r : records)
        if (r.numbered) number[r.line] = r.n;
    const std::string p = options.insertSpace ? " " : "";
    doc_.FirstLine();
    while (doc_.NextLine()) {
        auto it = number.find(doc_.alinenr());
        if (it == number.end()) continue;
        const std::string m = std::to_string(it->second);
        const std::string& line = doc_.line();
        const std::string s = Normalised(line);
        // Letters, '#' or an empty normalised line take the number in front: "N5 G1" with
        // insertSpace. A leading '/' stays first: "/G1X5" becomes "/N5 G1X5". Anything else gets
        // the number at the end: "10" becomes "10 N5".
        if (s.empty() || IsLetter(s[0]) || s[0] == '#')
            doc_.ReplaceLine("N" + m + p + line);
        else if (s[0] == '/')
            doc_.ReplaceLine("/N" + m + p + line.substr(1));
        else
            doc_.ReplaceLine(line + p + "N" + m);
    }
    // The batch closes only here, so all three passes form one update.
    doc_.EndUpdate();
}

bool TFormatTools::GotoLineNumber(std::int64_t n, bool fromNBlocks) {
    // Marks the first line whose normalised text FindLabel reports the N number for, with a
    // positive result. When no line matches, the search falls through to the editor line below.
    if (fromNBlocks) {
        doc_.FirstLine();
        while (doc_.NextLine()) {
            if (FindLabel(Normalised(doc_.line()), 'N', n) > 0) {
                doc_.MarkLine();
                return true;
            }
        }
    }
    // n is 1-based while GetLinenr takes 0-based lines. n below 1 is rejected before the
    // subtraction.
    if (n < 1 || !doc_.GetLinenr(n - 1)) return false;
    doc_.MarkLine();
    return true;
}
