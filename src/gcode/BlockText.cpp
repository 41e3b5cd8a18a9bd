/*
 * Reduces block text to what the interpreter reads, and finds block numbers and labels in it.
 * CleanBlock copies the kept characters into a buffer sized to the input, then shrinks it to what
 * was written. StripBlockNumber erases the first N word it finds and returns its value. FindLabel
 * strips leading zeros on both sides before comparing digits, and keeps the last match.
 */
#include "gcode/BlockText.h"

#include "common/NumberText.h"
#include "gcode/Chars.h"

#include <cmath>

void CleanBlock(std::string_view line, const TBracketPairs& brackets, bool semicolonComments,
                std::string& out) {
    // The output is never longer than the input, so the loop can write through a raw pointer
    // without reallocating.
    out.resize(line.size());
    char* o = out.data();
    bool incomment = false;
    for (char c : line) {
        // Comment characters are dropped themselves and do not nest: "(a(b)c)" keeps only "c".
        if (c == ';' && semicolonComments)
            incomment = true;
        else if (c == brackets.commentOpen)
            incomment = true;
        else if (c == brackets.commentClose)
            incomment = false;
        else if (!incomment && c != ' ')
            *o++ = c;
    }
    out.resize(std::size_t(o - out.data()));
}

std::int64_t StripBlockNumber(std::string& text, const TBracketPairs& brackets) {
    bool incomment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == brackets.commentOpen) incomment = true;
        if (c == brackets.commentClose) incomment = false;
        // Skipping an N that follows a letter leaves words such as "EN" alone.
        if (incomment || (c != 'N' && c != 'n') || (i > 0 && IsLetter(text[i - 1]))) continue;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        while (j < text.size() && (IsDigit(text[j]) || text[j] == '.'))
            ++j;
        // An "N" without a number (as in the operator "NE" after a digit) is no block number.
        const std::string_view number(text.data() + i + 1, j - i - 1);
        if (number.find_first_of("0123456789.") == std::string_view::npos) continue;
        double v = 0;
        std::int64_t result = -1;
        // The range check keeps the conversion to int64 defined. Out of range, -1 is returned but
        // the word is still erased. "N1.5" gives 1.
        if (ReadNumber(number, v) && std::fabs(v) < 9e18) result = std::int64_t(v);
        text.erase(i, j - i);
        return result;
    }
    return -1;
}

std::string nospacesandcomments(std::string_view s, const TBracketPairs& brackets) {
    std::string out;
    CleanBlock(s, brackets, false, out);
    return out;
}

std::size_t FindLabel(std::string_view text, std::string_view key, std::int64_t number) {
    if (number < 0 || key.empty()) return 0;
    std::string wanted = std::to_string(number);
    const std::size_t nz = wanted.find_first_not_of('0');
    // For 0, wanted is empty, and an all-zero run also strips to empty, so "N0" and "N000" both
    // match.
    wanted.erase(0, nz == std::string::npos ? wanted.size() : nz); // "0" -> ""
    std::size_t found = 0;
    for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < key.size() && Upper(text[i + k]) == Upper(key[k]))
            ++k;
        if (k < key.size()) continue;
        const std::size_t digits = i + key.size();
        std::size_t j = digits;
        while (j < text.size() && IsDigit(text[j]))
            ++j;
        if (j == digits) continue; // no digits
        std::string_view run = text.substr(digits, j - digits);
        const std::size_t first = run.find_first_not_of('0');
        run.remove_prefix(first == std::string_view::npos ? run.size() : first);
        // The loop does not stop at a match, so the last one wins. The +1 leaves 0 free to mean
        // none.
        if (run == wanted) found = i + 1;
    }
    return found;
}

std::size_t FindLabel(std::string_view text, char key, std::int64_t number) {
    return FindLabel(text, std::string_view(&key, 1), number);
}
