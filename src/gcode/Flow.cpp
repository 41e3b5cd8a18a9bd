// Program flow: IF, GOTO, WHILE ... DO n, END n and DO, read on the block without its block
// number before anything else of the block.
//
// The text cannot change during a run (an edit stops it), so where a search always gives
// the same answer (a label from the first line, the END of a WHILE, the DO of an END) the
// answer is kept for the rest of the run: a loop of many passes reads its lines once.

#include "gcode/Chars.h"
#include "gcode/Interpreter.h"

#include <charconv>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view key) {
    if (text.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (Upper(text[i]) != key[i]) return false;
    return true;
}

/// The decimal digits at the start of `text` as a number; -1 when there are none (or too
/// many), which no label matches.
std::int64_t LeadingNumber(std::string_view text) {
    std::int64_t n = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data() || text[0] == '-') return -1;
    return n;
}

} // namespace

bool TInterpreter::FlowStatements(std::string& b) {
    bool failed = false;
    // A true IF leaves the rest of its block, which may be one of the other statements
    // (IF[#1GT0]GOTO20) or an assignment.
    if (b.size() >= 3 && StartsWithNoCase(b, "IF") && b[2] == brackets_.exprOpen) {
        std::size_t close = 0;
        bool isFalse = false;
        if (Condition(b, 2, close, isFalse, failed)) {
            if (isFalse) {
                b.clear();
                return true;
            }
            std::size_t cut = close + 1;
            if (StartsWithNoCase(std::string_view(b).substr(cut), "THEN")) cut += 4;
            b.erase(0, cut);
        } else if (failed) {
            return false;
        }
    }
    if (b.size() >= 5 && StartsWithNoCase(b, "GOTO")) GotoStatement(b);
    if (b.size() >= 4 && StartsWithNoCase(b, "END")) EndStatement(b);
    if (b.size() >= 6 && StartsWithNoCase(b, "WHILE") && b[5] == brackets_.exprOpen &&
        !WhileStatement(b))
        return false;
    if (StartsWithNoCase(b, "DO")) b.clear(); // the loop's start marker does nothing itself
    return true;
}

bool TInterpreter::Condition(const std::string& b, std::size_t open, std::size_t& close,
                             bool& isFalse, bool& failed) {
    int depth = 0;
    close = std::string::npos;
    for (std::size_t i = open; i < b.size(); ++i) {
        if (b[i] == brackets_.exprOpen) {
            ++depth;
        } else if (b[i] == brackets_.exprClose && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) return false; // no closed condition: read as words
    std::string text = b.substr(open + 1, close - open - 1);
    if (!eval_.HandleExpression(text)) {
        failed = true;
        Fail(eval_.failure());
        return false;
    }
    isFalse = text == "0";
    return true;
}

void TInterpreter::GotoStatement(std::string& b) {
    const std::string_view rest = std::string_view(b).substr(4);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc() || end != rest.data() + rest.size()) return; // read as words
    // The labelled block itself is not run; without the label the text is at its end.
    FindLabelFromStart('N', n);
    b.clear();
}

void TInterpreter::EndStatement(std::string& b) {
    const std::int64_t n = LeadingNumber(std::string_view(b).substr(3));
    b.clear();
    TLineCursor& c = active_->linecursor();
    const std::int64_t endStart = c.olpos, endNr = c.alinenr;
    // The next line read is the line with DO n (normally the WHILE, evaluated again).
    const TLabelHit* hit = SearchLines({textId_, 'E', endStart, -1}, false, "DO", n, -1);
    if (hit->found)
        c.SeekLine(hit->start, hit->nr);
    else
        ContinueAfter(endStart, endNr); // no such DO: go on after the END
}

bool TInterpreter::WhileStatement(std::string& b) {
    std::size_t close = 0;
    bool isFalse = false, failed = false;
    if (!Condition(b, 5, close, isFalse, failed)) return !failed;
    const std::string_view rest = std::string_view(b).substr(close + 1);
    const bool withDo = StartsWithNoCase(rest, "DO");
    const std::int64_t n = withDo ? LeadingNumber(rest.substr(2)) : -1;
    b.clear();
    if (!isFalse || !withDo) return true; // the body (or the next line) runs

    // Leave the loop: go on after the line with END n, or run to the end of the text.
    TLineCursor& c = active_->linecursor();
    const TLabelHit* hit = SearchLines({textId_, 'W', c.olpos, -1}, true, "END", n, -1);
    if (!hit->found) {
        GoToEndOfText();
        return true;
    }
    ContinueAfter(hit->start, hit->nr);
    if (control.plotbis > 0 && c.olpos <= control.plotbis && control.plotbis <= c.lpos &&
        subFileLevel_ == 0)
        donotdraw = true; // plotting up to a block inside the skipped loop stops here
    return true;
}

bool TInterpreter::FindLabelFromStart(char key, std::int64_t number, std::int64_t skip) {
    TLineCursor& c = active_->linecursor();
    const std::tuple<int, char, std::int64_t, std::int64_t> cacheKey{textId_, key, number, skip};
    if (!labels_.count(cacheKey)) c.FirstLine();
    const TLabelHit* hit = SearchLines(cacheKey, true, std::string_view(&key, 1), number, skip);
    if (!hit->found) {
        GoToEndOfText();
        return false;
    }
    ContinueAfter(hit->start, hit->nr);
    return true;
}

const TInterpreter::TLabelHit*
TInterpreter::SearchLines(const std::tuple<int, char, std::int64_t, std::int64_t>& cacheKey,
                          bool forward, std::string_view key, std::int64_t number,
                          std::int64_t skip) {
    auto hit = labels_.find(cacheKey);
    if (hit != labels_.end()) return &hit->second;
    TLineCursor& c = active_->linecursor();
    const char first[3] = {Upper(key[0]), char(Upper(key[0]) - 'A' + 'a'), 0};
    TLabelHit h;
    while (number >= 0 && (forward ? c.NextLine() : c.PrevLine())) {
        // Most lines do not even hold the key's first letter.
        if (c.olpos == skip || c.line.find_first_of(first) == std::string::npos) continue;
        if (FindLabel(nospacesandcomments(c.line, brackets_), key, number)) {
            h = {true, c.olpos, c.alinenr};
            break;
        }
    }
    return &labels_.emplace(cacheKey, h).first->second;
}

void TInterpreter::ContinueAfter(std::int64_t start, std::int64_t nr) {
    TLineCursor& c = active_->linecursor();
    c.SeekLine(start, nr);
    c.NextLine(); // the cursor is on that line: the next line read is the one after it
}

void TInterpreter::GoToEndOfText() {
    TLineCursor& c = active_->linecursor();
    c.SeekLine(active_->size(), c.alinenr + 1);
}
